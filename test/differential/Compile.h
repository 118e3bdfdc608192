// Compiling a generated program for the test machine, shared by the random programs and the boundary cases.
#pragma once

#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <string>
#include <variant>

namespace dev::test::differential
{

/// The creation code of contract `C` of the source, or the compiler's complaint: its errors, or what it threw.
std::variant<bytes, std::string> compileForMachine(std::string const& _source, corvel::OrvixVersion _revision, bool _optimise,
                                                   unsigned _runs = 200);

} // namespace dev::test::differential
