#include <liborvixasm/optimiser/BlockDeduplicator.h>
#include <liborvixasm/optimiser/ItemHash.h>

#include <liborvixasm/SemanticInformation.h>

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

    size_t hash() const
    {
        size_t h = 0;
        for (auto it = begin(); it != end(); ++it)
            h = h * 1000003 ^ hashItem(*it);
        return h;
    }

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

} // namespace

BlockDeduplicator::BlockIterator& BlockDeduplicator::BlockIterator::operator++()
{
    if (it == end)
        return *this;
    if (SemanticInformation::altersControlFlow(*it) && *it != AssemblyItem(Instruction::JUMPI))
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
        std::unordered_multimap<size_t, size_t> byHash;
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            if (m_items[i].type() != Tag)
                continue;
            auto block = std::make_unique<Block>(m_items, i);
            size_t const hash = block->hash();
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
