#pragma once

#include <libcore/Exceptions.h>

/// Raises a default-constructed `_exceptionType` with `_description` as its comment (attached even when empty)
/// when `_condition` fails. The condition is evaluated once and the description only on failure.
#define assertOrThrow(_condition, _exceptionType, _description)                                                                  \
    do                                                                                                                           \
    {                                                                                                                            \
        if (!(_condition))                                                                                                       \
            CORVEL_THROW(_exceptionType() << ::dev::errinfo_comment(_description));                                              \
    } while (false)

/// A broken invariant of the compiler itself.
#define internalAssert(_condition, _description) assertOrThrow(_condition, ::dev::corvel::InternalCompilerError, _description)

/// A construct that the compiler does not support yet.
#define unimplementedAssert(_condition, _description)                                                                            \
    assertOrThrow(_condition, ::dev::corvel::UnimplementedFeatureError, _description)
