/*
 * Keeps a fuzz target's steps apart from the process: a step either finishes, ends in a tolerated
 * refusal, or aborts the process with a report.
 */
#include "FuzzSupport.h"

#include <libsource/Error.h>

#include <liborvixasm/Exceptions.h>

#include <libcore/Exceptions.h>

#include <boost/exception/diagnostic_information.hpp>

#include <cstdlib>
#include <iostream>

namespace dev::corvel::fuzz
{

ReadCallback::Result refuseRead(std::string const& _path)
{
    return {false, "No file is read while fuzzing: " + _path};
}

void fault(std::string const& _what)
{
    std::cerr << "Fault: " << _what << std::endl;
    std::abort();
}

bool survives(char const* _stepName, std::function<void()> const& _step)
{
    // The first clause that matches wins, so the refusals stand ahead of the broad `Exception` and
    // `std::exception` clauses, which would take whichever of them derive from those types.
    try
    {
        _step();
        return true;
    }
    catch (UnimplementedFeatureError const&)
    {
    }
    catch (CompilerError const&)
    {
    }
    catch (Error const&)
    {
    }
    catch (zol::OptimizerException const& _exception)
    {
        fault(std::string(_stepName) + ": " + boost::diagnostic_information(_exception));
    }
    catch (zol::AssemblyException const&)
    {
    }
    catch (InvalidDeposit const&)
    {
    }
    catch (Exception const& _exception)
    {
        fault(std::string(_stepName) + ": " + boost::diagnostic_information(_exception));
    }
    catch (std::exception const& _exception)
    {
        fault(std::string(_stepName) + ": " + _exception.what());
    }
    catch (...)
    {
        fault(std::string(_stepName) + ": unknown exception");
    }
    // Reached only from the empty handlers, since `fault` does not return.
    return false;
}

} // namespace dev::corvel::fuzz
