/*
 * Follows number constants from their source text through folding to their names, the types they
 * convert to and their 256-bit values. Constants come either from a literal with a unit, through
 * `Type::forLiteral`, or from the fixtures' `constant`, which also reads signs and fractions such
 * as "-1/3". Small results are compared with names written out in tables. For long numbers, small
 * helpers build the digits, and the expected text comes from the number library or from the digits
 * themselves. Several tests pair the last accepted value with the first refused one, so a changed
 * limit shows up as a failing row.
 */
#include "TypeFixtures.h"

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

using Unit = Literal::SubDenomination;

// Used by the tables of short and of long literals; the strings are owned because many texts are
// assembled at run time.
struct LiteralCase
{
    std::string text;
    // A factor applied to the number, which may make a fraction whole: 1.5 minutes are the integer
    // 90.
    Unit unit;
    /// The constant's name, or "null" for an invalid literal.
    std::string value;
};

// The text has one digit more than the exponent: `power10(3)` is "1000". Rows that depend on the
// number of digits must allow for this.
std::string power10(unsigned _exponent)
{
    return "1" + std::string(_exponent, '0');
}

/// The constant `_left _op _right`, folded.
TypePointer fold(std::string const& _left, Token::Value _op, std::string const& _right)
{
    // A null result means that the operation is refused. The left constant is dereferenced at
    // once, so its text must be valid.
    return constant(_left)->binaryOperatorResult(_op, constant(_right));
}

// The pointer must not be null, and a type of another class makes the cast throw std::bad_cast.
// The reference does not keep the type alive: with a temporary argument, use it within the same
// expression.
RationalNumberType const& rational(TypePointer const& _type)
{
    return dynamic_cast<RationalNumberType const&>(*_type);
}

} // namespace

// With an exponent, size is limited by the highest bit. 10^1233 has it at 4095 and passes, while 9
// * 10^1233 has it at 4099 and is refused. Denominators are limited too: 0.5e-1233 is 1 / (2 *
// 10^1233), whose highest bit is 4096. Fractions are reduced, so 2e-1 is named 1 / 5.
TEST(RationalNumbers, literals)
{
    // clang-format off
    LiteralCase const cases[] = {
        {"1e1233", Unit::None, "int_const 1000...(1226 digits omitted)...0000"},
        {"1e1234", Unit::None, "null"},
        {"9e1233", Unit::None, "null"},
        {"1e-1233", Unit::None, "rational_const 1 / 1000...(1226 digits omitted)...0000"},
        {"1e-1234", Unit::None, "null"},
        {"0.5e-1233", Unit::None, "null"},
        {"2e-1", Unit::None, "rational_const 1 / 5"},
        {"1.5e3", Unit::None, "int_const 1500"},
        {"1.5E3", Unit::None, "int_const 1500"},
        {"0e5", Unit::None, "int_const 0"},
        {"1e2147483648", Unit::None, "null"},
        {"1e-2147483649", Unit::None, "null"},
        // A zero mantissa is 0 whatever the exponent, without building the power.
        {"0e2147483647", Unit::None, "int_const 0"},
        {"0e-2000", Unit::None, "null"},
        // Exponents are decimal, with an optional sign.
        {"1e010", Unit::None, "int_const 10000000000"},
        {"1e08", Unit::None, "int_const 100000000"},
        {"1e+5", Unit::None, "int_const 100000"},
        {"1e-05", Unit::None, "rational_const 1 / 100000"},
        {"1e", Unit::None, "null"},
        {"1e-", Unit::None, "null"},
        {"1e5.0", Unit::None, "null"},
        {"010", Unit::None, "int_const 10"},
        {"0x1E", Unit::None, "int_const 30"},
        {"0X1E", Unit::None, "int_const 30"},
        {"0xff", Unit::Pim, "int_const 255"},
        {"0xg", Unit::None, "null"},
        {"1.2.3", Unit::None, "null"},
        {"1.5a", Unit::None, "null"},
        {"a1", Unit::None, "null"},
        {"1.05", Unit::None, "rational_const 21 / 20"},
        {".5", Unit::None, "rational_const 1 / 2"},
        {"2.", Unit::None, "int_const 2"},
        {"1.000", Unit::None, "int_const 1"},
        {"2", Unit::Quarn, "int_const 2000000000000000000"},
        {"0.5", Unit::Quarn, "int_const 500000000000000000"},
        {"0.5", Unit::Drel, "int_const 500000000000"},
        {"1", Unit::Lomb, "int_const 1000000000000000"},
        {"1", Unit::Year, "int_const 31536000"},
        {"1.5", Unit::Minute, "int_const 90"},
        {"2", Unit::Hour, "int_const 7200"},
        {"1", Unit::Day, "int_const 86400"},
        {"1", Unit::Week, "int_const 604800"},
        {"3", Unit::Second, "int_const 3"},
    };
    // clang-format on
    for (LiteralCase const& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nameOf(Type::forLiteral(numberLiteral(c.text, c.unit))), c.value);
    }
}

// A literal without an exponent may be longer than any result of arithmetic. 2000 sevens take
// about 6644 bits and are still a constant, but their sum with themselves is refused. The
// difference is 0 and passes, so it is the result that is bounded, not the operands.
TEST(RationalNumbers, longLiterals)
{
    std::string const digits(2000, '7');
    TypePointer x = constant(digits);
    // Stops the test here if the literal is refused, as the next lines dereference it.
    ASSERT_TRUE(x);
    EXPECT_EQ(x->binaryOperatorResult(Token::Add, x), nullptr);
    EXPECT_EQ(nameOf(x->binaryOperatorResult(Token::Sub, x)), "int_const 0");
}

/// The decimal text of 2 to the power `_exponent`, written by the number library rather than the literal reader.
std::string powerOf2(unsigned _exponent)
{
    // The 1 must be a bigint before the shift, since a plain int cannot be shifted by thousands of
    // bits.
    return (bigint(1) << _exponent).str();
}

/// Digits with runs of zeros, so that the parts a long text is split into start with zeros too.
std::string mixedDigits(size_t _count, unsigned _base)
{
    std::string digits;
    // Positions 300 to 599 of each 900 are zeros. Elsewhere the digit is picked by a formula: in
    // base 10 the text starts 0, 9, 8. Because the first digit is 0, callers put a nonzero one in
    // front, which makes the text one digit longer than `_count`. The base may be at most 16, the
    // number of digits to pick from.
    for (size_t i = 0; i < _count; ++i)
        digits += (i / 300) % 3 == 1 ? '0' : "0123456789abcdef"[(i * 7919 + i / 13) % _base];
    return digits;
}

// The comparison uses `richIdentifier` because it writes out the whole number, whereas the
// readable name would hide all but a few digits of a wrong value.
TEST(RationalNumbers, longLiteralValues)
{
    // Read independently by the number library's own parser, which takes a leading zero for octal.
    for (std::string const& digits : {"9" + mixedDigits(20000, 10), std::string(3000, '0') + "1" + mixedDigits(5000, 10)})
        EXPECT_EQ(constant(digits)->richIdentifier(),
                  "t_rational_" + bigint(digits.substr(digits.find_first_not_of('0'))).str() + "_by_1");
    // The two hexadecimal texts have 20002 and 20001 digits, so both an even and an odd count are
    // read.
    for (std::string const& digits : {"f" + mixedDigits(20001, 16), "1" + mixedDigits(20000, 16)})
        EXPECT_EQ(constant("0x" + digits)->richIdentifier(), "t_rational_" + bigint("0x" + digits).str() + "_by_1");
    // Powers of ten and the numbers just below them, about the lengths at which the text is split in halves: each
    // half is a quotient or a remainder that the division must get exactly.
    for (size_t length : {256u, 512u, 2048u, 2467u, 4096u, 9865u, 16384u, 32768u})
        for (std::string const& digits : {power10(length), std::string(length, '9')})
            EXPECT_EQ(constant(digits)->richIdentifier(), "t_rational_" + bigint(digits).str() + "_by_1");

    // clang-format off
    LiteralCase const cases[] = {
        // 2^4092 * 10 has its highest bit at 4095; one bit more in the mantissa passes the bound.
        {powerOf2(4092) + "e1", Unit::None, "int_const " + RationalNumberType::bigintToReadableString((bigint(1) << 4092) * 10)},
        {powerOf2(4093) + "e1", Unit::None, "null"},
        {std::string(100000, '0') + powerOf2(4092) + "e1", Unit::None,
         "int_const " + RationalNumberType::bigintToReadableString((bigint(1) << 4092) * 10)},
        {std::string(100000, '0') + powerOf2(4093) + "e1", Unit::None, "null"},
        // 1235 digits are refused with a positive exponent, kept with none or a negative one.
        {power10(1234) + "e1", Unit::None, "null"},
        {power10(1234) + "e0", Unit::None, "int_const 1000...(1227 digits omitted)...0000"},
        {power10(1234) + "e-1", Unit::None, "int_const 1000...(1226 digits omitted)...0000"},
        {"9" + std::string(200000, '9') + "e1", Unit::None, "null"},
        // A long fraction may still be a small number.
        {"0.5" + std::string(100000, '0') + "e1", Unit::None, "int_const 5"},
        {"0." + std::string(100000, '0') + "e5", Unit::None, "int_const 0"},
        {"25." + std::string(50000, '0') + "1", Unit::None,
         "rational_const 2500...(49995 digits omitted)...0001 / 1000...(49994 digits omitted)...0000"},
        // Its denominator, 10^50001, is past the bound for a negative exponent.
        {"25." + std::string(50000, '0') + "1e-1", Unit::None, "null"},
    };
    // clang-format on
    for (LiteralCase const& c : cases)
    {
        // Some texts have more than 100000 characters, so only the beginning is shown.
        SCOPED_TRACE(c.text.substr(0, 40));
        // The omitted counts follow from the lengths. 25.00...01 with 50001 decimals is a
        // numerator of 50003 digits over 10^50001, which has 50002; eight digits of each are
        // shown, leaving 49995 and 49994.
        EXPECT_EQ(nameOf(Type::forLiteral(numberLiteral(c.text, c.unit))), c.value);
    }
}

// Some rules differ from what one may expect. The remainder takes the sign of the left operand, so
// -7 % 3 is -1 and 7 % -3 is 1, and it works on fractions. SAR rounds towards zero: -5 by 1 gives
// -2, not -3. Bit operators treat negative numbers as two's complement without a width, so 5 ^ -1
// is -6.
TEST(RationalNumbers, folding)
{
    // One more than 32 unsigned bits can hold. As an exponent it is accepted for the bases 1 and
    // -1, whose powers stay small, and refused for 2. The odd exponent 4294967297 checks that the
    // sign of -1 is kept.
    std::string const twoTo32 = "4294967296";
    // clang-format off
    struct Case { std::string left; Token::Value op; std::string right; std::string result; };
    // Powers have a tighter limit than other results: 10^1025 is refused although it would need
    // only about 3405 bits.
    Case const cases[] = {
        {"7", Token::Div, "2", "rational_const 7 / 2"},
        {"3.5", Token::Mul, "2", "int_const 7"},
        {"7", Token::Div, "-2", "rational_const -7 / 2"},
        {"1", Token::Div, "0", "null"},
        {"1", Token::Mod, "0", "null"},
        {"-7", Token::Mod, "3", "int_const -1"},
        {"7", Token::Mod, "-3", "int_const 1"},
        {"5.5", Token::Mod, "2", "rational_const 3 / 2"},
        {"-5.5", Token::Mod, "2", "rational_const -3 / 2"},
        {"5", Token::Add, "0.5", "rational_const 11 / 2"},
        {"1", Token::Sub, "3", "int_const -2"},
        {"0", Token::Exp, "0", "int_const 1"},
        {"0", Token::Exp, "-1", "int_const 0"},
        {"1", Token::Exp, "-" + twoTo32, "int_const 1"},
        {"-1", Token::Exp, "4294967297", "int_const -1"},
        {"-1", Token::Exp, twoTo32, "int_const 1"},
        {"2", Token::Exp, twoTo32, "null"},
        {"2", Token::Exp, "-2", "rational_const 1 / 4"},
        {"-2", Token::Exp, "-3", "rational_const -1 / 8"},
        {"2", Token::Exp, "0.5", "null"},
        {"0.5", Token::Exp, "2", "rational_const 1 / 4"},
        {"10", Token::Exp, "1025", "null"},
        {"2", Token::Exp, "2049", "null"},
        {"1", Token::SHL, "4096", "null"},
        {"1", Token::SHL, "-1", "null"},
        {"1", Token::SHL, twoTo32, "null"},
        {"1.5", Token::SHL, "1", "null"},
        {"0", Token::SHL, "4294967295", "int_const 0"},
        {"3", Token::SHL, "2", "int_const 12"},
        {"-3", Token::SHL, "2", "int_const -12"},
        {"5", Token::SAR, "1", "int_const 2"},
        {"5", Token::SAR, "3", "int_const 0"},
        {"5", Token::SAR, "100", "int_const 0"},
        {"-5", Token::SAR, "1", "int_const -2"},
        {"-1", Token::SAR, "1", "int_const 0"},
        {"5", Token::SHR, "1", "null"},
        {"-1", Token::BitAnd, "255", "int_const 255"},
        {"-8", Token::BitAnd, "-4", "int_const -8"},
        {"5", Token::BitXor, "-1", "int_const -6"},
        {"-2", Token::BitOr, "1", "int_const -1"},
        {"12", Token::BitOr, "3", "int_const 15"},
        {"1.5", Token::BitAnd, "1", "null"},
        {"1", Token::And, "1", "null"},
        {"1", Token::Comma, "1", "null"},
    };
    // clang-format on
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.left + " " + Token::toString(c.op) + " " + c.right);
        EXPECT_EQ(nameOf(fold(c.left, c.op, c.right)), c.result);
    }
}

// Holds the accepted side of limits whose refused side is in the folding table: 2^2049, 10^1025
// and 1 << 4096 fail there.
TEST(RationalNumbers, precisionBound)
{
    EXPECT_TRUE(fold("2", Token::Exp, "2048"));
    EXPECT_TRUE(fold("10", Token::Exp, "1024"));
    EXPECT_TRUE(fold("1", Token::SHL, "4095"));
    TypePointer twoTo4095 = fold("1", Token::SHL, "4095");
    ASSERT_TRUE(twoTo4095);
    // Multiplication reaches one bit further than the shift: 2^4095 * 2 is accepted, although 1 <<
    // 4096 is not. The next doubling, to 2^4097, is refused.
    TypePointer twoTo4096 = twoTo4095->binaryOperatorResult(Token::Mul, constant("2"));
    ASSERT_TRUE(twoTo4096);
    EXPECT_EQ(twoTo4096->binaryOperatorResult(Token::Mul, constant("2")), nullptr);
    // Fractions are bounded by their denominators as well.
    TypePointer tiny = constant("1")->binaryOperatorResult(Token::Div, twoTo4096);
    ASSERT_TRUE(tiny);
    // The numerator is just 1, so the refusal comes from the denominator growing to 2^4097.
    EXPECT_EQ(tiny->binaryOperatorResult(Token::Div, constant("2")), nullptr);
}

// The expected type is the smallest that holds the value, with as many decimals as fit. 65536
// needs 17 bits, hence uint24. 3.14159 is stored as 314159, which needs 19 bits, hence ufixed24x5.
// 1/3 gets 77 decimals, because a 78th would take the stored number past 2^256.
TEST(RationalNumbers, mobileAndFixedPointTypes)
{
    std::string const maxWord = "0x" + std::string(64, 'f');
    // 2^255, whose negative is the lowest int256. The next constant is one larger, so its negative
    // fits no type and gives null.
    std::string const twoTo255 = "0x8" + std::string(63, '0');
    std::string const twoTo255Plus1 = "0x8" + std::string(62, '0') + "1";
    // clang-format off
    struct Case { std::string value; std::string mobile; };
    Case const cases[] = {
        {"0", "uint8"}, {"255", "uint8"}, {"256", "uint16"}, {"65536", "uint24"}, {"-1", "int8"}, {"-128", "int8"},
        {"-129", "int16"}, {maxWord, "uint256"}, {"-" + twoTo255, "int256"}, {"0x1" + std::string(64, '0'), "null"},
        {"-" + twoTo255Plus1, "null"},
        {"0.5", "ufixed8x1"}, {"1.5", "ufixed8x1"}, {"3.14159", "ufixed24x5"}, {"-3.14159", "fixed24x5"},
        {"1/3", "ufixed256x77"}, {"-1/3", "fixed256x77"}, {"1e-81", "ufixed8x80"}, {"-1e-80", "fixed8x80"},
        // Below 10^-80 the digits truncate to 0, which needs no sign room.
        {"-1e-81", "fixed8x80"},
    };
    // clang-format on
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(nameOf(constant(c.value)->mobileType()), c.mobile);
    }
    // A whole number can be asked for a fixed-point type too, and gets one without decimals.
    EXPECT_EQ(nameOf(rational(constant("5")).fixedPointType()), "ufixed8x0");
    // The reverse is an error, not a null result: a fraction has no integer type, so callers must
    // know that the value is whole.
    EXPECT_THROW(rational(constant("0.5")).integerType(), InternalCompilerError);
}

// The value is the 256-bit word that represents the constant. Fractions are scaled by the decimals
// of their fixed-point type: 0.5 is ufixed8x1 and becomes 5.
TEST(RationalNumbers, literalValue)
{
    EXPECT_EQ(constant("0.5")->literalValue(nullptr), 5);
    EXPECT_EQ(constant("-1")->literalValue(nullptr), std::numeric_limits<u256>::max());
    // Scaled first, then wrapped: -0.5 becomes -5, which is 2^256 - 5 as a word, four below the
    // maximum.
    EXPECT_EQ(constant("-0.5")->literalValue(nullptr), std::numeric_limits<u256>::max() - 4);
    EXPECT_EQ(constant("1000")->literalValue(nullptr), 1000);
    // Values outside the range of a word throw instead of being cut: 2^256 at the top, -(2^255 +
    // 1) at the bottom.
    EXPECT_THROW(constant("0x1" + std::string(64, '0'))->literalValue(nullptr), InternalCompilerError);
    EXPECT_THROW(constant("-0x8" + std::string(62, '0') + "1")->literalValue(nullptr), InternalCompilerError);
    // The lowest value still allowed; -2^255 wraps to 2^256 - 2^255, which is 2^255 again.
    EXPECT_EQ(constant("-0x8" + std::string(63, '0'))->literalValue(nullptr), u256(1) << 255);
}

TEST(RationalNumbers, texts)
{
    // 32 digits are the longest number tested that is written in full; with 33, only the first and
    // last four remain and 25 are omitted.
    EXPECT_EQ(RationalNumberType::bigintToReadableString(bigint("12345678901234567890123456789012")),
              "12345678901234567890123456789012");
    EXPECT_EQ(RationalNumberType::bigintToReadableString(bigint("123456789012345678901234567890123")),
              "1234...(25 digits omitted)...0123");
    EXPECT_EQ(constant("0x" + std::string(64, 'f'))->toString(), "int_const 1157...(70 digits omitted)...9935");
    // The minus sign takes one of the four leading places. 2^255 has 77 digits, of which three and
    // four are shown, so 70 are omitted.
    EXPECT_EQ(constant("-0x8" + std::string(63, '0'))->toString(), "int_const -578...(70 digits omitted)...9968");
    EXPECT_EQ(constant(power10(18))->toString(), "int_const 1000000000000000000");
    // Numbers of many thousand digits are shortened without writing every digit: the count of digits comes from the
    // highest bit, off by one on either side of a power of ten.
    for (std::string const& digits :
         {power10(30000), std::string(30000, '9'), "1" + std::string(29999, '0') + "7", "4" + mixedDigits(40000, 10),
          "1234" + std::string(29996, '9'), "9999" + std::string(29996, '0')})
    {
        SCOPED_TRACE(digits.size());
        // Built from the digits alone, so a digit count that is off by one fails here even if the
        // shown digits are right.
        std::string const omitted = "...(" + std::to_string(digits.size() - 8) + " digits omitted)...";
        EXPECT_EQ(constant(digits)->toString(), "int_const " + digits.substr(0, 4) + omitted + digits.substr(digits.size() - 4));
        // Seven digits are shown instead of eight, because the sign uses up a leading place.
        std::string const negative = "...(" + std::to_string(digits.size() - 7) + " digits omitted)...";
        EXPECT_EQ(constant("-" + digits)->toString(),
                  "int_const -" + digits.substr(0, 3) + negative + digits.substr(digits.size() - 4));
    }
    // The identifier has a denominator even for whole numbers, and the sign stays with the
    // numerator.
    EXPECT_EQ(constant("0.5")->richIdentifier(), "t_rational_1_by_2");
    EXPECT_EQ(constant("-1")->richIdentifier(), "t_rational_-1_by_1");
    EXPECT_EQ(constant("0")->richIdentifier(), "t_rational_0_by_1");
    // Equality goes by value, not by spelling.
    EXPECT_TRUE(*constant("0.50") == *constant("1/2"));
    EXPECT_TRUE(*constant("1") != *constant("2"));
    // A constant cannot be stored as such, not even one as small as 1.
    EXPECT_FALSE(constant("1")->canBeStored());
}
