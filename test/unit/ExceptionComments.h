#pragma once

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <string>

namespace dev::test
{

/// The comment of the `Exception` that `_action` raises; a test failure when it raises none.
template<class Exception, class Action>
std::string commentOf(Action&& _action)
{
    try
    {
        _action();
    }
    catch (Exception const& _exception)
    {
        return _exception.comment() ? *_exception.comment() : "<no comment>";
    }
    ADD_FAILURE() << "nothing raised";
    return "<nothing raised>";
}

} // namespace dev::test
