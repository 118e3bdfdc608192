#include <liborvixasm/optimiser/BlockDeduplicator.h>
#include <liborvixasm/optimiser/ItemHash.h>

#include <liborvixasm/SemanticInformation.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// Stands for a push of the block's own tag, so that two loops back to their own starts compare equal.
AssemblyItem const& selfMarker()
{
    static AssemblyItem const marker(PushTag, u256(0) - 4);
    return marker;
}

/// The items of the block that starts at the Tag @a _index, with its own tag push read as the self marker.
class Block
{
public:
    Block(AssemblyItems const& _items, size_t _index)
        : m_ownPush(_items[_index].pushTag())
        , m_first(_items.begin() + std::ptrdiff_t(_index))
        , m_end(_items.end())
    {
        // The block's own Tag and those right after it are no part of its content.
        BlockDeduplicator::BlockIterator it(m_first, m_end);
        ++it;
        m_first = it.it;
    }
    Block(Block const&) = delete;

    BlockDeduplicator::BlockIterator begin() const
    {
        return BlockDeduplicator::BlockIterator(m_first, m_end, &m_ownPush, &selfMarker());
    }
    BlockDeduplicator::BlockIterator end() const { return BlockDeduplicator::BlockIterator(m_end, m_end); }

    bool operator==(Block const& _other) const
    {
        auto a = begin();
        auto b = _other.begin();
        for (; a != end() && b != _other.end(); ++a, ++b)
            if (*a != *b)
                return false;
        return a == end() && b == _other.end();
    }

private:
    AssemblyItem m_ownPush;
    AssemblyItems::const_iterator m_first;
    AssemblyItems::const_iterator m_end;
};

/// The hash of the block at each Tag (other entries are unused), in time linear in the items although the blocks
/// before one control-flow change share their ends: a block hashes to the sum of its items' hashes times powers of a
/// constant by their places, so each one's follows from the next item's, and the pushes of its own tag are corrected
/// afterwards. Blocks that hash alike are compared item by item.
std::vector<uint64_t> blockHashes(AssemblyItems const& _items)
{
    constexpr uint64_t base = 1000003;
    size_t const size = _items.size();
    std::vector<uint64_t> powers(size + 1, 1);
    for (size_t i = 1; i <= size; ++i)
        powers[i] = powers[i - 1] * base;

    // Backwards: the hash of the items from i to the end of its block, the place of that end, and how many items
    // that are not Tags come before each index.
    std::vector<uint64_t> hashes(size, 0);
    std::vector<size_t> blockEnds(size, size);
    uint64_t hash = 0;
    size_t blockEnd = size;
    for (size_t i = size; i-- > 0;)
    {
        AssemblyItem const& item = _items[i];
        if (item.type() == Tag)
        {
            hashes[i] = hash;
            blockEnds[i] = blockEnd;
            continue;
        }
        if (SemanticInformation::endsReachableCode(item))
        {
            hash = 0;
            blockEnd = i;
        }
        hash = hashItem(item) + base * hash;
    }
    std::vector<size_t> itemsBefore(size + 1, 0);
    std::map<u256, std::vector<size_t>> pushes;
    for (size_t i = 0; i < size; ++i)
    {
        itemsBefore[i + 1] = itemsBefore[i] + (_items[i].type() == Tag ? 0 : 1);
        if (_items[i].type() == PushTag)
            pushes[_items[i].data()].push_back(i);
    }

    uint64_t const marker = hashItem(selfMarker());
    for (size_t i = 0; i < size; ++i)
    {
        if (_items[i].type() != Tag)
            continue;
        auto const ownPushes = pushes.find(_items[i].data());
        if (ownPushes == pushes.end())
            continue;
        uint64_t const ownPush = hashItem(_items[i].pushTag());
        auto const first = std::lower_bound(ownPushes->second.begin(), ownPushes->second.end(), i);
        for (auto it = first; it != ownPushes->second.end() && *it <= blockEnds[i]; ++it)
            hashes[i] += (marker - ownPush) * powers[itemsBefore[*it] - itemsBefore[i]];
    }
    return hashes;
}

} // namespace

BlockDeduplicator::BlockIterator& BlockDeduplicator::BlockIterator::operator++()
{
    if (it == end)
        return *this;
    if (SemanticInformation::endsReachableCode(*it))
        it = end;
    else
    {
        ++it;
        while (it != end && it->type() == Tag)
            ++it;
    }
    return *this;
}

AssemblyItem const& BlockDeduplicator::BlockIterator::operator*() const
{
    if (replaceItem && replaceWith && *it == *replaceItem)
        return *replaceWith;
    return *it;
}

bool BlockDeduplicator::deduplicate()
{
    for (auto const& item : m_items)
        if ((item.type() == Tag || item.type() == PushTag) && item.data() == selfMarker().data())
            return false;

    // Every tag maps to the first tag, in list order, whose block is equal. Blocks are hashed once per round and
    // compared item by item only within a bucket.
    size_t iterations = 0;
    for (;; ++iterations)
    {
        std::vector<std::pair<size_t, std::unique_ptr<Block>>> firstBlocks;
        std::unordered_multimap<uint64_t, size_t> byHash;
        std::vector<uint64_t> const hashes = blockHashes(m_items);
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            if (m_items[i].type() != Tag)
                continue;
            auto block = std::make_unique<Block>(m_items, i);
            uint64_t const hash = hashes[i];
            bool replaced = false;
            auto const [from, to] = byHash.equal_range(hash);
            for (auto it = from; it != to && !replaced; ++it)
                if (*firstBlocks[it->second].second == *block)
                {
                    m_replacedTags[m_items[i].data()] = m_items[firstBlocks[it->second].first].data();
                    replaced = true;
                }
            if (!replaced)
            {
                byHash.emplace(hash, firstBlocks.size());
                firstBlocks.emplace_back(i, std::move(block));
            }
        }
        if (!applyTagReplacement(m_items, m_replacedTags))
            break;
    }
    return iterations > 0;
}

bool BlockDeduplicator::applyTagReplacement(AssemblyItems& _items, std::map<u256, u256> const& _replacements, size_t _subId)
{
    bool changed = false;
    for (auto& item : _items)
        if (item.type() == PushTag)
        {
            auto const [subId, tag] = item.splitForeignPushTag();
            if (subId != _subId)
                continue;
            auto const it = _replacements.find(tag);
            // A tag mapped to itself (only two Tag items of one number can cause it) is no change; counting it would
            // make deduplicate() loop for ever.
            if (it != _replacements.end() && it->second != tag)
            {
                item.setPushTagSubIdAndTag(subId, size_t(it->second));
                changed = true;
            }
        }
    return changed;
}
