/*
 * Pins how the semantic predicates classify instructions and assembly items. The first test runs
 * operations through a truth table, passing some predicates an item and others the bare
 * instruction. The second gives the item predicates the kinds that are not operations, then checks
 * the dup, swap and jump tests on single instructions. Together they show that the item's type is
 * decisive first, and the instruction matters only for operations.
 */
#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/SemanticInformation.h>

#include <gtest/gtest.h>

#include <array>

namespace dev::zol
{
namespace
{

using corvel::Instruction;

TEST(SemanticInformation, Operations)
{
    // Two results may surprise. ADDMOD is deterministic and movable but still ends a block, while
    // MSTORE and SSTORE do not end one although they write.
    struct Row
    {
        Instruction instruction;
        // A block is a stretch of code that common subexpression elimination treats as a whole; an
        // instruction that breaks it ends the stretch.
        bool breaksBlock;
        // True wherever the plain column is true, and also for MLOAD and KECCAK256: reading memory
        // can extend it, which alters what MSIZE reports.
        bool breaksBlockWithMSize;
        bool commutative;
        bool altersControlFlow;
        // JUMPI shows how this differs from altering control flow: it branches but can fall
        // through, so the code after it stays reachable.
        bool endsReachableCode;
        bool deterministic;
        // Stricter than deterministic: each movable row is deterministic too, but not the reverse.
        // SLOAD gives the same answer for the same state, yet a store in between may change that
        // answer, so it must stay in place.
        bool movable;
        bool invalidatesMemory;
        // Independent of the memory column: STATICCALL can write its result to memory but cannot
        // alter storage, CREATE is the reverse, and CALL affects both.
        bool invalidatesStorage;
        bool invalidInPure;
        // What view forbids, pure forbids too: each row that is true here is also true in the
        // column before. Reads such as SLOAD and BALANCE are barred from pure functions only.
        bool invalidInView;
    };
    // Columns: block end (without / with MSIZE), commutative, alters control flow, ends reachable code (what
    // follows can be reached only by a jump), deterministic, movable, invalidates memory, invalidates storage,
    // invalid in pure, invalid in view.
    std::array const rows{
        Row{Instruction::ADD, false, false, true, false, false, true, true, false, false, false, false},
        Row{Instruction::SUB, false, false, false, false, false, true, true, false, false, false, false},
        Row{Instruction::ADDMOD, true, true, false, false, false, true, true, false, false, false, false},
        Row{Instruction::MLOAD, false, true, false, false, false, true, false, false, false, false, false},
        Row{Instruction::KECCAK256, false, true, false, false, false, true, false, false, false, false, false},
        Row{Instruction::MSTORE, false, false, false, false, false, true, false, true, false, false, false},
        Row{Instruction::MSTORE8, true, true, false, false, false, true, false, true, false, false, false},
        Row{Instruction::SSTORE, false, false, false, false, false, true, false, false, true, true, true},
        Row{Instruction::SLOAD, false, false, false, false, false, true, false, false, false, true, false},
        Row{Instruction::DUP16, false, false, false, false, false, true, false, false, false, false, false},
        Row{Instruction::SWAP16, false, false, false, false, false, true, false, false, false, false, false},
        Row{Instruction::GAS, true, true, false, false, false, false, false, false, false, true, false},
        Row{Instruction::PC, true, true, false, false, false, false, false, false, false, false, false},
        Row{Instruction::MSIZE, true, true, false, false, false, false, false, false, false, false, false},
        Row{Instruction::JUMP, true, true, false, true, true, true, false, false, false, true, true},
        Row{Instruction::JUMPI, true, true, false, true, false, true, false, false, false, true, true},
        Row{Instruction::STOP, true, true, false, true, true, true, false, false, false, false, false},
        Row{Instruction::RETURN, true, true, false, true, true, true, false, false, false, false, false},
        Row{Instruction::REVERT, true, true, false, true, true, true, false, false, false, false, false},
        Row{Instruction::INVALID, true, true, false, true, true, true, false, false, false, false, false},
        Row{Instruction::SELFDESTRUCT, true, true, false, true, true, true, false, false, false, true, true},
        Row{Instruction::VERIFY_SIG_ECC, true, true, false, false, false, true, false, false, false, false, false},
        Row{Instruction::VERIFY_BALANCE, true, true, false, false, false, true, false, false, false, false, false},
        Row{Instruction::IDENTITY, false, false, false, false, false, true, true, false, false, true, false},
        Row{Instruction::TXHASH, false, false, false, false, false, true, true, false, false, true, false},
        Row{Instruction::CALLDATALOAD, false, false, false, false, false, true, true, false, false, false, false},
        Row{Instruction::BALANCE, false, false, false, false, false, false, false, false, false, true, false},
        Row{Instruction::EXTCODECOPY, true, true, false, false, false, true, false, true, false, true, false},
        Row{Instruction::RETURNDATASIZE, false, false, false, false, false, false, false, false, false, false, false},
        Row{Instruction::CALL, true, true, false, false, false, false, false, true, true, true, true},
        Row{Instruction::STATICCALL, true, true, false, false, false, false, false, true, false, true, false},
        Row{Instruction::CREATE, true, true, false, false, false, false, false, false, true, true, true},
        Row{Instruction::LOG2, true, true, false, false, false, true, false, false, false, true, true},
        Row{static_cast<Instruction>(0x0c), false, false, false, false, false, true, true, false, false, false, false},
    };
    for (Row const& row : rows)
    {
        // The last row is the undefined byte 0x0c. Its trace name can still be formed, as
        // instructionInfo returns a record for it, and the predicates count it as deterministic
        // and movable.
        SCOPED_TRACE(corvel::instructionInfo(row.instruction).name);
        AssemblyItem const item(row.instruction);
        EXPECT_EQ(SemanticInformation::breaksCSEAnalysisBlock(item, false), row.breaksBlock);
        EXPECT_EQ(SemanticInformation::breaksCSEAnalysisBlock(item, true), row.breaksBlockWithMSize);
        EXPECT_EQ(SemanticInformation::isCommutativeOperation(item), row.commutative);
        EXPECT_EQ(SemanticInformation::altersControlFlow(item), row.altersControlFlow);
        EXPECT_EQ(SemanticInformation::endsReachableCode(item), row.endsReachableCode);
        EXPECT_FALSE(SemanticInformation::isPushItem(item));
        EXPECT_FALSE(SemanticInformation::isMovablePush(item));
        EXPECT_EQ(SemanticInformation::isDeterministic(item), row.deterministic);
        EXPECT_EQ(SemanticInformation::movable(row.instruction), row.movable);
        EXPECT_EQ(SemanticInformation::invalidatesMemory(row.instruction), row.invalidatesMemory);
        EXPECT_EQ(SemanticInformation::invalidatesStorage(row.instruction), row.invalidatesStorage);
        EXPECT_EQ(SemanticInformation::invalidInPureFunctions(row.instruction), row.invalidInPure);
        EXPECT_EQ(SemanticInformation::invalidInViewFunctions(row.instruction), row.invalidInView);
    }
}

// Items that are not operations get fixed answers to the instruction questions: deterministic, no
// control flow, not commutative, and no dup, swap or jump. Only block end, push and movable push
// vary with the kind.
TEST(SemanticInformation, OtherKinds)
{
    struct Row
    {
        AssemblyItem item;
        bool breaksBlock;
        bool push;
        // PushDeployTimeIdentity is why this is separate from push: it is a push that must not be
        // moved, and the one push here that ends a block.
        bool movablePush;
    };
    // The last two rows show that an undefined kind and a kind cast from a bare number get the
    // same answers: they end a block and are not pushes.
    std::array const rows{
        Row{AssemblyItem(u256(0x80)), false, true, true},
        Row{AssemblyItem(PushTag, 1), false, true, true},
        Row{AssemblyItem(PushLibraryIdentity, 1), false, true, true},
        Row{AssemblyItem(PushProgramSize), false, true, true},
        Row{AssemblyItem(Tag, 1), true, false, false},
        Row{AssemblyItem(PushDeployTimeIdentity), true, true, false},
        Row{AssemblyItem(UndefinedItem), true, false, false},
        Row{AssemblyItem(static_cast<AssemblyItemType>(12)), true, false, false},
    };
    for (Row const& row : rows)
    {
        EXPECT_EQ(SemanticInformation::breaksCSEAnalysisBlock(row.item, false), row.breaksBlock);
        // The same column serves with MSIZE in play, since that flag makes no difference for these
        // kinds.
        EXPECT_EQ(SemanticInformation::breaksCSEAnalysisBlock(row.item, true), row.breaksBlock);
        EXPECT_TRUE(SemanticInformation::isDeterministic(row.item));
        EXPECT_FALSE(SemanticInformation::altersControlFlow(row.item));
        EXPECT_FALSE(SemanticInformation::endsReachableCode(row.item));
        EXPECT_EQ(SemanticInformation::isPushItem(row.item), row.push);
        EXPECT_EQ(SemanticInformation::isMovablePush(row.item), row.movablePush);
        EXPECT_FALSE(SemanticInformation::isCommutativeOperation(row.item));
        EXPECT_FALSE(SemanticInformation::isDupInstruction(row.item));
        EXPECT_FALSE(SemanticInformation::isSwapInstruction(row.item));
        EXPECT_FALSE(SemanticInformation::isJumpInstruction(row.item));
    }

    EXPECT_TRUE(SemanticInformation::isDupInstruction(AssemblyItem(Instruction::DUP1)));
    EXPECT_TRUE(SemanticInformation::isSwapInstruction(AssemblyItem(Instruction::SWAP16)));
    EXPECT_FALSE(SemanticInformation::isSwapInstruction(AssemblyItem(Instruction::DUP16)));
    // Marking a jump as entering a function does not change its class. JUMPDEST is only a landing
    // place, so it does not count as a jump.
    AssemblyItem jump(Instruction::JUMP);
    jump.setJumpType(AssemblyItem::JumpType::IntoFunction);
    EXPECT_TRUE(SemanticInformation::isJumpInstruction(jump));
    EXPECT_TRUE(SemanticInformation::isJumpInstruction(AssemblyItem(Instruction::JUMPI)));
    EXPECT_FALSE(SemanticInformation::isJumpInstruction(AssemblyItem(Instruction::JUMPDEST)));
}

} // namespace
} // namespace dev::zol
