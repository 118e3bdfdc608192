/*
 * Runs the check over a source unit and keeps the state that the expression, statement and query
 * code build on. Entering a contract creates its state variables; entering a function resets the
 * solver and starts from a copy of them, so that each function is judged by itself. A variable is
 * a series of versions: an assignment moves to a new one, while terms built earlier still mean the
 * old one. An expression is one symbol per node, tied to its value by an assertion. Path
 * conditions form a stack that says under which branch conditions the current statement runs.
 */
#include <libcorvel/formal/SMTChecker.h>

#include <libcorvel/formal/SMTLib2Interface.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

SMTChecker::SMTChecker(ErrorReporter& _errorReporter, smt::QueryCallback const& _queryCallback)
    : m_solver(std::make_shared<smt::SMTLib2Interface>(_queryCallback))
    , m_errorReporter(_errorReporter)
    , m_hasSolver(bool(_queryCallback))
{
}

void SMTChecker::analyze(SourceUnit const& _source)
{
    // Only the checker itself asks which variables a node assigns.
    if (!_source.annotation().enabledFeatures.count(ExperimentalFeature::SMTChecker))
        return;
    // Must exist before the walk starts, since the branch and loop visitors ask it which variables
    // to merge or reset.
    m_variableUsage = std::make_shared<VariableUsage>(_source);
    _source.accept(*this);
}

bool SMTChecker::visit(ContractDefinition const& _contract)
{
    for (VariableDeclaration const* variable : _contract.stateVariables())
        if (variable->type()->isValueType())
            createVariable(*variable);
    return true;
}

void SMTChecker::endVisit(ContractDefinition const&)
{
    m_stateVariables.clear();
}

bool SMTChecker::visit(FunctionDefinition const& _function)
{
    if (!_function.modifiers().empty() || _function.isConstructor())
        m_errorReporter.warning(_function.location(),
                                "Assertion checker does not yet support constructors and functions with modifiers.");
    m_currentFunction = &_function;
    m_solver->reset();
    // The copy must come before the locals are created, as it replaces the whole map. From here on
    // versions advance in m_variables, while m_stateVariables serves as the list of which
    // variables belong to the contract.
    m_variables = m_stateVariables;
    m_pathConditions.clear();
    m_loopExecuted = false;
    initializeLocalVariables(_function);
    resetStateVariables();
    return true;
}

void SMTChecker::endVisit(FunctionDefinition const&)
{
    m_currentFunction = nullptr;
}

// Locals and return parameters start at zero as the language defines, while parameters can hold
// whatever the caller passes. The three lists must not overlap, because createVariable asserts
// that a declaration is new.
void SMTChecker::initializeLocalVariables(FunctionDefinition const& _function)
{
    for (VariableDeclaration const* variable : _function.localVariables())
        if (createVariable(*variable))
            setZeroValue(*variable);
    for (auto const& parameter : _function.parameters())
        if (createVariable(*parameter))
            setUnknownValue(*parameter);
    if (_function.returnParameterList())
        for (auto const& parameter : _function.returnParameters())
            if (createVariable(*parameter))
                setZeroValue(*parameter);
}

// A function may be called in any state, so its state variables start from a new version without a
// known value, not from the initial value in the declaration.
void SMTChecker::resetStateVariables()
{
    for (auto const& entry : m_stateVariables)
    {
        newValue(*entry.first);
        setUnknownValue(*entry.first);
    }
}

void SMTChecker::resetVariables(std::vector<Declaration const*> const& _variables)
{
    // A variable the checker could not create (a fixed-size byte array, say) has nothing to reset.
    for (Declaration const* variable : _variables)
        if (knownVariable(*variable))
        {
            newValue(*variable);
            setUnknownValue(*variable);
        }
}

bool SMTChecker::createVariable(VariableDeclaration const& _varDecl)
{
    if (!SSAVariable::isSupportedType(_varDecl.type()->category()))
    {
        m_errorReporter.warning(_varDecl.location(), "Assertion checker does not yet support the type of this variable.");
        return false;
    }
    internalAssert(!m_variables.count(&_varDecl) && !m_stateVariables.count(&_varDecl), "");
    if (_varDecl.isLocalVariable())
        m_variables.emplace(&_varDecl, SSAVariable(_varDecl, *m_solver));
    else
    {
        internalAssert(_varDecl.isStateVariable(), "");
        m_stateVariables.emplace(&_varDecl, SSAVariable(_varDecl, *m_solver));
    }
    return true;
}

bool SMTChecker::knownVariable(Declaration const& _decl) const
{
    return m_variables.count(&_decl);
}

SSAVariable& SMTChecker::variable(Declaration const& _decl)
{
    auto it = m_variables.find(&_decl);
    internalAssert(it != m_variables.end(), "");
    return it->second;
}

smt::Expression SMTChecker::currentValue(Declaration const& _decl)
{
    return variable(_decl)();
}

smt::Expression SMTChecker::valueAtSequence(Declaration const& _decl, int _seq)
{
    return variable(_decl)(_seq);
}

smt::Expression SMTChecker::newValue(Declaration const& _decl)
{
    SSAVariable& var = variable(_decl);
    ++var;
    return var();
}

void SMTChecker::setZeroValue(Declaration const& _decl)
{
    variable(_decl).setZeroValue();
}

void SMTChecker::setUnknownValue(Declaration const& _decl)
{
    variable(_decl).setUnknownValue();
}

std::string SMTChecker::uniqueSymbol(Expression const& _expr)
{
    return "expr_" + std::to_string(_expr.id());
}

// Looks up the term of an already visited expression. A node that got none, such as an operator
// that was only warned about, gets a free symbol here, so the caller can go on with an arbitrary
// value.
smt::Expression SMTChecker::expr(Expression const& _e)
{
    if (!m_expressionValues.count(&_e))
    {
        m_errorReporter.warning(_e.location(), "Internal error: Expression undefined for SMT solver.");
        createExpr(_e);
    }
    return m_expressionValues.at(&_e);
}

void SMTChecker::createExpr(Expression const& _e)
{
    if (m_expressionValues.count(&_e))
    {
        m_errorReporter.warning(_e.location(), "Internal error: Expression created twice in SMT solver.");
        return;
    }
    TypePointer type = _e.annotation().type;
    internalAssert(type, "");
    switch (type->category())
    {
    case Type::Category::Bool:
        m_expressionValues.emplace(&_e, m_solver->newBool(uniqueSymbol(_e)));
        break;
    case Type::Category::Integer:
    case Type::Category::RationalNumber:
        m_expressionValues.emplace(&_e, m_solver->newInteger(uniqueSymbol(_e)));
        break;
    default:
        // Parentheses, assignments and comparisons of other types reach this point; they stand for an arbitrary value.
        m_errorReporter.warning(_e.location(), "Assertion checker does not yet implement type " + type->toString());
        m_expressionValues.emplace(&_e, m_solver->newInteger(uniqueSymbol(_e)));
        break;
    }
}

void SMTChecker::defineExpr(Expression const& _e, smt::Expression _value)
{
    createExpr(_e);
    m_solver->addAssertion(expr(_e) == std::move(_value));
}

// Each entry already contains the ones below it: pushing a and then b leaves a, then a && b. The
// top alone is therefore the full condition, and a pop restores the outer one.
void SMTChecker::pushPathCondition(smt::Expression const& _e)
{
    m_pathConditions.push_back(currentPathConditions() && _e);
}

void SMTChecker::popPathCondition()
{
    internalAssert(!m_pathConditions.empty(), "Cannot pop path condition, empty.");
    m_pathConditions.pop_back();
}

smt::Expression SMTChecker::currentPathConditions()
{
    if (m_pathConditions.empty())
        return smt::Expression(true);
    return m_pathConditions.back();
}

// Asserts that the current path is taken and _e holds. It belongs inside a push/pop frame of the
// solver, since left in place it would impose the branch condition on the code after the branch
// too.
void SMTChecker::addPathConjoinedExpression(smt::Expression const& _e)
{
    m_solver->addAssertion(currentPathConditions() && _e);
}

// Restricts only the runs that reach this point: after require(x < 10) under condition c the
// solver knows that c implies x < 10, and runs with c false stay free. It can therefore remain
// asserted after the branch.
void SMTChecker::addPathImpliedExpression(smt::Expression const& _e)
{
    m_solver->addAssertion(smt::Expression::implies(currentPathConditions(), _e));
}
