#pragma once

#include <liborvixasm/AssemblyItem.h>

#include <libcore/Common.h>

#include <cstddef>
#include <cstdint>

namespace dev::zol
{

/// A hash of all 256 bits: constants often differ only in their middle bytes. Read from the number's 64-bit limbs,
/// lowest first, of which a smaller number stores fewer; every item the optimiser meets is hashed this way.
inline size_t hashValue(u256 const& _value)
{
    auto const& backend = _value.backend();
    static_assert(sizeof(*backend.limbs()) == sizeof(uint64_t));
    size_t h = 0;
    for (unsigned limb = 0; limb < 4; ++limb)
        h = h * 0x100000001b3ULL ^ (limb < backend.size() ? static_cast<size_t>(backend.limbs()[limb]) : 0);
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
