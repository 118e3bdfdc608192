#include "Items.h"

#include <liborvixasm/optimiser/BlockDeduplicator.h>

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;
using Replacements = std::map<u256, u256>;

struct DedupCase
{
    char const* name;
    AssemblyItems before;
    AssemblyItems after;
    bool changed;
    Replacements replaced;
};

} // namespace

TEST(BlockDeduplicator, mergesEqualBlocks)
{
    AssemblyItems const block{push(1), push(2), op(I::ADD), op(I::JUMP)};
    auto withTag = [&](size_t _tag)
    {
        AssemblyItems items{tag(_tag)};
        items.insert(items.end(), block.begin(), block.end());
        return items;
    };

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
    EXPECT_EQ(items[13], pushTag(1));
    EXPECT_EQ(deduplicator.replacedTags(), (Replacements{{2, 1}, {4, 3}}));
}

TEST(BlockDeduplicator, applyTagReplacementBySubAssembly)
{
    AssemblyItems items{pushTag(5), foreignPushTag(0, 5), foreignPushTag(1, 5), tag(5)};
    EXPECT_TRUE(BlockDeduplicator::applyTagReplacement(items, {{5, 2}}, 0));
    EXPECT_EQ(items, (AssemblyItems{pushTag(5), foreignPushTag(0, 2), foreignPushTag(1, 5), tag(5)}));
    EXPECT_TRUE(BlockDeduplicator::applyTagReplacement(items, {{5, 3}}));
    EXPECT_EQ(items, (AssemblyItems{pushTag(3), foreignPushTag(0, 2), foreignPushTag(1, 5), tag(5)}));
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
