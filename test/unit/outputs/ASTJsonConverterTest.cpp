/*
 * Checks how a syntax tree is turned into JSON, in a compact form that keys a node's kind as
 * "nodeType" and a legacy form that keys it as "name" and moves values into "attributes" and
 * "children". Most tests analyse a source, convert it with a new converter and search the
 * resulting tree for nodes of a kind, then check single members. Two larger sources are shared by
 * several tests, so a change to their text can affect counts, first matches and offsets in all of
 * these. One test needs no compiler and calls the converter's conversion helpers directly.
 */
#include <libcorvel/outputs/ASTJsonConverter.h>

#include <libcorvel/interface/CompilerStack.h>

#include <libsource/Error.h>
#include <libsource/SourceReferenceFormatter.h>

#include <libcore/JSON.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

using namespace std;

namespace dev::corvel::test
{

namespace
{

// Must stay above the sources that begin with it: strings at namespace scope in one file are
// constructed in order of definition. Its 21 characters count towards the offsets of whatever
// follows it.
string const c_pragma = "pragma corvel >=0.0;\n";

/// A compiler that has analysed the given sources; the test fails when analysis does not succeed.
unique_ptr<CompilerStack> analysed(map<string, string> const& _sources)
{
    // Handed out by pointer so that a test can hold on to the compiler while it asks for trees,
    // several times and in both forms.
    auto compiler = make_unique<CompilerStack>();
    for (auto const& [name, text] : _sources)
        compiler->addSource(name, text);
    // The result is kept and checked only after the messages are gathered, so that a failing test
    // can print them.
    bool success = compiler->parseAndAnalyze();
    string messages;
    for (auto const& error : compiler->errors())
        if (error->comment())
            messages += *error->comment() + "\n";
    // ASSERT would not compile in a function that returns a value. The compiler is therefore
    // returned even after a failure, and the test goes on with it.
    EXPECT_TRUE(success) << messages;
    return compiler;
}

Json::Value treeOf(CompilerStack const& _compiler, string const& _source, bool _legacy)
{
    // A new converter per call means no test depends on an earlier conversion. The source indices
    // supply the last number of each "src" text, as in "0:16:0".
    return ASTJsonConverter(_legacy, _compiler.sourceIndices()).toJson(_compiler.ast(_source));
}

Json::Value parsed(string const& _json)
{
    // Expected trees are compared as parsed values, not as text, so spacing and key order in the
    // literals do not matter. Malformed input fails the test but still returns a value.
    Json::Value value;
    string errors;
    EXPECT_TRUE(jsonParseStrict(_json, value, &errors)) << errors;
    return value;
}

/// Every object of the tree, depth first, that satisfies `_match`.
void collect(Json::Value const& _value, function<bool(Json::Value const&)> const& _match, vector<Json::Value>& _found)
{
    // A matching object is added before its members are searched, and the search goes on below it,
    // so nested matches are found too. Results are copies, appended to whatever the list already
    // holds.
    if (_value.isObject() && _match(_value))
        _found.push_back(_value);
    // Strings, numbers and null end the recursion. Members of an object are visited in key order,
    // not in source order; only arrays keep the order of the tree.
    if (_value.isObject() || _value.isArray())
        for (auto const& member : _value)
            collect(member, _match, _found);
}

// Finds nodes of one kind in either form of the tree. The first result is the first in walk order,
// so at(0) is used where one match is expected or any will do, and it throws when there is none.
vector<Json::Value> nodesOfKind(Json::Value const& _tree, string const& _kind, bool _legacy = false)
{
    vector<Json::Value> found;
    // In the legacy form "name" holds the kind, while a declared name sits in the attributes.
    // Asking for "id" and "src" as well keeps out objects that merely have a "name", such as the
    // attributes of a contract or the exported symbols {"name": [1]}.
    string const frameKey = _legacy ? "name" : "nodeType";
    collect(
        _tree,
        [&](Json::Value const& _node) { return _node.isMember("id") && _node.isMember("src") && _node[frameKey] == _kind; },
        found);
    return found;
}

// A contract named "name": its exported symbols hold a member "name", yet stay an attribute of the unit.
string const c_tiny = "contract name {}";

// The location "0:16:0" is start, length and source index: "contract name {}" has 16 characters.
// The contract has id 1 and its unit id 2, so the child is numbered before its parent.
string const c_tinyCompact = R"({
    "absolutePath": "a.cvl", "exportedSymbols": {"name": [1]}, "id": 2, "nodeType": "SourceUnit", "src": "0:16:0",
    "nodes": [{"baseContracts": [], "contractDependencies": [], "contractKind": "contract", "documentation": null,
        "fullyImplemented": true, "id": 1, "linearizedBaseContracts": [1], "name": "name",
        "nodeType": "ContractDefinition", "nodes": [], "scope": 2, "src": "0:16:0"}]
})";

// The unit's "nodes" turn into "children", but the contract's empty "nodes" list stays among the
// attributes and the contract has no "children" member at all.
string const c_tinyLegacy = R"({
    "attributes": {"absolutePath": "a.cvl", "exportedSymbols": {"name": [1]}}, "id": 2, "name": "SourceUnit",
    "src": "0:16:0",
    "children": [{"attributes": {"baseContracts": [], "contractDependencies": [], "contractKind": "contract",
        "documentation": null, "fullyImplemented": true, "linearizedBaseContracts": [1], "name": "name",
        "nodes": [], "scope": 2}, "id": 1, "name": "ContractDefinition", "src": "0:16:0"}]
})";

// Together these two sources contain every kind of node.
string const c_library = c_pragma + "library L { function id(uint x) internal pure returns (uint) { return x; } }\n";

// Needs the library source under the name "b.cvl", since both imports refer to it. Several tests
// rely on details here: a single literal with a unit, a single string literal, a single member
// access, exactly two imports and one declaration with a hole.
string const c_everything = c_pragma + R"(import "b.cvl" as B;
import {L as M} from "b.cvl";
contract Base { uint public v; }
contract C is Base {
    using M for uint;
    struct S { uint a; bool b; }
    enum E { A, B }
    event Ev(uint indexed a, bytes b);
    uint[2] arr;
    mapping(uint => uint) m;
    function(uint) internal pure returns (uint) fp;
    modifier mod(uint k) { require(k > 0); _; }
    function g(uint a) public mod(a) returns (uint r) {
        uint[] memory xs = new uint[](3);
        (uint p, ) = (a, true);
        if (a > 1) { r = 1; } else r = p;
        while (a < 10) { a++; if (a == 5) continue; break; }
        do { a--; } while (a > 100);
        for (uint i = 0; i < 2; i++) { xs[i] = a.id(); }
        emit Ev(a, "x");
        r = a > 3 ? uint(a) : 1 pim;
        assembly { pop(a) }
        if (a == 7) throw;
        return r;
    }
    function h() public view returns (uint);
}
)";

} // namespace

TEST(ASTJsonConverter, tinyUnitInBothForms)
{
    auto compiler = analysed({{"a.cvl", c_tiny}});
    // Whole trees are compared, so an extra member fails as surely as a missing one. The message
    // prints the actual tree for comparison with the literal.
    EXPECT_EQ(treeOf(*compiler, "a.cvl", false), parsed(c_tinyCompact)) << jsonCompactPrint(treeOf(*compiler, "a.cvl", false));
    EXPECT_EQ(treeOf(*compiler, "a.cvl", true), parsed(c_tinyLegacy)) << jsonCompactPrint(treeOf(*compiler, "a.cvl", true));
}

TEST(ASTJsonConverter, everyNodeKindIsWritten)
{
    auto compiler = analysed({{"a.cvl", c_everything}, {"b.cvl", c_library}});
    // Collected over both sources, because neither has to contain each kind by itself.
    set<string> kinds;
    for (string source : {"a.cvl", "b.cvl"})
    {
        vector<Json::Value> nodes;
        // The condition is looser than the one in nodesOfKind: anything with a "nodeType" counts,
        // even without an id or a location.
        collect(
            treeOf(*compiler, source, false), [](Json::Value const& _node) { return _node.isMember("nodeType"); }, nodes);
        for (auto const& node : nodes)
            kinds.insert(node["nodeType"].asString());
    }
    set<string> const expected{"SourceUnit",
                               "PragmaDirective",
                               "ImportDirective",
                               "ContractDefinition",
                               "InheritanceSpecifier",
                               "UsingForDirective",
                               "StructDefinition",
                               "EnumDefinition",
                               "EnumValue",
                               "ParameterList",
                               "FunctionDefinition",
                               "VariableDeclaration",
                               "ModifierDefinition",
                               "ModifierInvocation",
                               "EventDefinition",
                               "ElementaryTypeName",
                               "UserDefinedTypeName",
                               "FunctionTypeName",
                               "Mapping",
                               "ArrayTypeName",
                               "InlineAssembly",
                               "Block",
                               "PlaceholderStatement",
                               "IfStatement",
                               "WhileStatement",
                               "DoWhileStatement",
                               "ForStatement",
                               "Continue",
                               "Break",
                               "Return",
                               "Throw",
                               "EmitStatement",
                               "VariableDeclarationStatement",
                               "ExpressionStatement",
                               "Conditional",
                               "Assignment",
                               "TupleExpression",
                               "UnaryOperation",
                               "BinaryOperation",
                               "FunctionCall",
                               "NewExpression",
                               "MemberAccess",
                               "IndexAccess",
                               "Identifier",
                               "ElementaryTypeNameExpression",
                               "Literal"};
    // Equality works in both directions: a kind that is no longer written fails, and so does one
    // that is not in the list.
    EXPECT_EQ(kinds, expected);
}

TEST(ASTJsonConverter, declarationsAndCalls)
{
    auto compiler = analysed({{"a.cvl", c_everything}, {"b.cvl", c_library}});
    Json::Value tree = treeOf(*compiler, "a.cvl", false);
    // Returns the first node of the kind with that name; names such as "a" occur several times, so
    // it suits only names that are unique within their kind. A miss is recorded as a failure and
    // gives null, which lets the following checks run on.
    auto byName = [&](string const& _kind, string const& _name)
    {
        for (auto const& node : nodesOfKind(tree, _kind))
            if (node["name"] == _name)
                return node;
        ADD_FAILURE() << _kind << " " << _name;
        return Json::Value();
    };

    // Only event parameters carry "indexed", and then always.
    for (auto const& node : nodesOfKind(tree, "VariableDeclaration"))
        EXPECT_EQ(node.isMember("indexed"), node["scope"] == byName("EventDefinition", "Ev")["id"]) << node["name"];
    // The event node holds a ParameterList under "parameters", and that list holds its entries
    // under a member of the same name, hence the double lookup.
    Json::Value eventParameters = byName("EventDefinition", "Ev")["parameters"]["parameters"];
    EXPECT_EQ(eventParameters[0u]["indexed"], true);
    EXPECT_EQ(eventParameters[1u]["indexed"], false);

    // h is declared without a body, so its body is null and it counts as not implemented; "view"
    // also sets the older constant flag.
    Json::Value h = byName("FunctionDefinition", "h");
    EXPECT_EQ(h["body"], Json::Value());
    EXPECT_EQ(h["implemented"], false);
    EXPECT_EQ(h["isDeclaredConst"], true);
    EXPECT_EQ(h["stateMutability"], "view");

    Json::Value c = byName("ContractDefinition", "C");
    Json::Value base = byName("ContractDefinition", "Base");
    // The linearization starts with the contract itself: for C it is C, then Base. The line break
    // that toStyledString appends is mere white space to the parser.
    EXPECT_EQ(c["linearizedBaseContracts"], parsed("[" + c["id"].toStyledString() + "," + base["id"].toStyledString() + "]"));
    EXPECT_EQ(c["contractDependencies"], parsed("[" + base["id"].toStyledString() + "]"));
    // "is Base" has no parentheses, and this is written as null, not as an empty list.
    EXPECT_EQ(nodesOfKind(tree, "InheritanceSpecifier").at(0)["arguments"], Json::Value());
    EXPECT_EQ(nodesOfKind(tree, "ModifierInvocation").at(0)["arguments"].size(), 1u);
    // The type name is kept as written: "uint" here, although type descriptions say "uint256".
    EXPECT_EQ(nodesOfKind(tree, "UsingForDirective").at(0)["typeName"]["name"], "uint");

    // Selective import: the alias, and the imported unit's id.
    vector<Json::Value> imports = nodesOfKind(tree, "ImportDirective");
    // ASSERT is needed because the lines below index a vector, where an element out of range is
    // undefined behaviour.
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(imports[0]["unitAlias"], "B");
    // An import of the whole unit has an empty list of symbol aliases, not null.
    EXPECT_EQ(imports[0]["symbolAliases"], Json::Value(Json::arrayValue));
    EXPECT_EQ(imports[1]["unitAlias"], "");
    EXPECT_EQ(imports[1]["symbolAliases"].size(), 1u);
    EXPECT_EQ(imports[1]["symbolAliases"][0u]["local"], "M");
    // The id is taken from a tree of the same compiler, as ids can only be matched within one
    // analysis.
    EXPECT_EQ(imports[1]["sourceUnit"], treeOf(*compiler, "b.cvl", false)["id"]);
    EXPECT_EQ(imports[1]["absolutePath"], "b.cvl");

    // Literals: unit, string bytes as hex, and a location in source 1 ("a.cvl" sorts first: index 0).
    bool sawPim = false;
    bool sawString = false;
    for (auto const& literal : nodesOfKind(tree, "Literal"))
    {
        // The source has one literal with a unit, "1 pim". The value stays "1", so the unit is not
        // multiplied in.
        if (literal["subdenomination"] == "pim")
            sawPim = literal["value"] == "1" && literal["kind"] == "number";
        else
            EXPECT_EQ(literal["subdenomination"], Json::Value());
        if (literal["kind"] == "string")
        {
            sawString = true;
            EXPECT_EQ(literal["value"], "x");
            // The character x is byte 78 in hexadecimal.
            EXPECT_EQ(literal["hexValue"], "78");
            EXPECT_EQ(literal["src"], to_string(c_everything.find("\"x\"")) + ":3:0");
        }
    }
    // Without these flags the loop would also pass if no such literal were found.
    EXPECT_TRUE(sawPim);
    EXPECT_TRUE(sawString);

    set<string> callKinds;
    for (auto const& call : nodesOfKind(tree, "FunctionCall"))
    {
        callKinds.insert(call["kind"].asString());
        EXPECT_EQ(call["names"], Json::Value(Json::arrayValue));
    }
    // The conversion comes from uint(a); calls such as require, a.id() and the emitted event are
    // all plain function calls.
    EXPECT_EQ(callKinds, (set<string>{"functionCall", "typeConversion"}));

    // A tuple declaration with a hole: the hole is null in both lists.
    for (auto const& statement : nodesOfKind(tree, "VariableDeclarationStatement"))
        if (statement["declarations"].size() == 2)
        {
            // The statement is "(uint p, ) = (a, true)": entry 0 is p and entry 1 the hole. The
            // size check leaves out xs and i, which are declared alone.
            EXPECT_EQ(statement["declarations"][1u], Json::Value());
            EXPECT_EQ(statement["assignments"][1u], Json::Value());
            EXPECT_EQ(statement["assignments"][0u], statement["declarations"][0u]["id"]);
            EXPECT_EQ(statement["initialValue"]["nodeType"], "TupleExpression");
        }

    // Declarations show the short type, expressions the long one.
    Json::Value xs = byName("VariableDeclaration", "xs");
    EXPECT_EQ(xs["typeDescriptions"]["typeString"], "uint256[]");
    for (auto const& identifier : nodesOfKind(tree, "Identifier"))
    {
        if (identifier["name"] == "xs")
        {
            EXPECT_EQ(identifier["typeDescriptions"]["typeString"], "uint256[] memory");
        }
        // A called name knows the types of its arguments; any other has none.
        if (identifier["name"] == "require")
        {
            EXPECT_EQ(identifier["argumentTypes"][0u]["typeString"], "bool");
            // Both overloads of require are listed, although the argument type already settles
            // which one is called.
            EXPECT_EQ(identifier["overloadedDeclarations"].size(), 2u);
        }
        else if (identifier["name"] == "a")
        {
            EXPECT_EQ(identifier["argumentTypes"], Json::Value());
        }
        EXPECT_FALSE(identifier.isMember("isPure"));
    }
    EXPECT_EQ(nodesOfKind(tree, "MemberAccess").at(0)["memberName"], "id");
}

TEST(ASTJsonConverter, legacyPlacesOfValues)
{
    auto compiler = analysed({{"a.cvl", c_everything}, {"b.cvl", c_library}});
    Json::Value tree = treeOf(*compiler, "a.cvl", true);
    // A node without attributes gives null, on which further lookups give null as well. Each call
    // returns a new copy, so a lookup that inserts a missing member never changes the tree.
    auto attributesOf = [](Json::Value const& _node) { return _node.get("attributes", Json::Value()); };

    for (string kind : {"PlaceholderStatement", "Continue", "Break"})
    {
        Json::Value node = nodesOfKind(tree, kind, true).at(0);
        // These statements have neither values nor child nodes, and both members are left out, not
        // written empty.
        EXPECT_FALSE(node.isMember("attributes")) << kind;
        EXPECT_FALSE(node.isMember("children")) << kind;
    }
    Json::Value throwNode = nodesOfKind(tree, "Throw", true).at(0);
    // Unlike the three kinds above, a throw statement does get an empty list of children.
    EXPECT_EQ(throwNode["children"], Json::Value(Json::arrayValue));
    EXPECT_FALSE(throwNode.isMember("attributes"));

    for (auto const& function : nodesOfKind(tree, "FunctionDefinition", true))
        if (attributesOf(function)["name"] == "h")
        {
            EXPECT_EQ(attributesOf(function)["body"], Json::Value());
            // Looking up an absent member gives null too, so the check above cannot tell a null
            // body from a missing one; this one can.
            EXPECT_TRUE(attributesOf(function).isMember("body"));
            EXPECT_EQ(attributesOf(function)["constant"], true);
            // Two parameter lists; no body.
            EXPECT_EQ(function["children"].size(), 2u);
        }

    for (auto const& statement : nodesOfKind(tree, "VariableDeclarationStatement", true))
        if (attributesOf(statement)["assignments"].size() == 2)
        {
            // In this form the declarations become children and only the ids remain as attributes.
            EXPECT_FALSE(attributesOf(statement).isMember("declarations"));
            // The hole produces no child: of two declared places only p remains, followed by the
            // initial value. The null in "assignments" is what still shows where the hole was.
            ASSERT_EQ(statement["children"].size(), 2u);
            EXPECT_EQ(statement["children"][0u]["name"], "VariableDeclaration");
            EXPECT_EQ(statement["children"][1u]["name"], "TupleExpression");
            EXPECT_EQ(attributesOf(statement)["assignments"][1u], Json::Value());
        }

    for (auto const& identifier : nodesOfKind(tree, "Identifier", true))
    {
        Json::Value attributes = attributesOf(identifier);
        // The identifier's text is found under "value", because "name" is the node's kind here.
        EXPECT_TRUE(attributes["value"].isString());
        if (attributes["value"] != "require")
        {
            // A name without overloads has an empty list, not null.
            EXPECT_EQ(attributes["overloadedDeclarations"], Json::Value(Json::arrayValue));
        }
        EXPECT_TRUE(attributes["type"].isString());
        EXPECT_FALSE(attributes.isMember("typeDescriptions"));
    }
    EXPECT_EQ(attributesOf(nodesOfKind(tree, "MemberAccess", true).at(0))["member_name"], "id");
    bool sawConversion = false;
    for (auto const& call : nodesOfKind(tree, "FunctionCall", true))
    {
        // The kind of call is spread over two flags in this form, one for conversions and one for
        // struct constructors; the source constructs no struct.
        EXPECT_FALSE(attributesOf(call).isMember("kind"));
        EXPECT_EQ(attributesOf(call)["isStructConstructorCall"], false);
        sawConversion = sawConversion || attributesOf(call)["type_conversion"] == true;
    }
    EXPECT_TRUE(sawConversion);
    for (auto const& literal : nodesOfKind(tree, "Literal", true))
    {
        if (attributesOf(literal)["token"] == "string")
        {
            EXPECT_EQ(attributesOf(literal)["hexvalue"], "78");
        }
    }
    vector<Json::Value> imports = nodesOfKind(tree, "ImportDirective", true);
    // The key is spelled with a capital letter in this form, and the imported unit's id is stored
    // as a number.
    EXPECT_TRUE(attributesOf(imports.at(1))["SourceUnit"].isInt());
    EXPECT_FALSE(attributesOf(imports.at(1)).isMember("sourceUnit"));

    // Converting again with the same converter gives the same tree, in both forms.
    for (bool legacy : {false, true})
    {
        ASTJsonConverter converter(legacy, compiler->sourceIndices());
        // Kept as a separate value, so that the second conversion cannot alter what it is compared
        // with.
        Json::Value first = converter.toJson(compiler->ast("a.cvl"));
        EXPECT_EQ(converter.toJson(compiler->ast("a.cvl")), first);
    }
}

// A parameter called "name" makes an external reference look like a legacy node, whose kind is
// also keyed "name". The reference must stay an attribute and not turn into a child.
TEST(ASTJsonConverter, assemblyReferenceNamedName)
{
    string const source = c_pragma + "contract C { function f(uint name) public pure { assembly { pop(name) } } }";
    auto compiler = analysed({{"a.cvl", source}});
    Json::Value compact = treeOf(*compiler, "a.cvl", false);
    // The parameter is the only variable in the source, so the first match is the right one.
    Json::Value parameter = nodesOfKind(compact, "VariableDeclaration").at(0);
    Json::Value assembly = nodesOfKind(compact, "InlineAssembly").at(0);
    Json::Value reference(Json::objectValue);
    reference["declaration"] = parameter["id"];
    reference["isOffset"] = false;
    reference["isSlot"] = false;
    // Searching for "name) }" skips the parameter list, where the closing parenthesis is followed
    // by "public", and finds the use inside pop.
    reference["src"] = to_string(source.find("name) }")) + ":4:0";
    // JSON values of different number types do not compare equal, so a plain 1, which is signed,
    // would fail here.
    reference["valueSize"] = Json::UInt64(1);
    Json::Value references(Json::arrayValue);
    // Each reference is an object with a single member, keyed by the identifier's text.
    references.append(Json::Value(Json::objectValue))["name"] = reference;
    EXPECT_EQ(assembly["externalReferences"], references);
    // The assembly is printed afresh with its own line breaks and indentation, not copied from the
    // source, where it is on one line.
    EXPECT_EQ(assembly["operations"], "{\n    pop(name)\n}");

    Json::Value legacy = nodesOfKind(treeOf(*compiler, "a.cvl", true), "InlineAssembly", true).at(0);
    EXPECT_EQ(legacy["children"], Json::Value(Json::arrayValue));
    EXPECT_EQ(legacy["attributes"]["externalReferences"], assembly["externalReferences"]);
    EXPECT_EQ(legacy["attributes"]["operations"], assembly["operations"]);
}

TEST(ASTJsonConverter, sourceLocationsAndEnumerationTexts)
{
    // The indices are given by hand, which makes these checks independent of any analysis.
    ASTJsonConverter converter(false, {{"a.cvl", 0}, {"b.cvl", 1}});
    auto name = make_shared<string const>("b.cvl");
    // The second number is a length: 155 - 35 = 120.
    EXPECT_EQ(converter.sourceLocationToString(SourceLocation(35, 155, name)), "35:120:1");
    // An unknown end gives the length -1; the plain difference would be -13.
    EXPECT_EQ(converter.sourceLocationToString(SourceLocation(12, -1, name)), "12:-1:1");
    // A source missing from the indices only changes the last number to -1; start and length are
    // still written. A null source name does the same.
    EXPECT_EQ(converter.sourceLocationToString(SourceLocation(3, 5, make_shared<string const>("c.cvl"))), "3:2:-1");
    EXPECT_EQ(converter.sourceLocationToString(SourceLocation(3, 5, nullptr)), "3:2:-1");
    EXPECT_EQ(converter.sourceLocationToString(SourceLocation()), "-1:-1:-1");

    // Three kinds of nothing are told apart: a null type is an object with null members, a null
    // list is null, and an empty list is an empty array.
    EXPECT_EQ(ASTJsonConverter::typePointerToJson(TypePointer()), parsed(R"({"typeIdentifier": null, "typeString": null})"));
    EXPECT_EQ(ASTJsonConverter::typePointerToJson(shared_ptr<TypePointers>()), Json::Value());
    EXPECT_EQ(ASTJsonConverter::typePointerToJson(make_shared<TypePointers>()), Json::Value(Json::arrayValue));
    // Values that have no text raise an internal error, so a caller never gets an invented name
    // for them.
    EXPECT_THROW(ASTJsonConverter::functionCallKind(FunctionCallKind::Unset), InternalCompilerError);
    EXPECT_THROW(ASTJsonConverter::literalTokenKind(Token::Add), InternalCompilerError);
    EXPECT_EQ(ASTJsonConverter::location(VariableDeclaration::Location::Memory), "memory");
    EXPECT_EQ(ASTJsonConverter::contractKind(ContractDefinition::ContractKind::Library), "library");
}

TEST(ASTJsonConverter, legacyEmptyLists)
{
    string const source = "contract C { function f() public pure {} }";
    auto compiler = analysed({{"a.cvl", source}});
    Json::Value tree = treeOf(*compiler, "a.cvl", true);
    Json::Value function = nodesOfKind(tree, "FunctionDefinition", true).at(0);
    // The children are the parameters, the return parameters and the body; the return list is
    // present even when nothing is returned.
    ASSERT_EQ(function["children"].size(), 3u);
    Json::Value const& parameters = function["children"][0u];
    Json::Value const& body = function["children"][2u];
    // The id is copied from the tree itself, so the shape is checked without fixing how nodes are
    // numbered. The empty list appears twice: by its own name in the attributes, and as empty
    // children.
    EXPECT_EQ(parameters, parsed(R"({"attributes": {"parameters": []}, "children": [], "id": )" +
                                 parameters["id"].toStyledString() + R"(, "name": "ParameterList", "src": "23:2:0"})"));
    EXPECT_EQ(body, parsed(R"({"attributes": {"statements": []}, "children": [], "id": )" + body["id"].toStyledString() +
                           R"(, "name": "Block", "src": "38:2:0"})"));
    EXPECT_EQ(function["attributes"]["modifiers"], Json::Value(Json::arrayValue));
    EXPECT_EQ(function["attributes"]["isConstructor"], false);
    // A function that overrides nothing keeps the member, with a null value.
    EXPECT_EQ(function["attributes"]["superFunction"], Json::Value());
    EXPECT_EQ(function["attributes"]["visibility"], "public");
    EXPECT_EQ(function["attributes"]["stateMutability"], "pure");
}

} // namespace dev::corvel::test
