#pragma once

#include <map>
#include <vector>

namespace dev::corvel
{

class ASTNode;
class Declaration;

/// Which value-type variables are assigned below which node, computed in one walk over a tree that outlives it.
class VariableUsage
{
public:
    explicit VariableUsage(ASTNode const& _node);

    /// Each declaration once, ordered by identity.
    std::vector<Declaration const*> touchedVariables(ASTNode const& _node) const;

private:
    /// Each assigned identifier to the variable it names.
    std::map<ASTNode const*, Declaration const*> m_touchedVariable;
    /// The children on the way to assigned identifiers, for every node above one.
    std::map<ASTNode const*, std::vector<ASTNode const*>> m_children;
};

} // namespace dev::corvel
