/*
 * Implements arithmetic modulo 2^256 on eight 32-bit limbs, with 64-bit intermediates to catch the
 * carries. Subtraction is built from add and negate, and the signed divisions reduce to the
 * unsigned ones on magnitudes. Every division and modular operation ends in longDivide, which
 * takes dividends wider than a word so that addmod and mulmod lose no bits. Shifts and sign
 * extension assemble their result bit by bit in a word that starts at zero.
 */
#include <test/machine/Word.h>

namespace dev::test
{

namespace
{

/// An unsigned number of N 32-bit limbs, least significant first: the wide intermediate results.
template<std::size_t N>
using Limbs = std::array<std::uint32_t, N>;

// Sets a bit but cannot clear one, so the target must start at zero. The index must be below 256;
// 37, for example, is bit 5 of limb 1.
void setBit(Word& _word, unsigned _index)
{
    _word.limbs[_index / 32] |= std::uint32_t(1) << (_index % 32);
}

template<std::size_t N>
bool limbBit(Limbs<N> const& _number, unsigned _index)
{
    return (_number[_index / 32] >> (_index % 32)) & 1;
}

/// The full 512-bit product.
Limbs<16> fullProduct(Word const& _a, Word const& _b)
{
    Limbs<16> product{};
    for (std::size_t i = 0; i < 8; ++i)
    {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < 8; ++j)
        {
            // At most (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1: no overflow.
            std::uint64_t t = std::uint64_t(_a.limbs[i]) * _b.limbs[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        // Plain assignment is enough: earlier rows reach no higher than limb i + 7, so this limb
        // is still zero.
        product[i + 8] = static_cast<std::uint32_t>(carry);
    }
    return product;
}

/// Schoolbook long division of an N-limb number by a non-zero word, one bit at a time from the top.
/// Returns the remainder; writes the quotient's low 256 bits when asked (the callers that want it have N = 8).
template<std::size_t N>
Word longDivide(Limbs<N> const& _dividend, Word const& _divisor, Word* _quotient = nullptr)
{
    // Dividing 7 by 2, the leading zero bits keep the remainder at 0. The last three bits make it
    // 1, then 3 reduced to 1, then again 3 reduced to 1, which sets quotient bits 1 and 0:
    // quotient 3, remainder 1.
    Word remainder;
    for (unsigned i = N * 32; i-- > 0;)
    {
        // remainder < divisor, so 2 remainder + bit < 2 divisor <= 2^257. When the shift pushes a bit out
        // the true value is at least 2^256 > divisor, and subtracting modulo 2^256 still gives the true difference.
        bool const overflow = remainder.isNegative();
        // Goes from the top limb down, so that each limb takes in its lower neighbour's top bit
        // before that neighbour is shifted.
        for (std::size_t k = 8; k-- > 1;)
            remainder.limbs[k] = (remainder.limbs[k] << 1) | (remainder.limbs[k - 1] >> 31);
        remainder.limbs[0] = (remainder.limbs[0] << 1) | std::uint32_t(limbBit(_dividend, i));
        if (overflow || !lt(remainder, _divisor))
        {
            remainder = sub(remainder, _divisor);
            // The quotient must come in as zero, since bits are only added to it. The bound on i
            // keeps wider dividends from writing past its eight limbs.
            if (_quotient && i < 256)
                setBit(*_quotient, i);
        }
    }
    return remainder;
}

Word absolute(Word const& _a)
{
    return _a.isNegative() ? negate(_a) : _a;
}

/// The shift amount when it is below 256, or 256 for every larger amount.
unsigned shiftAmount(Word const& _shift)
{
    // The width test must come first: 2^64 has low bits of 0 and would otherwise pass for a shift
    // by 0.
    return _shift.fitsUint64() && _shift.low64() < 256 ? static_cast<unsigned>(_shift.low64()) : 256;
}

} // namespace

bool Word::isZero() const
{
    for (auto limb : limbs)
        if (limb)
            return false;
    return true;
}

bool Word::fitsUint64() const
{
    for (std::size_t i = 2; i < 8; ++i)
        if (limbs[i])
            return false;
    return true;
}

unsigned Word::byteLength() const
{
    for (unsigned i = 256; i-- > 0;)
        if (bit(i))
            return i / 8 + 1;
    return 0;
}

Word wordFromBigEndian(std::uint8_t const* _bytes)
{
    Word w;
    // Byte i has weight 31 - i: byte 0 lands in the top 8 bits of limb 7, byte 31 in the low 8
    // bits of limb 0.
    for (std::size_t i = 0; i < 32; ++i)
        w.limbs[(31 - i) / 4] |= std::uint32_t(_bytes[i]) << (((31 - i) % 4) * 8);
    return w;
}

void wordToBigEndian(Word const& _word, std::uint8_t* _bytes)
{
    for (std::size_t i = 0; i < 32; ++i)
        _bytes[i] = static_cast<std::uint8_t>(_word.limbs[(31 - i) / 4] >> (((31 - i) % 4) * 8));
}

Word add(Word const& _a, Word const& _b)
{
    Word sum;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        std::uint64_t t = std::uint64_t(_a.limbs[i]) + _b.limbs[i] + carry;
        // The carry out of the last limb is dropped, which is the wrap: all ones plus 1 gives 0.
        sum.limbs[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    return sum;
}

Word sub(Word const& _a, Word const& _b)
{
    // Adds 2^256 - b, so 3 - 5 wraps to 2^256 - 2. longDivide relies on this wrap when its shift
    // overflows.
    return add(_a, negate(_b));
}

Word negate(Word const& _a)
{
    return add(bitNot(_a), 1);
}

Word mul(Word const& _a, Word const& _b)
{
    // The low half is the same for signed and unsigned readings, so one multiplication serves
    // both.
    Limbs<16> product = fullProduct(_a, _b);
    Word low;
    for (std::size_t i = 0; i < 8; ++i)
        low.limbs[i] = product[i];
    return low;
}

Word div(Word const& _a, Word const& _b)
{
    if (_b.isZero())
        return 0;
    Word quotient;
    longDivide<8>(_a.limbs, _b, &quotient);
    return quotient;
}

Word mod(Word const& _a, Word const& _b)
{
    if (_b.isZero())
        return 0;
    return longDivide<8>(_a.limbs, _b);
}

Word sdiv(Word const& _a, Word const& _b)
{
    if (_b.isZero())
        return 0;
    // The magnitude of the minimum is 2^255, which the unsigned division handles; negating the quotient 2^255
    // gives the minimum back, the wrapped result for the minimum divided by -1.
    Word quotient = div(absolute(_a), absolute(_b));
    // Dividing magnitudes first gives the rounding towards zero: -7 by 2 becomes 7 by 2 = 3, then
    // -3.
    return _a.isNegative() != _b.isNegative() ? negate(quotient) : quotient;
}

Word smod(Word const& _a, Word const& _b)
{
    if (_b.isZero())
        return 0;
    Word remainder = mod(absolute(_a), absolute(_b));
    // The divisor's sign has no effect: -7 by 3 leaves -1, while 7 by -3 leaves 1.
    return _a.isNegative() ? negate(remainder) : remainder;
}

Word addmod(Word const& _a, Word const& _b, Word const& _m)
{
    if (_m.isZero())
        return 0;
    // The ninth limb keeps the carry that add would drop. For (2^256 - 1) + 1 modulo 7 the answer
    // is 2; a wrapped sum would give 0.
    Limbs<9> sum{};
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        std::uint64_t t = std::uint64_t(_a.limbs[i]) + _b.limbs[i] + carry;
        sum[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    sum[8] = static_cast<std::uint32_t>(carry);
    return longDivide<9>(sum, _m);
}

Word mulmod(Word const& _a, Word const& _b, Word const& _m)
{
    if (_m.isZero())
        return 0;
    return longDivide<16>(fullProduct(_a, _b), _m);
}

Word exp(Word const& _base, Word const& _exponent)
{
    // Square and multiply: at step i, power is the base raised to 2^i, modulo 2^256. Exponent 5
    // multiplies in the powers for bits 0 and 2, base * base^4. Exponent 0 gives 1, even for base
    // 0.
    Word result = 1;
    Word power = _base;
    for (unsigned i = 0; i < 256; ++i)
    {
        if (_exponent.bit(i))
            result = mul(result, power);
        power = mul(power, power);
    }
    return result;
}

bool lt(Word const& _a, Word const& _b)
{
    // The highest limb that differs decides; equal words fall through to false.
    for (std::size_t i = 8; i-- > 0;)
        if (_a.limbs[i] != _b.limbs[i])
            return _a.limbs[i] < _b.limbs[i];
    return false;
}

bool slt(Word const& _a, Word const& _b)
{
    if (_a.isNegative() != _b.isNegative())
        return _a.isNegative();
    // Same sign: two's complement words of one sign order like their unsigned readings.
    return lt(_a, _b);
}

Word bitAnd(Word const& _a, Word const& _b)
{
    Word r;
    for (std::size_t i = 0; i < 8; ++i)
        r.limbs[i] = _a.limbs[i] & _b.limbs[i];
    return r;
}

Word bitOr(Word const& _a, Word const& _b)
{
    Word r;
    for (std::size_t i = 0; i < 8; ++i)
        r.limbs[i] = _a.limbs[i] | _b.limbs[i];
    return r;
}

Word bitXor(Word const& _a, Word const& _b)
{
    Word r;
    for (std::size_t i = 0; i < 8; ++i)
        r.limbs[i] = _a.limbs[i] ^ _b.limbs[i];
    return r;
}

Word bitNot(Word const& _a)
{
    Word r;
    for (std::size_t i = 0; i < 8; ++i)
        r.limbs[i] = ~_a.limbs[i];
    return r;
}

Word byteAt(Word const& _index, Word const& _value)
{
    if (!_index.fitsUint64() || _index.low64() >= 32)
        return 0;
    // Turns the index from the top into one from the bottom: index 0 becomes 31, the top byte of
    // limb 7.
    unsigned const fromBottom = 31 - static_cast<unsigned>(_index.low64());
    return (_value.limbs[fromBottom / 4] >> ((fromBottom % 4) * 8)) & 0xff;
}

Word signExtend(Word const& _byte, Word const& _value)
{
    if (!_byte.fitsUint64() || _byte.low64() >= 31)
        return _value;
    // For byte 0 the sign bit is bit 7: 0xff becomes all ones, and 0x17f becomes 0x7f because the
    // higher bits are replaced, not kept.
    unsigned const signBit = static_cast<unsigned>(_byte.low64()) * 8 + 7;
    bool const negative = _value.bit(signBit);
    Word r;
    for (unsigned i = 0; i < 256; ++i)
        if (i <= signBit ? _value.bit(i) : negative)
            setBit(r, i);
    return r;
}

Word shl(Word const& _shift, Word const& _value)
{
    unsigned const s = shiftAmount(_shift);
    Word r;
    // Starting at s keeps i - s from going below zero; a shift of 256 skips the loop and leaves 0.
    for (unsigned i = s; i < 256; ++i)
        if (_value.bit(i - s))
            setBit(r, i);
    return r;
}

Word shr(Word const& _shift, Word const& _value)
{
    unsigned const s = shiftAmount(_shift);
    Word r;
    for (unsigned i = 0; i + s < 256; ++i)
        if (_value.bit(i + s))
            setBit(r, i);
    return r;
}

Word sar(Word const& _shift, Word const& _value)
{
    unsigned const s = shiftAmount(_shift);
    Word r;
    // Places past the top take the sign, so a shift of 256 or more gives 0 or all ones. The result
    // rounds down: -5 shifted by 1 is -3, where sdiv by 2 gives -2.
    for (unsigned i = 0; i < 256; ++i)
        if (i + s < 256 ? _value.bit(i + s) : _value.isNegative())
            setBit(r, i);
    return r;
}

} // namespace dev::test
