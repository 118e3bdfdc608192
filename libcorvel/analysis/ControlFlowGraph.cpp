/*
 * Builds and stores the graphs of functions, using those of their modifiers as templates. The tree
 * walk hands each qualifying function to ControlFlowBuilder, applies a copy of each modifier's
 * graph to the result and only then stores it where functionFlow looks, so constructFlow has to
 * run first. Nodes of functions, modifiers and copies come from one container and refer to each
 * other by raw pointer.
 */
#include <libcorvel/analysis/ControlFlowGraph.h>

#include <libcorvel/analysis/ControlFlowBuilder.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <unordered_map>

using namespace std;

namespace dev::corvel
{

CFGNode* CFG::NodeContainer::newNode()
{
    // Each node is allocated separately, so its address survives growth of the vector; the edges
    // depend on that.
    m_nodes.emplace_back(make_unique<CFGNode>());
    return m_nodes.back().get();
}

CFG::CFG(ErrorReporter& _errorReporter)
    : m_errorReporter(_errorReporter)
{
}

bool CFG::constructFlow(ASTNode const& _astRoot)
{
    _astRoot.accept(*this);
    return Error::containsOnlyWarnings(m_errorReporter.errors());
}

bool CFG::needsFunctionFlow(FunctionDefinition const& _function)
{
    // A return parameter whose type is not set is passed over.
    for (auto const& returnParameter : _function.returnParameters())
        if (TypePointer type = returnParameter->type(); type && type->dataStoredIn(DataLocation::Storage))
            return true;
    return false;
}

FunctionFlow const& CFG::functionFlow(FunctionDefinition const& _function) const
{
    // Functions for which needsFunctionFlow is false are skipped by visit and have no entry, so
    // callers should ask it first.
    auto flow = m_functionControlFlow.find(&_function);
    internalAssert(flow != m_functionControlFlow.end(), "");
    return *flow->second;
}

bool CFG::visit(FunctionDefinition const& _function)
{
    if (!needsFunctionFlow(_function))
        return false;
    auto flow = ControlFlowBuilder::createFunctionFlow(m_nodeContainer, _function);
    // The last modifier wraps the body first, so the first one ends up outermost. Base constructor calls in the
    // list are no modifiers.
    auto const& modifiers = _function.modifiers();
    for (auto invocation = modifiers.rbegin(); invocation != modifiers.rend(); ++invocation)
        if (auto const* modifier =
                dynamic_cast<ModifierDefinition const*>((*invocation)->name()->annotation().referencedDeclaration))
            applyModifierFlowToFunctionFlow(modifierFlow(*modifier), flow.get());
    m_functionControlFlow[&_function] = std::move(flow);
    return false;
}

ModifierFlow const& CFG::modifierFlow(ModifierDefinition const& _modifier)
{
    // The reference is the map's own slot, so filling it also caches the graph for the next
    // function with this modifier.
    auto& flow = m_modifierControlFlow[&_modifier];
    if (!flow)
        flow = ControlFlowBuilder::createModifierFlow(m_nodeContainer, _modifier);
    return *flow;
}

void CFG::applyModifierFlowToFunctionFlow(ModifierFlow const& _modifierFlow, FunctionFlow* _functionFlow)
{
    internalAssert(_functionFlow, "");

    // The modifier's own graph stays as it is and serves every function that invokes it. The pre-mapped nodes
    // are never copied: the copies lead into the function's graph through their own edges only.
    unordered_map<CFGNode const*, CFGNode*> copies{
        {_modifierFlow.exception, _functionFlow->exception},
        {_modifierFlow.placeholderEntry, _functionFlow->entry},
        {_modifierFlow.placeholderExit, _functionFlow->exit},
        {_modifierFlow.entry, m_nodeContainer.newNode()},
    };
    vector<CFGNode const*> nodesToCopy{_modifierFlow.entry};
    auto const imageOf = [&](CFGNode const* _node)
    {
        // A node met for the first time gets a copy and is queued; a known one only yields its
        // copy. This ends the walk on loops and keeps the pre-mapped nodes out of the queue, apart
        // from the entry, which is queued by hand.
        auto [copy, isNew] = copies.emplace(_node, nullptr);
        if (isNew)
        {
            copy->second = m_nodeContainer.newNode();
            nodesToCopy.push_back(_node);
        }
        return copy->second;
    };
    while (!nodesToCopy.empty())
    {
        CFGNode const* source = nodesToCopy.back();
        nodesToCopy.pop_back();
        auto image = copies.find(source);
        internalAssert(image != copies.end(), "");
        // The pointer is taken out before the edges are copied, because imageOf may insert into
        // the map and a rehash invalidates the iterator.
        CFGNode* destination = image->second;
        destination->block = source->block;
        for (CFGNode const* entry : source->entries)
            destination->entries.push_back(imageOf(entry));
        for (CFGNode const* exit : source->exits)
            destination->exits.push_back(imageOf(exit));
    }
    // A modifier whose end cannot be reached leaves the function an exit without edges.
    auto [exit, unreached] = copies.emplace(_modifierFlow.exit, nullptr);
    if (unreached)
        exit->second = m_nodeContainer.newNode();

    // The next modifier applied maps its placeholder to these new ends, so the order of the calls
    // decides the nesting.
    _functionFlow->entry = copies.at(_modifierFlow.entry);
    _functionFlow->exit = exit->second;
}

} // namespace dev::corvel
