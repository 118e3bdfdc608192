#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <functional>
#include <vector>

namespace dev
{

using byte = uint8_t;
using bytes = std::vector<byte>;

/// Arithmetic wraps modulo 2^256.
using u256 =
    boost::multiprecision::number<boost::multiprecision::cpp_int_backend<256, 256, boost::multiprecision::unsigned_magnitude,
                                                                         boost::multiprecision::unchecked, void>>;
/// A sign and a 256-bit magnitude, so 2^255 is representable.
using s256 =
    boost::multiprecision::number<boost::multiprecision::cpp_int_backend<256, 256, boost::multiprecision::signed_magnitude,
                                                                         boost::multiprecision::unchecked, void>>;
/// Expression templates are off so that `auto` never holds an expression over a dead temporary.
using bigint = boost::multiprecision::number<boost::multiprecision::cpp_int_backend<>, boost::multiprecision::et_off>;

/// The two's-complement reading of the 256 bits.
s256 u2s(u256 const& _value);
/// The 256 bits of a value between -(2^256 - 1) and 2^256 - 1, negative values as two's complement.
u256 s2u(s256 const& _value);

/// Runs its callback when it leaves scope, also during unwinding; the callback must not throw.
class ScopeGuard
{
public:
    explicit ScopeGuard(std::function<void()> _callback)
        : m_callback(std::move(_callback))
    {
    }
    ScopeGuard(ScopeGuard const&) = delete;
    ScopeGuard& operator=(ScopeGuard const&) = delete;
    ~ScopeGuard() { m_callback(); }

private:
    std::function<void()> m_callback;
};

} // namespace dev
