#pragma once

#include <libcorvel/analysis/ControlFlowGraph.h>

#include <set>

namespace dev::corvel
{

/// Warns about return variables of storage-pointer type that may reach the end of a function unassigned, by
/// walking the spliced graphs of the `CFG`.
class ControlFlowAnalyzer : private ASTConstVisitor
{
public:
    ControlFlowAnalyzer(CFG const& _cfg, ErrorReporter& _errorReporter);

    /// False when the reporter holds any error, also one of an earlier pass.
    bool analyze(ASTNode const& _astRoot);

private:
    bool visit(FunctionDefinition const& _function) override;

    void checkUnassignedStorageReturnValues(FunctionDefinition const& _function, CFGNode const* _functionEntry,
                                            CFGNode const* _functionExit) const;
    /// The variables that an assignment recorded in the node names on its left-hand side, also within tuples.
    static std::set<VariableDeclaration const*> variablesAssignedInNode(CFGNode const* _node);

    CFG const& m_cfg;
    ErrorReporter& m_errorReporter;
};

} // namespace dev::corvel
