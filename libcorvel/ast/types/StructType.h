#pragma once

#include <libcorvel/ast/types/ArrayType.h>

#include <set>
#include <string>

namespace dev::corvel
{

/// The type of a value of a user-defined struct, in storage, memory or call data. Answers that walk the members
/// (sizes, recursion, external use) are kept per struct definition, so nested structs are walked once each.
class StructType : public ReferenceType
{
public:
    explicit StructType(StructDefinition const& _struct, DataLocation _location = DataLocation::Storage);

    Category category() const override { return Category::Struct; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool operator==(Type const& _other) const override;
    unsigned calldataEncodedSize(bool _padded) const override;
    /// The sum over the members, without the 32-bit bound.
    bigint unlimitedCalldataEncodedSize(bool _padded) const override;
    bool isDynamicallyEncoded() const override;
    u256 storageSize() const override;
    bool canLiveOutsideStorage() const override { return true; }
    std::string toString(bool _short) const override;
    std::string canonicalName() const override;
    std::string signatureInExternalFunction(bool _structsByName) const override;
    TypePointer encodingType() const override;
    TypePointer interfaceType(bool _inLibrary) const override;
    bool canBeUsedExternally(bool _inLibrary) const override;
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;
    TypePointer copyForLocation(DataLocation _location, bool _isPointer) const override;

    StructDefinition const& structDefinition() const { return m_struct; }
    /// Bytes of the memory image: one word per member that can live outside storage.
    u256 memorySize() const;
    /// The declared types of the members that can live outside storage, in order.
    TypePointers memoryMemberTypes() const;
    /// The names of the members that a memory copy leaves out.
    std::set<std::string> membersMissingInMemory() const;
    StorageSlotOffset const& storageOffsetsOfMember(std::string const& _name) const;
    u256 memoryOffsetOfMember(std::string const& _name) const;
    /// The type of `S(...)`: the members that can live outside storage, in memory, returning a memory S.
    FunctionTypePointer constructorType() const;
    /// The struct reaches itself through members and arrays of any kind, or reaches a struct that does.
    bool recursive() const;

protected:
    /// Shared per struct, location and pointer flag.
    std::unique_ptr<MemberList const>* sharedMembers(ContractDefinition const* _currentScope) const override;

private:
    StructDefinition const& m_struct;
};

} // namespace dev::corvel
