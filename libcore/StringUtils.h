#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dev
{

/// The optimal string alignment distance: insertions, deletions, substitutions and swaps of adjacent bytes,
/// no substring edited twice.
size_t stringDistance(std::string const& _a, std::string const& _b);
/// Equal strings, or a distance of at most `_maxDistance` that is below the length of each string.
bool stringWithinDistance(std::string const& _a, std::string const& _b, size_t _maxDistance);
/// "a", "a" or "b", "a", "b" or "c".
std::string quotedAlternativesList(std::vector<std::string> const& _suggestions);

} // namespace dev
