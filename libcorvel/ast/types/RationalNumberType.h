#pragma once

#include <libcorvel/ast/types/Type.h>

#include <boost/rational.hpp>

#include <utility>

namespace dev::corvel
{

/// The type of a number literal and of a constant expression built from literals. It carries the exact value, so that
/// constants fold with unbounded precision (within 4096 bits); code only ever sees the value after a conversion.
class RationalNumberType : public Type
{
public:
    using Rational = boost::rational<bigint>;

    explicit RationalNumberType(Rational const& _value)
        : m_value(_value)
    {
    }

    /// The value of a number literal with its unit, or (false, 0) when the text cannot be read.
    static std::pair<bool, Rational> isValidLiteral(Literal const& _literal);
    /// A decimal number with an optional point, or (false, 0).
    static std::pair<bool, Rational> parseRational(std::string const& _value);
    /// Decimal text; longer than 32 characters it keeps the first and last four with the count of the others.
    static std::string bigintToReadableString(bigint const& _number);

    Category category() const override { return Category::RationalNumber; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const override;
    bool operator==(Type const& _other) const override;
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return false; }
    TypePointer mobileType() const override;
    std::string toString(bool _short) const override;
    /// The value as a machine word: fractions scaled by their fixed-point digits, negatives in two's complement.
    u256 literalValue(Literal const* _literal) const override;

    /// The smallest integer type that holds the value, null when none does; the value must be integral.
    std::shared_ptr<IntegerType const> integerType() const;
    /// The fixed-point type that holds the value with up to 80 decimal digits, null when none does.
    std::shared_ptr<FixedPointType const> fixedPointType() const;

    Rational const& value() const { return m_value; }
    bool isFractional() const { return m_value.denominator() != 1; }
    bool isNegative() const { return m_value.numerator() < 0; }
    bool isZero() const { return m_value.numerator() == 0; }

private:
    Rational m_value;
};

} // namespace dev::corvel
