/*
 * Computes gas bounds in two ways. The structural way meters each basic block once from its known
 * entry state, sums the gas by source location and folds the sums up the syntax tree;
 * breakToStatementLevel then selects from that result the nodes worth showing. The functional way
 * follows execution paths with a PathGasMeter, either from item 0 with a state that knows the
 * call's selector, or from a function's entry with its parameters on the stack. Overloads that
 * take items make a meter and hand over to those that take one.
 */
#include <libcorvel/outputs/GasEstimator.h>

#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/ast/Types.h>

#include <liborvixasm/gas/ControlFlowGraph.h>
#include <liborvixasm/optimiser/KnownState.h>

#include <libcore/Assertions.h>
#include <libcore/FixedHash.h>
#include <libcore/Keccak256.h>

#include <memory>

namespace dev::corvel
{

namespace
{

using zol::AssemblyItem;
using zol::ExpressionClasses;
using zol::KnownState;

// Checks the whole list before any walk begins, since the callers dereference each root. An empty
// list passes.
void requireRoots(std::vector<ASTNode const*> const& _roots)
{
    for (ASTNode const* root : _roots)
        internalAssert(root, "");
}

/// A jump to this value is a jump to no tag: the path meter ends there, which stands for the caller's return.
u256 const c_unknownReturnTag = ~u256(15);

// Counts stack slots, not parameters: 16 slots are still metered, 17 give an infinite bound.
unsigned constexpr c_maxEstimatedParameterSlots = 16;

} // namespace

GasEstimator::ASTGasConsumptionSelfAccumulated GasEstimator::structuralEstimation(zol::AssemblyItems const& _items,
                                                                                  std::vector<ASTNode const*> const& _ast) const
{
    requireRoots(_ast);

    // Many items can share one location, so their gas is summed here before it is matched to
    // nodes.
    std::map<SourceLocation, GasConsumption> gasByLocation;
    zol::ControlFlowGraph graph(_items, true);
    for (zol::BasicBlock const& block : graph.optimisedBlocks())
    {
        internalAssert(block.entryState, "");
        // The meter works on a copy of the entry state, so the state stored in the block stays as
        // the graph computed it.
        zol::GasMeter meter(std::make_shared<KnownState>(*block.entryState), m_orvixVersion, 0);
        for (unsigned i = block.begin; i < block.end; ++i)
            gasByLocation[_items[i].location()] += meter.estimateMax(_items[i], true);
    }

    // Nested nodes can have the same location. Crediting only one of them keeps the same gas from
    // being counted again when totals move up to the parents.
    std::set<ASTNode const*> const finestNodes = finestNodesAtLocation(_ast);
    ASTGasConsumptionSelfAccumulated gasCosts;
    // Assigns both slots, so it must run for a node before the totals of its children are added to
    // slot 1.
    auto onNode = [&](ASTNode const& _node)
    {
        if (finestNodes.count(&_node))
        {
            auto const found = gasByLocation.find(_node.location());
            GasConsumption const gas = found == gasByLocation.end() ? GasConsumption() : found->second;
            gasCosts[&_node][0] = gas;
            gasCosts[&_node][1] = gas;
        }
        return true;
    };
    // Runs once the child's total is complete. A node with 5 of its own and children totalling 20
    // and 30 ends with 5 and 55. The subscripts also create entries for nodes without gas, which
    // breakToStatementLevel needs because it reads children with at.
    auto onEdge = [&](ASTNode const& _parent, ASTNode const& _child) { gasCosts[&_parent][1] += gasCosts[&_child][1]; };
    ASTReduce folder(onNode, onEdge);
    for (ASTNode const* root : _ast)
        root->accept(folder);
    return gasCosts;
}

GasEstimator::ASTGasConsumption GasEstimator::breakToStatementLevel(ASTGasConsumptionSelfAccumulated const& _gasCosts,
                                                                    std::vector<ASTNode const*> const& _roots)
{
    requireRoots(_roots);

    // 0 for a statement without statements inside, else one more than the deepest statement-holding child.
    std::map<ASTNode const*, unsigned> statementDepth;
    auto onNodeFirstPass = [&](ASTNode const& _node)
    {
        if (dynamic_cast<Statement const*>(&_node))
            statementDepth[&_node] = 0;
        return true;
    };
    // A child that is missing from the map neither is nor contains a statement and leaves its
    // parent unchanged. A parent that is not a statement gets an entry here too: for a return in a
    // block in a function the depths are 0, 1 and 2.
    auto onEdgeFirstPass = [&](ASTNode const& _parent, ASTNode const& _child)
    {
        auto const child = statementDepth.find(&_child);
        if (child == statementDepth.end())
            return;
        unsigned& depth = statementDepth[&_parent];
        depth = std::max(depth, child->second + 1);
    };
    ASTReduce firstPass(onNodeFirstPass, onEdgeFirstPass);
    for (ASTNode const* root : _roots)
        root->accept(firstPass);

    ASTGasConsumption gasCosts;
    // The walk goes only into nodes that are or hold statements. Other children are taken whole at
    // their edge, so nothing inside them is listed again.
    auto onNodeSecondPass = [&](ASTNode const& _node) { return statementDepth.count(&_node) > 0; };
    auto onEdgeSecondPass = [&](ASTNode const& _parent, ASTNode const& _child)
    {
        auto const child = statementDepth.find(&_child);
        bool enters = false;
        // A child that holds further statements is not entered itself, because its total would
        // include the entries made below it.
        if (child != statementDepth.end())
            enters = child->second == 0;
        else
        {
            // Covers parts such as the condition of an if statement, which are listed beside the
            // statements of its body. Below an innermost statement the parent's depth is 0, so its
            // expressions are not listed separately.
            auto const parent = statementDepth.find(&_parent);
            enters = parent != statementDepth.end() && parent->second > 0;
        }
        // The accumulated slot is used, as nothing beneath this child gets an entry. _gasCosts
        // must come from the same trees, or at throws.
        if (enters)
            gasCosts[&_child] = _gasCosts.at(&_child)[1];
    };
    ASTReduce secondPass(onNodeSecondPass, onEdgeSecondPass);
    for (ASTNode const* root : _roots)
        root->accept(secondPass);
    return gasCosts;
}

GasEstimator::GasConsumption GasEstimator::functionalEstimation(zol::AssemblyItems const& _items,
                                                                std::string const& _signature) const
{
    zol::PathGasMeter meter = pathGasMeter(_items);
    return functionalEstimation(meter, _signature);
}

GasEstimator::GasConsumption GasEstimator::functionalEstimation(zol::AssemblyItems const& _items, size_t const& _offset,
                                                                FunctionDefinition const& _function) const
{
    zol::PathGasMeter meter = pathGasMeter(_items);
    return functionalEstimation(meter, _offset, _function);
}

zol::PathGasMeter GasEstimator::pathGasMeter(zol::AssemblyItems const& _items) const
{
    return zol::PathGasMeter(_items, m_orvixVersion);
}

GasEstimator::GasConsumption GasEstimator::functionalEstimation(zol::PathGasMeter& _meter, std::string const& _signature) const
{
    auto state = std::make_shared<KnownState>();
    // Without a signature the state stays empty, so the bound is not narrowed to one function.
    if (!_signature.empty())
        prepareCall(*state, selectorOf(_signature));
    return _meter.estimateMax(0, state);
}

std::vector<GasEstimator::GasConsumption> GasEstimator::functionalEstimations(zol::PathGasMeter& _meter,
                                                                              std::vector<std::string> const& _signatures) const
{
    std::vector<u256> selectors;
    for (std::string const& signature : _signatures)
    {
        // An empty signature means "no facts" in the single form, which a list of selectors cannot
        // express.
        internalAssert(!signature.empty(), "");
        selectors.push_back(selectorOf(signature));
    }
    return _meter.estimateMaxOfCalls(selectors,
                                     [this](KnownState& _state, u256 const& _selector) { prepareCall(_state, _selector); });
}

u256 GasEstimator::selectorOf(std::string const& _signature)
{
    // The four bytes end up in the low end of the word: a hash beginning a9059cbb gives
    // 0xa9059cbb, the value left after the call data word is shifted right by 224 bits.
    return u256(uint32_t(h32(keccak256(_signature))));
}

void GasEstimator::prepareCall(KnownState& _state, u256 const& _selector) const
{
    // Operands in stack order, the top first.
    ExpressionClasses& classes = _state.expressionClasses();
    ExpressionClasses::Id const selectorClass = classes.find(AssemblyItem(_selector));
    ExpressionClasses::Id const callDataWord =
        classes.find(AssemblyItem(Instruction::CALLDATALOAD), {classes.find(AssemblyItem(u256(0)))});
    // Both forms move the top 32 bits of the word down, since 256 - 32 = 224, but they are
    // different expressions to the state. The form stated must be the one the dispatcher's code
    // uses for this revision, or the known selector would not be recognised there.
    if (m_orvixVersion.hasBitwiseShifting())
        classes.forceEqual(selectorClass, AssemblyItem(Instruction::SHR), {classes.find(AssemblyItem(u256(224))), callDataWord});
    else
        classes.forceEqual(selectorClass, AssemblyItem(Instruction::DIV),
                           {callDataWord, classes.find(AssemblyItem(u256(1) << 224))});
    // The call data holds at least the selector.
    classes.forceEqual(classes.find(AssemblyItem(u256(0))), AssemblyItem(Instruction::LT),
                       {classes.find(AssemblyItem(Instruction::CALLDATASIZE)), classes.find(AssemblyItem(u256(4)))});
}

GasEstimator::GasConsumption GasEstimator::functionalEstimation(zol::PathGasMeter& _meter, size_t _offset,
                                                                FunctionDefinition const& _function) const
{
    // Asks for the size in slots because one parameter may take more than one.
    unsigned const parameterSlots = CompilerUtils::sizeOnStack(_function.parameters());
    if (parameterSlots > c_maxEstimatedParameterSlots)
        return GasConsumption::infinite();

    // Stack at the entry: the return address, then the parameters above it.
    return _meter.estimateMaxOfFunction(_offset, parameterSlots, c_unknownReturnTag);
}

std::set<ASTNode const*> GasEstimator::finestNodesAtLocation(std::vector<ASTNode const*> const& _roots)
{
    std::map<SourceLocation, ASTNode const*> nodeByLocation;
    std::set<ASTNode const*> nodes;
    // Only the callback for the end of a node is given, so children are registered before their
    // parents. When a statement and its expression share a location, the expression takes it and
    // the statement's emplace fails.
    SimpleASTVisitor visitor({},
                             [&](ASTNode const& _node)
                             {
                                 if (nodeByLocation.emplace(_node.location(), &_node).second)
                                     nodes.insert(&_node);
                             });
    for (ASTNode const* root : _roots)
        root->accept(visitor);
    return nodes;
}

} // namespace dev::corvel
