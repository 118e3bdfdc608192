#include "Items.h"

#include <test/machine/Machine.h>

#include <liborvixasm/gas/PathGasMeter.h>

#include <liborvixasm/Assembly.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;

/// Values at the edges of the arithmetic, and small offsets whose 32-byte words overlap.
std::vector<u256> const c_edgeValues{0,
                                     1,
                                     2,
                                     3,
                                     7,
                                     31,
                                     32,
                                     33,
                                     255,
                                     256,
                                     0xffff,
                                     pow2(128),
                                     pow2(255) - 1,
                                     pow2(255),
                                     ~u256(0),
                                     ~u256(0) - 1,
                                     ~u256(0) - 31,
                                     u256(0x8000000000000000ULL) << 64};
std::vector<unsigned> const c_offsets{0, 1, 16, 31, 32, 33, 63, 64, 96};
std::vector<unsigned> const c_slots{0, 1, 2, 3};
std::vector<unsigned> const c_lengths{0, 1, 20, 32, 33, 64};
std::vector<I> const c_binary{I::ADD, I::MUL, I::SUB, I::DIV, I::SDIV, I::MOD, I::SMOD, I::EXP, I::SIGNEXTEND, I::LT, I::GT,
                              I::SLT, I::SGT, I::EQ,  I::AND, I::OR,   I::XOR, I::BYTE, I::SHL, I::SHR,        I::SAR};

/// Straight runs of stack, memory, storage, hash and log operations, with conditional jumps over blocks that leave
/// the stack as they found it. Memory and storage places are small: a constant, or a constant added to a masked word
/// of the call data, so that places alias both where the optimiser can tell them apart and where it cannot, and the
/// run never runs out of gas.
class ProgramGenerator
{
public:
    /// Without @a _withJumps the program is one straight run.
    explicit ProgramGenerator(uint32_t _seed, bool _withJumps = true)
        : m_random(_seed)
        , m_withJumps(_withJumps)
    {
    }

    /// The items, built in @a _assembly so that tags are its own.
    void generate(Assembly& _assembly, size_t _length)
    {
        m_depth = 0;
        for (size_t i = 0; i < _length; ++i)
            step(_assembly);
        _assembly.append(op(I::STOP));
    }

private:
    size_t pick(size_t _count) { return std::uniform_int_distribution<size_t>(0, _count - 1)(m_random); }
    template<class T>
    T const& pickFrom(std::vector<T> const& _values)
    {
        return _values[pick(_values.size())];
    }
    u256 value()
    {
        if (pick(4) == 0)
            return u256(m_random()) << (8 * pick(28));
        return pickFrom(c_edgeValues);
    }

    void append(Assembly& _assembly, AssemblyItem const& _item)
    {
        _assembly.append(_item);
        m_depth += _item.deposit();
    }

    /// A memory offset or a storage slot: a constant, at times added to a word of the call data and-ed with a mask.
    struct Place
    {
        unsigned constant;
        std::optional<unsigned> word;
    };
    Place randomPlace(std::vector<unsigned> const& _constants)
    {
        unsigned const constant = pickFrom(_constants);
        if (pick(3) == 0)
            return {constant, pickFrom(c_slots)};
        return {constant, std::nullopt};
    }
    void pushPlace(Assembly& _assembly, Place const& _place, unsigned _mask)
    {
        append(_assembly, push(_place.constant));
        if (_place.word)
        {
            append(_assembly, push(*_place.word));
            append(_assembly, op(I::CALLDATALOAD));
            append(_assembly, push(_mask));
            append(_assembly, op(I::AND));
            append(_assembly, op(I::ADD));
        }
    }
    void offset(Assembly& _assembly, std::optional<Place> const& _place = std::nullopt)
    {
        pushPlace(_assembly, _place ? *_place : randomPlace(c_offsets), 0x3f);
    }
    void slot(Assembly& _assembly, std::optional<Place> const& _place = std::nullopt)
    {
        pushPlace(_assembly, _place ? *_place : randomPlace(c_slots), 3);
    }

    void step(Assembly& _assembly)
    {
        size_t const choice = pick(m_depth < 2 ? 5 : m_withJumps ? 17 : 16);
        switch (choice)
        {
        case 0:
            append(_assembly, push(value()));
            break;
        case 1:
            append(_assembly, push(pickFrom(c_slots)));
            append(_assembly, op(I::CALLDATALOAD));
            break;
        case 2:
            offset(_assembly);
            append(_assembly, op(I::MLOAD));
            break;
        case 3:
            slot(_assembly);
            append(_assembly, op(I::SLOAD));
            break;
        case 4:
            // Rare, as it makes every memory read end a straight run.
            if (pick(8) == 0)
                append(_assembly, op(I::MSIZE));
            break;
        case 5:
        case 6:
        case 7:
            append(_assembly, op(pickFrom(c_binary)));
            break;
        case 8:
            append(_assembly, op(pick(2) ? I::NOT : I::ISZERO));
            break;
        case 9:
            if (m_depth >= 3)
                append(_assembly, op(pick(2) ? I::ADDMOD : I::MULMOD));
            break;
        case 10:
            append(_assembly, op(dupInstruction(unsigned(1 + pick(std::min<size_t>(size_t(m_depth), 16))))));
            break;
        case 11:
            append(_assembly, op(swapInstruction(unsigned(1 + pick(std::min<size_t>(size_t(m_depth) - 1, 16))))));
            break;
        case 12:
            offset(_assembly);
            append(_assembly, op(pick(4) ? I::MSTORE : I::MSTORE8));
            break;
        case 13:
            slot(_assembly);
            append(_assembly, op(I::SSTORE));
            break;
        case 14:
            append(_assembly, push(pickFrom(c_lengths)));
            offset(_assembly);
            if (pick(3))
                append(_assembly, op(I::KECCAK256));
            else
            {
                append(_assembly, op(I::LOG1));
                append(_assembly, push(value()));
            }
            break;
        case 15:
        {
            // One value to two places that may overlap, then a read of the first place.
            append(_assembly, op(I::DUP1));
            bool const memory = pick(2);
            Place const first = randomPlace(memory ? c_offsets : c_slots);
            auto const place = [&](std::optional<Place> const& _place)
            { memory ? offset(_assembly, _place) : slot(_assembly, _place); };
            place(first);
            append(_assembly, op(memory ? I::MSTORE : I::SSTORE));
            place(std::nullopt);
            append(_assembly, op(memory ? I::MSTORE : I::SSTORE));
            place(first);
            append(_assembly, op(memory ? I::MLOAD : I::SLOAD));
            break;
        }
        default:
        {
            // Jump over a block of writes on a condition from the stack.
            AssemblyItem const target = _assembly.newTag();
            append(_assembly, target.pushTag());
            append(_assembly, op(I::JUMPI));
            append(_assembly, push(value()));
            slot(_assembly);
            append(_assembly, op(I::SSTORE));
            if (pick(2))
            {
                append(_assembly, push(value()));
                offset(_assembly);
                append(_assembly, op(I::MSTORE));
            }
            append(_assembly, target);
            break;
        }
        }
    }

    std::mt19937 m_random;
    bool m_withJumps;
    int m_depth = 0;
};

/// Four overlapping words of call data that differ from seed to seed.
bytes callData(uint32_t _seed)
{
    bytes data;
    for (size_t i = 0; i < 4 * 32; ++i)
        data.push_back(uint8_t(_seed >> (i % 24)));
    return data;
}

bytes padded(bytes _memory, size_t _size)
{
    _memory.resize(std::max(_memory.size(), _size), 0);
    return _memory;
}

} // namespace

TEST(RandomisedOptimisation, sameStackMemoryStorageAndLogs)
{
    std::mt19937 seeds(20261228);
    for (size_t run = 0; run < 400; ++run)
    {
        uint32_t const seed = seeds();
        Assembly original;
        ProgramGenerator(seed).generate(original, 20 + run % 60);
        Assembly optimised;
        ProgramGenerator(seed).generate(optimised, 20 + run % 60);
        bool const isCreation = run % 3 == 0;
        optimised.optimise(true, OrvixVersion::draventhal(), isCreation, isCreation ? 1 : 200);

        bytes const calldata = callData(seed);
        dev::test::Machine before(OrvixVersion::draventhal());
        dev::test::Machine after(OrvixVersion::draventhal());
        dev::test::ExecutionResult const expected = before.execute(original.assemble().bytecode, calldata);
        dev::test::ExecutionResult const actual = after.execute(optimised.assemble().bytecode, calldata);

        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + original.assemblyString() + "optimised:\n" +
                     optimised.assemblyString());
        ASSERT_EQ(expected.outcome, dev::test::Outcome::Stopped);
        ASSERT_EQ(actual.outcome, expected.outcome);
        EXPECT_EQ(actual.stack, expected.stack);
        // Memory that only an unused load touched is not part of the result.
        size_t const size = std::max(expected.memory.size(), actual.memory.size());
        EXPECT_EQ(padded(actual.memory, size), padded(expected.memory, size));
        EXPECT_EQ(actual.storage, expected.storage);
        EXPECT_EQ(actual.logs, expected.logs);
        if (::testing::Test::HasFailure())
            break;
    }
}

TEST(RandomisedOptimisation, pathGasBoundsTheMachinesGas)
{
    // On one straight run the bound is the sum of the item prices, which must cover what the machine charges, before
    // and after optimisation. (With branches a path that arrives at a tag with less gas than an earlier one is not
    // followed, even when it knows less, so the bound can fall below the machine's figure.)
    std::mt19937 seeds(20261229);
    size_t bounded = 0;
    for (size_t run = 0; run < 600; ++run)
    {
        uint32_t const seed = seeds();
        Assembly assembly;
        ProgramGenerator(seed, false).generate(assembly, 5 + run % 30);
        if (run % 2)
            assembly.optimise(true, OrvixVersion::draventhal(), false, 200);
        dev::test::ExecutionResult const result =
            dev::test::Machine(OrvixVersion::draventhal()).execute(assembly.assemble().bytecode, callData(seed));
        GasMeter::GasConsumption const bound =
            PathGasMeter(assembly.items(), OrvixVersion::draventhal()).estimateMax(0, std::make_shared<KnownState>());

        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + assembly.assemblyString());
        ASSERT_EQ(result.outcome, dev::test::Outcome::Stopped);
        if (bound.isInfinite)
            continue;
        ++bounded;
        EXPECT_GE(bound.value, result.gasUsed);
        if (::testing::Test::HasFailure())
            break;
    }
    // Places computed from the call data make many bounds infinite; enough stay finite to test the prices.
    EXPECT_GT(bounded, 120u);
}
