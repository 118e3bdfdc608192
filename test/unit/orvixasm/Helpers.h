/*
 * Decodes hexadecimal test input into bytes for the tests, throwing on malformed digits.
 */
#pragma once

#include <libcore/CommonData.h>
#include <libcore/Exceptions.h>

#include <test/unit/ExceptionComments.h>

#include <gtest/gtest.h>

#include <string>

namespace dev::test
{

inline bytes hexBytes(std::string const& _hex)
{
    return fromHex(_hex, WhenError::ThrowOnError);
}

} // namespace dev::test
