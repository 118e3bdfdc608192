/*
 * Builds one contract's code in two contexts, the runtime code before the creation code that
 * carries it as a sub-assembly, and then optimises from the creation side. The compile calls store
 * the sub-assembly's index in m_runtimeSub, which the runtime accessors read, so one of them must
 * run before runtime items or objects are asked for.
 */
#include <libcorvel/codegen/Compiler.h>

#include <libcorvel/codegen/ContractCompiler.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>

#include <json/json.h>

using namespace dev;
using namespace dev::corvel;

void Compiler::compileContract(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts,
                               bytes const& _metadata)
{
    // The runtime compiler stays alive while the creation side compiles the runtime functions it asks for.
    ContractCompiler runtimeCompiler(nullptr, m_runtimeContext, m_optimise);
    m_runtimeContext.setContractCompilationCallback(m_contractCompilationCallback);
    runtimeCompiler.compileContract(_contract, _contracts);
    m_runtimeContext.appendAuxiliaryData(_metadata);

    ContractCompiler creationCompiler(&runtimeCompiler, m_context, m_optimise);
    m_context.setContractCompilationCallback(m_contractCompilationCallback);
    m_runtimeSub = creationCompiler.compileConstructor(_contract, _contracts);
    // Released only now: while the constructor is compiled, the creation side can still ask for
    // runtime functions, and those look up state variables and the hierarchy in the runtime
    // context.
    m_runtimeContext.releaseContractLayout();
    m_context.releaseContractLayout();

    m_context.optimise(m_optimise, m_optimiseRuns);
}

void Compiler::compileClone(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts)
{
    internalAssert(!_contract.isLibrary(), "");
    // An empty runtime side: the creation assembly keeps it as sub-assembly 0 and deploys the forwarder instead.
    ContractCompiler runtimeCompiler(nullptr, m_runtimeContext, m_optimise);
    ContractCompiler cloneCompiler(&runtimeCompiler, m_context, m_optimise);
    m_context.setContractCompilationCallback(m_contractCompilationCallback);
    m_runtimeSub = cloneCompiler.compileClone(_contract, _contracts);

    m_context.optimise(m_optimise, m_optimiseRuns);
}

Json::Value Compiler::assemblyJSON(zol::StringMap const& _sourceCodes) const
{
    return m_context.assemblyJSON(_sourceCodes);
}

zol::AssemblyItem Compiler::functionEntryLabel(FunctionDefinition const& _function) const
{
    // Looks the label up without queueing the function, so asking after compilation adds no code.
    return m_runtimeContext.functionEntryLabelIfExists(_function);
}
