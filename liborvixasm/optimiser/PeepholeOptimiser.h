#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <cstddef>
#include <iterator>

namespace dev::zol
{

/// The cursor of one pass: the input, the next unconsumed index and where replacements go.
struct OptimiserState
{
    AssemblyItems const& items;
    size_t i;
    std::back_insert_iterator<AssemblyItems> out;
};

/// Rewrites short windows of items by a fixed, ordered list of local rules. One call of optimise() is one left-to-right
/// pass; its result replaces the list only when it is shorter, or as long and smaller or with more POPs.
class PeepholeOptimiser
{
public:
    explicit PeepholeOptimiser(AssemblyItems& _items)
        : m_items(_items)
    {
    }
    virtual ~PeepholeOptimiser() = default;

    /// @returns true when the pass was accepted and the list replaced.
    bool optimise();

    /// Runs passes until one is not accepted or @a _maxPasses were. @returns the number of accepted passes.
    size_t optimiseRepeatedly(size_t _maxPasses);

    /// Passes over the whole list that optimiseRepeatedly() runs before it goes on with passes that look only where the
    /// one before changed something. Whole passes are quicker while few are needed; nested rewrites need one pass
    /// each.
    static constexpr size_t c_wholePasses = 8;

private:
    /// Passes as optimise() makes them, over a linked list: the first looks everywhere, each later one only at the
    /// places whose windows hold something the one before changed. @returns the number of accepted passes.
    size_t optimiseWhereChanged(size_t _maxPasses);

    AssemblyItems& m_items;
    AssemblyItems m_optimisedItems;
};

/// The number of POP operations in @a _items.
size_t numberOfPops(AssemblyItems const& _items);

/// Whether the peephole step cuts the items after @a _item up to the next Tag as unreachable.
bool endsReachableCode(AssemblyItem const& _item);

} // namespace dev::zol
