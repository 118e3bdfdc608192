#pragma once

#include <liborvixasm/Instruction.h>

#include <libcore/Exceptions.h>
#include <libcore/SourceLocation.h>

#include <string>

namespace dev::corvel
{

/// DUP and SWAP reach the top 16 slots. Going deeper is a limit of the user's program, not a fault of the
/// compiler, so it is reported at the node being compiled.
inline constexpr char const* c_stackTooDeep = "Stack too deep, try removing local variables.";

[[noreturn]] inline void throwStackTooDeep(SourceLocation const& _location, std::string const& _message = c_stackTooDeep)
{
    CORVEL_THROW(CompilerError() << errinfo_sourceLocation(_location) << errinfo_comment(_message));
}

/// DUPn, or the stack-too-deep error for n above 16.
inline Instruction checkedDup(unsigned _depth, SourceLocation const& _location, std::string const& _message = c_stackTooDeep)
{
    if (_depth > 16)
        throwStackTooDeep(_location, _message);
    return dupInstruction(_depth);
}

/// SWAPn, or the stack-too-deep error for n above 16.
inline Instruction checkedSwap(unsigned _depth, SourceLocation const& _location, std::string const& _message = c_stackTooDeep)
{
    if (_depth > 16)
        throwStackTooDeep(_location, _message);
    return swapInstruction(_depth);
}

} // namespace dev::corvel
