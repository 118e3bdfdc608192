/*
 * Stores a checksum in the letter case of an identity's digits, and tests a text by rebuilding
 * that form and comparing. The test screens length and digits first, because the builder raises on
 * bad input.
 */
#include <libcore/IdentityChecksum.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <algorithm>

using namespace dev;

namespace
{

constexpr size_t c_digits = 64;

/// Only a lower-case "x" after the "0" makes a prefix.
std::string digitsOf(std::string const& _identity)
{
    if (_identity.size() >= 2 && _identity[0] == '0' && _identity[1] == 'x')
        return _identity.substr(2);
    return _identity;
}

bool allHexDigits(std::string const& _text)
{
    return std::all_of(_text.begin(), _text.end(), [](char _c) { return fromHex(_c) != -1; });
}

} // namespace

std::string dev::getChecksummedIdentity(std::string const& _identity)
{
    std::string digits = digitsOf(_identity);
    assertOrThrow(digits.size() == c_digits && allHexDigits(digits), InvalidIdentity, "");
    // Hashing the lower-case form makes the result independent of the input's case.
    digits = toLowerAscii(digits);
    h256 const hash = keccak256(digits);
    std::string ret = "0x";
    for (size_t i = 0; i < c_digits; ++i)
    {
        // Digit i is matched with nibble i of the hash, high half first: a first byte of 0x93
        // raises digit 0 (9) and leaves digit 1 (3) lower-case.
        uint8_t const nibble = i % 2 == 0 ? hash[static_cast<unsigned>(i / 2)] >> 4 : hash[static_cast<unsigned>(i / 2)] & 0xf;
        ret += nibble >= 8 ? toUpperAscii(digits[i]) : digits[i];
    }
    return ret;
}

bool dev::passesIdentityChecksum(std::string const& _identity, bool _strict)
{
    std::string const digits = digitsOf(_identity);
    if (digits.size() != c_digits)
        return false;
    if (!_strict)
    {
        bool const hasLower = _identity.find_first_of("abcdef") != std::string::npos;
        bool const hasUpper = _identity.find_first_of("ABCDEF") != std::string::npos;
        if (!hasLower || !hasUpper)
            return true;
    }
    if (!allHexDigits(digits))
        return false;
    // The rebuilt text starts with "0x", so an identity without the prefix that gets this far is
    // refused, however its letters are cased.
    return _identity == getChecksummedIdentity(digits);
}
