#pragma once

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/DocTag.h>

#include <json/json.h>

#include <map>
#include <string>

namespace dev::corvel
{

/// The user and developer documentation of a contract, built from the tags the documentation check stored.
class Lumadoc
{
public:
    /// {"methods": {signature: {"notice": text}}} for every external function with a notice.
    static Json::Value userDocumentation(ContractDefinition const& _contractDef);
    /// The contract's "author" and "title", and per external function its details, author, return and params.
    static Json::Value devDocumentation(ContractDefinition const& _contractDef);
    /// The contents of every tag of that name, in order, joined with nothing between them.
    static std::string extractDoc(std::multimap<std::string, DocTag> const& _tags, std::string const& _name);
};

} // namespace dev::corvel
