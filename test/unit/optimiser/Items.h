/*
 * Builds single assembly items and joins item lists, so that tests can write code as brace lists
 * in the order of its instructions.
 */
#pragma once

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/Instruction.h>

#include <libcore/Common.h>

#include <cstddef>
#include <initializer_list>

namespace dev::zol::test
{

inline AssemblyItem op(corvel::Instruction _instruction)
{
    return AssemblyItem(_instruction);
}
inline AssemblyItem push(u256 const& _value)
{
    return AssemblyItem(_value);
}
inline AssemblyItem tag(size_t _n)
{
    return AssemblyItem(Tag, u256(_n));
}
inline AssemblyItem pushTag(size_t _n)
{
    return AssemblyItem(PushTag, u256(_n));
}
inline AssemblyItem foreignPushTag(size_t _sub, size_t _n)
{
    AssemblyItem item(PushTag, 0);
    item.setPushTagSubIdAndTag(_sub, _n);
    return item;
}
/// The parts one after another.
inline AssemblyItems concat(std::initializer_list<AssemblyItems> _parts)
{
    AssemblyItems items;
    for (AssemblyItems const& part : _parts)
        items.insert(items.end(), part.begin(), part.end());
    return items;
}
/// 2^_n
inline u256 pow2(unsigned _n)
{
    // The one is made a u256 before the shift, so that _n may go beyond the width of the built-in
    // integers.
    return u256(1) << _n;
}

} // namespace dev::zol::test
