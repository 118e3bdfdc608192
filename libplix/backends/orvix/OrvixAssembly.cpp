/*
 * Emits machine code straight into one byte vector while simulating the stack height the code has
 * at that point. The append methods write an opcode, apply its stack effect and, where a position
 * is not known yet, reserve zero bytes and remember their offset. A label id is allocated first,
 * placed once at the current end of the code, and may be referenced before or after that. The last
 * step, finalize, patches the reserved bytes, so referenced labels must be placed by then.
 */
#include <libplix/backends/orvix/OrvixAssembly.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <limits>

using namespace dev;
using namespace dev::corvel;
using namespace dev::plix;

namespace
{

/// The raw opcodes of the 1.5 form, which the instruction table does not know.
enum class Orvix15Opcode : uint8_t
{
    // JumpTo, JumpIf and JumpSub are followed by a four-byte label operand; BeginSub and ReturnSub
    // stand alone.
    JumpTo = 0xb0,
    JumpIf = 0xb1,
    JumpSub = 0xb3,
    BeginSub = 0xb5,
    ReturnSub = 0xb7
};

/// Position of a label that is allocated but not yet placed.
constexpr size_t c_unplaced = std::numeric_limits<size_t>::max();
/// Every placeholder, for a label or for the code size, is four bytes wide.
constexpr size_t c_referenceWidth = 4;

} // namespace

void OrvixAssembly::appendInstruction(Instruction _instruction)
{
    m_bytecode.push_back(static_cast<uint8_t>(_instruction));
    InstructionInfo const& info = instructionInfo(_instruction);
    // The table gives values pushed and popped: ADD takes two and returns one, so the height falls
    // by one.
    m_stackHeight += info.ret - info.args;
}

void OrvixAssembly::appendConstant(u256 const& _constant)
{
    // The minimum length of 1 makes zero a PUSH1 with one zero byte; 0x1234 becomes PUSH2 12 34.
    // The data bytes are not instructions and leave the height alone.
    bytes data = toCompactBigEndian(_constant, 1);
    appendInstruction(pushInstruction(static_cast<unsigned>(data.size())));
    m_bytecode += data;
}

void OrvixAssembly::appendLabel(LabelID _labelId)
{
    // The label must point at the JUMPDEST itself, so the position is taken before the opcode is
    // appended.
    setLabelToCurrentPosition(_labelId);
    appendInstruction(Instruction::JUMPDEST);
}

void OrvixAssembly::appendLabelReference(LabelID _labelId)
{
    internalAssert(!m_orvix15, "Cannot use plain label references in Ovrix1.5 mode.");
    appendInstruction(Instruction::PUSH4);
    appendLabelReferenceInternal(_labelId);
}

OrvixAssembly::LabelID OrvixAssembly::newLabelId()
{
    m_labelPositions[m_nextLabelId] = c_unplaced;
    return m_nextLabelId++;
}

OrvixAssembly::LabelID OrvixAssembly::namedLabel(std::string const& _name)
{
    internalAssert(!_name.empty(), "");
    // The 0 is replaced at once for a new name; a known name keeps its first id.
    auto [entry, inserted] = m_namedLabels.try_emplace(_name, 0);
    if (inserted)
        entry->second = newLabelId();
    return entry->second;
}

void OrvixAssembly::appendLinkerSymbol(std::string const&)
{
    internalAssert(false, "Linker symbols not yet implemented.");
}

void OrvixAssembly::appendJump(int _stackDiffAfter)
{
    internalAssert(!m_orvix15, "Plain JUMP used for Orvix 1.5");
    appendInstruction(Instruction::JUMP);
    // JUMP's own pop of the target is already counted. The difference describes the code that
    // follows in the byte stream, which is not where the jump goes: at height 3, JUMP gives 2, and
    // a difference of 3 sets 5.
    m_stackHeight += _stackDiffAfter;
}

void OrvixAssembly::appendJumpTo(LabelID _labelId, int _stackDiffAfter)
{
    if (m_orvix15)
    {
        m_bytecode.push_back(static_cast<uint8_t>(Orvix15Opcode::JumpTo));
        appendLabelReferenceInternal(_labelId);
        m_stackHeight += _stackDiffAfter;
    }
    else
    {
        appendLabelReference(_labelId);
        appendJump(_stackDiffAfter);
    }
}

void OrvixAssembly::appendJumpToIf(LabelID _labelId)
{
    if (m_orvix15)
    {
        m_bytecode.push_back(static_cast<uint8_t>(Orvix15Opcode::JumpIf));
        appendLabelReferenceInternal(_labelId);
        // Raw opcodes bypass appendInstruction, so the popped condition is counted by hand. The
        // other branch has the same net effect: plus one for the label, minus two for JUMPI.
        m_stackHeight--;
    }
    else
    {
        appendLabelReference(_labelId);
        appendInstruction(Instruction::JUMPI);
    }
}

void OrvixAssembly::appendBeginsub(LabelID _labelId, int _arguments)
{
    internalAssert(m_orvix15, "BEGINSUB used for Orvix 1.0");
    internalAssert(_arguments >= 0, "");
    setLabelToCurrentPosition(_labelId);
    m_bytecode.push_back(static_cast<uint8_t>(Orvix15Opcode::BeginSub));
    m_stackHeight += _arguments;
}

void OrvixAssembly::appendJumpsub(LabelID _labelId, int _arguments, int _returns)
{
    internalAssert(m_orvix15, "JUMPSUB used for Orvix 1.0");
    internalAssert(_arguments >= 0 && _returns >= 0, "");
    m_bytecode.push_back(static_cast<uint8_t>(Orvix15Opcode::JumpSub));
    appendLabelReferenceInternal(_labelId);
    m_stackHeight += _returns - _arguments;
}

void OrvixAssembly::appendReturnsub(int _returns, int _stackDiffAfter)
{
    internalAssert(m_orvix15, "RETURNSUB used for Orvix 1.0");
    internalAssert(_returns >= 0, "");
    m_bytecode.push_back(static_cast<uint8_t>(Orvix15Opcode::ReturnSub));
    // With two return values on the frame and 5 wanted afterwards, 2 + 5 - 2 gives 5.
    m_stackHeight += _stackDiffAfter - _returns;
}

void OrvixAssembly::appendAssemblySize()
{
    appendInstruction(Instruction::PUSH4);
    m_assemblySizePositions.push_back(m_bytecode.size());
    m_bytecode.resize(m_bytecode.size() + c_referenceWidth, 0);
}

zol::LinkerObject OrvixAssembly::finalize()
{
    // Patching overwrites reserved bytes in place, so neither this size nor a label offset changes
    // while the loops run.
    size_t const codeSize = m_bytecode.size();
    for (size_t position : m_assemblySizePositions)
        updateReference(position, c_referenceWidth, codeSize);
    for (auto const& [position, labelId] : m_labelReferences)
    {
        auto label = m_labelPositions.find(labelId);
        internalAssert(label != m_labelPositions.end(), "");
        internalAssert(label->second != c_unplaced, "Undefined but allocated label used.");
        updateReference(position, c_referenceWidth, label->second);
    }
    zol::LinkerObject object;
    object.bytecode = m_bytecode;
    return object;
}

void OrvixAssembly::setLabelToCurrentPosition(LabelID _labelId)
{
    auto label = m_labelPositions.find(_labelId);
    internalAssert(label != m_labelPositions.end(), "Label not found.");
    internalAssert(label->second == c_unplaced, "Label already set.");
    label->second = m_bytecode.size();
}

void OrvixAssembly::appendLabelReferenceInternal(LabelID _labelId)
{
    m_labelReferences[m_bytecode.size()] = _labelId;
    m_bytecode.resize(m_bytecode.size() + c_referenceWidth, 0);
}

void OrvixAssembly::updateReference(size_t _position, size_t _width, u256 const& _value)
{
    // Comparing with the size minus the width avoids an overflow in position plus width; the first
    // half keeps that subtraction from wrapping.
    internalAssert(m_bytecode.size() >= _width && _position <= m_bytecode.size() - _width, "");
    internalAssert(_width >= 32 || _value < (u256(1) << (8 * _width)), "");
    u256 value = _value;
    // Filled from the last byte backwards: 0x1234 in four bytes becomes 00 00 12 34.
    for (size_t i = _width; i > 0; --i)
    {
        m_bytecode[_position + i - 1] = static_cast<uint8_t>(value & 0xff);
        value >>= 8;
    }
}
