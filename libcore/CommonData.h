#pragma once

#include <libcore/Common.h>
#include <libcore/vector_ref.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace dev
{

enum class WhenError
{
    ReturnEmpty = 0,
    ThrowOnError = 1,
};

enum class HexPrefix
{
    NoPrefix = 0,
    AddPrefix = 1,
};

/// Two lower-case digits a byte, except that the first byte is padded only to `_width` digits.
std::string toHex(bytesConstRef _data, int _width = 2, HexPrefix _prefix = HexPrefix::NoPrefix);
inline std::string toHex(bytes const& _data, int _width = 2, HexPrefix _prefix = HexPrefix::NoPrefix)
{
    return toHex(bytesConstRef(&_data), _width, _prefix);
}
inline std::string toHex(std::string const& _data, int _width = 2, HexPrefix _prefix = HexPrefix::NoPrefix)
{
    return toHex(bytesConstRef(&_data), _width, _prefix);
}
/// The 32 big-endian bytes as 64 lower-case digits.
std::string toHex(u256 const& _value, HexPrefix _prefix = HexPrefix::NoPrefix);
/// "0x" and the upper-case digits without leading zeros; "0x0" for zero.
std::string toCompactHexWithPrefix(u256 const& _value);

/// The value 0 to 15 of a digit, -1 for any other character.
int fromHex(char _digit);
/// An odd count of digits makes the first digit a byte of its own. "0x" is skipped, "0X" is not a prefix.
bytes fromHex(std::string const& _text, WhenError _throw = WhenError::ReturnEmpty);

/// The number of bytes that hold the value without leading zero bytes; 0 for 0.
unsigned bytesRequired(uint32_t _value);
unsigned bytesRequired(uint64_t _value);
unsigned bytesRequired(u256 const& _value);
/// The value must not be negative.
unsigned bytesRequired(bigint const& _value);

namespace detail
{
/// Writes the low `8 * _size` bits of the value big-endian into `_out`.
void writeBigEndian(u256 const& _value, uint8_t* _out, size_t _size);
void writeBigEndian(bigint const& _value, uint8_t* _out, size_t _size);
void writeBigEndian(uint64_t _value, uint8_t* _out, size_t _size);
u256 readBigEndianU256(uint8_t const* _in, size_t _size);
bigint readBigEndianBigint(uint8_t const* _in, size_t _size);
} // namespace detail

/// Fills the whole output, least significant byte last; leading positions become 0, bits that do not fit are
/// dropped. A negative `bigint` is written as its two's complement.
template<class Value, class Out>
void toBigEndian(Value const& _value, Out&& _out)
{
    auto* const data = reinterpret_cast<uint8_t*>(_out.data());
    if constexpr (std::is_integral_v<Value>)
        detail::writeBigEndian(static_cast<uint64_t>(_value), data, _out.size());
    else
        detail::writeBigEndian(_value, data, _out.size());
}
inline bytes toBigEndian(u256 const& _value)
{
    bytes ret(32);
    toBigEndian(_value, ret);
    return ret;
}

/// Reads bytes most significant first; bits beyond the width of `T` are dropped.
template<class T, class In>
T fromBigEndian(In const& _bytes)
{
    auto const* data = reinterpret_cast<uint8_t const*>(_bytes.data());
    size_t const size = static_cast<size_t>(_bytes.size());
    if constexpr (std::is_integral_v<T>)
    {
        T ret = 0;
        for (size_t i = 0; i < size; ++i)
            ret = static_cast<T>((ret << 8) | data[i]);
        return ret;
    }
    else if constexpr (std::is_same_v<T, u256>)
        return detail::readBigEndianU256(data, size);
    else
        return T(detail::readBigEndianBigint(data, size));
}

/// max(`_minimumLength`, `bytesRequired(_value)`) bytes; zero with minimum 0 is empty.
bytes toCompactBigEndian(u256 const& _value, unsigned _minimumLength = 0);
bytes toCompactBigEndian(bigint const& _value, unsigned _minimumLength = 0);
bytes toCompactBigEndian(uint64_t _value, unsigned _minimumLength = 0);

/// Decimal up to 2^24, above it "0x" and whole bytes of lower-case digits.
std::string formatNumber(u256 const& _value);
std::string formatNumber(bigint const& _value);

/// The value in its default stream form.
template<class T>
std::string toString(T const& _value)
{
    std::ostringstream out;
    out << _value;
    return out.str();
}

inline std::string asString(bytes const& _bytes)
{
    return std::string(_bytes.begin(), _bytes.end());
}
inline std::string asString(bytesConstRef _bytes)
{
    return std::string(_bytes.begin(), _bytes.end());
}
inline bytes asBytes(std::string const& _text)
{
    return bytes(_text.begin(), _text.end());
}

template<class T>
std::vector<T>& operator+=(std::vector<T>& _a, std::vector<T> const& _b)
{
    if (&_a == &_b)
    {
        size_t const size = _a.size();
        _a.reserve(2 * size);
        for (size_t i = 0; i < size; ++i)
            _a.push_back(_a[i]);
    }
    else
        _a.insert(_a.end(), _b.begin(), _b.end());
    return _a;
}
template<class T>
std::vector<T>& operator+=(std::vector<T>& _a, std::vector<T>&& _b)
{
    if (&_a == &_b)
        return _a += static_cast<std::vector<T> const&>(_b);
    _a.insert(_a.end(), std::make_move_iterator(_b.begin()), std::make_move_iterator(_b.end()));
    return _a;
}
template<class T>
std::vector<T> operator+(std::vector<T> const& _a, std::vector<T> const& _b)
{
    std::vector<T> ret(_a);
    ret += _b;
    return ret;
}
template<class T>
std::vector<T> operator+(std::vector<T>&& _a, std::vector<T>&& _b)
{
    bool const same = &_a == &_b;
    std::vector<T> ret(std::move(_a));
    if (same)
        ret += static_cast<std::vector<T> const&>(ret);
    else
        ret += std::move(_b);
    return ret;
}
template<class T, class C, class A>
std::set<T, C, A>& operator+=(std::set<T, C, A>& _a, std::set<T, C, A> const& _b)
{
    _a.insert(_b.begin(), _b.end());
    return _a;
}

template<class Container, class Value>
bool contains(Container const& _container, Value const& _value)
{
    if constexpr (requires { _container.count(_value); })
        return _container.count(_value) != 0;
    else
        return std::find(std::begin(_container), std::end(_container), _value) != std::end(_container);
}

} // namespace dev
