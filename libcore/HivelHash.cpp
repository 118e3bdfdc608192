/*
 * Computes a tree hash by recursion: a short range is hashed directly, a longer one is split into
 * spans whose hashes form the parent's content.
 */
#include <libcore/HivelHash.h>

#include <libcore/Keccak256.h>

#include <array>

using namespace dev;

namespace
{

constexpr uint64_t c_leafSize = 4096;
constexpr uint64_t c_branching = 128;

/// The 8-byte little-endian length prefix and a content of at most one leaf: 128 child hashes fill one exactly.
using NodeBuffer = std::array<uint8_t, 8 + c_leafSize>;
static_assert(c_branching * 32 == c_leafSize);

size_t writeLittleEndian(NodeBuffer& _buffer, uint64_t _value)
{
    for (size_t i = 0; i < 8; ++i)
        _buffer[i] = static_cast<uint8_t>(_value >> (8 * i));
    return 8;
}

h256 nodeHash(bytesConstRef _range)
{
    NodeBuffer buffer;
    size_t size = writeLittleEndian(buffer, _range.size());
    // Empty input is a leaf too: its hash covers just the eight zero bytes of the length.
    if (_range.size() <= c_leafSize)
    {
        std::copy(_range.begin(), _range.end(), buffer.begin() + 8);
        size += _range.size();
    }
    else
    {
        // Picks the smallest 4096 * 128^k that needs at most 128 children: 600000 bytes exceed
        // 524288, so the span becomes 524288 and the children cover 524288 and 75712 bytes.
        uint64_t span = c_leafSize;
        while (span * c_branching < _range.size())
            span *= c_branching;
        for (uint64_t begin = 0; begin < _range.size(); begin += span)
        {
            h256 const child = nodeHash(_range.cropped(begin, std::min(span, _range.size() - begin)));
            std::copy(child.data(), child.data() + 32, buffer.begin() + static_cast<ptrdiff_t>(size));
            size += 32;
        }
    }
    return keccak256(bytesConstRef(buffer.data(), size));
}

} // namespace

h256 dev::hivelHash(std::string const& _content)
{
    return nodeHash(bytesConstRef(&_content));
}
