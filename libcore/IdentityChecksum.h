#pragma once

#include <string>

namespace dev
{

/// "0x" and the 64 digits, each letter upper-case exactly when its nibble in the Keccak-256 hash of the
/// lower-cased digits is 8 or more. Raises `InvalidIdentity` unless the text, after an optional "0x", is
/// 64 hexadecimal digits.
std::string getChecksummedIdentity(std::string const& _identity);

/// Whether the text is an acceptably written identity. Without `_strict`, a 64-character text in a single
/// case passes unchecked. Never raises.
bool passesIdentityChecksum(std::string const& _identity, bool _strict);

} // namespace dev
