/*
 * These tests run the parser base's token expectation and its recursion limit on short source
 * texts. A derived parser installs a scanner on the text and opens the protected steps to the
 * tests. A failure shows itself in two places: a fatal error is thrown to the test, and one entry
 * with the message and location lands in the error list behind the reporter. The tests catch the
 * first and then read the second.
 */
#include <libsource/ErrorReporter.h>
#include <libsource/ParserBase.h>
#include <libsource/Scanner.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace dev::corvel
{
namespace
{

/// Opens the parser base's protected steps to the tests.
class TestParser : public ParserBase
{
public:
    // The base is built from the reporter alone, so the scanner has to be set here before a test
    // asks for a token. Creating it already makes the first token current, which is why the tests
    // call expectToken without advancing first.
    TestParser(ErrorReporter& _reporter, std::string const& _source)
        : ParserBase(_reporter)
    {
        m_scanner = std::make_shared<Scanner>(CharStream(_source), "p.cvl");
    }
    using ParserBase::advance;
    using ParserBase::currentToken;
    using ParserBase::expectToken;
    using ParserBase::m_recursionDepth;

    /// Opens `_levels` nested guards, as that many recursive productions would.
    void nest(size_t _levels)
    {
        // The guard lives until this call returns, so the outer guards are still open when an
        // inner one is created: nest(3) holds three at its deepest point. Returning or throwing
        // closes them from the inside out.
        RecursionGuard guard(*this);
        // Levels 0 and 1 both open one guard, and the comparison keeps the unsigned count from
        // wrapping below zero.
        if (_levels > 1)
            nest(_levels - 1);
    }
};

struct ExpectCase
{
    std::string source;
    Token::Value expected;
    std::string message;
};

TEST(ParserBase, expectTokenNamesBothTokens)
{
    std::vector<ExpectCase> const cases{
        {"}", Token::Semicolon, "Expected ';' but got '}'"},
        {"uint256", Token::Identifier, "Expected identifier but got 'uint256'"},
        {"fixed128x18", Token::Identifier, "Expected identifier but got 'fixed128x18'"},
        {"uint", Token::Identifier, "Expected identifier but got 'uint'"},
        {"", Token::LParen, "Expected '(' but got end of source"},
        {"case", Token::Identifier, "Expected identifier but got reserved keyword 'case'"},
        {"42", Token::StringLiteral, "Expected 'StringLiteral' but got 'Number'"},
        {"@", Token::Identifier, "Expected identifier but got 'ILLEGAL'"},
        {"x", Token::Returns, "Expected 'returns' but got identifier"},
    };
    for (ExpectCase const& c : cases)
    {
        // The list is new for each case because the check below counts exactly one error.
        ErrorList errors;
        ErrorReporter reporter(errors);
        TestParser parser(reporter, c.source);
        EXPECT_THROW(parser.expectToken(c.expected), FatalError) << c.source;
        ASSERT_EQ(errors.size(), 1u) << c.source;
        EXPECT_EQ(errors[0]->type(), Error::ParserError);
        EXPECT_EQ(*errors[0]->comment(), c.message);
    }
}

TEST(ParserBase, errorsPointAtTheCurrentToken)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    TestParser parser(reporter, "a b");
    // With false the token is checked but not consumed, so `a` is still current and is expected a
    // second time. The two plain calls then move past `a` and `b` to the end of the text.
    parser.expectToken(Token::Identifier, false);
    EXPECT_EQ(parser.currentToken(), Token::Identifier);
    parser.expectToken(Token::Identifier);
    parser.expectToken(Token::Identifier);
    EXPECT_THROW(parser.expectToken(Token::Semicolon), FatalError);
    ASSERT_EQ(errors.size(), 1u);
    SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(*errors[0]);
    ASSERT_NE(location, nullptr);
    // The end of the source is an empty range at the end of the text.
    EXPECT_EQ(location->start, 3);
    EXPECT_EQ(location->end, 3);
    ASSERT_TRUE(location->sourceName);
    EXPECT_EQ(*location->sourceName, "p.cvl");
    EXPECT_EQ(*errors[0]->comment(), "Expected ';' but got end of source");
}

TEST(ParserBase, nestingIsLimited)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    TestParser parser(reporter, "x");
    // One level below the limit passes and the limit itself fails. The depth of 0 in between shows
    // that the closed guards gave back what they had counted, so the second call starts from zero
    // again.
    parser.nest(ParserBase::c_maxRecursionDepth - 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(parser.m_recursionDepth, 0u);

    EXPECT_THROW(parser.nest(ParserBase::c_maxRecursionDepth), FatalError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(*errors[0]->comment(), "Maximum recursion depth reached during parsing.");
}

} // namespace
} // namespace dev::corvel
