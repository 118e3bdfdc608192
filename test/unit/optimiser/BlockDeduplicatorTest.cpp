/*
 * Runs BlockDeduplicator over handwritten and random item lists and compares the rewritten items,
 * the returned flag and the map of replaced tags. The handwritten lists settle which blocks count
 * as equal and how merging in one round makes further blocks equal in the next. The random lists
 * are checked against a slow reference that compares all pairs of blocks anew in each round. That
 * reference uses the class's own BlockIterator and applyTagReplacement, so a mistake in either can
 * show up on both sides, and the handwritten expectations have to catch it.
 */
#include "Items.h"

#include <liborvixasm/optimiser/BlockDeduplicator.h>

#include <gtest/gtest.h>

#include <random>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;
using Replacements = std::map<u256, u256>;

// The flag and the map are separate expectations because they can disagree: a tag that nothing
// pushes still gets its entry in the map, but no item changes.
struct DedupCase
{
    char const* name;
    AssemblyItems before;
    AssemblyItems after;
    bool changed;
    Replacements replaced;
};

/// Deduplication by its definition: each round compares every block with every earlier one, maps each tag onto the
/// first tag with an equal block and rewrites all PushTag items once, until a round rewrites nothing. @returns the
/// number of rounds that rewrote something.
size_t deduplicateByWholeRounds(AssemblyItems& _items, Replacements& _replaced)
{
    // Stands in for a block's push of its own tag. With tag 1 on "push 5, pushTag 1, JUMP" and tag
    // 2 on "push 5, pushTag 2, JUMP", both read "push 5, marker, JUMP" and compare equal.
    AssemblyItem const selfMarker(PushTag, u256(0) - 4);
    auto const blockAt = [&](size_t _index)
    {
        AssemblyItem const ownPush = _items[_index].pushTag();
        AssemblyItems block;
        // The iterator starts on the tag and is advanced once before anything is collected, so the
        // tag's own number does not take part in the comparison.
        BlockDeduplicator::BlockIterator it(_items.begin() + std::ptrdiff_t(_index), _items.end());
        for (++it; it.it != _items.end(); ++it)
            block.push_back(*it == ownPush ? selfMarker : *it);
        return block;
    };
    for (size_t rounds = 0;; ++rounds)
    {
        // The whole map is filled before any item is rewritten, so all comparisons of a round see
        // the same list. Searching j upwards and stopping at the first match picks the earliest
        // equal block as the target. Entries from former rounds stay in the map unless the same
        // tag is mapped again.
        for (size_t i = 0; i < _items.size(); ++i)
            if (_items[i].type() == Tag)
                for (size_t j = 0; j < i; ++j)
                    if (_items[j].type() == Tag && blockAt(j) == blockAt(i))
                    {
                        _replaced[_items[i].data()] = _items[j].data();
                        break;
                    }
        if (!BlockDeduplicator::applyTagReplacement(_items, _replaced))
            return rounds;
    }
}

} // namespace

TEST(BlockDeduplicator, mergesEqualBlocks)
{
    AssemblyItems const block{push(1), push(2), op(I::ADD), op(I::JUMP)};
    // Puts the same four items under a tag of the given number, so two results differ in nothing
    // but that number.
    auto withTag = [&](size_t _tag)
    {
        AssemblyItems items{tag(_tag)};
        items.insert(items.end(), block.begin(), block.end());
        return items;
    };

    // Adjacent tags share the code after them, yet may still differ: in "tag 1, tag 2, pushTag 2,
    // JUMP" the push is tag 2's own and becomes the marker there, while for tag 1 it stays a push
    // of another tag. In the self marker row the two blocks are equal, but a list that already
    // contains the marker as a real item must come back untouched and with an empty map.
    std::vector<DedupCase> const cases{
        {"jumps to the later block are redirected",
         concat({{pushTag(2), op(I::JUMP)}, withTag(1), withTag(2), {pushTag(2)}}),
         concat({{pushTag(1), op(I::JUMP)}, withTag(1), withTag(2), {pushTag(1)}}),
         true,
         {{2, 1}}},
        {"nothing pushes the later tag", concat({withTag(1), withTag(2)}), concat({withTag(1), withTag(2)}), false, {{2, 1}}},
        {"what follows a terminator does not count",
         concat({{pushTag(2)}, withTag(1), {push(7)}, withTag(2), {push(8)}}),
         concat({{pushTag(1)}, withTag(1), {push(7)}, withTag(2), {push(8)}}),
         true,
         {{2, 1}}},
        {"what follows a conditional jump counts",
         {pushTag(2), tag(1), op(I::JUMPI), push(7), op(I::STOP), tag(2), op(I::JUMPI), push(8), op(I::STOP)},
         {pushTag(2), tag(1), op(I::JUMPI), push(7), op(I::STOP), tag(2), op(I::JUMPI), push(8), op(I::STOP)},
         false,
         {}},
        {"self loops are equal",
         {pushTag(2), tag(1), push(5), pushTag(1), op(I::JUMP), tag(2), push(5), pushTag(2), op(I::JUMP)},
         {pushTag(1), tag(1), push(5), pushTag(1), op(I::JUMP), tag(2), push(5), pushTag(1), op(I::JUMP)},
         true,
         {{2, 1}}},
        {"adjacent tags",
         {pushTag(2), tag(1), tag(2), push(5), op(I::STOP)},
         {pushTag(1), tag(1), tag(2), push(5), op(I::STOP)},
         true,
         {{2, 1}}},
        {"adjacent tags differ when the code pushes one of them",
         {pushTag(2), tag(1), tag(2), pushTag(2), op(I::JUMP)},
         {pushTag(2), tag(1), tag(2), pushTag(2), op(I::JUMP)},
         false,
         {}},
        {"blocks without terminator run to the end",
         {pushTag(2), tag(1), push(5), op(I::STOP), tag(2), push(5)},
         {pushTag(2), tag(1), push(5), op(I::STOP), tag(2), push(5)},
         false,
         {}},
        {"the self marker blocks deduplication",
         concat({{AssemblyItem(PushTag, u256(0) - 4), pushTag(2)}, withTag(1), withTag(2)}),
         concat({{AssemblyItem(PushTag, u256(0) - 4), pushTag(2)}, withTag(1), withTag(2)}),
         false,
         {}},
        {"no tags", {push(1), op(I::POP)}, {push(1), op(I::POP)}, false, {}},
    };
    for (auto const& c : cases)
    {
        // The deduplicator rewrites the list it is given, so each case works on a copy.
        AssemblyItems items = c.before;
        BlockDeduplicator deduplicator(items);
        EXPECT_EQ(deduplicator.deduplicate(), c.changed) << c.name;
        EXPECT_EQ(items, c.after) << c.name;
        EXPECT_EQ(deduplicator.replacedTags(), c.replaced) << c.name;
    }
}

TEST(BlockDeduplicator, laterRoundsMergeWhatEarlierRoundsMadeEqual)
{
    // Tags 3 and 4 differ only by the tags they jump to, which become equal in the first round.
    AssemblyItems items{pushTag(3),  pushTag(4), op(I::STOP), tag(1),      push(1), op(I::STOP), tag(2),     push(1),
                        op(I::STOP), tag(3),     pushTag(1),  op(I::JUMP), tag(4),  pushTag(2),  op(I::JUMP)};
    BlockDeduplicator deduplicator(items);
    EXPECT_TRUE(deduplicator.deduplicate());
    EXPECT_EQ(items[0], pushTag(3));
    EXPECT_EQ(items[1], pushTag(3));
    // The first round maps 2 to 1 and rewrites this push inside tag 4's block. Only then do blocks
    // 3 and 4 match, and the second round redirects item 1 from 4 to 3.
    EXPECT_EQ(items[13], pushTag(1));
    EXPECT_EQ(deduplicator.replacedTags(), (Replacements{{2, 1}, {4, 3}}));
}

TEST(BlockDeduplicator, applyTagReplacementBySubAssembly)
{
    AssemblyItems items{pushTag(5), foreignPushTag(0, 5), foreignPushTag(1, 5), tag(5)};
    // With a sub-assembly index, just the pushes of that sub-assembly's tags are rewritten;
    // without one, just the plain pushes. The Tag item keeps its number in both cases. The calls
    // build on each other, so the second expectation still contains the 2 written here.
    EXPECT_TRUE(BlockDeduplicator::applyTagReplacement(items, {{5, 2}}, 0));
    EXPECT_EQ(items, (AssemblyItems{pushTag(5), foreignPushTag(0, 2), foreignPushTag(1, 5), tag(5)}));
    EXPECT_TRUE(BlockDeduplicator::applyTagReplacement(items, {{5, 3}}));
    EXPECT_EQ(items, (AssemblyItems{pushTag(3), foreignPushTag(0, 2), foreignPushTag(1, 5), tag(5)}));
    // No item pushes tag 9, so nothing is rewritten and the result is false.
    EXPECT_FALSE(BlockDeduplicator::applyTagReplacement(items, {{9, 3}}));
}

TEST(BlockDeduplicator, duplicateTagNumbersEnd)
{
    // Two Tag items of one number with equal blocks map the tag to itself; that is no change to repeat.
    AssemblyItems items{pushTag(1), tag(1), op(I::STOP), tag(1), op(I::STOP)};
    BlockDeduplicator deduplicator(items);
    EXPECT_FALSE(deduplicator.deduplicate());
    EXPECT_EQ(items[0], pushTag(1));
}

TEST(BlockDeduplicator, roundsThatLookOnlyAtChangedBlocksAgreeWithWholeRounds)
{
    // A ladder: the two blocks of each rung jump to the two of the rung below, so rung k becomes equal in round k.
    // Later rounds look only at the blocks that the round before rewrote.
    size_t const rungs = 300;
    // Rung k owns tags 2k and 2k + 1. These first 9 items are the two entry pushes with their STOP
    // and the two blocks of rung 0; each further rung adds 6 items.
    AssemblyItems ladder{pushTag(2 * rungs), pushTag(2 * rungs + 1), op(I::STOP), tag(0), push(7), op(I::STOP), tag(1), push(7),
                         op(I::STOP)};
    for (size_t rung = 1; rung <= rungs; ++rung)
        for (size_t side = 0; side < 2; ++side)
            ladder.insert(ladder.end(), {tag(2 * rung + side), pushTag(2 * (rung - 1) + side), op(I::JUMP)});
    AssemblyItems items = ladder;
    BlockDeduplicator deduplicator(items);
    EXPECT_TRUE(deduplicator.deduplicate());
    Replacements expectedReplacements;
    AssemblyItems expected = ladder;
    // Merging the top rung redirects the second entry push, from tag 601 to tag 600.
    expected[0] = expected[1] = pushTag(2 * rungs);
    for (size_t rung = 0; rung <= rungs; ++rung)
    {
        expectedReplacements[2 * rung + 1] = 2 * rung;
        // Rung 0 pushes no tag, so it adds a map entry but no rewritten item. For the others,
        // offset 4 within the rung is the push in the odd block: for rung 1 that is item 13, which
        // changes from pushTag(1) to pushTag(0).
        if (rung > 0)
            expected[9 + 6 * (rung - 1) + 4] = pushTag(2 * (rung - 1));
    }
    EXPECT_EQ(items, expected);
    EXPECT_EQ(deduplicator.replacedTags(), expectedReplacements);

    // Random lists of few distinct blocks, with self loops, adjacent tags, conditional jumps and blocks that run to
    // the end, so that classes form, grow and break up again from round to round. (A tag placed twice can make the
    // rounds map two tags onto each other for ever.)
    std::mt19937 random(11);
    size_t multiRound = 0;
    for (unsigned run = 0; run < 20000; ++run)
    {
        size_t const tags = 2 + random() % 14;
        // The next tag number to place. It grows with each Tag item, so no number is placed twice.
        size_t placed = 0;
        AssemblyItems list;
        for (size_t i = 0; i < 1 + random() % 3; ++i)
            list.push_back(pushTag(random() % tags));
        list.push_back(op(I::STOP));
        while (placed < tags)
        {
            list.push_back(tag(placed++));
            // Two thirds of the blocks get nothing here, which keeps them short and makes equal
            // ones frequent.
            for (size_t i = 0, count = random() % 3 ? 0 : random() % 4; i < count; ++i)
            {
                size_t const kind = random() % 5;
                // A tag placed here lies inside the current block, or right next to its tag when
                // it comes first. Once all tags are placed, kind 4 adds nothing.
                if (kind == 4 && placed < tags)
                    list.push_back(tag(placed++));
                else if (kind < 4)
                    list.push_back(std::vector<AssemblyItem>{push(1), push(2), pushTag(random() % tags), op(I::JUMPI)}[kind]);
            }
            // The tag placed - 1 is the one placed last, so pushing it makes a self loop.
            if (random() % 6)
                list.push_back(random() % 3 ? pushTag(random() % 3 ? random() % tags : placed - 1) : push(random() % 2));
            // One block in five gets no terminator here and can run on into the items of the next
            // tag.
            if (random() % 5)
                list.push_back(random() % 3 ? op(I::JUMP) : op(I::STOP));
        }
        AssemblyItems byWholeRounds = list;
        Replacements replacedByWholeRounds;
        size_t const rounds = deduplicateByWholeRounds(byWholeRounds, replacedByWholeRounds);
        AssemblyItems items = list;
        BlockDeduplicator deduplicator(items);
        EXPECT_EQ(deduplicator.deduplicate(), rounds > 0) << "run " << run;
        // A mismatch ends the test at the first differing run, whose number is enough to find the
        // list again under the fixed seed.
        ASSERT_EQ(items, byWholeRounds) << "run " << run;
        ASSERT_EQ(deduplicator.replacedTags(), replacedByWholeRounds) << "run " << run;
        multiRound += rounds > 1 ? 1 : 0;
    }
    // Makes sure that the generator still yields enough lists that need a second round; without
    // them the comparison would say little about later rounds.
    EXPECT_GT(multiRound, 300u);
}
