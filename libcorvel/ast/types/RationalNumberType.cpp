#include <libcorvel/ast/Types.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

using namespace dev;
using namespace dev::corvel;

namespace
{

using Rational = RationalNumberType::Rational;

/// Folded constants stay below this many bits, so that no fold builds a number the machine could never hold.
constexpr unsigned c_precisionBits = 4096;
/// An integer of more decimal digits is at least 10^1234, above 2^4097: its highest set bit is past the bound.
constexpr size_t c_maxSignificantDigits = 1234;

struct Unit
{
    Literal::SubDenomination unit;
    unsigned long long factor;
};

constexpr std::array c_units{
    Unit{Literal::SubDenomination::None, 1},
    Unit{Literal::SubDenomination::Pim, 1},
    Unit{Literal::SubDenomination::Drel, 1000000000000ull},
    Unit{Literal::SubDenomination::Lomb, 1000000000000000ull},
    Unit{Literal::SubDenomination::Quarn, 1000000000000000000ull},
    Unit{Literal::SubDenomination::Second, 1},
    Unit{Literal::SubDenomination::Minute, 60},
    Unit{Literal::SubDenomination::Hour, 3600},
    Unit{Literal::SubDenomination::Day, 86400},
    Unit{Literal::SubDenomination::Week, 604800},
    Unit{Literal::SubDenomination::Year, 31536000},
};

bigint const& maxU256()
{
    static bigint const c_max = (bigint(1) << 256) - 1;
    return c_max;
}

bigint absolute(bigint const& _value)
{
    return _value < 0 ? bigint(-_value) : _value;
}

/// Builds a fraction from any signs; the sign goes to the numerator before the library sees the pair.
Rational makeRational(bigint _numerator, bigint _denominator)
{
    if (_denominator < 0)
    {
        _numerator = -_numerator;
        _denominator = -_denominator;
    }
    return Rational(_numerator, _denominator);
}

/// The quotient rounded toward zero, whatever the signs.
bigint truncatedDivision(bigint const& _a, bigint const& _b)
{
    bigint quotient = absolute(_a) / absolute(_b);
    return (_a < 0) != (_b < 0) ? bigint(-quotient) : quotient;
}

bigint truncated(Rational const& _value)
{
    return truncatedDivision(_value.numerator(), _value.denominator());
}

bool isInteger(Rational const& _value)
{
    return _value.denominator() == 1;
}

unsigned mostSignificantBit(bigint const& _value)
{
    return static_cast<unsigned>(boost::multiprecision::msb(_value));
}

bool fitsPrecisionExp(bigint const& _base, bigint const& _exponent)
{
    if (_base == 0)
        return true;
    internalAssert(_base > 0, "");
    unsigned msb = mostSignificantBit(_base);
    if (msb == 0)
        return true;
    if (msb > c_precisionBits)
        return false;
    return _exponent * (msb + 1) <= c_precisionBits;
}

bool fitsPrecisionBaseX(bigint const& _mantissa, double _log2OfBase, uint32_t _exponent)
{
    if (_mantissa == 0)
        return true;
    internalAssert(_mantissa > 0, "");
    unsigned msb = mostSignificantBit(_mantissa);
    if (msb > c_precisionBits)
        return false;
    bigint scaled(std::floor(double(_exponent) * _log2OfBase));
    return msb + scaled + 1 <= c_precisionBits;
}

bool fitsPrecisionBase10(bigint const& _mantissa, uint32_t _exponent)
{
    return fitsPrecisionBaseX(_mantissa, 3.321928094887362, _exponent);
}

bool fitsPrecisionBase2(bigint const& _mantissa, uint32_t _exponent)
{
    return fitsPrecisionBaseX(_mantissa, 1.0, _exponent);
}

/// Texts up to this many digits are read digit group by digit group; longer ones are split.
constexpr size_t c_directDigits = 256;

/// The value of a text of decimal digits. A long text is read as two parts, the upper one scaled by a power of ten
/// of c_directDigits * 2^k digits (`_powers[k]`, shared by all parts), so that the time follows the cost of large
/// products instead of the square of the length.
bigint decimalDigitsValue(std::string_view _digits, std::vector<bigint>& _powers)
{
    if (_digits.size() <= c_directDigits)
    {
        // Groups of 19 digits fit in 64 bits.
        constexpr size_t c_group = 19;
        bigint value = 0;
        for (size_t start = 0; start < _digits.size(); start += c_group)
        {
            std::string_view const group = _digits.substr(start, c_group);
            uint64_t groupValue = 0;
            uint64_t scale = 1;
            for (char c : group)
            {
                groupValue = groupValue * 10 + uint64_t(c - '0');
                scale *= 10;
            }
            value = value * scale + groupValue;
        }
        return value;
    }
    size_t level = 0;
    while ((c_directDigits << (level + 1)) < _digits.size())
        ++level;
    while (_powers.size() <= level)
        _powers.push_back(_powers.empty() ? boost::multiprecision::pow(bigint(10), unsigned(c_directDigits))
                                          : bigint(_powers.back() * _powers.back()));
    size_t const lowDigits = c_directDigits << level;
    std::string_view const high = _digits.substr(0, _digits.size() - lowDigits);
    return decimalDigitsValue(high, _powers) * _powers[level] +
           decimalDigitsValue(_digits.substr(_digits.size() - lowDigits), _powers);
}

bool isDecimalDigits(std::string_view _text)
{
    return std::all_of(_text.begin(), _text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// Decimal digits only; a leading zero does not make the number octal.
std::optional<bigint> readDecimal(std::string_view _digits)
{
    if (_digits.empty() || !isDecimalDigits(_digits))
        return std::nullopt;
    std::vector<bigint> powers;
    return decimalDigitsValue(_digits, powers);
}

std::optional<bigint> readHexadecimal(std::string_view _digits)
{
    if (_digits.empty())
        return std::nullopt;
    std::vector<uint8_t> nibbles(_digits.size());
    for (size_t i = 0; i < _digits.size(); ++i)
    {
        int digit = fromHex(_digits[i]);
        if (digit < 0)
            return std::nullopt;
        nibbles[i] = uint8_t(digit);
    }
    bigint value;
    boost::multiprecision::import_bits(value, nibbles.begin(), nibbles.end(), 4, true);
    return value;
}

/// The exponent after the mark: decimal digits after an optional sign, within the signed 32-bit range.
std::optional<int64_t> readExponent(std::string_view _text)
{
    bool negative = false;
    if (!_text.empty() && (_text.front() == '-' || _text.front() == '+'))
    {
        negative = _text.front() == '-';
        _text.remove_prefix(1);
    }
    std::optional<bigint> magnitude = readDecimal(_text);
    if (!magnitude)
        return std::nullopt;
    bigint exponent = negative ? bigint(-*magnitude) : *magnitude;
    if (exponent < std::numeric_limits<int32_t>::min() || exponent > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int64_t>(exponent);
}

/// The value of a number text without its unit.
std::optional<Rational> numberValue(std::string const& _text)
{
    size_t mark = _text.find('e');
    if (mark == std::string::npos)
        mark = _text.find('E');

    if (_text.size() >= 2 && _text[0] == '0' && (_text[1] == 'x' || _text[1] == 'X'))
    {
        std::optional<bigint> value = readHexadecimal(std::string_view(_text).substr(2));
        return value ? std::optional<Rational>(Rational(*value)) : std::nullopt;
    }
    if (mark == std::string::npos)
    {
        auto [valid, value] = RationalNumberType::parseRational(_text);
        return valid ? std::optional<Rational>(value) : std::nullopt;
    }

    std::optional<int64_t> exponent = readExponent(std::string_view(_text).substr(mark + 1));
    if (!exponent)
        return std::nullopt;
    // An integer mantissa of more significant digits than 2^4097 has fails the precision test of a positive
    // exponent whatever its digits; it is refused without being read. A shorter one is read and tested below.
    std::string_view const integerMantissa = std::string_view(_text).substr(0, mark);
    if (*exponent > 0 && integerMantissa.find('.') == std::string_view::npos)
    {
        size_t const significant =
            integerMantissa.size() - std::min(integerMantissa.find_first_not_of('0'), integerMantissa.size());
        if (significant > c_maxSignificantDigits)
            return std::nullopt;
    }
    auto [valid, mantissa] = RationalNumberType::parseRational(_text.substr(0, mark));
    if (!valid)
        return std::nullopt;
    auto k = static_cast<uint32_t>(*exponent < 0 ? -*exponent : *exponent);
    if (*exponent < 0)
    {
        if (!fitsPrecisionBase10(absolute(mantissa.denominator()), k))
            return std::nullopt;
        return mantissa / Rational(boost::multiprecision::pow(bigint(10), k));
    }
    if (*exponent > 0)
    {
        // A zero mantissa would pass the precision test with any exponent; its value is 0 without the power.
        if (mantissa.numerator() == 0)
            return Rational(0);
        if (!fitsPrecisionBase10(absolute(mantissa.numerator()), k))
            return std::nullopt;
        return mantissa * Rational(boost::multiprecision::pow(bigint(10), k));
    }
    return mantissa;
}

/// `_base` to the power `_exponent`, answering 1 and -1 without multiplying.
bigint optimisedPow(bigint const& _base, uint32_t _exponent)
{
    if (_base == 1)
        return 1;
    if (_base == -1)
        return _exponent % 2 == 0 ? 1 : -1;
    return boost::multiprecision::pow(_base, _exponent);
}

/// A bit operation on two's-complement numbers of unbounded width.
bigint bitOperation(Token::Value _operator, bigint const& _a, bigint const& _b)
{
    unsigned width =
        std::max(_a == 0 ? 0u : mostSignificantBit(absolute(_a)), _b == 0 ? 0u : mostSignificantBit(absolute(_b))) + 2;
    bigint modulus = bigint(1) << width;
    bigint a = _a < 0 ? bigint(_a + modulus) : _a;
    bigint b = _b < 0 ? bigint(_b + modulus) : _b;
    bigint result;
    switch (_operator)
    {
    case Token::BitOr:
        result = a | b;
        break;
    case Token::BitXor:
        result = a ^ b;
        break;
    default:
        result = a & b;
        break;
    }
    if (boost::multiprecision::bit_test(result, width - 1))
        result -= modulus;
    return result;
}

std::optional<Rational> power(Rational const& _left, Rational const& _right)
{
    if (!isInteger(_right))
        return std::nullopt;
    bigint const& exponent = _right.numerator();
    if (exponent == 0)
        return Rational(1);
    if (_left.numerator() == 0 || (_left.numerator() == 1 && _left.denominator() == 1))
        return _left;
    if (_left.numerator() == -1 && _left.denominator() == 1)
        return Rational(exponent % 2 == 0 ? 1 : -1);
    bigint magnitude = absolute(exponent);
    if (magnitude > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    if (!fitsPrecisionExp(absolute(_left.numerator()), magnitude) || !fitsPrecisionExp(absolute(_left.denominator()), magnitude))
        return std::nullopt;
    auto k = static_cast<uint32_t>(magnitude);
    bigint numerator = optimisedPow(_left.numerator(), k);
    bigint denominator = optimisedPow(_left.denominator(), k);
    return exponent > 0 ? makeRational(numerator, denominator) : makeRational(denominator, numerator);
}

std::optional<Rational> shift(Token::Value _operator, Rational const& _left, Rational const& _right)
{
    if (!isInteger(_left) || !isInteger(_right) || _right.numerator() < 0 ||
        _right.numerator() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    bigint const& left = _left.numerator();
    auto amount = static_cast<uint32_t>(_right.numerator());
    if (left == 0)
        return Rational(0);
    if (_operator == Token::SHL)
    {
        if (!fitsPrecisionBase2(absolute(left), amount))
            return std::nullopt;
        return Rational(left * (bigint(1) << amount));
    }
    if (amount > mostSignificantBit(absolute(left)))
        return Rational(0);
    return Rational(truncatedDivision(left, bigint(1) << amount));
}

std::optional<Rational> fold(Token::Value _operator, Rational const& _left, Rational const& _right)
{
    bool fractional = !isInteger(_left) || !isInteger(_right);
    switch (_operator)
    {
    case Token::BitOr:
    case Token::BitXor:
    case Token::BitAnd:
        if (fractional)
            return std::nullopt;
        return Rational(bitOperation(_operator, _left.numerator(), _right.numerator()));
    case Token::SHL:
    case Token::SAR:
        return shift(_operator, _left, _right);
    case Token::Add:
        return _left + _right;
    case Token::Sub:
        return _left - _right;
    case Token::Mul:
        return _left * _right;
    case Token::Div:
        if (_right.numerator() == 0)
            return std::nullopt;
        return makeRational(_left.numerator() * _right.denominator(), _left.denominator() * _right.numerator());
    case Token::Mod:
    {
        if (_right.numerator() == 0)
            return std::nullopt;
        if (!fractional)
        {
            bigint const& a = _left.numerator();
            bigint const& b = _right.numerator();
            return Rational(a - truncatedDivision(a, b) * b);
        }
        Rational quotient = makeRational(_left.numerator() * _right.denominator(), _left.denominator() * _right.numerator());
        return _left - Rational(truncated(quotient)) * _right;
    }
    case Token::Exp:
        return power(_left, _right);
    default:
        return std::nullopt;
    }
}

/// Divisors up to this many bits get their reciprocal by one division; the division of the number library takes
/// time in the square of the length, its multiplication less.
constexpr unsigned c_directReciprocalBits = 8192;

/// A power of ten by which the decimal text is split, with what divides by it in the time of two multiplications.
struct Divisor
{
    explicit Divisor(bigint _value)
        : value(std::move(_value))
        , bits(mostSignificantBit(value) + 1)
        , reciprocal(reciprocalOf(value, bits))
    {
    }

    /// Within a few units of 2^(2 bits) / `_divisor`, `_bits` its length: the reciprocal of the divisor's upper
    /// half, one Newton step from there.
    static bigint reciprocalOf(bigint const& _divisor, unsigned _bits)
    {
        if (_bits <= c_directReciprocalBits)
            return (bigint(1) << (2 * _bits)) / _divisor;
        unsigned const dropped = _bits / 2 - 32;
        bigint const upper = _divisor >> dropped;
        bigint const estimate = reciprocalOf(upper, mostSignificantBit(upper) + 1) << dropped;
        bigint const one = bigint(1) << (2 * _bits);
        bigint const product = _divisor * estimate;
        if (product <= one)
            return estimate + ((estimate * (one - product)) >> (2 * _bits));
        return estimate - ((estimate * (product - one)) >> (2 * _bits));
    }

    /// The quotient from the reciprocal, then corrected by the remainder, so that both are exact whatever the
    /// estimate; it is off by a few units when `_number` is below the divisor squared.
    void divide(bigint const& _number, bigint& _quotient, bigint& _remainder) const
    {
        _quotient = (_number * reciprocal) >> (2 * bits);
        _remainder = _number - _quotient * value;
        while (_remainder < 0)
        {
            --_quotient;
            _remainder += value;
        }
        while (_remainder >= value)
        {
            ++_quotient;
            _remainder -= value;
        }
    }

    bigint value;
    unsigned bits;
    bigint reciprocal;
};

/// Appends the decimal digits of `_value`, which is below `_powers[_level]` squared, by writing its quotient and
/// remainder by `_powers[_level]` in turn, so that the time follows the cost of the multiplications of the largest
/// parts. A padded part keeps its leading zeros.
void appendDecimalDigits(bigint const& _value, int _level, bool _padded, std::vector<Divisor> const& _powers, std::string& _text)
{
    if (_level < 0)
    {
        std::string const digits = _value.str();
        if (_padded)
            _text.append(c_directDigits - digits.size(), '0');
        _text += digits;
        return;
    }
    if (!_padded && _value < _powers[size_t(_level)].value)
    {
        appendDecimalDigits(_value, _level - 1, false, _powers, _text);
        return;
    }
    bigint high;
    bigint low;
    _powers[size_t(_level)].divide(_value, high, low);
    appendDecimalDigits(high, _level - 1, _padded, _powers, _text);
    appendDecimalDigits(low, _level - 1, true, _powers, _text);
}

/// The decimal text of a number, as the number library writes it, in less time for long numbers.
std::string decimalText(bigint const& _number)
{
    bigint const magnitude = absolute(_number);
    std::vector<Divisor> powers;
    powers.emplace_back(boost::multiprecision::pow(bigint(10), unsigned(c_directDigits)));
    if (magnitude < powers.front().value)
        return _number.str();
    while (powers.back().value * powers.back().value <= magnitude)
        powers.emplace_back(powers.back().value * powers.back().value);
    std::string text = _number < 0 ? "-" : "";
    appendDecimalDigits(magnitude, int(powers.size()) - 1, false, powers, text);
    return text;
}

/// Numbers above this many bits have more than 32 digits and are shortened without writing all of them.
constexpr unsigned c_longNumberBits = 65536;

/// The shortened decimal text of a number of more than c_longNumberBits bits: its first four characters (the
/// minus sign counts), the number of the characters left out, and its last four digits.
std::string shortenedLongNumber(bigint const& _number)
{
    bigint const magnitude = absolute(_number);
    // 10^exponent <= magnitude < 10^(exponent + 1); the estimate from the highest bit is off by one at most.
    auto exponent = unsigned(std::floor(double(mostSignificantBit(magnitude)) * 0.30102999566398120));
    bigint power = boost::multiprecision::pow(bigint(10), exponent);
    while (power > magnitude)
    {
        power /= 10;
        --exponent;
    }
    while (power * 10 <= magnitude)
    {
        power *= 10;
        ++exponent;
    }
    size_t const length = size_t(exponent) + 1 + (_number < 0 ? 1 : 0);
    unsigned const leadingDigits = _number < 0 ? 3 : 4;
    bigint const divisor = power / boost::multiprecision::pow(bigint(10), leadingDigits - 1);
    // The leading digits from the upper bits of both numbers, then checked against the whole ones: a long division
    // would take time in the square of the length.
    unsigned const shift = mostSignificantBit(divisor) > 128 ? mostSignificantBit(divisor) - 128 : 0;
    bigint leading = (magnitude >> shift) / (divisor >> shift);
    while (leading * divisor > magnitude)
        --leading;
    while ((leading + 1) * divisor <= magnitude)
        ++leading;
    std::string trailing = bigint(magnitude % 10000).str();
    trailing.insert(0, 4 - trailing.size(), '0');
    return (_number < 0 ? "-" : "") + leading.str() + "...(" + std::to_string(length - 8) + " digits omitted)..." + trailing;
}

} // namespace

std::pair<bool, Rational> RationalNumberType::parseRational(std::string const& _value)
{
    size_t point = _value.find('.');
    if (point == std::string::npos)
    {
        std::optional<bigint> value = readDecimal(_value);
        return value ? std::make_pair(true, Rational(*value)) : std::make_pair(false, Rational(0));
    }
    std::string_view integral = std::string_view(_value).substr(0, point);
    std::string_view fraction = std::string_view(_value).substr(point + 1);
    if (!isDecimalDigits(integral) || !isDecimalDigits(fraction))
        return {false, Rational(0)};
    std::string_view significant = fraction.substr(std::min(fraction.find_first_not_of('0'), fraction.size()));
    bigint numerator = significant.empty() ? bigint(0) : *readDecimal(significant);
    bigint integer = integral.empty() ? bigint(0) : *readDecimal(integral);
    Rational value(integer);
    if (numerator != 0)
        value += Rational(numerator, boost::multiprecision::pow(bigint(10), static_cast<unsigned>(fraction.size())));
    return {true, value};
}

std::pair<bool, Rational> RationalNumberType::isValidLiteral(Literal const& _literal)
{
    std::optional<Rational> value = numberValue(_literal.value());
    if (!value)
        return {false, Rational(0)};
    for (Unit const& unit : c_units)
        if (unit.unit == _literal.subDenomination())
            return {true, *value * Rational(bigint(unit.factor))};
    internalAssert(false, "Unknown unit of a number literal.");
    return {false, Rational(0)};
}

TypePointer Type::forLiteral(Literal const& _literal)
{
    switch (_literal.token())
    {
    case Token::TrueLiteral:
    case Token::FalseLiteral:
        return TypeProvider::boolType();
    case Token::Number:
    {
        auto [valid, value] = RationalNumberType::isValidLiteral(_literal);
        if (!valid)
            return {};
        return std::make_shared<RationalNumberType>(value);
    }
    case Token::StringLiteral:
        return std::make_shared<StringLiteralType>(_literal);
    default:
        return {};
    }
}

std::string RationalNumberType::bigintToReadableString(bigint const& _number)
{
    // Writing every digit of a long number takes time in the square of its length; the shortened text needs only
    // the number of digits and the digits at both ends.
    if (_number != 0 && mostSignificantBit(absolute(_number)) > c_longNumberBits)
        return shortenedLongNumber(_number);
    std::string text = _number.str();
    if (text.size() > 32)
        text =
            text.substr(0, 4) + "...(" + std::to_string(text.size() - 8) + " digits omitted)..." + text.substr(text.size() - 4);
    return text;
}

std::string RationalNumberType::toString(bool) const
{
    if (!isFractional())
        return "int_const " + bigintToReadableString(m_value.numerator());
    return "rational_const " + bigintToReadableString(m_value.numerator()) + " / " +
           bigintToReadableString(m_value.denominator());
}

std::string RationalNumberType::richIdentifier() const
{
    return "t_rational_" + decimalText(m_value.numerator()) + "_by_" + decimalText(m_value.denominator());
}

bool RationalNumberType::operator==(Type const& _other) const
{
    auto const* other = dynamic_cast<RationalNumberType const*>(&_other);
    return other && other->m_value.numerator() == m_value.numerator() && other->m_value.denominator() == m_value.denominator();
}

std::shared_ptr<IntegerType const> RationalNumberType::integerType() const
{
    internalAssert(!isFractional(), "integerType() called for fractional number.");
    bigint value = m_value.numerator();
    bool negative = value < 0;
    if (negative)
        value = (-value - 1) * 2;
    if (value > maxU256())
        return {};
    unsigned bits = 8 * std::max(1u, bytesRequired(value));
    return TypeProvider::integer(bits, negative ? IntegerType::Modifier::Signed : IntegerType::Modifier::Unsigned);
}

std::shared_ptr<FixedPointType const> RationalNumberType::fixedPointType() const
{
    bool negative = isNegative();
    Rational magnitude = negative ? Rational(-m_value) : m_value;
    unsigned digits = 0;
    Rational limit(negative ? bigint(1) << 255 : maxU256());
    while (magnitude * Rational(10) <= limit && !isInteger(magnitude) && digits < 80)
    {
        magnitude *= Rational(10);
        ++digits;
    }
    if (magnitude > limit)
        return {};
    bigint value = truncated(magnitude);
    // A magnitude that truncates to 0 needs no room for the sign: the value is then below 10^-80.
    if (negative && value > 0)
        value = (value - 1) * 2;
    if (value > maxU256())
        return {};
    unsigned bits = 8 * std::max(1u, bytesRequired(value));
    internalAssert(bits <= 256, "");
    return std::make_shared<FixedPointType>(bits, digits,
                                            negative ? FixedPointType::Modifier::Signed : FixedPointType::Modifier::Unsigned);
}

TypePointer RationalNumberType::mobileType() const
{
    if (!isFractional())
        return integerType();
    return fixedPointType();
}

bool RationalNumberType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    switch (_convertTo.category())
    {
    case Category::Integer:
    {
        if (isZero())
            return true;
        if (isFractional())
            return false;
        auto const& target = dynamic_cast<IntegerType const&>(_convertTo);
        unsigned sign = target.isSigned() ? 1 : 0;
        if (!isNegative())
            return m_value.numerator() <= (maxU256() >> (256 - target.numBits() + sign));
        return target.isSigned() && -m_value.numerator() <= (bigint(1) << (target.numBits() - 1));
    }
    case Category::FixedPoint:
    {
        auto fixedPoint = fixedPointType();
        return fixedPoint && fixedPoint->isImplicitlyConvertibleTo(_convertTo);
    }
    case Category::FixedBytes:
    {
        if (isFractional())
            return false;
        auto integer = integerType();
        return integer && dynamic_cast<FixedBytesType const&>(_convertTo).numBytes() * 8 >= integer->numBits();
    }
    default:
        return false;
    }
}

bool RationalNumberType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    TypePointer mobile = mobileType();
    return mobile && mobile->isExplicitlyConvertibleTo(_convertTo);
}

TypePointer RationalNumberType::unaryOperatorResult(Token::Value _operator) const
{
    switch (_operator)
    {
    case Token::Add:
        return std::make_shared<RationalNumberType>(m_value);
    case Token::Sub:
        return std::make_shared<RationalNumberType>(-m_value);
    case Token::BitNot:
        if (isFractional())
            return {};
        return std::make_shared<RationalNumberType>(Rational(-(m_value.numerator() + 1)));
    default:
        return {};
    }
}

TypePointer RationalNumberType::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    if (_other->category() == Category::Integer || _other->category() == Category::FixedPoint)
    {
        TypePointer common = Type::commonType(shared_from_this(), _other);
        return common ? common->binaryOperatorResult(_operator, _other) : TypePointer();
    }
    auto const* other = dynamic_cast<RationalNumberType const*>(_other.get());
    if (!other)
        return {};
    if (Token::isCompareOp(_operator))
    {
        TypePointer thisMobile = mobileType();
        TypePointer otherMobile = other->mobileType();
        if (!thisMobile || !otherMobile)
            return {};
        return thisMobile->binaryOperatorResult(_operator, otherMobile);
    }
    std::optional<Rational> value = fold(_operator, m_value, other->m_value);
    if (!value)
        return {};
    if (value->numerator() != 0 &&
        std::max(mostSignificantBit(absolute(value->numerator())), mostSignificantBit(value->denominator())) > c_precisionBits)
        return {};
    return std::make_shared<RationalNumberType>(*value);
}

u256 RationalNumberType::literalValue(Literal const*) const
{
    bigint word;
    if (!isFractional())
        word = m_value.numerator();
    else
    {
        auto fixedPoint = fixedPointType();
        internalAssert(fixedPoint, "");
        word = truncatedDivision(m_value.numerator() * boost::multiprecision::pow(bigint(10), fixedPoint->fractionalDigits()),
                                 m_value.denominator());
    }
    internalAssert(word <= maxU256(), "Integer constant too large.");
    internalAssert(word >= -(bigint(1) << 255), "Number constant too small.");
    if (word >= 0)
        return u256(word);
    return s2u(s256(word));
}
