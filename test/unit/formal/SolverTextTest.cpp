#include <libcorvel/formal/SMTLib2Interface.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace dev::corvel::smt::test
{

namespace
{

// An expression without arguments is written as its bare name. Building one here declares nothing
// in an interface, so a query sent to a real solver would also need newInteger or newBool.
Expression intVar(std::string const& _name)
{
    return Expression(_name, std::vector<Expression>{}, Sort::Int);
}
Expression boolVar(std::string const& _name)
{
    return Expression(_name, std::vector<Expression>{}, Sort::Bool);
}

/// Records every query and answers from a queue; an empty queue answers "unsat\n".
struct ScriptedSolver
{
    // Kept in the order asked. Reading back() needs at least one check that reached the callback.
    std::vector<std::string> queries;
    std::deque<QueryResult> answers;
    QueryCallback callback()
    {
        // The lambda keeps the address of this object, so the object must not be moved or
        // destroyed while an interface still holds the callback.
        return [this](std::string const& _query)
        {
            queries.push_back(_query);
            // Tests that look at the query alone leave the queue empty. The default "unsat" is a
            // verdict for which no values are read back.
            if (answers.empty())
                return QueryResult{true, "unsat\n"};
            // Copied before pop_front, which destroys the element that front() refers to.
            QueryResult answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
};

std::string const c_header = "(set-option :produce-models true)\n(set-logic QF_UFLIA)\n";

} // namespace

// The sort is compared beside the text because the text alone does not show it: "(= (> a b) (>= a
// b))" has to be marked Bool for a later operator to accept it as a condition.
TEST(SMTExpression, TextAndSortOfTerms)
{
    Expression a = intVar("a");
    Expression b = intVar("b");
    Expression p = boolVar("p");
    struct Case
    {
        Expression term;
        std::string text;
        Sort sort;
    };
    // Some operators are rewritten: != becomes a negated equality, and an implication becomes "or"
    // with its first operand negated. Grouping follows C++ precedence, so a + b - a * b / a is (a
    // + b) - ((a * b) / a) and its outermost operator is "-". The long number is 2^256 - 1, which
    // has to be printed in full without wrapping.
    std::vector<Case> cases{
        {Expression(true), "true", Sort::Bool},
        {Expression(false), "false", Sort::Bool},
        {Expression(size_t(0)), "0", Sort::Int},
        {Expression(~u256(0)), "115792089237316195423570985008687907853269984665640564039457584007913129639935", Sort::Int},
        {Expression(bigint(-128)), "-128", Sort::Int},
        {!p, "(not p)", Sort::Bool},
        {a != b, "(not (= a b))", Sort::Bool},
        {Expression::implies(p, a < b), "(or (not p) (< a b))", Sort::Bool},
        {a && b, "(and a b)", Sort::Bool},
        {p || (a <= b), "(or p (<= a b))", Sort::Bool},
        {(a > b) == (a >= b), "(= (> a b) (>= a b))", Sort::Bool},
        {a + b - a * b / a, "(- (+ a b) (/ (* a b) a))", Sort::Int},
        {Expression::ite(a, p, !p), "(ite a p (not p))", Sort::Bool},
        {Expression::ite(p, a, Expression(size_t(7))), "(ite p a 7)", Sort::Int},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(SMTLib2Interface::toSExpr(c.term), c.text);
        EXPECT_EQ(c.term.sort, c.sort) << c.text;
    }
    // A negative number is one leaf, not an application of "-".
    EXPECT_TRUE(Expression(bigint(-128)).arguments.empty());
    // Both branches of an ite need the same sort; here a is Int and p is Bool, so building the
    // term already throws.
    EXPECT_THROW(Expression::ite(p, a, p), corvel::InternalCompilerError);

    // Copies are deep: renaming the inner b of the copy to z must leave the original text with b.
    Expression deep = a + (b * a);
    Expression copy = deep;
    copy.arguments[1].arguments[0].name = "z";
    EXPECT_EQ(SMTLib2Interface::toSExpr(deep), "(+ a (* b a))");
}

TEST(SMTLib2Interface, QueryTextFollowsFrames)
{
    ScriptedSolver solver;
    SMTLib2Interface interface(solver.callback());
    // With no terms to evaluate, the query ends at check-sat and has no get-value line.
    interface.check({});
    EXPECT_EQ(solver.queries.back(), c_header + "(check-sat)\n");

    // Declaring a name twice is not filtered: both declarations appear in the query, in the order
    // made.
    Expression x = interface.newInteger("x");
    interface.newInteger("x");
    interface.push();
    Expression p = interface.newBool("p");
    interface.addAssertion(p || x > Expression(size_t(3)));
    // Each term is bound to a helper constant numbered by its position, x to 0 and p to 1, and
    // declared with the term's sort. get-value then asks for those names, not for the terms
    // themselves.
    interface.check({x, p});
    EXPECT_EQ(solver.queries.back(), c_header + "(declare-const |x| Int)\n(declare-const |x| Int)\n\n"
                                                "(declare-const |p| Bool)\n(assert (or p (> x 3)))\n"
                                                "(declare-const |EVALEXPR_0| Int)\n(assert (= |EVALEXPR_0| x))\n"
                                                "(declare-const |EVALEXPR_1| Bool)\n(assert (= |EVALEXPR_1| p))\n"
                                                "(check-sat)\n(get-value (|EVALEXPR_0| |EVALEXPR_1| ))\n");
    // Dropping the frame removes p and its assertion. The helper constants of the earlier check
    // are gone too, as they belong to one query and not to a frame.
    interface.pop();
    interface.check({});
    EXPECT_EQ(solver.queries.back(), c_header + "(declare-const |x| Int)\n(declare-const |x| Int)\n(check-sat)\n");

    // After a reset one frame is left, which the first pop removes. With no frame there is nowhere
    // to write a declaration and nothing to pop, so both calls throw.
    interface.reset();
    interface.pop();
    EXPECT_THROW(interface.newInteger("y"), corvel::InternalCompilerError);
    EXPECT_THROW(interface.pop(), corvel::InternalCompilerError);
}

TEST(SMTLib2Interface, FunctionsAndBadSorts)
{
    ScriptedSolver solver;
    SMTLib2Interface interface(solver.callback());
    EXPECT_EQ(interface.newFunction("f", Sort::Int, Sort::Bool).sort, Sort::IntToBoolFunction);
    EXPECT_EQ(interface.newFunction("g", Sort::Int, Sort::Int).sort, Sort::IntToIntFunction);
    EXPECT_THROW(interface.newFunction("h", Sort::Bool, Sort::Int), corvel::InternalCompilerError);
    Expression f("f", std::vector<Expression>{}, Sort::IntToBoolFunction);
    // A term of function sort cannot be evaluated. The refusal comes before the callback is
    // called, which is why no query has been recorded.
    EXPECT_THROW(interface.check({f}), corvel::InternalCompilerError);
    EXPECT_TRUE(solver.queries.empty());
    interface.check({});
    // The declaration of the refused function is written before the sort is judged.
    EXPECT_EQ(solver.queries.back(), c_header + "(declare-fun |f| (Int) Bool)\n(declare-fun |g| (Int) Int)\n"
                                                "(declare-fun |h| (Bool) Int)\n(check-sat)\n");
}

TEST(SMTLib2Interface, AnswersAndValues)
{
    struct Case
    {
        std::string answer;
        size_t terms;
        CheckResult result;
        std::vector<std::string> values;
    };
    // The verdict must be followed by a line break: "sat\n" is satisfiable, a bare "sat" is an
    // error. Values are read for sat and unknown; after unsat they are ignored even if the answer
    // lists some.
    std::vector<Case> cases{
        {"sat\n((|EVALEXPR_0| 5)\n (|EVALEXPR_1| true))\n", 2, CheckResult::Satisfiable, {"5", "true"}},
        {"sat\n", 0, CheckResult::Satisfiable, {""}},
        {"sat", 0, CheckResult::Error, {}},
        {"unsat\n((|EVALEXPR_0| 5))\n", 1, CheckResult::Unsatisfiable, {}},
        {"unknown\n((|EVALEXPR_0| 1))\n", 1, CheckResult::Unknown, {"1"}},
        {"sat\n((|EVALEXPR_0| (- 3)))\n", 1, CheckResult::Satisfiable, {"(- 3"}},
        {"(error \"line 3\")", 1, CheckResult::Error, {}},
        {"", 0, CheckResult::Error, {}},
    };
    for (auto const& c : cases)
    {
        ScriptedSolver solver;
        solver.answers.push_back({true, c.answer});
        SMTLib2Interface interface(solver.callback());
        // Parentheses, not braces, give c.terms copies of x. It is never declared, which does no
        // harm since the answer is scripted.
        std::vector<Expression> terms(c.terms, intVar("x"));
        auto [result, values] = interface.check(terms);
        EXPECT_EQ(result, c.result) << c.answer;
        EXPECT_EQ(values, c.values) << c.answer;
    }
}

TEST(SMTLib2Interface, SolverErrors)
{
    auto messageOf = [](SMTLib2Interface& _interface)
    {
        try
        {
            _interface.check({});
        }
        catch (SolverError const& _error)
        {
            // get_error_info gives a null pointer if the exception carries no comment, so this
            // relies on check attaching one.
            return *boost::get_error_info<errinfo_comment>(_error);
        }
        // Returned when check does not throw, so that a missing exception shows up as a wrong
        // message.
        return std::string("(nothing raised)");
    };
    // An interface without a callback can be built; it fails when it is asked to check.
    SMTLib2Interface none({});
    EXPECT_EQ(messageOf(none), "No SMT solver available.");
    ScriptedSolver solver;
    // With the success flag false, the answer's text becomes the message of the exception instead
    // of being parsed.
    solver.answers.push_back({false, "solver crashed"});
    SMTLib2Interface failing(solver.callback());
    EXPECT_EQ(messageOf(failing), "solver crashed");
    EXPECT_EQ(std::string(SolverError().what()), "SolverError");
}

} // namespace dev::corvel::smt::test
