#include "Items.h"

#include <liborvixasm/optimiser/JumpdestRemover.h>
#include <liborvixasm/optimiser/PeepholeOptimiser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;

struct PassCase
{
    char const* name;
    AssemblyItems before;
    /// The list after one pass; equal to before when the pass is rejected.
    AssemblyItems after;
};

/// Rounds of the removal of unused tags and of passes over the whole list until one is not accepted, until a round
/// changes nothing. @returns the number of rounds that changed something.
size_t roundByRound(AssemblyItems& _items, std::set<size_t> const& _tagsReferencedFromOutside)
{
    for (size_t rounds = 0;; ++rounds)
    {
        size_t changes = JumpdestRemover(_items).optimise(_tagsReferencedFromOutside) ? 1 : 0;
        PeepholeOptimiser peephole(_items);
        while (peephole.optimise())
            ++changes;
        if (changes == 0)
            return rounds;
    }
}

} // namespace

TEST(PeepholeOptimiser, onePassOfEachMethod)
{
    std::vector<PassCase> const cases{
        {"push pop", {push(5), op(I::POP)}, {}},
        {"dup pop", {op(I::DUP3), op(I::POP)}, {}},
        {"tag push pop", {pushTag(4), op(I::POP)}, {}},
        {"deploy-time identity pop stays",
         {AssemblyItem(PushDeployTimeIdentity), op(I::POP)},
         {AssemblyItem(PushDeployTimeIdentity), op(I::POP)}},
        {"double swap", {op(I::SWAP2), op(I::SWAP2)}, {}},
        {"different swaps stay", {op(I::SWAP1), op(I::SWAP2)}, {op(I::SWAP1), op(I::SWAP2)}},
        {"binary op pop", {op(I::ADD), op(I::POP)}, {op(I::POP), op(I::POP)}},
        {"nullary op pop", {op(I::TXHASH), op(I::POP)}, {}},
        {"unary op pop", {op(I::ISZERO), op(I::POP)}, {op(I::POP)}},
        {"sload pop", {op(I::SLOAD), op(I::POP)}, {op(I::POP)}},
        {"mload pop stays", {op(I::MLOAD), op(I::POP)}, {op(I::MLOAD), op(I::POP)}},
        {"verification pop stays", {op(I::VERIFY_SIG_ECC), op(I::POP)}, {op(I::VERIFY_SIG_ECC), op(I::POP)}},
        {"unary verification pop stays", {op(I::VERIFY_BALANCE), op(I::POP)}, {op(I::VERIFY_BALANCE), op(I::POP)}},
        {"addmod pop grows and is rejected", {op(I::ADDMOD), op(I::POP)}, {op(I::ADDMOD), op(I::POP)}},
        {"double push", {push(0x1234), push(0x1234)}, {push(0x1234), op(I::DUP1)}},
        {"small double push", {push(1), push(1)}, {push(1), op(I::DUP1)}},
        {"swap comparison", {op(I::SWAP1), op(I::GT)}, {op(I::LT)}},
        {"swap signed comparison", {op(I::SWAP1), op(I::SLT)}, {op(I::SGT)}},
        {"commutative swap", {op(I::SWAP1), op(I::ADD)}, {op(I::ADD)}},
        {"non-commutative swap stays", {op(I::SWAP1), op(I::SUB)}, {op(I::SWAP1), op(I::SUB)}},
        {"conditional jump to next", {pushTag(7), op(I::JUMPI), tag(7)}, {op(I::POP), tag(7)}},
        {"jump to next", {pushTag(7), op(I::JUMP), tag(7)}, {tag(7)}},
        {"jump to another tag stays", {pushTag(7), op(I::JUMP), tag(8)}, {pushTag(7), op(I::JUMP), tag(8)}},
        {"foreign jump to own tag stays",
         {foreignPushTag(0, 7), op(I::JUMP), tag(7)},
         {foreignPushTag(0, 7), op(I::JUMP), tag(7)}},
        {"unreachable code", {op(I::JUMP), push(1), op(I::ADD), tag(3)}, {op(I::JUMP), tag(3)}},
        {"unreachable code to the end", {op(I::REVERT), push(1), op(I::JUMPI)}, {op(I::REVERT)}},
        {"terminator before tag", {op(I::JUMP), tag(3)}, {op(I::JUMP), tag(3)}},
        {"terminator at the end", {push(1), op(I::RETURN)}, {push(1), op(I::RETURN)}},
        {"conditional jump is no terminator", {op(I::JUMPI), op(I::STOP)}, {op(I::JUMPI), op(I::STOP)}},
        {"tag conjunction", {pushTag(2), push(0xFFFFFFFF), op(I::AND)}, {pushTag(2)}},
        {"tag conjunction with all ones", {pushTag(2), push(~u256(0)), op(I::AND)}, {pushTag(2)}},
        {"tag conjunction with a smaller mask stays",
         {pushTag(2), push(0xFFFFFFFE), op(I::AND)},
         {pushTag(2), push(0xFFFFFFFE), op(I::AND)}},
        {"windows do not slide back", {push(1), push(2), op(I::POP), op(I::POP)}, {push(1), op(I::POP)}},
        {"nothing to do", {push(1), op(I::DUP2), op(I::ADD)}, {push(1), op(I::DUP2), op(I::ADD)}},
    };
    for (auto const& c : cases)
    {
        AssemblyItems items = c.before;
        bool const accepted = PeepholeOptimiser(items).optimise();
        EXPECT_EQ(items, c.after) << c.name;
        EXPECT_EQ(accepted, c.before != c.after) << c.name;
    }
}

TEST(PeepholeOptimiser, replacementsCarryLocations)
{
    SourceLocation const first(1, 2, std::make_shared<std::string const>("a"));
    SourceLocation const second(3, 4, std::make_shared<std::string const>("a"));

    AssemblyItems items{AssemblyItem(I::ADD, first), AssemblyItem(I::POP, second)};
    ASSERT_TRUE(PeepholeOptimiser(items).optimise());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].location(), first);
    EXPECT_EQ(items[1].location(), first);

    items = {AssemblyItem(u256(0x1234), first), AssemblyItem(u256(0x1234), second)};
    ASSERT_TRUE(PeepholeOptimiser(items).optimise());
    EXPECT_EQ(items[1].location(), second);

    items = {AssemblyItem(I::SWAP1, first), AssemblyItem(I::LT, second)};
    ASSERT_TRUE(PeepholeOptimiser(items).optimise());
    EXPECT_TRUE(items[0].location().isEmpty());

    AssemblyItem jumpi(I::JUMPI, second);
    items = {pushTag(7), jumpi, tag(7)};
    ASSERT_TRUE(PeepholeOptimiser(items).optimise());
    EXPECT_EQ(items[0].location(), second);
}

TEST(PeepholeOptimiser, repeatedPassesReachTheFixpoint)
{
    AssemblyItems items{push(1), push(2), push(3), op(I::POP), op(I::POP), op(I::POP)};
    PeepholeOptimiser optimiser(items);
    unsigned passes = 0;
    while (optimiser.optimise())
        ++passes;
    EXPECT_EQ(passes, 3u);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(numberOfPops({op(I::POP), push(1), op(I::POP)}), 2u);
}

TEST(PeepholeOptimiser, repeatedPassesLookOnlyWhereThingsChangedAndAgreeWithFullPasses)
{
    // Nested pairs take one pass each: 2,000 of them ask for 2,000 passes of which each changes one place.
    AssemblyItems nested;
    for (unsigned i = 0; i < 2000; ++i)
        nested.push_back(push(i % 5 + 1));
    nested.insert(nested.end(), 2000, op(I::POP));
    nested.push_back(op(I::STOP));
    AssemblyItems items = nested;
    EXPECT_EQ(PeepholeOptimiser(items).optimiseRepeatedly(5000), 2000u);
    EXPECT_EQ(items, AssemblyItems{op(I::STOP)});
    items = nested;
    EXPECT_EQ(PeepholeOptimiser(items).optimiseRepeatedly(700), 700u);
    EXPECT_EQ(items.size(), nested.size() - 1400);

    // Random lists over items that every rule looks for, most with random items nested between pushes and pops so
    // that they need more passes than are made over the whole list: the passes that look only where the last one
    // changed something reach the same list, in as many passes, as passes over the whole list.
    std::vector<AssemblyItem> const alphabet{
        push(1),      push(2),     push(0xFFFFFFFF), op(I::POP),    op(I::POP),    op(I::SWAP1), op(I::SWAP2), op(I::DUP1),
        op(I::ADD),   op(I::SUB),  op(I::LT),        op(I::ISZERO), op(I::ADDMOD), op(I::MLOAD), op(I::AND),   op(I::JUMP),
        op(I::JUMPI), op(I::STOP), op(I::REVERT),    pushTag(1),    pushTag(2),    tag(1),       tag(2)};
    std::mt19937 random(7);
    unsigned deepRuns = 0;
    for (unsigned run = 0; run < 20000; ++run)
    {
        AssemblyItems list;
        auto const addRandomItems = [&](size_t _count)
        {
            for (size_t i = 0; i < _count; ++i)
                list.push_back(alphabet[random() % alphabet.size()]);
        };
        // What stands around the nest meets once the nest is gone, and may then make a window of two or three.
        std::vector<AssemblyItems> const before{
            {}, {pushTag(1), op(I::JUMPI)}, {pushTag(2), push(0xFFFFFFFF)}, {op(I::SWAP1)}, {push(1)}, {pushTag(1)}};
        std::vector<AssemblyItems> const after{{},          {tag(1)},     {op(I::AND)},         {op(I::ADD)},
                                               {op(I::LT)}, {op(I::POP)}, {op(I::JUMP), tag(1)}};
        size_t const depth = random() % 24;
        addRandomItems(random() % 12);
        AssemblyItems const& opening = before[random() % before.size()];
        list.insert(list.end(), opening.begin(), opening.end());
        for (size_t i = 0; i < depth; ++i)
            list.push_back(random() % 4 ? push(i % 3 + 1) : op(I::DUP1));
        addRandomItems(random() % 3);
        list.insert(list.end(), depth, op(I::POP));
        AssemblyItems const& closing = after[random() % after.size()];
        list.insert(list.end(), closing.begin(), closing.end());
        addRandomItems(random() % 12);
        AssemblyItems byFullPasses = list;
        PeepholeOptimiser full(byFullPasses);
        size_t fullPasses = 0;
        while (full.optimise())
            ++fullPasses;
        AssemblyItems byChangedPlaces = list;
        EXPECT_EQ(PeepholeOptimiser(byChangedPlaces).optimiseRepeatedly(1000), fullPasses);
        deepRuns += fullPasses > PeepholeOptimiser::c_wholePasses ? 1 : 0;
        ASSERT_EQ(byChangedPlaces, byFullPasses) << "run " << run;
    }
    EXPECT_GT(deepRuns, 2000u);
}

TEST(PeepholeOptimiser, rulesSayWhereTheyLengthenCode)
{
    // Every window of three items over the item kinds and all opcodes: where no item that a rule took says that a
    // rule may lengthen code there, its rewrite is plainly better. A rule that lengthens code without saying so fails
    // here, before it breaks the removal of dead jump chains that relies on the rules' word.
    AssemblyItems alphabet{push(0),
                           push(1),
                           push(0x1234),
                           push(0xFFFFFFFF),
                           push(~u256(0)),
                           pushTag(1),
                           pushTag(2),
                           foreignPushTag(0, 1),
                           tag(1),
                           tag(2),
                           AssemblyItem(PushString, 1),
                           AssemblyItem(PushSub, 0),
                           AssemblyItem(PushSubSize, 0),
                           AssemblyItem(PushProgramSize, 0),
                           AssemblyItem(PushData, 1),
                           AssemblyItem(PushLibraryIdentity, 1),
                           AssemblyItem(PushDeployTimeIdentity, 0)};
    std::vector<Instruction> saidToLengthen;
    for (auto const& [instruction, info] : c_instructionInfo)
    {
        alphabet.push_back(op(instruction));
        if (PeepholeOptimiser::mayLengthen(op(instruction)))
            saidToLengthen.push_back(instruction);
    }
    EXPECT_EQ(saidToLengthen, (std::vector<Instruction>{I::ADDMOD, I::MULMOD}));

    auto const plainlyBetter = [](AssemblyItems const& _before, AssemblyItems const& _after)
    {
        if (_after.size() != _before.size())
            return _after.size() < _before.size();
        size_t const bytesBefore = bytesRequired(_before, 3);
        size_t const bytesAfter = bytesRequired(_after, 3);
        size_t const popsBefore = numberOfPops(_before);
        size_t const popsAfter = numberOfPops(_after);
        return bytesAfter <= bytesBefore && popsAfter >= popsBefore && (bytesAfter < bytesBefore || popsAfter > popsBefore);
    };
    size_t lengthening = 0;
    size_t unsaid = 0;
    AssemblyItems window;
    for (AssemblyItem const& first : alphabet)
        for (AssemblyItem const& second : alphabet)
            for (AssemblyItem const& third : alphabet)
            {
                window = {first, second, third};
                auto const [taken, replacement] = PeepholeOptimiser::rewrite(window, 0);
                AssemblyItems const before(window.begin(), window.begin() + std::ptrdiff_t(taken));
                if (replacement == before || plainlyBetter(before, replacement))
                    continue;
                if (std::any_of(before.begin(), before.end(), PeepholeOptimiser::mayLengthen))
                    ++lengthening;
                else if (++unsaid <= 3)
                    ADD_FAILURE() << "rewritten without saying it may lengthen code: " << first << second << third;
            }
    EXPECT_EQ(unsaid, 0u);
    // ADDMOD or MULMOD before POP, and what follows it.
    EXPECT_EQ(lengthening, 2 * alphabet.size());
}

TEST(PeepholeOptimiser, roundsOverALinkedListAgreeWithRoundByRound)
{
    // Labels in inline assembly, `jump(l1) l0: sstore(0, 1) jump(l2) l1: sstore(1, 1) ...`: every other block is
    // dead and jumps into the next dead block, and the live blocks jump over them. A round takes one dead block away,
    // the live jump over it then goes to the next item and its target tag the round after.
    size_t const blocks = 400;
    AssemblyItems chain{pushTag(1), op(I::JUMP)};
    for (size_t i = 0; i < blocks; ++i)
        chain.insert(chain.end(), {tag(i), push(1), push(i), op(I::SSTORE), pushTag(i + 2), op(I::JUMP)});
    chain.insert(chain.end(), {tag(blocks), tag(blocks + 1), op(I::JUMP)});
    AssemblyItems expected;
    for (size_t i = 1; i < blocks; i += 2)
        expected.insert(expected.end(), {push(1), i == 1 ? op(I::DUP1) : push(i), op(I::SSTORE)});
    expected.push_back(op(I::JUMP));
    AssemblyItems byRounds = chain;
    EXPECT_EQ(roundByRound(byRounds, {}), blocks / 2 + 2);
    EXPECT_EQ(byRounds, expected);
    AssemblyItems items = chain;
    size_t rounds = 0;
    EXPECT_EQ(PeepholeOptimiser(items).optimiseRounds({}, 64000, &rounds), 0u);
    EXPECT_EQ(rounds, blocks / 2 + 2);
    EXPECT_EQ(items, expected);

    // Random lists over tags, jumps to them, code that ends, rules that lengthen code and pairs that need one pass
    // each, with tags that the parent pushes.
    std::vector<AssemblyItem> const alphabet{
        push(1),     push(2),      op(I::POP),  op(I::DUP1), op(I::SWAP1), op(I::ADD),          op(I::ADDMOD), op(I::SSTORE),
        op(I::JUMP), op(I::JUMPI), op(I::STOP), pushTag(0),  pushTag(1),   pushTag(2),          pushTag(3),    pushTag(4),
        tag(0),      tag(1),       tag(2),      tag(3),      tag(4),       foreignPushTag(0, 1)};
    std::mt19937 random(5);
    size_t manyRounds = 0;
    for (unsigned run = 0; run < 20000; ++run)
    {
        AssemblyItems list;
        for (size_t i = 0, length = random() % 40; i < length; ++i)
        {
            if (random() % 8 == 0)
            {
                size_t const depth = random() % 12;
                for (size_t j = 0; j < depth; ++j)
                    list.push_back(push(j % 2 + 1));
                list.insert(list.end(), depth, op(I::POP));
            }
            else if (random() % 4 == 0)
                list.insert(list.end(), {pushTag(random() % 5), op(I::JUMP), tag(random() % 5)});
            else
                list.push_back(alphabet[random() % alphabet.size()]);
        }
        std::set<size_t> outside;
        if (random() % 3 == 0)
            outside.insert(random() % 5);
        AssemblyItems byRounds = list;
        size_t const rounds = roundByRound(byRounds, outside);
        AssemblyItems linked = list;
        size_t linkedRounds = 0;
        ASSERT_EQ(PeepholeOptimiser(linked).optimiseRounds(outside, 64000, &linkedRounds), 0u) << "run " << run;
        ASSERT_EQ(linkedRounds, rounds) << "run " << run;
        ASSERT_EQ(linked, byRounds) << "run " << run;
        manyRounds += rounds > 2 ? 1 : 0;
    }
    EXPECT_GT(manyRounds, 1000u);
}
