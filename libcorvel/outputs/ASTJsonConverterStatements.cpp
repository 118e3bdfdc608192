// Statements and expressions.

#include <libcorvel/outputs/ASTJsonConverter.h>

#include <libcorvel/ast/types/Type.h>

#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmPrinter.h>

#include <libcore/CommonData.h>
#include <libcore/Exceptions.h>
#include <libcore/UTF8.h>

using namespace std;

namespace dev::corvel
{

bool ASTJsonConverter::visit(InlineAssembly const& _node)
{
    Json::Value externalReferences(Json::arrayValue);
    // References without an identifier are skipped, since the name used as the key below is read
    // through that pointer.
    for (auto const& reference : _node.annotation().externalReferences)
        if (reference.first)
        {
            // One single-member object per reference, gathered in an array. With one shared
            // object, a second use of x would overwrite the first; this way two uses give two
            // entries.
            Json::Value entry(Json::objectValue);
            entry[reference.first->name] = inlineAssemblyIdentifierToJson(reference);
            externalReferences.append(std::move(entry));
        }
    Attributes attributes;
    // The assembly code goes out as printed text in a single string. Its inner parts do not become
    // nodes and have no ids.
    attributes.emplace_back("operations", assembly::AsmPrinter()(_node.operations()));
    attributes.emplace_back("externalReferences", std::move(externalReferences));
    setJsonNode(_node, "InlineAssembly", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Block const& _node)
{
    Attributes attributes;
    // Statements keep their source order, and an empty block gives an empty array.
    attributes.emplace_back("statements", toJson(_node.statements()));
    setJsonNode(_node, "Block", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(PlaceholderStatement const& _node)
{
    // No attributes of its own. Naming the vector type picks that overload of setJsonNode plainly;
    // the same form serves the other bare statements below.
    setJsonNode(_node, "PlaceholderStatement", Attributes());
    return false;
}

bool ASTJsonConverter::visit(IfStatement const& _node)
{
    Attributes attributes;
    attributes.emplace_back("condition", toJson(_node.condition()));
    attributes.emplace_back("trueBody", toJson(_node.trueStatement()));
    // Null when there is no else branch. An else followed by another if simply nests a second
    // IfStatement here.
    attributes.emplace_back("falseBody", toJsonOrNull(_node.falseStatement()));
    setJsonNode(_node, "IfStatement", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(WhileStatement const& _node)
{
    Attributes attributes;
    attributes.emplace_back("condition", toJson(_node.condition()));
    attributes.emplace_back("body", toJson(_node.body()));
    // One node class covers both loops, so the node type is the sole sign of whether the body runs
    // before the first test. The condition is listed first in either case.
    setJsonNode(_node, _node.isDoWhile() ? "DoWhileStatement" : "WhileStatement", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ForStatement const& _node)
{
    Attributes attributes;
    // Each of the three parts of the loop head may be left out: an endless loop with an empty head
    // gives three nulls, and just the body is required.
    attributes.emplace_back("initializationExpression", toJsonOrNull(_node.initializationExpression()));
    attributes.emplace_back("condition", toJsonOrNull(_node.condition()));
    attributes.emplace_back("loopExpression", toJsonOrNull(_node.loopExpression()));
    attributes.emplace_back("body", toJson(_node.body()));
    setJsonNode(_node, "ForStatement", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Continue const& _node)
{
    setJsonNode(_node, "Continue", Attributes());
    return false;
}

bool ASTJsonConverter::visit(Break const& _node)
{
    setJsonNode(_node, "Break", Attributes());
    return false;
}

bool ASTJsonConverter::visit(Return const& _node)
{
    Attributes attributes;
    // A bare return gives null here.
    attributes.emplace_back("expression", toJsonOrNull(_node.expression()));
    // Id of the parameter list that the returned values belong to. That list is nested under its
    // function, so it is linked and not repeated.
    attributes.emplace_back("functionReturnParameters", idOrNull(_node.annotation().functionReturnParameters));
    setJsonNode(_node, "Return", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Throw const& _node)
{
    setJsonNode(_node, "Throw", Attributes());
    return false;
}

bool ASTJsonConverter::visit(EmitStatement const& _node)
{
    Attributes attributes;
    // The call is an ordinary FunctionCall node, so the event and its arguments are found one
    // level down.
    attributes.emplace_back("eventCall", toJson(_node.eventCall()));
    setJsonNode(_node, "EmitStatement", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(VariableDeclarationStatement const& _node)
{
    Json::Value assignments(Json::arrayValue);
    // Null entries are kept, because the position tells which value goes where: declarations 7 and
    // 9 with a gap between them give [7, null, 9]. Dropping the gap would pair 9 with the wrong
    // value. This is why getContainerIds, which rejects null, is not used.
    for (auto const* variable : _node.annotation().assignments)
        assignments.append(idOrNull(variable));
    Attributes attributes;
    attributes.emplace_back("assignments", std::move(assignments));
    attributes.emplace_back("declarations", toJson(_node.declarations()));
    // Null for a declaration without a value.
    attributes.emplace_back("initialValue", toJsonOrNull(_node.initialValue()));
    setJsonNode(_node, "VariableDeclarationStatement", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ExpressionStatement const& _node)
{
    Attributes attributes;
    attributes.emplace_back("expression", toJson(_node.expression()));
    setJsonNode(_node, "ExpressionStatement", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Conditional const& _node)
{
    Attributes attributes;
    attributes.emplace_back("condition", toJson(_node.condition()));
    attributes.emplace_back("trueExpression", toJson(_node.trueExpression()));
    attributes.emplace_back("falseExpression", toJson(_node.falseExpression()));
    // Expression visits add the shared expression attributes after their own and before
    // setJsonNode, which takes the list over.
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "Conditional", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Assignment const& _node)
{
    Attributes attributes;
    // The whole operator token, so a compound assignment shows as += and is not split into an
    // addition and an assignment.
    attributes.emplace_back("operator", Token::toString(_node.assignmentOperator()));
    attributes.emplace_back("leftHandSide", toJson(_node.leftHandSide()));
    attributes.emplace_back("rightHandSide", toJson(_node.rightHandSide()));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "Assignment", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(TupleExpression const& _node)
{
    Attributes attributes;
    // Tuples and inline arrays share this node class, and this flag alone separates them.
    attributes.emplace_back("isInlineArray", _node.isInlineArray());
    // Left-out components are null pointers and become null: (a, , b) gives a node, null and a
    // node, so the third component stays third.
    attributes.emplace_back("components", toJson(_node.components()));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "TupleExpression", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(UnaryOperation const& _node)
{
    Attributes attributes;
    // Needed to tell ++x from x++, whose operator and operand are the same.
    attributes.emplace_back("prefix", _node.isPrefixOperation());
    attributes.emplace_back("operator", Token::toString(_node.getOperator()));
    attributes.emplace_back("subExpression", toJson(_node.subExpression()));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "UnaryOperation", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(BinaryOperation const& _node)
{
    Attributes attributes;
    attributes.emplace_back("operator", Token::toString(_node.getOperator()));
    attributes.emplace_back("leftExpression", toJson(_node.leftExpression()));
    attributes.emplace_back("rightExpression", toJson(_node.rightExpression()));
    // A type and not a node, so it goes through typePointerToJson and has no id. It is separate
    // from the type of the expression itself: comparing two integers has an integer common type
    // but a boolean result.
    attributes.emplace_back("commonType", typePointerToJson(_node.annotation().commonType));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "BinaryOperation", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(FunctionCall const& _node)
{
    // Stays empty for a call with positional arguments. Each name is dereferenced, so the list
    // must not hold null pointers.
    Json::Value names(Json::arrayValue);
    for (auto const& name : _node.names())
        names.append(*name);
    Attributes attributes;
    attributes.emplace_back("expression", toJson(_node.expression()));
    attributes.emplace_back("names", std::move(names));
    attributes.emplace_back("arguments", toJson(_node.arguments()));
    // Calls, type conversions and struct constructions share one node class; the annotation says
    // which one this is, so analysis has to come first.
    FunctionCallKind kind = _node.annotation().kind;
    // The legacy form spells the kind as two flags. A type conversion gives false and true, a
    // struct construction true and false, and an ordinary call false twice.
    if (m_legacy)
    {
        attributes.emplace_back("isStructConstructorCall", kind == FunctionCallKind::StructConstructorCall);
        attributes.emplace_back("type_conversion", kind == FunctionCallKind::TypeConversion);
    }
    else
        attributes.emplace_back("kind", functionCallKind(kind));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "FunctionCall", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(NewExpression const& _node)
{
    Attributes attributes;
    // Just the type: constructor arguments belong to the FunctionCall node around this one.
    attributes.emplace_back("typeName", toJson(_node.typeName()));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "NewExpression", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(MemberAccess const& _node)
{
    Attributes attributes;
    attributes.emplace_back(m_legacy ? "member_name" : "memberName", _node.memberName());
    attributes.emplace_back("expression", toJson(_node.expression()));
    // Null when the member does not come from a declaration in the tree.
    attributes.emplace_back("referencedDeclaration", idOrNull(_node.annotation().referencedDeclaration));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "MemberAccess", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(IndexAccess const& _node)
{
    Attributes attributes;
    attributes.emplace_back("baseExpression", toJson(_node.baseExpression()));
    // May be absent, as in an array type written as an expression with empty brackets; it is then
    // null.
    attributes.emplace_back("indexExpression", toJsonOrNull(_node.indexExpression()));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "IndexAccess", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Identifier const& _node)
{
    auto const& annotation = _node.annotation();
    Attributes attributes;
    attributes.emplace_back(m_legacy ? "value" : "name", _node.name());
    attributes.emplace_back("referencedDeclaration", idOrNull(annotation.referencedDeclaration));
    // The candidates the name could have meant, next to the one chosen above. They are linked by
    // id, and a null among them fails the assertion.
    attributes.emplace_back("overloadedDeclarations", getContainerIds(annotation.overloadedDeclarations));
    attributes.emplace_back("typeDescriptions", typeDescriptions(annotation.type));
    // Types of the arguments when the name is being called, which is what selects among overloads.
    attributes.emplace_back("argumentTypes", typePointerToJson(annotation.argumentTypes));
    setJsonNode(_node, "Identifier", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(ElementaryTypeNameExpression const& _node)
{
    Attributes attributes;
    // The legacy form uses the same name, "value", as it does for an Identifier, so there the node
    // type must be checked to know which one it is.
    attributes.emplace_back(m_legacy ? "value" : "typeName", _node.typeName().toString());
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "ElementaryTypeNameExpression", std::move(attributes));
    return false;
}

bool ASTJsonConverter::visit(Literal const& _node)
{
    // A number literal stays text as well, so a large one loses no digits. A string literal may
    // hold arbitrary bytes, but JSON text must be valid UTF-8, so the value becomes null when the
    // check fails.
    Json::Value value(_node.value());
    if (!validateUTF8(_node.value()))
        value = Json::Value();
    Literal::SubDenomination subdenomination = _node.subDenomination();
    Attributes attributes;
    attributes.emplace_back(m_legacy ? "token" : "kind", literalTokenKind(_node.token()));
    attributes.emplace_back("value", std::move(value));
    // Written in both cases, so the bytes can be recovered when the value is null. A literal ab
    // gives 6162.
    attributes.emplace_back(m_legacy ? "hexvalue" : "hexValue", toHex(_node.value()));
    // None is sorted out first and gives null, as it has no unit to name. The cast relies on the
    // other enumerators having the same numeric values as their tokens; adding one that does not
    // would print the wrong word.
    attributes.emplace_back("subdenomination", subdenomination == Literal::SubDenomination::None
                                                   ? Json::Value()
                                                   : Json::Value(Token::toString(static_cast<Token::Value>(subdenomination))));
    appendExpressionAttributes(attributes, _node.annotation());
    setJsonNode(_node, "Literal", std::move(attributes));
    return false;
}

} // namespace dev::corvel
