#pragma once

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <json/json.h>

#include <string>
#include <vector>

namespace dev::corvel
{

/// The JSON interface description of a contract, as callers outside it see it. Needs an analysed contract.
class ABI
{
public:
    /// Functions by selector, then the contract's own constructor, the fallback and the interface events.
    static Json::Value generate(ContractDefinition const& _contractDef);
    /// One parameter object per name and type, in order.
    static Json::Value formatTypeList(std::vector<std::string> const& _names, std::vector<TypePointer> const& _types,
                                      bool _forLibrary);
    /// One parameter object; in libraries, storage types keep their name and are marked " storage".
    static Json::Value formatType(std::string const& _name, Type const& _type, bool _forLibrary);
};

} // namespace dev::corvel
