#pragma once

#include <libsource/Token.h>

#include <cstddef>
#include <memory>
#include <string>

namespace dev::corvel
{

class ErrorReporter;
class Scanner;

/// What the language parser and the assembly parser share: the scanner, the reporter, the token
/// accessors, the required-token step and the nesting limit.
class ParserBase
{
public:
    /// Nesting at which parsing stops with "Maximum recursion depth reached during parsing.".
    static constexpr size_t c_maxRecursionDepth = 2560;

    explicit ParserBase(ErrorReporter& _errorReporter)
        : m_errorReporter(_errorReporter)
    {
    }

    std::shared_ptr<std::string const> const& sourceName() const;

protected:
    /// Opened by each recursive production, so that the depth counts the productions active.
    struct RecursionGuard
    {
        explicit RecursionGuard(ParserBase& _parser)
            : m_parser(_parser)
        {
            m_parser.increaseRecursionDepth();
        }
        RecursionGuard(RecursionGuard const&) = delete;
        RecursionGuard& operator=(RecursionGuard const&) = delete;
        // The depth that the constructor raised is above zero, so the assertion in the decrease cannot fire here.
        ~RecursionGuard() { m_parser.decreaseRecursionDepth(); } // NOLINT(bugprone-exception-escape)
        ParserBase& m_parser;
    };

    /// Start and end offsets of the current token.
    int position() const;
    int endPosition() const;

    Token::Value currentToken() const;
    Token::Value peekNextToken() const;
    std::string currentLiteral() const;
    Token::Value advance();

    /// Requires the current token to be `_value` (fatal "Expected ... but got ..." otherwise) and, with
    /// `_advance`, moves past it.
    void expectToken(Token::Value _value, bool _advance = true);

    void increaseRecursionDepth();
    void decreaseRecursionDepth();

    /// Both report at the range of the current token, taken at the time of the call.
    void parserError(std::string const& _description);
    [[noreturn]] void fatalParserError(std::string const& _description);

    std::shared_ptr<Scanner> m_scanner;
    ErrorReporter& m_errorReporter;
    size_t m_recursionDepth = 0;
};

} // namespace dev::corvel
