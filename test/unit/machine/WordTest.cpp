/*
 * Checks the operations on Word against the same operations on unbounded integers, over 3000
 * random operand triples. Each operand goes from bigint through big-endian bytes into a Word, and
 * each numeric result comes back the same way, so the comparison is made in bigint. Expected
 * values that can leave the range 0 to 2^256 - 1 are brought back with wrap, and signed operations
 * first reread their operands with signedValue. The seed is fixed, so a failing triple comes up
 * again on the next run.
 */
#include <test/machine/Word.h>

#include <libcore/CommonData.h>

#include <gtest/gtest.h>

#include <random>

using dev::bigint;
using dev::u256;
using namespace dev::test;

namespace
{

bigint const c_modulus = bigint(1) << 256;

Word toWord(bigint const& _value)
{
    // The temporary byte buffer lives until the end of the full expression, so its pointer is
    // still valid inside the call.
    return wordFromBigEndian(dev::toBigEndian(u256(_value)).data());
}

bigint toBigint(Word const& _word)
{
    dev::bytes bigEndian(32);
    wordToBigEndian(_word, bigEndian.data());
    return bigint(dev::fromBigEndian<u256>(bigEndian));
}

bigint wrap(bigint const& _value)
{
    // The remainder takes the sign of the dividend: 0 - 1 gives r = -1, which becomes 2^256 - 1.
    bigint r = _value % c_modulus;
    return r < 0 ? r + c_modulus : r;
}

bigint signedValue(bigint const& _value)
{
    // Two's complement: 2^256 - 1 reads as -1 and 2^255 as -2^255.
    return _value >= (bigint(1) << 255) ? _value - c_modulus : _value;
}

/// Edge values, small values, values of a random bit length and full random words, in about equal shares.
bigint randomValue(std::mt19937_64& _random)
{
    static std::vector<bigint> const edges{0,
                                           1,
                                           2,
                                           c_modulus - 1,
                                           c_modulus - 2,
                                           bigint(1) << 255,
                                           (bigint(1) << 255) - 1,
                                           (bigint(1) << 255) + 1,
                                           bigint(1) << 128,
                                           (bigint(1) << 64) - 1};
    bigint full = 0;
    for (int i = 0; i < 4; ++i)
        full = (full << 64) | _random();
    switch (_random() % 4)
    {
    case 0:
        return edges[_random() % edges.size()];
    case 1:
        return _random() % 300;
    case 2:
        // Shifting by 0 to 255 leaves at most 256 down to 1 bits, so operands of very different
        // lengths meet.
        return full >> (_random() % 256);
    default:
        return full;
    }
}

/// The machine's limb arithmetic against unbounded integers, where each operation is its plain definition.
TEST(Word, agreesWithUnboundedArithmetic)
{
    std::mt19937_64 random(20261228);
    for (int i = 0; i < 3000; ++i)
    {
        bigint const a = randomValue(random);
        bigint const b = randomValue(random);
        bigint const m = randomValue(random);
        Word const x = toWord(a);
        Word const y = toWord(b);
        Word const n = toWord(m);
        bigint const sa = signedValue(a);
        bigint const sb = signedValue(b);
        SCOPED_TRACE("a = " + a.str() + ", b = " + b.str() + ", m = " + m.str());

        EXPECT_EQ(toBigint(add(x, y)), wrap(a + b));
        EXPECT_EQ(toBigint(sub(x, y)), wrap(a - b));
        EXPECT_EQ(toBigint(mul(x, y)), wrap(a * b));
        // A zero divisor must give 0; the test for it also keeps bigint from dividing by zero.
        EXPECT_EQ(toBigint(div(x, y)), b == 0 ? 0 : a / b);
        EXPECT_EQ(toBigint(mod(x, y)), b == 0 ? 0 : a % b);
        // Unbounded division truncates towards zero and its remainder takes the dividend's sign.
        EXPECT_EQ(toBigint(sdiv(x, y)), b == 0 ? 0 : wrap(sa / sb));
        EXPECT_EQ(toBigint(smod(x, y)), b == 0 ? 0 : wrap(sa % sb));
        // The sum must not wrap before the remainder: for a = b = m = 2^256 - 1 the result is 0,
        // while a wrapped sum would leave 2^256 - 2.
        EXPECT_EQ(toBigint(addmod(x, y, n)), m == 0 ? 0 : (a + b) % m);
        EXPECT_EQ(toBigint(mulmod(x, y, n)), m == 0 ? 0 : (a * b) % m);
        // The power is reduced along the way, as a full a^b would be far too large to hold.
        EXPECT_EQ(toBigint(exp(x, y)), boost::multiprecision::powm(a, b, c_modulus));
        EXPECT_EQ(lt(x, y), a < b);
        EXPECT_EQ(slt(x, y), sa < sb);
        if (b < 256)
        {
            unsigned const shift = static_cast<unsigned>(b);
            EXPECT_EQ(toBigint(shl(y, x)), wrap(a << shift));
            EXPECT_EQ(toBigint(shr(y, x)), a >> shift);
            // SAR rounds towards minus infinity: for p > 0, floor(-p / 2^s) = -((p - 1) >> s) - 1.
            EXPECT_EQ(toBigint(sar(y, x)), wrap(sa >= 0 ? sa >> shift : -((-sa - 1) >> shift) - 1));
        }
    }
}

} // namespace
