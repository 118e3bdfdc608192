// Assembly blocks inside functions: the block's own code comes from the assembly code generator; this file
// answers for the names of the contract that the block reads or assigns.

#include <libcorvel/codegen/ContractCompiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libplix/backends/orvix/AsmCodeGen.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmData.h>

#include <liborvixasm/Exceptions.h>

#include <libcore/Assertions.h>

#include <limits>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// DUP16 and SWAP16 reach no further.
int constexpr c_maxStackReach = 16;

// Raises an error about the user's source, in contrast to internalAssert, which guards the
// compiler's own assumptions. Callers rely on it not returning: after a failed distance check no
// DUP or SWAP may be built.
void throwCompilerError(SourceLocation const& _location, std::string const& _message)
{
    CORVEL_THROW(CompilerError() << errinfo_sourceLocation(_location) << errinfo_comment(_message));
}

/// A tag number that the assembly sink can take as a label.
plix::AbstractAssembly::LabelID labelOf(zol::AssemblyItem const& _pushTag)
{
    // Tag data is a 256-bit number while a label is narrower, so the range is checked before the
    // conversion could cut off bits.
    u256 const& data = _pushTag.data();
    internalAssert(data <= std::numeric_limits<size_t>::max(), "");
    return plix::AbstractAssembly::LabelID(data);
}

} // namespace

bool ContractCompiler::visit(InlineAssembly const& _inlineAssembly)
{
    // The block writes straight into the context's assembly, so the height is remembered here and
    // restored once the block is done.
    unsigned const startStackHeight = m_context.stackHeight();
    auto const& references = _inlineAssembly.annotation().externalReferences;

    plix::ExternalIdentifierAccess identifierAccess;
    // Tells the code generator how many stack slots a name takes. The value uint64_t(-1) means the
    // name is not one of the contract's and has to be resolved inside the block.
    identifierAccess.resolve = [&](assembly::Identifier const& _identifier, plix::IdentifierContext, bool) -> uint64_t
    {
        auto reference = references.find(&_identifier);
        return reference == references.end() ? uint64_t(-1) : reference->second.valueSize;
    };
    identifierAccess.generateCode =
        [&](assembly::Identifier const& _identifier, plix::IdentifierContext _context, plix::AbstractAssembly& _sink)
    {
        auto reference = references.find(&_identifier);
        internalAssert(reference != references.end(), "");
        InlineAssemblyAnnotation::ExternalIdentifierInfo const& info = reference->second;
        Declaration const* declaration = info.declaration;
        internalAssert(declaration, "");

        // Reading pushes the value of the name. The height is taken first so that the assertion at
        // the end can compare what was really pushed with the size that resolve announced.
        if (_context == plix::IdentifierContext::RValue)
        {
            int const heightBefore = _sink.stackHeight();
            internalAssert(declaration->type(), "Type of declaration required but not yet determined.");
            if (auto const* function = dynamic_cast<FunctionDefinition const*>(declaration))
            {
                internalAssert(!info.isSlot && !info.isOffset, "");
                // The name may refer to a function that a derived contract overrides, so the entry
                // label is taken from the resolved target.
                FunctionDefinition const& target = m_context.resolveVirtualFunction(*function);
                _sink.appendLabelReference(labelOf(m_context.functionEntryLabel(target).pushTag()));
                // Both tags share one stack slot: creation tag 5 and runtime tag 9 give 5 * 2^32 +
                // 9 = 21474836489. Asking the runtime context for the label may queue the function
                // there, which packIntoContractCreator compiles afterwards.
                if (CompilerContext* runtimeContext = m_context.runtimeContext())
                {
                    // In creation code the value is creation tag * 2^32 | runtime tag. The runtime tag lives in
                    // a sub-assembly, which only an item of the context can refer to.
                    _sink.appendConstant(u256(1) << 32);
                    _sink.appendInstruction(Instruction::MUL);
                    m_context << runtimeContext->functionEntryLabel(target).toSubAssemblyTag(m_context.runtimeSub());
                    _sink.appendInstruction(Instruction::OR);
                }
            }
            else if (auto const* variable = dynamic_cast<VariableDeclaration const*>(declaration))
            {
                internalAssert(!variable->isConstant(), "");
                if (m_context.isStateVariable(variable))
                {
                    // A state variable is not loaded. The block receives the slot number or the
                    // byte offset within the slot as a constant, and does its own storage access.
                    auto const [slot, byteOffset] = m_context.storageLocationOfVariable(*variable);
                    internalAssert(info.isSlot || info.isOffset, "");
                    _sink.appendConstant(info.isSlot ? slot : u256(byteOffset));
                }
                else if (m_context.isLocalVariable(variable))
                {
                    TypePointer const& type = variable->annotation().type;
                    // The base offset counts the slots below the variable. With a height of 5 and
                    // a base of 3, the variable is second from the top, so the distance is 2 and
                    // DUP2 copies it.
                    int distance = _sink.stackHeight() - int(m_context.baseStackOffsetOfVariable(*variable));
                    bool done = false;
                    if (info.isSlot || info.isOffset)
                    {
                        internalAssert(type->dataStoredIn(DataLocation::Storage), "");
                        unsigned const size = type->sizeOnStack();
                        // A two-slot storage reference holds the slot number below and the byte
                        // offset above it, so reading the offset reaches one slot less deep.
                        if (size == 2)
                        {
                            if (info.isOffset)
                                --distance;
                        }
                        else
                        {
                            internalAssert(size == 1, "");
                            // A one-slot storage reference always starts a slot.
                            if (info.isOffset)
                            {
                                _sink.appendConstant(u256(0));
                                done = true;
                            }
                        }
                    }
                    else
                        internalAssert(type->sizeOnStack() == 1, "");
                    if (!done)
                    {
                        // The distance grows with the values the block has already pushed, so the
                        // same variable can be reachable early in an expression and too deep
                        // later: height 21 with base 4 gives 17, one past DUP16.
                        if (distance < 1 || distance > c_maxStackReach)
                            throwCompilerError(_inlineAssembly.location(), "Stack too deep, try removing local variables.");
                        _sink.appendInstruction(dupInstruction(unsigned(distance)));
                    }
                }
                else
                    internalAssert(false, "");
            }
            else if (auto const* contract = dynamic_cast<ContractDefinition const*>(declaration))
            {
                internalAssert(!info.isSlot && !info.isOffset, "");
                internalAssert(contract->isLibrary(), "");
                _sink.appendLinkerSymbol(contract->fullyQualifiedName());
            }
            else
                internalAssert(false, "Invalid declaration type.");
            internalAssert(uint64_t(_sink.stackHeight() - heightBefore) == info.valueSize, "");
        }
        else
        {
            internalAssert(!info.isSlot && !info.isOffset, "");
            auto const* variable = dynamic_cast<VariableDeclaration const*>(declaration);
            // State variables are known here only by constant locations and have no stack slot
            // that could be overwritten.
            internalAssert(variable && m_context.isLocalVariable(variable),
                           "Can only assign to stack variables in inline assembly.");
            internalAssert(variable->annotation().type->sizeOnStack() == 1, "");
            // The new value lies on top and is not counted, hence the extra 1. With a height of 6
            // and a base of 3 the distance is 2: SWAP2 puts the value into the variable's slot,
            // and POP removes the old one.
            int const distance = _sink.stackHeight() - int(m_context.baseStackOffsetOfVariable(*variable)) - 1;
            if (distance > c_maxStackReach || distance < 1)
                throwCompilerError(_inlineAssembly.location(),
                                   "Stack too deep(" + std::to_string(distance) + "), try removing local variables.");
            _sink.appendInstruction(swapInstruction(unsigned(distance)));
            _sink.appendInstruction(Instruction::POP);
        }
    };

    internalAssert(_inlineAssembly.annotation().assemblyAnalysis, "");
    try
    {
        // Both callbacks capture local variables by reference, so they are valid just for this
        // call, which emits the whole block.
        assembly::CodeGenerator::assemble(_inlineAssembly.operations(), *_inlineAssembly.annotation().assemblyAnalysis,
                                          m_context.nonConstAssembly(), identifierAccess, false);
    }
    catch (zol::AssemblyException const& _exception)
    {
        // The analysis checks the balance only at a block's end, so a block can take more than it finds.
        std::string const* comment = _exception.comment();
        // Other assembly exceptions are passed on unchanged, because they do not stem from a block
        // that takes too many values. The comparison depends on the exact text of the message.
        if (!comment || *comment != "Stack underflow.")
            throw;
        throwCompilerError(_inlineAssembly.location(), "Stack underflow.");
    }
    // Later statements compute variable distances from this height, so it must equal the one
    // before the block.
    m_context.setStackOffset(int(startStackHeight));
    // The block's code is complete, so the visitor must not descend into the node.
    return false;
}
