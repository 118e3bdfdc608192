/*
 * Gives the conversion and operator rules of the fixed-size byte types. Their one piece of state
 * is the byte count, which the constructor limits to 1 to 32 and the conversion and equality rules
 * compare. Binary operators other than shifts first look for a common type, and an empty pointer
 * means that an operator does not apply.
 */
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

FixedBytesType::FixedBytesType(unsigned _bytes)
    : m_bytes(_bytes)
{
    internalAssert(m_bytes > 0 && m_bytes <= 32, "Invalid byte number for fixed bytes type: " + std::to_string(m_bytes));
}

bool FixedBytesType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    auto const* target = dynamic_cast<FixedBytesType const*>(&_convertTo);
    // Only widening is implicit: bytes4 converts to bytes8, while the reverse would drop bytes.
    return target && target->m_bytes >= m_bytes;
}

bool FixedBytesType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    Category category = _convertTo.category();
    return category == Category::Integer || category == Category::FixedPoint || category == Category::FixedBytes;
}

TypePointer FixedBytesType::unaryOperatorResult(Token::Value _operator) const
{
    if (_operator == Token::Delete)
        return std::make_shared<TupleType>();
    if (_operator == Token::BitNot)
        return shared_from_this();
    return {};
}

TypePointer FixedBytesType::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    // A shift keeps the type of its left operand whatever the type of the amount, so it is settled
    // before a common type is sought.
    if (Token::isShiftOp(_operator))
        return isValidShiftAndAmountType(_operator, *_other) ? shared_from_this() : TypePointer();
    TypePointer common = Type::commonType(shared_from_this(), _other);
    if (!common || common->category() != Category::FixedBytes)
        return {};
    if (Token::isCompareOp(_operator) || Token::isBitOp(_operator))
        return common;
    return {};
}

bool FixedBytesType::operator==(Type const& _other) const
{
    auto const* other = dynamic_cast<FixedBytesType const*>(&_other);
    return other && other->m_bytes == m_bytes;
}

MemberList::MemberMap FixedBytesType::nativeMembers(ContractDefinition const*) const
{
    return {{"length", TypeProvider::uint(8)}};
}
