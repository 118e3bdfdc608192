/*
 * Checks which value constant evaluation finds for single expressions, with exact fractions and
 * with integer steps. A helper puts the statements into a function, has the fixture analyse the
 * source so that names are resolved, and then evaluates each expression statement on its own.
 * Results come back as text in source order, so a statement's position picks its entry.
 */
#include <test/unit/analysis/AnalysisFixture.h>

#include <libcorvel/analysis/ConstantEvaluator.h>

using namespace std;

namespace dev::corvel::test
{

namespace
{

using Arithmetic = ConstantEvaluator::Arithmetic;

/// The value of each expression statement of the source's function, as text ("-" for none), and the diagnostics.
pair<vector<string>, vector<string>> evaluateStatements(string const& _body, Arithmetic _arithmetic)
{
    AnalysisFixture fixture;
    fixture.analyse("contract C { uint constant A = 7; uint constant B = 2; uint constant T = 3 * 4; uint s; "
                    "function f(uint x) public { " +
                    _body + " } }");
    // A source that fails analysis gives no values but its diagnostics, so the caller's comparison
    // shows why.
    if (!fixture.diagnostics().empty())
        return {{}, fixture.diagnostics()};
    vector<string> values;
    ErrorList errors;
    ErrorReporter reporter(errors);
    // The filter refuses every node, so the search does not stop at the first statement but visits
    // them all; its result is not needed.
    fixture.find<ExpressionStatement>(
        [&](ExpressionStatement const& _statement)
        {
            TypePointer value;
            try
            {
                value = ConstantEvaluator(reporter, 0, make_shared<ConstantEvaluator::TypeMap>(), _arithmetic)
                            .evaluate(_statement.expression());
            }
            catch (FatalError const&)
            {
                // Keeps the list aligned with the statements; the ones after this are still
                // evaluated.
                values.push_back("fatal");
                return false;
            }
            values.push_back(value ? value->toString() : "-");
            return false;
        });
    vector<string> messages;
    for (auto const& error : errors)
        messages.push_back(*error->comment());
    return {values, messages};
}

} // namespace

TEST(ConstantEvaluator, values)
{
    // T is 3 * 4 = 12, so -T / 8 is -12 / 8, reduced to -3 / 2.
    auto [values, errors] = evaluateStatements("2 ** 8; (5); (5, 6); [5]; 1 < 2; T; s; x; -T / 8; f;", Arithmetic::Rational);
    EXPECT_EQ(values, (vector<string>{"int_const 256", "int_const 5", "-", "-", "-", "int_const 12", "-", "-",
                                      "rational_const -3 / 2", "-"}));
    EXPECT_EQ(errors, vector<string>{});
}

TEST(ConstantEvaluator, undefinedOperations)
{
    auto [values, errors] = evaluateStatements("1 / 0;", Arithmetic::Rational);
    EXPECT_EQ(values, vector<string>{"fatal"});
    EXPECT_EQ(errors, vector<string>{"Operator / not compatible with types int_const 1 and int_const 0"});
}

TEST(ConstantEvaluator, integerStepsGiveUpOnFractions)
{
    // The code computes A / B as 3, so the exact value 0 of the first divisor would be a false alarm.
    string const body = "A - A / B * B; A / B & 3; A - 6; 1 / 0; 2.5; 10 / B;";
    auto [rational, rationalErrors] = evaluateStatements("A - A / B * B; A - 6; 2.5; 10 / B;", Arithmetic::Rational);
    EXPECT_EQ(rational, (vector<string>{"int_const 0", "int_const 1", "rational_const 5 / 2", "int_const 5"}));
    // 7 / 2 is not whole, so the steps built on it have no value either; 1 / 0 gives none and no
    // error, while 10 / 2 is exactly 5.
    auto [values, errors] = evaluateStatements(body, Arithmetic::IntegerSteps);
    EXPECT_EQ(values, (vector<string>{"-", "-", "int_const 1", "-", "-", "int_const 5"}));
    EXPECT_EQ(errors, vector<string>{});
}

} // namespace dev::corvel::test
