#include <libcore/Exceptions.h>
#include <libcore/IdentityChecksum.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace dev;

namespace
{

// Worked out from the hash of the lower-cased digits with a separate Keccak implementation.
std::string const c_mixedDigits = "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789";
std::string const c_mixedChecksummed = "0xaBcdeF0123456789ABCdef0123456789aBCdEf0123456789abCdEF0123456789";

std::string upper(std::string _text)
{
    std::transform(_text.begin(), _text.end(), _text.begin(), [](char _c) { return char(std::toupper(_c)); });
    return _text;
}

} // namespace

TEST(IdentityChecksum, ChecksummedForm)
{
    EXPECT_EQ(getChecksummedIdentity(c_mixedDigits), c_mixedChecksummed);
    EXPECT_EQ(getChecksummedIdentity("0x" + upper(c_mixedDigits)), c_mixedChecksummed);
    EXPECT_EQ(getChecksummedIdentity(c_mixedChecksummed), c_mixedChecksummed);
    EXPECT_EQ(getChecksummedIdentity(std::string(64, '7')), "0x" + std::string(64, '7'));

    for (std::string const& bad : {std::string(63, 'a'), std::string(65, 'a'), "0x" + std::string(63, '1') + "g",
                                   "0X" + std::string(64, '1'), std::string()})
        EXPECT_THROW(getChecksummedIdentity(bad), InvalidIdentity) << bad;
}

TEST(IdentityChecksum, Test)
{
    std::string const decimal(64, '1');
    std::string const mixedWithoutPrefix = c_mixedChecksummed.substr(2);
    std::string badDigit = mixedWithoutPrefix;
    badDigit[10] = 'x';
    struct Case
    {
        std::string text;
        bool strict;
        bool lenient;
    };
    std::vector<Case> const cases{
        {"0x" + decimal, true, true},
        {decimal, false, true},
        {c_mixedChecksummed, true, true},
        {mixedWithoutPrefix, false, false},
        {"0x" + c_mixedDigits, false, true},
        {"0x" + upper(c_mixedDigits), false, true},
        {"0xABcdeF0123456789ABCdef0123456789aBCdEf0123456789abCdEF0123456789", false, false},
        {"0x" + badDigit, false, false},
        {std::string(64, 'z'), false, true}, // single-case text is accepted before the digits are looked at
        {"0x" + std::string(63, '1'), false, false},
        {"0x" + std::string(65, '1'), false, false},
        {"0X" + decimal.substr(2), false, true},             // single case again: "0X" is not looked at
        {"0X" + c_mixedChecksummed.substr(4), false, false}, // mixed case: "0X" is no prefix but two bad digits
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(passesIdentityChecksum(c.text, true), c.strict) << c.text;
        EXPECT_EQ(passesIdentityChecksum(c.text, false), c.lenient) << c.text;
    }
}
