/*
 * Folds constant expressions from the leaves upwards: each endVisit reads its operands' types from
 * the shared map and stores its own result there. An operand without a value leaves the
 * expressions built on it without one, until evaluate returns null. An identifier naming a
 * constant starts a nested evaluator, one level deeper, on the same map and with the same
 * arithmetic.
 */
#include <libcorvel/analysis/ConstantEvaluator.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

using namespace std;

namespace dev::corvel
{

namespace
{

/// Evaluators nest once per constant whose value is read; beyond this depth a chain counts as a cycle.
uint64_t constexpr c_maxNestingDepth = 32;

} // namespace

ConstantEvaluator::ConstantEvaluator(ErrorReporter& _errorReporter, uint64_t _depth, shared_ptr<TypeMap> _types,
                                     Arithmetic _arithmetic)
    : m_errorReporter(_errorReporter)
    , m_depth(_depth)
    , m_types(std::move(_types))
    , m_arithmetic(_arithmetic)
{
}

TypePointer ConstantEvaluator::evaluate(Expression const& _expression)
{
    _expression.accept(*this);
    return type(_expression);
}

void ConstantEvaluator::endVisit(UnaryOperation const& _operation)
{
    if (takeFoldedValue(_operation))
        return;
    if (TypePointer subType = type(_operation.subExpression()))
        setType(_operation, subType->unaryOperatorResult(_operation.getOperator()));
}

void ConstantEvaluator::endVisit(BinaryOperation const& _operation)
{
    if (takeFoldedValue(_operation))
        return;
    TypePointer left = type(_operation.leftExpression());
    TypePointer right = type(_operation.rightExpression());
    if (!left || !right)
        return;
    TypePointer result = left->binaryOperatorResult(_operation.getOperator(), right);
    // IntegerSteps gives up quietly here, while Rational reports operands that have values but do
    // not fit the operator.
    if (!result && m_arithmetic == Arithmetic::IntegerSteps)
        return;
    if (!result)
        m_errorReporter.fatalTypeError(_operation.location(), string("Operator ") + Token::toString(_operation.getOperator()) +
                                                                  " not compatible with types " + left->toString() + " and " +
                                                                  right->toString());
    setType(_operation, Token::isCompareOp(_operation.getOperator()) ? TypeProvider::boolType() : result);
}

void ConstantEvaluator::endVisit(Literal const& _literal)
{
    setType(_literal, Type::forLiteral(_literal));
}

void ConstantEvaluator::endVisit(Identifier const& _identifier)
{
    auto variable = dynamic_cast<VariableDeclaration const*>(_identifier.annotation().referencedDeclaration);
    if (!variable || !variable->isConstant() || !variable->value())
        return;
    Expression const& value = *variable->value();
    if (!m_types->count(&value))
    {
        // A constant's value has no entry while it is still being evaluated, so a constant defined
        // through itself nests again and again: the evaluators run from depth 0 to 33, and the one
        // at 33 reports the cycle.
        if (m_depth > c_maxNestingDepth)
            m_errorReporter.fatalTypeError(_identifier.location(),
                                           "Cyclic constant definition (or maximum recursion depth exhausted).");
        ConstantEvaluator(m_errorReporter, m_depth + 1, m_types, m_arithmetic).evaluate(value);
    }
    setType(_identifier, type(value));
}

void ConstantEvaluator::endVisit(TupleExpression const& _tuple)
{
    if (takeFoldedValue(_tuple))
        return;
    // Only plain parentheses pass a value on; "(x, y)" and the inline array "[x]" get none.
    if (!_tuple.isInlineArray() && _tuple.components().size() == 1 && _tuple.components().front())
        setType(_tuple, type(*_tuple.components().front()));
}

bool ConstantEvaluator::takeFoldedValue(Expression const& _expression)
{
    TypePointer const& checked = _expression.annotation().type;
    if (m_arithmetic != Arithmetic::IntegerSteps || !dynamic_cast<RationalNumberType const*>(checked.get()))
        return false;
    setType(_expression, checked);
    return true;
}

void ConstantEvaluator::setType(ASTNode const& _node, TypePointer const& _type)
{
    // For a constant a of a declared integer type and value 1, "a / 2 * 2" gives 1 with Rational.
    // With IntegerSteps the step 1/2 is not stored, so the product finds no left operand and has
    // no value.
    auto number = dynamic_pointer_cast<RationalNumberType const>(_type);
    if (number && (m_arithmetic == Arithmetic::Rational || !number->isFractional()))
        (*m_types)[&_node] = _type;
}

TypePointer ConstantEvaluator::type(ASTNode const& _node)
{
    // The lookup leaves a null entry for a node without a value. As evaluate ends with it, a
    // constant that yielded nothing is also present in the map, and later mentions do not evaluate
    // it again.
    return (*m_types)[&_node];
}

} // namespace dev::corvel
