#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <cstddef>
#include <iterator>
#include <limits>
#include <map>

namespace dev::zol
{

/// Redirects every jump to a block that equals an earlier block onto the earlier one. Only PushTag items change; the
/// duplicate code stays until its tag is unreferenced and the peephole step cuts it.
class BlockDeduplicator
{
public:
    explicit BlockDeduplicator(AssemblyItems& _items)
        : m_items(_items)
    {
    }

    /// @returns true when at least one PushTag item was rewritten.
    bool deduplicate();
    /// Every replacement of the last deduplicate() call, replaced tag to surviving tag.
    std::map<u256, u256> const& replacedTags() const { return m_replacedTags; }

    /// Rewrites the PushTag items of sub-assembly @a _subId (by default the list's own tags) through @a _replacements.
    /// @returns true when any item changed.
    static bool applyTagReplacement(AssemblyItems& _items, std::map<u256, u256> const& _replacements,
                                    size_t _subId = std::numeric_limits<size_t>::max());

    /// Walks the items of one block: Tag items are skipped, the block ends after the first control-flow change other
    /// than JUMPI, and an item equal to @a replaceItem reads as @a replaceWith.
    struct BlockIterator
    {
        using iterator_category = std::forward_iterator_tag;
        using value_type = AssemblyItem const;
        using difference_type = std::ptrdiff_t;
        using pointer = AssemblyItem const*;
        using reference = AssemblyItem const&;

        BlockIterator(AssemblyItems::const_iterator _it, AssemblyItems::const_iterator _end,
                      AssemblyItem const* _replaceItem = nullptr, AssemblyItem const* _replaceWith = nullptr)
            : it(_it)
            , end(_end)
            , replaceItem(_replaceItem)
            , replaceWith(_replaceWith)
        {
        }
        BlockIterator& operator++();
        bool operator==(BlockIterator const& _other) const { return it == _other.it; }
        AssemblyItem const& operator*() const;

        AssemblyItems::const_iterator it;
        AssemblyItems::const_iterator end;
        AssemblyItem const* replaceItem;
        AssemblyItem const* replaceWith;
    };

private:
    AssemblyItems& m_items;
    std::map<u256, u256> m_replacedTags;
};

} // namespace dev::zol
