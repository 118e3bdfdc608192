#include "Items.h"

#include <liborvixasm/optimiser/ConstantOptimiser.h>

#include <liborvixasm/Assembly.h>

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
using Params = ConstantOptimisationMethod::Params;

u256 const c_first("0x8c2a1f4e6b3d7a9058c1e2f3a4b5c6d7e8f90a1b2c3d4e5f6071829a3b4c5d6e");
u256 const c_second("0x1f2e3d4c5b6a79887766554433221100ffeeddccbbaa99887766554433221101");

AssemblyItems copyRoutine(u256 const& _value)
{
    return {
        push(0),      op(I::DUP1),     op(I::MLOAD), push(32),     AssemblyItem(PushData, u256(keccak256(toBigEndian(_value)))),
        op(I::DUP4),  op(I::CODECOPY), op(I::DUP2),  op(I::MLOAD), op(I::SWAP2),
        op(I::MSTORE)};
}

} // namespace

TEST(ConstantOptimiser, computedRoutines)
{
    Assembly assembly;
    Params const creation{true, 1, 1, OrvixVersion()};
    EXPECT_EQ(ComputeMethod(creation, ~u256(1)).execute(assembly), (AssemblyItems{push(1), op(I::NOT)}));
    EXPECT_EQ(ComputeMethod(creation, pow2(255)).execute(assembly), (AssemblyItems{push(255), push(2), op(I::EXP)}));
    EXPECT_EQ(ComputeMethod(creation, 0x1234).execute(assembly), (AssemblyItems{push(0x1234)}));
    // 2^200 + 2^16 - 1 = 2^200 + (2^16 - 1): the lower part is itself a push.
    EXPECT_EQ(ComputeMethod(creation, pow2(200) + 0xffff).execute(assembly),
              (AssemblyItems{push(0xffff), push(200), push(2), op(I::EXP), op(I::ADD)}));
    EXPECT_EQ(ComputeMethod(creation, 3 * pow2(200)).execute(assembly),
              (AssemblyItems{push(200), push(2), op(I::EXP), push(3), op(I::MUL)}));
}

TEST(ConstantOptimiser, choosesTheCheapestMethod)
{
    Assembly assembly;
    AssemblyItems small{push(0xff), push(1), op(I::ADD)};
    EXPECT_EQ(ConstantOptimisationMethod::optimiseConstants(false, 200, OrvixVersion(), assembly, small), 0u);
    EXPECT_EQ(small, (AssemblyItems{push(0xff), push(1), op(I::ADD)}));

    // Runtime code run often: the complement is cheaper to compute; a two-byte value stays.
    AssemblyItems runtime{AssemblyItem(~u256(1), SourceLocation(1, 2, nullptr)), push(0xfffe)};
    EXPECT_EQ(ConstantOptimisationMethod::optimiseConstants(false, 200, OrvixVersion(), assembly, runtime), 1u);
    EXPECT_EQ(runtime, (AssemblyItems{push(1), op(I::NOT), push(0xfffe)}));
    EXPECT_TRUE(runtime[0].location().isEmpty());

    // Creation code: 2^255 prices lower computed than pushed but its zero bytes are cheap data, so the push stays.
    AssemblyItems creation{push(pow2(255))};
    EXPECT_EQ(ConstantOptimisationMethod::optimiseConstants(true, 1, OrvixVersion(), assembly, creation), 0u);
    EXPECT_EQ(creation, AssemblyItems{push(pow2(255))});

    // Constants pushed often in code run seldom are copied from data, one blob per constant.
    AssemblyItems copied{push(c_first), push(c_second), push(c_first), push(c_second), push(c_first), push(c_second)};
    EXPECT_EQ(ConstantOptimisationMethod::optimiseConstants(false, 1, OrvixVersion(), assembly, copied), 2u);
    AssemblyItems expected;
    for (int i = 0; i < 3; ++i)
        for (u256 const& value : {c_first, c_second})
        {
            AssemblyItems const routine = copyRoutine(value);
            expected.insert(expected.end(), routine.begin(), routine.end());
        }
    EXPECT_EQ(copied, expected);

    // Creation code run 8 times with the constant pushed 4 times: its 21 non-zero and 5 zero bytes price the push
    // 8 * 3 + 4 * (68 + 21 * 68 + 5 * 4) = 6088, and the copy 8 * 33 + 4 * 16 * 68 + 21 * 68 + 11 * 4 = 6088 too;
    // every computation of it is dearer. A tie with the literal keeps the literal.
    u256 const tied = u256("0x5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a") << 40;
    Params const tieParams{true, 8, 4, OrvixVersion()};
    EXPECT_EQ(LiteralMethod(tieParams, tied).gasNeeded(), 6088);
    EXPECT_EQ(CodeCopyMethod(tieParams, tied).gasNeeded(), 6088);
    EXPECT_GT(ComputeMethod(tieParams, tied).gasNeeded(), 6088);
    AssemblyItems tie{push(tied), push(tied), push(tied), push(tied)};
    EXPECT_EQ(ConstantOptimisationMethod::optimiseConstants(true, 8, OrvixVersion(), assembly, tie), 0u);
    EXPECT_EQ(tie, (AssemblyItems{push(tied), push(tied), push(tied), push(tied)}));

    // Pushed once, the same constant is not worth its copy routine.
    AssemblyItems once{push(c_first)};
    EXPECT_EQ(ConstantOptimisationMethod::optimiseConstants(false, 1, OrvixVersion(), assembly, once), 0u);
}
