/*
 * Turns a syntax tree into a Json::Value or prints it to a stream. A visit can answer no more than
 * a bool, so a node's JSON leaves it through setJsonNode, and a visit gets the JSON of its
 * children by calling toJson on them, which makes the conversion recursive over one converter
 * object. The mode and the event flag are members because visits further down the tree read them.
 * Children are nested whole, while links to declarations are written as ids, so a link back to an
 * enclosing node cannot make the output endless.
 */
#pragma once

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/ASTVisitor.h>

#include <libsource/Token.h>

#include <libcore/Assertions.h>
#include <libcore/SourceLocation.h>

#include <json/json.h>

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace dev::corvel
{

/// Writes an analysed syntax tree as JSON, either compact (every attribute a member of the node object) or legacy
/// ("attributes" for plain values, "children" for nodes). Visits answer false: the converter walks the tree itself.
class ASTJsonConverter : public ASTConstVisitor
{
public:
    using Attributes = std::vector<std::pair<std::string, Json::Value>>;

    // The mode holds for the whole tree, since visits at every depth read it when they choose
    // attribute names. Without a second argument the index map starts empty.
    ASTJsonConverter(bool _legacy, std::map<std::string, unsigned> _sourceIndices = std::map<std::string, unsigned>());

    // Not const, because visits change member state such as m_inEvent. Visits call it again for
    // nested nodes, so it has to be re-entrant.
    Json::Value toJson(ASTNode const& _node);
    /// Indented with tabs, members sorted by key.
    void print(std::ostream& _stream, ASTNode const& _node);

    // A null entry becomes JSON null and is not dropped, so positions survive: a node, a null
    // pointer and another node give three entries. An empty list gives [] and not null.
    template<class T>
    Json::Value toJson(std::vector<ASTPointer<T>> const& _nodes)
    {
        Json::Value result(Json::arrayValue);
        for (auto const& node : _nodes)
            result.append(node ? toJson(*node) : Json::Value());
        return result;
    }

    // Each override collects its attributes first, converting children on the way, and calls
    // setJsonNode once, as its last step before answering false.
    bool visit(SourceUnit const& _node) override;
    bool visit(PragmaDirective const& _node) override;
    bool visit(ImportDirective const& _node) override;
    bool visit(ContractDefinition const& _node) override;
    bool visit(InheritanceSpecifier const& _node) override;
    bool visit(UsingForDirective const& _node) override;
    bool visit(StructDefinition const& _node) override;
    bool visit(EnumDefinition const& _node) override;
    bool visit(EnumValue const& _node) override;
    bool visit(ParameterList const& _node) override;
    bool visit(FunctionDefinition const& _node) override;
    bool visit(VariableDeclaration const& _node) override;
    bool visit(ModifierDefinition const& _node) override;
    bool visit(ModifierInvocation const& _node) override;
    bool visit(EventDefinition const& _node) override;
    bool visit(ElementaryTypeName const& _node) override;
    bool visit(UserDefinedTypeName const& _node) override;
    bool visit(FunctionTypeName const& _node) override;
    bool visit(Mapping const& _node) override;
    bool visit(ArrayTypeName const& _node) override;
    bool visit(InlineAssembly const& _node) override;
    bool visit(Block const& _node) override;
    bool visit(PlaceholderStatement const& _node) override;
    bool visit(IfStatement const& _node) override;
    bool visit(WhileStatement const& _node) override;
    bool visit(ForStatement const& _node) override;
    bool visit(Continue const& _node) override;
    bool visit(Break const& _node) override;
    bool visit(Return const& _node) override;
    bool visit(Throw const& _node) override;
    bool visit(EmitStatement const& _node) override;
    bool visit(VariableDeclarationStatement const& _node) override;
    bool visit(ExpressionStatement const& _node) override;
    bool visit(Conditional const& _node) override;
    bool visit(Assignment const& _node) override;
    bool visit(TupleExpression const& _node) override;
    bool visit(UnaryOperation const& _node) override;
    bool visit(BinaryOperation const& _node) override;
    bool visit(FunctionCall const& _node) override;
    bool visit(NewExpression const& _node) override;
    bool visit(MemberAccess const& _node) override;
    bool visit(IndexAccess const& _node) override;
    bool visit(Identifier const& _node) override;
    bool visit(ElementaryTypeNameExpression const& _node) override;
    bool visit(Literal const& _node) override;

    // Counterpart of the visit that sets m_inEvent, which returns with the flag still set.
    void endVisit(EventDefinition const&) override;

    // Narrows the id to int, so ids are expected to stay within that range.
    static int nodeId(ASTNode const& _node) { return static_cast<int>(_node.id()); }
    // For links to other nodes: a missing link is written as null, so the attribute itself is
    // present either way.
    static Json::Value idOrNull(ASTNode const* _node) { return _node ? Json::Value(nodeId(*_node)) : Json::Value(); }
    static Json::Value typePointerToJson(TypePointer const& _type, bool _short = false);
    static Json::Value typePointerToJson(std::shared_ptr<TypePointers> const& _types);
    /// The "typeDescriptions" attribute of a node. The legacy form keeps only the type string, so its identifier,
    /// whose text holds every digit of a number constant, is not made for it.
    Json::Value typeDescriptions(TypePointer const& _type, bool _short = false) const;
    static std::string location(VariableDeclaration::Location _location);
    static std::string contractKind(ContractDefinition::ContractKind _kind);
    static std::string functionCallKind(FunctionCallKind _kind);
    static std::string literalTokenKind(Token::Value _token);

    std::string sourceLocationToString(SourceLocation const& _location) const;

private:
    // The elements of an initializer_list are const, so taking a value out of it copies. The
    // overload below receives a vector whose values can be moved, which matters when they hold
    // whole subtrees.
    void setJsonNode(ASTNode const& _node, std::string const& _nodeType,
                     std::initializer_list<Attributes::value_type>&& _attributes);
    void setJsonNode(ASTNode const& _node, std::string const& _nodeType, Attributes&& _attributes);
    // For optional children: writes the whole subtree where idOrNull would write just the id.
    Json::Value toJsonOrNull(ASTNode const* _node) { return _node ? toJson(*_node) : Json::Value(); }
    // Unlike toJson for a list, this does not accept a null element: the assertion fails. Ids
    // follow the iteration order of the container.
    template<class Container>
    static Json::Value getContainerIds(Container const& _container)
    {
        Json::Value ids(Json::arrayValue);
        for (auto const& element : _container)
        {
            internalAssert(element, "");
            ids.append(nodeId(*element));
        }
        return ids;
    }
    static void appendMove(Json::Value& _array, Json::Value&& _value);
    static std::string namePathToString(std::vector<ASTString> const& _path);
    // Called by expression visits after their own attributes. The visit of Identifier does not use
    // it and adds its type attributes itself.
    void appendExpressionAttributes(Attributes& _attributes, ExpressionAnnotation const& _annotation) const;
    Json::Value inlineAssemblyIdentifierToJson(
        std::pair<assembly::Identifier const*, InlineAssemblyAnnotation::ExternalIdentifierInfo> const& _info) const;

    // Selects attribute names, such as member_name or memberName, and in the visit of FunctionCall
    // also which attributes exist.
    bool m_legacy = false;
    // Read by the visit of VariableDeclaration, which adds "indexed" while it is set.
    bool m_inEvent = false;
    Json::Value m_currentValue;
    std::map<std::string, unsigned> m_sourceIndices;
};

} // namespace dev::corvel
