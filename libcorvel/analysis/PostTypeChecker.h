#pragma once

#include <libcorvel/ast/ASTVisitor.h>

#include <cstddef>
#include <map>
#include <set>
#include <vector>

namespace dev::corvel
{

class ErrorReporter;

/// Finds the constant state variables whose values depend on themselves, directly or through other constants.
/// One object serves every source unit of a compilation; dependencies are collected per contract, so a constant
/// inherited from a base counts as having none and is judged with the contract that declares it.
class PostTypeChecker : private ASTConstVisitor
{
public:
    explicit PostTypeChecker(ErrorReporter& _errorReporter);

    /// False when the reporter holds any error, also one of an earlier pass.
    bool check(ASTNode const& _astRoot);

private:
    bool visit(ContractDefinition const& _contract) override;
    void endVisit(ContractDefinition const& _contract) override;
    bool visit(VariableDeclaration const& _variable) override;
    void endVisit(VariableDeclaration const& _variable) override;
    bool visit(Identifier const& _identifier) override;
    bool visit(MemberAccess const& _memberAccess) override;

    /// Records a reference from the current constant, if the declaration is a constant.
    void addDependency(Declaration const* _declaration);
    /// The constant through which `_constant` reaches a cycle, or null: itself when it refers to itself, else its
    /// first dependency in node order that leads to a cycle.
    VariableDeclaration const* findCycle(VariableDeclaration const& _constant);

    ErrorReporter& m_errorReporter;
    VariableDeclaration const* m_currentConstVariable = nullptr;
    /// In the order their declarations are visited.
    std::vector<VariableDeclaration const*> m_constVariables;
    std::map<VariableDeclaration const*, std::set<VariableDeclaration const*, ASTCompareByID>, ASTCompareByID>
        m_constVariableDependencies;
    /// The constants already known to reach no cycle, with the length of the longest chain of constants that
    /// starts at each; the searches of one contract share them.
    std::map<VariableDeclaration const*, size_t> m_acyclicHeights;
};

} // namespace dev::corvel
