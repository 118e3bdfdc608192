/*
 * Checks the diagnostics and annotations that arise while declarations enter their scopes:
 * conflicts, shadowing, imports and variables named like assembly instructions. The tables pair
 * small contracts with the full list of expected diagnostics, in order, so an empty list demands
 * silence. The import tests pass several sources, imported ones first, and use a new fixture for
 * each group.
 */
#include <test/unit/analysis/AnalysisFixture.h>

using namespace std;

namespace dev::corvel::test
{

namespace
{

// Diagnostics are compared as whole text, so these strings must match the reported messages to the
// letter.
string const c_declared = "Identifier already declared.";
string const c_previous = "The previous declaration is here:";
string const c_shadows = "This declaration shadows an existing declaration.";
string const c_shadowed = "The shadowed declaration is here:";
string const c_shadowsBuiltin = "This declaration shadows a builtin symbol.";

} // namespace

TEST(Registration, whichDeclarationsMayShareAName)
{
    // With many overloads, the event passes over the public variable f and is held against the
    // first function, while the later uint f conflicts with that variable. External functions are
    // the invisible ones, so the note names g(uint a) although g(int c) is written first.
    checkTable({
        {"overloads, then a variable",
         "contract C { function f(uint a) public {} function f(bool b) public {} uint f; }",
         {{"DeclarationError", "uint f", c_declared, {{c_previous, "function f(uint a) public {}"}}}}},
        {"a function may follow a public variable, not precede it",
         "contract C { uint public x; function x() public {} function y() public {} uint public y; }",
         {{"DeclarationError", "uint public y", c_declared, {{c_previous, "function y() public {}"}}}}},
        {"private and constant variables conflict in either order",
         "contract C { uint private p; function p() public {} function q() public {} uint constant q = 1; }",
         {{"DeclarationError", "function p() public {}", c_declared, {{c_previous, "uint private p"}}},
          {"DeclarationError", "uint constant q = 1", c_declared, {{c_previous, "function q() public {}"}}}}},
        {"an event and a function conflict",
         "contract C { event E(uint a); function E() public {} }",
         {{"DeclarationError", "function E() public {}", c_declared, {{c_previous, "event E(uint a);"}}}}},
        {"many overloads, then an event and a variable",
         "contract C { uint public f; function f(uint a) public {} function f(bool b) public {} function f(int c) external {}\n"
         "event f(); uint f; }",
         {{"DeclarationError", "event f();", c_declared, {{c_previous, "function f(uint a) public {}"}}},
          {"DeclarationError", "uint f", c_declared, {{c_previous, "uint public f"}}}}},
        {"visible overloads are met before invisible ones",
         "contract C { function g(int c) external {} function g(uint a) public {} function g(bool b) public {} event g(); }",
         {{"DeclarationError", "event g();", c_declared, {{c_previous, "function g(uint a) public {}"}}}}},
        {"events, then a function",
         "contract C { event h(uint a); event h(bool b); event h(int c); function h() public {} }",
         {{"DeclarationError", "function h() public {}", c_declared, {{c_previous, "event h(uint a);"}}}}},
        {"unnamed parameters are not registered", "contract C { function f(uint, uint) public returns (uint, uint) {} }", {}},
    });
}

TEST(Registration, localVariablesAndBlocks)
{
    // The trailing 2 picks the second appearance of the text, while a note means the first.
    // Without block scoping both blocks register x in the function, so the names collide. With it,
    // the local a only shadows the parameter, which lives in a scope outside the body's block.
    checkTable({
        {"without block scoping, one name per function",
         "contract C { function f(uint a) public { { uint x; } { uint x; } uint a; } }",
         {{"DeclarationError", "uint x", c_declared, {{c_previous, "uint x"}}, 2},
          {"DeclarationError", "uint a", c_declared, {{c_previous, "uint a"}}, 2}}},
        {"with block scoping, siblings are fine and nested names shadow",
         "pragma experimental \"v0.5.0\";\n"
         "contract C { function f(uint a) public { { uint x; } { uint x; } { uint y; { uint y; } } uint a; } }",
         {{"Warning", "uint y", c_shadows, {{c_shadowed, "uint y"}}, 2},
          {"Warning", "uint a", c_shadows, {{c_shadowed, "uint a"}}, 2}}},
        {"with block scoping, a redeclaration in one block is reported once",
         "pragma experimental \"v0.5.0\";\ncontract C { function f() public { uint x; uint x; x = 1; } }",
         {{"DeclarationError", "uint x", c_declared, {{c_previous, "uint x"}}, 2}}},
    });
}

TEST(Registration, shadowing)
{
    // A builtin is declared in no source, so its warning carries no note. In the last case uint a
    // appears as state variable, struct member, event parameter and constructor parameter, in that
    // order, so occurrence 4 is the constructor's.
    checkTable({
        {"built-ins",
         "contract C { function f(uint now) public { uint assert; } }",
         {{"Warning", "uint now", c_shadowsBuiltin}, {"Warning", "uint assert", c_shadowsBuiltin}}},
        {"a parameter shadows a state variable, a local an external function",
         "contract C { uint s; function g() external {} function f(uint s) public { uint g; } }",
         {{"Warning", "uint s", c_shadows, {{c_shadowed, "uint s"}}, 2},
          {"Warning", "uint g", c_shadows, {{c_shadowed, "function g() external {}"}}}}},
        {"members, enum values, event parameters and constructors do not shadow; constructor parameters do",
         "contract C { uint a; struct S { uint a; } enum E { a } event Ev(uint a); constructor(uint a) public {} }",
         {{"Warning", "uint a", c_shadows, {{c_shadowed, "uint a"}}, 4}}},
    });
}

TEST(Registration, namedFunctionTypeParametersAreNotVisible)
{
    // The parameter is registered as invisible. The lookup of a therefore fails, but the search
    // for similar names also sees invisible ones, and a name is similar to itself, hence the
    // suggestion of a for a. The backticks limit the range to the a after return.
    checkTable({
        {"the name stays known for suggestions only",
         "contract C { function(uint a) internal returns (uint) g; function f() public returns (uint) { return a; } }",
         {{"Warning", "uint a", "Naming function type parameters is deprecated."},
          {"DeclarationError", "return `a`;", "Undeclared identifier. Did you mean \"a\"?"}}},
        {"and still conflicts",
         "contract C { function f() public { function(uint a) internal g; uint a; } }",
         {{"Warning", "uint a", "Naming function type parameters is deprecated."},
          {"DeclarationError", "uint a", c_declared, {{c_previous, "uint a"}}, 2}}},
    });
}

TEST(Registration, scopesAndCanonicalNames)
{
    AnalysisFixture fixture;
    fixture.analyse("contract Wallet { struct Entry { uint a; } enum Kind { A } function f() public { uint x; { uint y; } } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    EXPECT_EQ(fixture.named<ContractDefinition>("Wallet")->annotation().canonicalName, "Wallet");
    EXPECT_EQ(fixture.named<StructDefinition>("Entry")->annotation().canonicalName, "Wallet.Entry");
    EXPECT_EQ(fixture.named<EnumDefinition>("Kind")->annotation().canonicalName, "Wallet.Kind");

    auto const* function = fixture.named<FunctionDefinition>("f");
    // A failed assertion ends the test here, before index 1 is read.
    ASSERT_EQ(function->localVariables().size(), 2u);
    EXPECT_EQ(function->localVariables()[1]->name(), "y");
    // Without block scoping y belongs to the function, although it is written in a nested block.
    EXPECT_EQ(fixture.named<VariableDeclaration>("y")->scope(), function);
    // With no filter the search returns the first block it meets, the function body.
    EXPECT_EQ(fixture.find<Block>()->scope(), function);

    // Entry and Kind are members of Wallet, not of the source unit, so they are not exported.
    auto const& exported = fixture.units().front()->annotation().exportedSymbols;
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported.begin()->first, "Wallet");
}

TEST(Registration, imports)
{
    string const a = "pragma corvel ^0.4.24;\ncontract A {}\n";
    {
        AnalysisFixture fixture;
        fixture.analyse(
            {{"a.cvl", a},
             {"b.cvl", "pragma corvel ^0.4.24;\nimport {Missing, A as Alpha} from \"a.cvl\";\nimport \"a.cvl\" as M;\n"
                       "contract B is Alpha, M.A {}\n"}});
        // The failed import ends the analysis before bases are resolved. Otherwise B, which names
        // the same contract A twice, would add a linearisation error.
        fixture.expect({{"DeclarationError", "b.cvl:import {Missing, A as Alpha} from \"a.cvl\";",
                         "Declaration \"Missing\" not found in \"a.cvl\" (referenced as \"a.cvl\")."}});
    }
    {
        // The import directive comes first in the unit, so the local contract is the redeclaration.
        AnalysisFixture fixture;
        fixture.analyse({{"a.cvl", a}, {"b.cvl", "pragma corvel ^0.4.24;\nimport \"a.cvl\";\ncontract A {}\n"}});
        // The fixture registers each unit's own declarations before it performs imports, so the
        // contract is known first. The report goes by position in the text instead, and the note
        // names the import, not the contract in a.cvl.
        fixture.expect({{"DeclarationError", "b.cvl:contract A {}", c_declared, {{c_previous, "b.cvl:import \"a.cvl\";"}}}});
    }
    {
        // Across sources the places cannot be ordered: the error stays at the import.
        AnalysisFixture fixture;
        fixture.analyse({{"a.cvl", a},
                         {"c.cvl", "pragma corvel ^0.4.24;\ncontract A {}\n"},
                         {"b.cvl", "pragma corvel ^0.4.24;\nimport \"a.cvl\";\nimport \"c.cvl\";\n"}});
        // The prefix in each text picks its source, so error and note can lie in different ones.
        fixture.expect({{"DeclarationError", "b.cvl:import \"c.cvl\";", c_declared, {{c_previous, "a.cvl:contract A {}"}}}});
    }
    {
        AnalysisFixture fixture;
        fixture.analyse({{"a.cvl", a},
                         {"b.cvl", "pragma corvel ^0.4.24;\nimport \"a.cvl\" as M;\nimport {A as Alpha} from \"a.cvl\";\n"
                                   "contract B is M.A { Alpha x; }\n"}});
        EXPECT_EQ(fixture.diagnostics(), vector<string>{});
        // The type's text uses the contract's own name, not the alias it was reached by.
        EXPECT_EQ(fixture.typeOf("x"), "contract A");
        // A unit exports its own names and aliases, not what it imports.
        auto const& exported = fixture.units().back()->annotation().exportedSymbols;
        // M counts because the import directive itself declares it; Alpha is only another name for
        // a contract of a.cvl and is left out.
        EXPECT_EQ(exported.size(), 2u);
        EXPECT_TRUE(exported.count("M") && exported.count("B"));
    }
}

TEST(Registration, instructionNamesInAssembly)
{
    string const c_warning = "Variable is shadowed in inline assembly by an instruction of the same name";
    // Two blocks and three variables make six warnings, since the second block repeats what the
    // first reported. Each warning is placed at the variable, not at the assembly block. The
    // contract name Add, which differs from an instruction name only in case, draws none.
    checkTable({
        {"each block warns about every declaration it sees, in instruction-name order",
         "contract Add { uint sload; function f(uint balance) public { uint gas; assembly { } assembly { } } }",
         {{"Warning", "uint balance", c_warning},
          {"Warning", "uint gas", c_warning},
          {"Warning", "uint sload", c_warning},
          {"Warning", "uint balance", c_warning},
          {"Warning", "uint gas", c_warning},
          {"Warning", "uint sload", c_warning}}},
    });
}

} // namespace dev::corvel::test
