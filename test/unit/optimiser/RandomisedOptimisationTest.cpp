#include "Items.h"

#include <test/machine/Machine.h>

#include <liborvixasm/Assembly.h>

#include <gtest/gtest.h>

#include <algorithm>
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
/// the stack as they found it. Memory and storage places are small constants pushed right before their use, so that
/// they alias and the run never runs out of gas.
class ProgramGenerator
{
public:
    explicit ProgramGenerator(uint32_t _seed)
        : m_random(_seed)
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

    void step(Assembly& _assembly)
    {
        size_t const choice = pick(m_depth >= 2 ? 15 : 4);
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
            append(_assembly, push(pickFrom(c_offsets)));
            append(_assembly, op(I::MLOAD));
            break;
        case 3:
            append(_assembly, push(pickFrom(c_slots)));
            append(_assembly, op(I::SLOAD));
            break;
        case 4:
        case 5:
        case 6:
            append(_assembly, op(pickFrom(c_binary)));
            break;
        case 7:
            append(_assembly, op(pick(2) ? I::NOT : I::ISZERO));
            break;
        case 8:
            if (m_depth >= 3)
                append(_assembly, op(pick(2) ? I::ADDMOD : I::MULMOD));
            break;
        case 9:
            append(_assembly, op(dupInstruction(unsigned(1 + pick(std::min<size_t>(size_t(m_depth), 16))))));
            break;
        case 10:
            append(_assembly, op(swapInstruction(unsigned(1 + pick(std::min<size_t>(size_t(m_depth) - 1, 16))))));
            break;
        case 11:
            append(_assembly, push(pickFrom(c_offsets)));
            append(_assembly, op(pick(4) ? I::MSTORE : I::MSTORE8));
            break;
        case 12:
            append(_assembly, push(pickFrom(c_slots)));
            append(_assembly, op(I::SSTORE));
            break;
        case 13:
            append(_assembly, push(pickFrom(c_lengths)));
            append(_assembly, push(pickFrom(c_offsets)));
            if (pick(3))
                append(_assembly, op(I::KECCAK256));
            else
            {
                append(_assembly, op(I::LOG1));
                append(_assembly, push(value()));
            }
            break;
        default:
        {
            // Jump over a block of writes on a condition from the stack.
            AssemblyItem const target = _assembly.newTag();
            append(_assembly, target.pushTag());
            append(_assembly, op(I::JUMPI));
            append(_assembly, push(value()));
            append(_assembly, push(pickFrom(c_slots)));
            append(_assembly, op(I::SSTORE));
            if (pick(2))
            {
                append(_assembly, push(value()));
                append(_assembly, push(pickFrom(c_offsets)));
                append(_assembly, op(I::MSTORE));
            }
            append(_assembly, target);
            break;
        }
        }
    }

    std::mt19937 m_random;
    int m_depth = 0;
};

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

        bytes calldata;
        for (size_t i = 0; i < 4 * 32; ++i)
            calldata.push_back(uint8_t(seed >> (i % 24)));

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
