#include <liborvixasm/SemanticInformation.h>

#include <liborvixasm/AssemblyItem.h>

#include <array>
#include <initializer_list>

namespace dev::zol
{

using corvel::Instruction;

namespace
{

/// A set of opcodes or item kinds as a table indexed by their byte: the predicates run in the optimiser's inner loops.
template<typename Member>
class ByteSet
{
public:
    constexpr ByteSet(std::initializer_list<Member> _members)
    {
        for (Member member : _members)
            m_members[static_cast<uint8_t>(member)] = true;
    }
    constexpr bool operator()(Member _member) const { return m_members[static_cast<uint8_t>(_member)]; }

private:
    std::array<bool, 256> m_members{};
};
using OpcodeSet = ByteSet<Instruction>;

constexpr ByteSet<AssemblyItemType> c_pushItems{
    Push, PushString, PushTag, PushSub, PushSubSize, PushProgramSize, PushData, PushLibraryIdentity, PushDeployTimeIdentity};

constexpr OpcodeSet c_commutative{Instruction::ADD, Instruction::MUL, Instruction::EQ,
                                  Instruction::AND, Instruction::OR,  Instruction::XOR};

constexpr OpcodeSet c_altersControlFlow{Instruction::STOP,   Instruction::JUMP,    Instruction::JUMPI,       Instruction::RETURN,
                                        Instruction::REVERT, Instruction::INVALID, Instruction::SELFDESTRUCT};

constexpr OpcodeSet c_nondeterministic{Instruction::BALANCE,
                                       Instruction::EXTCODESIZE,
                                       Instruction::RETURNDATASIZE,
                                       Instruction::RETURNDATACOPY,
                                       Instruction::PC,
                                       Instruction::MSIZE,
                                       Instruction::GAS,
                                       Instruction::CREATE,
                                       Instruction::CALL,
                                       Instruction::CALLCODE,
                                       Instruction::DELEGATECALL,
                                       Instruction::STATICCALL,
                                       Instruction::CREATE2};

/// Free of side effects, yet dependent on state that the optimiser does not track as a value.
constexpr OpcodeSet c_immovable{Instruction::KECCAK256,      Instruction::BALANCE, Instruction::EXTCODESIZE,
                                Instruction::RETURNDATASIZE, Instruction::SLOAD,   Instruction::PC,
                                Instruction::MSIZE,          Instruction::GAS};

constexpr OpcodeSet c_invalidatesMemory{Instruction::CALLDATACOPY,   Instruction::CODECOPY, Instruction::EXTCODECOPY,
                                        Instruction::RETURNDATACOPY, Instruction::MSTORE,   Instruction::MSTORE8,
                                        Instruction::CALL,           Instruction::CALLCODE, Instruction::DELEGATECALL,
                                        Instruction::STATICCALL};

constexpr OpcodeSet c_invalidatesStorage{Instruction::SSTORE,   Instruction::CREATE,       Instruction::CALL,
                                         Instruction::CALLCODE, Instruction::DELEGATECALL, Instruction::CREATE2};

/// Jumps count as changing state, so that inline assembly with jumps is never view.
constexpr OpcodeSet c_invalidInView{
    Instruction::SSTORE,   Instruction::JUMP,         Instruction::JUMPI,   Instruction::LOG0,        Instruction::LOG1,
    Instruction::LOG2,     Instruction::LOG3,         Instruction::LOG4,    Instruction::CREATE,      Instruction::CALL,
    Instruction::CALLCODE, Instruction::DELEGATECALL, Instruction::CREATE2, Instruction::SELFDESTRUCT};

/// Reads of state beyond the call's input; added to the view list.
constexpr OpcodeSet c_readsState{
    Instruction::IDENTITY, Instruction::BALANCE,     Instruction::ORIGIN,      Instruction::CALLER,     Instruction::CALLVALUE,
    Instruction::GASPRICE, Instruction::EXTCODESIZE, Instruction::EXTCODECOPY, Instruction::TXHASH,     Instruction::BLOCKHASH,
    Instruction::COINBASE, Instruction::TIMESTAMP,   Instruction::NUMBER,      Instruction::DIFFICULTY, Instruction::GASLIMIT,
    Instruction::SLOAD,    Instruction::GAS,         Instruction::STATICCALL};

bool isOperation(AssemblyItem const& _item, OpcodeSet const& _set)
{
    return _item.type() == Operation && _set(_item.instruction());
}

} // namespace

bool SemanticInformation::breaksCSEAnalysisBlock(AssemblyItem const& _item, bool _msizeImportant)
{
    if (isMovablePush(_item))
        return false;
    if (_item.type() != Operation)
        return true;
    Instruction const instruction = _item.instruction();
    if (corvel::isDupInstruction(instruction) || corvel::isSwapInstruction(instruction))
        return false;
    if (instruction == Instruction::GAS || instruction == Instruction::PC || instruction == Instruction::MSIZE)
        return true;
    if (instruction == Instruction::SSTORE || instruction == Instruction::MSTORE)
        return false;
    if (!_msizeImportant && (instruction == Instruction::MLOAD || instruction == Instruction::KECCAK256))
        return false;
    corvel::InstructionInfo const& info = corvel::instructionInfo(instruction);
    return info.sideEffects || info.args > 2;
}

bool SemanticInformation::isCommutativeOperation(AssemblyItem const& _item)
{
    return isOperation(_item, c_commutative);
}

bool SemanticInformation::isDupInstruction(AssemblyItem const& _item)
{
    return _item.type() == Operation && corvel::isDupInstruction(_item.instruction());
}

bool SemanticInformation::isSwapInstruction(AssemblyItem const& _item)
{
    return _item.type() == Operation && corvel::isSwapInstruction(_item.instruction());
}

bool SemanticInformation::isJumpInstruction(AssemblyItem const& _item)
{
    return _item.type() == Operation && (_item.instruction() == Instruction::JUMP || _item.instruction() == Instruction::JUMPI);
}

bool SemanticInformation::altersControlFlow(AssemblyItem const& _item)
{
    return isOperation(_item, c_altersControlFlow);
}

bool SemanticInformation::endsReachableCode(AssemblyItem const& _item)
{
    return altersControlFlow(_item) && _item.instruction() != Instruction::JUMPI;
}

bool SemanticInformation::isPushItem(AssemblyItem const& _item)
{
    return c_pushItems(_item.type());
}

bool SemanticInformation::isMovablePush(AssemblyItem const& _item)
{
    return isPushItem(_item) && _item.type() != PushDeployTimeIdentity;
}

bool SemanticInformation::isDeterministic(AssemblyItem const& _item)
{
    return !isOperation(_item, c_nondeterministic);
}

bool SemanticInformation::movable(Instruction _instruction)
{
    if (corvel::isDupInstruction(_instruction) || corvel::isSwapInstruction(_instruction))
        return false;
    return !corvel::instructionInfo(_instruction).sideEffects && !c_immovable(_instruction);
}

bool SemanticInformation::invalidatesMemory(Instruction _instruction)
{
    return c_invalidatesMemory(_instruction);
}

bool SemanticInformation::invalidatesStorage(Instruction _instruction)
{
    return c_invalidatesStorage(_instruction);
}

bool SemanticInformation::invalidInPureFunctions(Instruction _instruction)
{
    return c_readsState(_instruction) || c_invalidInView(_instruction);
}

bool SemanticInformation::invalidInViewFunctions(Instruction _instruction)
{
    return c_invalidInView(_instruction);
}

} // namespace dev::zol
