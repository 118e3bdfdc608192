#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// The type of parenthesised expression lists, of calls returning several values and of `delete` (the empty tuple).
/// A missing component is null; on the left of a tuple assignment it drops the value at that place.
class TupleType : public Type
{
public:
    explicit TupleType(TypePointers _components = {})
        : m_components(std::move(_components))
    {
    }

    Category category() const override { return Category::Tuple; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _other) const override;
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    /// The very same component objects.
    bool operator==(Type const& _other) const override;
    u256 storageSize() const override;
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return false; }
    unsigned sizeOnStack() const override;
    bool hasSimpleZeroValueInMemory() const override { return false; }
    TypePointer mobileType() const override;
    TypePointer closestTemporaryType(TypePointer const& _targetType) const override;
    std::string toString(bool _short) const override;

    TypePointers const& components() const { return m_components; }

private:
    TypePointers const m_components;
};

} // namespace dev::corvel
