/*
 * Declares the visitor behind the formal check. The endVisit methods of expressions run after
 * their operands and define one term per node; the visitors of branches and loops walk conditions
 * and bodies themselves, so that they can scope path conditions and variable versions. Along the
 * way checkCondition and checkBooleanNotConstant ask the solver what is possible at the current
 * point. All of them share the solver, the term map, the version map and the path stack, so what
 * they report depends on the order of the walk.
 */
#pragma once

#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/formal/SSAVariable.h>
#include <libcorvel/formal/SolverInterface.h>
#include <libcorvel/formal/VariableUsage.h>

#include <libcore/SourceLocation.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dev::corvel
{

class ErrorReporter;
class IntegerType;

/// The experimental formal checker: under the pragma "SMTChecker" it translates each function into terms over SSA
/// versions of its integer and boolean variables, asks the solver through the query callback, and reports what it
/// finds as warnings only.
class SMTChecker : private ASTConstVisitor
{
public:
    SMTChecker(ErrorReporter& _errorReporter, smt::QueryCallback const& _queryCallback);
    /// Takes any callback whose result has `success` and `payload`, such as the driver's read callback; an empty one
    /// stays empty.
    template<class Callback>
    SMTChecker(ErrorReporter& _errorReporter, Callback const& _queryCallback)
        : SMTChecker(_errorReporter, adaptCallback(_queryCallback))
    {
    }

    void analyze(SourceUnit const& _sources);

private:
    using VariableSequenceCounters = std::map<Declaration const*, SSAVariable>;

    template<class Callback>
    static smt::QueryCallback adaptCallback(Callback const& _callback)
    {
        // The wrapper below would itself be non-empty, so an empty callback has to be caught here
        // for m_hasSolver to come out false.
        if (!_callback)
            return {};
        // The lambda owns a copy of the callback, so the caller's object need not live on.
        return [_callback](std::string const& _query)
        {
            auto result = _callback(_query);
            return smt::QueryResult{result.success, std::move(result.payload)};
        };
    }

    bool visit(ContractDefinition const& _contract) override;
    void endVisit(ContractDefinition const& _node) override;
    bool visit(FunctionDefinition const& _function) override;
    void endVisit(FunctionDefinition const& _node) override;
    bool visit(IfStatement const& _node) override;
    bool visit(WhileStatement const& _node) override;
    bool visit(ForStatement const& _node) override;
    void endVisit(VariableDeclaration const& _varDecl) override;
    void endVisit(VariableDeclarationStatement const& _varDecl) override;
    // The expression was translated by its own visitor; the statement adds nothing to it.
    void endVisit(ExpressionStatement const&) override {}
    void endVisit(Assignment const& _assignment) override;
    void endVisit(TupleExpression const& _tuple) override;
    void endVisit(UnaryOperation const& _op) override;
    void endVisit(BinaryOperation const& _op) override;
    void endVisit(FunctionCall const& _call) override;
    void endVisit(Identifier const& _identifier) override;
    void endVisit(Literal const& _literal) override;
    /// Length expressions of array type names never get a type.
    bool visit(ArrayTypeName const&) override { return false; }

    void arithmeticOperation(BinaryOperation const& _op);
    void compareOperation(BinaryOperation const& _op);
    void booleanOperation(BinaryOperation const& _op);
    smt::Expression division(smt::Expression const& _left, smt::Expression const& _right, IntegerType const& _type);
    void incrementOrDecrement(UnaryOperation const& _op);

    // Walks a branch and returns the versions at its end, while m_variables is put back to the
    // versions before it. A null condition walks the statement without adding a path condition.
    VariableSequenceCounters visitBranch(Statement const& _statement, smt::Expression const* _condition);
    VariableSequenceCounters visitBranch(Statement const& _statement, smt::Expression const& _condition);
    void mergeVariables(std::vector<Declaration const*> const& _variables, smt::Expression const& _condition,
                        VariableSequenceCounters const& _countersEndTrue, VariableSequenceCounters const& _countersEndFalse);
    void assignment(Declaration const& _variable, Expression const& _value, SourceLocation const& _location);
    void assignment(Declaration const& _variable, smt::Expression const& _value, SourceLocation const& _location);

    // Warns if _condition can hold on the current path, so callers pass the failure they look for,
    // as in !argument for an assertion. _additionalValue is shown in the warning under
    // _additionalValueName.
    void checkCondition(smt::Expression const& _condition, SourceLocation const& _location, std::string const& _description,
                        std::string const& _additionalValueName = "", smt::Expression* _additionalValue = nullptr);
    void checkUnderOverflow(smt::Expression _value, IntegerType const& _type, SourceLocation const& _location);
    void checkBooleanNotConstant(Expression const& _condition, std::string const& _description);
    std::pair<smt::CheckResult, std::vector<std::string>>
    checkSatisfiableAndGenerateModel(std::vector<smt::Expression> const& _expressionsToEvaluate);
    smt::CheckResult checkSatisfiable();

    void initializeLocalVariables(FunctionDefinition const& _function);
    void resetStateVariables();
    void resetVariables(std::vector<Declaration const*> const& _variables);
    bool createVariable(VariableDeclaration const& _varDecl);
    bool knownVariable(Declaration const& _decl) const;
    smt::Expression currentValue(Declaration const& _decl);
    smt::Expression valueAtSequence(Declaration const& _decl, int _seq);
    smt::Expression newValue(Declaration const& _decl);
    void setZeroValue(Declaration const& _decl);
    void setUnknownValue(Declaration const& _decl);
    SSAVariable& variable(Declaration const& _decl);

    static std::string uniqueSymbol(Expression const& _expr);
    /// A fractional number gets no term, nor does a sign or a pair of parentheses around one.
    static bool isFraction(Expression const& _e);
    smt::Expression expr(Expression const& _e);
    void createExpr(Expression const& _e);
    void defineExpr(Expression const& _e, smt::Expression _value);

    void pushPathCondition(smt::Expression const& _e);
    void popPathCondition();
    smt::Expression currentPathConditions();
    void addPathConjoinedExpression(smt::Expression const& _e);
    void addPathImpliedExpression(smt::Expression const& _e);

    std::shared_ptr<smt::SolverInterface> m_solver;
    std::shared_ptr<VariableUsage> m_variableUsage;
    // Set once a loop has been walked and cleared for each function; it adds the note about erased
    // information to later warnings.
    bool m_loopExecuted = false;
    // Keyed by node address and never erased, so the AST has to outlive its use here and a node is
    // to be defined only once.
    std::map<Expression const*, smt::Expression> m_expressionValues;
    // Current version of each translated variable; branches work on this map and then swap the
    // earlier one back.
    VariableSequenceCounters m_variables;
    // State variables of the contract being visited, copied into m_variables at the start of each
    // function.
    VariableSequenceCounters m_stateVariables;
    std::vector<smt::Expression> m_pathConditions;
    // Held by reference, so the reporter must outlive the checker.
    ErrorReporter& m_errorReporter;
    // Null outside functions, where warnings list no variable values.
    FunctionDefinition const* m_currentFunction = nullptr;
    /// Without a callback every query fails alike, so none is worth building.
    bool m_hasSolver = false;
};

} // namespace dev::corvel
