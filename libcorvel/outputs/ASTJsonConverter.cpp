/*
 * Builds the JSON form of a syntax tree, in a current layout with flat members or a legacy one
 * split into "children" and "attributes". `toJson` sends the converter through a node,
 * `setJsonNode` leaves the result in `m_currentValue`, and `toJson` moves it out. That member is
 * shared by the whole traversal, so the JSON of child nodes must be complete before `setJsonNode`
 * starts on their parent. The remaining helpers turn locations, types and enumerators into
 * attribute values.
 */
#include <libcorvel/outputs/ASTJsonConverter.h>

#include <libcorvel/ast/types/Type.h>

#include <libplix/inlineasm/AsmData.h>

#include <libcore/Exceptions.h>

#include <memory>
#include <set>

using namespace std;

namespace dev::corvel
{

namespace
{

/// Node kinds whose legacy form always carries "children", even an empty one.
bool alwaysHasChildren(string const& _nodeType)
{
    static set<string> const kinds{"VariableDeclaration", "ParameterList", "Block", "InlineAssembly", "Throw"};
    return kinds.count(_nodeType) > 0;
}

/// A legacy node frame: "name" holds the kind text and "id" the node id. Attribute objects such as the exported
/// symbols of a unit or the references of inline assembly may have a member "name", but never a string one beside
/// an integer "id", so they stay plain values.
bool isLegacyNode(Json::Value const& _value)
{
    return _value.isObject() && _value.isMember("name") && _value["name"].isString() && _value.isMember("id") &&
           _value["id"].isInt();
}

// Decides whether an attribute goes to "children" in the legacy layout. Null is tested first, so
// an absent child stays visible as a null attribute. Other arrays are judged by their first
// element alone.
bool isChildMaterial(string const& _key, Json::Value const& _value)
{
    if (_value.isNull())
        return false;
    // Chosen by key because the list may start with null, where a look at the first element would
    // fail: [null, node] still counts as children, and the null is dropped later.
    if (_key == "declarations")
        return true;
    if (isLegacyNode(_value))
        return true;
    return _value.isArray() && !_value.empty() && isLegacyNode(_value[0u]);
}

} // namespace

ASTJsonConverter::ASTJsonConverter(bool _legacy, map<string, unsigned> _sourceIndices)
    : m_legacy(_legacy)
    , m_sourceIndices(std::move(_sourceIndices))
{
}

// The result is moved out, so a second read of `m_currentValue` without another visit would not
// find it.
Json::Value ASTJsonConverter::toJson(ASTNode const& _node)
{
    _node.accept(*this);
    return std::move(m_currentValue);
}

void ASTJsonConverter::print(ostream& _stream, ASTNode const& _node)
{
    Json::StreamWriterBuilder builder;
    // `newStreamWriter` hands ownership to the caller, hence the `unique_ptr`.
    unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(toJson(_node), &_stream);
}

void ASTJsonConverter::setJsonNode(ASTNode const& _node, string const& _nodeType,
                                   initializer_list<Attributes::value_type>&& _attributes)
{
    // Moving out of an initializer list is not possible; the callers of this form pass small values only.
    setJsonNode(_node, _nodeType, Attributes(_attributes));
}

void ASTJsonConverter::setJsonNode(ASTNode const& _node, string const& _nodeType, Attributes&& _attributes)
{
    // Discards whatever the previous node left behind. The attributes are already finished values
    // by now, so nothing of a child is lost.
    m_currentValue = Json::Value(Json::objectValue);
    m_currentValue["id"] = nodeId(_node);
    m_currentValue["src"] = sourceLocationToString(_node.location());
    if (!m_legacy)
    {
        m_currentValue["nodeType"] = _nodeType;
        // Attributes land beside "id", "src" and "nodeType"; one with the same key would overwrite
        // them, and of two equal keys the later wins.
        for (auto& [key, value] : _attributes)
            m_currentValue[key] = std::move(value);
        return;
    }

    m_currentValue["name"] = _nodeType;
    if (alwaysHasChildren(_nodeType))
        m_currentValue["children"] = Json::Value(Json::arrayValue);
    Json::Value attributes(Json::objectValue);
    // Creates the array on first use, so a node without children has no such member unless its
    // kind is listed in `alwaysHasChildren`. Children keep the order of the attributes they came
    // from.
    auto children = [&]() -> Json::Value&
    {
        if (!m_currentValue.isMember("children"))
            m_currentValue["children"] = Json::Value(Json::arrayValue);
        return m_currentValue["children"];
    };
    for (auto& [key, value] : _attributes)
        if (isChildMaterial(key, value))
        {
            if (value.isObject())
                appendMove(children(), std::move(value));
            else
                for (auto& element : value)
                    if (!element.isNull())
                        appendMove(children(), std::move(element));
        }
        else if (key == "typeDescriptions")
            attributes["type"] = value["typeString"];
        else
            attributes[key] = std::move(value);
    // Left out entirely when every attribute became a child.
    if (!attributes.empty())
        m_currentValue["attributes"] = std::move(attributes);
}

// Gives "start:length:index". Start 10 and end 25 in the source with index 0 give "10:15:0"; an
// unknown source gives index -1, and a negative start or end gives length -1.
string ASTJsonConverter::sourceLocationToString(SourceLocation const& _location) const
{
    int sourceIndex = -1;
    if (_location.sourceName)
        if (auto it = m_sourceIndices.find(*_location.sourceName); it != m_sourceIndices.end())
            sourceIndex = static_cast<int>(it->second);
    int length = (_location.start >= 0 && _location.end >= 0) ? _location.end - _location.start : -1;
    return to_string(_location.start) + ":" + to_string(length) + ":" + to_string(sourceIndex);
}

void ASTJsonConverter::appendMove(Json::Value& _array, Json::Value&& _value)
{
    // JsonCpp would silently turn a null value into an array on append, which would hide a missing
    // initialisation.
    internalAssert(_array.isArray(), "");
    _array.append(std::move(_value));
}

string ASTJsonConverter::namePathToString(vector<ASTString> const& _path)
{
    string result;
    // Segments "L" and "S" give "L.S"; an empty path gives an empty string.
    for (auto const& segment : _path)
        result += (result.empty() ? "" : ".") + segment;
    return result;
}

// Without a type both members are still present, with null values, so readers find the same shape
// everywhere.
Json::Value ASTJsonConverter::typePointerToJson(TypePointer const& _type, bool _short)
{
    Json::Value description(Json::objectValue);
    description["typeIdentifier"] = _type ? Json::Value(_type->identifier()) : Json::Value();
    description["typeString"] = _type ? Json::Value(_type->toString(_short)) : Json::Value();
    return description;
}

Json::Value ASTJsonConverter::typeDescriptions(TypePointer const& _type, bool _short) const
{
    // The legacy layout keeps only "typeString" in `setJsonNode`, so the identifier is not
    // computed for it.
    if (!m_legacy)
        return typePointerToJson(_type, _short);
    Json::Value description(Json::objectValue);
    description["typeString"] = _type ? Json::Value(_type->toString(_short)) : Json::Value();
    return description;
}

Json::Value ASTJsonConverter::typePointerToJson(shared_ptr<TypePointers> const& _types)
{
    // Null means that no argument types were recorded; an existing but empty list gives []
    // instead.
    if (!_types)
        return Json::Value();
    Json::Value descriptions(Json::arrayValue);
    for (auto const& type : *_types)
        appendMove(descriptions, typePointerToJson(type));
    return descriptions;
}

// Appends to the caller's list, so these attributes follow those already in it.
void ASTJsonConverter::appendExpressionAttributes(Attributes& _attributes, ExpressionAnnotation const& _annotation) const
{
    _attributes.emplace_back("typeDescriptions", typeDescriptions(_annotation.type));
    _attributes.emplace_back("isConstant", _annotation.isConstant);
    _attributes.emplace_back("isPure", _annotation.isPure);
    _attributes.emplace_back("isLValue", _annotation.isLValue);
    _attributes.emplace_back("lValueRequested", _annotation.lValueRequested);
    _attributes.emplace_back("argumentTypes", typePointerToJson(_annotation.argumentTypes));
}

Json::Value ASTJsonConverter::inlineAssemblyIdentifierToJson(
    pair<assembly::Identifier const*, InlineAssemblyAnnotation::ExternalIdentifierInfo> const& _info) const
{
    // Has no "name" member, so `isLegacyNode` rejects it and a list of references stays an
    // attribute.
    Json::Value reference(Json::objectValue);
    reference["src"] = sourceLocationToString(_info.first->location);
    reference["declaration"] = idOrNull(_info.second.declaration);
    reference["isSlot"] = _info.second.isSlot;
    reference["isOffset"] = _info.second.isOffset;
    reference["valueSize"] = Json::Value::UInt64(_info.second.valueSize);
    return reference;
}

string ASTJsonConverter::location(VariableDeclaration::Location _location)
{
    switch (_location)
    {
    case VariableDeclaration::Location::Default:
        return "default";
    case VariableDeclaration::Location::Storage:
        return "storage";
    case VariableDeclaration::Location::Memory:
        return "memory";
    }
    internalAssert(false, "Unknown declaration location.");
    return {};
}

string ASTJsonConverter::contractKind(ContractDefinition::ContractKind _kind)
{
    switch (_kind)
    {
    case ContractDefinition::ContractKind::Interface:
        return "interface";
    case ContractDefinition::ContractKind::Contract:
        return "contract";
    case ContractDefinition::ContractKind::Library:
        return "library";
    }
    internalAssert(false, "Unknown kind of contract.");
    return {};
}

string ASTJsonConverter::functionCallKind(FunctionCallKind _kind)
{
    switch (_kind)
    {
    case FunctionCallKind::FunctionCall:
        return "functionCall";
    case FunctionCallKind::TypeConversion:
        return "typeConversion";
    case FunctionCallKind::StructConstructorCall:
        return "structConstructorCall";
    // A call whose kind was never determined falls through to the assertion, as its annotation is
    // incomplete.
    case FunctionCallKind::Unset:
        break;
    }
    internalAssert(false, "Unknown kind of function call.");
    return {};
}

string ASTJsonConverter::literalTokenKind(Token::Value _token)
{
    switch (_token)
    {
    // Both truth values share one kind, so the kind alone does not tell which was written.
    case Token::TrueLiteral:
    case Token::FalseLiteral:
        return "bool";
    case Token::Number:
        return "number";
    case Token::StringLiteral:
        return "string";
    default:
        internalAssert(false, "Unknown kind of literal token.");
    }
    return {};
}

void ASTJsonConverter::endVisit(EventDefinition const&)
{
    // The flag outlives a single visit; left set, it would still be true for nodes after the
    // event.
    m_inEvent = false;
}

} // namespace dev::corvel
