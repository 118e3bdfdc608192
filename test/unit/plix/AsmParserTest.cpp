/*
 * Checks which sources the parser accepts in the loose, strict and Plix dialects, which it
 * rejects, and where it places nodes and errors. Accepted sources go through parser, analyser and
 * printer and then through the parser once more, so a node lost or altered on the way shows up as
 * different text. Rejected sources must give exactly one parser error on a given token. Further
 * tests cover node locations, a scanner shared with the caller, the nesting limit and the
 * instruction tables.
 */
#include <test/unit/plix/PlixTestHelpers.h>

#include <liborvixasm/Instruction.h>

namespace dev::corvel::assembly::test
{
namespace
{

// An accepted source and its canonical text. They differ in more than layout: sha3 prints as
// keccak256, suicide as selfdestruct, hex"00ff" as an ordinary string with escapes, and a bare
// identity inside an expression as identity().
struct RoundTrip
{
    AsmFlavour flavour;
    std::string source;
    std::string printed;
};

// Each source parses, passes the analysis and prints as given; the printed text parses back to a tree that
// prints the same.
std::vector<RoundTrip> const c_roundTrips{
    {AsmFlavour::Loose, "{ }", "{\n}"},
    {AsmFlavour::Loose, "{ { { } } }", "{\n    {\n        {\n        }\n    }\n}"},
    {AsmFlavour::Loose, "{ let x := 1 x := add(x, 0x02) }", "{\n    let x := 1\n    x := add(x, 0x02)\n}"},
    {AsmFlavour::Loose, "{ let y := 0 l: 1 =: y gas dup1 pop pop mstore(0, sha3(0, 32)) jump(l) suicide(y) }",
     "{\n    let y := 0\n    l:\n    1\n    =: y\n    gas\n    dup1\n    pop\n    pop\n    mstore(0, keccak256(0, 32))\n"
     "    jump(l)\n    selfdestruct(y)\n}"},
    // The label l, then a stack assignment; and an assignment without spaces.
    {AsmFlavour::Loose, "{ let x := 0 1 l:=:x x:=x }", "{\n    let x := 0\n    1\n    l:\n    =: x\n    x := x\n}"},
    // Keywords that are instructions outside the typed dialect; the lower-case PUSH1 is an ordinary name. A bare
    // instruction inside an expression is a functional one without arguments.
    {AsmFlavour::Loose, "{ let push1 := byte(0, identity) return(push1, 0) }",
     "{\n    let push1 := byte(0, identity())\n    return(push1, 0)\n}"},
    {AsmFlavour::Loose, "{ let s := \"a\\tb\\\"\\x01\\xff\\\\\" let h := hex\"00ff\" pop(s) pop(h) }",
     "{\n    let s := \"a\\tb\\\"\\x01\\xff\\\\\"\n    let h := \"\\x00\\xff\"\n    pop(s)\n    pop(h)\n}"},
    {AsmFlavour::Strict, "{ function f(a, b) -> r { r := add(a, b) } let x := f(1, 2) }",
     "{\n    function f(a, b) -> r\n    {\n        r := add(a, b)\n    }\n    let x := f(1, 2)\n}"},
    // Trailing commas in parameter lists and calls are accepted and not printed.
    {AsmFlavour::Strict, "{ function g(a,) -> x, y { } let p, q := g(1,) p, q := g(2) }",
     "{\n    function g(a) -> x, y\n    {\n    }\n    let p, q := g(1)\n    p, q := g(2)\n}"},
    {AsmFlavour::Strict, "{ function h() { } h() }", "{\n    function h()\n    {\n    }\n    h()\n}"},
    {AsmFlavour::Strict, "{ switch calldataload(0) case 0 { } case \"x\" { sstore(0, 1) } default { } }",
     "{\n    switch calldataload(0)\n    case 0 {\n    }\n    case \"x\" {\n        sstore(0, 1)\n    }\n    default {\n"
     "    }\n}"},
    {AsmFlavour::Strict, "{ for { let i := 0 } lt(i, 10) { i := add(i, 1) } { if eq(i, 2) { } } }",
     "{\n    for {\n        let i := 0\n    }\n    lt(i, 10)\n    {\n        i := add(i, 1)\n    }\n    {\n"
     "        if eq(i, 2)\n        {\n        }\n    }\n}"},
    {AsmFlavour::Plix,
     "{ let x:u256 := 1:u256 function f(a:u256, b:bool) -> r:u256 { r := a } let t:bool := true:bool "
     "let s:u256 := f(x, false:bool) switch s case 1:u256 { } default { } }",
     "{\n    let x:u256 := 1:u256\n    function f(a:u256, b:bool) -> r:u256\n    {\n        r := a\n    }\n"
     "    let t:bool := true:bool\n    let s:u256 := f(x, false:bool)\n    switch s\n    case 1:u256 {\n    }\n"
     "    default {\n    }\n}"},
    // Instruction names and the keywords return, byte, identity and bool are ordinary names in the typed dialect.
    {AsmFlavour::Plix,
     "{ let identity:u256 := 1:u256 let bool:bool := true:bool function add(return:u256) -> byte:u256 "
     "{ byte := return } let r:u256 := add(identity) }",
     "{\n    let identity:u256 := 1:u256\n    let bool:bool := true:bool\n    function add(return:u256) -> byte:u256\n"
     "    {\n        byte := return\n    }\n    let r:u256 := add(identity)\n}"},
};

TEST(AsmParser, parsesAnalysesAndPrintsEveryDialect)
{
    for (RoundTrip const& roundTrip : c_roundTrips)
    {
        SCOPED_TRACE(std::string(flavourName(roundTrip.flavour)) + ": " + roundTrip.source);
        // The printer has to be told to write types, and Plix text without them would not parse
        // again.
        bool const plix = roundTrip.flavour == AsmFlavour::Plix;
        ErrorList errors;
        auto block = parse(roundTrip.source, roundTrip.flavour, errors);
        // ASSERT leaves the whole test, so the rows after a source that does not parse are not
        // tried.
        ASSERT_TRUE(block);
        // Checked before the analysis adds to the same list: parsing alone must not give even a
        // warning.
        EXPECT_TRUE(errors.empty());

        AsmAnalysisInfo info;
        ErrorReporter reporter(errors);
        EXPECT_TRUE(AsmAnalyzer(info, reporter, OrvixVersion(), std::nullopt, roundTrip.flavour).analyze(*block));
        // Labels and jumps draw warnings in the loose dialect, so the list need not be empty here.
        // The streamed message is evaluated only on failure, when there is at least one error for
        // front to return.
        EXPECT_TRUE(Error::containsOnlyWarnings(errors)) << reported(errors).front();

        std::string const printed = AsmPrinter(plix)(*block);
        EXPECT_EQ(printed, roundTrip.printed);
        ErrorList reparseErrors;
        auto reparsed = parse(printed, roundTrip.flavour, reparseErrors);
        ASSERT_TRUE(reparsed);
        // The trees are compared through their text. Printing again must change nothing, which
        // also shows that the printer's own spellings, such as keccak256, are accepted as input.
        EXPECT_EQ(AsmPrinter(plix)(*reparsed), printed);
    }
}

struct BadSource
{
    AsmFlavour flavour;
    std::string source;
    std::string message;
    // Text of the token that carries the error, often the one after the cause: { let a := gas } is
    // reported at the closing brace, where it becomes clear that no parenthesis follows.
    std::string at;
    // Selects the last occurrence of the text. In add(1, 2, 3) it is the second comma that fails,
    // and without the flag the first would be meant.
    bool last = false;
};

// The parser knows how many arguments an instruction takes, so add(1) fails here, whereas a wrong
// count for a user-defined function is left to the analyser. The dialect can change the message
// for the same text: the strict one for { =: x } mentions instructions, the Plix one does not, as
// instruction names are ordinary identifiers there.
std::vector<BadSource> const c_badSources{
    {AsmFlavour::Loose, "{ dup1(x) }", "DUPi instructions not allowed for functional notation", "("},
    {AsmFlavour::Strict, "{ swap1(x, y) }", "SWAPi instructions not allowed for functional notation", "("},
    {AsmFlavour::Loose, "{ let a := dup1 }", "Instruction \"dup1\" not allowed in this context.", "}"},
    {AsmFlavour::Strict, "{ let a := mstore(0, 1) }", "Instruction \"mstore\" not allowed in this context.", "("},
    {AsmFlavour::Strict, "{ let a := add(1) }", "Expected ',' (instruction \"add\" expects 2 arguments)", ")"},
    {AsmFlavour::Strict, "{ let a := add(1, 2, 3) }", "Expected ')' (instruction \"add\" expects 2 arguments)", ",", true},
    {AsmFlavour::Strict, "{ let a := add() }", "Expected expression (instruction \"add\" expects 2 arguments)", ")"},
    {AsmFlavour::Strict, "{ let a := gas }", "Non-functional instructions are not allowed in this context.", "}"},
    {AsmFlavour::Loose, "{ let a := add }", "Expected '(' (instruction \"add\" expects 2 arguments)", "}"},
    {AsmFlavour::Loose, "{ let identity := 1 }", "Cannot use instruction names for identifier names.", "identity"},
    {AsmFlavour::Strict, "{ function f(sha3) { } }", "Cannot use instruction names for identifier names.", "sha3"},
    {AsmFlavour::Loose, "{ let bool := 1 }", "Expected identifier but got 'bool'", "bool"},
    {AsmFlavour::Plix, "{ let bool:bool := true:bool let x:u256 := bool }", "Literal or identifier expected.", "bool", true},
    {AsmFlavour::Loose, "{ true }", "True and false are not valid literals.", "}"},
    {AsmFlavour::Strict, "{ pop(false) }", "True and false are not valid literals.", ")"},
    {AsmFlavour::Strict, "{ pop(1e5) }", "Invalid number literal.", "1e5"},
    {AsmFlavour::Strict, "{ pop(1.5) }", "Invalid number literal.", "1.5"},
    {AsmFlavour::Strict, "{ pop(0X1f) }", "Invalid number literal.", "0X1f"},
    {AsmFlavour::Strict, "{ l: }", "Labels are not supported.", "}"},
    {AsmFlavour::Plix, "{ l: }", "Labels are not supported.", "}"},
    {AsmFlavour::Strict, "{ =: x }", "Literal, identifier or instruction expected.", "="},
    {AsmFlavour::Plix, "{ =: x }", "Literal or identifier expected.", "="},
    {AsmFlavour::Strict, "{ x }", "Call or assignment expected.", "}"},
    {AsmFlavour::Plix, "{ 1:u256 }", "Call or assignment expected.", "}"},
    {AsmFlavour::Loose, "{ =: add }", "Identifier expected, got instruction name.", "add"},
    {AsmFlavour::Loose, "{ =: 1 }", "Expected identifier but got 'Number'", "1"},
    {AsmFlavour::Loose, "{ 1, x := 2 }", "Label name / variable name must precede \",\" (multiple assignment).", ","},
    {AsmFlavour::Loose, "{ x, 1 := 2 }", "Variable name expected in multiple assignemnt.", ":"},
    {AsmFlavour::Loose, "{ 1 := 2 }", "Label name / variable name must precede \":\".", ":"},
    {AsmFlavour::Loose, "{ switch 1 default { } default { } }", "Only one default case allowed.", "default", true},
    {AsmFlavour::Loose, "{ switch 1 default { } case 1 { } }", "Case not allowed after default case.", "case"},
    {AsmFlavour::Strict, "{ switch 1 }", "Switch statement without any cases.", "}"},
    {AsmFlavour::Strict, "{ switch 1 case x { } }", "Literal expected.", "{", true},
    {AsmFlavour::Strict, "{ 1(2) }", "Assembly instruction or function name required in front of \"(\")", "("},
    {AsmFlavour::Plix, "{ 1:u256(2:u256) }", "Function name expected.", "("},
    {AsmFlavour::Plix, "{ let x:u256 := 1 }", "Expected ':' but got '}'", "}"},
    {AsmFlavour::Plix, "{ let x := 1:u256 }", "Expected identifier but got '='", "="},
    {AsmFlavour::Strict, "{ function f(a,) -> r, { } }", "Expected identifier but got '{'", "{", true},
    {AsmFlavour::Strict, "{ function f(a b) { } }", "Expected ',' but got identifier", "b"},
    {AsmFlavour::Strict, "{ let x := 1", "Literal, identifier or instruction expected.", ""},
    {AsmFlavour::Plix, "{ let x:u256 := 1:u256", "Literal or identifier expected.", ""},
    {AsmFlavour::Strict, "{ } x", "Expected end of source but got identifier", "x"},
    {AsmFlavour::Strict, "x", "Expected '{' but got identifier", "x"},
    {AsmFlavour::Strict, "{ if 1 }", "Expected '{' but got '}'", "}"},
    // The scanner refuses digits after a leading zero.
    {AsmFlavour::Strict, "{ pop(08) }", "Literal, identifier or instruction expected.", "0"},
};

// The parser gives up at its first error, so the list must hold a single entry for each source.
TEST(AsmParser, reportsEachErrorAtItsToken)
{
    for (BadSource const& bad : c_badSources)
    {
        SCOPED_TRACE(std::string(flavourName(bad.flavour)) + ": " + bad.source);
        ErrorList errors;
        EXPECT_FALSE(parse(bad.source, bad.flavour, errors));
        EXPECT_EQ(reported(errors), expected(bad.source, {{Error::ParserError, bad.message, bad.at, bad.last}}));
    }
}

// Locations are compared as the text they cover. The source is only parsed, not analysed, so
// undeclared names such as x and f do not matter.
TEST(AsmParser, locatesNodesAsWritten)
{
    std::string const source = "{ l: =: x if 1 { } switch 1 case 2 { } let a, b f(1, 2) add(1, 2) }";
    ErrorList errors;
    auto block = parse(source, AsmFlavour::Loose, errors);
    ASSERT_TRUE(block);
    // The offsets are signed, hence the casts. The end lies one past the last character, so the
    // difference is the length.
    auto const range = [&](SourceLocation const& _location)
    { return source.substr(static_cast<size_t>(_location.start), static_cast<size_t>(_location.end - _location.start)); };
    // Guards the fixed indexes below: a label, a stack assignment, an if, a switch, a declaration
    // and two calls.
    ASSERT_EQ(block->statements.size(), 7u);
    EXPECT_EQ(range(block->location), source);
    EXPECT_EQ(*block->location.sourceName, "input");
    // The colon is not part of the label's range.
    EXPECT_EQ(range(std::get<Label>(block->statements[0]).location), "l");
    auto const& stackAssignment = std::get<StackAssignment>(block->statements[1]);
    EXPECT_EQ(range(stackAssignment.location), "=: x");
    EXPECT_EQ(range(stackAssignment.variableName.location), "x");
    // The range is the keyword alone, while the switch below runs to the end of its last case.
    EXPECT_EQ(range(std::get<If>(block->statements[2]).location), "if");
    auto const& _switch = std::get<Switch>(block->statements[3]);
    EXPECT_EQ(range(_switch.location), "switch 1 case 2 { }");
    EXPECT_EQ(range(_switch.cases.front().location), "case 2 { }");
    EXPECT_EQ(range(std::get<VariableDeclaration>(block->statements[4]).location), "let a, b");
    EXPECT_EQ(range(std::get<ExpressionStatement>(block->statements[5]).location), "f(1, 2)");
    EXPECT_EQ(range(std::get<ExpressionStatement>(block->statements[6]).location), "add(1, 2)");

    std::string const typed = "{ let x:u256 := 1:u256 }";
    auto typedBlock = parse(typed, AsmFlavour::Plix, errors);
    ASSERT_TRUE(typedBlock);
    auto const& declaration = std::get<VariableDeclaration>(typedBlock->statements.front());
    // The text is cut from offset 2, after the brace and the space, so the comparison turns on the
    // end of the range: it takes in the type of the value.
    EXPECT_EQ(typed.substr(2, static_cast<size_t>(declaration.location.end - 2)), "let x:u256 := 1:u256");
    // x:u256 has 6 characters, so the range of a typed name includes its type.
    EXPECT_EQ(declaration.variables.front().location.end - declaration.variables.front().location.start, 6);
    SourceLocation const value = locationOf(*declaration.value);
    EXPECT_EQ(typed.substr(static_cast<size_t>(value.start), static_cast<size_t>(value.end - value.start)), "1:u256");
    EXPECT_TRUE(errors.empty());
}

// The caller keeps the scanner and can read on after the block. The argument true permits text
// after it, which the row { } x in the table above reports as an error.
TEST(AsmParser, leavesAReusedScannerAfterTheBlock)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    auto scanner = std::make_shared<Scanner>(CharStream("{ pop(1) } x"), "input");
    EXPECT_TRUE(Parser(reporter, AsmFlavour::Loose).parse(scanner, true));
    // The closing brace has been consumed, and the token after it is current but not yet used.
    EXPECT_EQ(scanner->currentToken(), Token::Identifier);
    EXPECT_EQ(scanner->currentLiteral(), "x");
    EXPECT_TRUE(errors.empty());
}

// The deepest source that the parser admits must also get through the analyser and the printer,
// which follow the same nesting.
TEST(AsmParser, nestsUpToTheLimitThroughEveryStage)
{
    size_t const limit = 1280;
    // There are no spaces, so the offset of an opening brace equals the number of blocks around
    // it.
    std::string const deepest = std::string(limit, '{') + std::string(limit, '}');
    ErrorList errors;
    auto block = parse(deepest, AsmFlavour::Strict, errors);
    ASSERT_TRUE(block);
    AsmAnalysisInfo info;
    ErrorReporter reporter(errors);
    EXPECT_TRUE(AsmAnalyzer(info, reporter, OrvixVersion(), std::nullopt, AsmFlavour::Strict).analyze(*block));
    EXPECT_TRUE(errors.empty());
    std::string const printed = AsmPrinter()(*block);
    // Each level prints an opening and a closing line, indented by four spaces per enclosing level.
    size_t expectedSize = 0;
    // Level n adds two lines of 4n + 2 characters, the brace and the newline included. The sum is
    // 4 * 1280 * 1280 = 6553600, and the printed text is one character shorter because its last
    // line has no newline.
    for (size_t level = 0; level < limit; ++level)
        expectedSize += 2 * (4 * level + 2);
    EXPECT_EQ(printed.size(), expectedSize - 1);
    EXPECT_EQ(printed.substr(0, 7), "{\n    {");

    // Brace number 1281 is the one too many. It sits at offset 1280, so the error spans 1280 to
    // 1281.
    std::string const tooDeepBlocks = std::string(limit + 1, '{') + std::string(limit + 1, '}');
    EXPECT_FALSE(parse(tooDeepBlocks, AsmFlavour::Strict, errors));
    EXPECT_EQ(reported(errors), (std::vector<Reported>{{Error::ParserError, "Maximum recursion depth reached during parsing.",
                                                        static_cast<int>(limit), static_cast<int>(limit) + 1}}));

    // A call costs two levels, an expression and the call itself.
    auto const nestedCalls = [](size_t _depth)
    {
        // A depth of 2 gives { pop(add(1, add(1, 1))) }.
        std::string source = "{ pop(";
        for (size_t i = 0; i < _depth; ++i)
            source += "add(1, ";
        return source + "1" + std::string(_depth, ')') + ") }";
    };
    // 1277 nested adds fit and 1278 do not, so each further add takes one of the 1280 levels, and
    // three go to the rest of the source.
    std::string const deepCalls = nestedCalls(1277);
    // The depth error from above is still in the list, and the reporter made earlier goes on
    // writing to it.
    errors.clear();
    auto calls = parse(deepCalls, AsmFlavour::Strict, errors);
    ASSERT_TRUE(calls);
    AsmAnalysisInfo callsInfo;
    EXPECT_TRUE(AsmAnalyzer(callsInfo, reporter, OrvixVersion(), std::nullopt, AsmFlavour::Strict).analyze(*calls));
    EXPECT_TRUE(errors.empty());
    // The calls print as they were written. Dropping the brace and the space at either end, four
    // characters in all, leaves the one inner line.
    EXPECT_EQ(AsmPrinter()(*calls), "{\n    " + deepCalls.substr(2, deepCalls.size() - 4) + "\n}");
    EXPECT_FALSE(parse(nestedCalls(1278), AsmFlavour::Strict, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(reported(errors).front().message, "Maximum recursion depth reached during parsing.");
}

// The first table maps names to opcodes and admits aliases. The reverse table gives one name for
// an opcode, and for an aliased one this must be the name that the printer writes.
TEST(AsmParser, instructionTables)
{
    // In the size check below, 33 is JUMPDEST plus PUSH1 to PUSH32, and 2 stands for sha3 and
    // suicide, which share their opcodes with keccak256 and selfdestruct.
    auto const& instructions = Parser::instructions();
    EXPECT_EQ(instructions.at("sha3"), corvel::Instruction::KECCAK256);
    EXPECT_EQ(instructions.at("keccak256"), corvel::Instruction::KECCAK256);
    EXPECT_EQ(instructions.at("suicide"), corvel::Instruction::SELFDESTRUCT);
    EXPECT_EQ(instructions.at("identity"), corvel::Instruction::IDENTITY);
    EXPECT_EQ(instructions.at("verify_sig_ecc"), corvel::Instruction::VERIFY_SIG_ECC);
    EXPECT_FALSE(instructions.count("jumpdest"));
    // A name absent from the table is free for identifiers, which is why the first table can
    // declare a variable push1.
    EXPECT_FALSE(instructions.count("push1"));
    EXPECT_FALSE(instructions.count("push32"));
    // Every opcode but JUMPDEST and the pushes, plus the two aliases.
    EXPECT_EQ(instructions.size(), c_instructions.size() - 33 + 2);
    EXPECT_EQ(Parser::instructionNames().at(corvel::Instruction::KECCAK256), "keccak256");
    EXPECT_EQ(Parser::instructionNames().at(corvel::Instruction::SELFDESTRUCT), "selfdestruct");
    EXPECT_EQ(Parser::instructionNames().at(corvel::Instruction::IDENTITY), "identity");

    // The hexadecimal prefix needs a lower-case x, and an exponent is refused. The rows for 0X1f
    // and 1e5 above show the parser error that follows.
    EXPECT_TRUE(Parser::isValidNumberLiteral("0x1f"));
    EXPECT_TRUE(Parser::isValidNumberLiteral("1234"));
    EXPECT_FALSE(Parser::isValidNumberLiteral("0X1f"));
    EXPECT_FALSE(Parser::isValidNumberLiteral("1e5"));
}

} // namespace
} // namespace dev::corvel::assembly::test
