#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <cstddef>
#include <set>

namespace dev::zol
{

/// Removes the Tag items that no PushTag of the list and no PushTag of the parent assembly names.
/// The code behind a removed tag stays; the peephole step cuts it once it is unreachable.
class JumpdestRemover
{
public:
    explicit JumpdestRemover(AssemblyItems& _items)
        : m_items(_items)
    {
    }

    /// @returns true when the list became shorter.
    bool optimise(std::set<size_t> const& _tagsReferencedFromOutside);

    /// Removes at once each chain of dead jumps that runs to the end of the list: an unused Tag right after an
    /// operation that ends reachable code, followed by just `PUSH t JUMP` to a tag t named nowhere else, whose Tag is
    /// again such a link, and so on up to an unused last Tag that ends the list. A routine block of the assembly
    /// language jumps over each of its functions, so one whose entry is dead leaves such a chain, and the rounds of
    /// optimise() and the peephole step would take it apart one link a round.
    /// @returns true when the list became shorter.
    bool removeDeadJumpChains(std::set<size_t> const& _tagsReferencedFromOutside);

    /// Does what optimise() does and, where later rounds would go on removing dead code, removes that as well. A round
    /// removes the unnamed tags, the peephole step cuts the code that can no longer be reached (the items after an
    /// operation that ends reachable code, up to the next Tag), and the PushTag items cut leave the tags they name
    /// unnamed for the next round; where each dead block names only the next, that takes a round a block.
    /// @returns true when the list became shorter.
    bool removeDeadCode(std::set<size_t> const& _tagsReferencedFromOutside);

    /// The tags of sub-assembly @a _subId that the PushTag items of @a _items name; the all-ones index asks for the list's
    /// own tags.
    static std::set<size_t> referencedTags(AssemblyItems const& _items, size_t _subId);

private:
    AssemblyItems& m_items;
};

} // namespace dev::zol
