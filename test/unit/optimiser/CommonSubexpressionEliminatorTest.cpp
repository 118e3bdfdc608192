#include "Items.h"

#include <liborvixasm/optimiser/CommonSubexpressionEliminator.h>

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
using Id = ExpressionClasses::Id;

/// The replacement of the first chunk of @a _items, and where the chunk ended.
std::pair<AssemblyItems, size_t> optimiseChunk(AssemblyItems const& _items, bool _msize = false)
{
    KnownState state;
    CommonSubexpressionEliminator eliminator(state);
    auto const end = eliminator.feedItems(_items.begin(), _items.end(), _msize);
    return {eliminator.getOptimisedItems(), size_t(end - _items.begin())};
}

struct ChunkCase
{
    char const* name;
    AssemblyItems before;
    AssemblyItems after;
};

} // namespace

TEST(CommonSubexpressionEliminator, chunks)
{
    AssemblyItem jumpInto(I::JUMPI);
    jumpInto.setJumpType(AssemblyItem::JumpType::IntoFunction);
    std::vector<ChunkCase> const cases{
        {"equal loads",
         {push(0), op(I::CALLDATALOAD), push(0), op(I::CALLDATALOAD), op(I::ADD)},
         {push(0), op(I::CALLDATALOAD), op(I::DUP1), op(I::ADD)}},
        {"known true condition", {push(1), pushTag(5), op(I::JUMPI)}, {pushTag(5), op(I::JUMP)}},
        {"known false condition", {push(0), pushTag(5), op(I::JUMPI)}, {}},
        {"return of nothing", {push(0), push(0), op(I::RETURN)}, {op(I::STOP)}},
        {"revert stays", {push(0), push(0), op(I::REVERT)}, {push(0), op(I::DUP1), op(I::REVERT)}},
        {"folded comparison",
         {push(1), push(2), op(I::ADD), push(3), op(I::EQ), pushTag(5), op(I::JUMPI)},
         {pushTag(5), op(I::JUMP)}},
        {"overwritten storage write",
         {push(1), push(0), op(I::SSTORE), push(2), push(0), op(I::SSTORE)},
         {push(2), push(0), op(I::SSTORE)}},
        {"repeated storage write",
         {push(1), push(0), op(I::SSTORE), push(1), push(0), op(I::SSTORE)},
         {push(1), push(0), op(I::SSTORE)}},
        {"commutative operands need no swap",
         {op(I::DUP1), op(I::DUP1), op(I::MUL), op(I::ADD)},
         {op(I::DUP1), op(I::DUP1), op(I::MUL), op(I::ADD)}},
        {"non-commutative operands keep their swap",
         {op(I::DUP2), op(I::DUP2), op(I::SWAP1), op(I::SUB)},
         {op(I::DUP1), op(I::DUP3), op(I::SUB)}},
        {"unused inputs are popped", {op(I::POP), op(I::POP), op(I::POP)}, {op(I::POP), op(I::POP), op(I::POP)}},
        {"a value needed twice is computed once",
         {push(0), op(I::CALLDATALOAD), push(0), op(I::CALLDATALOAD)},
         {push(0), op(I::CALLDATALOAD), op(I::DUP1)}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(optimiseChunk(c.before).first, c.after) << c.name;

    auto const [jump, length] = optimiseChunk({push(1), pushTag(5), jumpInto, push(9)});
    EXPECT_EQ(length, 3u);
    ASSERT_EQ(jump.size(), 2u);
    EXPECT_EQ(jump[1].getJumpType(), AssemblyItem::JumpType::IntoFunction);
}

TEST(CommonSubexpressionEliminator, storesAroundLoads)
{
    // A load that cannot be told apart from the write keeps both writes around it.
    auto const [storage, storageLength] =
        optimiseChunk({push(1), op(I::DUP2), op(I::SSTORE), op(I::DUP2), op(I::SLOAD), push(2), op(I::DUP3), op(I::SSTORE)});
    EXPECT_EQ(storageLength, 8u);
    EXPECT_EQ(std::count(storage.begin(), storage.end(), op(I::SSTORE)), 2);
    EXPECT_LT(std::find(storage.begin(), storage.end(), op(I::SSTORE)), std::find(storage.begin(), storage.end(), op(I::SLOAD)));

    // A load 64 bytes away cannot read the first write, so it is left out; 16 bytes away it must stay.
    auto memoryWrites = [](unsigned _loadOffset)
    {
        AssemblyItems const items =
            optimiseChunk({push(1), push(0), op(I::MSTORE), push(_loadOffset), op(I::MLOAD), push(2), push(0), op(I::MSTORE)})
                .first;
        return std::count(items.begin(), items.end(), op(I::MSTORE));
    };
    EXPECT_EQ(memoryWrites(64), 1);
    EXPECT_EQ(memoryWrites(16), 2);

    auto hashed = [](u256 const& _writeOffset, unsigned _hashStart = 0)
    {
        AssemblyItems const items = optimiseChunk({op(I::DUP1), push(_writeOffset), op(I::MSTORE), push(32), push(_hashStart),
                                                   op(I::KECCAK256), push(2), push(_writeOffset), op(I::MSTORE)})
                                        .first;
        return std::count(items.begin(), items.end(), op(I::MSTORE));
    };
    EXPECT_EQ(hashed(32), 1);
    EXPECT_EQ(hashed(31), 2);
    EXPECT_EQ(hashed(u256(0) - 32), 1);
    // A word that starts 31 bytes before the hashed area covers its first byte; 32 bytes before, it ends in time.
    EXPECT_EQ(hashed(33, 64), 2);
    EXPECT_EQ(hashed(32, 64), 1);

    // Of two writes before a load of a slot that cannot be told apart, the load needs the later one.
    AssemblyItems const overwritten{push(1),      push(0),       op(I::SSTORE), push(2),
                                    push(0),      op(I::SSTORE), push(7),       op(I::CALLDATALOAD),
                                    op(I::SLOAD), push(3),       push(0),       op(I::SSTORE)};
    auto const [loadAfterWrites, loadLength] = optimiseChunk(overwritten);
    auto const position = [&items = loadAfterWrites](AssemblyItem const& _item)
    { return std::find(items.begin(), items.end(), _item) - items.begin(); };
    EXPECT_EQ(loadLength, overwritten.size());
    EXPECT_EQ(std::count(loadAfterWrites.begin(), loadAfterWrites.end(), op(I::SSTORE)), 2);
    EXPECT_EQ(std::count(loadAfterWrites.begin(), loadAfterWrites.end(), push(1)), 0);
    EXPECT_LT(position(push(2)), position(op(I::SSTORE)));
    EXPECT_LT(position(op(I::SSTORE)), position(op(I::SLOAD)));
    EXPECT_LT(position(op(I::SLOAD)), position(push(3)));
}

TEST(CommonSubexpressionEliminator, chunkBoundaries)
{
    AssemblyItems const items{push(1), op(I::MLOAD), op(I::GAS), push(2)};
    EXPECT_EQ(optimiseChunk(items, false).second, 3u);
    EXPECT_EQ(optimiseChunk(items, true).second, 2u);
    EXPECT_EQ(optimiseChunk({push(1), push(2), op(I::ADD)}).second, 3u);

    KnownState state;
    CommonSubexpressionEliminator eliminator(state);
    AssemblyItems const twoChunks{push(1), op(I::GAS), push(1), op(I::GAS)};
    auto const end = eliminator.feedItems(twoChunks.begin(), twoChunks.end(), false);
    EXPECT_THROW(eliminator.feedItems(end, twoChunks.end(), false), OptimizerException);
}

TEST(CSECodeGenerator, stackLimitsAndPops)
{
    ExpressionClasses classes;
    std::map<int, Id> initial;
    for (int height = 1; height <= 17; ++height)
        initial[height] = classes.find(AssemblyItem(UndefinedItem, u256(height)));

    // Copying the 16th element from the top is DUP16, the 17th is too deep.
    std::map<int, Id> target = initial;
    target[18] = initial[2];
    auto items = CSECodeGenerator(classes, {}).generateCode(0, 17, initial, target);
    EXPECT_EQ(items, AssemblyItems{op(I::DUP16)});
    target[18] = initial[1];
    EXPECT_THROW(CSECodeGenerator(classes, {}).generateCode(0, 17, initial, target), StackTooDeepException);

    EXPECT_TRUE(CSECodeGenerator(classes, {}).generateCode(0, 17, initial, initial).empty());

    std::map<int, Id> const three{{1, initial[1]}, {2, initial[2]}, {3, initial[3]}};
    EXPECT_EQ(CSECodeGenerator(classes, {}).generateCode(0, 3, three, {}), (AssemblyItems{op(I::POP), op(I::POP), op(I::POP)}));

    // A value from before the chunk that is not on the stack cannot be made.
    EXPECT_THROW(CSECodeGenerator(classes, {}).generateCode(0, 0, {}, {{1, initial[5]}}), ItemNotAvailableException);
}

TEST(CommonSubexpressionEliminator, loadsAfterManyWrites)
{
    // Stack: address base. The writes go to base, base + 32, ...; each load reads where the one before it pointed,
    // so none of them can be told apart from any write.
    auto chunk = [](unsigned _writes, unsigned _loads)
    {
        AssemblyItems items;
        for (unsigned i = 0; i < _writes; ++i)
            items.insert(items.end(), {push(i + 1), op(I::DUP2), push(32 * i), op(I::ADD), op(I::MSTORE)});
        items.push_back(op(I::DUP2));
        for (unsigned i = 0; i < _loads; ++i)
            items.push_back(op(I::MLOAD));
        return items;
    };
    // The classes that code generation makes, and the code.
    auto generate = [](AssemblyItems const& _items)
    {
        KnownState state;
        CommonSubexpressionEliminator eliminator(state);
        eliminator.feedItems(_items.begin(), _items.end(), false);
        size_t const fed = state.expressionClasses().size();
        AssemblyItems code = eliminator.getOptimisedItems();
        return std::make_pair(state.expressionClasses().size() - fed, code);
    };

    auto const [classes, code] = generate(chunk(100, 100));
    EXPECT_EQ(std::count(code.begin(), code.end(), op(I::MSTORE)), 100);
    EXPECT_EQ(std::count(code.begin(), code.end(), op(I::MLOAD)), 100);
    EXPECT_LE(std::find(code.rbegin(), code.rend(), op(I::MSTORE)).base(), std::find(code.begin(), code.end(), op(I::MLOAD)));
    // Every load needs every write, yet twice the loads and writes make about twice the classes, not four times.
    EXPECT_LT(classes, 3 * generate(chunk(50, 50)).first);

    // Where a place is written between loads, each load keeps the write it may read. The values written, and 0 for
    // each load, in the order of the code:
    AssemblyItems const rewritten{push(1),       push(0),     op(I::MSTORE), op(I::DUP1), op(I::MLOAD), push(2),      push(0),
                                  op(I::MSTORE), op(I::DUP2), op(I::MLOAD),  push(3),     push(0),      op(I::MSTORE)};
    std::vector<unsigned> order;
    for (AssemblyItem const& item : generate(rewritten).second)
        if (item == op(I::MLOAD))
            order.push_back(0);
        else if (item.type() == Push && item.data() != 0)
            order.push_back(unsigned(item.data()));
    EXPECT_EQ(order, (std::vector<unsigned>{1, 0, 2, 0, 3}));
}

TEST(CommonSubexpressionEliminator, comparisonsOfPlacesAnsweredFromRecords)
{
    // A store answers most comparisons of places from what the class store recorded; one that keeps a record for a
    // rollback asks the rules every time. Both must come to the same classes, in the same order, and the same code.
    // Stack: base x. Words at x + 32 k (the constant pushed last or first, which orders the operands of ADD either
    // way), storage at constant slots and at x + c, places written twice, read back and hashed, and differences of
    // places that the program computes itself after the comparisons made their classes. The constants of the values
    // and slots differ, so that no value waits on the stack for a later use.
    unsigned const c_words = 40;
    AssemblyItems items;
    for (unsigned k = 0; k < c_words; ++k)
    {
        if (k % 2)
            items.insert(items.end(), {push(100000 + k), op(I::DUP2), push(32 * k), op(I::ADD), op(I::MSTORE)});
        else
            items.insert(items.end(), {push(100000 + k), push(32 * k), op(I::DUP3), op(I::ADD), op(I::MSTORE)});
        // Words that overlap their neighbours by 8 and 24 bytes.
        if (k % 5 == 0)
            items.insert(items.end(), {push(600000 + k), op(I::DUP2), push(32 * k + 8), op(I::ADD), op(I::MSTORE)});
        items.insert(items.end(), {push(300000 + k), push(200000 + k), op(I::SSTORE), push(500000 + k), op(I::DUP2),
                                   push(400000 + k), op(I::ADD), op(I::SSTORE)});
    }
    for (unsigned k = 0; k < c_words; k += 10)
        items.insert(items.end(), {op(I::DUP1), push(32 * k + 16), op(I::ADD), op(I::MLOAD), push(200003 + k), op(I::SSTORE),
                                   push(200009 + k), op(I::SLOAD), op(I::DUP2), push(400000 + k), op(I::ADD), op(I::SLOAD),
                                   op(I::ADD), op(I::POP), push(7), push(32 * k), op(I::DUP3), op(I::ADD), op(I::MSTORE)});
    items.insert(items.end(),
                 {push(64), op(I::DUP2), op(I::KECCAK256), op(I::DUP2), push(96), op(I::ADD), op(I::DUP3), push(32), op(I::ADD),
                  op(I::SUB), op(I::ADD), op(I::DUP3), push(3), op(I::ADD), push(5), op(I::SUB), op(I::MUL)});

    // Storage at constant slots only, each written with the value on the stack or a constant, then read back.
    AssemblyItems constantSlots;
    for (unsigned k = 0; k < c_words; ++k)
        constantSlots.insert(constantSlots.end(), {op(I::DUP1), push(700000 + 3 * k), op(I::SSTORE)});
    for (unsigned k = 0; k < c_words; k += 7)
        constantSlots.insert(constantSlots.end(), {push(800000 + k), push(700000 + 3 * k + 1), op(I::SSTORE),
                                                   push(700000 + 3 * k), op(I::SLOAD), op(I::POP)});

    auto optimise = [](AssemblyItems const& _items, bool _askRules)
    {
        auto classes = std::make_shared<ExpressionClasses>();
        if (_askRules)
            classes->checkpoint();
        KnownState state(classes);
        CommonSubexpressionEliminator eliminator(state);
        EXPECT_EQ(eliminator.feedItems(_items.begin(), _items.end(), false), _items.end());
        AssemblyItems code = eliminator.getOptimisedItems();
        return std::make_pair(classes, code);
    };
    for (AssemblyItems const& block : {items, constantSlots})
    {
        auto const [recorded, recordedCode] = optimise(block, false);
        auto const [ruled, ruledCode] = optimise(block, true);
        EXPECT_EQ(recordedCode, ruledCode);
        ASSERT_EQ(recorded->size(), ruled->size());
        for (Id id = 0; id < recorded->size(); ++id)
        {
            auto const& a = recorded->representative(id);
            auto const& b = ruled->representative(id);
            ASSERT_TRUE(a.item && b.item) << id;
            EXPECT_TRUE(a == b && a.item->location() == b.item->location()) << id;
        }
    }
    // Every slot differs from every other, so each is written once, and the loads read what is known.
    AssemblyItems const code = optimise(constantSlots, false).second;
    EXPECT_EQ(std::count(code.begin(), code.end(), op(I::SSTORE)), c_words + 6);
    EXPECT_EQ(std::count(code.begin(), code.end(), op(I::SLOAD)), 0);
}

TEST(CommonSubexpressionEliminator, analysisGoesOnFromKeptProgress)
{
    // The optimiser keeps what the eliminator knew before the tag that ends a chunk, analyses the rest of the chunk
    // under a checkpoint and rolls it back; when the tag is gone the next round goes on from there. At every split of
    // a block, going on from the progress kept must give what a fresh analysis of the whole block gives: the same
    // code and the same classes in the same order, with the items of the first part gone meanwhile.
    auto const source = std::make_shared<std::string const>("s");
    auto located = [&](AssemblyItem _item, int _start)
    {
        _item.setLocation(SourceLocation(_start, _start + 1, source));
        return _item;
    };
    AssemblyItems block;
    for (unsigned k = 0; k < 24; ++k)
    {
        int const at = int(10 * k);
        block.insert(block.end(), {located(push(1), at), located(push(2 * k + 1), at + 1), located(op(I::SSTORE), at + 2)});
        if (k % 3 == 0)
            block.insert(block.end(), {push(k), op(I::CALLDATALOAD), op(I::DUP1), push(32 * k), op(I::MSTORE), push(2 * k + 1),
                                       op(I::SLOAD), op(I::ADD), push(7 * k), op(I::SSTORE)});
        if (k % 4 == 1)
            block.insert(block.end(), {op(I::DUP1), push(64 * k + 8), op(I::ADD), op(I::MLOAD), op(I::DUP2), op(I::SSTORE),
                                       push(32), push(32 * k), op(I::KECCAK256), op(I::POP)});
        if (k % 5 == 2)
            block.insert(block.end(), {op(I::DUP1), push(k + 3), op(I::ADD), push(k + 3), op(I::SWAP1), op(I::SUB), op(I::POP)});
    }

    auto classesOf = [](CommonSubexpressionEliminator::Progress const& _progress) -> ExpressionClasses&
    { return _progress.state.expressionClasses(); };
    auto sameClasses = [](ExpressionClasses const& _a, ExpressionClasses const& _b)
    {
        ASSERT_EQ(_a.size(), _b.size());
        for (Id id = 0; id < _a.size(); ++id)
        {
            auto const& a = _a.representative(id);
            auto const& b = _b.representative(id);
            ASSERT_EQ(bool(a.item), bool(b.item)) << id;
            if (a.item)
            {
                EXPECT_TRUE(a == b && a.item->location() == b.item->location()) << id;
            }
        }
    };

    AssemblyItems const whole = concat({block, {tag(9)}});
    KnownState freshState;
    CommonSubexpressionEliminator fresh(freshState);
    EXPECT_EQ(fresh.feedItems(whole.begin(), whole.end(), false), whole.end());
    AssemblyItems const freshCode = fresh.getOptimisedItems();

    for (size_t split : {size_t(0), size_t(1), size_t(17), block.size() / 2, block.size() - 1, block.size()})
    {
        auto first = std::make_unique<AssemblyItems>(block.begin(), block.begin() + std::ptrdiff_t(split));
        first->push_back(tag(3));
        CommonSubexpressionEliminator::Progress kept = [&]()
        {
            KnownState state;
            CommonSubexpressionEliminator eliminator(state);
            eliminator.feedCopies(first->begin(), first->end() - 1);
            CommonSubexpressionEliminator::Progress progress = eliminator.progress();
            classesOf(progress).checkpoint();
            EXPECT_EQ(eliminator.feedItems(first->end() - 1, first->end(), false), first->end());
            eliminator.getOptimisedItems();
            classesOf(progress).rollBack();
            return progress;
        }();
        // The items of the first part are gone before the analysis goes on.
        first.reset();

        ExpressionClasses const& resumedClasses = classesOf(kept);
        CommonSubexpressionEliminator resumed(std::move(kept));
        auto const rest = whole.begin() + std::ptrdiff_t(split);
        EXPECT_EQ(resumed.feedItems(rest, whole.end(), false), whole.end()) << split;
        EXPECT_EQ(resumed.getOptimisedItems(), freshCode) << split;
        sameClasses(freshState.expressionClasses(), resumedClasses);
    }
}
