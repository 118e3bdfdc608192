// The machine word and its arithmetic, written out limb by limb.
// This machine judges the optimiser's constant folding, so it computes every operation on its own
// representation instead of borrowing a multi-precision library's operators: a fault there cannot
// hide by showing up on both sides of a comparison.
#pragma once

#include <array>
#include <cstdint>

namespace dev::test
{

/// A 256-bit machine word: eight 32-bit limbs, least significant first.
/// Signed operations read the word as two's complement.
struct Word
{
    std::array<std::uint32_t, 8> limbs{};

    constexpr Word() = default;
    constexpr Word(std::uint64_t _value)
    {
        limbs[0] = static_cast<std::uint32_t>(_value);
        limbs[1] = static_cast<std::uint32_t>(_value >> 32);
    }

    /// All bits set: 2^256 - 1, or -1 read as signed.
    static constexpr Word ones()
    {
        Word w;
        w.limbs.fill(0xffffffff);
        return w;
    }

    bool isZero() const;
    bool isNegative() const { return limbs[7] >> 31; }
    bool bit(unsigned _index) const { return (limbs[_index / 32] >> (_index % 32)) & 1; }
    /// True when the value is below 2^64.
    bool fitsUint64() const;
    /// The low 64 bits.
    std::uint64_t low64() const { return limbs[0] | (std::uint64_t(limbs[1]) << 32); }
    /// The number of bytes without leading zero bytes: 0 for 0, 1 for 1 to 255, 32 for the top bit set.
    unsigned byteLength() const;

    bool operator==(Word const&) const = default;
};

/// The word from 32 big-endian bytes, and back.
Word wordFromBigEndian(std::uint8_t const* _bytes);
void wordToBigEndian(Word const& _word, std::uint8_t* _bytes);

Word add(Word const& _a, Word const& _b);
Word sub(Word const& _a, Word const& _b);
Word mul(Word const& _a, Word const& _b);
/// Unsigned quotient and remainder; both 0 when the divisor is 0.
Word div(Word const& _a, Word const& _b);
Word mod(Word const& _a, Word const& _b);
/// Signed quotient rounded towards zero; the minimum divided by -1 is the minimum.
Word sdiv(Word const& _a, Word const& _b);
/// Signed remainder with the sign of the dividend.
Word smod(Word const& _a, Word const& _b);
/// (a + b) mod m and (a * b) mod m over the unbounded intermediate result; 0 when m is 0.
Word addmod(Word const& _a, Word const& _b, Word const& _m);
Word mulmod(Word const& _a, Word const& _b, Word const& _m);
Word exp(Word const& _base, Word const& _exponent);
Word negate(Word const& _a);

bool lt(Word const& _a, Word const& _b);
bool slt(Word const& _a, Word const& _b);

Word bitAnd(Word const& _a, Word const& _b);
Word bitOr(Word const& _a, Word const& _b);
Word bitXor(Word const& _a, Word const& _b);
Word bitNot(Word const& _a);
/// Byte _index of the big-endian representation (0 is the most significant); 0 from index 32 on.
Word byteAt(Word const& _index, Word const& _value);
/// Extends the sign bit of byte _byte (0 is the least significant) over the higher bytes; from 31 on the value stays.
Word signExtend(Word const& _byte, Word const& _value);
Word shl(Word const& _shift, Word const& _value);
Word shr(Word const& _shift, Word const& _value);
Word sar(Word const& _shift, Word const& _value);

} // namespace dev::test
