// Compiling a generated program for the test machine and choosing its revision, shared by the random programs and the boundary
// cases.
#pragma once

#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <cstdint>
#include <string>
#include <variant>

namespace dev::test::differential
{

/// The revision a seed runs on: the oldest and the newest for a fifth of the seeds, else the default.
corvel::OrvixVersion revisionFor(std::uint64_t _seed);

/// The creation code of contract `C` of the source, or the compiler's complaint: its errors, or what it threw.
std::variant<bytes, std::string> compileForMachine(std::string const& _source, corvel::OrvixVersion _revision, bool _optimise,
                                                   unsigned _runs = 200);

} // namespace dev::test::differential
