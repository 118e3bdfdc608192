#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <libcore/Common.h>

#include <cstddef>
#include <cstdint>

namespace dev::zol
{

/// A hash of all 256 bits: constants often differ only in their middle bytes.
inline size_t hashValue(u256 const& _value)
{
    size_t h = 0;
    for (unsigned shift = 0; shift < 256; shift += 64)
        h = h * 0x100000001b3ULL ^ static_cast<size_t>((_value >> shift) & u256(UINT64_MAX));
    return h;
}

/// A hash that agrees with item equality: kind and opcode or data.
inline size_t hashItem(AssemblyItem const& _item)
{
    size_t const h = size_t(_item.type()) * 0x9e3779b97f4a7c15ULL;
    if (_item.type() == Operation)
        return h ^ size_t(_item.instruction());
    return h ^ hashValue(_item.data());
}

} // namespace dev::zol
