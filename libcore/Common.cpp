#include <libcore/Common.h>

namespace dev
{

s256 u2s(u256 const& _value)
{
    if (boost::multiprecision::bit_test(_value, 255))
        // 2^256 - value, computed modulo 2^256 so that it never leaves 256 bits.
        return -s256(~_value + 1);
    return s256(_value);
}

u256 s2u(s256 const& _value)
{
    if (_value < 0)
        return u256(0) - u256(-_value);
    return u256(_value);
}

} // namespace dev
