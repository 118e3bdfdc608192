// The head of the runtime code: selector dispatch, value and library call checks, argument decoding and the
// return of results; and the draining of everything a context still has queued.

#include <libcorvel/codegen/ContractCompiler.h>

#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

void ContractCompiler::appendFunctionSelector(ContractDefinition const& _contract)
{
    std::map<FixedHash<4>, FunctionTypePointer> const interfaceFunctions = _contract.interfaceFunctions();
    std::map<FixedHash<4>, zol::AssemblyItem> entryPoints;

    // Below the selector, a library keeps its direct-call flag.
    if (_contract.isLibrary())
        internalAssert(m_context.stackHeight() == 1, "CALL / DELEGATECALL flag expected.");

    zol::AssemblyItem notFound = m_context.newTag();
    // Call data too short for a selector never matches a function.
    m_context << u256(4) << Instruction::CALLDATASIZE << Instruction::LT;
    m_context.appendConditionalJumpTo(notFound);

    if (!interfaceFunctions.empty())
        CompilerUtils(m_context).loadFromMemory(0, *TypeProvider::uint(32), true, false); // selector

    for (auto const& [selector, functionType] : interfaceFunctions)
    {
        zol::AssemblyItem entry = m_context.newTag();
        entryPoints.emplace(selector, entry);
        m_context << Instruction::DUP1 << u256(uint32_t(selector)) << Instruction::EQ;
        m_context.appendConditionalJumpTo(entry);
    }
    m_context.appendJumpTo(notFound);

    m_context << notFound;
    if (FunctionDefinition const* fallback = _contract.fallbackFunction())
    {
        internalAssert(!_contract.isLibrary(), "");
        if (!fallback->isPayable())
            appendCallValueCheck();
        internalAssert(fallback->isFallback(), "");
        FunctionType const fallbackType(*fallback);
        internalAssert(fallbackType.parameterTypes().empty(), "");
        internalAssert(fallbackType.returnParameterTypes().empty(), "");
        fallback->accept(*this);
        m_context << Instruction::STOP;
    }
    else
        m_context.appendRevert();

    for (auto const& [selector, functionType] : interfaceFunctions)
    {
        Declaration const& function = functionType->declaration();
        CompilerContext::LocationSetter locationSetter(m_context, function);
        m_context << entryPoints.at(selector);

        // A direct call of a library function that may change state has no storage to work on.
        if (_contract.isLibrary() && functionType->stateMutability() > StateMutability::View)
        {
            m_context << Instruction::DUP2;
            m_context.appendConditionalRevert();
        }
        // The flag and the selector stay below, uncounted.
        m_context.setStackOffset(0);
        // A DELEGATECALL keeps the outer call's value, so a library never checks it.
        if (!functionType->isPayable() && !_contract.isLibrary())
            appendCallValueCheck();

        zol::AssemblyItem returnTag = m_context.pushNewTag(); // return
        TypePointers const parameterTypes = functionType->parameterTypes();
        if (!parameterTypes.empty())
        {
            m_context << u256(CompilerUtils::dataStartOffset) << Instruction::DUP1 << Instruction::CALLDATASIZE
                      << Instruction::SUB;                                    // return 4 length
            CompilerUtils(m_context).abiDecode(parameterTypes, false, false); // return arguments
        }
        m_context.appendJumpTo(m_context.functionEntryLabel(function));
        m_context << returnTag; // return values
        TypePointers const& returnTypes = functionType->returnParameterTypes();
        m_context.adjustStackOffset(int(CompilerUtils::sizeOnStack(returnTypes)) -
                                    int(CompilerUtils::sizeOnStack(parameterTypes)) - 1);
        appendReturnValuePacker(returnTypes, _contract.isLibrary());
    }
}

void ContractCompiler::appendReturnValuePacker(TypePointers const& _typeParameters, bool _isLibrary)
{
    CompilerUtils utils(m_context);
    if (_typeParameters.empty())
        m_context << Instruction::STOP;
    else
    {
        utils.fetchFreeMemoryPointer();                                // values memptr
        utils.abiEncode(_typeParameters, _typeParameters, _isLibrary); // end
        utils.toSizeAfterFreeMemoryPointer();                          // size start
        m_context << Instruction::RETURN;
    }
}

void ContractCompiler::appendMissingFunctions()
{
    while (Declaration const* function = m_context.nextFunctionToCompile())
    {
        m_context.setStackOffset(0);
        function->accept(*this);
        internalAssert(m_context.nextFunctionToCompile() != function, "Compiled the wrong function?");
    }
    m_context.appendMissingLowLevelFunctions();
    // Requested while the functions and routines above were compiled, so they come last.
    std::string const abiRoutines = m_context.abiFunctions().requestedFunctions();
    if (!abiRoutines.empty())
        m_context.appendInlineAssembly("{" + abiRoutines + "}", {}, true);
}
