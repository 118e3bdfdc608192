/*
 * Defines how integers, identities and fixed-point numbers convert, which operators they accept
 * and what type results. Identities are a 256-bit form of the integer type, with most operators
 * withheld and members of their own. Conversions compare widths and value ranges, and binary
 * operators first look for a type common to both operands, then refuse those that it does not
 * support. An empty TypePointer stands for a refused operator. Several results are
 * shared_from_this(), so the type objects must be owned by a shared_ptr.
 */
#include <libcorvel/ast/Types.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

using Strings = std::vector<std::string>;

// Computed as a bigint because fixed-point types allow up to 80 fractional digits, and 10^80 is
// already larger than 2^256.
bigint pow10(unsigned _exponent)
{
    return boost::multiprecision::pow(bigint(10), _exponent);
}

// The result type of `delete`, which yields no value.
TypePointer emptyTuple()
{
    return std::make_shared<TupleType>();
}

} // namespace

bool dev::corvel::isValidShiftAndAmountType(Token::Value _operator, Type const& _amountType)
{
    if (_operator == Token::SHR)
        return false;
    if (auto const* integer = dynamic_cast<IntegerType const*>(&_amountType))
        return !integer->isIdentity();
    // A constant amount must be a whole, non-negative number that fits 256 bits: 2^256 - 1 passes,
    // 2^256 does not. With fractions ruled out, the numerator is the value itself.
    if (auto const* constant = dynamic_cast<RationalNumberType const*>(&_amountType))
        return !constant->isFractional() && !constant->isNegative() &&
               constant->value().numerator() <= bigint(std::numeric_limits<u256>::max());
    return false;
}

IntegerType::IntegerType(unsigned _bits, Modifier _modifier)
    : m_bits(_bits)
    , m_modifier(_modifier)
{
    if (isIdentity())
        internalAssert(m_bits == 256, "");
    internalAssert(m_bits > 0 && m_bits <= 256 && m_bits % 8 == 0,
                   "Invalid bit number for integer type: " + std::to_string(m_bits));
}

std::string IntegerType::richIdentifier() const
{
    return "t_" + toString(false);
}

std::string IntegerType::toString(bool) const
{
    if (isIdentity())
        return "identity";
    return (isSigned() ? "int" : "uint") + std::to_string(m_bits);
}

bigint IntegerType::minValue() const
{
    // Two's complement range: int8 runs from -(1 << 7) = -128 to (1 << 7) - 1 = 127, uint8 from 0
    // to 255. The bigint is needed since 1 << 256 does not fit a u256.
    return isSigned() ? -(bigint(1) << (m_bits - 1)) : bigint(0);
}

bigint IntegerType::maxValue() const
{
    return isSigned() ? (bigint(1) << (m_bits - 1)) - 1 : (bigint(1) << m_bits) - 1;
}

bool IntegerType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    if (auto const* target = dynamic_cast<IntegerType const*>(&_convertTo))
    {
        // A narrower target is refused before signedness is looked at, so the tests below can
        // assume at least equal width.
        if (target->m_bits < m_bits)
            return false;
        if (isIdentity())
            return target->isIdentity();
        if (isSigned())
            return target->isSigned();
        // An unsigned value needs one extra bit in a signed target: uint8 converts to int16, but
        // not to int8, which ends at 127.
        return !target->isSigned() || target->m_bits > m_bits;
    }
    // The whole integer range must fit the target's integer part: uint8 converts to ufixed16x2,
    // which reaches 65535 / 100 = 655, but not to ufixed8x1, which reaches 25.
    if (auto const* target = dynamic_cast<FixedPointType const*>(&_convertTo))
        return !isIdentity() && maxValue() <= target->maxIntegerValue() && minValue() >= target->minIntegerValue();
    return false;
}

bool IntegerType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    // Beyond the test for `super`, the category decides alone; width and signedness of the target
    // are not compared.
    switch (_convertTo.category())
    {
    case Category::Contract:
        // `super` has no value on the stack to convert into.
        return !dynamic_cast<ContractType const&>(_convertTo).isSuper();
    case Category::Integer:
    case Category::Enum:
    case Category::FixedBytes:
    case Category::FixedPoint:
        return true;
    default:
        return false;
    }
}

TypePointer IntegerType::unaryOperatorResult(Token::Value _operator) const
{
    // Tested before the identity check, so an identity can be deleted although it has no other
    // unary operator.
    if (_operator == Token::Delete)
        return emptyTuple();
    if (isIdentity())
        return {};
    switch (_operator)
    {
    case Token::Add:
    case Token::Sub:
    case Token::Inc:
    case Token::Dec:
    case Token::BitNot:
        return shared_from_this();
    default:
        return {};
    }
}

TypePointer IntegerType::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    Category otherCategory = _other->category();
    if (otherCategory != Category::RationalNumber && otherCategory != Category::FixedPoint && otherCategory != Category::Integer)
        return {};
    // Shifts are settled before a common type is sought, because the amount must not widen the
    // result: a uint8 shifted by a uint256 stays a uint8.
    if (Token::isShiftOp(_operator))
    {
        if (isIdentity() || !isValidShiftAndAmountType(_operator, *_other))
            return {};
        return shared_from_this();
    }
    TypePointer common = Type::commonType(shared_from_this(), _other);
    if (!common)
        return {};
    // Must come before the identity test below, so that identities can be compared. What is
    // returned is the operands' common type, not bool.
    if (Token::isCompareOp(_operator))
        return common;
    if (Token::isBooleanOp(_operator))
        return {};
    // The common type is examined, not this one, since the other operand may have changed it.
    // Identities have no arithmetic, and exponentiation is refused for signed integers and
    // fixed-point numbers.
    if (auto const* integer = dynamic_cast<IntegerType const*>(common.get()))
    {
        if (integer->isIdentity() || (_operator == Token::Exp && integer->isSigned()))
            return {};
    }
    else if (common->category() == Category::FixedPoint && _operator == Token::Exp)
        return {};
    return common;
}

bool IntegerType::operator==(Type const& _other) const
{
    auto const* other = dynamic_cast<IntegerType const*>(&_other);
    return other && other->m_bits == m_bits && other->m_modifier == m_modifier;
}

u256 IntegerType::literalValue(Literal const* _literal) const
{
    internalAssert(isIdentity(), "");
    internalAssert(_literal, "");
    std::string const& text = _literal->value();
    internalAssert(text.substr(0, 2) == "0x", "");
    // Each digit moves the value up by four bits: "0x1f" gives 1, then 1 * 16 + 15 = 31.
    u256 value = 0;
    for (char digit : text.substr(2))
        value = (value << 4) | u256(fromHex(digit));
    return value;
}

MemberList::MemberMap IntegerType::nativeMembers(ContractDefinition const*) const
{
    if (!isIdentity())
        return {};
    using Kind = FunctionType::Kind;
    // The bare calls take arbitrary arguments and return a bool for success. Marking call and
    // callcode as payable is what gives them a `value` member in FunctionType::nativeMembers.
    auto call = [](Kind _kind, StateMutability _mutability)
    { return std::make_shared<FunctionType>(Strings(), Strings{"bool"}, _kind, true, _mutability); };
    return {
        {"balance", TypeProvider::uint256()},
        {"call", call(Kind::BareCall, StateMutability::Payable)},
        {"callcode", call(Kind::BareCallCode, StateMutability::Payable)},
        {"delegatecall", call(Kind::BareDelegateCall, StateMutability::NonPayable)},
        {"send",
         std::make_shared<FunctionType>(Strings{"uint"}, Strings{"bool"}, Kind::Send, false, StateMutability::NonPayable)},
        {"transfer",
         std::make_shared<FunctionType>(Strings{"uint"}, Strings(), Kind::Transfer, false, StateMutability::NonPayable)},
    };
}

FixedPointType::FixedPointType(unsigned _totalBits, unsigned _fractionalDigits, Modifier _modifier)
    : m_totalBits(_totalBits)
    , m_fractionalDigits(_fractionalDigits)
    , m_modifier(_modifier)
{
    // The digit limit does not depend on the width: ufixed8x80 is valid, and its largest integer
    // part is 0.
    internalAssert(m_totalBits >= 8 && m_totalBits <= 256 && m_totalBits % 8 == 0 && m_fractionalDigits <= 80,
                   "Invalid bit number(s) for fixed type: " + std::to_string(_totalBits) + "x" +
                       std::to_string(_fractionalDigits));
}

std::string FixedPointType::richIdentifier() const
{
    return "t_" + toString(false);
}

std::string FixedPointType::toString(bool) const
{
    return (isSigned() ? "fixed" : "ufixed") + std::to_string(m_totalBits) + "x" + std::to_string(m_fractionalDigits);
}

bigint FixedPointType::maxIntegerValue() const
{
    bigint maxValue = isSigned() ? (bigint(1) << (m_totalBits - 1)) - 1 : (bigint(1) << m_totalBits) - 1;
    // The stored number is the value scaled by a power of ten, so ufixed16x2 reaches 65535 / 100 =
    // 655, the fraction being cut off.
    return maxValue / pow10(m_fractionalDigits);
}

bigint FixedPointType::minIntegerValue() const
{
    if (!isSigned())
        return 0;
    // Division truncates toward zero: fixed16x2 gives -32768 / 100 = -327.
    return -(bigint(1) << (m_totalBits - 1)) / pow10(m_fractionalDigits);
}

std::shared_ptr<IntegerType const> FixedPointType::asIntegerType() const
{
    // Keeps width and signedness but drops the decimal point: fixed128x18 becomes int128.
    return std::make_shared<IntegerType>(m_totalBits,
                                         isSigned() ? IntegerType::Modifier::Signed : IntegerType::Modifier::Unsigned);
}

bool FixedPointType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    auto const* target = dynamic_cast<FixedPointType const*>(&_convertTo);
    // Neither fractional digits nor integer range may shrink. Equal width with more digits fails:
    // ufixed16x2 reaches 655, ufixed16x4 just 65535 / 10000 = 6.
    return target && target->m_totalBits >= m_totalBits && target->m_fractionalDigits >= m_fractionalDigits &&
           target->maxIntegerValue() >= maxIntegerValue() && target->minIntegerValue() <= minIntegerValue();
}

bool FixedPointType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    if (_convertTo.category() == Category::FixedPoint)
        return true;
    auto const* integer = dynamic_cast<IntegerType const*>(&_convertTo);
    return integer && !integer->isIdentity();
}

TypePointer FixedPointType::unaryOperatorResult(Token::Value _operator) const
{
    switch (_operator)
    {
    case Token::Delete:
        return emptyTuple();
    case Token::Add:
    case Token::Sub:
    case Token::Inc:
    case Token::Dec:
        return shared_from_this();
    default:
        return {};
    }
}

TypePointer FixedPointType::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    TypePointer common = Type::commonType(shared_from_this(), _other);
    if (!common)
        return {};
    // As with integers, comparisons yield the common type and must be handled before the refusals
    // below.
    if (Token::isCompareOp(_operator))
        return common;
    if (Token::isBitOp(_operator) || Token::isBooleanOp(_operator) || _operator == Token::Exp)
        return {};
    return common;
}

bool FixedPointType::operator==(Type const& _other) const
{
    auto const* other = dynamic_cast<FixedPointType const*>(&_other);
    // The digit count is part of the type: fixed128x18 and fixed128x10 are different types.
    return other && other->m_totalBits == m_totalBits && other->m_fractionalDigits == m_fractionalDigits &&
           other->m_modifier == m_modifier;
}
