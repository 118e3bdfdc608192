#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <cstddef>
#include <set>
#include <utility>

namespace dev::zol
{

/// Rewrites short windows of items by a fixed, ordered list of local rules. One call of optimise() is one left-to-right
/// pass; its result replaces the list only when it is shorter, or as long and smaller or with more POPs.
class PeepholeOptimiser
{
public:
    explicit PeepholeOptimiser(AssemblyItems& _items)
        : m_items(_items)
    {
    }

    /// @returns true when the pass was accepted and the list replaced.
    bool optimise();

    /// Runs passes until one is not accepted or @a _maxPasses were. @returns the number of accepted passes.
    size_t optimiseRepeatedly(size_t _maxPasses);

    /// Passes over the whole list that optimiseRepeatedly() runs before it goes on with passes that look only where the
    /// one before changed something. Whole passes are quicker while few are needed; nested rewrites need one pass
    /// each.
    static constexpr size_t c_wholePasses = 8;

    /// Rounds of the removal of unused tags (as JumpdestRemover::optimise() makes it) and of passes until one is not
    /// accepted, until a round changes nothing or makes @a _maxChanges changes. The list is kept linked from round to
    /// round and each pass looks only where something changed, so that a dead chain of n blocks, which the rounds take
    /// apart one block a round, costs about what n changes cost. @returns the number of changes of the last round;
    /// @a _rounds, if given, is set to the number of rounds that changed something.
    size_t optimiseRounds(std::set<size_t> const& _tagsReferencedFromOutside, size_t _maxChanges, size_t* _rounds = nullptr);

    /// What the first rule that applies at @a _index makes of the items there: how many it takes and what replaces
    /// them. The identity rule takes one item and gives it back.
    static std::pair<size_t, AssemblyItems> rewrite(AssemblyItems const& _items, size_t _index);

    /// Whether a rule may rewrite a window that holds @a _item into code that is not plainly better: plainly better
    /// code has fewer items, or as many with no more bytes and no fewer POPs and one of the two improved. Where a list
    /// holds no such item, every pass that changes anything is accepted.
    static bool mayLengthen(AssemblyItem const& _item);

private:
    /// Passes as optimise() makes them, over a linked list: the first looks everywhere, each later one only at the
    /// places whose windows hold something the one before changed. @returns the number of accepted passes.
    size_t optimiseWhereChanged(size_t _maxPasses);

    AssemblyItems& m_items;
    AssemblyItems m_optimisedItems;
};

/// The number of POP operations in @a _items.
size_t numberOfPops(AssemblyItems const& _items);

} // namespace dev::zol
