#pragma once

#include <libcorvel/ast/types/ReferenceType.h>

namespace dev::corvel
{

/// Arrays of any element type with static or dynamic length, and the byte arrays `bytes` and `string`.
class ArrayType : public ReferenceType
{
public:
    enum class ArrayKind
    {
        Ordinary,
        Bytes,
        String
    };

    /// `bytes`, or `string` when `_isString`: dynamic arrays of `bytes1`.
    explicit ArrayType(DataLocation _location, bool _isString = false);
    /// A dynamic array; a reference element takes the array's location as a reference.
    ArrayType(DataLocation _location, TypePointer const& _baseType);
    /// A static array of `_length` elements.
    ArrayType(DataLocation _location, TypePointer const& _baseType, u256 const& _length);

    Category category() const override { return Category::Array; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool operator==(Type const& _other) const override;
    /// Throws a TypeError `Error` "Array is too large to be encoded." beyond 2^32 - 1 bytes.
    unsigned calldataEncodedSize(bool _padded) const override;
    bigint unlimitedCalldataEncodedSize(bool _padded) const override;
    bool isDynamicallySized() const override { return m_hasDynamicLength; }
    bool isDynamicallyEncoded() const override;
    /// Throws a TypeError `Error` "Array too large for storage." at 2^256 slots.
    u256 storageSize() const override;
    bool canLiveOutsideStorage() const override { return m_baseType->canLiveOutsideStorage(); }
    /// Offset and length for a dynamic call-data array.
    unsigned sizeOnStack() const override;
    std::string toString(bool _short) const override;
    std::string canonicalName() const override;
    std::string signatureInExternalFunction(bool _structsByName) const override;
    TypePointer encodingType() const override;
    TypePointer decodingType() const override;
    TypePointer interfaceType(bool _inLibrary) const override;
    bool canBeUsedExternally(bool _inLibrary) const override;
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;
    TypePointer copyForLocation(DataLocation _location, bool _isPointer) const override;

    /// The ABI encoding fits 32 bits.
    bool validForCalldata() const;
    /// Bytes of a static memory array; throws a TypeError `Error` "Array is too large to be encoded." beyond 2^32 - 1.
    u256 memorySize() const;

    bool isByteArray() const { return m_arrayKind != ArrayKind::Ordinary; }
    bool isString() const { return m_arrayKind == ArrayKind::String; }
    TypePointer const& baseType() const;
    /// The static length; 0 for a dynamic array.
    u256 const& length() const { return m_length; }

private:
    /// The kinds match and the target's location can take this array without a copy rule being broken.
    bool locationAllows(ArrayType const& _target) const;
    /// Equal element types (both seen in this array's location), dynamic flags and static lengths.
    bool hasSameShape(ArrayType const& _other) const;

    ArrayKind m_arrayKind = ArrayKind::Ordinary;
    TypePointer m_baseType;
    bool m_hasDynamicLength = true;
    u256 m_length;
};

} // namespace dev::corvel
