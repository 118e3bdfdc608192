/*
 * Feeds short instruction sequences to KnownState and checks what it then knows of the stack,
 * storage, memory and tags. Values are ids of expression classes, which mean the same in two
 * states only if both use one ExpressionClasses object; tests that join or compare states
 * therefore hand the same object to each. The order of the items matters, because stores and calls
 * can make a state forget what it learned before. Joining narrows the state it is called on to
 * what it shares with the other, so tests that still need the original join a copy.
 */
#include "Items.h"

#include <liborvixasm/optimiser/KnownState.h>

#include <libcore/FixedHash.h>
#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;
using Id = ExpressionClasses::Id;

void feed(KnownState& _state, AssemblyItems const& _items)
{
    for (auto const& item : _items)
        _state.feedItem(item, true);
}

// Null if the top element is not known to be a constant, so callers check the pointer before they
// read through it.
u256 const* top(KnownState& _state)
{
    return _state.expressionClasses().knownConstant(_state.relativeStackElement(0));
}

} // namespace

TEST(KnownState, storageWrites)
{
    KnownState state;
    feed(state, {push(1), push(0)});
    // SSTORE takes the slot from the top of the stack and the value from below it, so this writes
    // 1 to slot 0.
    auto const first = state.feedItem(op(I::SSTORE), true);
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(first.target, KnownState::StoreOperation::Storage);
    EXPECT_EQ(first.sequenceNumber, 2u);
    EXPECT_EQ(state.sequenceNumber(), 3u);
    feed(state, {push(1), push(0)});
    // Writing the value that a slot is known to hold already changes nothing: no store is reported
    // and the sequence number stays at 3.
    EXPECT_FALSE(state.feedItem(op(I::SSTORE), true).isValid());
    EXPECT_EQ(state.sequenceNumber(), 3u);

    // Slot 1 is known to differ from slot 0; slot x cannot be told apart.
    feed(state, {push(5), push(1), op(I::SSTORE)});
    EXPECT_EQ(state.storageContent().size(), 2u);
    // SWAP1 lifts x, the word loaded from call data offset 3, above the 9, so 9 is stored at x. As
    // x may be 0 or 1, both older entries go and only that of x is left.
    feed(state, {push(3), op(I::CALLDATALOAD), push(9), op(I::SWAP1), op(I::SSTORE)});
    EXPECT_EQ(state.storageContent().size(), 1u);

    // Slot 0 was forgotten with the store to x, so the load gets a class without a constant. A
    // second load finds the same class, as nothing was written in between.
    feed(state, {push(0), op(I::SLOAD)});
    Id const load = state.relativeStackElement(0);
    EXPECT_FALSE(state.expressionClasses().knownConstant(load));
    feed(state, {push(0), op(I::SLOAD)});
    EXPECT_EQ(state.relativeStackElement(0), load);
    // CALL takes seven operands. The called code may change storage, so all slots are forgotten
    // and the next load of slot 0 must not get the class of the earlier one.
    feed(state, {push(0), push(0), push(0), push(0), push(0), push(0), push(0), op(I::CALL), op(I::POP)});
    EXPECT_TRUE(state.storageContent().empty());
    feed(state, {push(0), op(I::SLOAD)});
    EXPECT_NE(state.relativeStackElement(0), load);
}

TEST(KnownState, storageWritesKeepSlotsOfTheSameValue)
{
    KnownState state;
    ExpressionClasses& classes = state.expressionClasses();
    // Two slots x and y that cannot be told apart.
    feed(state, {push(5), push(0), op(I::CALLDATALOAD), op(I::SSTORE), push(5), push(32), op(I::CALLDATALOAD), op(I::SSTORE)});
    // Whether or not y is x, slot x holds 5 after the second store, so its entry may stay.
    EXPECT_EQ(state.storageContent().size(), 2u);
    // The slots were compared although x kept its value anyway: the question is asked of every entry.
    Id const x = classes.find(op(I::CALLDATALOAD), {classes.find(push(0))});
    Id const y = classes.find(op(I::CALLDATALOAD), {classes.find(push(32))});
    // Taken after both lookups, so that only a class made by the comparison itself could change
    // the size.
    size_t const size = classes.size();
    EXPECT_FALSE(classes.knownToBeDifferent(x, y));
    EXPECT_EQ(classes.size(), size);

    // Now the value differs: the third slot may be x or y, so neither can still be trusted to hold
    // 5, and only the new entry remains.
    feed(state, {push(6), push(64), op(I::CALLDATALOAD), op(I::SSTORE)});
    EXPECT_EQ(state.storageContent().size(), 1u);
}

TEST(KnownState, memoryWritesForgetOverlappingWords)
{
    // The second store writes 8, or the same 7 again: an overlapping word changes either way.
    for (unsigned const second : {8u, 7u})
        for (auto const& [offset, kept] : std::vector<std::pair<unsigned, bool>>{{32, true}, {31, false}, {16, false}})
        {
            KnownState state;
            // The second store covers bytes 0 to 31. A word at 32 starts just behind it, one at 31
            // shares a single byte, and one at 16 shares sixteen. Storing 7 again does not help:
            // with 7 at offset 16 and then at 0, the word at 16 reads as 7 * 2^128 + 7.
            feed(state, {push(7), push(offset), op(I::MSTORE), push(second), push(0), op(I::MSTORE), push(offset), op(I::MLOAD)});
            u256 const* value = top(state);
            EXPECT_EQ(value && *value == 7, kept) << offset << " " << second;
        }
    KnownState state;
    unsigned const sequenceNumber = state.sequenceNumber();
    feed(state, {push(0), push(0), push(0), push(0), push(0), push(0), push(0), op(I::CALL)});
    // Only the advance is checked, against the number read before the call.
    EXPECT_EQ(state.sequenceNumber(), sequenceNumber + 2);
}

TEST(KnownState, keccakOfKnownMemory)
{
    KnownState state;
    // KECCAK256 takes the offset from the top and the length from below it: 32 bytes from 0x40,
    // just the word stored before.
    feed(state, {push(0x1234), push(0x40), op(I::MSTORE), push(32), push(0x40), op(I::KECCAK256)});
    ASSERT_TRUE(top(state));
    EXPECT_EQ(*top(state), u256(keccak256(toBigEndian(u256(0x1234)))));

    // Nothing is known of memory at 0x80, but a hash of no bytes does not depend on it.
    feed(state, {push(0), push(0x80), op(I::KECCAK256)});
    ASSERT_TRUE(top(state));
    EXPECT_EQ(*top(state), u256(keccak256(bytes())));

    feed(state, {push(20), push(0x40), op(I::KECCAK256)});
    ASSERT_TRUE(top(state));
    bytes twenty = toBigEndian(u256(0x1234));
    // Words lie in memory with the high-order byte first, so the first 20 bytes are hashed, not
    // the last ones that hold 0x1234.
    twenty.resize(20);
    EXPECT_EQ(*top(state), u256(keccak256(twenty)));

    // Up to 128 known bytes are hashed at compile time, not more.
    KnownState known;
    bytes words;
    // Five words make 160 known bytes, so that hashing 129 of them can fail only because of the
    // length, not because a byte is unknown.
    for (unsigned offset = 0; offset < 160; offset += 32)
    {
        feed(known, {push(offset + 1), push(offset), op(I::MSTORE)});
        words += toBigEndian(u256(offset + 1));
    }
    feed(known, {push(128), push(0), op(I::KECCAK256)});
    ASSERT_TRUE(top(known));
    EXPECT_EQ(*top(known), u256(keccak256(bytes(words.begin(), words.begin() + 128))));
    feed(known, {push(129), push(0), op(I::KECCAK256)});
    EXPECT_FALSE(top(known));

    feed(state, {push(129), push(0x40), op(I::KECCAK256)});
    EXPECT_FALSE(top(state));
    // Here the length itself is unknown, as it comes from call data.
    feed(state, {push(0), op(I::CALLDATALOAD), push(0x40), op(I::KECCAK256)});
    EXPECT_FALSE(top(state));
}

TEST(KnownState, stackHeightsAndPlaceholders)
{
    KnownState state;
    // Popping from an empty stack is allowed: the height goes below zero, meaning that an element
    // from before the start was used.
    state.feedItem(op(I::POP));
    EXPECT_EQ(state.stackHeight(), -1);
    EXPECT_TRUE(state.stackElements().empty());
    // The copied element at height -1 was never pushed, so it gets a class that stands for
    // whatever was there, and the copy at height 0 shares it.
    state.feedItem(op(I::DUP1));
    EXPECT_EQ(state.stackHeight(), 0);
    EXPECT_EQ(state.relativeStackElement(0), state.stackElement(-1, SourceLocation()));
    // The height is kept as a u256, where -1 wraps around to 2^256 - 1.
    EXPECT_EQ(state.expressionClasses().representative(state.relativeStackElement(0)).item->data(), u256(0) - 1);
}

TEST(KnownState, joiningStates)
{
    auto classes = std::make_shared<ExpressionClasses>();
    KnownState high(classes);
    KnownState low(classes);
    // high: 1 2 tag3 7 tag8 (height 5); low: tag4 7 9 (height 3); aligned at the top.
    feed(high, {push(1), push(2), pushTag(3), push(7), pushTag(8)});
    feed(low, {pushTag(4), push(7), push(9)});
    // Heights 5, 4 and 3 of high meet 3, 2 and 1 of low. Tag 8 and 9 disagree and are dropped, 7
    // stays at height 2, and tags 3 and 4 become a union at height 1. The 1 and 2 of high have no
    // counterpart and go.
    high.reduceToCommonKnowledge(low, true);
    EXPECT_EQ(high.stackHeight(), 3);
    auto const& elements = high.stackElements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(high.tagsInExpression(elements.at(1)), (std::set<u256>{3, 4}));
    EXPECT_EQ(*classes->knownConstant(elements.at(2)), 7);

    // Equal relative stacks at different heights are equal states.
    KnownState c(classes);
    KnownState d(classes);
    feed(c, {op(I::POP), op(I::POP), push(1)});
    feed(d, {push(1)});
    EXPECT_EQ(c.stackHeight(), -1);
    EXPECT_TRUE(c == d);
    d.feedItem(push(2));
    EXPECT_FALSE(c == d);
    c.feedItem(push(2));
    EXPECT_TRUE(c == d);
}

TEST(KnownState, knowingAllOfAnotherIsAJoinThatChangesNothing)
{
    struct Case
    {
        char const* name;
        AssemblyItems state;
        AssemblyItems other;
        // Also tells whether joining state with other must give a state equal to other.
        bool knowsAll;
    };
    std::vector<Case> const cases{
        {"same items", {push(1), push(2)}, {push(1), push(2)}, true},
        {"more below and above the other's elements", {push(9), push(1), push(2)}, {push(1), push(2)}, true},
        {"other lower, aligned at the top", {push(2)}, {op(I::POP), push(2)}, true},
        {"other knows an element lost here", {op(I::POP), push(2)}, {push(7), push(2)}, false},
        {"another class at the same place", {push(1), push(3)}, {push(1), push(2)}, false},
        {"another tag at the same place", {pushTag(3)}, {pushTag(4)}, false},
        {"more storage words",
         {push(1), push(0), op(I::SSTORE), push(2), push(1), op(I::SSTORE)},
         {push(1), push(0), op(I::SSTORE)},
         true},
        {"another storage value", {push(1), push(0), op(I::SSTORE)}, {push(3), push(0), op(I::SSTORE)}, false},
        {"a storage word not known here", {}, {push(3), push(0), op(I::SSTORE)}, false},
        {"a memory word not known here",
         {push(1), push(0), op(I::MSTORE)},
         {push(1), push(0), op(I::MSTORE), push(2), push(32), op(I::MSTORE)},
         false},
    };
    for (Case const& test : cases)
    {
        // Made anew for each case, so that the class count below is not affected by earlier cases.
        auto classes = std::make_shared<ExpressionClasses>();
        KnownState state(classes);
        KnownState other(classes);
        feed(state, test.state);
        feed(other, test.other);
        // Asked before the join, which changes state.
        EXPECT_EQ(state.knowsAllOf(other), test.knowsAll) << test.name;
        // The join leaves the other's knowledge exactly when this state knew all of it, and then makes no class.
        size_t const classCount = classes->size();
        state.reduceToCommonKnowledge(other, true);
        EXPECT_EQ(state == other, test.knowsAll) << test.name;
        if (test.knowsAll)
        {
            EXPECT_EQ(classes->size(), classCount) << test.name;
        }
    }
}

TEST(KnownState, tagUnionsAreKnownOnTheirOwnWay)
{
    auto classes = std::make_shared<ExpressionClasses>();
    KnownState tag5(classes);
    feed(tag5, {pushTag(5)});
    // Takes the state by value, so the argument keeps its stack. The copy gets tag 3 on top and is
    // joined with a state that has tag 4 there, which leaves the union of both as its top element.
    auto unionOf3And4 = [&](KnownState _state)
    {
        KnownState tag4(classes);
        feed(tag4, {pushTag(4)});
        feed(_state, {pushTag(3)});
        _state.reduceToCommonKnowledge(tag4, false);
        return _state;
    };

    // Two copies that part make their own union of one set; neither knows the other's, nor does their original.
    KnownState start(classes);
    KnownState tag2(classes);
    feed(start, {pushTag(1)});
    feed(tag2, {pushTag(2)});
    start.reduceToCommonKnowledge(tag2, false);
    ASSERT_EQ(start.tagsInExpression(start.relativeStackElement(0)), (std::set<u256>{1, 2}));
    KnownState left = unionOf3And4(start);
    KnownState right = unionOf3And4(start);
    Id const leftUnion = left.relativeStackElement(0);
    Id const rightUnion = right.relativeStackElement(0);
    EXPECT_NE(leftUnion, rightUnion);
    EXPECT_EQ(left.tagsInExpression(leftUnion), (std::set<u256>{3, 4}));
    EXPECT_TRUE(right.tagsInExpression(leftUnion).empty());
    EXPECT_TRUE(start.copy()->tagsInExpression(leftUnion).empty());

    // A copy knows what its original knew: it finds the same union again and widens it.
    KnownState later = *left.copy();
    KnownState again = unionOf3And4(later);
    EXPECT_EQ(again.relativeStackElement(0), leftUnion);
    // Widening gives a new class that again knows but left does not, although the union it grew
    // from came from left.
    again.reduceToCommonKnowledge(tag5, false);
    EXPECT_EQ(again.tagsInExpression(again.relativeStackElement(0)), (std::set<u256>{3, 4, 5}));
    EXPECT_TRUE(left.tagsInExpression(again.relativeStackElement(0)).empty());

    KnownState cleared = *left.copy();
    // What left still has on its stack is a tag union, so dropping the unions empties the stack.
    cleared.clearTagUnions();
    EXPECT_TRUE(cleared.stackElements().empty());
}

TEST(KnownState, copiesShareDeepStacks)
{
    // Heights 1 to n hold the constants 0 to n - 1.
    unsigned const n = 200000;
    auto classes = std::make_shared<ExpressionClasses>();
    auto deep = std::make_shared<KnownState>(classes);
    for (unsigned i = 0; i < n; ++i)
        deep->feedItem(push(i), true);
    // Reads through the pointer unchecked, so it may be used only at heights that hold constants;
    // the top of changed, a tag, is not one.
    auto valueAt = [&](KnownState& _state, int _height) { return *classes->knownConstant(_state.stackElement(_height, {})); };

    // Changing a copy near its top leaves the original as it was.
    KnownState changed = *deep;
    // SWAP16 exchanges height n, holding n - 1, with height n - 16, holding n - 17. The pop and
    // push then replace the n - 17 on top by a tag, so changed differs from deep at exactly two
    // heights.
    feed(changed, {op(I::SWAP16), op(I::POP), pushTag(7)});
    EXPECT_EQ(valueAt(changed, n - 16), n - 1);
    EXPECT_EQ(valueAt(*deep, n - 16), n - 17);
    EXPECT_EQ(valueAt(*deep, n), n - 1);

    // A join keeps every element on which both agree, those below the change included, and forgets the rest.
    KnownState joined = changed;
    joined.reduceToCommonKnowledge(*deep, true);
    auto const elements = joined.stackElements();
    EXPECT_EQ(elements.size(), n - 2);
    EXPECT_FALSE(elements.count(int(n)));
    EXPECT_FALSE(elements.count(int(n) - 16));
    EXPECT_EQ(*classes->knownConstant(elements.at(1)), 0);
    EXPECT_FALSE(joined == *deep);
    KnownState again = joined;
    again.reduceToCommonKnowledge(joined, true);
    EXPECT_TRUE(again == joined);
}

TEST(KnownState, limitOfKnownWords)
{
    KnownState state;
    state.limitKnownWords(3);
    feed(state, {push(1), push(0), op(I::SSTORE), push(1), push(1), op(I::SSTORE), push(1), push(2), op(I::SSTORE)});
    EXPECT_EQ(state.storageContent().size(), 3u);
    // A new value for a known slot needs no room; a load of a known slot adds nothing.
    feed(state, {push(7), push(1), op(I::SSTORE), push(2), op(I::SLOAD), op(I::POP)});
    EXPECT_EQ(state.storageContent().size(), 3u);
    EXPECT_EQ(state.storageContent().at(state.expressionClasses().find(AssemblyItem(u256(1)))),
              state.expressionClasses().find(AssemblyItem(u256(7))));
    // A fourth slot, written or read, makes the state forget the others.
    feed(state, {push(1), push(3), op(I::SSTORE)});
    EXPECT_EQ(state.storageContent().size(), 1u);
    // Slot 3 is known, so loads of 4 and 5 fill the three places; the load of 6 finds no room, and
    // it alone remains.
    feed(state, {push(4), op(I::SLOAD), push(5), op(I::SLOAD), push(6), op(I::SLOAD)});
    EXPECT_EQ(state.storageContent().size(), 1u);

    // Memory has a limit of its own, and copies keep it.
    feed(state, {push(1), push(0), op(I::MSTORE), push(1), push(32), op(I::MSTORE), push(64), op(I::MLOAD)});
    auto copy = state.copy();
    // The words at 0, 32 and 64 use up the limit, the last one through a load. Offset 96 is a
    // fourth word and makes the copy forget them, while the state's own store to 64 reuses a place
    // and keeps word 0.
    feed(*copy, {push(1), push(96), op(I::MSTORE)});
    feed(state, {push(1), push(64), op(I::MSTORE)});
    feed(*copy, {push(0), op(I::MLOAD)});
    feed(state, {push(0), op(I::MLOAD)});
    EXPECT_FALSE(top(*copy));
    ASSERT_TRUE(top(state));
    EXPECT_EQ(*top(state), 1);
    // Memory filling up to its limit has left the one storage entry in place.
    EXPECT_EQ(state.storageContent().size(), 1u);

    // Without a limit nothing is forgotten for room.
    KnownState unlimited;
    for (unsigned slot = 0; slot < 100; ++slot)
        feed(unlimited, {push(1), push(slot), op(I::SSTORE)});
    EXPECT_EQ(unlimited.storageContent().size(), 100u);
}
