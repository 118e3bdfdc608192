#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// Stands for a dynamically sized value returned by an external call on a machine revision that cannot read such
/// returned data. It takes one stack slot, holding the word that came back in its place, and cannot be used.
class InaccessibleDynamicType : public Type
{
public:
    Category category() const override { return Category::InaccessibleDynamic; }
    std::string richIdentifier() const override { return "t_inaccessible"; }
    bool isImplicitlyConvertibleTo(Type const&) const override { return false; }
    bool isExplicitlyConvertibleTo(Type const&) const override { return false; }
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    unsigned calldataEncodedSize(bool) const override { return 32; }
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return false; }
    bool isValueType() const override { return true; }
    unsigned sizeOnStack() const override { return 1; }
    bool hasSimpleZeroValueInMemory() const override;
    std::string toString(bool) const override { return "inaccessible dynamic type"; }
    TypePointer decodingType() const override;
};

} // namespace dev::corvel
