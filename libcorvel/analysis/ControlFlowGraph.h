#pragma once

#include <libcorvel/ast/ASTVisitor.h>

#include <map>
#include <memory>
#include <vector>

namespace dev::corvel
{

class ErrorReporter;

/// What runs in one straight piece of a function or modifier. Pointers refer into the syntax tree, which
/// outlives the graph.
struct ControlFlowBlock
{
    /// In visiting order.
    std::vector<VariableDeclaration const*> variableDeclarations;
    /// Every expression of the piece, sub-expressions included, parents before their children.
    std::vector<Expression const*> expressions;
    std::vector<InlineAssembly const*> inlineAssemblyStatements;
    /// The return statement that leaves from this piece, or null.
    Return const* returnStatement = nullptr;
};

/// A node of the graph. Edges are kept in the order they were made; an edge made twice is listed twice.
struct CFGNode
{
    std::vector<CFGNode*> entries;
    std::vector<CFGNode*> exits;
    ControlFlowBlock block;
};

/// The graph of one function; its nodes belong to the `CFG`.
struct FunctionFlow
{
    virtual ~FunctionFlow() = default;
    CFGNode* entry = nullptr;
    CFGNode* exit = nullptr;
    /// Where `throw` and failing calls of revert, require and assert lead.
    CFGNode* exception = nullptr;
};

/// The graph of a modifier; the body of a modified function is spliced in between the placeholder's two ends.
struct ModifierFlow : FunctionFlow
{
    CFGNode* placeholderEntry = nullptr;
    CFGNode* placeholderExit = nullptr;
};

/// The control-flow graphs of the functions of the analysed sources, with the graphs of their modifiers spliced
/// around their bodies. Only functions that return a storage reference get a graph, since no other question is
/// asked of it; a modifier gets its graph when a function first needs it, so its unit may come later. Building
/// the graph reports nothing.
class CFG : private ASTConstVisitor
{
public:
    /// Owns the nodes of every graph; they live as long as the container.
    class NodeContainer
    {
    public:
        CFGNode* newNode();

    private:
        std::vector<std::unique_ptr<CFGNode>> m_nodes;
    };

    explicit CFG(ErrorReporter& _errorReporter);

    /// Builds the spliced graphs of the functions below the node. False when the reporter holds any error, also
    /// one of an earlier pass.
    bool constructFlow(ASTNode const& _astRoot);

    /// The spliced graph; an internal error for a function that has none.
    FunctionFlow const& functionFlow(FunctionDefinition const& _function) const;

    /// A function has a graph when one of its return parameters is a storage reference.
    static bool needsFunctionFlow(FunctionDefinition const& _function);

private:
    bool visit(FunctionDefinition const& _function) override;
    bool visit(ModifierDefinition const&) override { return false; }

    ModifierFlow const& modifierFlow(ModifierDefinition const& _modifier);
    /// Replaces the function's graph by a copy of the modifier's graph whose placeholder leads through it.
    void applyModifierFlowToFunctionFlow(ModifierFlow const& _modifierFlow, FunctionFlow* _functionFlow);

    ErrorReporter& m_errorReporter;
    NodeContainer m_nodeContainer;
    std::map<FunctionDefinition const*, std::unique_ptr<FunctionFlow>, ASTCompareByID> m_functionControlFlow;
    std::map<ModifierDefinition const*, std::unique_ptr<ModifierFlow>, ASTCompareByID> m_modifierControlFlow;
};

} // namespace dev::corvel
