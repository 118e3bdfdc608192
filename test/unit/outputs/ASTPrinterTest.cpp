/*
 * Checks the indented text that is printed for a syntax tree. A printer receives a tree, the
 * source text and optionally gas figures by node; a detail without data is either left out, as
 * with source and gas, or reported as unknown, as with types. Three tests compare the complete
 * output, while one takes a source with many kinds of node and looks for single lines. Trees come
 * from a compiler that must live as long as the printer and any node pointers taken from it.
 */
#include <libcorvel/outputs/ASTPrinter.h>

#include <libcorvel/interface/CompilerStack.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

using namespace std;

namespace dev::corvel::test
{

namespace
{

// Adds nothing to the source, so the text given to the printer can be the very same string and the
// node locations fit it.
unique_ptr<CompilerStack> analysed(string const& _source)
{
    auto compiler = make_unique<CompilerStack>();
    compiler->addSource("a.cvl", _source);
    // A failure is recorded but the compiler is still returned, because ASSERT cannot be used in a
    // function with a result.
    EXPECT_TRUE(compiler->parseAndAnalyze());
    return compiler;
}

// Takes the printer by reference and leaves it usable, so that a test can print twice with the
// same one.
string printed(ASTPrinter& _printer)
{
    ostringstream out;
    _printer.print(out);
    return out.str();
}

// The reference leads into the compiler's own tree, so the compiler has to be kept in a variable
// while the contract is used.
ContractDefinition const& firstContract(CompilerStack const& _compiler)
{
    // A unit can also contain directives; the cast gives null for these and the loop moves on.
    for (auto const& node : _compiler.ast("a.cvl").nodes())
        if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
            return *contract;
    throw runtime_error("no contract");
}

} // namespace

TEST(ASTPrinter, linesWithTypesAndSource)
{
    string const source = "contract C {\n    enum E { A }\n    function f() public view returns (uint r) { return 1; }\n}";
    auto compiler = analysed(source);
    ASTPrinter printer(compiler->ast("a.cvl"), source);
    // Each level adds two spaces, and the details of a node stand three spaces further in than its
    // own line: at depth 2 "ParameterList" has four spaces and its source seven. Line breaks
    // inside a quoted source are escaped, so each source takes one line. The unit itself has no
    // line; the output starts with the contract.
    string const expected = "ContractDefinition \"C\"\n"
                            "   Source: \"contract C {\\n    enum E { A }\\n    function f() public view returns (uint r) "
                            "{ return 1; }\\n}\"\n"
                            "  EnumDefinition \"E\"\n"
                            "    EnumValue \"A\"\n"
                            "  FunctionDefinition \"f\" - public - const\n"
                            "     Source: \"function f() public view returns (uint r) { return 1; }\"\n"
                            "    ParameterList\n"
                            "       Source: \"()\"\n"
                            "    ParameterList\n"
                            "       Source: \"(uint r)\"\n"
                            "      VariableDeclaration \"r\"\n"
                            "         Type: uint256\n"
                            "         Source: \"uint r\"\n"
                            "        ElementaryTypeName uint\n"
                            "           Source: \"uint\"\n"
                            "    Block\n"
                            "       Source: \"{ return 1; }\"\n"
                            "      Return\n"
                            "         Source: \"return 1\"\n"
                            "        Literal, token: [no token] value: 1\n"
                            "           Type: int_const 1\n"
                            "           Source: \"1\"\n";
    EXPECT_EQ(printed(printer), expected);
    // The walk leaves the indentation where it began.
    EXPECT_EQ(printed(printer), expected);
}

TEST(ASTPrinter, gasFiguresWithoutSource)
{
    // g and h differ in visibility to show the suffix: internal g has none, while external h is
    // printed as public. Being pure does not add the "const" mark that a view function gets.
    string const source = "contract C {\n"
                          "    function g(uint a) internal pure returns (uint) { do { a--; } while (a > 1); return -a; }\n"
                          "    function h() external {}\n"
                          "}";
    // The gas map below holds raw pointers to this compiler's nodes, so the compiler must outlive
    // both the map and the printer.
    auto compiler = analysed(source);
    FunctionDefinition const& g = *firstContract(*compiler).definedFunctions().at(0);
    auto const& statements = g.body().statements();
    // The keys are node addresses, not names or locations, so they must be taken from the same
    // tree that is printed. The first statement is the loop and the second the return.
    ASTPrinter::GasMap gas{{statements.at(0).get(), zol::GasMeter::GasConsumption::infinite()},
                           {statements.at(1).get(), zol::GasMeter::GasConsumption(30u)}};
    // An empty source text turns off the source lines altogether.
    ASTPrinter printer(compiler->ast("a.cvl"), "", gas);
    EXPECT_EQ(printed(printer), "ContractDefinition \"C\"\n"
                                "  FunctionDefinition \"g\"\n"
                                "    ParameterList\n"
                                "      VariableDeclaration \"a\"\n"
                                "         Type: uint256\n"
                                "        ElementaryTypeName uint\n"
                                "    ParameterList\n"
                                "      VariableDeclaration \"\"\n"
                                "         Type: uint256\n"
                                "        ElementaryTypeName uint\n"
                                "    Block\n"
                                // The walk visits a loop's condition before its body, whatever the written order.
                                "      DoWhileStatement\n"
                                "         Gas costs: [???]\n"
                                "        BinaryOperation using operator >\n"
                                "           Type: bool\n"
                                "          Identifier a\n"
                                "             Type: uint256\n"
                                "          Literal, token: [no token] value: 1\n"
                                "             Type: int_const 1\n"
                                "        Block\n"
                                "          ExpressionStatement\n"
                                "            UnaryOperation (postfix) --\n"
                                "               Type: uint256\n"
                                "              Identifier a\n"
                                "                 Type: uint256\n"
                                "      Return\n"
                                "         Gas costs: 30\n"
                                "        UnaryOperation (prefix) -\n"
                                "           Type: uint256\n"
                                "          Identifier a\n"
                                "             Type: uint256\n"
                                "  FunctionDefinition \"h\" - public\n"
                                "    ParameterList\n"
                                "    ParameterList\n"
                                "    Block\n");
}

TEST(ASTPrinter, everyKindHasItsLine)
{
    // The library is defined in the same text, after its first use, because only one source is
    // given to the compiler.
    string const source = R"(contract Base { uint public v; }
contract C is Base {
    using L for uint;
    struct S { uint a; }
    enum E { A }
    event Ev(uint indexed a);
    uint[2] arr;
    mapping(uint => uint) m;
    function(uint) internal pure returns (uint) fp;
    modifier mod(uint k) { require(k > 0); _; }
    function g(uint a) public mod(a) returns (uint r) {
        uint[] memory xs = new uint[](3);
        (uint p, ) = (a, true);
        if (a > 1) { r = 1; } else r = p;
        while (a < 10) { a++; if (a == 5) continue; break; }
        for (uint i = 0; i < 2; i++) { xs[i] = a.id(); }
        emit Ev(a);
        r = a > 3 ? uint(a) : 1;
        assembly { pop(a) }
        if (a == 7) throw;
        return r;
    }
}
library L { function id(uint x) internal pure returns (uint) { return x; } }
)";
    auto compiler = analysed(source);
    ostringstream out;
    // Here the printer is a temporary: one pass is enough, as the text is kept in the stream.
    ASTPrinter(compiler->ast("a.cvl"), source).print(out);
    string const text = out.str();
    // Each kind line, without its indentation.
    set<string> lines;
    istringstream input(text);
    // Stripping the indentation lets the expected lines ignore depth. It relies on each line
    // having some other character: for a blank one the search finds nothing and substr throws.
    for (string line; getline(input, line);)
        lines.insert(line.substr(line.find_first_not_of(' ')));
    // Whole lines are compared, so a kind without a suffix must really end there. The set merges
    // repeated lines: a++ and i++ give the same text, and the count is 1 or 0.
    for (string line : {"ContractDefinition \"Base\"",
                        "InheritanceSpecifier",
                        "UsingForDirective",
                        "StructDefinition \"S\"",
                        "EnumDefinition \"E\"",
                        "EnumValue \"A\"",
                        "EventDefinition \"Ev\"",
                        "ArrayTypeName",
                        "Mapping",
                        "FunctionTypeName",
                        "ModifierDefinition \"mod\"",
                        "ModifierInvocation \"mod\"",
                        "PlaceholderStatement",
                        "UserDefinedTypeName \"L\"",
                        "VariableDeclarationStatement",
                        "NewExpression",
                        "TupleExpression",
                        "IfStatement",
                        "WhileStatement",
                        "Continue",
                        "Break",
                        "ForStatement",
                        "IndexAccess",
                        "MemberAccess to member id",
                        "EmitStatement",
                        "Conditional",
                        "ElementaryTypeNameExpression uint",
                        "InlineAssembly",
                        "Throw",
                        "Assignment using operator =",
                        "UnaryOperation (postfix) ++",
                        "FunctionDefinition \"g\" - public",
                        "FunctionDefinition \"id\"",
                        "ExpressionStatement"})
        EXPECT_EQ(lines.count(line), 1u) << line;
    // Enum definitions and values carry no source line even though the text is known.
    EXPECT_NE(text.find("  EnumDefinition \"E\"\n    EnumValue \"A\"\n  EventDefinition"), string::npos);
    // Deeper indentation ends in the same three spaces, so this matches at any depth. The quoted
    // text covers the complete statement, including the keyword and both braces.
    EXPECT_NE(text.find("   Source: \"assembly { pop(a) }\"\n"), string::npos);
}

// Prints a tree that has been parsed but not analysed. Variables and expressions then say that
// their type is unknown instead of leaving the line out, and printing needs no type information to
// succeed.
TEST(ASTPrinter, treeBeforeAnalysisHasNoTypes)
{
    CompilerStack compiler;
    compiler.addSource("a.cvl", "contract C { function f(uint a) external pure { a + 1; } }");
    // ASSERT stops the test here, since without a successful parse there is no tree to print.
    ASSERT_TRUE(compiler.parse());
    ASTPrinter printer(compiler.ast("a.cvl"), "");
    // Type names and statements have no type line of their own, known or not. The visibility
    // suffix is already present, as it is read from the source and needs no analysis.
    EXPECT_EQ(printed(printer), "ContractDefinition \"C\"\n"
                                "  FunctionDefinition \"f\" - public\n"
                                "    ParameterList\n"
                                "      VariableDeclaration \"a\"\n"
                                "         Type unknown.\n"
                                "        ElementaryTypeName uint\n"
                                "    ParameterList\n"
                                "    Block\n"
                                "      ExpressionStatement\n"
                                "        BinaryOperation using operator +\n"
                                "           Type unknown.\n"
                                "          Identifier a\n"
                                "             Type unknown.\n"
                                "          Literal, token: [no token] value: 1\n"
                                "             Type unknown.\n");
}

} // namespace dev::corvel::test
