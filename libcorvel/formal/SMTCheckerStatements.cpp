/*
 * Walks statements and carries variable versions across branches, loops and assignments. An if
 * walks both sides from the same starting versions and joins the results in new ones. A loop body
 * is walked once, with the variables it may change set to unknown before and after, so it stands
 * for an arbitrary iteration. The visitors of branches and loops walk their children themselves
 * and return false, because a second walk would define the same expression terms twice. An
 * assignment checks the range and then makes a new version equal to the value.
 */
#include <libcorvel/formal/SMTChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <algorithm>
#include <set>

using namespace dev;
using namespace dev::corvel;

SMTChecker::VariableSequenceCounters SMTChecker::visitBranch(Statement const& _statement, smt::Expression const* _condition)
{
    VariableSequenceCounters countersBefore = m_variables;
    if (_condition)
        pushPathCondition(*_condition);
    _statement.accept(*this);
    if (_condition)
        popPathCondition();
    std::swap(countersBefore, m_variables);
    return countersBefore;
}

SMTChecker::VariableSequenceCounters SMTChecker::visitBranch(Statement const& _statement, smt::Expression const& _condition)
{
    return visitBranch(_statement, &_condition);
}

bool SMTChecker::visit(IfStatement const& _node)
{
    _node.condition().accept(*this);
    // Asked before either branch pushes the condition; inside the true branch the answer could
    // only be true.
    checkBooleanNotConstant(_node.condition(), "Condition is always $VALUE.");

    VariableSequenceCounters countersEndTrue = visitBranch(_node.trueStatement(), expr(_node.condition()));
    std::vector<Declaration const*> touchedVariables = m_variableUsage->touchedVariables(_node.trueStatement());
    // Without an else, the false side ends with the versions from before the branch.
    VariableSequenceCounters countersEndFalse;
    if (_node.falseStatement())
    {
        countersEndFalse = visitBranch(*_node.falseStatement(), !expr(_node.condition()));
        touchedVariables += m_variableUsage->touchedVariables(*_node.falseStatement());
    }
    else
        countersEndFalse = m_variables;
    mergeVariables(touchedVariables, expr(_node.condition()), countersEndTrue, countersEndFalse);
    return false;
}

void SMTChecker::mergeVariables(std::vector<Declaration const*> const& _variables, smt::Expression const& _condition,
                                VariableSequenceCounters const& _countersEndTrue,
                                VariableSequenceCounters const& _countersEndFalse)
{
    std::set<Declaration const*> uniqueVars(_variables.begin(), _variables.end());
    for (Declaration const* decl : uniqueVars)
    {
        // A variable without entry was never translated, and equal indices mean that neither branch assigned it.
        auto trueEntry = _countersEndTrue.find(decl);
        auto falseEntry = _countersEndFalse.find(decl);
        if (trueEntry == _countersEndTrue.end() || falseEntry == _countersEndFalse.end() || !knownVariable(*decl))
            continue;
        int trueIndex = trueEntry->second.index();
        int falseIndex = falseEntry->second.index();
        if (trueIndex == falseIndex)
            continue;
        // If x is at version 1 and only the true side assigns it, the sides may end at versions 2
        // and 1, and the result is a new version equal to x2 if the condition holds and x1
        // otherwise. currentValue would not do here, because m_variables is back at the versions
        // from before the branches.
        smt::Expression falseValue = valueAtSequence(*decl, falseIndex);
        smt::Expression trueValue = valueAtSequence(*decl, trueIndex);
        smt::Expression merged = smt::Expression::ite(_condition, std::move(trueValue), std::move(falseValue));
        // Needs no path condition, since it only defines a version that no earlier term mentions.
        m_solver->addAssertion(newValue(*decl) == std::move(merged));
    }
}

bool SMTChecker::visit(WhileStatement const& _node)
{
    std::vector<Declaration const*> touchedVariables = m_variableUsage->touchedVariables(_node);
    // What is known before the loop holds for the first iteration only, so it is dropped before
    // the condition and body are checked.
    resetVariables(touchedVariables);
    if (_node.isDoWhile())
    {
        // The first pass runs without testing the condition, so no path condition is set.
        // visitBranch restores the versions, so the condition is then translated over the unknown
        // values from the reset, not over the body's final ones.
        visitBranch(_node.body(), nullptr);
        _node.condition().accept(*this);
        checkBooleanNotConstant(_node.condition(), "Do-while loop condition is always $VALUE.");
    }
    else
    {
        _node.condition().accept(*this);
        checkBooleanNotConstant(_node.condition(), "While loop condition is always $VALUE.");
        visitBranch(_node.body(), expr(_node.condition()));
    }
    m_loopExecuted = true;
    resetVariables(touchedVariables);
    return false;
}

bool SMTChecker::visit(ForStatement const& _node)
{
    if (_node.initializationExpression())
        _node.initializationExpression()->accept(*this);

    // The initialization is not counted: it runs once, and a variable that only it assigns keeps
    // its value. In for (uint i = 0; i < 10; i++) the loop expression changes i, so the 0 is
    // forgotten.
    std::vector<Declaration const*> touchedVariables = m_variableUsage->touchedVariables(_node.body());
    if (_node.condition())
        touchedVariables += m_variableUsage->touchedVariables(*_node.condition());
    if (_node.loopExpression())
        touchedVariables += m_variableUsage->touchedVariables(*_node.loopExpression());
    std::sort(touchedVariables.begin(), touchedVariables.end());
    touchedVariables.erase(std::unique(touchedVariables.begin(), touchedVariables.end()), touchedVariables.end());
    resetVariables(touchedVariables);

    if (_node.condition())
    {
        _node.condition()->accept(*this);
        checkBooleanNotConstant(*_node.condition(), "For loop condition is always $VALUE.");
    }

    VariableSequenceCounters countersBefore = m_variables;
    // The condition is asserted in a solver frame instead of being pushed as a path condition, so
    // what the body asserts goes away with the pop. The versions the body made go with it, through
    // the swap further down.
    m_solver->push();
    if (_node.condition())
        m_solver->addAssertion(expr(*_node.condition()));
    _node.body().accept(*this);
    if (_node.loopExpression())
        _node.loopExpression()->accept(*this);
    m_solver->pop();
    m_loopExecuted = true;
    std::swap(countersBefore, m_variables);
    resetVariables(touchedVariables);
    return false;
}

void SMTChecker::endVisit(VariableDeclaration const& _varDecl)
{
    if (_varDecl.isLocalVariable() && _varDecl.type()->isValueType() && _varDecl.value())
        assignment(_varDecl, *_varDecl.value(), _varDecl.location());
}

void SMTChecker::endVisit(VariableDeclarationStatement const& _varDecl)
{
    if (_varDecl.declarations().size() != 1)
    {
        m_errorReporter.warning(_varDecl.location(), "Assertion checker does not yet support such variable declarations.");
        return;
    }
    VariableDeclaration const& declaration = *_varDecl.declarations().front();
    if (knownVariable(declaration))
    {
        if (_varDecl.initialValue())
            assignment(declaration, *_varDecl.initialValue(), _varDecl.location());
    }
    else
        m_errorReporter.warning(_varDecl.location(), "Assertion checker does not yet implement such variable declarations.");
}

void SMTChecker::assignment(Declaration const& _variable, Expression const& _value, SourceLocation const& _location)
{
    assignment(_variable, expr(_value), _location);
}

void SMTChecker::assignment(Declaration const& _variable, smt::Expression const& _value, SourceLocation const& _location)
{
    // The check runs first, so that its example shows the variables as they were before the write.
    if (auto intType = dynamic_cast<IntegerType const*>(_variable.type().get()))
        checkUnderOverflow(_value, *intType, _location);
    // _value was built before newValue runs, so in x = x + 1 the right side still means the old
    // version.
    m_solver->addAssertion(newValue(_variable) == _value);
}

void SMTChecker::endVisit(Assignment const& _assignment)
{
    if (_assignment.assignmentOperator() != Token::Assign)
    {
        m_errorReporter.warning(_assignment.location(), "Assertion checker does not yet implement compound assignment.");
        return;
    }
    TypePointer type = _assignment.annotation().type;
    if (!SSAVariable::isSupportedType(type->category()))
    {
        m_errorReporter.warning(_assignment.location(), "Assertion checker does not yet implement type " + type->toString());
        return;
    }
    auto identifier = dynamic_cast<Identifier const*>(&_assignment.leftHandSide());
    Declaration const* decl = identifier ? identifier->annotation().referencedDeclaration : nullptr;
    if (!decl || !knownVariable(*decl))
    {
        m_errorReporter.warning(_assignment.location(), "Assertion checker does not yet implement such assignments.");
        return;
    }
    assignment(*decl, _assignment.rightHandSide(), _assignment.location());
    // Gives the assignment itself a value, so that chains work: in a = b = 3 the inner assignment
    // is defined as 3 and the outer one reads that.
    defineExpr(_assignment, expr(_assignment.rightHandSide()));
}

// A single component is a pair of parentheses and has the value of what it encloses.
void SMTChecker::endVisit(TupleExpression const& _tuple)
{
    if (_tuple.isInlineArray() || _tuple.components().size() != 1)
        m_errorReporter.warning(_tuple.location(), "Assertion checker does not yet implement tules and inline arrays.");
    else if (!isFraction(*_tuple.components().front()))
        defineExpr(_tuple, expr(*_tuple.components().front()));
}
