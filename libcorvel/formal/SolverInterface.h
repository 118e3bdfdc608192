#pragma once

#include <libcore/Common.h>
#include <libcore/Exceptions.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dev::corvel::smt
{

enum class Sort
{
    Int,
    Bool,
    IntToIntFunction,
    IntToBoolFunction
};

enum class CheckResult
{
    Satisfiable,
    Unsatisfiable,
    Unknown,
    Error
};

/// A term of the solver's language. It keeps the SMT-LIB2 name of its operator, so printing needs no table; it owns
/// its whole subtree and is never simplified or shared.
class Expression
{
public:
    explicit Expression(bool _value)
        : name(_value ? "true" : "false")
        , sort(Sort::Bool)
    {
    }
    Expression(size_t _number)
        : name(std::to_string(_number))
        , sort(Sort::Int)
    {
    }
    Expression(u256 const& _number)
        : name(_number.str())
        , sort(Sort::Int)
    {
    }
    /// A negative number is one leaf with a leading minus sign, not an application.
    Expression(bigint const& _number)
        : name(_number.str())
        , sort(Sort::Int)
    {
    }
    Expression(std::string _name, std::vector<Expression> _arguments, Sort _sort)
        : name(std::move(_name))
        , arguments(std::move(_arguments))
        , sort(_sort)
    {
    }
    Expression(std::string _name, Expression _argument, Sort _sort)
        : Expression(std::move(_name), std::vector<Expression>{std::move(_argument)}, _sort)
    {
    }
    Expression(std::string _name, Expression _left, Expression _right, Sort _sort)
        : Expression(std::move(_name), std::vector<Expression>{std::move(_left), std::move(_right)}, _sort)
    {
    }

    /// Both values must have the same sort; the condition's sort is not looked at.
    static Expression ite(Expression _condition, Expression _trueValue, Expression _falseValue);
    static Expression implies(Expression _a, Expression _b);

    std::string name;
    std::vector<Expression> arguments;
    Sort sort;
};

Expression operator!(Expression _a);
Expression operator&&(Expression _a, Expression _b);
Expression operator||(Expression _a, Expression _b);
Expression operator==(Expression _a, Expression _b);
Expression operator!=(Expression _a, Expression _b);
Expression operator<(Expression _a, Expression _b);
Expression operator<=(Expression _a, Expression _b);
Expression operator>(Expression _a, Expression _b);
Expression operator>=(Expression _a, Expression _b);
Expression operator+(Expression _a, Expression _b);
Expression operator-(Expression _a, Expression _b);
Expression operator*(Expression _a, Expression _b);
Expression operator/(Expression _a, Expression _b);

/// Trouble reaching the solver; the message travels as the comment.
DEV_SIMPLE_EXCEPTION(SolverError);

/// What the query callback answers: the solver's whole answer text when `success` is set, else an error message.
struct QueryResult
{
    bool success;
    std::string payload;
};
/// Receives one complete SMT-LIB2 script; may be empty, which tests false.
using QueryCallback = std::function<QueryResult(std::string const&)>;

class SolverInterface
{
public:
    virtual ~SolverInterface() = default;
    virtual void reset() = 0;
    virtual void push() = 0;
    virtual void pop() = 0;
    virtual Expression newFunction(std::string _name, Sort _domain, Sort _codomain);
    virtual Expression newInteger(std::string _name)
    {
        return Expression(std::move(_name), std::vector<Expression>{}, Sort::Int);
    }
    virtual Expression newBool(std::string _name) { return Expression(std::move(_name), std::vector<Expression>{}, Sort::Bool); }
    virtual void addAssertion(Expression const& _expression) = 0;
    /// The values come back in the order of `_expressionsToEvaluate`.
    virtual std::pair<CheckResult, std::vector<std::string>> check(std::vector<Expression> const& _expressionsToEvaluate) = 0;
};

} // namespace dev::corvel::smt
