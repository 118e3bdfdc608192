#include "Items.h"

#include <liborvixasm/gas/GasMeter.h>

#include <liborvixasm/Exceptions.h>

#include <gtest/gtest.h>

#include <list>
#include <sstream>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;
using Gas = GasMeter::GasConsumption;

/// Feeds the setup without pricing, then prices the last item.
Gas priceLast(AssemblyItems const& _items, OrvixVersion _version = OrvixVersion(), bool _external = true)
{
    // The meter and the loop below share this state, so constants and storage set up by the
    // earlier items are known when the last one is priced.
    auto state = std::make_shared<KnownState>();
    GasMeter meter(state, _version, 0);
    // Writing the bound as i + 1 keeps an empty list from wrapping size() - 1, but back() below
    // still needs at least one item.
    for (size_t i = 0; i + 1 < _items.size(); ++i)
        state->feedItem(_items[i], true);
    return meter.estimateMax(_items.back(), _external);
}

std::string text(Gas const& _gas)
{
    std::ostringstream s;
    s << _gas;
    return s.str();
}

// Leaves one stack element whose value is not a known constant, which makes the meter assume the
// dearest case: EXP with it costs 10 + 32 * 50 = 1610.
AssemblyItems unknown()
{
    return {push(0), op(I::CALLDATALOAD)};
}

struct PriceCase
{
    char const* name;
    AssemblyItems items;
    std::string gas;
    OrvixVersion version = OrvixVersion();
};

} // namespace

TEST(GasMeter, pricesOfSingleItems)
{
    // Operands are pushed in reverse, so the last push is the top of the stack: for KECCAK256 that
    // is the offset 0, with size 64 below it. Its 48 is 30 + 2 words * 6 + 2 new memory words * 3.
    // LOG2 of 10 bytes is 375 + 2 * 375 + 10 * 8 + 3 for one memory word = 1208. The unbounded
    // areas run past 2^256 or are too large to price.
    std::vector<PriceCase> const cases{
        {"push of any width", {push(~u256(0))}, "3"},
        {"tag", {tag(1)}, "1"},
        {"jumpdest", {op(I::JUMPDEST)}, "1"},
        {"keccak of (0, 64)", {push(64), push(0), op(I::KECCAK256)}, "48"},
        {"return of nothing", {push(0), push(1000), op(I::RETURN)}, "0"},
        {"revert of nothing at an unknown offset", concat({{push(0)}, unknown(), {op(I::REVERT)}}), "0"},
        {"log2 of (0, 10)", {push(2), push(1), push(10), push(0), op(I::LOG2)}, "1208"},
        {"log of unknown size", concat({unknown(), {push(0), op(I::LOG0)}}), "[???]"},
        {"call with external costs", {op(I::CALL)}, "[???]"},
        {"create with external costs", {op(I::CREATE)}, "[???]"},
        {"exp of 0", {push(0), push(3), op(I::EXP)}, "10"},
        {"exp of 1", {push(1), push(3), op(I::EXP)}, "60"},
        {"exp of 255", {push(255), push(3), op(I::EXP)}, "60"},
        {"exp of 256", {push(256), push(3), op(I::EXP)}, "110"},
        {"exp of unknown", concat({unknown(), {push(3), op(I::EXP)}}), "1610"},
        {"exp of unknown on an old revision", concat({unknown(), {push(3), op(I::EXP)}}), "330", OrvixVersion::pelvaRidge()},
        {"sstore of zero", concat({{push(0)}, unknown(), {op(I::SSTORE)}}), "5000"},
        {"sstore of unknown", concat({unknown(), unknown(), {op(I::SSTORE)}}), "20000"},
        {"sstore into a slot known non-zero", {push(1), push(0), op(I::SSTORE), push(2), push(0), op(I::SSTORE)}, "5000"},
        {"selfdestruct, oldest revision", {push(1), op(I::SELFDESTRUCT)}, "25000", OrvixVersion::marnwick()},
        {"selfdestruct", {push(1), op(I::SELFDESTRUCT)}, "30000", OrvixVersion::pelvaRidge()},
        {"sload", {push(1), op(I::SLOAD)}, "200"},
        {"balance", {push(1), op(I::BALANCE)}, "400"},
        {"calldatacopy of 33 bytes", {push(33), push(0), push(0), op(I::CALLDATACOPY)}, "15"},
        {"verification has no fixed price", {push(1), op(I::VERIFY_BALANCE)}, "[???]"},
        {"store at the last word is unbounded", {push(1), push(~u256(0)), op(I::MSTORE)}, "[???]"},
        {"return of a wrapping area is unbounded", {push(64), push(~u256(0) - 30), op(I::RETURN)}, "[???]"},
        {"copy of a huge size is unbounded", {push(~u256(0)), push(0), push(0), op(I::CODECOPY)}, "[???]"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(text(priceLast(c.items, c.version)), c.gas) << c.name;
}

TEST(GasMeter, memoryIsPaidOnce)
{
    // The meter feeds items without copying them, so they must live as long as the state.
    std::list<AssemblyItems> fed;
    // Declared after the list, so the state is destroyed before the items it was fed.
    auto state = std::make_shared<KnownState>();
    GasMeter meter(state, OrvixVersion(), 0);
    auto price = [&](AssemblyItems const& _items)
    {
        Gas gas;
        // Iterates over the stored copy, not the argument, which is a temporary of the caller. A
        // std::list leaves earlier elements in place as it grows, where a vector could move them.
        for (auto const& item : fed.emplace_back(_items))
            gas += meter.estimateMax(item, true);
        return text(gas);
    };
    EXPECT_EQ(price({push(1), push(0), op(I::MSTORE)}), "12");
    EXPECT_EQ(meter.largestMemoryAccess(), 32);
    // Word 0 is already paid, so only the push and the load are left: 3 + 3.
    EXPECT_EQ(price({push(0), op(I::MLOAD)}), "6");
    // The store ends at byte 96, so memory grows from 1 to 3 words: 3 + 3 + 3 + (9 - 3) = 15.
    EXPECT_EQ(price({push(1), push(64), op(I::MSTORE)}), "15");
    // 1024 words cost 3072 + 2048 in total, of which the 3 words so far paid 9: two pushes, the store and the rest.
    EXPECT_EQ(price({push(1), push(32768 - 32), op(I::MSTORE)}), std::to_string(3 + 3 + 3 + 5120 - 9));
}

TEST(GasMeter, callsWithoutExternalCosts)
{
    // Stack, top first: gas 5000, to, value 0, in (0, 0), out (0, 0).
    AssemblyItems const call{push(0), push(0), push(0), push(0), push(0), push(1), push(5000), op(I::CALL)};
    // 25700 for the call itself plus the 5000 gas handed on. The non-zero value below adds 9000.
    EXPECT_EQ(text(priceLast(call, OrvixVersion::quevarium(), false)), "30700");
    AssemblyItems const valueCall{push(0), push(0), push(0), push(0), push(7), push(1), push(5000), op(I::CALL)};
    EXPECT_EQ(text(priceLast(valueCall, OrvixVersion::quevarium(), false)), "39700");
    AssemblyItems const unknownGas =
        concat({{push(0), push(0), push(0), push(0), push(0), push(1)}, unknown(), {op(I::STATICCALL)}});
    // The gas handed on is part of the price, so an unknown amount leaves no bound.
    EXPECT_EQ(text(priceLast(unknownGas, OrvixVersion::quevarium(), false)), "[???]");
    // Without external costs only the fixed 32000 counts. With them, the same instruction is
    // unbounded in the single-item cases.
    EXPECT_EQ(text(priceLast({push(0), push(0), push(0), op(I::CREATE)}, OrvixVersion::quevarium(), false)), "32000");
}

TEST(GasMeter, arithmeticAndErrors)
{
    // Starts at the largest finite amount: adding 0 still fits, while adding 1 would wrap to 0 and
    // must turn infinite instead.
    Gas gas(~u256(0));
    gas += Gas(0u);
    EXPECT_FALSE(gas.isInfinite);
    gas += Gas(1u);
    EXPECT_TRUE(gas.isInfinite);
    Gas infinite = Gas::infinite();
    infinite += Gas(5u);
    EXPECT_TRUE(infinite.isInfinite);
    EXPECT_EQ(text(Gas(21u)), "21");
    EXPECT_TRUE(Gas(~u256(0)) < Gas::infinite());
    // Infinity is not less than itself, as a strict ordering requires.
    EXPECT_FALSE(Gas::infinite() < Gas::infinite());
    EXPECT_TRUE(Gas(3u) < Gas(4u));

    EXPECT_EQ(GasMeter::runGas(I::ADD), 3u);
    EXPECT_EQ(GasMeter::runGas(I::JUMPI), 10u);
    EXPECT_EQ(GasMeter::runGas(I::BLOCKHASH), 20u);
    // A try block rather than EXPECT_THROW, because the message must name the instruction.
    try
    {
        GasMeter::runGas(I::VERIFY_SIG_ECC);
        FAIL() << "no exception";
    }
    catch (OptimizerException const& _e)
    {
        EXPECT_STREQ(_e.what(), "Invalid gas tier for instruction VERIFY_SIG_ECC");
    }
    // SLOAD has a price in estimateMax, but not through this fixed-tier lookup.
    EXPECT_THROW(GasMeter::runGas(I::SLOAD), OptimizerException);

    // A verification instruction is unbounded but still moves the state on.
    auto state = std::make_shared<KnownState>();
    GasMeter meter(state, OrvixVersion(), 0);
    meter.estimateMax(push(1), true);
    meter.estimateMax(push(2), true);
    EXPECT_TRUE(meter.estimateMax(op(I::VERIFY_RANGE), true).isInfinite);
    // Two pushes and a net loss of one element leave height 1, so the instruction was fed although
    // its price is infinite.
    EXPECT_EQ(state->stackHeight(), 1);
    EXPECT_TRUE(meter.estimateMax(AssemblyItem(UndefinedItem), true).isInfinite);
}

TEST(GasMeter, stateFreePricesHoldForEveryState)
{
    // The path meter prices code once for every state where stateFreeGas gives a price: every instruction that has
    // one must cost that against stacks of nothing known, of zeros, of small and of huge constants, with memory
    // already paid, on every revision; the pushes and tags too.
    std::vector<AssemblyItems> const stacks{{},
                                            AssemblyItems(8, push(0)),
                                            AssemblyItems(8, push(32)),
                                            AssemblyItems(8, push(pow2(255))),
                                            concat({{push(7), push(0x40), op(I::MSTORE)}, AssemblyItems(8, push(1))})};
    // Counts pairs of revision and item, so the sweep cannot pass merely because stateFreeGas
    // gives no prices.
    size_t priced = 0;
    for (OrvixVersion const version : {OrvixVersion::marnwick(), OrvixVersion::pelvaRidge(), OrvixVersion::lornaFell(),
                                       OrvixVersion::quevarium(), OrvixVersion::draventhal()})
    {
        std::vector<AssemblyItem> items{push(5), pushTag(3), tag(3), AssemblyItem(PushData, 1)};
        for (auto const& [instruction, info] : c_instructionInfo)
            items.push_back(op(instruction));
        for (AssemblyItem const& item : items)
        {
            // The lookup receives neither state nor revision, so an instruction whose price
            // differs between revisions, like SELFDESTRUCT with 25000 and 30000 above, must yield
            // none.
            std::optional<unsigned> const free = GasMeter::stateFreeGas(item);
            if (!free)
                continue;
            ++priced;
            for (AssemblyItems const& stack : stacks)
                EXPECT_EQ(text(priceLast(concat({stack, {item}}), version)), std::to_string(*free)) << item;
        }
    }
    // Most instructions have such a price; the ones of memory, storage and calls do not.
    EXPECT_GT(priced, 5 * 80u);
    // These depend on operands or state: EXP, for instance, costs 10 for exponent 0 but 60 for
    // exponent 1.
    for (I const instruction : {I::MSTORE, I::SSTORE, I::CALL, I::EXP, I::KECCAK256, I::LOG1})
        EXPECT_FALSE(GasMeter::stateFreeGas(op(instruction)));
}
