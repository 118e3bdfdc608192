/*
 * Translates an analysed assembly block into items of a zol assembly. The code transform walks the
 * block and calls the adapter, which turns each request into an append on the target. The adapter
 * has no state besides its reference: stack height and label numbers live in the assembly, so the
 * block continues from whatever is already there.
 */
#include <libplix/backends/orvix/AsmCodeGen.h>

#include <libplix/backends/orvix/OrvixCodeTransform.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/Instruction.h>

#include <libcore/Assertions.h>

#include <limits>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::assembly;

void ZolAssemblyAdapter::setSourceLocation(SourceLocation const& _location)
{
    m_assembly.setSourceLocation(_location);
}

int ZolAssemblyAdapter::stackHeight() const
{
    return m_assembly.deposit();
}

void ZolAssemblyAdapter::appendInstruction(corvel::Instruction _instruction)
{
    m_assembly.append(zol::AssemblyItem(_instruction));
}

void ZolAssemblyAdapter::appendConstant(u256 const& _constant)
{
    m_assembly.append(zol::AssemblyItem(_constant));
}

void ZolAssemblyAdapter::appendLabel(LabelID _labelId)
{
    m_assembly.append(zol::AssemblyItem(zol::Tag, _labelId));
}

void ZolAssemblyAdapter::appendLabelReference(LabelID _labelId)
{
    m_assembly.append(zol::AssemblyItem(zol::PushTag, _labelId));
}

ZolAssemblyAdapter::LabelID ZolAssemblyAdapter::newLabelId()
{
    return assemblyTagToIdentifier(m_assembly.newTag());
}

ZolAssemblyAdapter::LabelID ZolAssemblyAdapter::namedLabel(std::string const& _name)
{
    return assemblyTagToIdentifier(m_assembly.namedTag(_name));
}

void ZolAssemblyAdapter::appendLinkerSymbol(std::string const& _linkerSymbol)
{
    m_assembly.appendLibraryIdentity(_linkerSymbol);
}

void ZolAssemblyAdapter::appendJump(int _stackDiffAfter)
{
    appendInstruction(corvel::Instruction::JUMP);
    // JUMP has taken the target off the stack; this further change sets the height for the code
    // that follows, which is reached by another path.
    m_assembly.adjustDeposit(_stackDiffAfter);
}

void ZolAssemblyAdapter::appendJumpTo(LabelID _labelId, int _stackDiffAfter)
{
    // The pushed target and the JUMP that consumes it cancel out, which leaves only
    // _stackDiffAfter.
    appendLabelReference(_labelId);
    appendJump(_stackDiffAfter);
}

void ZolAssemblyAdapter::appendJumpToIf(LabelID _labelId)
{
    // The target must go on top of the condition. JUMPI consumes both, so the net change is -1.
    appendLabelReference(_labelId);
    appendInstruction(corvel::Instruction::JUMPI);
}

void ZolAssemblyAdapter::appendBeginsub(LabelID, int)
{
    internalAssert(false, "BEGINSUB not implemented for Orvix 1.0");
}

void ZolAssemblyAdapter::appendJumpsub(LabelID, int, int)
{
    internalAssert(false, "JUMPSUB not implemented for Orvix 1.0");
}

void ZolAssemblyAdapter::appendReturnsub(int, int)
{
    internalAssert(false, "RETURNSUB not implemented for Orvix 1.0");
}

void ZolAssemblyAdapter::appendAssemblySize()
{
    m_assembly.appendProgramSize();
}

ZolAssemblyAdapter::LabelID ZolAssemblyAdapter::assemblyTagToIdentifier(zol::AssemblyItem const& _tag)
{
    u256 const& id = _tag.data();
    // Checked before the cast, which would otherwise keep only the low 64 bits and could yield the
    // id of a different tag.
    internalAssert(id <= std::numeric_limits<LabelID>::max(), "Tag id too large.");
    return static_cast<LabelID>(id);
}

void CodeGenerator::assemble(Block const& _parsedData, AsmAnalysisInfo& _analysisInfo, zol::Assembly& _assembly,
                             plix::ExternalIdentifierAccess const& _identifierAccess, bool _useNamedLabelsForFunctions)
{
    // The transform writes through this adapter, so it has to be declared first and last until the
    // block is done.
    ZolAssemblyAdapter adapter(_assembly);
    plix::CodeTransform transform(adapter, _analysisInfo, false, false, _identifierAccess, _useNamedLabelsForFunctions);
    transform(_parsedData);
}
