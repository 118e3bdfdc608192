/*
 * Checks how base contracts are ordered, when a list of bases is refused and what a contract takes
 * over from its bases. The first test reads the annotations that resolution leaves on each
 * contract; the others compare diagnostics, and the last also follows a name to its declaration. A
 * base has to be declared before the contract that names it, so the sources keep that order except
 * in the cases that test it.
 */
#include <test/unit/analysis/AnalysisFixture.h>

using namespace std;

namespace dev::corvel::test
{

namespace
{

vector<string> names(vector<ContractDefinition const*> const& _contracts)
{
    vector<string> result;
    for (auto const* contract : _contracts)
        result.push_back(contract->name());
    return result;
}

} // namespace

TEST(Inheritance, linearisation)
{
    AnalysisFixture fixture;
    fixture.analyse("contract Alpha {} contract Beta is Alpha {} contract Gamma is Alpha, Beta {}\n"
                    "contract Left is Alpha {} contract Right is Alpha {} contract Diamond is Left, Right {}");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    auto const& gamma = fixture.named<ContractDefinition>("Gamma")->annotation();
    // The order runs from the contract itself to its most basic base, although Gamma writes Alpha
    // first. The dependencies leave the contract itself out.
    EXPECT_EQ(names(gamma.linearizedBaseContracts), (vector<string>{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(names({gamma.contractDependencies.begin(), gamma.contractDependencies.end()}), (vector<string>{"Alpha", "Beta"}));
    // Among direct bases the one written last comes first.
    EXPECT_EQ(names(fixture.named<ContractDefinition>("Diamond")->annotation().linearizedBaseContracts),
              (vector<string>{"Diamond", "Right", "Left", "Alpha"}));
    // Without bases the list still holds the contract itself.
    EXPECT_EQ(names(fixture.named<ContractDefinition>("Alpha")->annotation().linearizedBaseContracts), vector<string>{"Alpha"});
}

TEST(Inheritance, refusedBases)
{
    string const c_precede = "Definition of base has to precede definition of derived contract";
    // In the first case Alpha, written last, would have to come before Beta, but Beta derives from
    // Alpha and must precede it, so no order fits. Linearisation errors cover the whole contract;
    // those about a single base cover only its name.
    checkTable({
        {"no linearisation",
         "contract Alpha {} contract Beta is Alpha {} contract Gamma is Beta, Alpha {}",
         {{"TypeError", "contract Gamma is Beta, Alpha {}", "Linearization of inheritance graph impossible"}}},
        {"a base written twice",
         "contract A {} contract C is A, A {}",
         {{"TypeError", "contract C is A, A {}", "Linearization of inheritance graph impossible"}}},
        {"itself", "contract Gamma is Gamma {}", {{"TypeError", "is `Gamma`", c_precede}}},
        {"a later base", "contract A is B {} contract B {}", {{"TypeError", "is `B`", c_precede}}},
        {"a struct", "contract S0 { struct T { uint a; } } contract D is S0.T {}", {{"TypeError", "S0.T", "Contract expected."}}},
        {"a failed base still lets the members be resolved",
         "contract C is Missing { Unknown x; }",
         {{"DeclarationError", "Missing", "Identifier not found or not unique."},
          {"DeclarationError", "Unknown", "Identifier not found or not unique."}}},
    });
}

TEST(Inheritance, inheritedMembers)
{
    // Direction counts: a public variable over a base function passes, a function over a base's
    // public variable does not. In the third case B also passes on x from A, yet C gets one error,
    // with the note at A; its f(uint) repeats a base function and is accepted.
    checkTable({
        {"a base function beside a derived public variable",
         "contract A { function f() public {} } contract B is A { uint public f; }",
         {}},
        {"a base public variable under a derived function",
         "contract A { uint public f; } contract B is A { function f() public {} }",
         {{"DeclarationError",
           "function f() public {}",
           "Identifier already declared.",
           {{"The previous declaration is here:", "uint public f"}}}}},
        {"a member of a base's base arrives once, from the contract that declares it",
         "contract A { uint public x; function f(uint) public {} } contract B is A { uint y; }\n"
         "contract C is B { function x() public {} function f(uint) public {} }",
         {{"DeclarationError",
           "function x() public {}",
           "Identifier already declared.",
           {{"The previous declaration is here:", "uint public x"}}}}},
        {"a private base member is not inherited", "contract A { function f() private {} } contract B is A { uint f; }", {}},
        {"modifiers and variables of bases hide silently",
         "contract A { uint x; modifier m() { _; } } contract B { uint x; modifier m() { _; } } contract C is A, B {}",
         {}},
    });

    AnalysisFixture fixture;
    fixture.analyse("contract A { uint x; } contract B { uint x; } contract C is A, B { function f() public { x = 1; } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    // B is the more derived base, so its x hides A's.
    auto const* x = fixture.find<Identifier>([](Identifier const& _i) { return _i.name() == "x"; });
    // Both variables are named x; the scope tells which one was chosen.
    EXPECT_EQ(x->annotation().referencedDeclaration->scope(), fixture.named<ContractDefinition>("B"));
}

} // namespace dev::corvel::test
