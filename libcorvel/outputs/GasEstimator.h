#pragma once

#include <liborvixasm/gas/GasMeter.h>
#include <liborvixasm/gas/PathGasMeter.h>

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/OrvixVersion.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dev::corvel
{

class ASTNode;
class FunctionDefinition;

/// Gas bounds of Orvix code: per syntax-tree node from metering every block once, or for one run of a function
/// along all of its paths.
class GasEstimator
{
public:
    using GasConsumption = zol::GasMeter::GasConsumption;
    /// Index 0: the gas of the items located exactly at the node when it is the finest node there; index 1: that
    /// plus the totals of its children.
    using ASTGasConsumptionSelfAccumulated = std::map<ASTNode const*, std::array<GasConsumption, 2>>;
    using ASTGasConsumption = std::map<ASTNode const*, GasConsumption>;

    explicit GasEstimator(OrvixVersion _orvixVersion)
        : m_orvixVersion(_orvixVersion)
    {
    }

    /// Meters every block of the control-flow graph once and credits each item's gas to the finest node at its
    /// location; gas at locations of no node is dropped.
    ASTGasConsumptionSelfAccumulated structuralEstimation(zol::AssemblyItems const& _items,
                                                          std::vector<ASTNode const*> const& _ast) const;
    /// The innermost statements and the statement-free children of nodes that contain statements, each with its
    /// total.
    static ASTGasConsumption breakToStatementLevel(ASTGasConsumptionSelfAccumulated const& _gasCosts,
                                                   std::vector<ASTNode const*> const& _roots);

    /// An upper bound for a call of the external function with @a _signature (no facts about the call data when
    /// empty), from the first item.
    GasConsumption functionalEstimation(zol::AssemblyItems const& _items, std::string const& _signature = "") const;
    /// An upper bound for a run of @a _function entered at the item with index @a _offset, with the return address
    /// below the parameters; infinite for more than 16 parameter slots.
    GasConsumption functionalEstimation(zol::AssemblyItems const& _items, size_t const& _offset,
                                        FunctionDefinition const& _function) const;

    /// A path meter over @a _items with this estimator's revision, for the two forms below. A caller with many
    /// questions about one item list makes it once: making it indexes the tags of the whole list.
    zol::PathGasMeter pathGasMeter(zol::AssemblyItems const& _items) const;
    /// The estimations above, with a meter from pathGasMeter.
    GasConsumption functionalEstimation(zol::PathGasMeter& _meter, std::string const& _signature = "") const;
    GasConsumption functionalEstimation(zol::PathGasMeter& _meter, size_t _offset, FunctionDefinition const& _function) const;
    /// functionalEstimation(_meter, signature) for each of @a _signatures, none of them empty. Given in the order of
    /// the dispatcher's tests, ascending selectors, they share one walk through the tests.
    std::vector<GasConsumption> functionalEstimations(zol::PathGasMeter& _meter,
                                                      std::vector<std::string> const& _signatures) const;

    /// One node per distinct location: the first whose subtree ends, so of nested nodes the innermost.
    static std::set<ASTNode const*> finestNodesAtLocation(std::vector<ASTNode const*> const& _roots);

private:
    /// The first four bytes of the signature's hash, as the dispatcher compares them.
    static u256 selectorOf(std::string const& _signature);
    /// Tells the empty @a _state what a call with @a _selector holds: its selector, as the dispatcher reads it from
    /// the call data, and call data of at least four bytes.
    void prepareCall(zol::KnownState& _state, u256 const& _selector) const;

    OrvixVersion m_orvixVersion;
};

} // namespace dev::corvel
