/*
 * Maps a function kind to its text by using the enumerator's number as an index into an array. The
 * texts must therefore stand in the order of the enumerators. FunctionType::richIdentifier()
 * builds on them, so changing a text changes the identifiers of all function types of that kind.
 */
#include <libcorvel/ast/types/FunctionKind.h>

#include <libcore/Assertions.h>

#include <array>

using namespace dev;
using namespace dev::corvel;

namespace
{

// Indexed by the kind's value.
std::array<std::string, 57> const c_functionKindTexts{
    "internal",
    "external",
    "callcode",
    "delegatecall",
    "barecall",
    "barecallcode",
    "baredelegatecall",
    "creation",
    "send",
    "transfer",
    "sha3",
    "verify_sig_ecc",
    "verify_sig_rsa",
    "verify_commitment",
    "verify_balance",
    "verify_range",
    "property_parse",
    "property_destroy",
    "property_get_bool",
    "property_get_int",
    "property_get_uint",
    "property_get_string",
    "property_write",
    "property_remove",
    "property_set_bool",
    "property_set_int",
    "property_set_uint",
    "property_set_string",
    "property_get_list_count",
    "base64_encode",
    "base64_decode",
    "selfdestruct",
    "revert",
    "ecrecover",
    "sha256",
    "ripemd160",
    "log0",
    "log1",
    "log2",
    "log3",
    "log4",
    "event",
    "setgas",
    "setvalue",
    "blockhash",
    "addmod",
    "mulmod",
    "arraypush",
    "bytearraypush",
    "objectcreation",
    "assert",
    "require",
    "abiencode",
    "abiencodepacked",
    "abiencodewithselector",
    "abiencodewithsignature",
    "gasleft",
};

// GasLeft is the last enumerator, at 56, so the array needs a length of 57. The order is not
// compared: a new kind also needs its text at the matching position.
static_assert(static_cast<size_t>(FunctionKind::GasLeft) + 1 == c_functionKindTexts.size());

} // namespace

std::string const& dev::corvel::functionKindText(FunctionKind _kind)
{
    auto index = static_cast<size_t>(_kind);
    internalAssert(index < c_functionKindTexts.size(), "Unknown function location.");
    return c_functionKindTexts[index];
}
