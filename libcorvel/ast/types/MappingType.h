/*
 * Describes a mapping by its key and value types, which are set once at construction and then
 * shared through const pointers. Identifier, names and equality are all built by asking these two
 * types in turn, so nested mappings work by recursion. Neither pointer may be null, as both are
 * followed without a check.
 */
#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// A mapping from keys to values; it lives only in storage.
class MappingType : public Type
{
public:
    MappingType(TypePointer _keyType, TypePointer _valueType)
        : m_keyType(std::move(_keyType))
        , m_valueType(std::move(_valueType))
    {
    }

    Category category() const override { return Category::Mapping; }
    std::string richIdentifier() const override;
    // The empty pointer means that no binary operator, comparison included, accepts a mapping.
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    bool operator==(Type const& _other) const override;
    bool canLiveOutsideStorage() const override { return false; }
    bool hasSimpleZeroValueInMemory() const override;
    bool dataStoredIn(DataLocation _location) const override { return _location == DataLocation::Storage; }
    std::string toString(bool _short) const override;
    std::string canonicalName() const override;
    /// The slot.
    TypePointer encodingType() const override;
    /// Only library functions take mappings, as storage references.
    TypePointer interfaceType(bool _inLibrary) const override;

    TypePointer const& keyType() const { return m_keyType; }
    TypePointer const& valueType() const { return m_valueType; }

private:
    TypePointer const m_keyType;
    TypePointer const m_valueType;
};

} // namespace dev::corvel
