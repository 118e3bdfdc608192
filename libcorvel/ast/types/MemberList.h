#pragma once

#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/Common.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dev::corvel
{

/// A slot and the byte offset inside it.
using StorageSlotOffset = std::pair<u256, unsigned>;

/// Packs a list of types into 32-byte storage slots. Items smaller than a slot share one in list order, items of 32
/// bytes or of several slots start a fresh slot, and items that cannot be stored take no room.
class StorageOffsets
{
public:
    /// Replaces the size and the offsets only when the whole list fits below 2^256 slots; otherwise throws a TypeError
    /// `Error`: an item's refusal of its own size, or "Object too large for storage.".
    void computeOffsets(TypePointers const& _types);
    /// The first item that cannot be laid out after those before it, because its own size is refused or because it
    /// takes the list beyond 2^256 slots: its index, and the text with which computeOffsets() refuses the list up to
    /// that item. None when the whole list fits.
    static std::optional<std::pair<size_t, std::string>> firstMisfit(TypePointers const& _types);
    /// Null for an item that was not stored or an index beyond the list.
    StorageSlotOffset const* offset(size_t _index) const;
    u256 const& storageSize() const { return m_storageSize; }

private:
    u256 m_storageSize;
    std::map<size_t, StorageSlotOffset> m_offsets;
};

/// The members of a type, in order; a name repeats for overloads. Also the storage layout of a struct's members.
class MemberList
{
public:
    struct Member
    {
        Member(std::string _name, TypePointer _type, Declaration const* _declaration = nullptr)
            : name(std::move(_name))
            , type(std::move(_type))
            , declaration(_declaration)
        {
        }

        std::string name;
        TypePointer type;
        /// Null for built-in members.
        Declaration const* declaration = nullptr;
    };
    using MemberMap = std::vector<Member>;

    MemberList() = default;
    explicit MemberList(MemberMap _members);
    /// Moving a list onto itself is an internal error, so the move may throw.
    MemberList& operator=(MemberList&& _other); // NOLINT(performance-noexcept-move-constructor,bugprone-exception-escape)

    void combine(MemberList const& _other);

    MemberMap::const_iterator begin() const { return m_members.begin(); }
    MemberMap::const_iterator end() const { return m_members.end(); }
    size_t size() const { return m_members.size(); }

    MemberMap membersByName(std::string const& _name) const;
    /// Null when no member has the name; more than one is an internal error.
    TypePointer memberType(std::string const& _name) const;
    /// The place of the first member of that name; null when there is none or it cannot be stored. Lays the whole
    /// list out on the first call.
    StorageSlotOffset const* memberStorageOffset(std::string const& _name) const;
    u256 const& storageSize() const;

private:
    /// Positions of the members of a name, in list order.
    std::vector<size_t> const& indicesOf(std::string const& _name) const;

    MemberMap m_members;
    mutable std::unique_ptr<std::unordered_map<std::string, std::vector<size_t>>> m_byName;
    mutable std::unique_ptr<StorageOffsets> m_storageOffsets;
};

} // namespace dev::corvel
