/*
 * Converts between bytes, hexadecimal text and integers of 64 bits, 256 bits or any size, most
 * significant byte first throughout. Numbers reach text by way of bytes: the byte count sizes a
 * buffer, a big-endian writer fills it from the right, and the hex routines turn it into digits.
 * Zero needs no bytes at all, so its compact form is empty and callers that look at a first byte
 * must deal with it beforehand. No state is kept between calls.
 */
#include <libcore/CommonData.h>

#include <libcore/Assertions.h>

#include <bit>

using namespace dev;

namespace
{

constexpr char c_lowerDigits[] = "0123456789abcdef";
constexpr char c_upperDigits[] = "0123456789ABCDEF";

/// The low `_size` bytes of the magnitude's minimal big-endian form, right-aligned into `_out`.
template<class Number>
void exportRightAligned(Number const& _magnitude, uint8_t* _out, size_t _size)
{
    // Clearing everything first supplies the leading zeros and the whole result for zero. The
    // magnitude must not be negative.
    std::fill_n(_out, _size, uint8_t(0));
    if (_magnitude == 0)
        return;
    std::vector<uint8_t> digits;
    digits.reserve(bytesRequired(_magnitude));
    boost::multiprecision::export_bits(_magnitude, std::back_inserter(digits), 8, true);
    // Takes the tail of the digits when the output is too short: 0x123456 gives 34 56 in two bytes
    // and 00 12 34 56 in four.
    size_t const count = std::min(_size, digits.size());
    std::copy(digits.end() - static_cast<ptrdiff_t>(count), digits.end(), _out + (_size - count));
}

} // namespace

// The width counts digits of the first byte alone, so bytes 05 0a give "50a" at width 1, "050a" at
// 2 and "00050a" at 4. Empty data gives just the prefix, whatever the width.
std::string dev::toHex(bytesConstRef _data, int _width, HexPrefix _prefix)
{
    std::string ret = _prefix == HexPrefix::AddPrefix ? "0x" : "";
    ret.reserve(ret.size() + 2 * _data.size());
    for (size_t i = 0; i < _data.size(); ++i)
    {
        uint8_t const value = _data.data()[i];
        if (i == 0)
        {
            // The first byte has no leading zero of its own and is padded up to the width.
            int const digits = value >= 16 ? 2 : 1;
            // The clamp to 0 keeps a width smaller than the digit count from becoming a huge
            // unsigned count.
            ret.append(static_cast<size_t>(std::max(0, _width - digits)), '0');
            if (value >= 16)
                ret += c_lowerDigits[value >> 4];
            ret += c_lowerDigits[value & 0xf];
        }
        else
        {
            ret += c_lowerDigits[value >> 4];
            ret += c_lowerDigits[value & 0xf];
        }
    }
    return ret;
}

std::string dev::toHex(u256 const& _value, HexPrefix _prefix)
{
    return toHex(toBigEndian(_value), 2, _prefix);
}

std::string dev::toCompactHexWithPrefix(u256 const& _value)
{
    // Zero has an empty compact form, so reading its front byte below would be undefined.
    if (_value == 0)
        return "0x0";
    bytes const digits = toCompactBigEndian(_value);
    std::string ret = "0x";
    if (digits.front() >= 16)
        ret += c_upperDigits[digits.front() >> 4];
    ret += c_upperDigits[digits.front() & 0xf];
    for (size_t i = 1; i < digits.size(); ++i)
    {
        ret += c_upperDigits[digits[i] >> 4];
        ret += c_upperDigits[digits[i] & 0xf];
    }
    return ret;
}

int dev::fromHex(char _digit)
{
    if (_digit >= '0' && _digit <= '9')
        return _digit - '0';
    if (_digit >= 'a' && _digit <= 'f')
        return _digit - 'a' + 10;
    if (_digit >= 'A' && _digit <= 'F')
        return _digit - 'A' + 10;
    return -1;
}

// Parses digits in pairs after an optional prefix: "0xabc" becomes 0a bc. With `ReturnEmpty` a bad
// digit discards the bytes already read, and the result looks the same as that of empty input.
bytes dev::fromHex(std::string const& _text, WhenError _throw)
{
    size_t position = _text.size() >= 2 && _text[0] == '0' && _text[1] == 'x' ? 2 : 0;
    bytes ret;
    ret.reserve((_text.size() - position + 1) / 2);
    auto fail = [&]()
    {
        assertOrThrow(_throw == WhenError::ReturnEmpty, BadHexCharacter, "");
        return bytes();
    };
    // The prefix has two characters, so the parity of the whole text is that of its digits. Taking
    // one digit here leaves an even number, which keeps `position + 1` below in range.
    if (_text.size() % 2)
    {
        int const digit = fromHex(_text[position++]);
        if (digit == -1)
            return fail();
        ret.push_back(static_cast<uint8_t>(digit));
    }
    for (; position < _text.size(); position += 2)
    {
        int const high = fromHex(_text[position]);
        int const low = fromHex(_text[position + 1]);
        if (high == -1 || low == -1)
            return fail();
        ret.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return ret;
}

unsigned dev::bytesRequired(uint32_t _value)
{
    // Whole leading zero bytes are subtracted: 0x1ff has 23 leading zero bits, hence 2 such bytes
    // and a result of 2. Zero has 32 and gives 0.
    return static_cast<unsigned>(4 - std::countl_zero(_value) / 8);
}

unsigned dev::bytesRequired(uint64_t _value)
{
    return static_cast<unsigned>(8 - std::countl_zero(_value) / 8);
}

unsigned dev::bytesRequired(u256 const& _value)
{
    // `msb` is not defined for zero, hence the separate case. For 256 the top bit is 8, giving 2
    // bytes.
    return _value == 0 ? 0 : static_cast<unsigned>(boost::multiprecision::msb(_value) / 8 + 1);
}

unsigned dev::bytesRequired(bigint const& _value)
{
    internalAssert(_value >= 0, "Byte count of a negative number requested.");
    return _value == 0 ? 0 : static_cast<unsigned>(boost::multiprecision::msb(_value) / 8 + 1);
}

void dev::detail::writeBigEndian(u256 const& _value, uint8_t* _out, size_t _size)
{
    exportRightAligned(_value, _out, _size);
}

void dev::detail::writeBigEndian(bigint const& _value, uint8_t* _out, size_t _size)
{
    if (_value >= 0)
        exportRightAligned(_value, _out, _size);
    else
    {
        // The remainder takes the sign of the dividend, so adding the modulus makes it positive.
        // In one byte -1 becomes 255, written ff; -256 becomes 256, whose extra top byte the
        // export drops, leaving 00.
        bigint const modulus = bigint(1) << (8 * _size);
        exportRightAligned(bigint(_value % modulus + modulus), _out, _size);
    }
}

void dev::detail::writeBigEndian(uint64_t _value, uint8_t* _out, size_t _size)
{
    for (size_t i = _size; i > 0; --i, _value >>= 8)
        _out[i - 1] = static_cast<uint8_t>(_value);
}

u256 dev::detail::readBigEndianU256(uint8_t const* _in, size_t _size)
{
    // Only the last 32 bytes survive the shifts.
    if (_size > 32)
    {
        _in += _size - 32;
        _size = 32;
    }
    u256 ret;
    if (_size)
        boost::multiprecision::import_bits(ret, _in, _in + _size, 8, true);
    return ret;
}

bigint dev::detail::readBigEndianBigint(uint8_t const* _in, size_t _size)
{
    bigint ret;
    if (_size)
        boost::multiprecision::import_bits(ret, _in, _in + _size, 8, true);
    return ret;
}

bytes dev::toCompactBigEndian(u256 const& _value, unsigned _minimumLength)
{
    bytes ret(std::max(_minimumLength, bytesRequired(_value)));
    toBigEndian(_value, ret);
    return ret;
}

bytes dev::toCompactBigEndian(bigint const& _value, unsigned _minimumLength)
{
    // A negative value raises in `bytesRequired`, whatever the minimum length.
    bytes ret(std::max(_minimumLength, bytesRequired(_value)));
    toBigEndian(_value, ret);
    return ret;
}

bytes dev::toCompactBigEndian(uint64_t _value, unsigned _minimumLength)
{
    bytes ret(std::max(_minimumLength, bytesRequired(_value)));
    toBigEndian(_value, ret);
    return ret;
}

std::string dev::formatNumber(u256 const& _value)
{
    // The limit itself is still decimal, "16777216"; the next value becomes "0x01000001", with the
    // zero that completes its first byte.
    if (_value <= 0x1000000)
        return _value.str();
    return toHex(toCompactBigEndian(_value), 2, HexPrefix::AddPrefix);
}

std::string dev::formatNumber(bigint const& _value)
{
    // The sign is split off because the compact form below refuses negative values; -16777217
    // becomes "-0x01000001".
    if (_value < 0)
        return "-" + formatNumber(bigint(-_value));
    if (_value <= 0x1000000)
        return _value.str();
    return toHex(toCompactBigEndian(_value), 2, HexPrefix::AddPrefix);
}
