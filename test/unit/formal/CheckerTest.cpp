/*
 * Runs the formal checker over small contracts with scripted solver answers and compares both the
 * query text it sends and the warnings it reports. A CheckerRun does all its work in its
 * constructor, taking answers in query order and then "unsat" once they run out, so the position
 * of an answer decides which query it meets. Expected fragments hold placeholders that withIds
 * turns into node ids of the parsed source. The last test works one level lower and drives
 * variable usage and SSA variables directly.
 */
#include "CheckerFixture.h"

#include <libcorvel/formal/SMTLib2Interface.h>
#include <libcorvel/formal/SSAVariable.h>
#include <libcorvel/formal/SymbolicIntVariable.h>
#include <libcorvel/formal/VariableUsage.h>

#include <algorithm>

namespace dev::corvel::test
{

namespace
{

// The largest uint, 2^256 - 1, kept as text because no built-in integer type holds it.
std::string const c_max256 = "115792089237316195423570985008687907853269984665640564039457584007913129639935";
// Follows the model in an assertion warning when a loop came before; compared literally, line
// feeds included.
std::string const c_loopNote =
    "\nNote that some information is erased after the execution of loops.\nYou can re-introduce information using require().";

// Serves failure messages only; the tests compare the pairs themselves.
std::string render(Warnings const& _warnings)
{
    std::string text;
    for (auto const& [at, message] : _warnings)
        text += "[" + at + "] " + message + "\n";
    return text;
}

} // namespace

TEST(SMTChecker, OnlyUnderThePragmaAndWithoutSolverOnlySolverErrors)
{
    std::string const contract = "contract C { function f(uint x) public pure { assert(x > 0); } }";
    CheckerRun without(contract, {}, true, false);
    EXPECT_TRUE(without.warnings.empty()) << render(without.warnings);
    EXPECT_TRUE(without.queries.empty());

    CheckerRun empty(contract, {}, false);
    // The solver's own error has no source location and therefore an empty text; the second
    // warning sits on the assertion that could not be decided.
    EXPECT_EQ(empty.warnings, (Warnings{{"", "Error querying SMT solver: No SMT solver available."},
                                        {"assert(x > 0)", "Error trying to invoke SMT solver."}}));
}

TEST(SMTChecker, AssertionQueryTextAndModel)
{
    CheckerRun run("contract C { function f(uint x) public pure { assert(x > 0); } }", {"sat\n((|EVALEXPR_0| 0))\n"});
    // ASSERT rather than EXPECT, since the next check indexes into the queries.
    ASSERT_EQ(run.queries.size(), 1u);
    // Names carry the node id, and for variables also the index of the assignment they stand for.
    // The blank line separates the facts collected so far from the query's own part, which joins
    // the path condition (just "true" outside any branch) with the negated assertion. The EVALEXPR
    // constants ask the solver for values to show in the warning.
    EXPECT_EQ(run.queries[0], run.withIds("(set-option :produce-models true)\n(set-logic QF_UFLIA)\n"
                                          "(declare-const |x_{x}_0| Int)\n(assert (>= x_{x}_0 0))\n"
                                          "(declare-const |x_{x}_0| Int)\n(assert (<= x_{x}_0 " +
                                          c_max256 +
                                          "))\n"
                                          "(declare-const |x_{x}_0| Int)\n(declare-const |expr_{#x}| Int)\n"
                                          "(assert (= expr_{#x} x_{x}_0))\n"
                                          "(declare-const |expr_{#0}| Int)\n(assert (= expr_{#0} 0))\n"
                                          "(declare-const |expr_{#x > 0}| Bool)\n"
                                          "(assert (= expr_{#x > 0} (> expr_{#x} expr_{#0})))\n\n"
                                          "(assert (and true (not expr_{#x > 0})))\n(declare-const |x_{x}_0| Int)\n"
                                          "(declare-const |EVALEXPR_0| Int)\n(assert (= |EVALEXPR_0| x_{x}_0))\n"
                                          "(check-sat)\n(get-value (|EVALEXPR_0| ))\n"));
    // "sat" means that the negated condition can hold, so the answer is a counterexample: x = 0
    // breaks x > 0.
    EXPECT_EQ(run.warnings, (Warnings{{"assert(x > 0)", "Assertion violation happens here for:\n  x = 0\n"}}));
}

TEST(SMTChecker, OverflowWarningForEachAnswer)
{
    std::string const contract = "contract C { function f(uint8 x) public pure returns (uint8) { return x + 1; } }";
    std::string const overflow = "Overflow (resulting value larger than 255)";
    struct Case
    {
        std::string answer;
        Warnings warnings;
    };
    // EVALEXPR_0 is the sum and EVALEXPR_1 is x. The numbers test only how answers are printed and
    // need not be possible sums. 16777216 stays decimal while 16777217, one more, turns into
    // 0x01000001. A value ends at the first closing parenthesis, hence "(- 1". A "sat" without a
    // line feed is not accepted as an answer, and the "fail:" prefix makes the scripted solver
    // report failure.
    std::vector<Case> cases{
        {"sat\n((|EVALEXPR_0| 256)\n (|EVALEXPR_1| 255))\n",
         {{"x + 1", overflow + " happens here for:\n  value = 256\n  x = 255\n"}}},
        {"sat\n((|EVALEXPR_0| 16777217)\n (|EVALEXPR_1| 16777216))\n",
         {{"x + 1", overflow + " happens here for:\n  value = 0x01000001\n  x = 16777216\n"}}},
        {"sat\n((|EVALEXPR_0| (- 1))\n (|EVALEXPR_1| 0))\n",
         {{"x + 1", overflow + " happens here for:\n  value = (- 1\n  x = 0\n"}}},
        // Hexadecimal and octal numbers are read as such; texts that only start like them stay as they are.
        {"sat\n((|EVALEXPR_0| 0x100)\n (|EVALEXPR_1| 0377))\n",
         {{"x + 1", overflow + " happens here for:\n  value = 256\n  x = 255\n"}}},
        {"sat\n((|EVALEXPR_0| 0x)\n (|EVALEXPR_1| 09))\n",
         {{"x + 1", overflow + " happens here for:\n  value = 0x\n  x = 09\n"}}},
        {"unknown\n", {{"x + 1", overflow + " might happen here."}}},
        {"sat", {{"x + 1", "Error trying to invoke SMT solver."}}},
        {"fail:boom", {{"", "Error querying SMT solver: boom"}, {"x + 1", "Error trying to invoke SMT solver."}}},
        {"unsat\n", {}},
    };
    for (auto const& c : cases)
    {
        // The sum is checked for underflow first and overflow second, so the leading "unsat"
        // passes the first check and the case's answer meets the second.
        CheckerRun run(contract, {"unsat\n", c.answer});
        EXPECT_EQ(run.warnings, c.warnings) << c.answer << "\n" << render(run.warnings);
        ASSERT_EQ(run.queries.size(), 2u);
        EXPECT_NE(run.queries[0].find(run.withIds("(assert (and true (< (+ expr_{#x} expr_{#1}) 0)))\n")), std::string::npos);
        EXPECT_NE(run.queries[1].find(run.withIds("(assert (and true (> (+ expr_{#x} expr_{#1}) 255)))\n")), std::string::npos);
        // The printed "value" is the unbounded sum itself, which is why it can show 256 for a
        // uint8.
        EXPECT_NE(run.queries[1].find(run.withIds("(assert (= |EVALEXPR_0| (+ expr_{#x} expr_{#1})))\n")), std::string::npos);
    }
}

TEST(SMTChecker, DivisionByZeroAndSignedDivision)
{
    // Three queries arise: divisor equal to zero, then result below and above the range. Only the
    // first is answered with "unknown", which yields "might happen" instead of a model.
    CheckerRun run("contract C { function f(uint a, uint b) public pure returns (uint) { return a / b; } }", {"unknown\n"});
    EXPECT_EQ(run.warnings, (Warnings{{"a / b", "Division by zero might happen here."}}));
    ASSERT_EQ(run.queries.size(), 3u);
    EXPECT_NE(run.queries[0].find(run.withIds("(assert (and true (= expr_{#b} 0)))\n")), std::string::npos);
    // Later queries assume a divisor other than zero, outside the query's own frame.
    EXPECT_NE(run.queries[1].find(run.withIds("(assert (not (= expr_{#b} 0)))\n\n")), std::string::npos);

    // The first answer rules out a zero divisor, so the model belongs to the lower range check.
    CheckerRun s("contract C { function f(int8 a, int8 b) public pure returns (int8) { return a / b; } }",
                 {"unsat\n", "sat\n((|EVALEXPR_0| 128)\n (|EVALEXPR_1| 128))\n"});
    // The term divides only non-negative operands and sets the sign afterwards, with one branch
    // for each combination of signs. For a = -7 and b = 2 it takes the third branch, (- 0 (/ 7
    // 2)).
    std::string quotient = s.withIds("(ite (>= expr_{#a} 0) (ite (>= expr_{#b} 0) (/ expr_{#a} expr_{#b}) (- 0 (/ expr_{#a} "
                                     "(- 0 expr_{#b})))) (ite (>= expr_{#b} 0) (- 0 (/ (- 0 expr_{#a}) expr_{#b})) (/ (- 0 "
                                     "expr_{#a}) (- 0 expr_{#b}))))");
    ASSERT_EQ(s.queries.size(), 3u);
    EXPECT_NE(s.queries[1].find("(assert (and true (< " + quotient + " -128)))"), std::string::npos);
    EXPECT_EQ(s.warnings, (Warnings{{"a / b", "Underflow (resulting value less than -128) happens here for:\n  value = 128\n  "
                                              "a = 128\n"}}));
}

TEST(SMTChecker, UnaryAndBooleanOperators)
{
    // Each case ends in a query, which carries everything asserted before it.
    std::string const u8 = "contract C { function f(uint8 x) public pure returns (uint8 r) { ";
    struct Case
    {
        std::string contract;
        std::deque<std::string> answers;
        // Texts that must occur somewhere in the joined queries; which query holds them is not
        // checked.
        std::vector<std::string> fragments;
        // Warnings that must be among those reported; further ones are allowed.
        Warnings warnings;
    };
    // In the first case the underflow check gets "unsat" and the overflow check the model with
    // 256. The old value stays at index 0, which the expression x++ equals, while index 1 holds x
    // + 1; ++x equals the new value instead. Negating an int8 can leave the range at the top,
    // since -(-128) is 128. An expression in parentheses gets a term of its own, set equal to the
    // inner one.
    std::vector<Case> cases{
        // The increment is checked against the range at the increment itself; x++ has the old value.
        {u8 + "r = x++; assert(true); } }",
         {"unsat\n", "sat\n((|EVALEXPR_0| 256)\n (|EVALEXPR_1| 255))\n"},
         {"(assert (and true (> (+ x_{x}_0 1) 255)))\n", "(assert (= x_{x}_1 (+ x_{x}_0 1)))\n",
          "(assert (= expr_{#x++} x_{x}_0))\n", "(assert (= r_{r}_1 expr_{#x++}))\n"},
         {{"x++", "Overflow (resulting value larger than 255) happens here for:\n  value = 256\n  x = 255\n"}}},
        {u8 + "r = ++x; } }", {}, {"(assert (= expr_{#++x} (+ x_{x}_0 1)))\n"}, {}},
        {u8 + "x--; assert(true); } }",
         {"sat\n((|EVALEXPR_0| -1)\n (|EVALEXPR_1| 0))\n"},
         {"(assert (and true (< (- x_{x}_0 1) 0)))\n", "(assert (= x_{x}_1 (- x_{x}_0 1)))\n"},
         {{"x--", "Underflow (resulting value less than 0) happens here for:\n  value = -1\n  x = 0\n"}}},
        {"contract C { function f(int8 x) public pure returns (int8 r) { r = -x; } }",
         {"unsat\n", "unknown\n"},
         {"(assert (= expr_{#-x} (- 0 expr_{#x})))\n", "(assert (and true (> expr_{#-x} 127)))\n"},
         {{"-x", "Overflow (resulting value larger than 127) might happen here."}}},
        {"contract C { function f(bool a, bool b) public pure { bool c = !(a && b); c = (a || b); assert(true); } }",
         {},
         {"(assert (= expr_{#a && b} (and expr_{#a} expr_{#b})))\n", "(assert (= expr_{#!(a && b)} (not expr_{#(a && b)})))\n",
          "(assert (= expr_{#(a || b)} expr_{#a || b}))\n"},
         {}},
        {u8 + "r = x << 1; r = ~x; } }",
         {},
         {},
         {{"x << 1", "Assertion checker does not yet implement this operator."},
          {"~x", "Assertion checker does not yet implement this operator."}}},
    };
    for (auto const& c : cases)
    {
        CheckerRun run(c.contract, c.answers);
        // The queries are joined because a fact may first show up in a different query from case
        // to case.
        std::string all;
        for (auto const& query : run.queries)
            all += query;
        for (auto const& fragment : c.fragments)
            EXPECT_NE(all.find(run.withIds(fragment)), std::string::npos) << c.contract << "\n" << run.withIds(fragment);
        for (auto const& warning : c.warnings)
            EXPECT_NE(std::find(run.warnings.begin(), run.warnings.end(), warning), run.warnings.end()) << c.contract << "\n"
                                                                                                        << render(run.warnings);
    }
}

TEST(SMTChecker, ConstantAndUnreachableConditions)
{
    // Each condition that is not a literal is asked twice, as it stands and negated; if (true)
    // asks nothing. That makes six queries per function. The pairs read: x > 5 sat, sat, so no
    // warning; x > 3 sat, unsat, always true; x == 7 unsat, unsat, unreachable; y < 3 sat, unsat;
    // y < 9 unsat, sat, always false; y < 2 sat, unsat.
    CheckerRun run(
        "contract C {\n"
        "  function f(uint x) public pure { require(x > 5); require(x > 3); if (true) {} if (x == 7) {} }\n"
        "  function g(uint y) public pure { while (y < 3) {} for (; y < 9;) {} do {} while (y < 2); }\n"
        "}",
        {"sat\n", "sat\n", "sat\n", "unsat\n", "unsat\n", "unsat\n", "sat\n", "unsat\n", "unsat\n", "sat\n", "sat\n", "unsat\n"});
    EXPECT_EQ(run.queries.size(), 12u);
    EXPECT_EQ(run.warnings, (Warnings{{"x > 3", "Condition is always true."},
                                      {"x == 7", "Condition unreachable."},
                                      {"y < 3", "While loop condition is always true."},
                                      {"y < 9", "For loop condition is always false."},
                                      {"y < 2", "Do-while loop condition is always true."}}))
        << render(run.warnings);
    // The negated query of the second require carries the first one as an implication.
    EXPECT_NE(run.queries[3].find(run.withIds("(assert (or (not true) expr_{#x > 5}))\n")), std::string::npos);
    EXPECT_NE(run.queries[3].find(run.withIds("(assert (and true (not expr_{#x > 3})))\n")), std::string::npos);
}

TEST(SMTChecker, BranchMergeAndAssignmentRange)
{
    // No answers are given, so all five queries get "unsat": c and its negation, the two range
    // checks of the assignment, and the assertion. The warning on c follows from that script, not
    // from the contract.
    CheckerRun run("contract C { function f(bool c) public pure returns (uint8 y) { if (c) y = 1; assert(y < 2); } }");
    ASSERT_EQ(run.queries.size(), 5u);
    EXPECT_EQ(run.warnings, (Warnings{{"c", "Condition unreachable."}}));
    // Inside the branch the path condition grows by c, so the range checks apply only where the
    // assignment runs.
    EXPECT_NE(run.queries[2].find(run.withIds("(assert (and (and true expr_{#c}) (< expr_{#1} 0)))\n")), std::string::npos);
    EXPECT_NE(run.queries[3].find(run.withIds("(assert (and (and true expr_{#c}) (> expr_{#1} 255)))\n")), std::string::npos);
    // Index 0 is y before the branch and index 1 is y after the assignment. Index 2 joins them:
    // y_1 if c holds, else y_0. Later code refers to the joined value, so the assertion is checked
    // for both paths.
    EXPECT_NE(run.queries[4].find(run.withIds("(declare-const |y_{y}_1| Int)\n(assert (= y_{y}_1 expr_{#1}))\n"
                                              "(declare-const |expr_{#y = 1}| Int)\n(assert (= expr_{#y = 1} expr_{#1}))\n"
                                              "(declare-const |y_{y}_0| Int)\n(declare-const |y_{y}_1| Int)\n"
                                              "(declare-const |y_{y}_2| Int)\n"
                                              "(assert (= y_{y}_2 (ite expr_{#c} y_{y}_1 y_{y}_0)))\n")),
              std::string::npos);
}

TEST(SMTChecker, LoopsResetWhatTheyAssign)
{
    // Two queries for the condition, two for the range of x + 1, two for the assignment and one
    // for the assertion. Answering "sat" to both condition queries keeps the condition from being
    // called constant, so the only warning is the assertion's.
    CheckerRun run("contract C { function f(uint x) public pure { while (x < 10) { x = x + 1; } assert(x > 0); } }",
                   {"sat\n", "sat\n", "unsat\n", "unsat\n", "unsat\n", "unsat\n", "sat\n((|EVALEXPR_0| 0))\n"});
    ASSERT_EQ(run.queries.size(), 7u);
    // The assertion fails at x = 0 because the loop's effect on x is forgotten, which the appended
    // note tells the user.
    EXPECT_EQ(run.warnings, (Warnings{{"assert(x > 0)", "Assertion violation happens here for:\n  x = 0\n" + c_loopNote}}));
    // Index 1 before the loop, 2 in the body, 3 after it.
    EXPECT_NE(run.queries[2].find(run.withIds("(assert (and (and true expr_{#x < 10}) (< (+ expr_")), std::string::npos);
    // After the loop x is a fresh unknown that has only its type's range, not the negated loop
    // condition.
    EXPECT_NE(run.queries[6].find(run.withIds("(assert (>= x_{x}_3 0))")), std::string::npos);
    EXPECT_NE(run.queries[6].find(run.withIds("(assert (= |EVALEXPR_0| x_{x}_3))")), std::string::npos);

    // The i++ in the loop header counts as an assignment, so i has to lose its starting value 0
    // before the body is checked.
    CheckerRun f("contract C { function f(uint n) public pure { for (uint i = 0; i < n; i++) { assert(i < n); } } }",
                 {"sat\n", "sat\n"});
    // The body knows of i only its range and the condition.
    ASSERT_EQ(f.queries.size(), 7u);
    EXPECT_NE(f.queries[4].find(f.withIds("(declare-const |i_{i}_2| Int)\n(assert (>= i_{i}_2 0))\n")), std::string::npos);
    // The for condition stands as a fact of its own, whereas the while condition above became part
    // of the path condition.
    EXPECT_NE(f.queries[4].find(f.withIds("\n(assert expr_{#i < n})\n")), std::string::npos);
}

TEST(SMTChecker, UnsupportedFormsWarnAndGoOn)
{
    // Puts many unsupported forms into one contract: each must give its warning without ending the
    // analysis, so later statements still have to be reached. With no answers scripted, every
    // query gets "unsat", which can add warnings about conditions; the check below therefore looks
    // for each expected warning and does not compare the whole list.
    CheckerRun run("contract B { uint inherited; }\n"
                   "contract C is B {\n"
                   "  bytes32 h;\n"
                   "  uint[3] a;\n"
                   "  uint[] list;\n"
                   "  uint constant N = 3;\n"
                   "  uint[N] b;\n"
                   "  modifier m(uint v) { require(v > 0); _; }\n"
                   "  function g() public m(1) {}\n"
                   "  function f(bool c, uint x) public {\n"
                   "    bytes32 k = (h);\n"
                   "    uint r = 1e80 / 1e70;\n"
                   "    uint s = 2 + 3;\n"
                   "    uint q = 0.5 * 4;\n"
                   "    uint p = -0.5 * -4 + (0.5) * 2;\n"
                   "    require(c, \"why\");\n"
                   "    uint t = now + inherited;\n"
                   "    if (c) x += 1;\n"
                   "    while (c) h = 0;\n"
                   "    x = x % 2;\n"
                   "    (x, r) = (r, x);\n"
                   "    (list).push(1);\n"
                   "    identity me = this;\n"
                   "    bool d = this != msg.sender;\n"
                   "  }\n"
                   "}");
    Warnings expected{
        {"bytes32 h", "Assertion checker does not yet support the type of this variable."},
        {"v", "Internal error: Expression undefined for SMT solver."},
        {"function g() public m(1) {}", "Assertion checker does not yet support constructors and functions with modifiers."},
        {"bytes32 k", "Assertion checker does not yet support the type of this variable."},
        {"h", "Assertion checker does not yet implement type bytes32"},
        {"(h)", "Assertion checker does not yet implement type bytes32"},
        {"bytes32 k = (h)", "Assertion checker does not yet implement such variable declarations."},
        {"now", "Internal error: Expression undefined for SMT solver."},
        {"x += 1", "Assertion checker does not yet implement compound assignment."},
        {"h = 0", "Assertion checker does not yet implement type bytes32"},
        {"x % 2", "Assertion checker does not yet implement this operator."},
        {"(r, x)", "Assertion checker does not yet implement tules and inline arrays."},
        {"(list)", "Assertion checker does not yet implement type uint256[] storage ref"},
        {"this", "Assertion checker does not yet implement type contract C"},
    };
    for (auto const& warning : expected)
        EXPECT_NE(std::find(run.warnings.begin(), run.warnings.end(), warning), run.warnings.end())
            << warning.first << ": " << warning.second << "\n"
            << render(run.warnings);
    // The folded literals are constants: 10^10 and 5 and 2 reach the solver as such.
    std::string all;
    for (auto const& query : run.queries)
        all += query;
    EXPECT_NE(all.find(run.withIds("(assert (= expr_{#1e80 / 1e70} 10000000000))")), std::string::npos);
    EXPECT_NE(all.find(run.withIds("(assert (= expr_{#2 + 3} 5))")), std::string::npos);
    EXPECT_NE(all.find(run.withIds("(assert (= expr_{#0.5 * 4} 2))")), std::string::npos);
    // The sum assigned to p is folded part by part as well: each product has its own constant,
    // although one factor of each is a fraction.
    EXPECT_NE(all.find(run.withIds("(assert (= expr_{#-0.5 * -4} 2))")), std::string::npos);
    EXPECT_NE(all.find(run.withIds("(assert (= expr_{#(0.5) * 2} 1))")), std::string::npos);
    // A fraction under a sign or in parentheses has no term; asking for one would report an internal error.
    EXPECT_EQ(std::count_if(run.warnings.begin(), run.warnings.end(), [](auto const& _w) { return _w.first == "0.5"; }), 0)
        << render(run.warnings);
}

TEST(SMTChecker, VariableUsageAndSSAVariables)
{
    CheckerRun run("contract C { struct S { uint m; } S s; uint[] arr;\n"
                   "  function f(uint8 x, int8 y, identity z, bool w, uint a, uint b) public {\n"
                   "    x = x + 1; y++; (a, b) = (b, a); s.m = 1; arr[0] = 2; x = x; x = 2; } }",
                   {}, true, false);
    SourceUnit const& unit = run.stack.ast("a.cvl");
    VariableUsage usage(unit);
    // Sorts the names, so the expectations do not depend on the order in which the variables are
    // returned.
    auto names = [&](std::string const& _text)
    {
        std::vector<std::string> result;
        for (Declaration const* d : usage.touchedVariables(*run.nodeAt(_text)))
            result.push_back(d->name());
        std::sort(result.begin(), result.end());
        return result;
    };
    // The text must match the block exactly, including its line feed and indentation. A tuple
    // assignment touches both of its targets, while writing to a struct member or an array element
    // touches no variable, so s and arr are absent.
    EXPECT_EQ(names("{\n    x = x + 1; y++; (a, b) = (b, a); s.m = 1; arr[0] = 2; x = x; x = 2; }"),
              (std::vector<std::string>{"a", "b", "x", "y"}));
    EXPECT_EQ(names("s.m = 1"), std::vector<std::string>{});
    EXPECT_EQ(names("arr[0] = 2"), std::vector<std::string>{});
    EXPECT_EQ(names("y++"), std::vector<std::string>{"y"});
    EXPECT_EQ(names("x"), std::vector<std::string>{"x"});

    auto declaration = [&](std::string const& _text) { return run.nodeAt<VariableDeclaration>(_text); };
    // Has to outlive the interface, whose callback stores the latest query here by reference.
    std::string text;
    smt::SMTLib2Interface interface(
        [&](std::string const& _query)
        {
            text = _query;
            return smt::QueryResult{true, "unsat\n"};
        });
    // Returns what was asserted since the previous call. A check without expressions sends the
    // query, then the head is cut after "QF_UFLIA)\n", which is 10 characters long, and the
    // closing check-sat line is dropped. The reset empties the interface, so each call sees only
    // new assertions.
    auto frameText = [&]()
    {
        interface.check({});
        std::string body = text.substr(text.find("QF_UFLIA)\n") + 10);
        interface.reset();
        return body.substr(0, body.size() - std::string("(check-sat)\n").size());
    };
    // An unknown value is not left free: it gets the bounds of its type, here 0 and 255 for uint8.
    SSAVariable x(*declaration("uint8 x"), interface);
    x.setUnknownValue();
    EXPECT_EQ(frameText(),
              run.withIds("(declare-const |x_{x}_0| Int)\n(assert (>= x_{x}_0 0))\n(declare-const |x_{x}_0| Int)\n(assert "
                          "(<= x_{x}_0 255))\n"));
    SSAVariable y(*declaration("int8 y"), interface);
    y.setUnknownValue();
    EXPECT_NE(frameText().find(run.withIds("(assert (>= y_{y}_0 -128))\n(declare-const |y_{y}_0| Int)\n(assert (<= y_{y}_0 "
                                           "127))\n")),
              std::string::npos);
    // An identity is bounded like an integer up to 2^256 - 1.
    SSAVariable z(*declaration("identity z"), interface);
    z.setUnknownValue();
    EXPECT_NE(frameText().find("(<= z_" + std::to_string(run.idOf("z")) + "_0 " + c_max256 + ")"), std::string::npos);
    SSAVariable w(*declaration("bool w"), interface);
    w.setUnknownValue();
    // A bool has no range to state, so an unknown one asserts nothing and the frame stays empty.
    EXPECT_EQ(frameText(), "");
    w.setZeroValue();
    EXPECT_EQ(frameText(), run.withIds("(declare-const |w_{w}_0| Bool)\n(assert (= w_{w}_0 false))\n"));

    // A copy keeps its own current index but draws new ones from the counter it shares with x.
    // After x has taken 1 and 2 the copy gets 3, while x stays at 2 and both would get 4 next. Two
    // copies thus cannot give the same index to different assignments.
    SSAVariable copy = x;
    EXPECT_EQ(++x, 1);
    EXPECT_EQ(++x, 2);
    EXPECT_EQ(++copy, 3);
    EXPECT_EQ(x.index(), 2);
    EXPECT_EQ(x.next(), 4);
    // Resetting detaches the copy from the shared counter: it starts again at 0 and then takes 1,
    // while the next index of x remains 4.
    copy.resetIndex();
    EXPECT_EQ(copy.index(), 0);
    EXPECT_EQ(++copy, 1);
    EXPECT_EQ(x.next(), 4);
    // Without an argument the term names the current index; with one it names that index, even if
    // it was never handed out.
    EXPECT_EQ(smt::SMTLib2Interface::toSExpr(x()), run.withIds("x_{x}_2"));
    EXPECT_EQ(smt::SMTLib2Interface::toSExpr(x(7)), run.withIds("x_{x}_7"));
}

} // namespace dev::corvel::test
