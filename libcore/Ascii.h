#pragma once

#include <string>
#include <string_view>

/// Classification and case change of the compiler's own text: source, assembly, hex digits, keys and option values.
/// These look at ASCII alone and never at the process locale, which `main` takes from the environment: the
/// <cctype> functions follow it, and under a Turkish locale they do not lower-case 'I' to 'i'.
namespace dev
{

constexpr bool isAsciiDigit(char _c)
{
    return '0' <= _c && _c <= '9';
}

constexpr bool isAsciiHexDigit(char _c)
{
    return isAsciiDigit(_c) || ('a' <= _c && _c <= 'f') || ('A' <= _c && _c <= 'F');
}

/// Blank, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isAsciiSpace(char _c)
{
    return _c == ' ' || ('\t' <= _c && _c <= '\r');
}

constexpr char toLowerAscii(char _c)
{
    return 'A' <= _c && _c <= 'Z' ? static_cast<char>(_c - 'A' + 'a') : _c;
}

constexpr char toUpperAscii(char _c)
{
    return 'a' <= _c && _c <= 'z' ? static_cast<char>(_c - 'a' + 'A') : _c;
}

inline std::string toLowerAscii(std::string_view _text)
{
    std::string lower(_text);
    for (char& c : lower)
        c = toLowerAscii(c);
    return lower;
}

} // namespace dev
