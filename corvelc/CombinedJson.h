#pragma once

#include <libcorvel/interface/CompilerStack.h>

#include <map>
#include <set>
#include <string>

namespace dev::corvel
{

/// One document with the requested `_items` of every contract, the compiler version and, for "ast", "srcmap" and
/// "srcmap-runtime", the source list the indices refer to; for "ast" also the tree of every input.
std::string combinedJson(CompilerStack const& _compiler, std::map<std::string, std::string> const& _sources,
                         std::set<std::string> const& _items, bool _pretty);

} // namespace dev::corvel
