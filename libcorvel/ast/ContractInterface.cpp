// The external interface of a contract: its functions with their selectors, and its events.

#include <libcorvel/ast/AST.h>

#include <libcorvel/ast/types/FunctionType.h>

#include <libcore/Assertions.h>

#include <set>

namespace dev::corvel
{

// Builds the list on first use and returns a reference to the cached copy afterwards.
// linearizedBaseContracts must be filled in before the first call, because a list built too early
// would be kept.
ContractDefinition::InterfaceFunctionList const& ContractDefinition::interfaceFunctionList() const
{
    if (m_interfaceFunctionList)
        return *m_interfaceFunctionList;

    auto list = std::make_unique<InterfaceFunctionList>();
    std::set<std::string> signatures;
    for (ContractDefinition const* contract : annotation().linearizedBaseContracts)
    {
        std::vector<FunctionTypePointer> candidates;
        for (FunctionDefinition const* function : contract->definedFunctions())
            if (function->isPartOfExternalInterface())
                candidates.push_back(function->functionType(false));
        for (VariableDeclaration const* variable : contract->stateVariables())
            if (variable->isPartOfExternalInterface())
                candidates.push_back(variable->functionType(false));

        for (auto const& candidate : candidates)
        {
            // Functions without an external interface type are dropped here, before a signature or
            // selector is requested for them.
            if (!candidate->interfaceFunctionType())
                continue;
            std::string signature = candidate->externalSignature();
            // The first contract in linearizedBaseContracts to supply a signature wins, so a
            // function redefined along the inheritance chain appears once, while overloads with
            // different parameters all stay.
            if (signatures.insert(signature).second)
                list->emplace_back(candidate->selector(), candidate);
        }
    }
    m_interfaceFunctionList = std::move(list);
    return *m_interfaceFunctionList;
}

std::map<FixedHash<4>, FunctionTypePointer> ContractDefinition::interfaceFunctions() const
{
    auto const& list = interfaceFunctionList();
    std::map<FixedHash<4>, FunctionTypePointer> functions(list.begin(), list.end());
    // The map keeps one entry per selector. Signatures in the list are already unique, so a
    // smaller map means that two different signatures share the same four bytes.
    internalAssert(functions.size() == list.size(), "Hash collision at Function Definition Hash calculation");
    return functions;
}

// Cached like the function list, with the same need for a finished linearization.
std::vector<EventDefinition const*> const& ContractDefinition::interfaceEvents() const
{
    if (m_interfaceEvents)
        return *m_interfaceEvents;

    auto events = std::make_unique<std::vector<EventDefinition const*>>();
    std::set<std::string> signatures;
    for (ContractDefinition const* contract : annotation().linearizedBaseContracts)
        for (EventDefinition const* event : contract->events())
        {
            FunctionTypePointer const type = event->functionType(true);
            internalAssert(type, "");
            // Events are told apart by signature, not name: the first declaration is kept and
            // overloads survive.
            if (signatures.insert(type->externalSignature()).second)
                events->push_back(event);
        }
    m_interfaceEvents = std::move(events);
    return *m_interfaceEvents;
}

} // namespace dev::corvel
