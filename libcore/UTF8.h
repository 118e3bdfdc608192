#pragma once

#include <cstddef>
#include <string>

namespace dev
{

/// Whether the text is well-formed UTF-8; on failure `_invalidPosition` receives the index of the offending byte.
bool validateUTF8(std::string const& _input, size_t& _invalidPosition);
bool validateUTF8(std::string const& _input);

} // namespace dev
