#pragma once

#include <libcorvel/outputs/GasEstimator.h>

#include <libcorvel/ast/ASTForward.h>

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/OrvixVersion.h>

#include <json/json.h>

#include <cstddef>
#include <functional>

namespace dev::corvel
{

/// The gas-estimate document of one compiled contract.
class GasEstimates
{
public:
    /// The index of a function's entry tag among the runtime items; 0 when the code has none.
    using EntryPoint = std::function<size_t(FunctionDefinition const&)>;

    /// "creation" (execution, code deposit of @a _runtimeBytecodeSize bytes, total), "external" (by external
    /// signature, "" for the fallback) and "internal" (private and internal functions of the contract itself, by
    /// name and internal parameter types); every figure a decimal string or "infinite". Null when neither item list
    /// exists. @a _contract is read only when there are runtime items.
    static Json::Value generate(zol::AssemblyItems const* _creationItems, zol::AssemblyItems const* _runtimeItems,
                                size_t _runtimeBytecodeSize, ContractDefinition const& _contract, EntryPoint const& _entryPoint,
                                OrvixVersion _orvixVersion);

    static Json::Value gasToJson(GasEstimator::GasConsumption const& _gas);
};

} // namespace dev::corvel
