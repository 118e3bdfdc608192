/*
 * Feeds short assembly sources to the parser, the scope filler and the analyser and compares every
 * diagnostic with the expected one, source position included. Two tables share one path: check
 * takes each row, analyse parses and analyses it, and the reported list must match the row in
 * order. The remaining tests look at what a row cannot express: names left over from an earlier
 * filling, lookup across scopes, recorded stack heights, VM versions and calls to a resolver.
 */
#include <test/unit/plix/PlixTestHelpers.h>

#include <libplix/inlineasm/AsmScope.h>
#include <libplix/inlineasm/AsmScopeFiller.h>

namespace dev::corvel::assembly::test
{
namespace
{

// One table row. The two outcomes are independent: success is the analyser's return value, and
// diagnostics may hold entries even when it is true. The Plix row with u16, myType and identity
// reports three type errors and still succeeds, and a warning does not fail a row either.
struct Analysed
{
    AsmFlavour flavour;
    std::string source;
    bool success;
    // The complete list in the order of reporting. Each entry quotes the text that its location
    // covers, and a trailing true picks the last occurrence where that text appears more than
    // once, as for the second x in { let x := x }.
    std::vector<Expected> diagnostics;
    // When set, the loose dialect reports deprecated constructs and leftover values with this
    // type. { 1 } is in the table twice: without it only the unbalanced block is reported, with
    // SyntaxError the value left by the statement is reported first.
    std::optional<Error::Type> errorTypeForLoose = std::nullopt;
};

/// Runs the analysis of a source that must parse.
bool analyse(std::string const& _source, AsmFlavour _flavour, ErrorList& _errors,
             std::optional<Error::Type> _errorTypeForLoose = std::nullopt, OrvixVersion _version = OrvixVersion(),
             plix::ExternalIdentifierResolver _resolver = {})
{
    auto block = parse(_source, _flavour, _errors);
    EXPECT_TRUE(block) << _source;
    // EXPECT_TRUE records the failure but lets the function go on, so this return keeps the null
    // block from being dereferenced below.
    if (!block)
        return false;
    // Scopes and stack heights live in this local and are gone on return. Tests that inspect them
    // construct the analyser themselves.
    AsmAnalysisInfo info;
    ErrorReporter reporter(_errors);
    return AsmAnalyzer(info, reporter, _version, _errorTypeForLoose, _flavour, std::move(_resolver)).analyze(*block);
}

// The height is judged after the block's own variables are removed. The loose { pop } goes from 0
// to -1, so one item is missing. The tables below copy these strings during initialisation, and
// globals within one file are initialised in order of definition, so the strings have to stay
// above the tables.
std::string const c_unbalancedByOne = "Unbalanced stack at the end of a block: 1 missing item(s).";
std::string const c_surplusOfOne = "Unbalanced stack at the end of a block: 1 surplus item(s).";
// One text serves three cases: a warning in the loose dialect, a syntax error in the strict one,
// and the given type when a loose error type is set.
std::string const c_jumpsDiscouraged =
    "Jump instructions and labels are low-level Orvix features that can lead to incorrect stack access. Because of "
    "that they are discouraged. Please consider using \"switch\", \"if\" or \"for\" statements instead.";

// Rows that hinge on names already taken. They run through the whole analyser, yet a failed
// filling ends the work: { l: let l := 1 } gives no jump warning for its label, while { l: l() }
// in the next table does. In function f(a, a) -> a, f the function name is registered first, then
// parameters and returns one by one. The first a succeeds, the second a and the returned a collide
// with it, and the returned f collides with the function, which makes three errors, all placed on
// the definition.
std::vector<Analysed> const c_scopeCases{
    {AsmFlavour::Strict,
     "{ let x := 1 { let x := 2 } }",
     false,
     {{Error::DeclarationError, "Variable name x already taken in this scope.", "let x := 2"}}},
    // The nested block is filled first, so the outer x comes after it.
    {AsmFlavour::Strict, "{ { let x := 2 } let x := 1 }", true, {}},
    // No shadowing even of a variable that the function cannot see.
    {AsmFlavour::Strict,
     "{ let x := 1 function f() { let x := 2 } }",
     false,
     {{Error::DeclarationError, "Variable name x already taken in this scope.", "let x := 2"}}},
    {AsmFlavour::Strict,
     "{ function f(a, a) -> a, f { } }",
     false,
     {{Error::DeclarationError, "Variable name a already taken in this scope.", "function f(a, a) -> a, f { }"},
      {Error::DeclarationError, "Variable name a already taken in this scope.", "function f(a, a) -> a, f { }"},
      {Error::DeclarationError, "Variable name f already taken in this scope.", "function f(a, a) -> a, f { }"}}},
    // The second function is rejected, but its parameters and body are still filled.
    {AsmFlavour::Strict,
     "{ function f() { } function f(b) { let b := 1 } }",
     false,
     {{Error::DeclarationError, "Function name f already taken in this scope.", "function f(b) { let b := 1 }"},
      {Error::DeclarationError, "Variable name b already taken in this scope.", "let b := 1"}}},
    {AsmFlavour::Loose,
     "{ l: let l := 1 }",
     false,
     {{Error::DeclarationError, "Variable name l already taken in this scope.", "let l := 1"}}},
    {AsmFlavour::Loose, "{ l: l: }", false, {{Error::DeclarationError, "Label name l already taken in this scope.", "l", true}}},
    // The statement ends at its first failing name.
    {AsmFlavour::Strict,
     "{ let a, b, a, a }",
     false,
     {{Error::DeclarationError, "Variable name a already taken in this scope.", "let a, b, a, a"}}},
    // Sibling scopes: cases, the body and the post block of a loop, an if body and what follows it.
    {AsmFlavour::Strict,
     "{ switch 1 case 1 { let y := 1 } default { let y := 2 } for { } 1 { let z := 1 } { let z := 2 } "
     "if 1 { let w := 1 } let w := 2 }",
     true,
     {}},
    {AsmFlavour::Strict,
     "{ for { let i := 0 } 1 { let i := 1 } { } }",
     false,
     {{Error::DeclarationError, "Variable name i already taken in this scope.", "let i := 1"}}},
    // Functions are callable above their definitions and from their own bodies.
    {AsmFlavour::Strict, "{ pop(f(1)) function f(a) -> r { r := f(a) } }", true, {}},
};

// Rows that get past the filling and reach the checks on calls, types and stack heights. With two
// parameters, f(1) pushes 1 item and takes 2, hence "returns -1 values" and one missing item. In x
// := f() with two results, the mismatch leaves both results on top of x, and removing x at the end
// of the block gives 2 surplus items. Number literals may reach 2^256 - 1. As case labels, 0x01
// does not clash with 1, while 1:u16 does clash with 1:u256.
std::vector<Analysed> const c_analysisCases{
    {AsmFlavour::Strict,
     "{ let x := x }",
     false,
     {{Error::DeclarationError, "Variable x used before it was declared.", "x", true}}},
    // A variable outside the function goes to the resolver; there is none.
    {AsmFlavour::Strict,
     "{ let x := 1 function f() -> r { r := x } }",
     false,
     {{Error::DeclarationError, "Identifier not found.", "x", true}}},
    {AsmFlavour::Strict,
     "{ function f() { } pop(f) }",
     false,
     {{Error::TypeError, "Function f used without being called.", "f", true},
      {Error::TypeError, "Expected expression to return one item to the stack, but did return 0 items.", "f", true},
      {Error::TypeError,
       "Top-level expressions are not supposed to return values (this expression returns -1 values). Use ``pop()`` "
       "or assign them.",
       "pop(f)"},
      {Error::DeclarationError, c_unbalancedByOne, "{ function f() { } pop(f) }"}}},
    {AsmFlavour::Strict,
     "{ let x := 1 x() }",
     false,
     {{Error::TypeError, "Attempt to call variable instead of function.", "x", true}}},
    {AsmFlavour::Loose,
     "{ l: l() }",
     false,
     {{Error::Warning, c_jumpsDiscouraged, "l"}, {Error::TypeError, "Attempt to call label instead of function.", "l", true}}},
    // The arguments of an unknown function are still analysed, last to first.
    {AsmFlavour::Strict,
     "{ g(h(), k()) }",
     false,
     {{Error::DeclarationError, "Function not found.", "g"},
      {Error::DeclarationError, "Function not found.", "k"},
      {Error::TypeError, "Expected expression to return one item to the stack, but did return 0 items.", "k()"},
      {Error::DeclarationError, "Function not found.", "h"},
      {Error::TypeError, "Expected expression to return one item to the stack, but did return 0 items.", "h()"}}},
    {AsmFlavour::Strict,
     "{ function f(a, b) { } f(1) }",
     false,
     {{Error::TypeError, "Expected 2 arguments but got 1.", "f", true},
      {Error::TypeError,
       "Top-level expressions are not supposed to return values (this expression returns -1 values). Use ``pop()`` "
       "or assign them.",
       "f(1)"},
      {Error::DeclarationError, c_unbalancedByOne, "{ function f(a, b) { } f(1) }"}}},
    {AsmFlavour::Strict,
     "{ function f() -> a, b { } pop(f()) }",
     false,
     {{Error::TypeError, "Expected expression to return one item to the stack, but did return 2 items.", "f()", true},
      {Error::TypeError,
       "Top-level expressions are not supposed to return values (this expression returns 1 value). Use ``pop()`` or "
       "assign them.",
       "pop(f())"},
      {Error::DeclarationError, c_surplusOfOne, "{ function f() -> a, b { } pop(f()) }"}}},
    {AsmFlavour::Plix,
     "{ function f() -> a:u256 { } f() }",
     false,
     {{Error::TypeError,
       "Top-level expressions are not supposed to return values (this expression returns 1 value). Use ``pop()`` or "
       "assign them.",
       "f()", true},
      {Error::DeclarationError, c_surplusOfOne, "{ function f() -> a:u256 { } f() }"}}},
    // The loose dialect reports a value left by a statement only under a loose error type.
    {AsmFlavour::Loose, "{ 1 }", false, {{Error::DeclarationError, c_surplusOfOne, "{ 1 }"}}},
    {AsmFlavour::Loose,
     "{ 1 }",
     false,
     {{Error::SyntaxError,
       "Top-level expressions are not supposed to return values (this expression returns 1 value). Use ``pop()`` or "
       "assign them.",
       "1"},
      {Error::DeclarationError, c_surplusOfOne, "{ 1 }"}},
     Error::SyntaxError},
    {AsmFlavour::Loose, "{ pop }", false, {{Error::DeclarationError, c_unbalancedByOne, "{ pop }"}}},
    {AsmFlavour::Strict, "{ pop(\"12345678901234567890123456789012\") }", true, {}},
    {AsmFlavour::Strict,
     "{ pop(\"123456789012345678901234567890123\") }",
     false,
     {{Error::TypeError, "String literal too long (33 > 32)", "\"123456789012345678901234567890123\""}}},
    {AsmFlavour::Strict,
     "{ pop(115792089237316195423570985008687907853269984665640564039457584007913129639935) "
     "pop(0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff) "
     "pop(0x000000000000000000000000000000000000000000000000000000000000000001) }",
     true,
     {}},
    {AsmFlavour::Strict,
     "{ pop(115792089237316195423570985008687907853269984665640564039457584007913129639936) }",
     false,
     {{Error::TypeError, "Number literal too large (> 256 bits)",
       "115792089237316195423570985008687907853269984665640564039457584007913129639936"}}},
    {AsmFlavour::Strict,
     "{ pop(0x10000000000000000000000000000000000000000000000000000000000000000) }",
     false,
     {{Error::TypeError, "Number literal too large (> 256 bits)",
       "0x10000000000000000000000000000000000000000000000000000000000000000"}}},
    // A type error alone does not fail the node.
    {AsmFlavour::Plix,
     "{ let x:u16 := 1:u256 let y:u256 := 1:myType let z:identity := true:bool }",
     true,
     {{Error::TypeError, "\"u16\" is not a valid type (user defined types are not yet supported).", "x:u16"},
      {Error::TypeError, "\"myType\" is not a valid type (user defined types are not yet supported).", "1:myType"},
      {Error::TypeError, "\"identity\" is not a valid type (user defined types are not yet supported).", "z:identity"}}},
    // A mismatched declaration examines no type.
    {AsmFlavour::Plix,
     "{ function f() -> a:u256, b:u256 { } let x:u16 := f() }",
     false,
     {{Error::DeclarationError, "Variable count mismatch.", "let x:u16 := f()"},
      {Error::DeclarationError, c_surplusOfOne, "{ function f() -> a:u256, b:u256 { } let x:u16 := f() }"}}},
    // Types are never compared.
    {AsmFlavour::Plix, "{ let x:bool := 1:u256 let y:u8 := x }", true, {}},
    {AsmFlavour::Strict,
     "{ switch 1 case 1 { } case 0x01 { } case 1 { } }",
     false,
     {{Error::DeclarationError, "Duplicate case defined", "case 1 { }", true}}},
    {AsmFlavour::Plix,
     "{ switch 1:u256 case 1:u256 { } case 1:u16 { } }",
     false,
     {{Error::TypeError, "\"u16\" is not a valid type (user defined types are not yet supported).", "1:u16"},
      {Error::DeclarationError, "Duplicate case defined", "case 1:u16 { }"}}},
    {AsmFlavour::Strict,
     "{ let x := 0 function f() -> a, b { } x := f() }",
     false,
     {{Error::DeclarationError, "Variable count does not match number of values (1 vs. 2)", "x := f()"},
      {Error::DeclarationError, "Unbalanced stack at the end of a block: 2 surplus item(s).",
       "{ let x := 0 function f() -> a, b { } x := f() }"}}},
    {AsmFlavour::Strict, "{ function f() { } f := 1 }", false, {{Error::TypeError, "Assignment requires variable.", "f", true}}},
    {AsmFlavour::Strict, "{ y := 1 }", false, {{Error::DeclarationError, "Variable not found or variable not lvalue.", "y"}}},
    {AsmFlavour::Strict, "{ for { let i := 0 } lt(i, 3) { i := add(i, 1) } { let j := i } }", true, {}},
    {AsmFlavour::Strict,
     "{ for { gas() } 1 { } { } }",
     false,
     {{Error::TypeError,
       "Top-level expressions are not supposed to return values (this expression returns 1 value). Use ``pop()`` or "
       "assign them.",
       "gas()"},
      {Error::DeclarationError, c_surplusOfOne, "{ gas() }"},
      {Error::DeclarationError, c_surplusOfOne, "{ for { gas() } 1 { } { } }"}}},
    // The body runs on the parameters alone; the height outside does not change.
    {AsmFlavour::Loose, "{ function f(a) { pop } }", false, {{Error::DeclarationError, c_unbalancedByOne, "{ pop }"}}},
    // Jumps exist only in the loose dialect.
    {AsmFlavour::Strict, "{ jump(0) }", false, {{Error::SyntaxError, c_jumpsDiscouraged, "jump(0)"}}},
    {AsmFlavour::Strict, "{ jumpi(0, 1) }", false, {{Error::SyntaxError, c_jumpsDiscouraged, "jumpi(0, 1)"}}},
    {AsmFlavour::Loose,
     "{ l: jump(l) }",
     true,
     {{Error::Warning, c_jumpsDiscouraged, "l"}, {Error::Warning, c_jumpsDiscouraged, "jump(l)"}}},
    // Under a loose error type the deprecations come first; the analysis itself still succeeds.
    {AsmFlavour::Loose,
     "{ let x := 0 top: gas =: x jump(top) }",
     true,
     {{Error::SyntaxError, "The use of labels is deprecated. Please use \"if\", \"switch\", \"for\" or function calls instead.",
       "top"},
      {Error::SyntaxError, c_jumpsDiscouraged, "top"},
      {Error::SyntaxError, "The use of non-functional instructions is deprecated. Please use functional notation instead.",
       "gas"},
      {Error::SyntaxError, "The use of stack assignment is deprecated. Please use assignment in functional notation instead.",
       "=: x"},
      {Error::SyntaxError, c_jumpsDiscouraged, "jump(top)"}},
     Error::SyntaxError},
};

// Runs each row with the default VM version and no resolver. It uses EXPECT macros only, so a
// wrong row does not keep the later ones from running.
void check(std::vector<Analysed> const& _cases)
{
    for (Analysed const& analysed : _cases)
    {
        SCOPED_TRACE(std::string(flavourName(analysed.flavour)) + ": " + analysed.source);
        // A fresh list for each row, since analyse appends to it and the comparison below covers
        // the whole list.
        ErrorList errors;
        EXPECT_EQ(analyse(analysed.source, analysed.flavour, errors, analysed.errorTypeForLoose), analysed.success);
        // Whole vectors are compared, so an extra, missing or reordered diagnostic fails just as a
        // wrong text does.
        EXPECT_EQ(reported(errors), expected(analysed.source, analysed.diagnostics));
    }
}

TEST(AsmScopeFiller, reportsNamesAlreadyTaken)
{
    check(c_scopeCases);
}

TEST(AsmAnalyzer, reportsEachFaultAtItsNode)
{
    check(c_analysisCases);
}

// Registered names persist in the AsmAnalysisInfo, not in the filler. Two separate fillers over
// one info therefore act like one that visits the tree twice, and the second finds the names of
// the outer block in place.
TEST(AsmScopeFiller, refillingFindsEveryNameTaken)
{
    std::string const source = "{ l: let x := 1 function f(a) -> r { } function g(a) -> r { } }";
    ErrorList errors;
    auto block = parse(source, AsmFlavour::Loose, errors);
    ASSERT_TRUE(block);
    AsmAnalysisInfo info;
    ErrorReporter reporter(errors);
    // The first pass has to finish without a diagnostic, because the list is not cleared before
    // the second.
    EXPECT_TRUE(ScopeFiller(info, reporter)(*block));
    EXPECT_TRUE(errors.empty());
    // The parameters go into a fresh parameter scope and register again without complaint.
    EXPECT_FALSE(ScopeFiller(info, reporter)(*block));
    // The filler goes on after a conflict, so all four names are reported, in source order. No
    // jump warning comes with the label, because that is the analyser's work and only the filler
    // runs here.
    EXPECT_EQ(
        reported(errors),
        expected(source, {{Error::DeclarationError, "Label name l already taken in this scope.", "l"},
                          {Error::DeclarationError, "Variable name x already taken in this scope.", "let x := 1"},
                          {Error::DeclarationError, "Function name f already taken in this scope.", "function f(a) -> r { }"},
                          {Error::DeclarationError, "Function name g already taken in this scope.", "function g(a) -> r { }"}}));
}

// Builds by hand the chain of a function inside a block: body, function, root. Lookup from the
// body crosses the function scope for labels and functions but not for variables, whereas the
// check for taken names crosses it for variables too.
TEST(AsmScope, variablesStopAtFunctionBoundaries)
{
    Scope root;
    Scope function;
    Scope body;
    // superScope is a plain pointer, so the outer scopes must live as long as the inner ones use
    // them. The links are set before any name is registered because registration searches the
    // outer scopes as well.
    function.superScope = &root;
    function.functionScope = true;
    body.superScope = &function;
    EXPECT_TRUE(root.registerVariable("outer", ""));
    EXPECT_TRUE(root.registerLabel("label"));
    EXPECT_TRUE(root.registerFunction("f", {"u256"}, {}));
    EXPECT_TRUE(function.registerVariable("parameter", "u256"));
    EXPECT_TRUE(body.registerVariable("local", ""));

    // The search leaves the function scope on its way to the root, and from there on variables no
    // longer count.
    EXPECT_EQ(body.lookup("outer"), nullptr);
    EXPECT_NE(function.lookup("parameter"), nullptr);
    EXPECT_TRUE(std::holds_alternative<Scope::Label>(*body.lookup("label")));
    EXPECT_EQ(std::get<Scope::Function>(*body.lookup("f")).arguments, std::vector<std::string>{"u256"});
    EXPECT_EQ(root.lookup("local"), nullptr);
    // Invisible, yet taken.
    EXPECT_TRUE(body.exists("outer"));
    EXPECT_FALSE(body.registerLabel("outer"));
    EXPECT_FALSE(body.registerVariable("parameter", ""));
    // Only outer counts: the label and the function in the same scope are not variables, and
    // nested scopes are not included.
    EXPECT_EQ(root.numberOfVariables(), 1u);
    // The body's own flag is unset; the answer comes from the function scope further up the chain.
    EXPECT_TRUE(body.insideFunction());
    EXPECT_FALSE(root.insideFunction());

    std::string kinds;
    auto const visitor = Scope::Visitor([&](Scope::Variable const&) { kinds += 'v'; }, [&](Scope::Label const&) { kinds += 'l'; },
                                        [&](Scope::Function const&) { kinds += 'f'; });
    EXPECT_TRUE(body.lookup("local", visitor));
    EXPECT_TRUE(body.lookup("label", visitor));
    EXPECT_TRUE(body.lookup("f", visitor));
    // For a name that cannot be seen the visitor is not called, so the string below stops at three
    // letters.
    EXPECT_FALSE(body.lookup("outer", visitor));
    EXPECT_EQ(kinds, "vlf");
}

// Heights are keyed by node address, so the tree must stay alive and in place while info is read.
// The literal raises the height from 0 to 1, the declaration keeps that slot as x, reading x makes
// it 2 and pop brings it back to 1. Leaving the block removes x, and 0 remains.
TEST(AsmAnalyzer, recordsTheStackHeightAfterEachNode)
{
    ErrorList errors;
    auto block = parse("{ let x := 1 pop(x) function f(a) -> r { } }", AsmFlavour::Strict, errors);
    ASSERT_TRUE(block);
    AsmAnalysisInfo info;
    ErrorReporter reporter(errors);
    ASSERT_TRUE(AsmAnalyzer(info, reporter, OrvixVersion(), std::nullopt, AsmFlavour::Strict).analyze(*block));
    auto const& declaration = std::get<VariableDeclaration>(block->statements[0]);
    auto const& statement = std::get<ExpressionStatement>(block->statements[1]);
    auto const& pop = std::get<FunctionalInstruction>(statement.expression);
    auto const& function = std::get<FunctionDefinition>(block->statements[2]);
    EXPECT_EQ(info.stackHeightInfo.at(&std::get<Literal>(*declaration.value)), 1);
    EXPECT_EQ(info.stackHeightInfo.at(&declaration), 1);
    // Recorded before pop consumes the item: the slot of x plus the copy just pushed.
    EXPECT_EQ(info.stackHeightInfo.at(&std::get<Identifier>(pop.arguments[0])), 2);
    EXPECT_EQ(info.stackHeightInfo.at(&pop), 1);
    // The body of a function starts on its parameter and return slots; the definition leaves the height alone.
    EXPECT_EQ(info.stackHeightInfo.at(&function.body), 2);
    EXPECT_EQ(info.stackHeightInfo.at(&function), 1);
    EXPECT_EQ(info.stackHeightInfo.at(block.get()), 0);
    // The root scope holds the top block's scope; the function adds its parameter scope and the body's.
    EXPECT_EQ(info.scopes.size(), 4u);
    // Parameters have no block of their own in the tree, so a virtual block made for the function
    // serves as the key of their scope.
    auto const& parameterScope = *info.scopes.at(info.virtualBlocks.at(&function).get());
    EXPECT_TRUE(parameterScope.functionScope);
    // The parameter a and the return variable r share this scope.
    EXPECT_EQ(parameterScope.numberOfVariables(), 2u);
    // This link is how a lookup from the body reaches a and r.
    EXPECT_EQ(info.scopes.at(&function.body)->superScope, &parameterScope);
}

// An instruction that the chosen VM lacks gives a warning only, so the analysis succeeds in each
// of these cases.
TEST(AsmAnalyzer, warnsOnInstructionsTheRevisionLacks)
{
    struct Case
    {
        std::string instruction;
        OrvixVersion version;
        // Empty when nothing may be reported for this instruction and version.
        std::string warning;
    };
    std::string const returndataWarning =
        "The \"returndatasize\" instruction is only available for Quevarium-compatible VMs. You are currently "
        "compiling for \"lornaFell\", where it will be interpreted as an invalid instruction.";
    std::string const shiftWarning =
        "The \"shl\" instruction is only available for Draventhal-compatible VMs. You are currently compiling for "
        "\"quevarium\", where it will be interpreted as an invalid instruction.";
    // returndatasize and shl are tried on both sides of the revision that introduces them, so a
    // shifted boundary fails one row of the pair: shl warns on quevarium and is silent on
    // draventhal. create2 warns on both revisions tried here.
    std::vector<Case> const cases{
        {"create2(0, 0, 0, 0)", OrvixVersion::marnwick(),
         "The \"create2\" instruction is not supported by the VM version \"marnwick\" you are currently compiling for. "
         "It will be interpreted as an invalid instruction on this VM."},
        {"create2(0, 0, 0, 0)", OrvixVersion::draventhal(),
         "The \"create2\" instruction is not supported by the VM version \"draventhal\" you are currently compiling "
         "for. It will be interpreted as an invalid instruction on this VM."},
        {"returndatasize()", OrvixVersion::lornaFell(), returndataWarning},
        {"returndatasize()", OrvixVersion::quevarium(), ""},
        {"shl(1, 2)", OrvixVersion::quevarium(), shiftWarning},
        {"shl(1, 2)", OrvixVersion::draventhal(), ""},
        {"identity()", OrvixVersion::marnwick(), ""},
        {"txhash()", OrvixVersion::marnwick(), ""},
    };
    for (Case const& c : cases)
    {
        // Each instruction here yields one value, and the strict dialect rejects a top-level
        // expression that leaves one, so pop takes it.
        std::string const source = "{ pop(" + c.instruction + ") }";
        SCOPED_TRACE(source + " on " + c.version.name());
        ErrorList errors;
        EXPECT_TRUE(analyse(source, AsmFlavour::Strict, errors, std::nullopt, c.version));
        if (c.warning.empty())
            EXPECT_EQ(reported(errors), std::vector<Reported>{});
        else
            EXPECT_EQ(reported(errors), expected(source, {{Error::Warning, c.warning, c.instruction}}));
    }
}

// The resolver is asked when the scopes do not yield a name. It returns the number of stack slots
// the name occupies, and uint64_t(-1) stands for an unknown name.
TEST(AsmAnalyzer, asksTheResolverForOutsideNames)
{
    std::vector<std::string> calls;
    plix::ExternalIdentifierResolver const resolver =
        [&](Identifier const& _identifier, plix::IdentifierContext _context, bool _insideFunction)
    {
        calls.push_back(_identifier.name + (_context == plix::IdentifierContext::LValue ? " lvalue" : " rvalue") +
                        (_insideFunction ? " inside" : ""));
        return _identifier.name == "pair" ? uint64_t(2) : uint64_t(-1);
    };

    // The height is 2 after the literals, 0 after =: pair, 0 again after pair := 1, and 1 after
    // pop(pair), which pushes two slots and takes one. That 1 is the surplus item reported for the
    // whole block.
    std::string const source = "{ 1 2 =: pair pair := 1 pop(pair) function f() { pop(other) } }";
    ErrorList errors;
    EXPECT_FALSE(analyse(source, AsmFlavour::Loose, errors, std::nullopt, OrvixVersion(), resolver));
    // Each use asks anew, so pair appears three times. The locally defined f and the instruction
    // pop do not reach the resolver, and only other is flagged as inside a function.
    EXPECT_EQ(calls, (std::vector<std::string>{"pair lvalue", "pair lvalue", "pair rvalue", "other rvalue inside"}));
    // The stack assignment pops both slots of the name; the assignment and the read do not fit them.
    EXPECT_EQ(reported(errors),
              expected(source, {{Error::TypeError, "Variable size (2) and value size (1) do not match.", "pair", false, 1},
                                {Error::TypeError, "Expected expression to return one item to the stack, but did return 2 items.",
                                 "pair", false, 2},
                                {Error::DeclarationError, "Identifier not found.", "other"},
                                {Error::DeclarationError, c_surplusOfOne, source}}));

    // A resolver that reports its own diagnostic keeps the analyser from adding "Identifier not found.".
    ErrorList ownErrors;
    // The parser, the resolver and the analyser all write to ownErrors, so the final comparison
    // sees whatever any of them adds.
    ErrorReporter ownReporter(ownErrors);
    std::string const unknown = "{ pop(unknown) }";
    plix::ExternalIdentifierResolver const reporting = [&](Identifier const& _identifier, plix::IdentifierContext, bool)
    {
        ownReporter.declarationError(_identifier.location, "Undeclared.");
        // The name still counts as unknown, so the analysis fails although the analyser adds no
        // message of its own.
        return uint64_t(-1);
    };
    auto block = parse(unknown, AsmFlavour::Strict, ownErrors);
    ASSERT_TRUE(block);
    AsmAnalysisInfo info;
    EXPECT_FALSE(AsmAnalyzer(info, ownReporter, OrvixVersion(), std::nullopt, AsmFlavour::Strict, reporting).analyze(*block));
    EXPECT_EQ(reported(ownErrors), expected(unknown, {{Error::DeclarationError, "Undeclared.", "unknown"}}));
}

} // namespace
} // namespace dev::corvel::assembly::test
