#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <map>
#include <string>

namespace dev::corvel
{

/// The compressed source map of an item list: one entry "s:l:f:j" per item, joined by ";". An entry leaves a field
/// empty when it equals the previous entry's and drops the unchanged fields at its end; the first entry compares
/// against (-1, -1, -1, no jump type), so it always has all four fields. f is the index of the location's source in
/// @a _sourceIndices, -1 when the location names no source or one that is not listed.
std::string computeSourceMapping(zol::AssemblyItems const& _items, std::map<std::string, unsigned> const& _sourceIndices);

} // namespace dev::corvel
