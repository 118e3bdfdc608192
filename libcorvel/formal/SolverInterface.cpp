/*
 * Builds expression trees out of C++ operators, naming each node after the operator it prints as.
 * Nothing is evaluated, and the operators do not check the sorts of their operands. The result
 * sort depends on the operator alone: Bool for logic and comparisons, Int for arithmetic.
 */
#include <libcorvel/formal/SolverInterface.h>

#include <libcore/Assertions.h>

using namespace dev::corvel::smt;

Expression Expression::ite(Expression _condition, Expression _trueValue, Expression _falseValue)
{
    internalAssert(_trueValue.sort == _falseValue.sort, "");
    // The node takes the sort its branches share, so a choice between two integers can itself be
    // used in arithmetic.
    Sort sort = _trueValue.sort;
    return Expression("ite", std::vector<Expression>{std::move(_condition), std::move(_trueValue), std::move(_falseValue)}, sort);
}

Expression Expression::implies(Expression _a, Expression _b)
{
    // Yields (or (not a) b). The overloaded operator does not short-circuit: both sides always
    // become part of the tree.
    return !std::move(_a) || std::move(_b);
}

namespace dev::corvel::smt
{

Expression operator!(Expression _a)
{
    return Expression("not", std::move(_a), Sort::Bool);
}
Expression operator&&(Expression _a, Expression _b)
{
    return Expression("and", std::move(_a), std::move(_b), Sort::Bool);
}
Expression operator||(Expression _a, Expression _b)
{
    return Expression("or", std::move(_a), std::move(_b), Sort::Bool);
}
Expression operator==(Expression _a, Expression _b)
{
    // The result is Bool whatever the operands are; between two Bool terms it states that they are
    // equivalent.
    return Expression("=", std::move(_a), std::move(_b), Sort::Bool);
}
Expression operator!=(Expression _a, Expression _b)
{
    // Expressed through the two operators above, as (not (= a b)).
    return !(std::move(_a) == std::move(_b));
}
Expression operator<(Expression _a, Expression _b)
{
    return Expression("<", std::move(_a), std::move(_b), Sort::Bool);
}
Expression operator<=(Expression _a, Expression _b)
{
    return Expression("<=", std::move(_a), std::move(_b), Sort::Bool);
}
Expression operator>(Expression _a, Expression _b)
{
    return Expression(">", std::move(_a), std::move(_b), Sort::Bool);
}
Expression operator>=(Expression _a, Expression _b)
{
    return Expression(">=", std::move(_a), std::move(_b), Sort::Bool);
}
Expression operator+(Expression _a, Expression _b)
{
    return Expression("+", std::move(_a), std::move(_b), Sort::Int);
}
Expression operator-(Expression _a, Expression _b)
{
    return Expression("-", std::move(_a), std::move(_b), Sort::Int);
}
Expression operator*(Expression _a, Expression _b)
{
    return Expression("*", std::move(_a), std::move(_b), Sort::Int);
}
Expression operator/(Expression _a, Expression _b)
{
    return Expression("/", std::move(_a), std::move(_b), Sort::Int);
}

Expression SolverInterface::newFunction(std::string _name, Sort _domain, Sort _codomain)
{
    // The result is the function symbol itself, without arguments. Its sort records what an
    // application would yield, Int or Bool.
    internalAssert(_domain == Sort::Int && (_codomain == Sort::Int || _codomain == Sort::Bool), "Function sort not supported.");
    return Expression(std::move(_name), std::vector<Expression>{},
                      _codomain == Sort::Int ? Sort::IntToIntFunction : Sort::IntToBoolFunction);
}

} // namespace dev::corvel::smt
