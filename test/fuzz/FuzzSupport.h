#pragma once

#include <libcorvel/interface/ReadCallback.h>

#include <functional>
#include <string>

namespace dev::corvel::fuzz
{

/// Serves no file: a fuzz input must not reach the file system.
ReadCallback::Result refuseRead(std::string const& _path);

/// Ends the process with a report: libFuzzer keeps the input that got here.
[[noreturn]] void fault(std::string const& _what);

/// Runs `_step`, letting only the refusals that input may reach pass: a construct that is not supported
/// (`UnimplementedFeatureError`), a limit of the code generator (`CompilerError`, such as a stack too deep), a
/// diagnostic raised rather than reported (`Error`), and assembly that cannot be laid out (`AssemblyException` such
/// as a stack underflow, `InvalidDeposit`). An internal error, a failure inside the optimiser, a fatal error that
/// escaped its pass and any other exception are faults. False after a refusal.
bool survives(char const* _stepName, std::function<void()> const& _step);

} // namespace dev::corvel::fuzz
