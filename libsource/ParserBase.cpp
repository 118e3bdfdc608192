/*
 * Gives parsers token access, error reporting and a nesting limit on top of a scanner and an error
 * reporter. The token queries forward to the scanner, and advance is what moves it. Errors are
 * placed at the scanner's current token, so a problem must be reported before advancing past the
 * token concerned.
 */
#include <libsource/ParserBase.h>

#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

namespace
{

/// How a token reads in "Expected ... but got ...".
std::string describeToken(Token::Value _token, Scanner const& _scanner)
{
    if (_token == Token::Identifier)
        return "identifier";
    if (_token == Token::EOS)
        return "end of source";
    if (Token::isReservedKeyword(_token))
        return "reserved keyword '" + Token::friendlyName(_token) + "'";
    if (Token::isElementaryTypeName(_token))
    {
        // Only the current token has sizes to show.
        bool const isCurrent = _token == _scanner.currentToken();
        return "'" + (isCurrent ? _scanner.currentElementaryTypeNameToken().toString() : Token::friendlyName(_token)) + "'";
    }
    return "'" + Token::friendlyName(_token) + "'";
}

} // namespace

std::shared_ptr<std::string const> const& ParserBase::sourceName() const
{
    return m_scanner->sourceName();
}

int ParserBase::position() const
{
    return m_scanner->currentLocation().start;
}

int ParserBase::endPosition() const
{
    return m_scanner->currentLocation().end;
}

Token::Value ParserBase::currentToken() const
{
    return m_scanner->currentToken();
}

Token::Value ParserBase::peekNextToken() const
{
    return m_scanner->peekNextToken();
}

std::string ParserBase::currentLiteral() const
{
    return m_scanner->currentLiteral();
}

Token::Value ParserBase::advance()
{
    return m_scanner->next();
}

void ParserBase::expectToken(Token::Value _value, bool _advance)
{
    Token::Value const token = currentToken();
    // The fatal call throws, so on a mismatch the scanner still stands at the unexpected token.
    if (token != _value)
        fatalParserError("Expected " + describeToken(_value, *m_scanner) + " but got " + describeToken(token, *m_scanner));
    // With _advance false the token is checked but stays current, so the caller can still read its
    // literal or position.
    if (_advance)
        advance();
}

void ParserBase::increaseRecursionDepth()
{
    // Counted before the test, so the call that brings the depth to c_maxRecursionDepth already
    // fails.
    if (++m_recursionDepth >= c_maxRecursionDepth)
        fatalParserError("Maximum recursion depth reached during parsing.");
}

void ParserBase::decreaseRecursionDepth()
{
    // An unmatched decrease is a mistake in the calling parser and not in the source text, hence
    // an assertion instead of a parser error.
    internalAssert(m_recursionDepth > 0, "");
    --m_recursionDepth;
}

void ParserBase::parserError(std::string const& _description)
{
    // This normally returns, so the caller can go on parsing; it throws only when the reporter's
    // error limit is exceeded.
    m_errorReporter.parserError(SourceLocation(position(), endPosition(), sourceName()), _description);
}

void ParserBase::fatalParserError(std::string const& _description)
{
    m_errorReporter.fatalParserError(SourceLocation(position(), endPosition(), sourceName()), _description);
}

} // namespace dev::corvel
