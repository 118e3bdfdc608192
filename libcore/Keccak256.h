#pragma once

#include <libcore/FixedHash.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace dev
{

/// Keccak-256 with the padding of the original submission (domain byte 0x01), not that of SHA3-256.
h256 keccak256(bytesConstRef _input);
inline h256 keccak256(bytes const& _input)
{
    return keccak256(bytesConstRef(&_input));
}
inline h256 keccak256(std::string const& _input)
{
    return keccak256(bytesConstRef(&_input));
}
/// Writes the hash only into an output of exactly 32 bytes, and answers whether it did.
bool keccak256(bytesConstRef _input, bytesRef _output);

namespace keccak
{

/// The sponge with a 256-bit output; -1 when more than 32 bytes are asked for, else 0.
int keccak256(uint8_t* _out, size_t _outLength, uint8_t const* _in, size_t _inLength);
/// The Keccak-f[1600] sponge with rate `_rate` bytes and padding domain byte `_domain`. -1 for a null output,
/// a null input of non-zero length or a rate of 200 or more, else 0.
int hash(uint8_t* _out, size_t _outLength, uint8_t const* _in, size_t _inLength, size_t _rate, uint8_t _domain);

} // namespace keccak
} // namespace dev
