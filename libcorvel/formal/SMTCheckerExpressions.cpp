/*
 * Turns expressions into solver terms once their operands have been visited, and checks on the way
 * for overflow, division by zero and failing assertions. Each handler reads operand terms with
 * expr and fixes its own with defineExpr, so a parent can build on its children. The integer terms
 * are unbounded, which is why range checks are separate queries. Operators it cannot model get a
 * warning and no term; when a parent asks for one anyway, expr supplies an arbitrary value.
 * Operations on number literals take their value from their own type, and fractions have no term.
 */
#include <libcorvel/formal/SMTChecker.h>

#include <libcorvel/formal/SymbolicIntVariable.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <optional>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The whole value of a rational number type, or null for a fraction and for every other type.
std::optional<bigint> wholeRational(Type const& _type)
{
    auto rational = dynamic_cast<RationalNumberType const*>(&_type);
    if (!rational || rational->isFractional())
        return std::nullopt;
    // With fractions excluded the denominator is 1, so the numerator is the value: 6 / 2 is 3 / 1
    // and gives 3.
    return rational->value().numerator();
}

} // namespace

bool SMTChecker::isFraction(Expression const& _e)
{
    auto rational = dynamic_cast<RationalNumberType const*>(_e.annotation().type.get());
    return rational && rational->isFractional();
}

void SMTChecker::endVisit(UnaryOperation const& _op)
{
    switch (_op.getOperator())
    {
    case Token::Not:
        internalAssert(_op.annotation().type->category() == Type::Category::Bool, "");
        defineExpr(_op, !expr(_op.subExpression()));
        break;
    case Token::Add:
        // A fraction has no term, and asking for it would warn and create an arbitrary one.
        if (!isFraction(_op.subExpression()))
            defineExpr(_op, expr(_op.subExpression()));
        break;
    case Token::Sub:
        if (isFraction(_op.subExpression()))
            break;
        // 0 - x is exact, so it can leave the range: for int8, x = -128 gives 128, above 127, and
        // the check below reports an overflow. A literal operand leaves a rational type, which has
        // no range to check.
        defineExpr(_op, smt::Expression(size_t(0)) - expr(_op.subExpression()));
        if (auto intType = dynamic_cast<IntegerType const*>(_op.annotation().type.get()))
            checkUnderOverflow(expr(_op), *intType, _op.location());
        break;
    case Token::Inc:
    case Token::Dec:
        incrementOrDecrement(_op);
        break;
    default:
        m_errorReporter.warning(_op.location(), "Assertion checker does not yet implement this operator.");
    }
}

// Reads the variable through currentValue, because an identifier that is written to gets no term
// of its own.
void SMTChecker::incrementOrDecrement(UnaryOperation const& _op)
{
    internalAssert(_op.annotation().type->category() == Type::Category::Integer, "");
    internalAssert(_op.subExpression().annotation().lValueRequested, "");
    auto identifier = dynamic_cast<Identifier const*>(&_op.subExpression());
    if (!identifier)
    {
        m_errorReporter.warning(_op.location(), "Assertion checker does not yet implement such increments / decrements.");
        return;
    }
    Declaration const* decl = identifier->annotation().referencedDeclaration;
    if (!decl || !knownVariable(*decl))
    {
        m_errorReporter.warning(_op.location(), "Assertion checker does not yet implement such assignments.");
        return;
    }
    // Taken before the assignment moves the variable to a new version. With x at 5, x++ stores 6
    // and yields 5, while ++x stores and yields 6.
    smt::Expression inner = currentValue(*decl);
    smt::Expression newValue =
        _op.getOperator() == Token::Inc ? inner + smt::Expression(size_t(1)) : inner - smt::Expression(size_t(1));
    // The assignment also does the range check, so x++ on a uint8 at 255 is reported for the value
    // 256.
    assignment(*decl, newValue, _op.location());
    defineExpr(_op, _op.isPrefixOperation() ? newValue : inner);
}

void SMTChecker::endVisit(BinaryOperation const& _op)
{
    if (Token::isArithmeticOp(_op.getOperator()))
        arithmeticOperation(_op);
    else if (Token::isCompareOp(_op.getOperator()))
        compareOperation(_op);
    else if (Token::isBooleanOp(_op.getOperator()))
        booleanOperation(_op);
    else
        m_errorReporter.warning(_op.location(), "Assertion checker does not yet implement this operator.");
}

void SMTChecker::arithmeticOperation(BinaryOperation const& _op)
{
    Token::Value op = _op.getOperator();
    if (op == Token::Mod || op == Token::Exp)
    {
        m_errorReporter.warning(_op.location(), "Assertion checker does not yet implement this operator.");
        return;
    }
    TypePointer commonType = _op.annotation().commonType;
    internalAssert(commonType, "");
    // An operation on two number literals is folded by the type checker: its value is its own constant.
    if (commonType->category() != Type::Category::Integer)
    {
        // In 7 / 2 * 2 the inner 3.5 is a fraction and gets no term, and the product is defined as
        // 7 from its own type without reading its operands.
        if (auto value = wholeRational(*_op.annotation().type))
            defineExpr(_op, smt::Expression(*value));
        return;
    }
    auto const& type = dynamic_cast<IntegerType const&>(*commonType);
    smt::Expression left = expr(_op.leftExpression());
    smt::Expression right = expr(_op.rightExpression());
    // This is the exact result, not wrapped around: for uint8, 200 + 100 is 300, which the range
    // check below compares with 255.
    smt::Expression value = op == Token::Add   ? left + right
                            : op == Token::Sub ? left - right
                            : op == Token::Mul ? left * right
                                               : division(left, right, type);
    if (op == Token::Div)
    {
        checkCondition(right == smt::Expression(size_t(0)), _op.location(), "Division by zero", "value", &right);
        m_solver->addAssertion(right != smt::Expression(size_t(0)));
    }
    checkUnderOverflow(value, type, _op.location());
    defineExpr(_op, value);
}

// Rounds toward zero, as the language does, by dividing only magnitudes and setting the sign
// afterwards. For -7 / 2 the third case gives 0 - (7 / 2) = -3, where rounding down would give -4;
// -7 / -2 takes the last case and gives 3. The most negative value divided by -1 leaves the range,
// for int8 -128 / -1 = 128, which the caller's overflow check reports.
smt::Expression SMTChecker::division(smt::Expression const& _left, smt::Expression const& _right, IntegerType const& _type)
{
    if (!_type.isSigned())
        return _left / _right;
    smt::Expression zero(size_t(0));
    return smt::Expression::ite(
        _left >= zero, smt::Expression::ite(_right >= zero, _left / _right, zero - (_left / (zero - _right))),
        smt::Expression::ite(_right >= zero, zero - ((zero - _left) / _right), (zero - _left) / (zero - _right)));
}

void SMTChecker::compareOperation(BinaryOperation const& _op)
{
    TypePointer commonType = _op.annotation().commonType;
    internalAssert(commonType, "");
    Type::Category category = commonType->category();
    if (category != Type::Category::Integer && category != Type::Category::Bool)
    {
        m_errorReporter.warning(_op.location(), "Assertion checker does not yet implement the type " + commonType->toString() +
                                                    " for comparisons");
        return;
    }
    smt::Expression left = expr(_op.leftExpression());
    smt::Expression right = expr(_op.rightExpression());
    // Ordering on booleans takes false as 0 and true as 1: left < right holds just for false <
    // true, hence !left && right.
    bool isBool = category == Type::Category::Bool;
    switch (_op.getOperator())
    {
    case Token::Equal:
        defineExpr(_op, left == right);
        break;
    case Token::NotEqual:
        defineExpr(_op, left != right);
        break;
    case Token::LessThan:
        defineExpr(_op, isBool ? !left && right : left < right);
        break;
    case Token::LessThanOrEqual:
        defineExpr(_op, isBool ? !left || right : left <= right);
        break;
    case Token::GreaterThan:
        defineExpr(_op, isBool ? left && !right : left > right);
        break;
    default:
        defineExpr(_op, isBool ? left || !right : left >= right);
        break;
    }
}

void SMTChecker::booleanOperation(BinaryOperation const& _op)
{
    internalAssert(_op.getOperator() == Token::And || _op.getOperator() == Token::Or, "");
    TypePointer commonType = _op.annotation().commonType;
    internalAssert(commonType, "");
    if (commonType->category() != Type::Category::Bool)
    {
        m_errorReporter.warning(_op.location(), "Assertion checker does not yet implement the type " + commonType->toString() +
                                                    " for boolean operations");
        return;
    }
    smt::Expression right = expr(_op.rightExpression());
    smt::Expression left = expr(_op.leftExpression());
    defineExpr(_op, _op.getOperator() == Token::And ? left && right : left || right);
}

void SMTChecker::endVisit(FunctionCall const& _call)
{
    FunctionCallKind kind = _call.annotation().kind;
    internalAssert(kind != FunctionCallKind::Unset, "");
    if (kind != FunctionCallKind::FunctionCall)
    {
        m_errorReporter.warning(_call.location(), "Assertion checker does not yet implement this expression.");
        return;
    }
    auto functionType = dynamic_cast<FunctionType const*>(_call.expression().annotation().type.get());
    if (!functionType)
        return;
    auto arguments = _call.arguments();
    if (functionType->kind() == FunctionType::Kind::Assert)
    {
        internalAssert(arguments.size() == 1, "");
        internalAssert(arguments.front()->annotation().type->category() == Type::Category::Bool, "");
        smt::Expression argument = expr(*arguments.front());
        // Looks for a run that breaks the assertion, so it must come before the assertion is
        // assumed; afterwards !argument could no longer hold on this path.
        checkCondition(!argument, _call.location(), "Assertion violation");
        // Later code may rely on the assertion, which also keeps the same failure from being
        // reported again further on.
        addPathImpliedExpression(argument);
    }
    // The message of `require` plays no part in what the path assumes.
    else if (functionType->kind() == FunctionType::Kind::Require && !arguments.empty())
    {
        internalAssert(arguments.front()->annotation().type->category() == Type::Category::Bool, "");
        // Must come before the condition is assumed, as it would otherwise never be found false.
        checkBooleanNotConstant(*arguments.front(), "Condition is always $VALUE.");
        addPathImpliedExpression(expr(*arguments.front()));
    }
}

// Binds the node to the version current at this point, so a later assignment does not change what
// was read: in y = x; x = 3; the first statement keeps the old x.
void SMTChecker::endVisit(Identifier const& _identifier)
{
    Declaration const* decl = _identifier.annotation().referencedDeclaration;
    internalAssert(decl, "");
    // The target of a write is not read here; the assignment or increment code deals with it.
    if (_identifier.annotation().lValueRequested)
        return;
    if (!_identifier.annotation().type)
        return;
    Type::Category category = _identifier.annotation().type->category();
    // Names without SSA variable (`now`, inherited state variables, modifier parameters) get no term.
    if ((category == Type::Category::Integer || category == Type::Category::Bool) && knownVariable(*decl))
        defineExpr(_identifier, currentValue(*decl));
}

void SMTChecker::endVisit(Literal const& _literal)
{
    Type const& type = *_literal.annotation().type;
    if (type.category() == Type::Category::Integer)
        defineExpr(_literal, smt::Expression(type.literalValue(&_literal)));
    else if (type.category() == Type::Category::RationalNumber)
    {
        // The unbounded value: a literal may exceed 256 bits when a folded operation brings it back in range.
        // A fraction gets no term.
        if (auto value = wholeRational(type))
            defineExpr(_literal, smt::Expression(*value));
    }
    else if (type.category() == Type::Category::Bool)
        defineExpr(_literal, smt::Expression(_literal.token() == Token::TrueLiteral));
    else
        m_errorReporter.warning(_literal.location(),
                                "Assertion checker does not yet support the type of this literal (" + type.toString() + ").");
}
