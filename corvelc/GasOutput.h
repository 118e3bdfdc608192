#pragma once

#include <json/json.h>

#include <ostream>

namespace dev::corvel
{

/// Writes the figures of a gas-estimate document under "Gas estimation:", one section for each of "creation",
/// "external" and "internal" that holds an object.
void printGasEstimates(Json::Value const& _estimates, std::ostream& _out);

} // namespace dev::corvel
