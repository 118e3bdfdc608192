#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <optional>
#include <string>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The refusal of the first type without a storage layout below 2^256 slots, among the type and the types it keeps in
/// storage as array elements and mapping values; none when every layout fits. The members of a struct are declarations
/// of their own and checked there.
std::optional<std::string> storageLayoutError(Type const& _type)
{
    for (Type const* current = &_type; current;)
    {
        try
        {
            current->storageSize();
        }
        catch (Error const& _error)
        {
            return _error.comment() ? *_error.comment() : std::string();
        }
        if (auto const* array = dynamic_cast<ArrayType const*>(current))
            current = array->baseType().get();
        else if (auto const* mapping = dynamic_cast<MappingType const*>(current))
            current = mapping->valueType().get();
        else
            current = nullptr;
    }
    return std::nullopt;
}

} // namespace

void TypeChecker::checkVariableStorageLayout(VariableDeclaration const& _variable)
{
    // State variables, struct members and storage references are laid out in storage by the code generator.
    TypePointer const& type = _variable.annotation().type;
    if (_variable.isConstant() || !(_variable.isStateVariable() || type->dataStoredIn(DataLocation::Storage)) ||
        !type->canBeStored())
        return;
    if (std::optional<std::string> const refusal = storageLayoutError(*type))
    {
        m_variablesTooLargeForStorage.insert(&_variable);
        m_errorReporter.typeError(_variable.location(), *refusal);
    }
}

void TypeChecker::checkContractStorageLayout(ContractDefinition const& _contract)
{
    std::vector<VariableDeclaration const*> variables;
    TypePointers types;
    auto const& bases = _contract.annotation().linearizedBaseContracts;
    for (auto base = bases.rbegin(); base != bases.rend(); ++base)
        for (VariableDeclaration const* variable : (*base)->stateVariables())
            if (!variable->isConstant())
            {
                variables.push_back(variable);
                types.push_back(variable->annotation().type);
            }
    if (auto const misfit = StorageOffsets::firstMisfit(types))
    {
        VariableDeclaration const& variable = *variables[misfit->first];
        // A variable whose own type was refused is not named again.
        if (m_variablesTooLargeForStorage.insert(&variable).second)
            m_errorReporter.typeError(variable.location(), misfit->second);
    }
}
