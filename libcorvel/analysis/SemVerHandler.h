#pragma once

#include <libsource/Token.h>

#include <libcore/Exceptions.h>

#include <array>
#include <string>
#include <vector>

namespace dev::corvel
{

/// A malformed version or version expression; always caught by the expression parser.
struct SemVerError : virtual Exception
{
};

/// A version "major.minor.patch[-prerelease][+build]".
struct SemVerVersion
{
    /// Throws `SemVerError` on a malformed string.
    explicit SemVerVersion(std::string const& _versionString = "0.0.0");

    unsigned major() const { return numbers[0]; }
    unsigned minor() const { return numbers[1]; }
    unsigned patch() const { return numbers[2]; }
    bool isPrerelease() const { return !prerelease.empty(); }

    std::array<unsigned, 3> numbers{0, 0, 0};
    std::string prerelease;
    std::string build;
};

/// The versions a version pragma accepts: alternatives ("||") of conjunctions of comparisons.
struct SemVerMatchExpression
{
    /// A level written as "x", "X" or "*".
    static constexpr unsigned c_wildcard = 0xffffffff;

    struct MatchComponent
    {
        /// `Assign` (also when nothing was written), `LessThan`, `LessThanOrEqual`, `GreaterThan`,
        /// `GreaterThanOrEqual`, `BitXor` ("^") or `BitNot` ("~").
        Token::Value prefix = Token::Illegal;
        SemVerVersion version;
        /// How many of the three levels were written; the others are not compared.
        unsigned levelsPresent = 1;

        bool matches(SemVerVersion const& _version) const;
    };

    struct Conjunction
    {
        std::vector<MatchComponent> components;
        bool matches(SemVerVersion const& _version) const;
    };

    /// False for an invalid expression.
    bool matches(SemVerVersion const& _version) const;
    bool isValid() const { return !alternatives.empty(); }

    std::vector<Conjunction> alternatives;
};

/// Reads a version expression from the tokens of a pragma (without the pragma's name). The scanner has
/// split the version text into numbers and operators, so levels are read character by character across
/// token boundaries.
class SemVerMatchExpressionParser
{
public:
    SemVerMatchExpressionParser(std::vector<Token::Value> _tokens, std::vector<std::string> _literals)
        : m_tokens(std::move(_tokens))
        , m_literals(std::move(_literals))
    {
    }

    /// An invalid (empty) expression when anything was wrong; never throws `SemVerError`.
    SemVerMatchExpression parse();

private:
    void parseMatchExpression();
    SemVerMatchExpression::MatchComponent parseMatchComponent();
    unsigned parseVersionPart();

    /// The current character, or NUL past the end of the tokens or of the current text.
    char currentChar() const;
    void nextChar();
    Token::Value currentToken() const;
    void nextToken();

    std::vector<Token::Value> m_tokens;
    std::vector<std::string> m_literals;
    size_t m_tokenIndex = 0;
    size_t m_charIndex = 0;
    SemVerMatchExpression m_expression;
};

} // namespace dev::corvel
