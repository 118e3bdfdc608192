/*
 * Checks how version expressions are parsed and matched. parseExpression scans the text into two
 * parallel lists, tokens and literals, and the parser turns them into alternatives joined by "||",
 * each a list of components that must hold together. The tests then match versions against that
 * structure, inspect it directly, and check how single versions are read.
 */
#include <libcorvel/analysis/SemVerHandler.h>

#include <libsource/Scanner.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dev::corvel
{
namespace
{

/// The expression of "pragma corvel <_text>;", split into tokens as the parser hands them over:
/// operators with their fixed text, everything else with its literal.
SemVerMatchExpression parseExpression(std::string const& _text)
{
    std::vector<Token::Value> tokens;
    std::vector<std::string> literals;
    // EOS ends the loop and is not handed to the parser. Both lists grow by one entry in each
    // round, so equal indices describe the same token.
    for (Scanner scanner(CharStream(_text), "v"); scanner.currentToken() != Token::EOS; scanner.next())
    {
        tokens.push_back(scanner.currentToken());
        char const* text = Token::toString(scanner.currentToken());
        // The check of text guards tokens without fixed text, because building a std::string from
        // a null pointer is undefined.
        literals.push_back(scanner.currentLiteral().empty() && text ? text : scanner.currentLiteral());
    }
    return SemVerMatchExpressionParser(tokens, literals).parse();
}

// An expression with versions it must match and versions it must not. Either list may be empty.
struct MatchCase
{
    std::string expression;
    std::vector<std::string> accepted;
    std::vector<std::string> refused;
};

TEST(SemVer, matchesVersionsAgainstExpressions)
{
    // With major version 0 the caret fixes the minor version: ^0.0.3 takes 0.0.9 but not 0.1.0,
    // whereas ^1.2.3 takes 1.9.0. A prerelease ranks below its release, so 0.4.24-nightly fails
    // ^0.4.24 while 0.4.25-nightly passes. A plain 0.4 refuses 0.4.7-pre, though x.x.x accepts a
    // nightly. The number 4294967296 is 2 to the power 32; it is tried against 0.0.0 because a
    // wrapped 32-bit value would match there.
    std::vector<MatchCase> const cases{
        {"^0.4.24", {"0.4.24", "0.4.99", "0.4.25-nightly"}, {"0.5.0", "0.4.23", "0.4.24-nightly", "1.0.0"}},
        {"^1.2.3", {"1.2.3", "1.9.0"}, {"2.0.0", "1.2.2"}},
        {"^0.0.3", {"0.0.3", "0.0.9"}, {"0.0.2", "0.1.0"}},
        {"^0", {"0.0.0", "0.0.5"}, {"0.1.0"}},
        {"~1.2.3", {"1.2.3", "1.2.9"}, {"1.2.2", "1.3.0"}},
        {"~1", {"1.0.0", "1.9.9"}, {"0.9.9", "2.0.0"}},
        {">=0.4.0 <0.6.0", {"0.4.0", "0.5.9"}, {"0.3.9", "0.6.0", "0.4.0-rc"}},
        {"0.4.0 - 0.5.0", {"0.4.0", "0.5.0"}, {"0.3.99", "0.5.1"}},
        {"0.3.x || ^0.4.0", {"0.3.7", "0.4.3"}, {"0.5.0", "0.2.9"}},
        {"=0.4.24", {"0.4.24"}, {"0.4.25", "0.4.24-pre"}},
        {"0.4.24", {"0.4.24", "0.4.24+commit.1"}, {"0.4.25"}},
        {"0.4", {"0.4.0", "0.4.7"}, {"0.4.7-pre", "0.5.0"}},
        {"*", {"1.2.3", "0.0.0-x"}, {}},
        {"x.x.x", {"7.7.7", "0.4.1-nightly"}, {}},
        {"0.4.*", {"0.4.11"}, {"0.5.0"}},
        {"<0.4.24", {"0.4.23", "0.4.24-pre"}, {"0.4.24"}},
        {">0.4.24", {"0.4.25", "0.4.25-pre"}, {"0.4.24", "0.4.24-pre"}},
        {"<=0.4.24", {"0.4.24"}, {"0.4.25"}},
        // Malformed expressions match nothing.
        {"0.4.24 foo", {}, {"0.4.24"}},
        {"", {}, {"0.4.24"}},
        {"0.4 ||", {}, {"0.4.0"}},
        {"0.4 && 0.5", {}, {"0.4.0"}},
        {"1.2.3.4", {}, {"1.2.3"}},
        {"4294967296.0.0", {}, {"0.0.0"}},
    };
    for (MatchCase const& c : cases)
    {
        SemVerMatchExpression const expression = parseExpression(c.expression);
        for (std::string const& version : c.accepted)
            EXPECT_TRUE(expression.matches(SemVerVersion(version))) << c.expression << " / " << version;
        for (std::string const& version : c.refused)
            EXPECT_FALSE(expression.matches(SemVerVersion(version))) << c.expression << " / " << version;
    }
}

TEST(SemVer, expressionStructure)
{
    SemVerMatchExpression const conjunction = parseExpression(">=0.4.0 <0.6.0");
    // Fatal assertions on the sizes come first, since the lines after them index into the vectors.
    ASSERT_EQ(conjunction.alternatives.size(), 1u);
    ASSERT_EQ(conjunction.alternatives[0].components.size(), 2u);
    EXPECT_EQ(conjunction.alternatives[0].components[1].prefix, Token::LessThan);
    EXPECT_EQ(conjunction.alternatives[0].components[1].levelsPresent, 3u);

    SemVerMatchExpression const range = parseExpression("0.4.0 - 0.5.0");
    ASSERT_EQ(range.alternatives.size(), 1u);
    // A hyphen range has no node of its own. It becomes two comparisons, with both ends included.
    ASSERT_EQ(range.alternatives[0].components.size(), 2u);
    EXPECT_EQ(range.alternatives[0].components[0].prefix, Token::GreaterThanOrEqual);
    EXPECT_EQ(range.alternatives[0].components[1].prefix, Token::LessThanOrEqual);

    EXPECT_EQ(parseExpression("0.3.x || ^0.4.0").alternatives.size(), 2u);
    EXPECT_FALSE(parseExpression("0.4.24 foo").isValid());

    // A leading zero is a whole level: "0.01" is 0.0 and then a component 1.
    SemVerMatchExpression const zero = parseExpression("0.01");
    ASSERT_EQ(zero.alternatives.size(), 1u);
    ASSERT_EQ(zero.alternatives[0].components.size(), 2u);
    // Only the two levels that were written count, so the 1 that follows starts a new component
    // instead of extending the first.
    EXPECT_EQ(zero.alternatives[0].components[0].levelsPresent, 2u);
    EXPECT_EQ(zero.alternatives[0].components[1].version.major(), 1u);

    // Copies the component, because the expression it comes from is a temporary that is gone after
    // this statement.
    SemVerMatchExpression::MatchComponent const wildcard = parseExpression("0.4.x").alternatives.at(0).components.at(0);
    EXPECT_EQ(wildcard.version.patch(), SemVerMatchExpression::c_wildcard);
}

TEST(SemVer, readsVersions)
{
    SemVerVersion const plain("0.4.24");
    EXPECT_EQ(plain.major(), 0u);
    EXPECT_EQ(plain.minor(), 4u);
    EXPECT_EQ(plain.patch(), 24u);
    EXPECT_FALSE(plain.isPrerelease());

    SemVerVersion const full("1.2.3-beta.1+build.5");
    EXPECT_EQ(full.prerelease, "beta.1");
    EXPECT_EQ(full.build, "build.5");
    EXPECT_TRUE(full.isPrerelease());

    // A missing number between two dots is read as 0 and is not an error.
    SemVerVersion const gap("1..2");
    EXPECT_EQ(gap.minor(), 0u);
    EXPECT_EQ(gap.patch(), 2u);

    // Build metadata alone does not make a prerelease; only a non-empty part after the hyphen
    // does.
    EXPECT_FALSE(SemVerVersion("0.4.24+commit.1").isPrerelease());
    EXPECT_EQ(SemVerVersion("0.4.24+commit.1").build, "commit.1");
    // The bare hyphen is accepted, but the prerelease part stays empty.
    EXPECT_FALSE(SemVerVersion("1.2.3-").isPrerelease());

    // A version needs its three levels, unlike an expression, where "0.4" is enough. Text straight
    // after the patch number needs a "-" or "+" before it.
    EXPECT_THROW(SemVerVersion("1.2"), SemVerError);
    EXPECT_THROW(SemVerVersion("1.2.3x"), SemVerError);
}

} // namespace
} // namespace dev::corvel
