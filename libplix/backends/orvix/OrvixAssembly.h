#pragma once

#include <libplix/backends/orvix/AbstractAssembly.h>

#include <liborvixasm/LinkerObject.h>

#include <map>
#include <string>
#include <vector>

namespace dev::plix
{

/// Writes bytecode directly, with neither items, locations nor sub-assemblies. Every label operand and size is a
/// four-byte big-endian placeholder that `finalize` fills, so labels may be referenced before they are placed.
/// In the 1.0 mode jumps go through pushed label positions; in the 1.5 mode jumps and subroutine calls carry
/// their label as an immediate operand, and plain label pushes and plain jumps are refused.
class OrvixAssembly : public AbstractAssembly
{
public:
    explicit OrvixAssembly(bool _orvix15)
        : m_orvix15(_orvix15)
    {
    }

    /// The assembler keeps no source locations.
    void setSourceLocation(SourceLocation const&) override {}
    int stackHeight() const override { return m_stackHeight; }
    void appendInstruction(corvel::Instruction _instruction) override;
    void appendConstant(u256 const& _constant) override;
    void appendLabel(LabelID _labelId) override;
    void appendLabelReference(LabelID _labelId) override;
    LabelID newLabelId() override;
    LabelID namedLabel(std::string const& _name) override;
    void appendLinkerSymbol(std::string const& _name) override;

    void appendJump(int _stackDiffAfter) override;
    void appendJumpTo(LabelID _labelId, int _stackDiffAfter) override;
    void appendJumpToIf(LabelID _labelId) override;
    void appendBeginsub(LabelID _labelId, int _arguments) override;
    void appendJumpsub(LabelID _labelId, int _arguments, int _returns) override;
    void appendReturnsub(int _returns, int _stackDiffAfter) override;

    void appendAssemblySize() override;

    /// Fills every placeholder and returns a copy of the code, without link references.
    zol::LinkerObject finalize();

private:
    void setLabelToCurrentPosition(LabelID _labelId);
    /// The four-byte operand of the label, without opcode and without height change.
    void appendLabelReferenceInternal(LabelID _labelId);
    /// Writes `_value` big-endian into the `_width` bytes at `_position`.
    void updateReference(size_t _position, size_t _width, u256 const& _value);

    bool m_orvix15 = false;
    LabelID m_nextLabelId = 0;
    int m_stackHeight = 0;
    bytes m_bytecode;
    std::map<std::string, LabelID> m_namedLabels;
    /// The offset of every allocated label; all bits set until it is placed.
    std::map<LabelID, size_t> m_labelPositions;
    /// Offset of each label placeholder, with its label.
    std::map<size_t, LabelID> m_labelReferences;
    std::vector<size_t> m_assemblySizePositions;
};

} // namespace dev::plix
