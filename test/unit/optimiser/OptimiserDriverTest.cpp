#include "Items.h"

#include <liborvixasm/Assembly.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;

Assembly assemblyOf(AssemblyItems const& _items)
{
    Assembly assembly;
    for (auto const& item : _items)
        assembly.append(item);
    return assembly;
}

AssemblyItems const c_sample{push(1),       op(I::POP),           tag(1),  push(2),       push(3),    op(I::ADD), push(0),
                             op(I::SSTORE), push(u256(1) << 200), push(1), op(I::SSTORE), op(I::STOP)};

} // namespace

TEST(OptimiserDriver, switchedOffKeepsJumpdestRemovalAndPeephole)
{
    Assembly assembly = assemblyOf(c_sample);
    assembly.optimise(false, OrvixVersion(), true, 200);
    EXPECT_EQ(assembly.items(), (AssemblyItems{push(2), push(3), op(I::ADD), push(0), op(I::SSTORE), push(u256(1) << 200),
                                               push(1), op(I::SSTORE), op(I::STOP)}));

    Assembly optimised = assemblyOf(c_sample);
    optimised.optimise(true, OrvixVersion(), false, 1);
    // The sum is folded, and 2^200 is cheaper computed in code that runs once.
    EXPECT_EQ(optimised.items(), (AssemblyItems{push(5), push(0), op(I::SSTORE), push(200), push(2), op(I::EXP), push(1),
                                                op(I::SSTORE), op(I::STOP)}));

    Assembly empty;
    empty.optimise(true, OrvixVersion(), true, 200);
    EXPECT_TRUE(empty.items().empty());
}

TEST(OptimiserDriver, msizeAnywhereEndsChunksAtMemoryReads)
{
    // Two equal loads are one value unless MSIZE, even at the very end, makes memory reads end chunks.
    AssemblyItems const loads{push(32), op(I::MLOAD), push(32), op(I::MLOAD), op(I::ADD), push(0), op(I::SSTORE)};
    Assembly plain = assemblyOf(loads);
    plain.optimise(true, OrvixVersion(), false, 200);
    EXPECT_EQ(plain.items(), (AssemblyItems{push(32), op(I::MLOAD), op(I::DUP1), op(I::ADD), push(0), op(I::SSTORE)}));

    AssemblyItems withMSize = loads;
    withMSize.push_back(op(I::MSIZE));
    withMSize.push_back(push(1));
    withMSize.push_back(op(I::SSTORE));
    Assembly kept = assemblyOf(withMSize);
    kept.optimise(true, OrvixVersion(), false, 200);
    EXPECT_EQ(kept.items(), withMSize);
}

TEST(OptimiserDriver, tagsPushedByTheParent)
{
    auto sub = std::make_shared<Assembly>();
    AssemblyItem const r = sub->newTag();
    AssemblyItem const s = sub->newTag();
    AssemblyItem const p = sub->newTag();
    AssemblyItem const unused = sub->newTag();
    // The blocks of p and s are equal from the start; r becomes equal to them once x + 0 is x. The blocks take their
    // return address from the stack.
    sub->setDeposit(10);
    for (auto const& item : AssemblyItems{r.pushTag(), push(0),     op(I::SSTORE),
                                          s.pushTag(), push(1),     op(I::SSTORE),
                                          p.pushTag(), push(2),     op(I::SSTORE),
                                          op(I::STOP), r,           push(0),
                                          op(I::ADD),  op(I::JUMP), s,
                                          op(I::JUMP), p,           op(I::JUMP),
                                          unused,      op(I::JUMP)})
        sub->append(item);
    sub->setDeposit(0);

    Assembly parent;
    parent.newSub(sub);
    parent.append(p.toSubAssemblyTag(0));
    parent.append(unused.toSubAssemblyTag(0).tag().pushTag());
    parent.append(push(0));
    parent.append(op(I::SSTORE));
    parent.append(op(I::STOP));
    parent.optimise(true, OrvixVersion(), true, 200);

    // The parent now pushes the tag that p's block was merged into at last.
    EXPECT_EQ(parent.items().front(), r.toSubAssemblyTag(0));
    auto const& subItems = sub->items();
    EXPECT_NE(std::find(subItems.begin(), subItems.end(), r), subItems.end());
    EXPECT_EQ(std::find(subItems.begin(), subItems.end(), s), subItems.end());
    EXPECT_EQ(std::find(subItems.begin(), subItems.end(), p), subItems.end());
    EXPECT_EQ(std::find(subItems.begin(), subItems.end(), unused), subItems.end());
}

TEST(OptimiserDriver, assembledSubAssemblyIsLeftAlone)
{
    auto sub = std::make_shared<Assembly>(
        assemblyOf({push(1), op(I::POP), push(2), push(3), op(I::ADD), push(0), op(I::SSTORE), op(I::STOP)}));
    sub->assemble();
    AssemblyItems const before = sub->items();
    Assembly parent;
    parent.appendSubroutine(sub);
    parent.append(op(I::POP));
    parent.optimise(true, OrvixVersion(), true, 200);
    EXPECT_EQ(sub->items(), before);
}

TEST(OptimiserDriver, longDependencyChains)
{
    // 100,000 dependent loads in one straight run: chunks are cut so the code generator's recursion stays shallow.
    Assembly assembly;
    assembly.append(push(0));
    for (size_t i = 0; i < 100000; ++i)
        assembly.append(op(I::CALLDATALOAD));
    assembly.append(push(0));
    assembly.append(op(I::SSTORE));
    assembly.optimise(true, OrvixVersion(), false, 200);
    EXPECT_EQ(assembly.items().size(), 100003u);
}

TEST(OptimiserDriver, equalChunksKeepTheirOwnLocations)
{
    // The eliminator's knowledge of a chunk that a tag ends is kept for the chunk that may begin with the same items in
    // a later round. Items that are equal as instructions but come from elsewhere in the source are not the same
    // items: the code regenerated for the second chunk carries its own locations.
    auto const source = std::make_shared<std::string const>("a");
    SourceLocation const first(1, 2, source);
    SourceLocation const second(3, 4, source);
    auto chunk = [](SourceLocation const& _location)
    {
        AssemblyItems items;
        for (unsigned k = 0; k < 3; ++k)
            for (AssemblyItem item :
                 {push(0), op(I::CALLDATALOAD), push(0), op(I::CALLDATALOAD), op(I::ADD), push(k + 2), op(I::SSTORE)})
            {
                item.setLocation(_location);
                items.push_back(item);
            }
        return items;
    };
    Assembly assembly =
        assemblyOf(concat({{pushTag(1), push(0), op(I::SSTORE), pushTag(2), push(1), op(I::SSTORE), op(I::STOP), tag(1)},
                           chunk(first),
                           {tag(2)},
                           chunk(second),
                           {op(I::STOP)}}));
    assembly.optimise(true, OrvixVersion(), false, 200);
    AssemblyItems const& items = assembly.items();
    auto const secondTag = std::find(items.begin(), items.end(), tag(2));
    ASSERT_NE(secondTag, items.end());
    // Both chunks became shorter: each load is made once.
    EXPECT_EQ(std::count(items.begin(), secondTag, op(I::CALLDATALOAD)), 1);
    EXPECT_EQ(std::count(secondTag, items.end(), op(I::CALLDATALOAD)), 1);
    EXPECT_TRUE(std::none_of(secondTag, items.end(), [&](AssemblyItem const& _item) { return _item.location() == first; }));
    EXPECT_TRUE(std::any_of(secondTag, items.end(), [&](AssemblyItem const& _item) { return _item.location() == second; }));
}

TEST(OptimiserDriver, deadBlocksBetweenLiveOnes)
{
    // Blocks i of 0 to n - 1, each a store of i, and a jump over each: the odd ones run, and each even one, dead, jumps
    // to the next even one. The dead chain goes a block a round, and each round joins another live block to the run
    // before it; after many rounds the rest of the chain goes at once, with the same code coming out.
    auto const chain = [](size_t _blocks)
    {
        AssemblyItems items;
        for (size_t i = 0; i < _blocks; ++i)
            items = concat({items, {pushTag(i + 1), op(I::JUMP), tag(i), push(1), push(i), op(I::SSTORE)}});
        return concat({items, {tag(_blocks), op(I::STOP)}});
    };
    for (size_t blocks : {10u, 200u})
    {
        Assembly assembly = assemblyOf(chain(blocks));
        assembly.optimise(true, OrvixVersion(), false, 200);
        // The first store's two equal pushes become a push and a copy.
        AssemblyItems expected{push(1), op(I::DUP1), op(I::SSTORE)};
        for (size_t i = 3; i < blocks; i += 2)
            expected = concat({expected, {push(1), push(i), op(I::SSTORE)}});
        EXPECT_EQ(assembly.items(), concat({expected, {op(I::STOP)}})) << blocks;
    }
}
