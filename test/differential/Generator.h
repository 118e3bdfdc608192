// Builds random well-typed programs from a seed: the same seed gives the same program.
#pragma once

#include <test/differential/Program.h>

#include <cstdint>

namespace dev::test::differential
{

Program generateProgram(std::uint64_t _seed);

} // namespace dev::test::differential
