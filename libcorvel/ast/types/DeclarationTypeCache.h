#pragma once

#include <libcorvel/ast/types/MemberList.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/Common.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace dev::corvel
{

/// What the type system has worked out about one declaration, kept with the declaration so that every use shares it.
/// Entries are filled on first request and only once the answer can no longer change, that is once every type it is
/// built from has been resolved; the tree and its annotations do not change after that.
struct DeclarationTypeCache
{
    /// `Declaration::type()`.
    TypePointer type;

    /// Function definitions: the internal and the external view.
    FunctionTypePointer internalFunctionType;
    FunctionTypePointer externalFunctionType;

    /// Contract definitions: the type of a contract value and of `super`.
    TypePointer contractType;
    TypePointer superType;

    /// Struct definitions. Where an answer depends on the location it is kept for storage (key true) and for the
    /// other locations (key false): outside storage the members that cannot live there are left out.
    std::optional<bool> recursive;
    /// Every member's declared type can be used externally outside a library.
    std::optional<bool> membersUsableExternally;
    std::optional<bool> dynamicallyEncoded;
    std::map<std::pair<bool, bool>, bigint> calldataSize; ///< (in storage, padded)
    std::map<bool, u256> storageSize;
    std::map<bool, std::unordered_map<std::string, u256>> memoryOffsets;

    /// Struct, contract and enum definitions: the member lists that every type object naming the declaration shares,
    /// per (variant, scope); `Type::sharedMemberSlot` gives the variants. No type object owns one of these lists, so
    /// the member types a list holds never keep it alive: all of it goes with the declaration.
    std::map<std::pair<unsigned, ContractDefinition const*>, std::unique_ptr<MemberList const>> memberLists;

    /// Contract definitions as the scope of member lookups: every using-for directive of the contract and its bases
    /// has been resolved. Only a true answer is kept, as it is the only final one.
    bool usingForResolved = false;

    /// Contract definitions as the scope of member lookups: the lists of the other types, per rich identifier.
    std::unordered_map<std::string, std::unique_ptr<MemberList const>> scopedMemberLists;

    /// Enum definitions: the position of each value.
    std::unordered_map<std::string, unsigned> enumValues;
};

/// The cache of a declaration, created on first use.
DeclarationTypeCache& typeCacheOf(Declaration const& _declaration);

} // namespace dev::corvel
