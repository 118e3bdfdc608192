#pragma once

#include <libplix/inlineasm/AsmDataForward.h>

#include <cstdint>
#include <functional>

namespace dev::plix
{

/// How a name from outside an assembly block is used.
enum class IdentifierContext
{
    /// The target of an assignment: the value is on the stack and is stored into the name.
    LValue,
    /// A read: the name's value is pushed.
    RValue
};

/// Answers how many stack slots an outside name occupies; the last argument tells whether the use lies inside an
/// assembly function. The all-ones value means that the name cannot be resolved.
using ExternalIdentifierResolver =
    std::function<uint64_t(corvel::assembly::Identifier const&, IdentifierContext, bool _insideFunction)>;

} // namespace dev::plix
