#pragma once

#include <liborvixasm/Instruction.h>

namespace dev::zol
{

class AssemblyItem;

/// How the optimiser, the gas meters and the view and pure checks classify items and opcodes.
struct SemanticInformation
{
    /// True when the item ends a block that common-subexpression elimination analyses as one. With MSIZE in the
    /// code (`_msizeImportant`), memory reads and hashes end a block too, as they may grow memory.
    static bool breaksCSEAnalysisBlock(AssemblyItem const& _item, bool _msizeImportant);
    static bool isCommutativeOperation(AssemblyItem const& _item);
    static bool isDupInstruction(AssemblyItem const& _item);
    static bool isSwapInstruction(AssemblyItem const& _item);
    static bool isJumpInstruction(AssemblyItem const& _item);
    static bool altersControlFlow(AssemblyItem const& _item);
    /// True for an operation after which execution never falls through to the next item: every one that alters
    /// control flow but JUMPI. What follows it up to the next Tag is unreachable.
    static bool endsReachableCode(AssemblyItem const& _item);
    /// True for an item that pushes one value and does nothing else.
    static bool isPushItem(AssemblyItem const& _item);
    /// True for a push item that the optimiser may remove or move: every one but the deploy-time identity, whose
    /// slot a library's deployment code finds at the start of the runtime code and overwrites with the library's own
    /// identity.
    static bool isMovablePush(AssemblyItem const& _item);
    /// Same inputs, same result.
    static bool isDeterministic(AssemblyItem const& _item);
    /// The operation may be moved or removed when its result is not used.
    static bool movable(corvel::Instruction _instruction);
    static bool invalidatesMemory(corvel::Instruction _instruction);
    static bool invalidatesStorage(corvel::Instruction _instruction);
    static bool invalidInPureFunctions(corvel::Instruction _instruction);
    static bool invalidInViewFunctions(corvel::Instruction _instruction);
};

} // namespace dev::zol
