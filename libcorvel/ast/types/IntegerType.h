#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// `intM`, `uintM` and `identity`. The identity type is a 256-bit integer with the modifier `Identity`: it shares
/// the representation of integers but not their arithmetic.
class IntegerType : public Type
{
public:
    enum class Modifier
    {
        Unsigned,
        Signed,
        Identity
    };

    explicit IntegerType(unsigned _bits, Modifier _modifier = Modifier::Unsigned);

    Category category() const override { return Category::Integer; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const override;
    bool operator==(Type const& _other) const override;
    unsigned calldataEncodedSize(bool _padded) const override { return _padded ? 32 : m_bits / 8; }
    unsigned storageBytes() const override { return m_bits / 8; }
    bool isValueType() const override { return true; }
    std::string toString(bool _short) const override;
    /// The word of an identity literal: "0x" and 64 hexadecimal digits.
    u256 literalValue(Literal const* _literal) const override;
    TypePointer encodingType() const override { return shared_from_this(); }
    TypePointer interfaceType(bool) const override { return shared_from_this(); }
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;

    unsigned numBits() const { return m_bits; }
    bool isSigned() const { return m_modifier == Modifier::Signed; }
    bool isIdentity() const { return m_modifier == Modifier::Identity; }
    Modifier modifier() const { return m_modifier; }

    bigint minValue() const;
    bigint maxValue() const;

private:
    unsigned m_bits;
    Modifier m_modifier;
};

/// `fixedMxN` and `ufixedMxN`: M bits in total, N decimal digits after the point.
class FixedPointType : public Type
{
public:
    enum class Modifier
    {
        Unsigned,
        Signed
    };

    FixedPointType(unsigned _totalBits, unsigned _fractionalDigits, Modifier _modifier = Modifier::Unsigned);

    Category category() const override { return Category::FixedPoint; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const override;
    bool operator==(Type const& _other) const override;
    unsigned calldataEncodedSize(bool _padded) const override { return _padded ? 32 : m_totalBits / 8; }
    unsigned storageBytes() const override { return m_totalBits / 8; }
    bool isValueType() const override { return true; }
    std::string toString(bool _short) const override;
    TypePointer encodingType() const override { return shared_from_this(); }
    TypePointer interfaceType(bool) const override { return shared_from_this(); }

    unsigned numBits() const { return m_totalBits; }
    unsigned fractionalDigits() const { return m_fractionalDigits; }
    bool isSigned() const { return m_modifier == Modifier::Signed; }

    /// The range of the integer part.
    bigint maxIntegerValue() const;
    bigint minIntegerValue() const;
    /// The integer type of the same width and signedness.
    std::shared_ptr<IntegerType const> asIntegerType() const;

private:
    unsigned m_totalBits;
    unsigned m_fractionalDigits;
    Modifier m_modifier;
};

/// Whether `_amountType` may be the right operand of the shift `_operator`; shared by integers and fixed bytes.
bool isValidShiftAndAmountType(Token::Value _operator, Type const& _amountType);

} // namespace dev::corvel
