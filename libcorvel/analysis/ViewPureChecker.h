#pragma once

#include <libcorvel/ast/ASTEnums.h>
#include <libcorvel/ast/ASTVisitor.h>

#include <libcore/SourceLocation.h>

#include <map>
#include <memory>
#include <vector>

namespace dev::corvel
{

class ErrorReporter;

/// Compares the state mutability each function declares with what its body, its modifiers and its assembly blocks
/// need: more than declared is reported, less suggests the narrower mutability. Modifiers get an inferred
/// mutability that counts at each invocation. Sees all source units at once.
class ViewPureChecker : private ASTConstVisitor
{
public:
    /// Every element of `_ast` must be a source unit.
    ViewPureChecker(std::vector<std::shared_ptr<ASTNode>> const& _ast, ErrorReporter& _errorReporter);

    /// True when this pass reported no error; warnings do not count.
    bool check();

    /// Raises the best mutability of the current function or modifier, and reports when the current function
    /// declares less than `_required`.
    void reportMutability(StateMutability _required, SourceLocation const& _location);

private:
    bool visit(FunctionDefinition const& _function) override;
    void endVisit(FunctionDefinition const& _function) override;
    bool visit(ModifierDefinition const& _modifier) override;
    void endVisit(ModifierDefinition const& _modifier) override;
    void endVisit(Identifier const& _identifier) override;
    bool visit(MemberAccess const& _memberAccess) override;
    void endVisit(MemberAccess const& _memberAccess) override;
    void endVisit(IndexAccess const& _indexAccess) override;
    void endVisit(FunctionCall const& _functionCall) override;
    void endVisit(ModifierInvocation const& _modifier) override;
    void endVisit(InlineAssembly const& _inlineAssembly) override;

    /// A non-constant state variable is read, or written when `_written`.
    void reportStateVariableAccess(SourceLocation const& _location, bool _written);

    std::vector<std::shared_ptr<ASTNode>> const& m_ast;
    ErrorReporter& m_errorReporter;
    bool m_errors = false;
    /// The contract being checked comes from a unit under "v0.5.0": a view function that writes is an error.
    bool m_enforceViewWithError = false;
    StateMutability m_bestMutability = StateMutability::Payable;
    FunctionDefinition const* m_currentFunction = nullptr;
    std::map<ModifierDefinition const*, StateMutability, ASTCompareByID> m_inferredMutability;
};

} // namespace dev::corvel
