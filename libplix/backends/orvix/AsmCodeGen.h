#pragma once

#include <libplix/backends/orvix/AbstractAssembly.h>

#include <liborvixasm/AssemblyItem.h>

namespace dev::zol
{
class Assembly;
}

namespace dev::corvel::assembly
{

struct AsmAnalysisInfo;
struct Block;

/// Writes into a zol assembly, whose tags are the labels: a label id is exactly a tag number of that assembly.
/// Items are created without location, so each takes the one most recently set. The subroutines of the 1.5 form
/// are refused.
class ZolAssemblyAdapter : public plix::AbstractAssembly
{
public:
    explicit ZolAssemblyAdapter(zol::Assembly& _assembly)
        : m_assembly(_assembly)
    {
    }

    void setSourceLocation(SourceLocation const& _location) override;
    int stackHeight() const override;
    void appendInstruction(corvel::Instruction _instruction) override;
    void appendConstant(u256 const& _constant) override;
    void appendLabel(LabelID _labelId) override;
    void appendLabelReference(LabelID _labelId) override;
    LabelID newLabelId() override;
    LabelID namedLabel(std::string const& _name) override;
    void appendLinkerSymbol(std::string const& _linkerSymbol) override;

    void appendJump(int _stackDiffAfter) override;
    void appendJumpTo(LabelID _labelId, int _stackDiffAfter) override;
    void appendJumpToIf(LabelID _labelId) override;
    void appendBeginsub(LabelID, int) override;
    void appendJumpsub(LabelID, int, int) override;
    void appendReturnsub(int, int) override;

    void appendAssemblySize() override;

    /// Refuses a tag that carries a sub-assembly index.
    static LabelID assemblyTagToIdentifier(zol::AssemblyItem const& _tag);

private:
    zol::Assembly& m_assembly;
};

class CodeGenerator
{
public:
    /// Appends the code of the block, analysed into `_analysisInfo` with the same outside names, to
    /// `_assembly`, in the 1.0 form; the block starts at the assembly's current deposit.
    static void assemble(Block const& _parsedData, AsmAnalysisInfo& _analysisInfo, zol::Assembly& _assembly,
                         plix::ExternalIdentifierAccess const& _identifierAccess = plix::ExternalIdentifierAccess(),
                         bool _useNamedLabelsForFunctions = false);
};

} // namespace dev::corvel::assembly
