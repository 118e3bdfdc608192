/*
 * Collects the assigned identifiers and the paths leading to them while walking the tree once,
 * then answers queries by following only those paths. Subtrees without a relevant assignment leave
 * no entry. Nodes are known by address, so a query must use nodes of the same tree.
 */
#include <libcorvel/formal/VariableUsage.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/ast/types/Type.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <set>

using namespace dev::corvel;

VariableUsage::VariableUsage(ASTNode const& _node)
{
    auto onNode = [this](ASTNode const& _n)
    {
        if (auto identifier = dynamic_cast<Identifier const*>(&_n))
        {
            Declaration const* declaration = identifier->annotation().referencedDeclaration;
            internalAssert(declaration, "");
            // Functions and other declarations fail the cast, and variables that are only read or
            // are not of value type are skipped.
            if (auto varDecl = dynamic_cast<VariableDeclaration const*>(declaration))
                if (identifier->annotation().lValueRequested && varDecl->annotation().type &&
                    varDecl->annotation().type->isValueType())
                    m_touchedVariable[&_n] = varDecl;
        }
        return true;
    };
    auto onEdge = [this](ASTNode const& _parent, ASTNode const& _child)
    {
        // Builds paths upwards, so a child's own edges must be seen before the edge to its parent:
        // an assigned identifier enters its statement first, and the statement then enters the
        // block.
        if (m_touchedVariable.count(&_child) || m_children.count(&_child))
            m_children[&_parent].push_back(&_child);
    };
    ASTReduce reducer(onNode, onEdge);
    _node.accept(reducer);
}

std::vector<Declaration const*> VariableUsage::touchedVariables(ASTNode const& _node) const
{
    // Such a node has nothing assigned below it; going on would fail the assertion in the loop.
    if (!m_touchedVariable.count(&_node) && !m_children.count(&_node))
        return {};
    std::set<Declaration const*> declarations;
    std::vector<ASTNode const*> toVisit{&_node};
    while (!toVisit.empty())
    {
        ASTNode const* n = toVisit.back();
        toVisit.pop_back();
        // A recorded node is either on the way to an assigned identifier or is one itself, never
        // both.
        if (auto children = m_children.find(n); children != m_children.end())
        {
            internalAssert(!m_touchedVariable.count(n), "");
            toVisit += children->second;
        }
        else
        {
            auto touched = m_touchedVariable.find(n);
            internalAssert(touched != m_touchedVariable.end(), "");
            declarations.insert(touched->second);
        }
    }
    return {declarations.begin(), declarations.end()};
}
