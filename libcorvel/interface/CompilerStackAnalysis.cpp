#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/interface/Version.h>

#include <libcorvel/analysis/ControlFlowAnalyzer.h>
#include <libcorvel/analysis/ControlFlowGraph.h>
#include <libcorvel/analysis/DocStringAnalyser.h>
#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/analysis/NameAndTypeResolver.h>
#include <libcorvel/analysis/PostTypeChecker.h>
#include <libcorvel/analysis/StaticAnalyzer.h>
#include <libcorvel/analysis/SyntaxChecker.h>
#include <libcorvel/analysis/TypeChecker.h>
#include <libcorvel/analysis/ViewPureChecker.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/formal/SMTChecker.h>

#include <libcore/Assertions.h>

#include <set>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace
{

/// The contract definitions at the top level of a unit, in source order.
vector<ContractDefinition*> contractsOf(SourceUnit const& _unit)
{
    vector<ContractDefinition*> contracts;
    for (ASTPointer<ASTNode> const& node : _unit.nodes())
        if (auto* contract = dynamic_cast<ContractDefinition*>(node.get()))
            contracts.push_back(contract);
    return contracts;
}

} // namespace

bool CompilerStack::analyze()
{
    if (m_stackState != ParsingSuccessful)
        return false;
    resolveImports();

    bool success = false;
    try
    {
        success = runAnalysisPasses();
    }
    catch (FatalError const&)
    {
        if (m_errorList.empty())
            throw;
    }
    catch (InternalCompilerError const&)
    {
        // A pass that goes on after an error may trip over what that error left behind: the recorded errors
        // explain the failure, the internal one would hide them.
        if (Error::containsOnlyWarnings(m_errorList))
            throw;
    }

    if (success)
        m_stackState = AnalysisSuccessful;
    return success;
}

bool CompilerStack::runAnalysisPasses()
{
    bool noErrors = true;

    SyntaxChecker syntaxChecker(m_errorReporter, VersionString);
    for (Source const* source : m_sourceOrder)
        if (!syntaxChecker.checkSyntax(*source->ast))
            noErrors = false;

    DocStringAnalyser docStringAnalyser(m_errorReporter);
    for (Source const* source : m_sourceOrder)
        if (!docStringAnalyser.analyseDocStrings(*source->ast))
            noErrors = false;

    m_globalContext = make_shared<GlobalContext>();
    NameAndTypeResolver resolver(m_globalContext->declarations(), m_scopes, m_errorReporter);
    for (Source const* source : m_sourceOrder)
        if (!resolver.registerDeclarations(*source->ast))
            return false;

    map<string, SourceUnit const*> sourceUnitsByName;
    for (auto const& [name, source] : m_sources)
        sourceUnitsByName[name] = source.ast.get();
    for (Source const* source : m_sourceOrder)
        if (!resolver.performImports(*source->ast, sourceUnitsByName))
            return false;

    for (Source const* source : m_sourceOrder)
        for (ContractDefinition* contract : contractsOf(*source->ast))
        {
            m_globalContext->setCurrentContract(*contract);
            if (!resolver.updateDeclaration(*m_globalContext->currentThis()))
                return false;
            if (!resolver.updateDeclaration(*m_globalContext->currentSuper()))
                return false;
            if (!resolver.resolveNamesAndTypes(*contract, true))
                return false;
            // A second contract of the same fully qualified name gets no record; its duplicate is reported.
            auto [record, inserted] = m_contracts.try_emplace(contract->fullyQualifiedName());
            if (inserted)
            {
                record->second.contract = contract;
                ++m_contractsByName[contract->name()];
            }
        }

    vector<SourceUnit const*> units;
    for (Source const* source : m_sourceOrder)
        units.push_back(source->ast.get());

    TypeChecker typeChecker(m_orvixVersion, m_errorReporter);
    // Sizes of structs of later contracts are asked while earlier ones are checked, so recursion is refused first.
    typeChecker.checkStructNesting(units);
    for (Source const* source : m_sourceOrder)
        for (ContractDefinition const* contract : contractsOf(*source->ast))
            if (!typeChecker.checkTypeRequirements(*contract))
                noErrors = false;

    // The later passes rely on complete types: they run only over a program without errors so far.
    if (noErrors)
    {
        PostTypeChecker postTypeChecker(m_errorReporter);
        for (Source const* source : m_sourceOrder)
            if (!postTypeChecker.check(*source->ast))
                noErrors = false;
    }

    if (noErrors)
    {
        CFG cfg(m_errorReporter);
        for (Source const* source : m_sourceOrder)
            if (!cfg.constructFlow(*source->ast))
                noErrors = false;
        if (noErrors)
        {
            ControlFlowAnalyzer controlFlowAnalyzer(cfg, m_errorReporter);
            for (Source const* source : m_sourceOrder)
                if (!controlFlowAnalyzer.analyze(*source->ast))
                    noErrors = false;
        }
    }

    if (noErrors)
    {
        StaticAnalyzer staticAnalyzer(m_errorReporter);
        for (Source const* source : m_sourceOrder)
            if (!staticAnalyzer.analyze(*source->ast))
                noErrors = false;
    }

    if (noErrors)
    {
        vector<shared_ptr<ASTNode>> trees;
        for (Source const* source : m_sourceOrder)
            trees.push_back(source->ast);
        if (!ViewPureChecker(trees, m_errorReporter).check())
            noErrors = false;
    }

    // The formal checker only adds warnings; without a solver every query ends in one.
    if (noErrors)
    {
        SMTChecker smtChecker(m_errorReporter, m_smtQuery);
        for (Source const* source : m_sourceOrder)
            smtChecker.analyze(*source->ast);
    }

    return noErrors;
}

void CompilerStack::resolveImports()
{
    // Depth-first post-order without recursion, so that a long chain of imports cannot exhaust the stack: each
    // frame holds a source and the position of its next top-level node.
    struct Frame
    {
        Source const* source;
        vector<ASTPointer<ASTNode>> nodes;
        size_t next = 0;
    };
    vector<Source const*> order;
    set<Source const*> seen;
    vector<Frame> stack;

    auto visit = [&](Source const* _source)
    {
        if (seen.insert(_source).second)
            stack.push_back(Frame{_source, _source->ast->nodes()});
    };

    for (auto const& entry : m_sources)
    {
        if (entry.second.isLibrary)
            continue;
        visit(&entry.second);
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            Source const* imported = nullptr;
            while (frame.next < frame.nodes.size() && !imported)
                if (auto const* import = dynamic_cast<ImportDirective const*>(frame.nodes[frame.next++].get()))
                {
                    auto it = m_sources.find(import->annotation().absolutePath);
                    internalAssert(it != m_sources.end(), "");
                    import->annotation().sourceUnit = it->second.ast.get();
                    imported = &it->second;
                }
            if (imported)
                visit(imported);
            else
            {
                order.push_back(frame.source);
                stack.pop_back();
            }
        }
    }
    m_sourceOrder = std::move(order);
}
