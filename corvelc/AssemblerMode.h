#pragma once

#include <libcorvel/interface/AssemblyStack.h>

#include <liborvixasm/OrvixVersion.h>

#include <map>
#include <ostream>
#include <string>

namespace dev::corvel
{

/// Assembles every input as a stand-alone program of `_language` for `_machine`. All inputs are parsed and their
/// diagnostics written to `_errors` first; only when none of them is an error does `_out` get, for each input, its
/// pretty-printed source, its bytecode and its assembly text. False on an error or an exception.
bool assembleInputs(std::map<std::string, std::string> const& _inputs, OrvixVersion _orvixVersion,
                    AssemblyStack::Language _language, AssemblyStack::Machine _machine, std::ostream& _out,
                    std::ostream& _errors);

} // namespace dev::corvel
