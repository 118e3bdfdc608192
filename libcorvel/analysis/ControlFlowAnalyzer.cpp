/*
 * Warns about storage return variables that some path may return unassigned. For each function
 * that has a flow graph, a forward analysis starts with all such variables at the entry node,
 * removes those a node assigns and passes the rest on to its exits until no set grows. Whatever
 * arrives at the function's exit node is reported, with the last nodes that still carry the
 * variable as secondary places.
 */
#include <libcorvel/analysis/ControlFlowAnalyzer.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace std;

namespace dev::corvel
{

ControlFlowAnalyzer::ControlFlowAnalyzer(CFG const& _cfg, ErrorReporter& _errorReporter)
    : m_cfg(_cfg)
    , m_errorReporter(_errorReporter)
{
}

bool ControlFlowAnalyzer::analyze(ASTNode const& _astRoot)
{
    _astRoot.accept(*this);
    // The answer covers everything in the reporter, including what was there before this call; the
    // analysis itself adds only warnings.
    return Error::containsOnlyWarnings(m_errorReporter.errors());
}

bool ControlFlowAnalyzer::visit(FunctionDefinition const& _function)
{
    // Only a storage return variable can be reported, and only functions with one have a graph.
    if (CFG::needsFunctionFlow(_function))
    {
        FunctionFlow const& flow = m_cfg.functionFlow(_function);
        checkUnassignedStorageReturnValues(_function, flow.entry, flow.exit);
    }
    // The children need no visit, as the body is examined through the nodes of its graph.
    return false;
}

set<VariableDeclaration const*> ControlFlowAnalyzer::variablesAssignedInNode(CFGNode const* _node)
{
    set<VariableDeclaration const*> result;
    for (Expression const* expression : _node->block.expressions)
    {
        // Only entries of the block that are assignments themselves count; the operands of other
        // expressions are not searched here.
        auto const* assignment = dynamic_cast<Assignment const*>(expression);
        if (!assignment)
            continue;
        // The stack unpacks nested tuples: "(a, (b, ))" on the left yields a and b, and the
        // left-out component is null and skipped. A target such as "a.x" is neither tuple nor
        // identifier and yields nothing, since writing through a storage pointer does not assign
        // the pointer.
        vector<Expression const*> expressions{&assignment->leftHandSide()};
        while (!expressions.empty())
        {
            Expression const* assigned = expressions.back();
            expressions.pop_back();
            if (auto const* tuple = dynamic_cast<TupleExpression const*>(assigned))
            {
                for (auto const& component : tuple->components())
                    if (component)
                        expressions.push_back(component.get());
            }
            else if (auto const* identifier = dynamic_cast<Identifier const*>(assigned))
                if (auto const* variable =
                        dynamic_cast<VariableDeclaration const*>(identifier->annotation().referencedDeclaration))
                    result.insert(variable);
        }
    }
    return result;
}

void ControlFlowAnalyzer::checkUnassignedStorageReturnValues(FunctionDefinition const& _function, CFGNode const* _functionEntry,
                                                             CFGNode const* _functionExit) const
{
    if (_function.returnParameterList()->parameters().empty())
        return;

    // Per node, the storage return variables that may still be unassigned when control leaves it.
    unordered_map<CFGNode const*, set<VariableDeclaration const*>> unassigned;
    {
        auto& atEntry = unassigned[_functionEntry];
        for (auto const& returnParameter : _function.returnParameters())
            if (TypePointer type = returnParameter->type(); type && type->dataStoredIn(DataLocation::Storage))
                atEntry.insert(returnParameter.get());
    }

    // A node is processed again only when its set grows, which bounds the walk.
    vector<CFGNode const*> nodesToTraverse{_functionEntry};
    while (!nodesToTraverse.empty())
    {
        CFGNode const* node = nodesToTraverse.back();
        nodesToTraverse.pop_back();
        // This reference stays in use while the loop over the exits adds entries to the map. That
        // works because an unordered_map keeps references to its elements valid when it rehashes;
        // a container that moves its elements would break it.
        auto& unassignedAtNode = unassigned[node];

        // Returning an expression sets all return variables at once, whereas a bare return hands
        // back whatever they hold and so keeps the set.
        if (node->block.returnStatement && node->block.returnStatement->expression())
            unassignedAtNode.clear();
        if (!unassignedAtNode.empty())
        {
            for (VariableDeclaration const* variable : variablesAssignedInNode(node))
                unassignedAtNode.erase(variable);
            // Any mention inside assembly counts, reading included.
            for (InlineAssembly const* inlineAssembly : node->block.inlineAssemblyStatements)
                for (auto const& reference : inlineAssembly->annotation().externalReferences)
                    if (auto const* variable = dynamic_cast<VariableDeclaration const*>(reference.second.declaration))
                        unassignedAtNode.erase(variable);
        }

        for (CFGNode const* exit : node->exits)
        {
            auto& unassignedAtExit = unassigned[exit];
            size_t const oldSize = unassignedAtExit.size();
            // The union keeps a variable that is unassigned on at least one incoming path. If one
            // branch assigns r and the other does not, they pass on {} and {r}, and the node where
            // they meet holds {r}.
            unassignedAtExit.insert(unassignedAtNode.begin(), unassignedAtNode.end());
            if (unassignedAtExit.size() > oldSize)
                nodesToTraverse.push_back(exit);
        }
    }

    auto const& unassignedAtExit = unassigned[_functionExit];
    vector<VariableDeclaration const*> unassignedOrdered(unassignedAtExit.begin(), unassignedAtExit.end());
    // The set is ordered by address, which may differ between runs; sorting by id keeps the order
    // of the warnings stable.
    sort(unassignedOrdered.begin(), unassignedOrdered.end(),
         [](VariableDeclaration const* _a, VariableDeclaration const* _b) { return _a->id() < _b->id(); });
    for (VariableDeclaration const* returnVariable : unassignedOrdered)
    {
        SecondarySourceLocation ssl;
        for (CFGNode const* lastNode : _functionExit->entries)
        {
            // A predecessor the walk did not reach, such as code behind a return, may have no set
            // at all; one whose set lacks the variable is not to blame either.
            auto const found = unassigned.find(lastNode);
            if (found == unassigned.end() || !found->second.count(returnVariable))
                continue;
            if (Return const* returnStatement = lastNode->block.returnStatement)
                ssl.append("Problematic return:", returnStatement->location());
            else
                ssl.append("Problematic end of function:", _function.location());
        }
        string message = "This variable is of storage pointer type and might be returned without assignment. This can "
                         "cause storage corruption. Assign the variable (potentially from itself) to remove this "
                         "warning.";
        // This may extend the message, so it has to run before the warning is issued.
        ssl.limitSize(message);
        m_errorReporter.warning(returnVariable->location(), message, ssl);
    }
}

} // namespace dev::corvel
