#pragma once

#include <cstdint>
#include <string>

namespace dev::corvel
{

/// What calling a function type means; `FunctionType::Kind` is this enumeration. The analysis and the code generator
/// dispatch on it, and its texts appear in rich identifiers.
enum class FunctionKind : uint32_t
{
    Internal,
    External,
    CallCode,
    DelegateCall,
    BareCall,
    BareCallCode,
    BareDelegateCall,
    Creation,
    Send,
    Transfer,
    SHA3,
    VerifySigECC,
    VerifySigRSA,
    VerifyCommitment,
    VerifyBalance,
    VerifyRange,
    PropertyParse,
    PropertyDestroy,
    PropertyGetBool,
    PropertyGetInt,
    PropertyGetUint,
    PropertyGetString,
    PropertyWrite,
    PropertyRemove,
    PropertySetBool,
    PropertySetInt,
    PropertySetUint,
    PropertySetString,
    PropertyGetListCount,
    Base64Encode,
    Base64Decode,
    Selfdestruct,
    Revert,
    ECRecover,
    SHA256,
    RIPEMD160,
    Log0,
    Log1,
    Log2,
    Log3,
    Log4,
    Event,
    SetGas,
    SetValue,
    BlockHash,
    AddMod,
    MulMod,
    ArrayPush,
    ByteArrayPush,
    ObjectCreation,
    Assert,
    Require,
    ABIEncode,
    ABIEncodePacked,
    ABIEncodeWithSelector,
    ABIEncodeWithSignature,
    GasLeft
};

/// The kind's part of a function type's rich identifier ("internal", "barecall", "property_get_bool", ...);
/// an internal error "Unknown function location." for a value outside the enumeration.
std::string const& functionKindText(FunctionKind _kind);

} // namespace dev::corvel
