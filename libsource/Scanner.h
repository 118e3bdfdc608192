#pragma once

#include <libcore/SourceLocation.h>
#include <libsource/CharStream.h>
#include <libsource/Token.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>

namespace dev::corvel
{

class LiteralScope;

/// Turns one source text into tokens with one token of lookahead. Lexical errors become `Token::Illegal`;
/// the scanner reports nothing itself. The documentation comment before a token travels with that token.
class Scanner
{
    friend class LiteralScope;

public:
    explicit Scanner(CharStream const& _source = CharStream(), std::string const& _sourceName = std::string())
    {
        reset(_source, _sourceName);
    }

    /// Replaces the text and the name, then positions on the first token.
    void reset(CharStream const& _source, std::string const& _sourceName);
    /// Rewinds to the first token of the same text.
    void reset();

    /// Makes the lookahead current and scans a new lookahead; returns the new current token.
    Token::Value next();

    Token::Value currentToken() const { return m_currentToken.token; }
    SourceLocation currentLocation() const { return m_currentToken.location; }
    std::string const& currentLiteral() const { return m_currentToken.literal; }
    /// The sizes (M, N) of a sized elementary type name, (0, 0) for any other token.
    std::pair<unsigned, unsigned> const& currentTokenInfo() const { return m_currentToken.sizes; }
    ElementaryTypeNameToken currentElementaryTypeNameToken() const;

    /// The documentation comment before the current token; empty when there is none.
    std::string const& currentCommentLiteral() const { return m_currentComment.literal; }

    Token::Value peekNextToken() const { return m_nextToken.token; }

    std::shared_ptr<std::string const> const& sourceName() const { return m_sourceName; }
    std::string const& source() const { return m_source.source(); }

    std::string lineAtPosition(int _position) const { return m_source.lineAtPosition(_position); }
    std::tuple<int, int> translatePositionToLineColumn(int _position) const
    {
        return m_source.translatePositionToLineColumn(_position);
    }

private:
    /// One token or one documentation comment. Locations carry offsets only, no source name.
    struct TokenDesc
    {
        Token::Value token = Token::EOS;
        SourceLocation location;
        std::string literal;
        std::pair<unsigned, unsigned> sizes{0, 0};
    };

    void addLiteralChar(char _c) { m_nextToken.literal.push_back(_c); }
    void addCommentLiteralChar(char _c) { m_nextComment.literal.push_back(_c); }
    void addLiteralCharAndAdvance()
    {
        addLiteralChar(m_char);
        advance();
    }

    bool advance()
    {
        m_char = m_source.advanceAndGet();
        return !m_source.isPastEndOfInput();
    }
    void rollback(size_t _amount) { m_char = m_source.rollback(_amount); }
    /// Moves `_amount` characters on and refreshes the current character.
    void skip(size_t _amount) { m_char = m_source.advanceAndGet(_amount); }

    Token::Value selectToken(Token::Value _token)
    {
        advance();
        return _token;
    }
    /// Advances; then the first token when the character is `_next` (consumed), else the second.
    Token::Value selectToken(char _next, Token::Value _then, Token::Value _else);
    /// For operators such as `+`: advances; then `_doubled` for `++`, `_assign` for `+=`, else `_single`.
    Token::Value selectDoubledOrAssign(char _operator, Token::Value _doubled, Token::Value _assign, Token::Value _single);

    /// Reads `_count` hexadecimal digits into `o_value`; at a character that is no such digit, goes back to
    /// where it started and returns false.
    bool scanHexDigits(size_t _count, unsigned& o_value);

    void scanToken();
    /// After a `/`: a comment (`Token::Whitespace`, the documentation kept aside) or a division operator.
    Token::Value scanSlash();
    Token::Value skipSingleLineComment();
    Token::Value skipMultiLineComment();
    Token::Value scanSingleLineDocComment();
    Token::Value scanMultiLineDocComment();

    void scanDecimalDigits();
    Token::Value scanNumber(char _charSeen = 0);
    std::tuple<Token::Value, unsigned, unsigned> scanIdentifierOrKeyword();
    Token::Value scanString();
    Token::Value scanHexString();
    bool scanEscape();

    bool skipWhitespace();
    void skipWhitespaceExceptLF();

    TokenDesc m_currentComment;
    TokenDesc m_nextComment;
    TokenDesc m_currentToken;
    TokenDesc m_nextToken;

    CharStream m_source;
    std::shared_ptr<std::string const> m_sourceName;

    /// The character at the stream position; NUL at or past the end.
    char m_char = '\0';
};

} // namespace dev::corvel
