#pragma once

#include <libcorvel/ast/types/Type.h>

#include <string>

namespace dev::corvel
{

/// The type of a value of a user-defined enum: an unsigned integer of as few bytes as its values need.
class EnumType : public Type
{
public:
    explicit EnumType(EnumDefinition const& _enum)
        : m_enum(_enum)
    {
    }

    Category category() const override { return Category::Enum; }
    std::string richIdentifier() const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    bool operator==(Type const& _other) const override;
    unsigned calldataEncodedSize(bool _padded) const override;
    unsigned storageBytes() const override;
    bool canLiveOutsideStorage() const override { return true; }
    bool isValueType() const override { return true; }
    std::string toString(bool _short) const override;
    std::string canonicalName() const override;
    TypePointer encodingType() const override;
    TypePointer interfaceType(bool _inLibrary) const override;

    EnumDefinition const& enumDefinition() const { return m_enum; }
    size_t numberOfMembers() const;
    /// The position of the named value in the declaration.
    unsigned memberValue(ASTString const& _member) const;

private:
    EnumDefinition const& m_enum;
};

} // namespace dev::corvel
