#pragma once

#include <libcorvel/analysis/ControlFlowGraph.h>

#include <array>
#include <memory>

namespace dev::corvel
{

/// Builds the graph of one function or modifier by walking its definition: the current node collects what runs
/// next, and the rules for branches, loops and jumps open new nodes and connect them.
class ControlFlowBuilder : private ASTConstVisitor
{
public:
    static std::unique_ptr<FunctionFlow> createFunctionFlow(CFG::NodeContainer& _nodeContainer,
                                                            FunctionDefinition const& _function);
    static std::unique_ptr<ModifierFlow> createModifierFlow(CFG::NodeContainer& _nodeContainer,
                                                            ModifierDefinition const& _modifier);

private:
    ControlFlowBuilder(CFG::NodeContainer& _nodeContainer, FunctionFlow const& _functionFlow);

    bool visit(BinaryOperation const& _operation) override;
    bool visit(Conditional const& _conditional) override;
    bool visit(IfStatement const& _ifStatement) override;
    bool visit(ForStatement const& _forStatement) override;
    bool visit(WhileStatement const& _whileStatement) override;
    bool visit(Break const&) override;
    bool visit(Continue const&) override;
    bool visit(Throw const&) override;
    bool visit(Block const&) override;
    void endVisit(Block const&) override;
    bool visit(Return const& _return) override;
    bool visit(PlaceholderStatement const&) override;
    bool visit(FunctionCall const& _functionCall) override;

    /// Records expressions, variable declarations and assembly blocks in the current node.
    bool visitNode(ASTNode const& _node) override;

    void appendControlFlow(ASTNode const& _node);
    /// Builds `_node` from `_entry` and answers the end of that branch; the current node stays as it was.
    CFGNode* createFlow(CFGNode* _entry, ASTNode const& _node);

    static void connect(CFGNode* _from, CFGNode* _to);
    CFGNode* newLabel();
    /// A new node after the current one, which it replaces.
    CFGNode* createLabelHere();
    void placeAndConnectLabel(CFGNode* _node);
    /// Two new successors of the current node; afterwards there is no current node.
    std::array<CFGNode*, 2> splitFlow();
    /// Connects every node but the target itself to the target (a new node when none is given), which becomes
    /// the current node.
    CFGNode* mergeFlow(std::array<CFGNode*, 2> const& _nodes, CFGNode* _target = nullptr);

    /// Sets the targets of break and continue for a loop body and restores the enclosing loop's on leaving.
    class BreakContinueScope
    {
    public:
        BreakContinueScope(ControlFlowBuilder& _builder, CFGNode* _breakJump, CFGNode* _continueJump);
        ~BreakContinueScope();

    private:
        ControlFlowBuilder& m_builder;
        CFGNode* m_origBreakJump;
        CFGNode* m_origContinueJump;
    };

    CFG::NodeContainer& m_nodeContainer;
    FunctionFlow const& m_currentFunctionFlow;
    CFGNode* m_currentNode = nullptr;
    CFGNode* m_breakJump = nullptr;
    CFGNode* m_continueJump = nullptr;
};

} // namespace dev::corvel
