#include "Items.h"

#include <liborvixasm/gas/ControlFlowGraph.h>

#include <liborvixasm/Exceptions.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;
using Kind = BasicBlock::EndKind;

struct Range
{
    unsigned begin;
    unsigned end;
    Kind kind;
    bool operator==(Range const&) const = default;
};

/// The most memory the process has held at once so far.
size_t peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return size_t(usage.ru_maxrss) * 1024;
}

std::vector<Range> ranges(BasicBlocks const& _blocks)
{
    std::vector<Range> result;
    for (auto const& block : _blocks)
        result.push_back({block.begin, block.end, block.endKind});
    return result;
}

} // namespace

TEST(ControlFlowGraph, blocksInCodeOrder)
{
    EXPECT_TRUE(ControlFlowGraph({}).optimisedBlocks().empty());

    AssemblyItems const straight{push(1), push(2), op(I::ADD)};
    BasicBlocks const one = ControlFlowGraph(straight).optimisedBlocks();
    EXPECT_EQ(ranges(one), (std::vector<Range>{{0, 3, Kind::Terminal}}));
    ASSERT_TRUE(one[0].entryState && one[0].exitState);
    EXPECT_EQ(one[0].entryState->stackHeight(), 0);
    EXPECT_EQ(one[0].exitState->stackHeight(), 1);
    EXPECT_EQ(*one[0].exitState->expressionClasses().knownConstant(one[0].exitState->relativeStackElement(0)), 3);

    // The chain of the initial block first, then block 5 with its tag.
    AssemblyItems const branch{push(1), pushTag(5), op(I::JUMPI), op(I::STOP), tag(5), op(I::STOP)};
    BasicBlocks const branched = ControlFlowGraph(branch).optimisedBlocks();
    EXPECT_EQ(ranges(branched),
              (std::vector<Range>{{0, 3, Kind::ConditionalJump}, {3, 4, Kind::Terminal}, {4, 6, Kind::Terminal}}));
    EXPECT_EQ(branched[1].entryState->stackHeight(), 0);

    // Control that arrives from a conditional jump's fall-through side keeps the tag, though nothing pushes it.
    AssemblyItems const fallThrough{push(0), op(I::CALLDATALOAD), pushTag(9), op(I::JUMPI),
                                    tag(5),  op(I::STOP),         tag(9),     op(I::STOP)};
    EXPECT_EQ(ranges(ControlFlowGraph(fallThrough).optimisedBlocks()),
              (std::vector<Range>{{0, 4, Kind::ConditionalJump}, {4, 6, Kind::Terminal}, {6, 8, Kind::Terminal}}));

    // The jump is folded: block 7 follows the empty initial block and loses its unused tag.
    AssemblyItems const folded{pushTag(7), op(I::JUMP), tag(7), op(I::STOP)};
    EXPECT_EQ(ranges(ControlFlowGraph(folded).optimisedBlocks()), (std::vector<Range>{{3, 4, Kind::Terminal}}));

    // Jumps fold along a chain, but not the one that would close a loop: block 2 jumps back to block 1, which falls
    // into it after its own jump is folded.
    AssemblyItems const chain{pushTag(1),  op(I::JUMP), tag(1),  push(5),    pushTag(2),
                              op(I::JUMP), tag(2),      push(6), pushTag(1), op(I::JUMP)};
    EXPECT_EQ(ranges(ControlFlowGraph(chain).optimisedBlocks()),
              (std::vector<Range>{{2, 4, Kind::FallThrough}, {7, 10, Kind::Jump}}));

    // Unreachable code is dropped.
    AssemblyItems const dead{op(I::STOP), push(1), op(I::STOP), tag(3), op(I::STOP)};
    EXPECT_EQ(ranges(ControlFlowGraph(dead).optimisedBlocks()), (std::vector<Range>{{0, 1, Kind::Terminal}}));
}

TEST(ControlFlowGraph, knowledgeAlongJumps)
{
    // Both ways into tag 3 leave 9 in storage slot 0; only one leaves 1 in slot 1.
    AssemblyItems const items{push(9),      push(0),    op(I::SSTORE), push(0),       op(I::CALLDATALOAD), pushTag(2),
                              op(I::JUMPI), push(1),    push(1),       op(I::SSTORE), pushTag(3),          op(I::JUMP),
                              tag(2),       pushTag(3), op(I::JUMP),   tag(3),        op(I::STOP)};
    BasicBlocks const blocks = ControlFlowGraph(items).optimisedBlocks();
    auto const last = std::find_if(blocks.begin(), blocks.end(), [](BasicBlock const& _b) { return _b.begin == 15; });
    ASSERT_NE(last, blocks.end());
    EXPECT_EQ(last->entryState->storageContent().size(), 1u);

    // A jump to an unknown target reaches every block that starts with a tag, knowing nothing.
    AssemblyItems const unknown{pushTag(4), pushTag(5),  push(0), op(I::MLOAD), op(I::JUMP),
                                tag(4),     op(I::STOP), tag(5),  op(I::STOP)};
    BasicBlocks const reached = ControlFlowGraph(unknown).optimisedBlocks();
    ASSERT_EQ(ranges(reached), (std::vector<Range>{{0, 5, Kind::Jump}, {5, 7, Kind::Terminal}, {7, 9, Kind::Terminal}}));
    EXPECT_TRUE(reached[1].entryState->stackElements().empty());
    EXPECT_EQ(reached[1].entryState->stackHeight(), 0);
}

TEST(ControlFlowGraph, sequenceNumbersAtJoins)
{
    // The way that does not branch stores, so it reaches tag 3 first and with the later sequence number. The way
    // through tag 2 has not passed tag 3 and stored nothing: the join takes the larger number of the two.
    AssemblyItems const items{push(0),    op(I::CALLDATALOAD), pushTag(2), op(I::JUMPI), push(1),     push(0), op(I::SSTORE),
                              pushTag(3), op(I::JUMP),         tag(2),     pushTag(3),   op(I::JUMP), tag(3),  op(I::STOP)};
    BasicBlocks const blocks = ControlFlowGraph(items).optimisedBlocks();
    auto const join = std::find_if(blocks.begin(), blocks.end(), [&](BasicBlock const& _b) { return _b.begin == 12; });
    ASSERT_NE(join, blocks.end());
    EXPECT_TRUE(join->entryState->storageContent().empty());
    EXPECT_EQ(join->entryState->sequenceNumber(), 3u);
}

TEST(ControlFlowGraph, errors)
{
    EXPECT_THROW(ControlFlowGraph({foreignPushTag(0, 1)}).optimisedBlocks(), OptimizerException);
    EXPECT_THROW(BlockId(u256(0xfffffffe)), OptimizerException);
    EXPECT_EQ(BlockId(u256(0xfffffffd)).value(), 0xfffffffdu);
    EXPECT_TRUE(BlockId(5u) < BlockId::initial());
    EXPECT_FALSE(BlockId());

    // A reached block whose predecessor was never reached: the walk back stops there.
    AssemblyItems const items{pushTag(1), push(0),       op(I::SSTORE), pushTag(2), op(I::JUMP), tag(1),       push(1),
                              push(1),    op(I::SSTORE), tag(2),        push(2),    push(2),     op(I::SSTORE)};
    BasicBlocks blocks;
    EXPECT_NO_THROW(blocks = ControlFlowGraph(items).optimisedBlocks());
    EXPECT_EQ(ranges(blocks), (std::vector<Range>{{0, 5, Kind::Jump}, {9, 13, Kind::Terminal}}));
}

TEST(ControlFlowGraph, manyReturnAddressesOfOneFunction)
{
    // f(f(...f(x))) with n calls of one function: every call pushes its own return tag, so the function's entry is
    // joined from n ways whose stacks hold different tags at every depth, and the joins make tag unions by the
    // thousand. Each state once kept a table of all unions made on its way, which took more than a gigabyte here.
    size_t const n = 100;
    size_t const function = n + 1;
    AssemblyItems items;
    auto const append = [&](AssemblyItems const& _more) { items.insert(items.end(), _more.begin(), _more.end()); };
    for (size_t call = 1; call <= n; ++call)
        items.push_back(pushTag(call));
    append({push(0), op(I::CALLDATALOAD), pushTag(function), op(I::JUMP)});
    for (size_t call = n; call > 1; --call)
        append({tag(call), pushTag(function), op(I::JUMP)});
    // Stack at the entry of the function: returnTag value
    append({tag(1), op(I::POP), op(I::STOP), tag(function), op(I::SWAP1), op(I::JUMP)});

    size_t const peakBefore = peakResidentBytes();
    ControlFlowGraph graph(items, true);
    BasicBlocks const blocks = graph.optimisedBlocks();
    // A few megabytes; the bound leaves room for the quarantine of a memory checker.
    EXPECT_LT(peakResidentBytes() - peakBefore, size_t(512) << 20);

    // Every return block is reached, with the loaded value on top.
    std::set<ExpressionClasses::Id> returnedValues;
    for (size_t call = 1; call <= n; ++call)
    {
        auto const block = std::find_if(blocks.begin(), blocks.end(),
                                        [&](BasicBlock const& _block) { return items.at(_block.begin) == tag(call); });
        ASSERT_NE(block, blocks.end()) << call;
        returnedValues.insert(block->entryState->relativeStackElement(0));
    }
    EXPECT_EQ(returnedValues.size(), 1u);
}

TEST(ControlFlowGraph, oneFunctionCalledInSequence)
{
    // n calls of one function, one after another, each with its own constant argument: the function stores the
    // argument in slot 0 and returns twice the argument. After each call the function's entry knows one more return
    // tag, so every earlier return block is entered again from the new exit state. From the second call on the
    // argument is no longer known at the entry, and every exit leaves the same unknown value in storage and on the
    // stack; the first return block also comes from the first exit, where both were constants, and keeps neither.
    size_t const n = 50;
    size_t const function = n + 1;
    AssemblyItems items;
    auto const append = [&](AssemblyItems const& _more) { items.insert(items.end(), _more.begin(), _more.end()); };
    for (size_t call = 1; call <= n; ++call)
    {
        // Stack before the call: (the previous result, if any)
        if (call > 1)
            append({tag(call - 1), op(I::POP)});
        append({pushTag(call), push(call), pushTag(function), op(I::JUMP)});
    }
    // Stack at the entry of the function: returnTag argument
    append({tag(n), op(I::STOP), tag(function), op(I::DUP1), push(0), op(I::SSTORE), push(2), op(I::MUL), op(I::SWAP1),
            op(I::JUMP)});

    BasicBlocks const blocks = ControlFlowGraph(items, true).optimisedBlocks();
    std::set<ExpressionClasses::Id> results;
    for (size_t call = 1; call <= n; ++call)
    {
        auto const block = std::find_if(blocks.begin(), blocks.end(),
                                        [&](BasicBlock const& _block) { return items.at(_block.begin) == tag(call); });
        ASSERT_NE(block, blocks.end()) << call;
        KnownState const& entry = *block->entryState;
        ExpressionClasses::Id const* result = entry.knownStackElement(entry.stackHeight());
        if (call == 1)
        {
            EXPECT_TRUE(entry.storageContent().empty());
            EXPECT_FALSE(result);
            continue;
        }
        EXPECT_EQ(entry.storageContent().size(), 1u) << call;
        ASSERT_TRUE(result) << call;
        EXPECT_FALSE(entry.expressionClasses().knownConstant(*result)) << call;
        results.insert(*result);
    }
    EXPECT_EQ(results.size(), 1u);
}
