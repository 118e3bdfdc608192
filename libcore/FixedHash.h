#pragma once

#include <libcore/CommonData.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace dev
{

/// How a `FixedHash` is made from bytes or text. One type for every size, so that both sizes of a conversion
/// name the same values.
struct FixedHashConstruction
{
    enum ConstructFromHashType
    {
        LeftAligned = 0,
        RightAligned = 1,
        ZeroUnlessExact = 2,
    };
    enum ConstructFromStringType
    {
        HexText = 0,
        RawBytes = 1,
    };
};

/// N bytes by value, byte 0 the most significant when read as a number.
template<unsigned N>
class FixedHash : public FixedHashConstruction
{
public:
    static constexpr unsigned size = N;

    FixedHash() { m_data.fill(0); }
    /// Exactly N bytes are copied; other lengths are placed by `_type`.
    explicit FixedHash(bytesConstRef _bytes, ConstructFromHashType _type = ZeroUnlessExact)
    {
        m_data.fill(0);
        if (_bytes.size() == N)
            std::copy(_bytes.begin(), _bytes.end(), m_data.begin());
        else if (_type == LeftAligned)
            std::copy_n(_bytes.begin(), std::min<uint64_t>(N, _bytes.size()), m_data.begin());
        else if (_type == RightAligned)
        {
            uint64_t const count = std::min<uint64_t>(N, _bytes.size());
            std::copy_n(_bytes.end() - count, count, m_data.end() - count);
        }
    }
    explicit FixedHash(bytes const& _bytes, ConstructFromHashType _type = ZeroUnlessExact)
        : FixedHash(bytesConstRef(&_bytes), _type)
    {
    }
    /// Hexadecimal text raises `BadHexCharacter` on a bad digit.
    explicit FixedHash(std::string const& _text, ConstructFromStringType _stringType = HexText,
                       ConstructFromHashType _hashType = ZeroUnlessExact)
        : FixedHash(_stringType == HexText ? fromHex(_text, WhenError::ThrowOnError) : dev::asBytes(_text), _hashType)
    {
    }
    explicit FixedHash(u256 const& _value) requires(N == 32) { toBigEndian(_value, m_data); }

    /// The value of exactly 2N hexadecimal digits, without prefix; nothing for any other text. Identities, digests
    /// and selectors read from input go through here, since the text constructor skips a prefix of its own and
    /// places a decoding of the wrong length by its construction type.
    static std::optional<FixedHash> fromHexDigits(std::string_view _digits)
    {
        if (_digits.size() != 2 * N)
            return std::nullopt;
        FixedHash ret;
        for (unsigned i = 0; i < N; ++i)
        {
            int const high = dev::fromHex(_digits[2 * i]);
            int const low = dev::fromHex(_digits[2 * i + 1]);
            if (high == -1 || low == -1)
                return std::nullopt;
            ret.m_data[i] = static_cast<uint8_t>(high * 16 + low);
        }
        return ret;
    }
    /// The 4-byte selector cut from a 32-byte hash: the last four bytes when right-aligned, else the first four.
    template<unsigned M>
    requires(N == 4 && M == 32) explicit FixedHash(FixedHash<M> const& _hash, ConstructFromHashType _type = LeftAligned)
    {
        auto const* from = _hash.data() + (_type == RightAligned ? 28 : 0);
        std::copy_n(from, 4, m_data.begin());
    }

    explicit operator u256() const requires(N == 32) { return fromBigEndian<u256>(m_data); }
    explicit operator uint32_t() const requires(N == 4) { return fromBigEndian<uint32_t>(m_data); }

    bool operator==(FixedHash const& _other) const { return m_data == _other.m_data; }
    bool operator!=(FixedHash const& _other) const { return m_data != _other.m_data; }
    /// Byte-wise from byte 0, which is the order of the values read big-endian.
    bool operator<(FixedHash const& _other) const { return m_data < _other.m_data; }

    uint8_t& operator[](unsigned _index) { return m_data[_index]; }
    uint8_t operator[](unsigned _index) const { return m_data[_index]; }

    uint8_t* data() { return m_data.data(); }
    uint8_t const* data() const { return m_data.data(); }
    bytesRef ref() { return bytesRef(m_data.data(), N); }
    bytesConstRef ref() const { return bytesConstRef(m_data.data(), N); }
    bytes asBytes() const { return bytes(m_data.begin(), m_data.end()); }

    std::string hex() const { return toHex(ref()); }

    /// Zero bits before the first set bit, from the top of byte 0; 8N when all are zero.
    unsigned firstBitSet() const
    {
        for (unsigned i = 0; i < N; ++i)
            if (m_data[i])
                return 8 * i + static_cast<unsigned>(std::countl_zero(m_data[i]));
        return 8 * N;
    }

private:
    std::array<uint8_t, N> m_data;
};

/// Writes the 2N lower-case digits without touching the stream's formatting state: an unformatted write, so a
/// width set for the next value neither pads the digits nor is used up by them.
template<unsigned N>
std::ostream& operator<<(std::ostream& _out, FixedHash<N> const& _hash)
{
    std::string const digits = _hash.hex();
    return _out.write(digits.data(), static_cast<std::streamsize>(digits.size()));
}

using h256 = FixedHash<32>;
using h32 = FixedHash<4>;

} // namespace dev
