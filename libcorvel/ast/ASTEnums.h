#pragma once

#include <cstdint>
#include <string>

namespace dev::corvel
{

/// Ordered from the most to the least restrictive: the view and pure checker compares by this order.
enum class StateMutability : int32_t
{
    Pure,
    View,
    NonPayable,
    Payable
};

/// "pure", "view", "nonpayable" or "payable".
std::string stateMutabilityToString(StateMutability const& _stateMutability);

/// How the type checker classified a call expression.
enum class FunctionCallKind : int32_t
{
    Unset,
    FunctionCall,
    TypeConversion,
    StructConstructorCall
};

} // namespace dev::corvel
