/*
 * Turns the syntax tree of one function or modifier into a graph of straight pieces joined by
 * edges. The two static entry points create the fixed nodes and then let a short-lived builder
 * walk the definition. During the walk m_currentNode is the shared cursor: simple nodes are
 * recorded in its block, while branches, loops and jumps open new nodes, connect them and move the
 * cursor. A visit method that answers false has already walked the children it needs, in execution
 * order; one that answers true leaves them to the visitor. Each visit expects a non-null cursor
 * and leaves one behind.
 */
#include <libcorvel/analysis/ControlFlowBuilder.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace std;

namespace dev::corvel
{

// The flow is held by reference, so it must outlive the builder, and its entry node must already
// exist because recording starts there.
ControlFlowBuilder::ControlFlowBuilder(CFG::NodeContainer& _nodeContainer, FunctionFlow const& _functionFlow)
    : m_nodeContainer(_nodeContainer)
    , m_currentFunctionFlow(_functionFlow)
    , m_currentNode(_functionFlow.entry)
{
}

unique_ptr<FunctionFlow> ControlFlowBuilder::createFunctionFlow(CFG::NodeContainer& _nodeContainer,
                                                                FunctionDefinition const& _function)
{
    auto functionFlow = make_unique<FunctionFlow>();
    // The fixed nodes have to exist before the walk, since return and throw connect to them as
    // soon as they are met.
    functionFlow->entry = _nodeContainer.newNode();
    functionFlow->exit = _nodeContainer.newNode();
    functionFlow->exception = _nodeContainer.newNode();
    ControlFlowBuilder builder(_nodeContainer, *functionFlow);
    builder.appendControlFlow(_function);
    // Falling off the end of the body leads to the exit too. After a trailing return the cursor
    // sits behind a node that nothing leads to, so this edge then adds no path from the entry.
    connect(builder.m_currentNode, functionFlow->exit);
    return functionFlow;
}

unique_ptr<ModifierFlow> ControlFlowBuilder::createModifierFlow(CFG::NodeContainer& _nodeContainer,
                                                                ModifierDefinition const& _modifier)
{
    auto modifierFlow = make_unique<ModifierFlow>();
    modifierFlow->entry = _nodeContainer.newNode();
    modifierFlow->exit = _nodeContainer.newNode();
    modifierFlow->exception = _nodeContainer.newNode();
    // No edge is made between the two placeholder ends here; the gap stays open until a function's
    // own entry and exit are mapped to them.
    modifierFlow->placeholderEntry = _nodeContainer.newNode();
    modifierFlow->placeholderExit = _nodeContainer.newNode();
    // The builder sees only the FunctionFlow base; the placeholder visit casts it back to reach
    // the two extra nodes.
    ControlFlowBuilder builder(_nodeContainer, *modifierFlow);
    builder.appendControlFlow(_modifier);
    connect(builder.m_currentNode, modifierFlow->exit);
    return modifierFlow;
}

bool ControlFlowBuilder::visit(BinaryOperation const& _operation)
{
    internalAssert(m_currentNode, "");
    // Only the short-circuiting operators branch; any other operator is recorded as a plain
    // expression.
    if (_operation.getOperator() != Token::Or && _operation.getOperator() != Token::And)
        return visitNode(_operation);
    // The right operand runs only on one of the two paths.
    appendControlFlow(_operation.leftExpression());
    auto nodes = splitFlow();
    nodes[0] = createFlow(nodes[0], _operation.rightExpression());
    // For a && b, nodes[0] holds b and nodes[1] is the path that skips it. Passing nodes[1] as the
    // target makes it the join as well: the end of b connects to it and later code is recorded
    // there. An assignment inside b therefore does not lie on every path.
    mergeFlow(nodes, nodes[1]);
    return false;
}

bool ControlFlowBuilder::visit(Conditional const& _conditional)
{
    internalAssert(m_currentNode, "");
    appendControlFlow(_conditional.condition());
    auto nodes = splitFlow();
    // An arm may end in another node than it began in, for instance when it holds a nested
    // conditional. The slots are overwritten with the ends, because the merge must start from
    // those.
    nodes[0] = createFlow(nodes[0], _conditional.trueExpression());
    nodes[1] = createFlow(nodes[1], _conditional.falseExpression());
    mergeFlow(nodes);
    return false;
}

bool ControlFlowBuilder::visit(IfStatement const& _ifStatement)
{
    internalAssert(m_currentNode, "");
    appendControlFlow(_ifStatement.condition());
    auto nodes = splitFlow();
    nodes[0] = createFlow(nodes[0], _ifStatement.trueStatement());
    // With an else branch both ends run into a new node. Without one, nodes[1] stays empty and
    // doubles as the join.
    if (_ifStatement.falseStatement())
    {
        nodes[1] = createFlow(nodes[1], *_ifStatement.falseStatement());
        mergeFlow(nodes);
    }
    else
        mergeFlow(nodes, nodes[1]);
    return false;
}

bool ControlFlowBuilder::visit(ForStatement const& _forStatement)
{
    internalAssert(m_currentNode, "");
    if (_forStatement.initializationExpression())
        appendControlFlow(*_forStatement.initializationExpression());
    // The condition needs a node of its own as the target of the back edge. Recorded in the
    // preceding node, it would make the initialization seem to run again in each round.
    CFGNode* condition = createLabelHere();
    if (_forStatement.condition())
        appendControlFlow(*_forStatement.condition());
    // Created now but placed only after the body, so that continue has a target while the body is
    // walked.
    CFGNode* loopExpression = newLabel();
    // Also without a condition the loop has its exit edge.
    auto nodes = splitFlow();
    CFGNode* afterLoop = nodes[1];
    m_currentNode = nodes[0];
    {
        BreakContinueScope scope(*this, afterLoop, loopExpression);
        appendControlFlow(_forStatement.body());
    }
    // The normal end of the body and each continue meet here, so the loop expression lies on both
    // ways back to the condition.
    placeAndConnectLabel(loopExpression);
    if (_forStatement.loopExpression())
        appendControlFlow(*_forStatement.loopExpression());
    // Drawn from the cursor and not from loopExpression, since an expression with branches of its
    // own ends in a different node.
    connect(m_currentNode, condition);
    m_currentNode = afterLoop;
    return false;
}

bool ControlFlowBuilder::visit(WhileStatement const& _whileStatement)
{
    internalAssert(m_currentNode, "");
    if (_whileStatement.isDoWhile())
    {
        // Continue leads to the start of the body, where the generated code jumps too.
        CFGNode* afterLoop = newLabel();
        CFGNode* bodyStart = createLabelHere();
        {
            BreakContinueScope scope(*this, afterLoop, bodyStart);
            appendControlFlow(_whileStatement.body());
        }
        appendControlFlow(_whileStatement.condition());
        // Both successors of the condition already exist, so no split is needed: one edge goes
        // back for another round, the other on to afterLoop.
        connect(m_currentNode, bodyStart);
        placeAndConnectLabel(afterLoop);
    }
    else
    {
        // Continue and the back edge share this target, because the condition is evaluated anew
        // before each round.
        CFGNode* condition = createLabelHere();
        appendControlFlow(_whileStatement.condition());
        auto nodes = splitFlow();
        CFGNode* afterLoop = nodes[1];
        m_currentNode = nodes[0];
        {
            BreakContinueScope scope(*this, afterLoop, condition);
            appendControlFlow(_whileStatement.body());
        }
        connect(m_currentNode, condition);
        // Code after the loop goes into the branch taken when the condition fails, which is also
        // where break leads.
        m_currentNode = afterLoop;
    }
    return false;
}

bool ControlFlowBuilder::visit(Break const&)
{
    internalAssert(m_currentNode, "");
    // The target is null outside a loop, so a stray break fails here instead of producing an edge.
    internalAssert(m_breakJump, "");
    connect(m_currentNode, m_breakJump);
    // Statements after the jump still need a node to be recorded in. The new one has no entries,
    // so nothing that lands there can be reached from the entry.
    m_currentNode = newLabel();
    return false;
}

bool ControlFlowBuilder::visit(Continue const&)
{
    internalAssert(m_currentNode, "");
    internalAssert(m_continueJump, "");
    connect(m_currentNode, m_continueJump);
    m_currentNode = newLabel();
    return false;
}

bool ControlFlowBuilder::visit(Throw const&)
{
    internalAssert(m_currentNode, "");
    internalAssert(m_currentFunctionFlow.exception, "");
    // Thrown paths end in this node and not in the exit, which keeps them apart from paths that
    // return.
    connect(m_currentNode, m_currentFunctionFlow.exception);
    m_currentNode = newLabel();
    return false;
}

bool ControlFlowBuilder::visit(Block const&)
{
    internalAssert(m_currentNode, "");
    // Together with the label made in endVisit this gives the contents of a block their own
    // pieces, not shared with the code around it.
    createLabelHere();
    return true;
}

void ControlFlowBuilder::endVisit(Block const&)
{
    internalAssert(m_currentNode, "");
    createLabelHere();
}

bool ControlFlowBuilder::visit(Return const& _return)
{
    internalAssert(m_currentNode, "");
    internalAssert(m_currentFunctionFlow.exit, "");
    // A piece has room for one return statement. The cursor moves to a new node after each, so a
    // second return finds its slot free.
    internalAssert(!m_currentNode->block.returnStatement, "");
    m_currentNode->block.returnStatement = &_return;
    connect(m_currentNode, m_currentFunctionFlow.exit);
    // The returned expression lands in the unreachable node that follows.
    m_currentNode = newLabel();
    return true;
}

bool ControlFlowBuilder::visit(PlaceholderStatement const&)
{
    internalAssert(m_currentNode, "");
    // Only createModifierFlow passes a ModifierFlow, so a placeholder met while building a
    // function's graph fails the next assertion.
    auto const* modifierFlow = dynamic_cast<ModifierFlow const*>(&m_currentFunctionFlow);
    internalAssert(modifierFlow, "");
    connect(m_currentNode, modifierFlow->placeholderEntry);
    m_currentNode = newLabel();
    // What follows the placeholder hangs on placeholderExit, not on the node before it, since it
    // runs after the function's body. Several placeholders in one modifier share the same two end
    // nodes.
    connect(modifierFlow->placeholderExit, m_currentNode);
    return false;
}

bool ControlFlowBuilder::visit(FunctionCall const& _functionCall)
{
    internalAssert(m_currentNode, "");
    TypePointer const& calleeType = _functionCall.expression().annotation().type;
    // The callee's type must have been annotated before the graph is built.
    internalAssert(calleeType, "");
    auto const* functionType = dynamic_cast<FunctionType const*>(calleeType.get());
    if (!functionType)
        return visitNode(_functionCall);
    switch (functionType->kind())
    {
    case FunctionType::Kind::Revert:
    case FunctionType::Kind::Assert:
    case FunctionType::Kind::Require:
    {
        internalAssert(m_currentFunctionFlow.exception, "");
        // Callee and arguments are evaluated before the call can fail, so they are walked first.
        // In require(a && b) the exception edge thus starts at the join behind the operator, not
        // at the node that holds a.
        appendControlFlow(_functionCall.expression());
        for (auto const& argument : _functionCall.arguments())
            appendControlFlow(*argument);
        connect(m_currentNode, m_currentFunctionFlow.exception);
        // A failed assertion or requirement stops the path; a satisfied one goes on.
        if (functionType->kind() == FunctionType::Kind::Revert)
            m_currentNode = newLabel();
        else
            createLabelHere();
        return false;
    }
    default:
        return visitNode(_functionCall);
    }
}

bool ControlFlowBuilder::visitNode(ASTNode const& _node)
{
    internalAssert(m_currentNode, "");
    // A node that matches none of the casts leaves no record, but the answer true still sends the
    // visitor into its children.
    if (auto const* expression = dynamic_cast<Expression const*>(&_node))
        m_currentNode->block.expressions.push_back(expression);
    else if (auto const* variableDeclaration = dynamic_cast<VariableDeclaration const*>(&_node))
        m_currentNode->block.variableDeclarations.push_back(variableDeclaration);
    else if (auto const* inlineAssembly = dynamic_cast<InlineAssembly const*>(&_node))
        m_currentNode->block.inlineAssemblyStatements.push_back(inlineAssembly);
    return true;
}

void ControlFlowBuilder::appendControlFlow(ASTNode const& _node)
{
    _node.accept(*this);
}

CFGNode* ControlFlowBuilder::createFlow(CFGNode* _entry, ASTNode const& _node)
{
    // The callers come straight from splitFlow, so the saved cursor is null and stays so until
    // mergeFlow sets it.
    CFGNode* previous = m_currentNode;
    m_currentNode = _entry;
    appendControlFlow(_node);
    CFGNode* branchEnd = m_currentNode;
    m_currentNode = previous;
    return branchEnd;
}

void ControlFlowBuilder::connect(CFGNode* _from, CFGNode* _to)
{
    internalAssert(_from, "");
    internalAssert(_to, "");
    // An edge is stored in both of its nodes; the two lists must change together or walks in
    // opposite directions would disagree.
    _from->exits.push_back(_to);
    _to->entries.push_back(_from);
}

CFGNode* ControlFlowBuilder::newLabel()
{
    return m_nodeContainer.newNode();
}

CFGNode* ControlFlowBuilder::createLabelHere()
{
    CFGNode* label = newLabel();
    connect(m_currentNode, label);
    m_currentNode = label;
    return label;
}

void ControlFlowBuilder::placeAndConnectLabel(CFGNode* _node)
{
    connect(m_currentNode, _node);
    m_currentNode = _node;
}

array<CFGNode*, 2> ControlFlowBuilder::splitFlow()
{
    array<CFGNode*, 2> nodes{newLabel(), newLabel()};
    for (CFGNode* node : nodes)
        connect(m_currentNode, node);
    // With the cursor cleared, recording anything before a branch is chosen trips the assertion at
    // the head of the visit methods.
    m_currentNode = nullptr;
    return nodes;
}

CFGNode* ControlFlowBuilder::mergeFlow(array<CFGNode*, 2> const& _nodes, CFGNode* _target)
{
    if (!_target)
        _target = newLabel();
    // A target that is itself one of the nodes is skipped, as it would otherwise get an edge to
    // itself and look like a loop.
    for (CFGNode* node : _nodes)
        if (node != _target)
            connect(node, _target);
    m_currentNode = _target;
    return _target;
}

ControlFlowBuilder::BreakContinueScope::BreakContinueScope(ControlFlowBuilder& _builder, CFGNode* _breakJump,
                                                           CFGNode* _continueJump)
    : m_builder(_builder)
    , m_origBreakJump(_builder.m_breakJump)
    , m_origContinueJump(_builder.m_continueJump)
{
    // The initializers have already saved the enclosing loop's targets, so they can be overwritten
    // now.
    m_builder.m_breakJump = _breakJump;
    m_builder.m_continueJump = _continueJump;
}

ControlFlowBuilder::BreakContinueScope::~BreakContinueScope()
{
    m_builder.m_breakJump = m_origBreakJump;
    m_builder.m_continueJump = m_origContinueJump;
}

} // namespace dev::corvel
