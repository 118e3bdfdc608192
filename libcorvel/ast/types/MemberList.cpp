#include <libcorvel/ast/types/MemberList.h>

#include <libcorvel/ast/types/Type.h>

#include <libsource/Error.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

bigint const c_storageSlots = bigint(1) << 256;

char const* const c_tooLargeForStorage = "Object too large for storage.";

void throwTooLargeForStorage()
{
    CORVEL_THROW(Error(Error::Type::TypeError) << errinfo_comment(c_tooLargeForStorage));
}

/// Where the packing of a list stands between two of its items.
struct Packing
{
    bigint slot = 0;
    /// The bytes of `slot` that items took already.
    unsigned byteOffset = 0;

    /// Moves to where an item of the type starts: a fresh slot when it does not fit in what is left of this one.
    void start(Type const& _type)
    {
        if (byteOffset + _type.storageBytes() > 32)
        {
            ++slot;
            byteOffset = 0;
        }
    }
    /// Moves past an item of the type that starts here. Throws the type's own refusal of its size.
    void pass(Type const& _type)
    {
        u256 const size = _type.storageSize();
        internalAssert(size >= 1, "Invalid storage size.");
        if (size == 1 && byteOffset + _type.storageBytes() <= 32)
            byteOffset += _type.storageBytes();
        else
        {
            slot += size;
            byteOffset = 0;
        }
    }
    /// The slots taken so far, a partly filled one included.
    bigint slotsTaken() const { return byteOffset > 0 ? slot + 1 : slot; }
};

} // namespace

void StorageOffsets::computeOffsets(TypePointers const& _types)
{
    Packing packing;
    std::map<size_t, StorageSlotOffset> offsets;
    for (size_t i = 0; i < _types.size(); ++i)
    {
        Type const& type = *_types[i];
        if (!type.canBeStored())
            continue;
        packing.start(type);
        if (packing.slot >= c_storageSlots)
            throwTooLargeForStorage();
        offsets[i] = {u256(packing.slot), packing.byteOffset};
        packing.pass(type);
    }
    if (packing.slotsTaken() >= c_storageSlots)
        throwTooLargeForStorage();
    m_storageSize = u256(packing.slotsTaken());
    m_offsets = std::move(offsets);
}

std::optional<std::pair<size_t, std::string>> StorageOffsets::firstMisfit(TypePointers const& _types)
{
    // While the items before fit, the next one always starts below 2^256 slots: only its size can take the list
    // beyond them.
    Packing packing;
    for (size_t i = 0; i < _types.size(); ++i)
    {
        Type const& type = *_types[i];
        if (!type.canBeStored())
            continue;
        packing.start(type);
        try
        {
            packing.pass(type);
        }
        catch (Error const& _error)
        {
            return std::make_pair(i, _error.comment() ? *_error.comment() : std::string());
        }
        if (packing.slotsTaken() >= c_storageSlots)
            return std::make_pair(i, std::string(c_tooLargeForStorage));
    }
    return std::nullopt;
}

StorageSlotOffset const* StorageOffsets::offset(size_t _index) const
{
    auto it = m_offsets.find(_index);
    return it == m_offsets.end() ? nullptr : &it->second;
}

MemberList::MemberList(MemberMap _members)
    : m_members(std::move(_members))
{
}

MemberList& MemberList::operator=(MemberList&& _other) // NOLINT(performance-noexcept-move-constructor,bugprone-exception-escape)
{
    internalAssert(&_other != this, "");
    m_members = std::move(_other.m_members);
    m_byName = std::move(_other.m_byName);
    m_storageOffsets = std::move(_other.m_storageOffsets);
    return *this;
}

void MemberList::combine(MemberList const& _other)
{
    m_members.insert(m_members.end(), _other.m_members.begin(), _other.m_members.end());
    m_byName.reset();
}

std::vector<size_t> const& MemberList::indicesOf(std::string const& _name) const
{
    if (!m_byName)
    {
        m_byName = std::make_unique<std::unordered_map<std::string, std::vector<size_t>>>();
        for (size_t i = 0; i < m_members.size(); ++i)
            (*m_byName)[m_members[i].name].push_back(i);
    }
    static std::vector<size_t> const c_none;
    auto it = m_byName->find(_name);
    return it == m_byName->end() ? c_none : it->second;
}

MemberList::MemberMap MemberList::membersByName(std::string const& _name) const
{
    MemberMap members;
    for (size_t index : indicesOf(_name))
        members.push_back(m_members[index]);
    return members;
}

TypePointer MemberList::memberType(std::string const& _name) const
{
    auto const& indices = indicesOf(_name);
    internalAssert(indices.size() <= 1, "Requested member type by non-unique name.");
    return indices.empty() ? TypePointer() : m_members[indices.front()].type;
}

StorageSlotOffset const* MemberList::memberStorageOffset(std::string const& _name) const
{
    if (!m_storageOffsets)
    {
        TypePointers types;
        types.reserve(m_members.size());
        for (Member const& member : m_members)
            types.push_back(member.type);
        auto offsets = std::make_unique<StorageOffsets>();
        offsets->computeOffsets(types);
        m_storageOffsets = std::move(offsets);
    }
    auto const& indices = indicesOf(_name);
    return indices.empty() ? nullptr : m_storageOffsets->offset(indices.front());
}

u256 const& MemberList::storageSize() const
{
    memberStorageOffset("");
    return m_storageOffsets->storageSize();
}
