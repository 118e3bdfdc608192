// Source units, directives, declarations and type names.

#include <libcorvel/outputs/ASTJsonConverter.h>

#include <libcorvel/ast/types/Type.h>

#include <libcore/Exceptions.h>

using namespace std;

namespace dev::corvel
{

namespace
{

// Pure counts as well as View: a pure function gives true, a payable one false. Both the function
// and the function type visits use it for their constant flag, so the two agree.
bool isConstOrView(StateMutability _mutability)
{
    return _mutability == StateMutability::Pure || _mutability == StateMutability::View;
}

} // namespace

bool ASTJsonConverter::visit(SourceUnit const& _node)
{
    // Maps each name to an array of ids, as one name may stand for several declarations: a name
    // with declarations 5 and 9 is written as [5, 9].
    Json::Value exportedSymbols(Json::objectValue);
    for (auto const& [name, declarations] : _node.annotation().exportedSymbols)
        exportedSymbols[name] = getContainerIds(declarations);
    Attributes attributes;
    attributes.emplace_back("absolutePath", _node.annotation().path);
    attributes.emplace_back("exportedSymbols", std::move(exportedSymbols));
    // Converts the top-level nodes and, through their own visits, everything below them. This has
    // to be done before setJsonNode, which nested visits call too, so that the result of this node
    // is set last.
    attributes.emplace_back("nodes", toJson(_node.nodes()));
    setJsonNode(_node, "SourceUnit", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(PragmaDirective const& _node)
{
    // The pieces of the directive stay separate strings in source order; they are not joined into
    // one text.
    Json::Value literals(Json::arrayValue);
    for (auto const& literal : _node.literals())
        literals.append(literal);
    setJsonNode(_node, "PragmaDirective", {{"literals", std::move(literals)}});
    return false;
}

bool ASTJsonConverter::visit(ImportDirective const& _node)
{
    // The three links and paths come from the annotation or scope, so the import should be
    // resolved before conversion. An unresolved source unit pointer is written as null. The legacy
    // name of that link differs just in its capital S.
    Attributes attributes{{"file", _node.path()},
                          {"absolutePath", _node.annotation().absolutePath},
                          {m_legacy ? "SourceUnit" : "sourceUnit", idOrNull(_node.annotation().sourceUnit)},
                          {"scope", idOrNull(_node.scope())},
                          {"unitAlias", _node.name()}};
    // Built even when the import lists no symbols, in which case the attribute is an empty array.
    Json::Value symbolAliases(Json::arrayValue);
    for (auto const& [symbol, alias] : _node.symbolAliases())
    {
        // A symbol is required, whereas its alias below is optional.
        internalAssert(symbol, "");
        Json::Value entry(Json::objectValue);
        entry["foreign"] = nodeId(*symbol);
        // Both arms must be Json::Value for the conditional to compile. A symbol with id 12 and no
        // alias gives foreign 12 and local null, so a reader can tell that the symbol keeps its
        // own name.
        entry["local"] = alias ? Json::Value(*alias) : Json::Value();
        symbolAliases.append(std::move(entry));
    }
    attributes.emplace_back("symbolAliases", std::move(symbolAliases));
    setJsonNode(_node, "ImportDirective", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ContractDefinition const& _node)
{
    auto const& annotation = _node.annotation();
    Attributes attributes;
    attributes.emplace_back("name", _node.name());
    // A missing comment is written as null, which differs from a comment with empty text.
    attributes.emplace_back("documentation", _node.documentation() ? Json::Value(*_node.documentation()) : Json::Value());
    attributes.emplace_back("contractKind", contractKind(_node.contractKind()));
    // Derived, not stored: a contract counts as fully implemented when the annotation lists no
    // abstract function. The list must have been filled by then, since an empty one gives true.
    attributes.emplace_back("fullyImplemented", annotation.abstractFunctions.empty());
    // Ids in the order of the annotation's list. The direct bases below are different: they are
    // child nodes of this contract, carrying any constructor arguments, and so are nested whole.
    attributes.emplace_back("linearizedBaseContracts", getContainerIds(annotation.linearizedBaseContracts));
    attributes.emplace_back("baseContracts", toJson(_node.baseContracts()));
    attributes.emplace_back("contractDependencies", getContainerIds(annotation.contractDependencies));
    attributes.emplace_back("nodes", toJson(_node.subNodes()));
    // The scope encloses this node. Writing it as a node would lead back here and recurse without
    // end, hence the id.
    attributes.emplace_back("scope", idOrNull(_node.scope()));
    setJsonNode(_node, "ContractDefinition", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(InheritanceSpecifier const& _node)
{
    Attributes attributes;
    attributes.emplace_back("baseName", toJson(_node.name()));
    // A null argument list and an empty one are kept apart: the first gives null, the second [].
    // The test is also needed because the list is reached by dereferencing the pointer.
    attributes.emplace_back("arguments", _node.arguments() ? toJson(*_node.arguments()) : Json::Value());
    setJsonNode(_node, "InheritanceSpecifier", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(UsingForDirective const& _node)
{
    Attributes attributes;
    attributes.emplace_back("libraryName", toJson(_node.libraryName()));
    // The type may be absent, and is then null; the library name is a reference and is converted
    // without a test.
    attributes.emplace_back("typeName", toJsonOrNull(_node.typeName()));
    setJsonNode(_node, "UsingForDirective", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(StructDefinition const& _node)
{
    Attributes attributes;
    attributes.emplace_back("name", _node.name());
    attributes.emplace_back("visibility", Declaration::visibilityToString(_node.visibility()));
    // Taken from the annotation and not from the node, so it depends on analysis having run. The
    // plain name above comes straight from the source.
    attributes.emplace_back("canonicalName", _node.annotation().canonicalName);
    attributes.emplace_back("members", toJson(_node.members()));
    attributes.emplace_back("scope", idOrNull(_node.scope()));
    setJsonNode(_node, "StructDefinition", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(EnumDefinition const& _node)
{
    Attributes attributes;
    attributes.emplace_back("name", _node.name());
    attributes.emplace_back("canonicalName", _node.annotation().canonicalName);
    // The values are nested nodes with ids of their own, not bare strings. Unlike a struct, an
    // enum gets neither visibility nor scope here.
    attributes.emplace_back("members", toJson(_node.members()));
    setJsonNode(_node, "EnumDefinition", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(EnumValue const& _node)
{
    // A leaf with one short attribute, so the initializer_list form of setJsonNode is enough and
    // its copy costs little.
    setJsonNode(_node, "EnumValue", {{"name", _node.name()}});
    return false;
}

bool ASTJsonConverter::visit(ParameterList const& _node)
{
    Attributes attributes;
    // An empty list still yields a node with its own id and an empty array, which lets a return
    // statement refer to the list by id.
    attributes.emplace_back("parameters", toJson(_node.parameters()));
    setJsonNode(_node, "ParameterList", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(FunctionDefinition const& _node)
{
    Attributes attributes;
    attributes.emplace_back("name", _node.name());
    attributes.emplace_back("documentation", _node.documentation() ? Json::Value(*_node.documentation()) : Json::Value());
    // One value under a mode-dependent name. It is coarser than stateMutability below: pure and
    // view functions both give true here, and just the other attribute tells them apart.
    attributes.emplace_back(m_legacy ? "constant" : "isDeclaredConst", isConstOrView(_node.stateMutability()));
    attributes.emplace_back("payable", _node.isPayable());
    attributes.emplace_back("stateMutability", stateMutabilityToString(_node.stateMutability()));
    // Id of the function this one overrides, or null when the annotation has none.
    attributes.emplace_back("superFunction", idOrNull(_node.annotation().superFunction));
    attributes.emplace_back("visibility", Declaration::visibilityToString(_node.visibility()));
    attributes.emplace_back("parameters", toJson(_node.parameterList()));
    attributes.emplace_back("isConstructor", _node.isConstructor());
    // Dereferenced without a test, so a function needs a return parameter list even when it
    // returns nothing; that list is then simply empty.
    attributes.emplace_back("returnParameters", toJson(*_node.returnParameterList()));
    attributes.emplace_back("modifiers", toJson(_node.modifiers()));
    // The body is asked for after isImplemented has confirmed it. A function that is merely
    // declared gets a null body and implemented false.
    attributes.emplace_back("body", _node.isImplemented() ? toJson(_node.body()) : Json::Value());
    attributes.emplace_back("implemented", _node.isImplemented());
    attributes.emplace_back("scope", idOrNull(_node.scope()));
    setJsonNode(_node, "FunctionDefinition", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(VariableDeclaration const& _node)
{
    Attributes attributes;
    attributes.emplace_back("name", _node.name());
    // Null when the declaration has no written type; the type found by analysis still appears
    // under typeDescriptions.
    attributes.emplace_back("typeName", toJsonOrNull(_node.typeName()));
    attributes.emplace_back("constant", _node.isConstant());
    attributes.emplace_back("stateVariable", _node.isStateVariable());
    attributes.emplace_back("storageLocation", location(_node.referenceLocation()));
    attributes.emplace_back("visibility", Declaration::visibilityToString(_node.visibility()));
    // value() gives a smart pointer, hence get(). A declaration without an initial value gives
    // null.
    attributes.emplace_back("value", toJsonOrNull(_node.value().get()));
    attributes.emplace_back("scope", idOrNull(_node.scope()));
    // Declarations and type names ask for the short form by passing true, while the visit of
    // Identifier relies on the default of false.
    attributes.emplace_back("typeDescriptions", typeDescriptions(_node.annotation().type, true));
    // Outside events the attribute is left out altogether and not written as false, so readers
    // must allow for its absence.
    if (m_inEvent)
        attributes.emplace_back("indexed", _node.isIndexed());
    setJsonNode(_node, "VariableDeclaration", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ModifierDefinition const& _node)
{
    Attributes attributes;
    attributes.emplace_back("name", _node.name());
    attributes.emplace_back("documentation", _node.documentation() ? Json::Value(*_node.documentation()) : Json::Value());
    attributes.emplace_back("visibility", Declaration::visibilityToString(_node.visibility()));
    attributes.emplace_back("parameters", toJson(_node.parameterList()));
    // Converted without a test, unlike a function body: a modifier is expected to have one.
    attributes.emplace_back("body", toJson(_node.body()));
    setJsonNode(_node, "ModifierDefinition", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ModifierInvocation const& _node)
{
    Attributes attributes;
    // The name is an identifier node and is nested whole, so it carries its own link to the
    // declaration. The pointer must not be null.
    attributes.emplace_back("modifierName", toJson(*_node.name()));
    attributes.emplace_back("arguments", _node.arguments() ? toJson(*_node.arguments()) : Json::Value());
    setJsonNode(_node, "ModifierInvocation", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(EventDefinition const& _node)
{
    // Has to come before the parameters are converted below, because their visits read the flag to
    // decide on "indexed". It is not reset here, so it still holds when this method returns.
    m_inEvent = true;
    Attributes attributes;
    attributes.emplace_back("name", _node.name());
    attributes.emplace_back("documentation", _node.documentation() ? Json::Value(*_node.documentation()) : Json::Value());
    attributes.emplace_back("parameters", toJson(_node.parameterList()));
    attributes.emplace_back("anonymous", _node.isAnonymous());
    setJsonNode(_node, "EventDefinition", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ElementaryTypeName const& _node)
{
    Attributes attributes;
    // Written as text from the type token; such a type has no declaration to link to.
    attributes.emplace_back("name", _node.typeName().toString());
    attributes.emplace_back("typeDescriptions", typeDescriptions(_node.annotation().type, true));
    setJsonNode(_node, "ElementaryTypeName", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(UserDefinedTypeName const& _node)
{
    auto const& annotation = _node.annotation();
    Attributes attributes;
    // The path is joined into one string, while the link below identifies the declaration it was
    // resolved to. Two types with the same written name can therefore be told apart by id.
    attributes.emplace_back("name", namePathToString(_node.namePath()));
    attributes.emplace_back("referencedDeclaration", idOrNull(annotation.referencedDeclaration));
    attributes.emplace_back("contractScope", idOrNull(annotation.contractScope));
    attributes.emplace_back("typeDescriptions", typeDescriptions(annotation.type, true));
    setJsonNode(_node, "UserDefinedTypeName", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(FunctionTypeName const& _node)
{
    Attributes attributes;
    attributes.emplace_back("payable", _node.isPayable());
    attributes.emplace_back("visibility", Declaration::visibilityToString(_node.visibility()));
    attributes.emplace_back("stateMutability", stateMutabilityToString(_node.stateMutability()));
    // Same name switch and same rule as for a function definition, so both kinds of node can be
    // read alike.
    attributes.emplace_back(m_legacy ? "constant" : "isDeclaredConst", isConstOrView(_node.stateMutability()));
    // Both lists are dereferenced without a test, so a function type needs them even when they are
    // empty.
    attributes.emplace_back("parameterTypes", toJson(*_node.parameterTypeList()));
    attributes.emplace_back("returnParameterTypes", toJson(*_node.returnParameterTypeList()));
    attributes.emplace_back("typeDescriptions", typeDescriptions(_node.annotation().type, true));
    setJsonNode(_node, "FunctionTypeName", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Mapping const& _node)
{
    Attributes attributes;
    // Key and value types are both required children. A nested mapping appears as a further node
    // under valueType.
    attributes.emplace_back("keyType", toJson(_node.keyType()));
    attributes.emplace_back("valueType", toJson(_node.valueType()));
    attributes.emplace_back("typeDescriptions", typeDescriptions(_node.annotation().type, true));
    setJsonNode(_node, "Mapping", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ArrayTypeName const& _node)
{
    Attributes attributes;
    attributes.emplace_back("baseType", toJson(_node.baseType()));
    // The length is an expression node and not a number, so it is nested like any other child. An
    // array type without one, that is a dynamic array, gets null.
    attributes.emplace_back("length", toJsonOrNull(_node.length()));
    attributes.emplace_back("typeDescriptions", typeDescriptions(_node.annotation().type, true));
    setJsonNode(_node, "ArrayTypeName", std::move(attributes));
    return false;
}

} // namespace dev::corvel
