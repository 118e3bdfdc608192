#pragma once

#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/ast/ASTForward.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/LinkerObject.h>
#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <memory>
#include <utility>

namespace dev::corvel
{

/// The code generator's entry: compiles one contract into its creation code, which carries the runtime code as
/// a sub-assembly, or into the clone that forwards every call.
class Compiler
{
public:
    explicit Compiler(OrvixVersion _orvixVersion = OrvixVersion{}, bool _optimise = false, unsigned _runs = 200)
        : m_optimise(_optimise)
        , m_optimiseRuns(_runs)
        , m_runtimeContext(_orvixVersion)
        , m_context(_orvixVersion, &m_runtimeContext)
    {
    }

    /// `_contracts` holds the creation assemblies of the contracts compiled before, for `new`; the metadata
    /// bytes end the runtime code.
    void compileContract(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts,
                         bytes const& _metadata);
    void compileClone(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts);
    /// Compiles, on demand, a contract that `new` asks for and that is missing from the compiled ones: code that
    /// a contract borrows from a base can create contracts that the driver did not know it depends on. The
    /// callback may refuse with a `CompilerError` (a circular or abstract creation).
    void setContractCompilationCallback(CompilerContext::ContractCompilationCallback _callback)
    {
        m_contractCompilationCallback = std::move(_callback);
    }

    zol::Assembly const& assembly() const { return m_context.assembly(); }
    zol::AssemblyItems const& assemblyItems() const { return m_context.assembly().items(); }
    zol::AssemblyItems const& runtimeAssemblyItems() const { return m_context.assembly().sub(m_runtimeSub).items(); }
    zol::LinkerObject const& assembledObject() const { return m_context.assembledObject(); }
    zol::LinkerObject const& runtimeObject() const { return m_context.assembledRuntimeObject(m_runtimeSub); }
    std::string assemblyString(zol::StringMap const& _sourceCodes = zol::StringMap()) const
    {
        return m_context.assemblyString(_sourceCodes);
    }
    Json::Value assemblyJSON(zol::StringMap const& _sourceCodes = zol::StringMap()) const;
    /// The function's entry in the runtime code, or an UndefinedItem when the runtime code never asked for it.
    zol::AssemblyItem functionEntryLabel(FunctionDefinition const& _function) const;

private:
    bool const m_optimise;
    unsigned const m_optimiseRuns;
    CompilerContext m_runtimeContext;
    size_t m_runtimeSub = size_t(-1);
    /// Declared after the runtime context, which it points to, so it is destroyed first.
    CompilerContext m_context;
    CompilerContext::ContractCompilationCallback m_contractCompilationCallback;
};

} // namespace dev::corvel
