/*
 * Defines the two visitor interfaces that the accept methods of the tree call, and two ready-made
 * read-only visitors built on them. A node's accept calls the overload of visit for its class;
 * unless a pass overrides that overload, it forwards to visitNode, and endVisit forwards to
 * endVisitNode in the same way. A pass can therefore handle single classes, or every node in one
 * place, or mix the two. The ready-made visitors override just the two catch-all methods and hand
 * each node to callbacks. Visitors hold no link to the tree, so a traversal is started by calling
 * accept on a node.
 */
#pragma once

#include <libcorvel/ast/AST.h>

#include <functional>
#include <vector>

namespace dev::corvel
{

/// A pass that may change the tree. `accept` calls `visit` of the node's class, visits the children only when it
/// answered true, and always calls `endVisit`.
class ASTVisitor
{
public:
    // Virtual, so that a pass can be destroyed through a pointer to this base.
    virtual ~ASTVisitor() = default;

    // Overriding one overload takes that class out of visitNode's reach, unless the override calls
    // visitNode itself. An override also hides the other overloads of visit in the derived class
    // by the usual C++ lookup rule; calls made through this base, as in accept, still find them.
    virtual bool visit(SourceUnit& _node) { return visitNode(_node); }
    // For a node without children, such as this one, accept ignores the answer, so returning false
    // changes nothing.
    virtual bool visit(PragmaDirective& _node) { return visitNode(_node); }
    virtual bool visit(ImportDirective& _node) { return visitNode(_node); }
    // Answering false is the cheap way to skip a whole contract: neither its base specifiers nor
    // its members are visited, while the next contract in the source unit still is.
    virtual bool visit(ContractDefinition& _node) { return visitNode(_node); }
    virtual bool visit(InheritanceSpecifier& _node) { return visitNode(_node); }
    virtual bool visit(UsingForDirective& _node) { return visitNode(_node); }
    virtual bool visit(StructDefinition& _node) { return visitNode(_node); }
    virtual bool visit(EnumDefinition& _node) { return visitNode(_node); }
    virtual bool visit(EnumValue& _node) { return visitNode(_node); }
    virtual bool visit(ParameterList& _node) { return visitNode(_node); }
    // A pass that wants to handle the parts of a function in another order can call accept on them
    // from here and return false. Returning true after that would visit them a second time.
    virtual bool visit(FunctionDefinition& _node) { return visitNode(_node); }
    // Parameters arrive here as well as other variables, so an override meant for one kind has to
    // check which kind it was given.
    virtual bool visit(VariableDeclaration& _node) { return visitNode(_node); }
    virtual bool visit(ModifierDefinition& _node) { return visitNode(_node); }
    virtual bool visit(ModifierInvocation& _node) { return visitNode(_node); }
    virtual bool visit(EventDefinition& _node) { return visitNode(_node); }
    virtual bool visit(ElementaryTypeName& _node) { return visitNode(_node); }
    virtual bool visit(UserDefinedTypeName& _node) { return visitNode(_node); }
    virtual bool visit(FunctionTypeName& _node) { return visitNode(_node); }
    virtual bool visit(Mapping& _node) { return visitNode(_node); }
    virtual bool visit(ArrayTypeName& _node) { return visitNode(_node); }
    // The answer has no effect, since traversal does not enter the assembly.
    virtual bool visit(InlineAssembly& _node) { return visitNode(_node); }
    virtual bool visit(Block& _node) { return visitNode(_node); }
    virtual bool visit(PlaceholderStatement& _node) { return visitNode(_node); }
    virtual bool visit(IfStatement& _node) { return visitNode(_node); }
    // Loops that test before the body and do-while loops share this overload, so a pass for which
    // the difference matters must ask the node.
    virtual bool visit(WhileStatement& _node) { return visitNode(_node); }
    virtual bool visit(ForStatement& _node) { return visitNode(_node); }
    virtual bool visit(Continue& _node) { return visitNode(_node); }
    virtual bool visit(Break& _node) { return visitNode(_node); }
    virtual bool visit(Return& _node) { return visitNode(_node); }
    virtual bool visit(Throw& _node) { return visitNode(_node); }
    virtual bool visit(EmitStatement& _node) { return visitNode(_node); }
    // Holes in the declared list give no call, so the number of declarations visited can be
    // smaller than the number of places in the list.
    virtual bool visit(VariableDeclarationStatement& _node) { return visitNode(_node); }
    virtual bool visit(ExpressionStatement& _node) { return visitNode(_node); }
    virtual bool visit(Conditional& _node) { return visitNode(_node); }
    virtual bool visit(Assignment& _node) { return visitNode(_node); }
    // A pass that matches components to places must read them from the node here, since empty
    // places are skipped by the traversal.
    virtual bool visit(TupleExpression& _node) { return visitNode(_node); }
    virtual bool visit(UnaryOperation& _node) { return visitNode(_node); }
    virtual bool visit(BinaryOperation& _node) { return visitNode(_node); }
    // This runs before the called expression and the arguments are walked. Whatever depends on
    // results for them belongs in the matching endVisit.
    virtual bool visit(FunctionCall& _node) { return visitNode(_node); }
    virtual bool visit(NewExpression& _node) { return visitNode(_node); }
    virtual bool visit(MemberAccess& _node) { return visitNode(_node); }
    virtual bool visit(IndexAccess& _node) { return visitNode(_node); }
    // Names of members in a member access do not come here, since they are not nodes; an override
    // that collects names has to handle MemberAccess too.
    virtual bool visit(Identifier& _node) { return visitNode(_node); }
    virtual bool visit(ElementaryTypeNameExpression& _node) { return visitNode(_node); }
    virtual bool visit(Literal& _node) { return visitNode(_node); }

    // Called once a node's children are done, or right after visit when that answered false. An
    // override cannot tell the two cases apart from its argument, so a pass that returns false and
    // needs to know must remember it.
    virtual void endVisit(SourceUnit& _node) { endVisitNode(_node); }
    virtual void endVisit(PragmaDirective& _node) { endVisitNode(_node); }
    virtual void endVisit(ImportDirective& _node) { endVisitNode(_node); }
    // State that visit sets up for a contract can be cleared here, because the call also comes
    // when the members were skipped.
    virtual void endVisit(ContractDefinition& _node) { endVisitNode(_node); }
    virtual void endVisit(InheritanceSpecifier& _node) { endVisitNode(_node); }
    virtual void endVisit(UsingForDirective& _node) { endVisitNode(_node); }
    virtual void endVisit(StructDefinition& _node) { endVisitNode(_node); }
    virtual void endVisit(EnumDefinition& _node) { endVisitNode(_node); }
    virtual void endVisit(EnumValue& _node) { endVisitNode(_node); }
    virtual void endVisit(ParameterList& _node) { endVisitNode(_node); }
    // The parameters, modifier invocations and body that were visited have all had their own
    // endVisit by now, so results gathered from them are complete.
    virtual void endVisit(FunctionDefinition& _node) { endVisitNode(_node); }
    virtual void endVisit(VariableDeclaration& _node) { endVisitNode(_node); }
    virtual void endVisit(ModifierDefinition& _node) { endVisitNode(_node); }
    virtual void endVisit(ModifierInvocation& _node) { endVisitNode(_node); }
    virtual void endVisit(EventDefinition& _node) { endVisitNode(_node); }
    virtual void endVisit(ElementaryTypeName& _node) { endVisitNode(_node); }
    virtual void endVisit(UserDefinedTypeName& _node) { endVisitNode(_node); }
    virtual void endVisit(FunctionTypeName& _node) { endVisitNode(_node); }
    virtual void endVisit(Mapping& _node) { endVisitNode(_node); }
    virtual void endVisit(ArrayTypeName& _node) { endVisitNode(_node); }
    virtual void endVisit(InlineAssembly& _node) { endVisitNode(_node); }
    // Blocks end in the reverse of the order in which they began, so a stack of scopes that is
    // pushed in visit and popped here has the right scope on top.
    virtual void endVisit(Block& _node) { endVisitNode(_node); }
    virtual void endVisit(PlaceholderStatement& _node) { endVisitNode(_node); }
    virtual void endVisit(IfStatement& _node) { endVisitNode(_node); }
    virtual void endVisit(WhileStatement& _node) { endVisitNode(_node); }
    virtual void endVisit(ForStatement& _node) { endVisitNode(_node); }
    virtual void endVisit(Continue& _node) { endVisitNode(_node); }
    virtual void endVisit(Break& _node) { endVisitNode(_node); }
    virtual void endVisit(Return& _node) { endVisitNode(_node); }
    virtual void endVisit(Throw& _node) { endVisitNode(_node); }
    virtual void endVisit(EmitStatement& _node) { endVisitNode(_node); }
    virtual void endVisit(VariableDeclarationStatement& _node) { endVisitNode(_node); }
    virtual void endVisit(ExpressionStatement& _node) { endVisitNode(_node); }
    virtual void endVisit(Conditional& _node) { endVisitNode(_node); }
    virtual void endVisit(Assignment& _node) { endVisitNode(_node); }
    virtual void endVisit(TupleExpression& _node) { endVisitNode(_node); }
    virtual void endVisit(UnaryOperation& _node) { endVisitNode(_node); }
    // Both operands are finished here, which makes this the place for bottom-up work. In a + b * c
    // the product ends before the sum.
    virtual void endVisit(BinaryOperation& _node) { endVisitNode(_node); }
    virtual void endVisit(FunctionCall& _node) { endVisitNode(_node); }
    virtual void endVisit(NewExpression& _node) { endVisitNode(_node); }
    virtual void endVisit(MemberAccess& _node) { endVisitNode(_node); }
    virtual void endVisit(IndexAccess& _node) { endVisitNode(_node); }
    virtual void endVisit(Identifier& _node) { endVisitNode(_node); }
    virtual void endVisit(ElementaryTypeNameExpression& _node) { endVisitNode(_node); }
    virtual void endVisit(Literal& _node) { endVisitNode(_node); }

    /// What every `visit` that is not overridden answers: true visits the node's children.
    virtual bool visitNode(ASTNode&) { return true; }
    // Does nothing by default, so a pass that needs no clean-up can leave it alone. Like visitNode
    // it is reached only by classes whose own overload is not overridden.
    virtual void endVisitNode(ASTNode&) {}
};

/// A pass that reads the tree; traversal as for `ASTVisitor`.
class ASTConstVisitor
{
public:
    // Virtual for the same reason as in ASTVisitor, as passes derive from this class too.
    virtual ~ASTConstVisitor() = default;

    // The parameter is const, so an override in a reading pass must repeat the const. Without it
    // the method is a new overload that accept does not call; writing `override` turns that slip
    // into a compile error.
    virtual bool visit(SourceUnit const& _node) { return visitNode(_node); }
    virtual bool visit(PragmaDirective const& _node) { return visitNode(_node); }
    virtual bool visit(ImportDirective const& _node) { return visitNode(_node); }
    virtual bool visit(ContractDefinition const& _node) { return visitNode(_node); }
    virtual bool visit(InheritanceSpecifier const& _node) { return visitNode(_node); }
    // The order of these declarations differs in places from that in ASTVisitor. This has no
    // effect, since the overload is chosen by the node's type. A new node class needs a visit and
    // an endVisit in both visitors.
    virtual bool visit(StructDefinition const& _node) { return visitNode(_node); }
    virtual bool visit(UsingForDirective const& _node) { return visitNode(_node); }
    virtual bool visit(EnumDefinition const& _node) { return visitNode(_node); }
    virtual bool visit(EnumValue const& _node) { return visitNode(_node); }
    virtual bool visit(ParameterList const& _node) { return visitNode(_node); }
    virtual bool visit(FunctionDefinition const& _node) { return visitNode(_node); }
    // A reading pass reaches a variable's type name and value after this call, and only if the
    // answer is true.
    virtual bool visit(VariableDeclaration const& _node) { return visitNode(_node); }
    virtual bool visit(ModifierDefinition const& _node) { return visitNode(_node); }
    virtual bool visit(ModifierInvocation const& _node) { return visitNode(_node); }
    virtual bool visit(EventDefinition const& _node) { return visitNode(_node); }
    virtual bool visit(ElementaryTypeName const& _node) { return visitNode(_node); }
    virtual bool visit(UserDefinedTypeName const& _node) { return visitNode(_node); }
    virtual bool visit(FunctionTypeName const& _node) { return visitNode(_node); }
    virtual bool visit(Mapping const& _node) { return visitNode(_node); }
    virtual bool visit(ArrayTypeName const& _node) { return visitNode(_node); }
    virtual bool visit(Block const& _node) { return visitNode(_node); }
    virtual bool visit(PlaceholderStatement const& _node) { return visitNode(_node); }
    // Returning false skips the condition along with both bodies. To skip just the bodies, a pass
    // can call accept on the condition from here and then return false.
    virtual bool visit(IfStatement const& _node) { return visitNode(_node); }
    virtual bool visit(WhileStatement const& _node) { return visitNode(_node); }
    virtual bool visit(ForStatement const& _node) { return visitNode(_node); }
    virtual bool visit(Continue const& _node) { return visitNode(_node); }
    // As in ASTVisitor the assembly is a leaf, so the answer is ignored.
    virtual bool visit(InlineAssembly const& _node) { return visitNode(_node); }
    virtual bool visit(Break const& _node) { return visitNode(_node); }
    virtual bool visit(Return const& _node) { return visitNode(_node); }
    virtual bool visit(Throw const& _node) { return visitNode(_node); }
    virtual bool visit(EmitStatement const& _node) { return visitNode(_node); }
    virtual bool visit(VariableDeclarationStatement const& _node) { return visitNode(_node); }
    virtual bool visit(ExpressionStatement const& _node) { return visitNode(_node); }
    // Condition and both alternatives follow on true; a pass that wants to treat the alternatives
    // separately has to walk them itself and return false.
    virtual bool visit(Conditional const& _node) { return visitNode(_node); }
    virtual bool visit(Assignment const& _node) { return visitNode(_node); }
    virtual bool visit(TupleExpression const& _node) { return visitNode(_node); }
    virtual bool visit(UnaryOperation const& _node) { return visitNode(_node); }
    virtual bool visit(BinaryOperation const& _node) { return visitNode(_node); }
    virtual bool visit(FunctionCall const& _node) { return visitNode(_node); }
    virtual bool visit(NewExpression const& _node) { return visitNode(_node); }
    virtual bool visit(MemberAccess const& _node) { return visitNode(_node); }
    virtual bool visit(IndexAccess const& _node) { return visitNode(_node); }
    // Reports a use of a name. Returning true does not lead on to the declaration, so a pass
    // cannot run in circles through names that refer to each other.
    virtual bool visit(Identifier const& _node) { return visitNode(_node); }
    virtual bool visit(ElementaryTypeNameExpression const& _node) { return visitNode(_node); }
    virtual bool visit(Literal const& _node) { return visitNode(_node); }

    // Paired with visit in the same way as in ASTVisitor. A pass that overrides visit for a class
    // and leaves this one alone still gets endVisitNode for that class, so a pass that counts in
    // both catch-all methods must keep the two sides balanced.
    virtual void endVisit(SourceUnit const& _node) { endVisitNode(_node); }
    virtual void endVisit(PragmaDirective const& _node) { endVisitNode(_node); }
    virtual void endVisit(ImportDirective const& _node) { endVisitNode(_node); }
    virtual void endVisit(ContractDefinition const& _node) { endVisitNode(_node); }
    virtual void endVisit(InheritanceSpecifier const& _node) { endVisitNode(_node); }
    virtual void endVisit(UsingForDirective const& _node) { endVisitNode(_node); }
    virtual void endVisit(StructDefinition const& _node) { endVisitNode(_node); }
    virtual void endVisit(EnumDefinition const& _node) { endVisitNode(_node); }
    virtual void endVisit(EnumValue const& _node) { endVisitNode(_node); }
    virtual void endVisit(ParameterList const& _node) { endVisitNode(_node); }
    // For a function without a body this call follows the last modifier invocation, or the
    // parameter lists if there are none.
    virtual void endVisit(FunctionDefinition const& _node) { endVisitNode(_node); }
    virtual void endVisit(VariableDeclaration const& _node) { endVisitNode(_node); }
    virtual void endVisit(ModifierDefinition const& _node) { endVisitNode(_node); }
    virtual void endVisit(ModifierInvocation const& _node) { endVisitNode(_node); }
    virtual void endVisit(EventDefinition const& _node) { endVisitNode(_node); }
    virtual void endVisit(ElementaryTypeName const& _node) { endVisitNode(_node); }
    virtual void endVisit(UserDefinedTypeName const& _node) { endVisitNode(_node); }
    virtual void endVisit(FunctionTypeName const& _node) { endVisitNode(_node); }
    virtual void endVisit(Mapping const& _node) { endVisitNode(_node); }
    virtual void endVisit(ArrayTypeName const& _node) { endVisitNode(_node); }
    // Also called for a block without statements, directly after its visit.
    virtual void endVisit(Block const& _node) { endVisitNode(_node); }
    virtual void endVisit(PlaceholderStatement const& _node) { endVisitNode(_node); }
    virtual void endVisit(IfStatement const& _node) { endVisitNode(_node); }
    virtual void endVisit(WhileStatement const& _node) { endVisitNode(_node); }
    virtual void endVisit(ForStatement const& _node) { endVisitNode(_node); }
    virtual void endVisit(Continue const& _node) { endVisitNode(_node); }
    virtual void endVisit(InlineAssembly const& _node) { endVisitNode(_node); }
    virtual void endVisit(Break const& _node) { endVisitNode(_node); }
    virtual void endVisit(Return const& _node) { endVisitNode(_node); }
    virtual void endVisit(Throw const& _node) { endVisitNode(_node); }
    virtual void endVisit(EmitStatement const& _node) { endVisitNode(_node); }
    virtual void endVisit(VariableDeclarationStatement const& _node) { endVisitNode(_node); }
    virtual void endVisit(ExpressionStatement const& _node) { endVisitNode(_node); }
    virtual void endVisit(Conditional const& _node) { endVisitNode(_node); }
    virtual void endVisit(Assignment const& _node) { endVisitNode(_node); }
    virtual void endVisit(TupleExpression const& _node) { endVisitNode(_node); }
    virtual void endVisit(UnaryOperation const& _node) { endVisitNode(_node); }
    virtual void endVisit(BinaryOperation const& _node) { endVisitNode(_node); }
    // Calls nested in the arguments have ended before this one: for f(g(x)) the call of g ends
    // first, then the call of f.
    virtual void endVisit(FunctionCall const& _node) { endVisitNode(_node); }
    virtual void endVisit(NewExpression const& _node) { endVisitNode(_node); }
    virtual void endVisit(MemberAccess const& _node) { endVisitNode(_node); }
    virtual void endVisit(IndexAccess const& _node) { endVisitNode(_node); }
    virtual void endVisit(Identifier const& _node) { endVisitNode(_node); }
    virtual void endVisit(ElementaryTypeNameExpression const& _node) { endVisitNode(_node); }
    virtual void endVisit(Literal const& _node) { endVisitNode(_node); }

    /// What every `visit` that is not overridden answers: true visits the node's children.
    virtual bool visitNode(ASTNode const&) { return true; }
    // Empty by default, so that a pass which acts only on the way down need not provide it.
    virtual void endVisitNode(ASTNode const&) {}
};

/// Calls `onVisit` (when given; an empty one descends everywhere) before and `onEndVisit` after each node.
class SimpleASTVisitor : public ASTConstVisitor
{
public:
    // Both callbacks are stored by value and run later, during accept. Anything they capture by
    // reference must therefore outlive the traversal, not just this constructor call.
    SimpleASTVisitor(std::function<bool(ASTNode const&)> _onVisit, std::function<void(ASTNode const&)> _onEndVisit)
        : m_onVisit(std::move(_onVisit))
        , m_onEndVisit(std::move(_onEndVisit))
    {
    }

protected:
    // Overriding the catch-all routes every node class here, since no single overload of visit is
    // overridden. The test is needed because calling an empty std::function throws
    // std::bad_function_call.
    bool visitNode(ASTNode const& _node) override { return m_onVisit ? m_onVisit(_node) : true; }
    // Runs for every node reached, including those whose children `m_onVisit` refused. It is
    // called without a test, so `_onEndVisit` must hold a function, even if that does nothing.
    void endVisitNode(ASTNode const& _node) override { m_onEndVisit(_node); }

private:
    // Returns whether to visit the children of the node it is given.
    std::function<bool(ASTNode const&)> m_onVisit;
    // Its return type is void: by the time it runs, there is nothing left to decide about the
    // node.
    std::function<void(ASTNode const&)> m_onEndVisit;
};

/// Reports every parent-child edge of the visited part of a tree once, when the child's traversal ends, after
/// all edges below the child. `onNode` decides whether a node's children are visited; a node it refuses is still
/// reported as the child of its parent.
class ASTReduce : public ASTConstVisitor
{
public:
    // As with SimpleASTVisitor the callbacks are kept and run during accept. Both are called
    // without a test, so both must hold a function.
    ASTReduce(std::function<bool(ASTNode const&)> _onNode, std::function<void(ASTNode const&, ASTNode const&)> _onEdge)
        : m_onNode(std::move(_onNode))
        , m_onEdge(std::move(_onEdge))
    {
    }

protected:
    bool visitNode(ASTNode const& _node) override
    {
        // The push comes before the question to `m_onNode` and does not depend on its answer.
        // endVisit follows even after a refusal and pops one entry, so a push made only for
        // accepted nodes would leave the stack one short.
        m_parents.push_back(&_node);
        // While `m_onNode` runs, no edge that involves this node has been reported yet: neither
        // the one from its parent nor those to its children.
        return m_onNode(_node);
    }
    void endVisitNode(ASTNode const& _node) override
    {
        // The node itself is on top, because its children have each popped their own entry. Once
        // it is gone, the top is its parent.
        m_parents.pop_back();
        // The node on which accept was called has no parent on the stack, so it gives no edge,
        // even if it has a parent in the full tree. Take a root A with children B and C, where B
        // has a child D: D ends first and gives (B, D), then B gives (A, B), then C gives (A, C),
        // and A ends with an empty stack.
        if (!m_parents.empty())
            m_onEdge(*m_parents.back(), _node);
    }

private:
    /// The nodes whose traversal has begun and not yet ended, outermost first.
    std::vector<ASTNode const*> m_parents;
    // Asked once per node reached, on the way down, so parents are asked before their children.
    std::function<bool(ASTNode const&)> m_onNode;
    // Takes the parent first and the child second. Since the edges below a child come before its
    // own, a callback can add the child's finished total to that of the parent, and the root's
    // total is complete when accept returns.
    std::function<void(ASTNode const&, ASTNode const&)> m_onEdge;
};

} // namespace dev::corvel
