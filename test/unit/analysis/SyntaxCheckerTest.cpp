#include <test/unit/analysis/AnalysisFixture.h>

using namespace std;

namespace dev::corvel::test
{

namespace
{

string const c_experimental = "Experimental features are turned on. Do not use experimental features on live deployments.";

} // namespace

TEST(SyntaxChecker, versionPragma)
{
    AnalysisFixture fixture;
    fixture.analyse("contract C {}", false);
    fixture.expect(
        {{"Warning", "*", "Source file does not specify required compiler version!Consider adding \"pragma corvel ^0.4.24;\""}});

    fixture.analyse({{"a.cvl", "contract C {}"}}, "0.4.24-nightly.2026.12.28");
    fixture.expect({{"Warning", "*", "Source file does not specify required compiler version!"}});

    fixture.analyse("pragma corvel ^99.0.0;\ncontract C {}", false);
    fixture.expect({{"SyntaxError", "pragma corvel ^99.0.0;",
                     "Source file requires different compiler version (current compiler is 0.4.24 - note that nightly "
                     "builds are considered to be strictly less than the released version"}});

    fixture.analyse("pragma corvel >=0.4.0 <0.5.0;\ncontract C {}", false);
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
}

TEST(SyntaxChecker, pragmas)
{
    checkTable({
        {"duplicate",
         "pragma experimental \"v0.5.0\";\npragma experimental \"v0.5.0\";\n",
         {{"SyntaxError", "pragma experimental \"v0.5.0\";", "Duplicate experimental feature name.", {}, 2}}},
        {"missing", "pragma experimental;", {{"SyntaxError", "pragma experimental;", "Experimental feature name is missing."}}},
        {"stray", "pragma experimental a b;", {{"SyntaxError", "pragma experimental a b;", "Stray arguments."}}},
        {"empty",
         "pragma experimental \"\";",
         {{"SyntaxError", "pragma experimental \"\";", "Empty experimental feature name is invalid."}}},
        {"unsupported",
         "pragma experimental \"v0.6.0\";",
         {{"SyntaxError", "pragma experimental \"v0.6.0\";", "Unsupported experimental feature name."}}},
        {"analysis-only features are quiet",
         "pragma experimental \"v0.5.0\";\npragma experimental SMTChecker;\npragma experimental __testOnlyAnalysis;\n",
         {}},
        {"features that change code warn",
         "pragma experimental ABIEncoderV2;\npragma experimental __test;\n",
         {{"Warning", "pragma experimental ABIEncoderV2;", c_experimental},
          {"Warning", "pragma experimental __test;", c_experimental}}},
        {"unknown", "pragma foo bar;", {{"SyntaxError", "pragma foo bar;", "Unknown pragma \"foo\""}}},
        {"invalid", "pragma 123;", {{"SyntaxError", "pragma 123;", "Invalid pragma \"123\""}}},
    });

    AnalysisFixture fixture;
    fixture.analyse("pragma experimental ABIEncoderV2;\npragma experimental \"v0.5.0\";\n");
    // Features are recorded as a set on the source unit, so their order does not matter; a feature
    // that draws a warning is enabled all the same.
    EXPECT_EQ(fixture.units().front()->annotation().enabledFeatures,
              (set<ExperimentalFeature>{ExperimentalFeature::ABIEncoderV2, ExperimentalFeature::V050}));
}

TEST(SyntaxChecker, loopsAndPlaceholders)
{
    // In the first row the while loop goes on after its nested for loop has ended, so leaving the
    // inner loop must lead back to the outer one and not to none. The refused continue is the
    // second in the source. A placeholder nested in an if statement is enough for m, while n has
    // none.
    checkTable({
        {"break and continue outside loops",
         "contract C { function f() public { break; while (true) { for (;;) { break; } continue; } do { break; } while (true); "
         "continue; } }",
         {{"SyntaxError", "break", "\"break\" has to be in a \"for\" or \"while\" loop."},
          {"SyntaxError", "continue", "\"continue\" has to be in a \"for\" or \"while\" loop.", {}, 2}}},
        {"modifiers need a placeholder",
         "contract C { modifier m() { if (true) { _; } } modifier n() { uint a; a; } }",
         {{"SyntaxError", "n() `{ uint a; a; }`", "Modifier body does not contain '_'."}}},
    });
}

TEST(SyntaxChecker, deprecatedConstructs)
{
    string const c_throw = "\"throw\" is deprecated in favour of \"revert()\", \"require()\" and \"assert()\".";
    string const c_oldConstructor = "Defining constructors as functions with the same name as the contract is deprecated. "
                                    "Use \"constructor(...) { ... }\" instead.";
    checkTable({
        {"warnings before the pragma, errors after it",
         "contract C { function f() public { throw; } }\npragma experimental \"v0.5.0\";\n"
         "contract D { function g() public { throw; } }",
         {{"Warning", "throw", c_throw}, {"SyntaxError", "throw", c_throw, {}, 2}}},
        {"old constructors", "contract C { function C() public {} }", {{"Warning", "function C() public {}", c_oldConstructor}}},
        {"old constructors under v0.5.0",
         "pragma experimental \"v0.5.0\";\ncontract C { function C() public {} }",
         {{"SyntaxError", "function C() public {}",
           "Functions are not allowed to have the same name as the contract. If you intend this to be a constructor, use "
           "\"constructor(...) { ... }\" to define it."}}},
        {"no visibility under v0.5.0",
         "pragma experimental \"v0.5.0\";\ncontract C { function f() {} }",
         {{"SyntaxError", "function f() {}", "No visibility specified."}}},
        {"no visibility is fine before it", "contract C { function f() {} }", {}},
        {"modifiers without implementation",
         "contract C { modifier m() { _; } function f() public m; }",
         {{"Warning", "function f() public m;", "Modifiers of functions without implementation are ignored."}}},
        {"modifiers without implementation under v0.5.0",
         "pragma experimental \"v0.5.0\";\ncontract C { modifier m() { _; } function f() public m; }",
         {{"SyntaxError", "function f() public m;", "Functions without implementation cannot have modifiers."}}},
        {"empty structs", "contract C { struct S {} }", {{"Warning", "struct S {}", "Defining empty structs is deprecated."}}},
        {"empty structs under v0.5.0",
         "pragma experimental \"v0.5.0\";\ncontract C { struct S {} }",
         {{"SyntaxError", "struct S {}", "Defining empty structs is disallowed."}}},
        {"var and unary plus",
         "contract C { function f(uint x) public { var y = +x; y; } }",
         {{"Warning", "`var y` = +x", "Use of the \"var\" keyword is deprecated."},
          {"Warning", "+x", "Use of unary + is deprecated."}}},
        {"named function type parameters",
         "contract C { function(uint a, uint) internal returns (uint b) g; }",
         {{"Warning", "uint a", "Naming function type parameters is deprecated."},
          {"Warning", "uint b", "Naming function type return parameters is deprecated."}}},
    });
}

TEST(SyntaxChecker, resultCountsEarlierErrors)
{
    ErrorList errors;
    // The parser and both passes share this reporter, so errors pile up in one list across the two
    // sources; the results below depend on that.
    ErrorReporter reporter(errors);
    auto parse = [&](string const& _source)
    { return Parser(reporter).parse(make_shared<Scanner>(CharStream(c_versionPragma + _source), "a.cvl")); };
    // There is one fault for each pass: a break outside a loop for the syntax checker, and a
    // @title on a function for the documentation analyser. The @title on the contract is valid.
    auto faulty =
        parse("contract C { function f() public { break; } }\n/// @title T\ncontract D { /// @title U\nfunction g() public {} }");
    auto clean = parse("contract E {}");
    ASSERT_TRUE(faulty && clean);

    SyntaxChecker syntaxChecker(reporter, "0.4.24");
    EXPECT_FALSE(syntaxChecker.checkSyntax(*faulty));
    // This source has no fault, but the result is judged by the shared list, which still holds the
    // error from the first source. The two calls therefore have to stay in this order.
    EXPECT_FALSE(syntaxChecker.checkSyntax(*clean));
    DocStringAnalyser docStringAnalyser(reporter);
    EXPECT_FALSE(docStringAnalyser.analyseDocStrings(*faulty));
    // This pass answers for the source it was just given, so the errors already in the list do not
    // make it fail.
    EXPECT_TRUE(docStringAnalyser.analyseDocStrings(*clean));
}

TEST(DocStringAnalyser, tags)
{
    // The messages say functions for events and modifiers too. A @param tag may name a return
    // variable, as r does, and leaving b undocumented is no error; y matches neither list.
    checkTable({
        {"contract tags",
         "/// @title T\n/// @param x the x\n/// @return y\ncontract C {}",
         {{"DocstringParsingError", "", "Doc tag @param not valid for contracts."},
          {"DocstringParsingError", "", "Doc tag @return not valid for contracts."}}},
        {"callable tags",
         "contract C {\n/// @title T\nfunction f() public {}\n/// @title T\nevent E();\n/// @title T\nmodifier m() { _; }\n}",
         {{"DocstringParsingError", "", "Doc tag @title not valid for functions."},
          {"DocstringParsingError", "", "Doc tag @title not valid for functions."},
          {"DocstringParsingError", "", "Doc tag @title not valid for functions."}}},
        {"parameters",
         "contract C {\n/// Does things.\n/// @param a first\n/// @param y none\n/// @param r the result\n"
         "function f(uint a, uint b) public returns (uint r) {}\n}",
         {{"DocstringParsingError", "", "Documented parameter \"y\" not found in the parameter list of the function."}}},
    });

    AnalysisFixture fixture;
    fixture.analyse("contract C {\n/// Does things.\n/// @param a first\nfunction f(uint a) public {}\n}");
    auto const& tags = fixture.named<FunctionDefinition>("f")->annotation().documentationTags;
    // Text before any tag is filed under notice, which makes two entries with the param tag. The
    // count is required first because the lookups below are dereferenced.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags.find("notice")->second.content, "Does things.");
    EXPECT_EQ(tags.find("param")->second.paramName, "a");
}

} // namespace dev::corvel::test
