/*
 * Parses small sources and checks the trees, ranges, identifiers and diagnostics that come out.
 * parse() returns the text, the errors and the root together; a null root means that no tree was
 * produced, so tests assert it before going into the tree. TreePrinter, HeightMeter and
 * IdentifierLister walk a tree as visitors, with visitNode() run before a node's children and
 * endVisitNode() after them, and they gather their results in members between those calls.
 * Locations are offsets into the parsed text, so a tree can be read only together with the text it
 * came from.
 */
#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/parsing/Parser.h>

#include <libsource/CharStream.h>
#include <libsource/Error.h>
#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The class name of a node without its namespaces.
std::string nodeKind(ASTNode const& _node)
{
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. Applied to a
    // reference to a polymorphic class, typeid gives the dynamic type, so the node's own class is
    // named and not ASTNode.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(_node).name(), nullptr, nullptr, &status), std::free);
    std::string const result = name.get();
    // In a name such as `dev::corvel::Literal` the part after the last colon is `Literal`. Without
    // any colon, npos + 1 is 0 and the whole name is kept.
    return result.substr(result.rfind(':') + 1);
}

/// Prints a tree as `Kind "covered text" (children...)`, so that a line shows shape and ranges at once.
class TreePrinter : public ASTConstVisitor
{
public:
    // Keeps only a reference to the source, which must outlive the printer and be the text the
    // tree was parsed from.
    explicit TreePrinter(std::string const& _source)
        : m_source(_source)
    {
    }

    // Starts with a single list at the bottom of the stack to receive the root's text. Each
    // visited node puts its own list on top and takes it off again at its end, so after accept()
    // the bottom list holds exactly one string.
    std::string print(ASTNode const& _root)
    {
        m_stack = {{}};
        _root.accept(*this);
        return m_stack.front().front();
    }

private:
    bool visitNode(ASTNode const&) override
    {
        // Opens the list into which the children of this node put their text before endVisitNode()
        // reads it.
        m_stack.emplace_back();
        return true;
    }
    // Children are finished before their parent. For `-x++`, the end of the Identifier puts
    // `Identifier "x"` into the list of the inner UnaryOperation, whose own end puts
    // `UnaryOperation "x++" (Identifier "x")` into the list of the outer one.
    void endVisitNode(ASTNode const& _node) override
    {
        // Moved out first because pop_back() destroys the list. After the pop, back() is the
        // parent's list, or the bottom one for the root.
        std::vector<std::string> children = std::move(m_stack.back());
        m_stack.pop_back();
        SourceLocation const& location = _node.location();
        // The end offset is exclusive. In `contract C { function f() public { -x++; } }` the inner
        // operation covers 36 to 39, so three characters are cut out. An empty range prints as
        // `""`, as for the parameter list of a missing `returns`.
        std::string text = nodeKind(_node) + " \"" + m_source.substr(location.start, location.end - location.start) + "\"";
        if (!children.empty())
        {
            text += " (";
            for (size_t i = 0; i < children.size(); ++i)
                text += (i ? ", " : "") + children[i];
            text += ")";
        }
        m_stack.back().push_back(text);
    }

    std::string const& m_source;
    // Finished child texts, one list for each node still open, above the bottom list that takes
    // the root's text.
    std::vector<std::vector<std::string>> m_stack;
};

// What one run of the parser leaves behind. Unit and errors are separate results: tests of valid
// sources want a non-null unit and also an empty error list.
struct Parsed
{
    std::string source;
    ErrorList errors;
    ASTPointer<SourceUnit> unit;
};

// Each call restarts the identifier counter shared by all nodes, so identifiers can be compared
// only within one tree. The reporter is local but fills the list inside the result, which lives on
// the heap and keeps its address when the pointer is returned.
std::unique_ptr<Parsed> parse(std::string const& _source)
{
    auto parsed = std::make_unique<Parsed>();
    parsed->source = _source;
    ErrorReporter reporter(parsed->errors);
    ASTNode::resetID();
    parsed->unit = Parser(reporter).parse(std::make_shared<Scanner>(CharStream(_source), "a.cvl"));
    return parsed;
}

/// The first statement of the body of the only function of the only contract.
Statement const& firstStatement(SourceUnit const& _unit)
{
    // Needs a unit whose first node is a contract with a function that has a body and at least one
    // statement; the cast throws if the first node is something else. The returned reference
    // points into the tree, so the Parsed object has to stay alive while it is used.
    auto const& contract = dynamic_cast<ContractDefinition const&>(*_unit.nodes().front());
    return *contract.definedFunctions().front()->body().statements().front();
}

} // namespace

TEST(ParserTree, statementsAndExpressionsWithTheirRanges)
{
    // A statement to put into a function body, and the printed tree expected for it.
    struct Case
    {
        char const* statement;
        char const* tree;
    };
    // The expected trees contain `)"`, for example at the end of `"uint(x)"`, which would end a
    // plain raw string; the `~` in the delimiters prevents that.
    Case const cases[] = {
        // A path followed by a name declares; followed by an operator it is an expression.
        {"a.b[3] x;", R"~(VariableDeclarationStatement "a.b[3] x" (VariableDeclaration "a.b[3] x" (ArrayTypeName "a.b[3]" )~"
                      R"~((UserDefinedTypeName "a.b", Literal "3"))))~"},
        {"a.b[3] = x;", R"~(ExpressionStatement "a.b[3] = x" (Assignment "a.b[3] = x" (IndexAccess "a.b[3]" )~"
                        R"~((MemberAccess "a.b" (Identifier "a"), Literal "3"), Identifier "x")))~"},
        {"uint[2] memory m;", R"~(VariableDeclarationStatement "uint[2] memory m" (VariableDeclaration "uint[2] memory m" )~"
                              R"~((ArrayTypeName "uint[2]" (ElementaryTypeName "uint", Literal "2"))))~"},
        {"uint(x);", R"~(ExpressionStatement "uint(x)" (FunctionCall "uint(x)" (ElementaryTypeNameExpression "uint", )~"
                     R"~(Identifier "x")))~"},
        // A prefix operator binds more tightly than "**", and "**" is left-associative.
        {"-2 ** 2;", R"~(ExpressionStatement "-2 ** 2" (BinaryOperation "-2 ** 2" (UnaryOperation "-2" (Literal "2"), )~"
                     R"~(Literal "2")))~"},
        {"a ** b ** c;", R"~(ExpressionStatement "a ** b ** c" (BinaryOperation "a ** b ** c" (BinaryOperation "a ** b" )~"
                         R"~((Identifier "a", Identifier "b"), Identifier "c")))~"},
        {"a || b && c;", R"~(ExpressionStatement "a || b && c" (BinaryOperation "a || b && c" (Identifier "a", )~"
                         R"~(BinaryOperation "b && c" (Identifier "b", Identifier "c"))))~"},
        {"a & b == c;", R"~(ExpressionStatement "a & b == c" (BinaryOperation "a & b == c" (BinaryOperation "a & b" )~"
                        R"~((Identifier "a", Identifier "b"), Identifier "c")))~"},
        {"x = y += 2;", R"~(ExpressionStatement "x = y += 2" (Assignment "x = y += 2" (Identifier "x", )~"
                        R"~(Assignment "y += 2" (Identifier "y", Literal "2"))))~"},
        {"a ? b : c = d;", R"~(ExpressionStatement "a ? b : c = d" (Conditional "a ? b : c = d" (Identifier "a", )~"
                           R"~(Identifier "b", Assignment "c = d" (Identifier "c", Identifier "d"))))~"},
        {"-x++;", R"~(ExpressionStatement "-x++" (UnaryOperation "-x++" (UnaryOperation "x++" (Identifier "x"))))~"},
        {"a.b(c)[d];", R"~(ExpressionStatement "a.b(c)[d]" (IndexAccess "a.b(c)[d]" (FunctionCall "a.b(c)" )~"
                       R"~((MemberAccess "a.b" (Identifier "a"), Identifier "c"), Identifier "d")))~"},
        {"new uint[](n);", R"~(ExpressionStatement "new uint[](n)" (FunctionCall "new uint[](n)" (NewExpression "new uint[]" )~"
                           R"~((ArrayTypeName "uint[]" (ElementaryTypeName "uint")), Identifier "n")))~"},
        {"1 quarn + 2;", R"~(ExpressionStatement "1 quarn + 2" (BinaryOperation "1 quarn + 2" (Literal "1 quarn", )~"
                         R"~(Literal "2")))~"},
        // Holes of tuples are not visited.
        {"var (a, , b) = f();", R"~(VariableDeclarationStatement "var (a, , b) = f()" (VariableDeclaration "a", )~"
                                R"~(VariableDeclaration "b", FunctionCall "f()" (Identifier "f")))~"},
        {"(a, , b) = (b, a);", R"~(ExpressionStatement "(a, , b) = (b, a)" (Assignment "(a, , b) = (b, a)" )~"
                               R"~((TupleExpression "(a, , b)" (Identifier "a", Identifier "b"), TupleExpression "(b, a)" )~"
                               R"~((Identifier "b", Identifier "a"))))~"},
        {"(uint a, , bool c) = f();", R"~(VariableDeclarationStatement "(uint a, , bool c) = f()" (VariableDeclaration )~"
                                      R"~("uint a" (ElementaryTypeName "uint"), VariableDeclaration "bool c" )~"
                                      R"~((ElementaryTypeName "bool"), FunctionCall "f()" (Identifier "f")))~"},
        // A bare return takes its semicolon in; a do-while loop as well.
        {"return;", R"~(Return "return;")~"},
        {"do x++; while (a);", R"~(WhileStatement "do x++; while (a);" (Identifier "a", ExpressionStatement "x++" )~"
                               R"~((UnaryOperation "x++" (Identifier "x"))))~"},
        // The assembly block is read by its own parser from the same scanner; the statements after it go on.
        {"assembly { let x := 1 } y = 2;", R"~(InlineAssembly "assembly { let x := 1 }")~"},
        {"for (;;) {}", R"~(ForStatement "for (;;) {}" (Block "{}"))~"},
        {"emit L.E({a: 1});", R"~(EmitStatement "emit L.E({a: 1})" (FunctionCall "L.E({a: 1})" (MemberAccess "L.E" )~"
                              R"~((Identifier "L"), Literal "1")))~"},
    };
    for (Case const& c : cases)
    {
        std::string const source = std::string("contract C { function f() public { ") + c.statement + " } }";
        auto parsed = parse(source);
        ASSERT_TRUE(parsed->unit) << c.statement;
        // Only the first statement is printed below, so this check is what notices trouble after
        // it, such as in `y = 2;` behind the assembly block.
        EXPECT_TRUE(parsed->errors.empty()) << c.statement;
        EXPECT_EQ(TreePrinter(source).print(firstStatement(*parsed->unit)), c.tree) << c.statement;
    }
}

TEST(ParserTree, declarationsWithTheirRanges)
{
    // A contract member and the printed tree expected for it.
    struct Case
    {
        char const* member;
        char const* tree;
    };
    Case const cases[] = {
        // The innermost array is the leftmost suffix; every array starts at its base type.
        {"uint[2][] x;", R"~(VariableDeclaration "uint[2][] x" (ArrayTypeName "uint[2][]" (ArrayTypeName "uint[2]" )~"
                         R"~((ElementaryTypeName "uint", Literal "2"))))~"},
        // An unnamed parameter ends with its type; a missing "returns" gives an empty list at the next token.
        {"function g(uint, bytes memory) external;",
         R"~(FunctionDefinition "function g(uint, bytes memory) external;" (ParameterList "(uint, bytes memory)" )~"
         R"~((VariableDeclaration "uint" (ElementaryTypeName "uint"), VariableDeclaration "bytes" )~"
         R"~((ElementaryTypeName "bytes")), ParameterList ""))~"},
        // The type of a function-typed state variable takes in the token after its header.
        {"function () internal public v;", R"~(VariableDeclaration "function () internal public v" (FunctionTypeName )~"
                                           R"~("function () internal public" (ParameterList "()", ParameterList "")))~"},
        {"modifier m { _; }", R"~(ModifierDefinition "modifier m { _; }" (ParameterList "", Block "{ _; }" )~"
                              R"~((PlaceholderStatement "_")))~"},
        {"mapping(identity => uint) balances;", R"~(VariableDeclaration "mapping(identity => uint) balances" (Mapping )~"
                                                R"~("mapping(identity => uint)" (ElementaryTypeName "identity", )~"
                                                R"~(ElementaryTypeName "uint")))~"},
        {"using L for *;", R"~(UsingForDirective "using L for *;" (UserDefinedTypeName "L"))~"},
        {"event E(uint indexed a) anonymous;", R"~(EventDefinition "event E(uint indexed a) anonymous;" (ParameterList )~"
                                               R"~("(uint indexed a)" (VariableDeclaration "uint indexed a" )~"
                                               R"~((ElementaryTypeName "uint"))))~"},
    };
    for (Case const& c : cases)
    {
        // The base `B(1)` stands before the member in the text, so front() below is the member
        // only as long as subNodes() leaves the base specifiers out.
        std::string const source = std::string("contract C is B(1) { ") + c.member + " }";
        auto parsed = parse(source);
        ASSERT_TRUE(parsed->unit) << c.member;
        EXPECT_TRUE(parsed->errors.empty()) << c.member;
        auto const& contract = dynamic_cast<ContractDefinition const&>(*parsed->unit->nodes().front());
        EXPECT_EQ(TreePrinter(source).print(*contract.subNodes().front()), c.tree) << c.member;
    }
}

TEST(ParserTree, headerFlagsAndOptionalParts)
{
    auto parsed = parse("pragma corvel ^0.4.24;\nimport {a, b as c} from \"x.cvl\";\n"
                        "contract Wallet is A, B() { function Wallet() public {} constructor() public {}\n"
                        "function() external payable {} function h() m n() constant; }");
    ASSERT_TRUE(parsed->unit);
    EXPECT_TRUE(parsed->errors.empty());
    auto const nodes = parsed->unit->nodes();
    ASSERT_EQ(nodes.size(), 3u);

    auto const& pragma = dynamic_cast<PragmaDirective const&>(*nodes[0]);
    // A number token takes in one dot at most, so `0.4.24` arrives as `0.4` and `.24`; the
    // operator is a literal of its own.
    EXPECT_EQ(pragma.literals(), (std::vector<ASTString>{"corvel", "^", "0.4", ".24"}));

    auto const& import = dynamic_cast<ImportDirective const&>(*nodes[1]);
    EXPECT_EQ(import.path(), "x.cvl");
    // The import lists symbols but gives the imported unit itself no name, hence the empty string.
    EXPECT_EQ(import.name(), "");
    ASSERT_EQ(import.symbolAliases().size(), 2u);
    EXPECT_EQ(import.symbolAliases()[0].first->name(), "a");
    // Without `as` the alias is a null pointer, not a copy of the original name.
    EXPECT_FALSE(import.symbolAliases()[0].second);
    EXPECT_EQ(*import.symbolAliases()[1].second, "c");

    auto const& wallet = dynamic_cast<ContractDefinition const&>(*nodes[2]);
    ASSERT_EQ(wallet.baseContracts().size(), 2u);
    // `A` without parentheses has null arguments, while `B()` has an empty list. The modifiers `m`
    // and `n()` are told apart in the same way at the end of this test.
    EXPECT_EQ(wallet.baseContracts()[0]->arguments(), nullptr);
    ASSERT_NE(wallet.baseContracts()[1]->arguments(), nullptr);
    EXPECT_TRUE(wallet.baseContracts()[1]->arguments()->empty());

    auto const& functions = wallet.definedFunctions();
    ASSERT_EQ(functions.size(), 4u);
    // A function with the contract's own name is recognised as an old-style constructor; the
    // keyword form after it has an empty name.
    EXPECT_TRUE(functions[0]->isOldStyleConstructor());
    EXPECT_TRUE(functions[1]->isConstructor());
    EXPECT_EQ(functions[1]->name(), "");
    EXPECT_TRUE(functions[2]->isFallback());
    EXPECT_TRUE(functions[2]->isPayable());
    EXPECT_EQ(functions[2]->visibility(), Declaration::Visibility::External);
    // Ending in a semicolon instead of a body leaves `h` unimplemented. Its `constant` is read as
    // the View mutability and not as a third modifier.
    EXPECT_FALSE(functions[3]->isImplemented());
    EXPECT_EQ(functions[3]->stateMutability(), StateMutability::View);
    ASSERT_EQ(functions[3]->modifiers().size(), 2u);
    EXPECT_EQ(functions[3]->modifiers()[0]->arguments(), nullptr);
    ASSERT_NE(functions[3]->modifiers()[1]->arguments(), nullptr);
}

TEST(ParserTree, identifiersGrowWithChildrenBeforeParents)
{
    auto parsed = parse("contract C { struct S { uint a; } function f(uint x) public returns (uint) {\n"
                        "uint[2] memory y; if (x > 1) { return x * 2; } else return (x); } }");
    ASSERT_TRUE(parsed->unit);
    // Counted so that the bound after the walk proves that pairs were really compared; a walk that
    // found none would otherwise pass.
    size_t edges = 0;
    // The first callback returns true so that the walk goes on into the children. The second
    // receives a parent with one of its children and expects the child, which is created first, to
    // have the smaller identifier.
    ASTReduce checker([](ASTNode const&) { return true; },
                      [&](ASTNode const& _parent, ASTNode const& _child)
                      {
                          ++edges;
                          EXPECT_LT(_child.id(), _parent.id());
                      });
    parsed->unit->accept(checker);
    EXPECT_GT(edges, 20u);
    // The whole text, from the first token to the end of the end-of-source token.
    EXPECT_EQ(parsed->unit->location().start, 0);
    EXPECT_EQ(parsed->unit->location().end, static_cast<int>(parsed->source.size()));
}

TEST(ParserTree, everyTruncationGivesATreeOrALocatedDiagnostic)
{
    // One valid source with many kinds of constructs, so that the cuts below fall inside names,
    // strings, comments, types, expressions and assembly.
    std::string const source = R"~(pragma corvel ^0.4.24;
import {a as b} from "x.cvl";
/// @title T
contract T is B(1), C {
    using L for uint[];
    struct S { uint a; mapping(identity => S[]) m; }
    enum E { A, B }
    event Ev(uint indexed a, bytes) anonymous;
    function () internal returns (uint) v;
    modifier m(uint x) { _; }
    function f(uint a, S storage s) public m(a) returns (uint r, bool) {
        var (p, , q) = (1, 2, 3);
        a.b[3] x = [1, 2];
        for (uint i = 0; i < 10; i++) { if (a > 1 quarn) break; else continue; }
        do { r += a ** 2 % 3; } while (!(r >= 1) && a != 0);
        assembly { let y := add(a, 1) switch y case 1 { } default { } }
        emit Ev({a: 1});
        return (new uint[](a)[0] << 1 | ~a, true ? false : a == 1);
    }
}
)~";
    // The full text has to parse without errors first; only then can a diagnostic below be put
    // down to the cut.
    auto const whole = parse(source);
    ASSERT_TRUE(whole->unit);
    EXPECT_TRUE(whole->errors.empty());
    // Starts with the empty source and stops one character short of the full text, which has just
    // been parsed.
    for (size_t length = 0; length < source.size(); ++length)
    {
        // Declared outside the macro, which runs its statement in a scope of its own, because the
        // result is needed afterwards.
        std::unique_ptr<Parsed> parsed;
        ASSERT_NO_THROW(parsed = parse(source.substr(0, length))) << length;
        if (!parsed->unit)
        {
            ASSERT_FALSE(parsed->errors.empty()) << length;
        }
        // Errors are checked even when there is a tree. get_error_info() gives a null pointer if
        // no location was attached.
        for (auto const& error : parsed->errors)
            EXPECT_TRUE(boost::get_error_info<errinfo_sourceLocation>(*error)) << length;
    }
}

TEST(ParserTree, documentationCommentsAttachToTheConstructAfterThem)
{
    auto parsed = parse("/// the contract\ncontract C {\n/// the function\nfunction f() public {\n"
                        "/// the statement\nx = 1;\nif (a) {} /// not kept\nelse {}\n}\n"
                        "/** the event */\nevent E();\n}");
    ASSERT_TRUE(parsed->unit);
    EXPECT_TRUE(parsed->errors.empty());
    auto const& contract = dynamic_cast<ContractDefinition const&>(*parsed->unit->nodes().front());
    ASSERT_TRUE(contract.documentation());
    EXPECT_EQ(*contract.documentation(), "the contract");
    FunctionDefinition const& function = *contract.definedFunctions().front();
    ASSERT_TRUE(function.documentation());
    EXPECT_EQ(*function.documentation(), "the function");
    auto const& statements = function.body().statements();
    ASSERT_TRUE(statements[0]->documentation());
    EXPECT_EQ(*statements[0]->documentation(), "the statement");
    // This is the if statement. The comment after its first branch stands in the middle of it,
    // just before `else`, and must not be taken for its documentation.
    EXPECT_FALSE(statements[1]->documentation());
    ASSERT_TRUE(contract.events().front()->documentation());
    EXPECT_EQ(*contract.events().front()->documentation(), "the event ");
}

TEST(ParserTree, sourceWithoutNodesCoversTheEndOfTheText)
{
    auto parsed = parse("  // nothing\n");
    ASSERT_TRUE(parsed->unit);
    EXPECT_TRUE(parsed->unit->nodes().empty());
    // The text has 13 characters, so start and end are both 13: with no nodes to span, the range
    // is empty and lies at the end of the source, not at offset 0.
    int const end = static_cast<int>(parsed->source.size());
    EXPECT_EQ(parsed->unit->location().start, end);
    EXPECT_EQ(parsed->unit->location().end, end);
}

namespace
{

/// The deepest nesting of nodes below and including the root, found by walking the tree as every later pass does.
class HeightMeter : public ASTConstVisitor
{
public:
    // Does not set the members back, so each tree needs a fresh meter; a used one would still
    // report the greatest height seen before.
    size_t measure(ASTNode const& _root)
    {
        _root.accept(*this);
        return m_highest;
    }

private:
    bool visitNode(ASTNode const&) override
    {
        // The depth is raised before it is compared, so a lone root has height 1 and a root with
        // one child height 2. endVisitNode() undoes the step, which puts siblings at the same
        // depth.
        m_highest = std::max(m_highest, ++m_depth);
        return true;
    }
    void endVisitNode(ASTNode const&) override { --m_depth; }

    size_t m_depth = 0;
    size_t m_highest = 0;
};

/// Identifiers relative to the smallest one in the tree, with the kind of node that holds each.
class IdentifierLister : public ASTConstVisitor
{
public:
    // Subtracting the smallest identifier makes the result independent of where the counter
    // starts. Nodes that were created but left out of the tree show up as gaps. m_kinds is not
    // cleared, so a lister serves one tree only.
    std::map<int64_t, std::string> list(ASTNode const& _root)
    {
        _root.accept(*this);
        std::map<int64_t, std::string> relative;
        // The map is ordered by identifier, so begin() holds the smallest one. On an empty map the
        // loop body is not entered and begin() is not dereferenced.
        for (auto const& [id, kind] : m_kinds)
            relative[id - m_kinds.begin()->first] = kind;
        return relative;
    }

private:
    bool visitNode(ASTNode const& _node) override
    {
        m_kinds[static_cast<int64_t>(_node.id())] = nodeKind(_node);
        return true;
    }

    std::map<int64_t, std::string> m_kinds;
};

// Gives an empty string for 0. The count is that of links, not of operands: `"a" + repeated("+a",
// 2)` is `a+a+a`, which has two additions.
std::string repeated(std::string const& _text, size_t _times)
{
    std::string result;
    for (size_t i = 0; i < _times; ++i)
        result += _text;
    return result;
}

} // namespace

TEST(ParserTree, identifiersFollowCreationOrder)
{
    // Children before parents, parameters before return parameters before the body; the element type of
    // `uint[2]` is read as an expression first, and that thrown-away node keeps its identifier (8).
    auto parsed = parse("contract C { function (uint) external v; function f() public { uint[2] x; } }");
    ASSERT_TRUE(parsed->unit);
    EXPECT_TRUE(parsed->errors.empty());
    // Lists 3 and 7 belong to the missing `returns` of the function type and of f, which still get
    // a node each. There is no entry 8, and the array length (9) comes before the element type
    // (10), which is created again only after it.
    std::map<int64_t, std::string> const expected{
        {0, "ElementaryTypeName"},
        {1, "VariableDeclaration"},
        {2, "ParameterList"},
        {3, "ParameterList"},
        {4, "FunctionTypeName"},
        {5, "VariableDeclaration"},
        {6, "ParameterList"},
        {7, "ParameterList"},
        {9, "Literal"},
        {10, "ElementaryTypeName"},
        {11, "ArrayTypeName"},
        {12, "VariableDeclaration"},
        {13, "VariableDeclarationStatement"},
        {14, "Block"},
        {15, "FunctionDefinition"},
        {16, "ContractDefinition"},
        {17, "SourceUnit"},
    };
    EXPECT_EQ(IdentifierLister().list(*parsed->unit), expected);
}

TEST(ParserTree, chainsBuiltByLoopsAreLimitedByTheirHeight)
{
    // Each builds a chain of `n` links that no recursion guard sees; the last one nests a chain in parentheses
    // at the start of another, so that the height, not the length of either chain, reaches the limit.
    std::vector<std::function<std::string(size_t)>> const statements{
        [](size_t n) { return "x = a" + repeated("+a", n); },
        [](size_t n) { return "x = a" + repeated(".b", n); },
        [](size_t n) { return "x = f" + repeated("()", n); },
        [](size_t n) { return "x = a" + repeated("[0]", n); },
        [](size_t n) { return "x = new uint" + repeated("[]", n); },
        [](size_t n) { return "a" + repeated(".b", n) + " = 1"; },
        [](size_t n) { return "a" + repeated("[0]", n) + " = 1"; },
        [](size_t n) { return "uint" + repeated("[]", n) + " x"; },
        [](size_t n) { return "x = (a" + repeated("+a", n / 2) + ")" + repeated("+a", n / 2); },
    };
    for (auto const& statement : statements)
    {
        // The chain is long enough to come close to the limit but has to stay below it together
        // with the nodes around it.
        std::string const tall = "contract C { function f() public { " + statement(2480) + "; } }";
        // The wrapper takes up the first 35 characters, which leaves 25 of the statement to tell
        // the cases apart.
        SCOPED_TRACE(tall.substr(0, 60));
        {
            auto parsed = parse(tall);
            ASSERT_TRUE(parsed->unit);
            EXPECT_TRUE(parsed->errors.empty());
            // Measured from the unit, so the surrounding nodes count as well. For the first
            // statement these are 2480 additions, the innermost Identifier, and the assignment,
            // its statement, the block, the function, the contract and the unit: 2487 in all.
            size_t const height = HeightMeter().measure(*parsed->unit);
            EXPECT_GE(height, 2480u);
            EXPECT_LT(height, ParserBase::c_maxRecursionDepth);
        }

        // In the parenthesised case each half now has 1500 additions, fewer than the 2480 accepted
        // above, so only the combined height can bring about the error.
        auto parsed = parse("contract C { function f() public { " + statement(3000) + "; } }");
        EXPECT_FALSE(parsed->unit);
        // Exactly one error: reaching the limit ends the parse, with no further errors reported
        // after it.
        ASSERT_EQ(parsed->errors.size(), 1u);
        EXPECT_EQ(*parsed->errors[0]->comment(), "Maximum recursion depth reached during parsing.");
        EXPECT_TRUE(boost::get_error_info<errinfo_sourceLocation>(*parsed->errors[0]));
    }
}

TEST(ParserTree, deepNestingEndsInALocatedDiagnostic)
{
    // Here the nesting is in the grammar itself: parentheses, blocks, prefix operators,
    // assignments that group to the right, and if statements inside each other. The depth of
    // 100000 is far beyond the 3000 links refused above, so the parser has to give up with a
    // diagnostic before the nesting exhausts the call stack.
    for (std::string const& body :
         {"x = " + repeated("(", 100000) + "a" + repeated(")", 100000) + ";", repeated("{", 100000) + repeated("}", 100000),
          "x = " + repeated("-", 100000) + "a;", "x = " + repeated("a = ", 100000) + "a;", repeated("if (a) ", 100000) + "x;"})
    {
        auto parsed = parse("contract C { function f() public { " + body + " } }");
        // The message shows only the start of the body, which is at least 100000 characters long.
        EXPECT_FALSE(parsed->unit) << body.substr(0, 20);
        ASSERT_EQ(parsed->errors.size(), 1u) << body.substr(0, 20);
        EXPECT_EQ(*parsed->errors[0]->comment(), "Maximum recursion depth reached during parsing.");
        // The location has to be attached to this error as well, although parsing was broken off
        // deep inside the nesting.
        EXPECT_TRUE(boost::get_error_info<errinfo_sourceLocation>(*parsed->errors[0]));
    }
}
