#pragma once

#include <libcore/FixedHash.h>

#include <string>

namespace dev
{

/// The content hash over a tree of Keccak-256 nodes with 4096-byte leaves and up to 128 children a node;
/// each node hashes the number of input bytes it covers (8 bytes, little-endian) before its content.
h256 hivelHash(std::string const& _content);

} // namespace dev
