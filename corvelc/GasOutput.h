#pragma once

#include <libcorvel/interface/CompilerStack.h>

#include <liborvixasm/OrvixVersion.h>

#include <json/json.h>

#include <ostream>
#include <string>

namespace dev::corvel
{

/// The gas-estimate document of one contract: null when it was not compiled.
Json::Value contractGasEstimates(CompilerStack const& _compiler, std::string const& _contractName, OrvixVersion _orvixVersion);

/// Writes the figures of a gas-estimate document under "Gas estimation:", one section for each of "creation",
/// "external" and "internal" that holds an object.
void printGasEstimates(Json::Value const& _estimates, std::ostream& _out);

} // namespace dev::corvel
