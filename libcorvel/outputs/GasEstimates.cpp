/*
 * Assembles the JSON gas report of one contract from figures that GasEstimator computes. Creation
 * items are metered from their first item, and the price of storing the runtime code is added. For
 * runtime items a single path meter answers the questions about the external functions, the
 * fallback and then the internal functions. Each figure passes through gasToJson before it enters
 * the report.
 */
#include <libcorvel/outputs/GasEstimates.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <liborvixasm/GasCosts.h>

#include <string>
#include <vector>

namespace dev::corvel
{

namespace
{

/// The function's name and the types of its internal view, "f(uint256,bytes memory)".
std::string internalFunctionKey(FunctionDefinition const& _function)
{
    std::string key = _function.name() + "(";
    // The parameter types are part of the key because overloads share a name and would otherwise
    // overwrite each other in the JSON object.
    FunctionType const internalType(_function, true);
    bool first = true;
    for (TypePointer const& type : internalType.parameterTypes())
    {
        if (!first)
            key += ",";
        first = false;
        key += type->toString(false);
    }
    return key + ")";
}

} // namespace

Json::Value GasEstimates::generate(zol::AssemblyItems const* _creationItems, zol::AssemblyItems const* _runtimeItems,
                                   size_t _runtimeBytecodeSize, ContractDefinition const& _contract,
                                   EntryPoint const& _entryPoint, OrvixVersion _orvixVersion)
{
    if (!_creationItems && !_runtimeItems)
        return Json::Value();

    GasEstimator const estimator(_orvixVersion);
    Json::Value result(Json::objectValue);

    if (_creationItems)
    {
        GasEstimator::GasConsumption const execution = estimator.functionalEstimation(*_creationItems);
        // The size is widened to u256 first, so the product is not limited to the width of size_t.
        GasEstimator::GasConsumption const deposit(u256(u256(_runtimeBytecodeSize) * zol::GasCosts::createDataGas));
        // Starts as a copy because += changes it in place, while executionCost still needs the
        // bare figure.
        GasEstimator::GasConsumption total = execution;
        total += deposit;
        Json::Value creation(Json::objectValue);
        creation["codeDepositCost"] = gasToJson(deposit);
        creation["executionCost"] = gasToJson(execution);
        creation["totalCost"] = gasToJson(total);
        result["creation"] = std::move(creation);
    }

    if (_runtimeItems)
    {
        zol::PathGasMeter meter = estimator.pathGasMeter(*_runtimeItems);
        // In the order of the dispatcher's tests, ascending selectors, so that the calls share the walk through them.
        std::vector<std::string> signatures;
        for (auto const& [selector, functionType] : _contract.interfaceFunctions())
            signatures.push_back(functionType->externalSignature());
        // Taken before the fallback's entry is appended. With two functions and a fallback it is
        // 2, figures has three elements, and figures[2] is the one stored under the empty name.
        size_t const functions = signatures.size();
        // No function has this signature, so the selector tests all fail and the fallback runs.
        if (_contract.fallbackFunction())
            signatures.emplace_back("INVALID");
        std::vector<GasEstimator::GasConsumption> const figures = estimator.functionalEstimations(meter, signatures);
        Json::Value external(Json::objectValue);
        for (size_t i = 0; i < functions; ++i)
            external[signatures[i]] = gasToJson(figures[i]);
        // The fallback's figure, after the functions', has the empty name.
        if (figures.size() > functions)
            external[""] = gasToJson(figures.back());
        if (!external.empty())
            result["external"] = std::move(external);

        Json::Value internal(Json::objectValue);
        for (FunctionDefinition const* function : _contract.definedFunctions())
        {
            // External functions and the fallback were handled above, and the constructor belongs
            // to the creation code.
            if (function->isPartOfExternalInterface() || function->isConstructor() || function->isFallback())
                continue;
            size_t const entry = _entryPoint(*function);
            // A function without an entry tag cannot be metered and is reported as infinite
            // instead of being left out.
            GasEstimator::GasConsumption const gas =
                entry == 0 ? GasEstimator::GasConsumption::infinite() : estimator.functionalEstimation(meter, entry, *function);
            internal[internalFunctionKey(*function)] = gasToJson(gas);
        }
        if (!internal.empty())
            result["internal"] = std::move(internal);
    }
    return result;
}

Json::Value GasEstimates::gasToJson(GasEstimator::GasConsumption const& _gas)
{
    if (_gas.isInfinite)
        return Json::Value("infinite");
    // Written as a string because a 256-bit value can exceed the integer types of Json::Value.
    return Json::Value(_gas.value.str());
}

} // namespace dev::corvel
