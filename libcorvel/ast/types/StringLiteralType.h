#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// The type of a string literal. It carries the literal's bytes, so that the checker can tell where the literal fits
/// and the code generator can embed it; its mobile type is `string memory`.
class StringLiteralType : public Type
{
public:
    explicit StringLiteralType(Literal const& _literal);
    explicit StringLiteralType(std::string _value)
        : m_value(std::move(_value))
    {
    }

    Category category() const override { return Category::StringLiteral; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    bool operator==(Type const& _other) const override;
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return false; }
    unsigned sizeOnStack() const override { return 0; }
    TypePointer mobileType() const override;
    std::string toString(bool _short) const override;

    bool isValidUTF8() const;
    std::string const& value() const { return m_value; }

private:
    std::string m_value;
};

} // namespace dev::corvel
