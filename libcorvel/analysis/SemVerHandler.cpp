#include <libcorvel/analysis/SemVerHandler.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>

#include <algorithm>
#include <cstdint>

namespace dev::corvel
{

SemVerVersion::SemVerVersion(std::string const& _versionString)
{
    auto i = _versionString.begin();
    auto const end = _versionString.end();
    for (size_t level = 0; level < 3; ++level)
    {
        unsigned value = 0;
        for (; i != end && isAsciiDigit(*i); ++i)
            value = value * 10 + unsigned(*i - '0');
        numbers[level] = value;
        if (level < 2)
        {
            if (i == end || *i != '.')
                CORVEL_THROW(SemVerError());
            ++i;
        }
    }
    // "1.2.3-beta.1+c5" gives prerelease "beta.1" and build "c5". A hyphen after the plus belongs
    // to the build, and without a plus std::find returns end, which leaves the build empty.
    if (i != end && *i == '-')
    {
        auto const prereleaseEnd = std::find(i, end, '+');
        prerelease = std::string(i + 1, prereleaseEnd);
        i = prereleaseEnd;
    }
    if (i != end && *i == '+')
    {
        build = std::string(i + 1, end);
        i = end;
    }
    if (i != end)
        CORVEL_THROW(SemVerError());
}

bool SemVerMatchExpression::MatchComponent::matches(SemVerVersion const& _version) const
{
    if (prefix == Token::BitNot)
    {
        // ~1.2.3 accepts 1.2.3 and every later 1.2.x; ~1 every 1.x.y.
        MatchComponent lower = *this;
        lower.prefix = Token::GreaterThanOrEqual;
        MatchComponent upper = *this;
        upper.prefix = Token::LessThanOrEqual;
        // Fewer levels widen the upper bound: for ~1.2.3 only 1.2 is compared, so 1.2.9 passes as
        // equal and 1.3.0 fails as greater. Both copies carry plain comparison prefixes, so the
        // recursion goes one level deep.
        upper.levelsPresent = levelsPresent <= 1 ? 1 : 2;
        return lower.matches(_version) && upper.matches(_version);
    }
    if (prefix == Token::BitXor)
    {
        // ^1.2.3 accepts up to every 1.x.y; below 1.0.0 the minor number must stay.
        MatchComponent lower = *this;
        lower.prefix = Token::GreaterThanOrEqual;
        MatchComponent upper = *this;
        upper.prefix = Token::LessThanOrEqual;
        // ^0.4.11 compares two levels here, so 0.4.20 passes and 0.5.0 fails; ^1.2.3 compares only
        // the major number, so 1.9.0 passes and 2.0.0 fails.
        upper.levelsPresent = version.major() == 0 ? 2 : 1;
        return lower.matches(_version) && upper.matches(_version);
    }

    int cmp = 0;
    // Stays false when only wildcards were written. A pre-release is then not ranked lower, so "*"
    // accepts 1.2.3-beta while "1.2.3" does not.
    bool compared = false;
    // The first differing level decides: 1.10.0 against 1.9.5 stops at 10 > 9. A wildcard level is
    // skipped and leaves cmp as it was.
    for (unsigned level = 0; level < levelsPresent && level < 3 && cmp == 0; ++level)
        if (version.numbers[level] != c_wildcard)
        {
            compared = true;
            unsigned const theirs = _version.numbers[level];
            unsigned const ours = version.numbers[level];
            cmp = theirs < ours ? -1 : (theirs > ours ? 1 : 0);
        }
    // A pre-release sorts below the release with the same numbers.
    if (cmp == 0 && !_version.prerelease.empty() && compared)
        cmp = -1;

    switch (prefix)
    {
    case Token::Assign:
        return cmp == 0;
    case Token::LessThan:
        return cmp < 0;
    case Token::LessThanOrEqual:
        return cmp <= 0;
    case Token::GreaterThan:
        return cmp > 0;
    case Token::GreaterThanOrEqual:
        return cmp >= 0;
    default:
        internalAssert(false, "Invalid SemVer expression");
    }
    return false;
}

bool SemVerMatchExpression::Conjunction::matches(SemVerVersion const& _version) const
{
    return std::all_of(components.begin(), components.end(), [&](MatchComponent const& _c) { return _c.matches(_version); });
}

bool SemVerMatchExpression::matches(SemVerVersion const& _version) const
{
    return std::any_of(alternatives.begin(), alternatives.end(), [&](Conjunction const& _c) { return _c.matches(_version); });
}

SemVerMatchExpression SemVerMatchExpressionParser::parse()
{
    m_expression = SemVerMatchExpression();
    m_tokenIndex = 0;
    m_charIndex = 0;
    try
    {
        while (true)
        {
            parseMatchExpression();
            if (m_tokenIndex >= m_tokens.size())
                break;
            // Only "||" may separate alternatives, so the 3.0 in "1.0 - 2.0 3.0" throws here.
            // After a trailing "||" the next round finds no level and throws too.
            if (currentToken() != Token::Or)
                CORVEL_THROW(SemVerError());
            nextToken();
        }
    }
    catch (SemVerError const&)
    {
        m_expression = SemVerMatchExpression();
    }
    return m_expression;
}

void SemVerMatchExpressionParser::parseMatchExpression()
{
    SemVerMatchExpression::Conjunction range;
    range.components.push_back(parseMatchComponent());
    if (currentToken() == Token::Sub)
    {
        // A hyphen range "a - b" is ">=a <=b".
        range.components[0].prefix = Token::GreaterThanOrEqual;
        nextToken();
        // Each bound compares only its written levels, so "1.2 - 1.4" accepts 1.4.9.
        range.components.push_back(parseMatchComponent());
        range.components[1].prefix = Token::LessThanOrEqual;
    }
    else
        while (currentToken() != Token::Or && currentToken() != Token::Illegal)
            range.components.push_back(parseMatchComponent());
    m_expression.alternatives.push_back(std::move(range));
}

SemVerMatchExpression::MatchComponent SemVerMatchExpressionParser::parseMatchComponent()
{
    SemVerMatchExpression::MatchComponent component;
    Token::Value const token = currentToken();
    switch (token)
    {
    case Token::Assign:
    case Token::BitXor:
    case Token::LessThan:
    case Token::GreaterThan:
    case Token::LessThanOrEqual:
    case Token::GreaterThanOrEqual:
    case Token::BitNot:
        component.prefix = token;
        nextToken();
        break;
    default:
        component.prefix = Token::Assign;
    }

    component.levelsPresent = 0;
    while (component.levelsPresent < 3)
    {
        // Levels may span literals: with "0.4" and ".11", reading the 4 moves the position on to
        // the dot of the next literal, and the third level becomes 11.
        component.version.numbers[component.levelsPresent] = parseVersionPart();
        component.levelsPresent++;
        if (currentChar() != '.')
            break;
        nextChar();
    }
    return component;
}

unsigned SemVerMatchExpressionParser::parseVersionPart()
{
    size_t const startToken = m_tokenIndex;
    char const c = currentChar();
    // This step may already leave a one-character literal. The token index saved before it keeps
    // out the digits of the next one, so "1" followed by "2" stays two components.
    nextChar();
    if (c == 'x' || c == 'X' || c == '*')
        return SemVerMatchExpression::c_wildcard;
    if (c == '0')
        // A leading zero is the whole level: "0.01" is 0.0 followed by a component 1.
        return 0;
    if ('1' <= c && c <= '9')
    {
        uint64_t value = uint64_t(c - '0');
        // Digits never continue into the next token.
        while (m_tokenIndex == startToken && isAsciiDigit(currentChar()))
        {
            // The 64-bit value is checked after each digit, so it cannot wrap; 4294967296 throws
            // at its last digit.
            value = value * 10 + uint64_t(currentChar() - '0');
            if (value > UINT32_MAX)
                CORVEL_THROW(SemVerError());
            nextChar();
        }
        return unsigned(value);
    }
    CORVEL_THROW(SemVerError());
}

char SemVerMatchExpressionParser::currentChar() const
{
    // NUL is no digit, wildcard or dot, so callers stop or throw at the end of input without
    // testing bounds themselves.
    if (m_tokenIndex >= m_literals.size() || m_charIndex >= m_literals[m_tokenIndex].size())
        return '\0';
    return m_literals[m_tokenIndex][m_charIndex];
}

void SemVerMatchExpressionParser::nextChar()
{
    // Past the last character, and in an empty text, the next token follows, so every step makes progress.
    if (m_tokenIndex < m_literals.size() && m_charIndex + 1 < m_literals[m_tokenIndex].size())
        ++m_charIndex;
    else
        nextToken();
}

Token::Value SemVerMatchExpressionParser::currentToken() const
{
    return m_tokenIndex < m_tokens.size() ? m_tokens[m_tokenIndex] : Token::Illegal;
}

void SemVerMatchExpressionParser::nextToken()
{
    if (m_tokenIndex < m_tokens.size())
        ++m_tokenIndex;
    m_charIndex = 0;
}

} // namespace dev::corvel
