/*
 * Checks what name and type resolution makes of small contracts: which diagnostics appear, which
 * declaration an identifier refers to and which type a declaration gets. Faulty or borderline
 * sources go into tables for checkTable, whose rows pair a source with the diagnostics it must
 * give, an empty list meaning none. Other sources go to an AnalysisFixture, whose analyse call has
 * to come first, because the diagnostics, types and nodes read afterwards belong to that run.
 * Nodes are then looked up and their annotations compared with the expected declarations.
 */
#include <test/unit/analysis/AnalysisFixture.h>

#include <libplix/inlineasm/AsmData.h>

using namespace std;

namespace dev::corvel::test
{

namespace
{

string const c_undeclared = "Undeclared identifier.";
string const c_invalidLength = "Invalid array length, expected integer literal or constant expression.";
string const c_cyclic = "Cyclic constant definition (or maximum recursion depth exhausted).";
string const c_storagePointer =
    "Variable is declared as a storage pointer. Use an explicit \"storage\" keyword to silence this warning.";

/// `uint constant c0 = c1; ... uint constant cN = 1;` and an array of length c0.
string constantChain(unsigned _last)
{
    // With _last = 2 this gives c0 = c1, c1 = c2 and c2 = 1, that is _last + 1 constants joined by
    // _last links. The literal sits in the last constant, so a chain that resolves yields length 1
    // whatever its size.
    string source = "contract C { ";
    for (unsigned i = 0; i < _last; ++i)
        source += "uint constant c" + to_string(i) + " = c" + to_string(i + 1) + "; ";
    return source + "uint constant c" + to_string(_last) + " = 1; uint[c0] x; }";
}

} // namespace

TEST(Resolution, identifiers)
{
    // The backticks in an expected location enclose the reported part; the text around them tells
    // it from other uses of the same name. Two rows expect a suggestion equal to the refused name:
    // the name exists, but is not visible at that place.
    checkTable({
        {"a suggestion",
         "contract C { uint total; function f() public { totl = 1; } }",
         {{"DeclarationError", "totl", c_undeclared + " Did you mean \"total\"?"}}},
        {"no suggestion", "contract C { function f() public { xyzzy = 1; } }", {{"DeclarationError", "xyzzy", c_undeclared}}},
        {"an external function is not visible by its bare name",
         "contract C { function g() external {} function f() public { g(); } }",
         {{"DeclarationError", "`g`();", c_undeclared + " Did you mean \"g\"?"}}},
        {"under block scoping a variable is visible only after its statement",
         "pragma experimental \"v0.5.0\";\ncontract C { function f() public { x = 1; uint x; } }",
         {{"DeclarationError", "`x` = 1", c_undeclared + " Did you mean \"x\"?"}}},
        {"without block scoping it is visible in the whole function",
         "contract C { function f() public { x = 1; uint x; } }",
         {}},
        {"an overloaded function used before its parameter types are known",
         "contract C { uint x = f(1); function f(uint a) public returns (uint) {} function f(bool b) public returns (uint) {} }",
         {{"DeclarationError", "= `f`(1)", "Function type can not be used in this context."}}},
    });
}

TEST(Resolution, thisAndSuperDenoteTheContractBeingResolved)
{
    AnalysisFixture fixture;
    fixture.analyse("contract A { function f() public { this; } } contract B is A { function g() public { this; super; } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    vector<string> types;
    // The predicate refuses each identifier, which keeps the search going through the whole tree;
    // the types are gathered as a side effect and the result of find is not used.
    fixture.find<Identifier>(
        [&](Identifier const& _identifier)
        {
            types.push_back(_identifier.annotation().referencedDeclaration->type()->toString());
            return false;
        });
    // One entry comes from f and two from g, in source order. The this in f stays tied to A
    // although B inherits f, and super has a type of its own.
    EXPECT_EQ(types, (vector<string>{"contract A", "contract B", "contract super B"}));
}

TEST(Resolution, membersOfLaterStructsAreNotNeeded)
{
    // Both need the members of a struct that is resolved only later: the external use of a function type's
    // parameters and the return types of a getter among overloads are left to the type checker.
    AnalysisFixture fixture;
    fixture.analyse("contract C { function(S memory) external g; struct S { uint a; } "
                    "D.T public t; function t(uint) public {} function h() public { t; } }\n"
                    "contract D { struct T { uint b; } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    EXPECT_EQ(fixture.typeOf("g"), "function (struct C.S memory) external");
    auto const* use = fixture.find<Identifier>([](Identifier const& _i) { return _i.name() == "t"; });
    // Both the state variable and t(uint) stay as candidates, since nothing at this stage chooses
    // between them.
    EXPECT_EQ(use->annotation().overloadedDeclarations.size(), 2u);
}

TEST(Resolution, blockScopedInitialValueReadsTheOuterVariable)
{
    AnalysisFixture fixture;
    fixture.analyse("pragma experimental \"v0.5.0\";\ncontract C { uint x; function f() public { uint x = x + 1; x; } }");
    fixture.expect({{"Warning",
                     "`uint x` = x + 1",
                     "This declaration shadows an existing declaration.",
                     {{"The shadowed declaration is here:", "uint x"}}}});
    auto const* state = fixture.find<VariableDeclaration>([](auto const& _v) { return _v.isStateVariable(); });
    auto const* local = fixture.find<VariableDeclaration>([](auto const& _v) { return !_v.isStateVariable(); });
    vector<Declaration const*> referenced;
    // Declarations are not identifiers, so the first one found is the x in x + 1 and the second is
    // the x of the following statement. The second is reached by skipping the node at the first
    // one's address.
    for (auto const* identifier :
         {fixture.find<Identifier>(),
          fixture.find<Identifier>([&](Identifier const& _i) { return &_i != fixture.find<Identifier>(); })})
        referenced.push_back(identifier->annotation().referencedDeclaration);
    // The local variable becomes visible after its own statement, so its initial value still reads
    // the state variable while the next statement reads the local one.
    EXPECT_EQ(referenced, (vector<Declaration const*>{state, local}));
}

TEST(Resolution, typeNames)
{
    checkTable({
        {"an event is no type",
         "contract C { event E(); function f(E e) public {} }",
         {{"TypeError", "`E` e", "Name has to refer to a struct, enum or contract."}}},
        {"an unknown name",
         "contract C { Unknown x; }",
         {{"DeclarationError", "Unknown", "Identifier not found or not unique."}}},
        {"an ambiguous path",
         "contract C { function f() public {} function f(uint) public {} f.x y; }",
         {{"DeclarationError", "f.x", "Identifier not found or not unique."}}},
        // The type name of a function-typed state variable reaches to the variable's name; the first member
        // that fails ends the resolution of the contract.
        {"function type visibility",
         "contract C { function() public g; function() internal payable h; }",
         {{"TypeError", "function() public g", "Invalid visibility, can only be \"external\" or \"internal\"."}}},
        {"payable internal function type",
         "contract C { function() internal payable h; }",
         {{"TypeError", "function() internal payable h", "Only external function types can be payable."}}},
        {"an internal function type over a refused parameter type",
         "contract C { event E(); function(E) internal g; }",
         {{"TypeError", "function(`E`) internal", "Name has to refer to a struct, enum or contract."}}},
        {"an external function type over a refused parameter type",
         "contract C { event E(); function(E) external g; }",
         {{"TypeError", "function(`E`) external", "Name has to refer to a struct, enum or contract."}}},
    });

    AnalysisFixture fixture;
    fixture.analyse("contract C { struct S { uint a; } enum K { A } mapping(string => S) m; S s; K k; C c; "
                    "function(uint) external returns (bool) g; }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    // Default locations are filled in: the key is printed as memory and the value as storage, with
    // the struct qualified by its contract.
    EXPECT_EQ(fixture.typeOf("m"), "mapping(string memory => struct C.S storage ref)");
    EXPECT_EQ(fixture.typeOf("s"), "struct C.S storage ref");
    EXPECT_EQ(fixture.typeOf("k"), "enum C.K");
    EXPECT_EQ(fixture.typeOf("c"), "contract C");
    EXPECT_EQ(fixture.typeOf("g"), "function (uint256) external returns (bool)");
}

TEST(Resolution, arrayLengths)
{
    // A length has to be a constant integer that is not negative. The variable n is refused
    // because it is not constant, 2**300 because it exceeds 256 bits, and 1 < 2 because its value
    // is a boolean. In the chain row the 33rd link, from c32 to c33, is refused and reported at
    // the reference itself.
    checkTable({
        {"negative", "contract C { uint[-1] a; }", {{"TypeError", "-1", "Array with negative length specified."}}},
        {"fractional", "contract C { uint[2.5] a; }", {{"TypeError", "2.5", "Array with fractional length specified."}}},
        {"a variable", "contract C { uint n; uint[n] a; }", {{"TypeError", "[`n`]", c_invalidLength}}},
        {"too large for any integer", "contract C { uint[2**300] a; }", {{"TypeError", "2**300", c_invalidLength}}},
        {"a boolean", "contract C { uint[1 < 2] a; }", {{"TypeError", "1 < 2", c_invalidLength}}},
        {"division by zero",
         "contract C { uint[1 / 0] a; }",
         {{"TypeError", "1 / 0", "Operator / not compatible with types int_const 1 and int_const 0"}}},
        {"a cycle of constants",
         "contract C { uint constant a = b + 1; uint constant b = a + 1; uint[a] x; }",
         {{"TypeError", "= `b` + 1", c_cyclic}}},
        {"one link too many", constantChain(33), {{"TypeError", "= `c33`;", c_cyclic}}},
    });

    AnalysisFixture fixture;
    // N gives 3 * 4 = 12. In the length of b, 7 / 2 stays 3.5 and 3.5 * 2 is 7 again, where
    // integer division would have given 6. The parentheses around it must not hinder the
    // evaluation.
    fixture.analyse("contract C { uint constant N = 3 * 4; uint constant A = 7; uint[N] a; uint[(A / 2 * 2)] b; "
                    "uint[0] z; uint8[2][] d; }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    EXPECT_EQ(fixture.typeOf("a"), "uint256[12] storage ref");
    // The length is computed exactly, whatever the constant's declared type.
    EXPECT_EQ(fixture.typeOf("b"), "uint256[7] storage ref");
    EXPECT_EQ(fixture.typeOf("z"), "uint256[0] storage ref");
    EXPECT_EQ(fixture.typeOf("d"), "uint8[2] storage ref[] storage ref");

    // 32 links still resolve, one fewer than in the refused table row.
    fixture.analyse(constantChain(32));
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    EXPECT_EQ(fixture.typeOf("x"), "uint256[1] storage ref");
}

TEST(Resolution, dataLocations)
{
    // The rules depend on who can call the function. An external parameter has to be calldata,
    // except that an external library function may also take storage; a return variable of a
    // publicly visible function has to be memory. Omitting the location of a local struct is a
    // warning or, under v0.5.0, an error.
    checkTable({
        {"a local struct pointer",
         "contract C { struct S { uint a; } function f() internal { S s; } }",
         {{"Warning", "S s", c_storagePointer}}},
        {"a local struct pointer under v0.5.0",
         "pragma experimental \"v0.5.0\";\ncontract C { struct S { uint a; } function f() internal { S s; } }",
         {{"TypeError", "S s", "Storage location must be specified as either \"memory\" or \"storage\"."}}},
        {"memory for an external parameter",
         "contract C { function f(bytes memory b) external {} }",
         {{"TypeError", "bytes memory b",
           "Location has to be calldata for external functions (remove the \"memory\" or \"storage\" keyword)."}}},
        {"memory for an external library parameter",
         "library L { function f(bytes memory b) external {} }",
         {{"TypeError", "bytes memory b",
           "Location has to be calldata or storage for external library functions (remove the \"memory\" keyword)."}}},
        {"storage for a public return variable",
         "contract C { function f() external returns (bytes storage r) {} }",
         {{"TypeError", "bytes storage r",
           "Location has to be memory for publicly visible functions (remove the \"storage\" keyword)."}}},
        {"a location for a value type",
         "contract C { function f(uint memory x) internal {} }",
         {{"TypeError", "uint memory x", "Storage location can only be given for array or struct types."}}},
    });

    AnalysisFixture fixture;
    // The variables all have different names, since the loop below looks their types up by name.
    fixture.analyse("library L { function f(bytes b1, bytes storage b2) external {} function g(bytes storage b3) public {} }\n"
                    "contract C { string constant s = \"x\"; bytes b4; function f(bytes b5) external returns (bytes r1) {} "
                    "function g(bytes b6) public {} function h(bytes b7) internal returns (bytes storage r2) { "
                    "bytes memory m; bytes storage p = b4; m; p; } event E(bytes b8); }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    // Without a keyword the location follows from the place: calldata for external parameters,
    // memory for return variables, for the constant and for parameters of public and internal
    // functions and events, and storage ref for b4. An explicit storage keyword gives a storage
    // pointer, which refers to data held elsewhere.
    vector<pair<string, string>> const expected{
        {"b1", "bytes calldata"},        {"b2", "bytes storage pointer"}, {"b3", "bytes storage pointer"},
        {"s", "string memory"},          {"b4", "bytes storage ref"},     {"b5", "bytes calldata"},
        {"r1", "bytes memory"},          {"b6", "bytes memory"},          {"b7", "bytes memory"},
        {"r2", "bytes storage pointer"}, {"m", "bytes memory"},           {"p", "bytes storage pointer"},
        {"b8", "bytes memory"},
    };
    for (auto const& [name, type] : expected)
        EXPECT_EQ(fixture.typeOf(name), type) << name;
}

TEST(Resolution, referenceParametersOfFunctionTypesDefaultToStorage)
{
    AnalysisFixture fixture;
    fixture.analyse("contract C { function(uint[] p, bytes memory q) internal g; }");
    fixture.expect({{"Warning", "uint[] p", "Naming function type parameters is deprecated."},
                    {"Warning", "bytes memory q", "Naming function type parameters is deprecated."}});
    // An ordinary internal function would take p in memory, as b7 in the dataLocations test shows;
    // in a function type the default is a storage pointer.
    EXPECT_EQ(fixture.typeOf("p"), "uint256[] storage pointer");
    EXPECT_EQ(fixture.typeOf("q"), "bytes memory");
    EXPECT_EQ(fixture.typeOf("g"), "function (uint256[] storage pointer,bytes memory)");
}

TEST(Resolution, overloadsKeepTheMostDerivedOfEachParameterList)
{
    AnalysisFixture fixture;
    // B redefines f(uint) but not f(bool), so of the three definitions A's f(uint) has to be
    // hidden from the use in g.
    fixture.analyse("contract A { function f(uint) public {} function f(bool) public {} }\n"
                    "contract B is A { function f(uint) public {} function g() public { f; } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    auto const* use = fixture.find<Identifier>([](Identifier const& _i) { return _i.name() == "f"; });
    ASSERT_TRUE(use);
    auto const& candidates = use->annotation().overloadedDeclarations;
    ASSERT_EQ(candidates.size(), 2u);
    auto const* contractB = fixture.named<ContractDefinition>("B");
    // The candidate from the contract being resolved comes before the one from its base.
    EXPECT_EQ(candidates[0]->scope(), contractB);
    EXPECT_EQ(candidates[1]->scope(), fixture.named<ContractDefinition>("A"));
    EXPECT_EQ(dynamic_cast<FunctionDefinition const&>(*candidates[1]).parameters()[0]->annotation().type->toString(), "bool");
    // The bare f has no arguments to choose by, so the single reference stays empty.
    EXPECT_EQ(use->annotation().referencedDeclaration, nullptr);
}

TEST(Resolution, returnStatements)
{
    AnalysisFixture fixture;
    // The modifier comes first in the source, so the first return statement found is the
    // modifier's.
    fixture.analyse("contract C { modifier m() { return; _; } function f() public m returns (uint r) { return 1; } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    auto const* inModifier = fixture.find<Return>();
    auto const* inFunction = fixture.find<Return>([&](Return const& _r) { return &_r != inModifier; });
    // A modifier has no return parameters of its own, even when the function that uses it has
    // some.
    EXPECT_EQ(inModifier->annotation().functionReturnParameters, nullptr);
    EXPECT_EQ(inFunction->annotation().functionReturnParameters,
              fixture.named<FunctionDefinition>("f")->returnParameterList().get());
}

TEST(Resolution, inlineAssemblyReferences)
{
    // y is used twice, inside g and after it, and one error is expected: the assembly function may
    // not read the local variable, while the block around it may.
    checkTable({
        {"a local variable inside an assembly function",
         "contract C { function f() public { uint y; assembly { function g() -> r { r := y } pop(y) } } }",
         {{"DeclarationError", "r := `y`", "Cannot access local Corvel variables from inside an inline assembly function."}}},
    });

    AnalysisFixture fixture;
    // z_slot is a state variable in its own right, and _slot and _offset leave an empty name once
    // the suffix is removed. These, like unknown, must yield neither a reference nor a diagnostic
    // here.
    fixture.analyse("contract C { uint x; uint z_slot; function f() public { uint y; assembly { pop(x_slot) pop(x_offset) "
                    "pop(y) pop(z_slot) pop(_slot) pop(_offset) pop(unknown) } } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    auto const& references = fixture.find<InlineAssembly>()->annotation().externalReferences;
    // A reference is flattened to its name, its declaration and an optional marker: x_slot becomes
    // x_slot:x:slot, while y has no suffix and becomes y:y.
    vector<string> found;
    for (auto const& [identifier, info] : references)
        found.push_back(identifier->name + ":" + info.declaration->name() + (info.isSlot ? ":slot" : "") +
                        (info.isOffset ? ":offset" : ""));
    // A suffix on a name that is itself declared, or on nothing, names nothing.
    EXPECT_EQ(found, (vector<string>{"x_slot:x:slot", "x_offset:x:offset", "y:y"}));

    // So many unknown names that the discarded analysis gives up; the references before that stand.
    string many;
    // 300 unknown names exceed the reporter's limit of 256 errors, while pop(x) comes first and is
    // recorded before that.
    for (int i = 0; i < 300; ++i)
        many += " pop(unknown)";
    fixture.analyse("contract C { uint x; function f() public { assembly { pop(x)" + many + " } } }");
    EXPECT_EQ(fixture.diagnostics(), vector<string>{});
    EXPECT_EQ(fixture.find<InlineAssembly>()->annotation().externalReferences.size(), 1u);
}

} // namespace dev::corvel::test
