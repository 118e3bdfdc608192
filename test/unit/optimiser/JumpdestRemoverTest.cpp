/*
 * Checks how labels and dead code are taken out of an item list. Most tests run a table of cases:
 * a copy of the input goes through one JumpdestRemover method, which edits it in place, and both
 * the list and the returned flag are compared with what is expected. Tags referenced from outside
 * the list are passed in separately, since the list alone cannot show that they are needed. A
 * label that belongs to a sub-assembly must raise an OptimizerException.
 */
#include <liborvixasm/optimiser/JumpdestRemover.h>

#include <liborvixasm/Exceptions.h>

#include <gtest/gtest.h>

#include <limits>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

// Selects the list's own tags in referencedTags, as opposed to the index of a sub-assembly.
constexpr size_t c_own = std::numeric_limits<size_t>::max();

AssemblyItem tag(size_t _n)
{
    return AssemblyItem(Tag, u256(_n));
}
AssemblyItem pushTag(size_t _n)
{
    return AssemblyItem(PushTag, u256(_n));
}
AssemblyItem foreignPushTag(size_t _sub, size_t _n)
{
    AssemblyItem item(PushTag, 0);
    item.setPushTagSubIdAndTag(_sub, _n);
    return item;
}

struct RemoverCase
{
    char const* name;
    AssemblyItems before;
    // Tags pushed from outside the list; the method under test gets them as its argument and must
    // keep their labels.
    std::set<size_t> outside;
    AssemblyItems after;
};

} // namespace

TEST(JumpdestRemover, removesUnreferencedTagsOnly)
{
    // In the last case tag 2 is placed twice and pushed once, so both places stay, while tag 7 is
    // placed twice and never pushed, so both go: five items become three.
    std::vector<RemoverCase> const cases{
        {"unreferenced tag goes, its code stays",
         {AssemblyItem(Instruction::STOP), tag(3), AssemblyItem(u256(1))},
         {},
         {AssemblyItem(Instruction::STOP), AssemblyItem(u256(1))}},
        {"pushed tag stays",
         {pushTag(3), AssemblyItem(Instruction::JUMP), tag(3)},
         {},
         {pushTag(3), AssemblyItem(Instruction::JUMP), tag(3)}},
        {"tag pushed by the parent stays",
         {tag(4), AssemblyItem(Instruction::STOP)},
         {4},
         {tag(4), AssemblyItem(Instruction::STOP)}},
        {"a sub-assembly's tag 5 does not save own tag 5", {foreignPushTag(0, 5), tag(5)}, {}, {foreignPushTag(0, 5)}},
        {"equal tags stay or go together", {tag(2), pushTag(2), tag(2), tag(7), tag(7)}, {}, {tag(2), pushTag(2), tag(2)}},
    };
    for (auto const& c : cases)
    {
        AssemblyItems items = c.before;
        bool const changed = JumpdestRemover(items).optimise(c.outside);
        EXPECT_EQ(items, c.after) << c.name;
        // The cases only ever take items away, so a difference in size is enough to tell whether
        // the method must report a change.
        EXPECT_EQ(changed, c.before.size() != c.after.size()) << c.name;
    }
}

TEST(JumpdestRemover, referencedTagsBySubAssembly)
{
    // Tag 9 is placed but not pushed, so it must turn up in none of the results: only pushes are
    // references.
    AssemblyItems const items{pushTag(1), foreignPushTag(0, 2), foreignPushTag(1, 3), foreignPushTag(0, 4), tag(9)};
    EXPECT_EQ(JumpdestRemover::referencedTags(items, c_own), (std::set<size_t>{1}));
    EXPECT_EQ(JumpdestRemover::referencedTags(items, 0), (std::set<size_t>{2, 4}));
    EXPECT_EQ(JumpdestRemover::referencedTags(items, 1), (std::set<size_t>{3}));
    EXPECT_TRUE(JumpdestRemover::referencedTags(items, 2).empty());
}

TEST(JumpdestRemover, foreignTagAsLabelIsAnError)
{
    AssemblyItem foreignTag(Tag, 0);
    // The setter also works on a Tag item and turns it into a label of sub-assembly 0.
    foreignTag.setPushTagSubIdAndTag(0, 1);
    AssemblyItems items{foreignTag};
    try
    {
        JumpdestRemover(items).optimise({});
        FAIL() << "no exception";
    }
    catch (OptimizerException const& _e)
    {
        EXPECT_STREQ(_e.what(), "Sub-assembly tag used as label.");
    }
}

TEST(JumpdestRemover, deadJumpChainsRunningToTheEndGoAtOnce)
{
    AssemblyItem const jump(Instruction::JUMP);
    AssemblyItem const stop(Instruction::STOP);
    AssemblyItem const invalid(Instruction::INVALID);
    AssemblyItem const one(u256(1));
    // Functions at tags 5 and 6, each jumped over by a link: tag 1 (unused) -> tag 2 -> tag 3, the end of the list.
    AssemblyItems const chain{stop, tag(1), pushTag(2), jump, tag(5), invalid, tag(2), pushTag(3), jump, tag(6), invalid, tag(3)};
    // Seven of the twelve items go: two links of three items each and the final tag. Tags 5 and 6
    // stay although nothing pushes them, because this method removes only chains.
    AssemblyItems const functions{stop, tag(5), invalid, tag(6), invalid};
    auto const with = [](AssemblyItems _items, size_t _at, AssemblyItems const& _inserted)
    {
        _items.insert(_items.begin() + std::ptrdiff_t(_at), _inserted.begin(), _inserted.end());
        return _items;
    };
    // Insert positions count the items of chain from 0: 1 is just before tag 1, 4 just behind the
    // first link's jump, 6 just before tag 2, and the size appends. A push at 1 or 6 comes after
    // the stop or invalid that ended the code there, so execution could now run into the link's
    // tag.
    std::vector<RemoverCase> const cases{
        {"the chain goes, the functions stay", chain, {}, functions},
        {"an unused tag that ends the list after reachable code's end", {stop, tag(1)}, {}, {stop}},
        {"a chain that does not reach the end stays", with(chain, chain.size(), {one}), {}, with(chain, chain.size(), {one})},
        {"a link pushed elsewhere too stays", with(chain, 0, {pushTag(2)}), {}, with(chain, 0, {pushTag(2)})},
        {"a link the parent pushes stays", chain, {3}, chain},
        {"a link after reachable code stays", with(chain, 6, {one}), {}, with(chain, 6, {one})},
        {"more than a jump behind a link stays", with(chain, 4, {one}), {}, with(chain, 4, {one})},
        {"a link placed twice stays", with(chain, 0, {tag(2)}), {}, with(chain, 0, {tag(2)})},
        {"an unused start inside reachable code stays", with(chain, 1, {one}), {}, with(chain, 1, {one})},
    };
    for (auto const& c : cases)
    {
        AssemblyItems items = c.before;
        bool const changed = JumpdestRemover(items).removeDeadJumpChains(c.outside);
        EXPECT_EQ(items, c.after) << c.name;
        EXPECT_EQ(changed, c.before.size() != c.after.size()) << c.name;
    }
}

TEST(JumpdestRemover, deadCodeThatLaterRoundsWouldRemoveGoesAtOnce)
{
    AssemblyItem const jump(Instruction::JUMP);
    AssemblyItem const stop(Instruction::STOP);
    // Execution may go on behind this jump, so in the last case the code after tag 1 is live and
    // keeps tag 3 named, while tag 1 itself goes.
    AssemblyItem const jumpi(Instruction::JUMPI);
    AssemblyItem const pop(Instruction::POP);
    AssemblyItem const one(u256(1));
    AssemblyItem const two(u256(2));
    // The live code jumps to tag 2; the dead block at tag 1 names only tag 3, whose block names only tag 4.
    AssemblyItems const chain{pushTag(2), jump, tag(1),     one,  pushTag(3), jump, tag(2), two,    pushTag(5), jump,
                              tag(3),     pop,  pushTag(4), jump, tag(4),     pop,  stop,   tag(5), stop};
    // The blocks at tags 1, 3 and 4 have 4, 4 and 3 items, so 19 items become 8.
    AssemblyItems const live{pushTag(2), jump, tag(2), two, pushTag(5), jump, tag(5), stop};
    auto const with = [](AssemblyItems _items, size_t _at, AssemblyItems const& _inserted)
    {
        _items.insert(_items.begin() + std::ptrdiff_t(_at), _inserted.begin(), _inserted.end());
        return _items;
    };
    auto const without = [](AssemblyItems _items, size_t _at)
    {
        _items.erase(_items.begin() + std::ptrdiff_t(_at));
        return _items;
    };
    // Index 16 of chain is the stop that ends tag 4's block. Without it the dead code runs up to
    // tag 5, where the cut must end because live code pushes 5. Index 2 is tag 1: with tag 3 named
    // by the parent, and tag 4 by tag 3's block, that label is all that goes.
    std::vector<RemoverCase> const cases{
        {"the chain goes", chain, {}, live},
        {"the cut stops at a tag that stays", without(chain, 16), {}, live},
        {"a block the parent names stays, and what it names: nothing for a later round", chain, {3}, without(chain, 2)},
        {"a block named from live code stays",
         with(chain, 7, {pushTag(4), pop}),
         {},
         {pushTag(2), jump, tag(2), pushTag(4), pop, two, pushTag(5), jump, tag(4), pop, stop, tag(5), stop}},
        // Where only this round would remove something, the unnamed tags go and the code is left to the peephole step.
        {"the unnamed tags only",
         {pushTag(2), jump, tag(1), one, pop, tag(2), stop},
         {},
         {pushTag(2), jump, one, pop, tag(2), stop}},
        {"nothing unnamed", live, {}, live},
        {"a tag the parent names is not unnamed", {stop, tag(3), one, tag(4), stop}, {3}, {stop, tag(3), one, stop}},
        {"a sub-assembly's push names no tag of the list",
         {foreignPushTag(0, 1), pop, tag(1), stop},
         {},
         {foreignPushTag(0, 1), pop, stop}},
        {"a sub-assembly's push cut leaves the list's tag of that number named",
         {pushTag(3), jump, tag(1), foreignPushTag(0, 3), pushTag(2), jump, tag(2), pop, stop, tag(3), stop},
         {},
         {pushTag(3), jump, tag(3), stop}},
        {"a tag placed twice goes from both places",
         {pushTag(2), jump, tag(1), one, pushTag(3), jump, tag(3), pop, stop, tag(2), stop, tag(3), pop, stop},
         {},
         {pushTag(2), jump, tag(2), stop}},
        {"a conditional jump does not end reachable code",
         {pushTag(5), one, jumpi, tag(1), pushTag(3), pop, stop, tag(3), stop, tag(5), stop, tag(6), one, pushTag(7), jump,
          tag(7), pop, stop},
         {},
         {pushTag(5), one, jumpi, pushTag(3), pop, stop, tag(3), stop, tag(5), stop}},
    };
    for (auto const& c : cases)
    {
        AssemblyItems items = c.before;
        bool const changed = JumpdestRemover(items).removeDeadCode(c.outside);
        EXPECT_EQ(items, c.after) << c.name;
        EXPECT_EQ(changed, c.before.size() != c.after.size()) << c.name;
    }

    AssemblyItem foreignTag(Tag, 0);
    foreignTag.setPushTagSubIdAndTag(0, 1);
    // Nothing pushes the label and it follows a stop, yet it must raise the error rather than
    // vanish as dead code.
    AssemblyItems foreign{stop, foreignTag};
    try
    {
        JumpdestRemover(foreign).removeDeadCode({});
        FAIL() << "no exception";
    }
    catch (OptimizerException const& _e)
    {
        EXPECT_STREQ(_e.what(), "Sub-assembly tag used as label.");
    }
}
