/*
 * Declares a const visitor that renders a syntax tree as indented text on a stream. A walk reaches
 * a node through the visit overload of its type, then its children, then the matching endVisit, so
 * the nesting depth in m_indentation can follow the tree. The callbacks receive nothing but the
 * node, which is why the stream, the source text, the gas map and the depth are members shared by
 * all of them. The private helpers write the lines of one node at the current depth.
 */
#pragma once

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/ASTVisitor.h>

#include <liborvixasm/gas/GasMeter.h>

#include <map>
#include <ostream>
#include <string>

namespace dev::corvel
{

/// Writes a syntax tree as indented text: one line per node in pre-order, then its type, its gas figure (when the
/// map has one) and its source excerpt (when the source text is known).
class ASTPrinter : public ASTConstVisitor
{
public:
    using GasMap = std::map<ASTNode const*, zol::GasMeter::GasConsumption>;

    /// The tree must outlive the printer; `_source` is empty or the text the tree was parsed from.
    ASTPrinter(ASTNode const& _ast, std::string const& _source = std::string(), GasMap const& _gasCosts = GasMap());

    // Start here rather than by passing the printer to a node's accept: the visit overloads have
    // no stream parameter and depend on m_ostream, which is null in a new printer.
    void print(std::ostream& _stream);

    // The result tells the walk whether to go on into the node's children. A node type without an
    // overload in this list gets the base class's handling, which cannot change the private
    // m_indentation. A new node type therefore needs an entry both here and in the endVisit list.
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

    // Each type with a visit overload has its endVisit here, which is the place to undo the level
    // that visit added. With one goDeeper and one goShallower per node, a Block holding a Return
    // holding a Literal takes the depth from 0 to 1, 2 and 3 and back to 0. If one half of a pair
    // is dropped, the lines of all later nodes are shifted.
    void endVisit(PragmaDirective const&) override;
    void endVisit(ImportDirective const&) override;
    void endVisit(ContractDefinition const&) override;
    void endVisit(InheritanceSpecifier const&) override;
    void endVisit(UsingForDirective const&) override;
    void endVisit(StructDefinition const&) override;
    void endVisit(EnumDefinition const&) override;
    void endVisit(EnumValue const&) override;
    void endVisit(ParameterList const&) override;
    void endVisit(FunctionDefinition const&) override;
    void endVisit(VariableDeclaration const&) override;
    void endVisit(ModifierDefinition const&) override;
    void endVisit(ModifierInvocation const&) override;
    void endVisit(EventDefinition const&) override;
    void endVisit(ElementaryTypeName const&) override;
    void endVisit(UserDefinedTypeName const&) override;
    void endVisit(FunctionTypeName const&) override;
    void endVisit(Mapping const&) override;
    void endVisit(ArrayTypeName const&) override;
    void endVisit(InlineAssembly const&) override;
    void endVisit(Block const&) override;
    void endVisit(PlaceholderStatement const&) override;
    void endVisit(IfStatement const&) override;
    void endVisit(WhileStatement const&) override;
    void endVisit(ForStatement const&) override;
    void endVisit(Continue const&) override;
    void endVisit(Break const&) override;
    void endVisit(Return const&) override;
    void endVisit(Throw const&) override;
    void endVisit(EmitStatement const&) override;
    void endVisit(VariableDeclarationStatement const&) override;
    void endVisit(ExpressionStatement const&) override;
    void endVisit(Conditional const&) override;
    void endVisit(Assignment const&) override;
    void endVisit(TupleExpression const&) override;
    void endVisit(UnaryOperation const&) override;
    void endVisit(BinaryOperation const&) override;
    void endVisit(FunctionCall const&) override;
    void endVisit(NewExpression const&) override;
    void endVisit(MemberAccess const&) override;
    void endVisit(IndexAccess const&) override;
    void endVisit(Identifier const&) override;
    void endVisit(ElementaryTypeNameExpression const&) override;
    void endVisit(Literal const&) override;

private:
    /// The kind line, then the gas and source lines.
    bool writeNode(ASTNode const& _node, std::string const& _line);
    /// The kind line, the type line, then the gas and source lines.
    bool writeExpression(Expression const& _node, std::string const& _line);
    // Needs m_source; when that is empty there is no text to take an excerpt from.
    void printSourcePart(ASTNode const& _node);
    void printType(Expression const& _expression);
    void writeTypeLine(TypePointer const& _type);
    // The result is the constant true, so a visit overload can end with a return of this call and
    // raise the depth and let the walk continue in one step.
    bool goDeeper()
    {
        m_indentation++;
        return true;
    }
    // Call it once for each earlier goDeeper. The counter has no lower limit here, so an extra
    // call would take it below zero.
    void goShallower() { m_indentation--; }
    std::string indentation() const;
    void writeLine(std::string const& _line);

    // Current nesting depth, 0 before the walk enters the first node.
    int m_indentation = 0;
    // Held by value, so the caller's string, or the temporary of the default argument, may go away
    // after construction.
    std::string m_source;
    // Not owned and not copied, unlike the source text and the gas map.
    ASTNode const* m_ast;
    // The keys are node addresses, so a figure is found only for the very tree it was computed on,
    // not for an equal tree parsed again.
    GasMap m_gasCosts;
    // Not owned; the stream has to stay alive while the tree is being walked.
    std::ostream* m_ostream = nullptr;
};

} // namespace dev::corvel
