#pragma once

#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/Common.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>

namespace dev::corvel
{

class ErrorReporter;

/// Advice that needs names and types but changes nothing: unused variables, missing visibilities, huge storage
/// footprints, statements without effect, deprecated built-in members, and divisions by a constant zero.
/// One object serves every source unit of a compilation.
class StaticAnalyzer : private ASTConstVisitor
{
public:
    explicit StaticAnalyzer(ErrorReporter& _errorReporter);

    /// False when the reporter holds any error, also one of an earlier pass. The constant evaluation of a
    /// divisor may leave through `FatalError`.
    bool analyze(SourceUnit const& _sourceUnit);

    /// The storage slots a value of the type may touch, counting one for each struct; `_structsSeen` is shared
    /// by the whole estimate, so a struct met again counts one.
    static bigint structureSizeEstimate(Type const& _type, std::set<StructDefinition const*>& _structsSeen);

private:
    bool visit(ContractDefinition const& _contract) override;
    void endVisit(ContractDefinition const& _contract) override;
    bool visit(FunctionDefinition const& _function) override;
    void endVisit(FunctionDefinition const& _function) override;
    bool visit(VariableDeclaration const& _variable) override;
    bool visit(Identifier const& _identifier) override;
    bool visit(Return const& _return) override;
    bool visit(ExpressionStatement const& _statement) override;
    bool visit(MemberAccess const& _memberAccess) override;
    bool visit(InlineAssembly const& _inlineAssembly) override;
    bool visit(BinaryOperation const& _operation) override;
    bool visit(FunctionCall const& _functionCall) override;

    /// The current contract's unit enables "v0.5.0".
    bool v050() const;
    /// Counts a use of a local variable.
    void countUse(Declaration const* _declaration);

    ErrorReporter& m_errorReporter;
    bool m_library = false;
    /// The current function is public or external and not payable.
    bool m_nonPayablePublic = false;
    /// Keyed by node id first, so that the reports come in declaration order.
    std::map<std::pair<uint64_t, VariableDeclaration const*>, int32_t> m_localVarUseCount;
    /// Set only while an implemented function is walked.
    FunctionDefinition const* m_currentFunction = nullptr;
    bool m_constructor = false;
    ContractDefinition const* m_currentContract = nullptr;
};

} // namespace dev::corvel
