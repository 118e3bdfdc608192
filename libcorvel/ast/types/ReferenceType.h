#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// Base of the types whose values live in storage, memory or call data and are handled through references: arrays
/// and structs. In storage the pointer flag tells a storage pointer (a local that can point anywhere) from a storage
/// reference (bound to a fixed place, as a state variable is); elsewhere it only changes identifiers and equality.
class ReferenceType : public Type
{
public:
    explicit ReferenceType(DataLocation _location)
        : m_location(_location)
    {
    }

    DataLocation location() const { return m_location; }
    bool isPointer() const { return m_isPointer; }

    /// Only `delete`, and not on call data or storage pointers.
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    /// Reference types have no two-operand operators, comparisons included.
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    /// A memory pointer.
    unsigned memoryHeadSize() const override { return 32; }
    bool hasSimpleZeroValueInMemory() const override { return false; }
    /// The pointer form in the same location.
    TypePointer mobileType() const override;
    bool dataStoredIn(DataLocation _location) const override { return m_location == _location; }

    /// The same type in `_location` with the given pointer flag.
    virtual TypePointer copyForLocation(DataLocation _location, bool _isPointer) const = 0;

    /// A reference type becomes a reference (not a pointer) in `_location`; other types are returned as they are.
    static TypePointer copyForLocationIfReference(DataLocation _location, TypePointer const& _type);
    TypePointer copyForLocationIfReference(TypePointer const& _type) const
    {
        return copyForLocationIfReference(m_location, _type);
    }

    using Type::operator==;
    /// Equal location and pointer flag.
    bool operator==(ReferenceType const& _other) const
    {
        return m_location == _other.m_location && m_isPointer == _other.m_isPointer;
    }

protected:
    /// "calldata", "memory", "storage pointer" or "storage ref".
    std::string stringForReferencePart() const;
    /// "_storage", "_memory" or "_calldata", then "_ptr" for a pointer.
    std::string identifierLocationSuffix() const;

    DataLocation m_location = DataLocation::Storage;
    bool m_isPointer = true;
};

} // namespace dev::corvel
