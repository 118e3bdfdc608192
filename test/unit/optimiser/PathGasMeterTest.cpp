#include "Items.h"

#include <liborvixasm/gas/PathGasMeter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;

std::string maxGas(AssemblyItems const& _items, uint64_t _start = 0)
{
    std::ostringstream s;
    s << PathGasMeter(_items, OrvixVersion()).estimateMax(_start, std::make_shared<KnownState>());
    return s.str();
}

/// The return address of a function question, a tag that no item carries.
u256 const c_returnTag = ~u256(15);

/// The figure of the function at @a _entry as a search gives it from the state at the function's entry, with a meter of
/// its own.
std::string walkedFunctionGas(AssemblyItems const& _items, uint64_t _entry, unsigned _parameters)
{
    auto state = std::make_shared<KnownState>();
    state->feedItem(AssemblyItem(PushTag, c_returnTag), true);
    if (_parameters > 0)
        state->feedItem(AssemblyItem(swapInstruction(_parameters)), true);
    std::ostringstream s;
    s << PathGasMeter(_items, OrvixVersion()).estimateMax(_entry, state);
    return s.str();
}

std::string functionGas(PathGasMeter& _meter, uint64_t _entry, unsigned _parameters)
{
    std::ostringstream s;
    s << _meter.estimateMaxOfFunction(_entry, _parameters, c_returnTag);
    return s.str();
}

uint64_t indexOfTag(AssemblyItems const& _items, size_t _tag)
{
    return uint64_t(std::find(_items.begin(), _items.end(), tag(_tag)) - _items.begin());
}

/// Functions of one parameter as the code generator lays them out, tags 2i and 2i + 1 for the i-th: the first
/// returns its parameter, each other returns the one before it called with the parameter plus one.
AssemblyItems chainOfCalls(size_t _functions)
{
    AssemblyItems items{tag(0), op(I::DUP2), op(I::SWAP1), op(I::POP), op(I::SWAP1), op(I::JUMP)};
    for (size_t i = 1; i < _functions; ++i)
        items.insert(items.end(),
                     {tag(2 * i), push(0), pushTag(2 * i + 1), push(1), op(I::DUP4), op(I::ADD), pushTag(2 * i - 2), op(I::JUMP),
                      tag(2 * i + 1), op(I::SWAP1), op(I::POP), op(I::SWAP2), op(I::SWAP1), op(I::POP), op(I::JUMP)});
    return items;
}

/// The index of the entry tag of the i-th function of chainOfCalls.
uint64_t chainEntry(size_t _i)
{
    return _i == 0 ? 0 : 6 + 15 * (_i - 1);
}

} // namespace

TEST(PathGasMeter, pathsThroughJumps)
{
    // Pushes 3 each, ADD 3, STOP 0.
    EXPECT_EQ(maxGas({push(1), push(2), op(I::ADD), op(I::STOP), push(1)}), "9");
    EXPECT_EQ(maxGas({push(1), push(2), op(I::ADD)}), "9");
    EXPECT_EQ(maxGas({push(1), push(2)}, 1), "0");
    EXPECT_EQ(maxGas({push(1)}, 5), "0");

    AssemblyItems const loop{tag(1), push(1), pushTag(1), op(I::JUMP)};
    EXPECT_EQ(maxGas(loop), "[???]");
    EXPECT_EQ(maxGas({push(0), op(I::MLOAD), op(I::JUMP)}), "[???]");
    EXPECT_EQ(maxGas({push(0), push(0), push(0), push(0), push(0), push(0), push(0), op(I::CALL)}), "[???]");

    // Unknown condition: the larger continuation. Fall-through: 5 pushes and ADDs; jump: tag, MUL.
    AssemblyItems const branch{push(0), op(I::CALLDATALOAD), pushTag(9),  op(I::JUMPI), push(1),
                               push(1), op(I::ADD),          op(I::STOP), tag(9),       push(2),
                               push(2), op(I::MUL),          op(I::STOP)};
    // Common part 3 + 3 + 3 + 10 = 19; fall-through 9, jump 1 + 3 + 3 + 5 = 12.
    EXPECT_EQ(maxGas(branch), "31");
    AssemblyItems known = branch;
    known[0] = push(0);
    known[1] = op(I::ISZERO);
    EXPECT_EQ(maxGas(known), "31");
    known[1] = op(I::NOT);
    EXPECT_EQ(maxGas(known), "31");
    AssemblyItems zero = branch;
    zero[1] = op(I::DUP1);
    // Condition 0: only the fall-through, 3 + 3 + 3 + 10 + 9.
    EXPECT_EQ(maxGas(zero), "28");

    // A jump to a tag that no Tag item carries ends the path.
    EXPECT_EQ(maxGas({pushTag(4), op(I::JUMP)}), "11");
}

TEST(PathGasMeter, oneMeterAnswersSeveralQuestions)
{
    // The branch of pathsThroughJumps: 31 from the start, 12 from its tag at index 8. The first question queues a path
    // at the tag with 19 gas, which must not turn the second question's own start there away.
    AssemblyItems const branch{push(0), op(I::CALLDATALOAD), pushTag(9),  op(I::JUMPI), push(1),
                               push(1), op(I::ADD),          op(I::STOP), tag(9),       push(2),
                               push(2), op(I::MUL),          op(I::STOP)};
    PathGasMeter meter(branch, OrvixVersion());
    for (auto const& [start, gas] : {std::pair{0u, "31"}, std::pair{8u, "12"}, std::pair{0u, "31"}})
    {
        std::ostringstream s;
        s << meter.estimateMax(start, std::make_shared<KnownState>());
        EXPECT_EQ(s.str(), gas) << start;
    }
}

TEST(PathGasMeter, selectorTestsOfADispatcher)
{
    // Three tests of the value on the stack (DUP1, PUSH, EQ, PUSHTAG, JUMPI: 22 each when not taken, 12 before the
    // jump when taken), then STOP; the targets cost their tag and 0, 9 and 21 more.
    AssemblyItems items;
    for (size_t selector = 1; selector <= 3; ++selector)
        items = concat({items, {op(I::DUP1), push(selector), op(I::EQ), pushTag(selector), op(I::JUMPI)}});
    items.push_back(op(I::STOP));
    items = concat({items, {tag(1), op(I::STOP), tag(2), push(1), push(1), op(I::ADD), op(I::STOP)}});
    items = concat({items, {tag(3), push(1), push(1), op(I::ADD), push(1), op(I::ADD), push(1), op(I::ADD), op(I::STOP)}});
    auto figure = [&](std::optional<u256> _top, AssemblyItems const& _items)
    {
        auto state = std::make_shared<KnownState>();
        if (_top)
            state->feedItem(push(*_top), true);
        std::ostringstream s;
        s << PathGasMeter(_items, OrvixVersion()).estimateMax(0, state);
        return s.str();
    };
    struct Case
    {
        std::optional<u256> top;
        std::string gas;
    };
    for (auto const& [top, gas] : {
             Case{1, std::to_string(22 + 1)},
             Case{2, std::to_string(22 + 22 + 1 + 9)},
             Case{3, std::to_string(22 + 22 + 22 + 1 + 21)},
             Case{7, std::to_string(3 * 22)},
             // Unknown, every test may be taken: the dearest target.
             Case{std::nullopt, std::to_string(3 * 22 + 1 + 21)},
         })
        EXPECT_EQ(figure(top, items), gas) << (top ? top->str() : "unknown");
    // The tests at the very end of the items, none taken.
    EXPECT_EQ(figure(7, AssemblyItems(items.begin(), items.begin() + 15)), std::to_string(3 * 22));
    // A test against a value the state does not know (CALLVALUE, 2, for the third selector) may be taken either way.
    AssemblyItems unknownSelector = items;
    unknownSelector[11] = op(I::CALLVALUE);
    EXPECT_EQ(figure(7, unknownSelector), std::to_string(2 * 22 + 21 + 1 + 21));
}

TEST(PathGasMeter, selectorTestInOneStepLeavesTheClassesOfTheWalk)
{
    // A JUMPDEST before each JUMPI hides the selector tests from the one-step pricing and adds no class, so the walk
    // over the hidden tests must leave the store of classes as the one step does, numbers included. The third test
    // compares with CALLVALUE, which the state cannot decide. No item pushes 1, so that the question whether a
    // condition of 0 is non-zero is what adds the class of 1. With the push first, the tests are read as the optimiser
    // leaves the first.
    auto dispatcher = [](bool _hidden, bool _pushFirst)
    {
        AssemblyItems items;
        for (size_t selector = 2; selector <= 5; ++selector)
        {
            AssemblyItem const pushed = selector == 4 ? op(I::CALLVALUE) : push(selector);
            items = concat({items,
                            _pushFirst ? AssemblyItems{pushed, op(I::DUP2)} : AssemblyItems{op(I::DUP1), pushed},
                            {op(I::EQ), pushTag(selector)}});
            if (_hidden)
                items.push_back(op(I::JUMPDEST));
            items.push_back(op(I::JUMPI));
        }
        items.push_back(op(I::STOP));
        for (size_t selector = 2; selector <= 5; ++selector)
            items = concat({items, {tag(selector), push(selector), op(I::SLOAD), op(I::STOP)}});
        return items;
    };
    auto classesAfter = [](AssemblyItems const& _items, std::optional<u256> _top)
    {
        auto state = std::make_shared<KnownState>();
        if (_top)
            state->feedItem(push(*_top), true);
        // The meter's states share the store of the state they are copied from.
        PathGasMeter(_items, OrvixVersion()).estimateMax(0, state);
        std::vector<std::string> classes;
        ExpressionClasses const& store = state->expressionClasses();
        for (ExpressionClasses::Id id = 0; id < store.size(); ++id)
            classes.push_back(store.fullDAGToString(id));
        return classes;
    };
    for (bool pushFirst : {false, true})
    {
        AssemblyItems const tests = dispatcher(false, pushFirst);
        AssemblyItems const hidden = dispatcher(true, pushFirst);
        for (std::optional<u256> top : {std::optional<u256>(9), std::optional<u256>(3), std::optional<u256>()})
            EXPECT_EQ(classesAfter(tests, top), classesAfter(hidden, top))
                << (top ? top->str() : "unknown") << (pushFirst ? ", push first" : "");
    }
}

TEST(PathGasMeter, callsShareTheWalkThroughTheSelectorTests)
{
    // A dispatcher as the code generator makes it: the free memory pointer is stored, the selector read from the call
    // data, then one test a function, the first as the optimiser leaves it. The selectors 0x40 and 0x80 are constants
    // of the code before the tests, 0x1234 is pushed by the function of 0x41, and the functions of 0x40, 0x41 and
    // 0x80 read memory through the free memory pointer, priced only while the state knows it. The function of 0x1234
    // holds enough branches for the first search to give up and the second to answer.
    std::vector<u256> const selectors{3, 0x40, 0x41, 0x80, 0x1234};
    AssemblyItems items{push(0x80), push(0x40), op(I::MSTORE), push(0), op(I::CALLDATALOAD)};
    for (size_t i = 0; i < selectors.size(); ++i)
        items = concat({items,
                        i == 0 ? AssemblyItems{push(selectors[i]), op(I::DUP2)} : AssemblyItems{op(I::DUP1), push(selectors[i])},
                        {op(I::EQ), pushTag(i + 1), op(I::JUMPI)}});
    items = concat({items, {push(1), push(0), op(I::SSTORE), op(I::STOP)}});
    AssemblyItems const readThroughPointer{push(0x40), op(I::MLOAD), push(0x100), op(I::ADD), op(I::MLOAD), op(I::STOP)};
    items = concat({items, {tag(1), push(2), push(0), op(I::SSTORE), op(I::STOP)}});
    items = concat({items, {tag(2)}, readThroughPointer});
    items = concat({items, {tag(3), push(0x1234), push(1), op(I::SSTORE)}, readThroughPointer});
    items = concat({items, {tag(4)}, readThroughPointer});
    items = concat({items, {tag(5)}});
    for (size_t i = 0; i < 70; ++i)
    {
        size_t const body = 2 * i + 101;
        size_t const join = 2 * i + 102;
        items = concat(
            {items,
             {push(0x20), op(I::CALLDATALOAD), push(i), op(I::EQ), op(I::ISZERO), pushTag(join), op(I::JUMPI), push(1),
              pushTag(body), op(I::JUMPI), op(I::INVALID), tag(body), push(1), op(I::ADD), push(1), op(I::POP), tag(join)}});
    }
    items.push_back(op(I::STOP));

    // The call's selector is the word the dispatcher reads.
    auto prepare = [](KnownState& _state, u256 const& _selector)
    {
        ExpressionClasses& classes = _state.expressionClasses();
        classes.forceEqual(classes.find(push(_selector)), op(I::CALLDATALOAD), {classes.find(push(0))});
    };
    auto oneByOne = [&](std::vector<u256> const& _calls)
    {
        std::vector<std::string> figures;
        PathGasMeter meter(items, OrvixVersion());
        for (u256 const& selector : _calls)
        {
            auto state = std::make_shared<KnownState>();
            prepare(*state, selector);
            std::ostringstream s;
            s << meter.estimateMax(0, state);
            figures.push_back(s.str());
        }
        return figures;
    };
    auto together = [&](std::vector<u256> const& _calls)
    {
        std::vector<std::string> figures;
        for (GasMeter::GasConsumption const& gas : PathGasMeter(items, OrvixVersion()).estimateMaxOfCalls(_calls, prepare))
        {
            std::ostringstream s;
            s << gas;
            figures.push_back(s.str());
        }
        return figures;
    };
    std::vector<std::string> const figures = oneByOne(selectors);
    // The code before the tests costs 3 + 3 + 12 (the store and three words of memory) + 3 + 3, a test 22, taken or
    // not, and the function of 3 its tag and a first store.
    EXPECT_EQ(figures[0], std::to_string(24 + 22 + 1 + 20006));
    for (size_t i = 1; i < figures.size(); ++i)
        EXPECT_NE(figures[i], "[???]") << selectors[i];
    // In the order of the tests, backwards, with repeats, with selectors that no test has (to the fallback), and
    // first a selector that the code before the tests pushes, or that a folded comparison gives.
    for (std::vector<u256> const& calls :
         {selectors, std::vector<u256>(selectors.rbegin(), selectors.rend()), std::vector<u256>{0x41, 0x41, 3, 0x80, 7},
          std::vector<u256>{3, 0x41, 7, 0x1234}, std::vector<u256>{0x40, 0x41, 0x80}, std::vector<u256>{1, 3, 0x41}})
    {
        std::ostringstream order;
        for (u256 const& selector : calls)
            order << selector << " ";
        EXPECT_EQ(together(calls), oneByOne(calls)) << order.str();
    }
}

TEST(PathGasMeter, sharedWalkLeavesAnUnseenTopUnseen)
{
    // The code starts with a selector test of an unseen stack element, in both forms: its comparison is undecided, so
    // both ways are priced, and the dearer one, falling through to a first store, gives the figure.
    auto prepare = [](KnownState& _state, u256 const& _selector)
    {
        ExpressionClasses& classes = _state.expressionClasses();
        classes.forceEqual(classes.find(push(_selector)), op(I::CALLDATALOAD), {classes.find(push(0))});
    };
    for (auto const& [form, test] : {std::pair{"DUP1 PUSH", AssemblyItems{op(I::DUP1), push(5)}},
                                     std::pair{"PUSH DUP2", AssemblyItems{push(5), op(I::DUP2)}}})
    {
        AssemblyItems const items = concat(
            {test, {op(I::EQ), pushTag(1), op(I::JUMPI), push(1), push(0), op(I::SSTORE), op(I::STOP), tag(1), op(I::STOP)}});
        // The second call goes on from the walk that the first left; 5 is the selector of the test.
        for (std::vector<u256> const& calls : {std::vector<u256>{7, 8}, std::vector<u256>{5, 6}})
        {
            std::vector<GasMeter::GasConsumption> const shared =
                PathGasMeter(items, OrvixVersion()).estimateMaxOfCalls(calls, prepare);
            ASSERT_EQ(shared.size(), calls.size());
            for (size_t i = 0; i < calls.size(); ++i)
            {
                auto state = std::make_shared<KnownState>();
                prepare(*state, calls[i]);
                std::ostringstream own;
                std::ostringstream together;
                own << PathGasMeter(items, OrvixVersion()).estimateMax(0, state);
                together << shared[i];
                EXPECT_EQ(own.str(), std::to_string(22 + 20006));
                EXPECT_EQ(together.str(), own.str()) << form << ", selector " << calls[i];
            }
        }
    }
}

TEST(PathGasMeter, manyEqualBranchesGiveUp)
{
    // Twenty diamonds with equally priced sides (the JUMPDEST pays for the other side's tag): about 2^20 paths, more
    // than the meter follows.
    AssemblyItems items;
    for (size_t i = 0; i < 20; ++i)
    {
        size_t const join = 2 * i + 1;
        size_t const side = 2 * i + 2;
        items = concat({items,
                        {push(0), op(I::CALLDATALOAD), pushTag(side), op(I::JUMPI), op(I::JUMPDEST), push(1), op(I::POP),
                         pushTag(join), op(I::JUMP), tag(side), push(1), op(I::POP), pushTag(join), op(I::JUMP), tag(join)}});
    }
    items.push_back(op(I::STOP));
    EXPECT_EQ(maxGas(items), "[???]");
    // Three diamonds are few paths: the common part 19 and a side 17 plus the join tag 1, each.
    items.erase(items.begin() + 3 * 15, items.end());
    items.push_back(op(I::STOP));
    EXPECT_EQ(maxGas(items), std::to_string(3 * (19 + 17 + 1)));
}

TEST(PathGasMeter, branchesPastTheStepBound)
{
    // Enough conditional blocks in a row for the search from the largest index to pass its bound. Each is entered
    // through a jump that is always taken (an index check), so its body lies before the join of the two sides, and
    // the body counts itself on the stack. Each block: the test 3 * 6 + 10, the check 3 + 3 + 10, the body's tag 1,
    // the count and two pushes and pops 16, the join 1.
    size_t const blocks = 70;
    AssemblyItems items{push(0)};
    for (size_t i = 0; i < blocks; ++i)
    {
        size_t const body = 2 * i + 1;
        size_t const join = 2 * i + 2;
        items = concat({items,
                        {push(0), op(I::CALLDATALOAD), push(i), op(I::EQ), op(I::ISZERO), pushTag(join), op(I::JUMPI), push(1),
                         pushTag(body), op(I::JUMPI), op(I::INVALID), tag(body), push(1), op(I::ADD), push(1), op(I::POP),
                         push(1), op(I::POP), tag(join)}});
    }
    // Only the path through every body goes on to the last part, so the first search does not reach it before its
    // bound: what the last part holds, a loop or a jump to an unknown target, is for the second search to find.
    AssemblyItems const ifEveryBody{op(I::DUP1), push(blocks), op(I::EQ), pushTag(0), op(I::JUMPI), op(I::STOP), tag(0)};
    struct Case
    {
        AssemblyItems end;
        std::string gas;
    };
    for (auto const& [end, gas] : {
             Case{{op(I::STOP)}, std::to_string(3 + blocks * (28 + 16 + 1 + 16 + 1))},
             Case{concat({ifEveryBody, {pushTag(0), op(I::JUMP)}}), "[???]"},
             Case{concat({ifEveryBody, {push(0), op(I::MLOAD), op(I::JUMP)}}), "[???]"},
         })
        EXPECT_EQ(maxGas(concat({items, end})), gas);

    // A function called from both sides of a branch returns to both: the side that reaches it with more gas must not
    // stand for the other, whose return leads to a store.
    AssemblyItems const sharedFunction{push(0),       op(I::CALLDATALOAD), pushTag(1001), op(I::JUMPI),  pushTag(1002),
                                       pushTag(1000), op(I::JUMP),         tag(1002),     push(1),       push(0),
                                       op(I::SSTORE), op(I::STOP),         tag(1001),     push(1),       op(I::POP),
                                       push(1),       op(I::POP),          pushTag(1003), pushTag(1000), op(I::JUMP),
                                       tag(1003),     op(I::STOP),         tag(1000),     op(I::JUMP)};
    unsigned long const alone = std::stoul(maxGas(concat({{push(0)}, sharedFunction})));
    unsigned long const afterBlocks = std::stoul(maxGas(concat({items, sharedFunction})));
    EXPECT_GT(alone, 20000u);
    // The second search takes the larger gas at the function's entry for both returns: the other side's 11 more.
    EXPECT_EQ(afterBlocks, blocks * (28 + 16 + 1 + 16 + 1) + alone + 11);
}

TEST(PathGasMeter, knowsALimitedNumberOfStorageWords)
{
    // Slot 0 is written, then other slots, then slot 0 again with a non-zero value: the second write to slot 0 is a
    // reset (5000) while the state still knows its content, a first write (20000) once it had to forget it.
    auto run = [](unsigned _otherSlots)
    {
        AssemblyItems items;
        for (unsigned slot = 0; slot <= _otherSlots; ++slot)
            items = concat({items, {push(1), push(slot), op(I::SSTORE)}});
        return concat({items, {push(2), push(0), op(I::SSTORE)}});
    };
    // Pushes 6 and the first write of every other slot 20000 a store.
    auto expected = [](unsigned _otherSlots, unsigned _last) { return std::to_string(20006 * (_otherSlots + 1) + 6 + _last); };
    unsigned const limit = unsigned(GasMeter::c_maxKnownWords);
    EXPECT_EQ(maxGas(run(limit - 1)), expected(limit - 1, 5000));
    EXPECT_EQ(maxGas(run(limit)), expected(limit, 20000));
}

TEST(PathGasMeter, functionQuestionsGiveTheFiguresOfTheWalk)
{
    // A function's figure from one meter that prices each state-free stretch once is the figure of the search with a
    // meter of its own, whatever the order of the questions.
    // The first function costs its tag 1, DUP2 3, SWAP1 3, POP 2, SWAP1 3 and JUMP 8; each other one 49 more: the
    // call (tag, four pushes, DUP4, ADD, JUMP) 27 and the return (tag, SWAP1, POP, SWAP2, SWAP1, POP, JUMP) 22.
    AssemblyItems const chain = chainOfCalls(6);
    for (bool const ascending : {true, false})
    {
        PathGasMeter meter(chain, OrvixVersion());
        for (size_t k = 0; k < 6; ++k)
        {
            size_t const i = ascending ? k : 5 - k;
            uint64_t const entry = chainEntry(i);
            EXPECT_EQ(chain[entry], tag(2 * i));
            EXPECT_EQ(functionGas(meter, entry, 1), std::to_string(20 + 49 * i)) << i;
            EXPECT_EQ(walkedFunctionGas(chain, entry, 1), std::to_string(20 + 49 * i)) << i;
        }
        // From the stretches alone, each item priced once for all the questions: a meter that searched each function
        // on its own, or priced its stretches again for each question, would give the same figures in n squared.
        EXPECT_EQ(meter.functionSearchesMade(), 0u);
        EXPECT_EQ(meter.stretchItemsPriced(), chain.size());
    }

    // Functions of their own, tags from 100: h(x) returns x; twice(x) calls h twice, which passes h's tag twice on one
    // path, a loop to the search; self(x) calls itself; apply(p, x) jumps to the function p, unknown when asked on its
    // own, and viaApply(x) calls apply with h; branching(x) tests x, stored(x) stores it in memory; lost(x) jumps to a
    // tag that no item carries, which ends the path there; and the chain above calls through all but two of them.
    AssemblyItems const h{tag(100), op(I::SWAP1), op(I::JUMP)};
    AssemblyItems const twice{tag(101),    pushTag(102), op(I::DUP2),  pushTag(100), op(I::JUMP),
                              tag(102),    op(I::POP),   pushTag(103), op(I::DUP2),  pushTag(100),
                              op(I::JUMP), tag(103),     op(I::POP),   op(I::SWAP1), op(I::JUMP)};
    AssemblyItems const self{tag(104), pushTag(105), op(I::DUP2),  pushTag(104), op(I::JUMP),
                             tag(105), op(I::POP),   op(I::SWAP1), op(I::JUMP)};
    AssemblyItems const apply{tag(106), pushTag(107), op(I::SWAP1), op(I::DUP3),  op(I::JUMP),
                              tag(107), op(I::SWAP1), op(I::POP),   op(I::SWAP1), op(I::JUMP)};
    AssemblyItems const viaApply{tag(108),    pushTag(109), pushTag(100), op(I::DUP3),  pushTag(106),
                                 op(I::JUMP), tag(109),     op(I::POP),   op(I::SWAP1), op(I::JUMP)};
    AssemblyItems const branching{tag(110), op(I::DUP1), pushTag(111), op(I::JUMPI), tag(111), op(I::SWAP1), op(I::JUMP)};
    AssemblyItems const stored{tag(112), op(I::DUP1), push(0), op(I::MSTORE), op(I::SWAP1), op(I::JUMP)};
    AssemblyItems const lost{tag(113), pushTag(99), op(I::JUMP)};
    // The callers, after the chain's last function's tags: each calls one of the functions above with the parameter
    // and returns what it returns.
    AssemblyItems callers;
    for (size_t const callee : {100, 101, 104, 108, 110, 112, 113})
        callers = concat({callers,
                          {tag(200 + callee), pushTag(400 + callee), op(I::DUP2), pushTag(callee), op(I::JUMP), tag(400 + callee),
                           op(I::SWAP1), op(I::POP), op(I::SWAP1), op(I::JUMP)}});
    AssemblyItems const items = concat({chainOfCalls(3), h, twice, self, apply, viaApply, branching, stored, lost, callers});
    std::vector<std::pair<size_t, unsigned>> questions{{0, 1},   {4, 1},   {100, 1}, {101, 1}, {104, 1},
                                                       {106, 2}, {108, 1}, {110, 1}, {112, 1}, {113, 1}};
    for (size_t const callee : {100, 101, 104, 108, 110, 112, 113})
        questions.emplace_back(200 + callee, 1);
    for (bool const reversed : {false, true})
    {
        PathGasMeter meter(items, OrvixVersion());
        for (size_t k = 0; k < questions.size(); ++k)
        {
            auto const [function, parameters] = questions[reversed ? questions.size() - 1 - k : k];
            uint64_t const entry = indexOfTag(items, function);
            ASSERT_LT(entry, items.size());
            EXPECT_EQ(functionGas(meter, entry, parameters), walkedFunctionGas(items, entry, parameters)) << function;
        }
    }
    // What the cases are meant to show.
    PathGasMeter meter(items, OrvixVersion());
    EXPECT_EQ(functionGas(meter, indexOfTag(items, 101), 1), "[???]");
    EXPECT_EQ(functionGas(meter, indexOfTag(items, 104), 1), "[???]");
    EXPECT_EQ(functionGas(meter, indexOfTag(items, 106), 2), "[???]");
    EXPECT_NE(functionGas(meter, indexOfTag(items, 308), 1), "[???]");
    EXPECT_NE(functionGas(meter, indexOfTag(items, 310), 1), "[???]");
    EXPECT_NE(functionGas(meter, indexOfTag(items, 312), 1), "[???]");
    // lost ends at its jump: its tag, the push and the jump.
    EXPECT_EQ(functionGas(meter, indexOfTag(items, 113), 1), std::to_string(1 + 3 + 8));
}

TEST(PathGasMeter, longCallChainsKeepTheBoundsOfTheSearch)
{
    // Deeper than the stretches nest, asked from the top: the figure of the walk. A chain of n functions walks n - 1
    // calls and n returns, each a jump, and the search follows a path at the start and one at each jump: past
    // c_maxPaths, infinite.
    size_t const deep = 3 * 2000;
    AssemblyItems const chain = chainOfCalls(deep);
    PathGasMeter meter(chain, OrvixVersion());
    uint64_t const top = chainEntry(deep - 1);
    EXPECT_EQ(functionGas(meter, top, 1), std::to_string(20 + 49 * (deep - 1)));
    EXPECT_EQ(walkedFunctionGas(chain, top, 1), std::to_string(20 + 49 * (deep - 1)));

    size_t const limit = PathGasMeter::c_maxPaths / 2;
    AssemblyItems const longChain = chainOfCalls(limit + 1);
    PathGasMeter longMeter(longChain, OrvixVersion());
    for (size_t i = 0; i <= limit; i += 1000)
        functionGas(longMeter, chainEntry(i), 1);
    // 2 (limit - 1) + 1 jumps, one path fewer than the bound, and 2 limit + 1, the bound's.
    for (size_t const i : {limit - 1, limit})
    {
        uint64_t const entry = chainEntry(i);
        std::string const walked = walkedFunctionGas(longChain, entry, 1);
        EXPECT_EQ(functionGas(longMeter, entry, 1), walked) << i;
        EXPECT_EQ(walked == "[???]", i == limit) << i;
    }
}
