#pragma once

#include <libcorvel/ast/types/FunctionType.h>

#include <libcore/Assertions.h>

#include <array>

namespace dev::corvel::detail
{

/// What the compiler knows of each kind of function type, one row per kind in the order of the enumeration.
struct FunctionKindInfo
{
    FunctionType::Kind kind;
    /// Stack slots of a plain value of this kind: identity and selector of an external call, the tag of an internal
    /// function, the identity of a bare call or of send and transfer, the array reference of push.
    unsigned stackSize;
    /// A call without selector to an identity or a precompiled contract.
    bool bareCall;
    bool pure;
    bool padArguments;
    bool singlePackedBytesParameter;
    /// Values of the kind have the members selector, value or gas.
    bool hasMembers;
};

using Kind = FunctionType::Kind;

// clang-format off
// kind, stack slots, bare call, pure, pads arguments, single packed bytes parameter, has members
inline constexpr std::array<FunctionKindInfo, 57> c_functionKinds{{
    {Kind::Internal, 1, false, false, true, false, false},
    {Kind::External, 2, false, false, true, false, true},
    {Kind::CallCode, 2, false, false, true, false, false},
    {Kind::DelegateCall, 2, false, false, true, false, false},
    {Kind::BareCall, 1, true, false, true, false, true},
    {Kind::BareCallCode, 1, true, false, true, false, true},
    {Kind::BareDelegateCall, 1, true, false, true, false, true},
    {Kind::Creation, 0, false, false, true, false, true},
    {Kind::Send, 1, false, false, true, false, false},
    {Kind::Transfer, 1, false, false, true, false, false},
    {Kind::SHA3, 0, false, true, false, true, false},
    {Kind::VerifySigECC, 0, false, true, true, false, false},
    {Kind::VerifySigRSA, 0, false, true, true, false, false},
    {Kind::VerifyCommitment, 0, false, true, true, false, false},
    {Kind::VerifyBalance, 0, false, true, true, false, false},
    {Kind::VerifyRange, 0, false, true, true, false, false},
    {Kind::PropertyParse, 0, true, true, true, false, false},
    {Kind::PropertyDestroy, 0, true, true, true, false, false},
    {Kind::PropertyGetBool, 0, true, true, true, false, false},
    {Kind::PropertyGetInt, 0, true, true, true, false, false},
    {Kind::PropertyGetUint, 0, true, true, true, false, false},
    {Kind::PropertyGetString, 0, true, true, true, false, false},
    {Kind::PropertyWrite, 0, true, true, true, false, false},
    {Kind::PropertyRemove, 0, true, true, true, false, false},
    {Kind::PropertySetBool, 0, true, true, true, false, false},
    {Kind::PropertySetInt, 0, true, true, true, false, false},
    {Kind::PropertySetUint, 0, true, true, true, false, false},
    {Kind::PropertySetString, 0, true, true, true, false, false},
    {Kind::PropertyGetListCount, 0, true, true, true, false, false},
    {Kind::Base64Encode, 0, true, false, true, false, false},
    {Kind::Base64Decode, 0, true, false, true, false, false},
    {Kind::Selfdestruct, 0, false, false, true, false, false},
    {Kind::Revert, 0, false, false, true, false, false},
    {Kind::ECRecover, 0, true, true, true, false, false},
    {Kind::SHA256, 0, true, true, false, true, false},
    {Kind::RIPEMD160, 0, true, true, false, true, false},
    {Kind::Log0, 0, false, false, true, false, false},
    {Kind::Log1, 0, false, false, true, false, false},
    {Kind::Log2, 0, false, false, true, false, false},
    {Kind::Log3, 0, false, false, true, false, false},
    {Kind::Log4, 0, false, false, true, false, false},
    {Kind::Event, 0, false, false, true, false, false},
    {Kind::SetGas, 0, false, false, true, false, false},
    {Kind::SetValue, 0, false, false, true, false, false},
    {Kind::BlockHash, 0, false, false, true, false, false},
    {Kind::AddMod, 0, false, true, true, false, false},
    {Kind::MulMod, 0, false, true, true, false, false},
    {Kind::ArrayPush, 1, false, false, true, false, false},
    {Kind::ByteArrayPush, 1, false, false, true, false, false},
    {Kind::ObjectCreation, 0, false, true, true, false, false},
    {Kind::Assert, 0, false, false, true, false, false},
    {Kind::Require, 0, false, false, true, false, false},
    {Kind::ABIEncode, 0, false, true, true, false, false},
    {Kind::ABIEncodePacked, 0, false, true, false, false, false},
    {Kind::ABIEncodeWithSelector, 0, false, true, true, false, false},
    {Kind::ABIEncodeWithSignature, 0, false, true, true, false, false},
    {Kind::GasLeft, 0, false, false, true, false, false},
}};
// clang-format on

/// The row of a kind.
inline FunctionKindInfo const& functionKindInfo(FunctionType::Kind _kind)
{
    auto const index = static_cast<size_t>(_kind);
    internalAssert(index < c_functionKinds.size(), "Unknown function location.");
    return c_functionKinds[index];
}

/// Rows are looked up by the kind's value.
constexpr bool functionKindsInOrder()
{
    for (size_t i = 0; i < c_functionKinds.size(); ++i)
        if (static_cast<size_t>(c_functionKinds[i].kind) != i)
            return false;
    return true;
}
static_assert(functionKindsInOrder());

} // namespace dev::corvel::detail
