#include <corvelc/CommandLineInterface.h>

#include <boost/exception/diagnostic_information.hpp>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <iostream>

using namespace std;
using namespace dev::corvel;

namespace
{

/// The locale of the environment, or "C" when the environment names one the system lacks.
void setDefaultOrCLocale()
{
    if (!setlocale(LC_ALL, ""))
        setenv("LC_ALL", "C", 1);
}

/// A write past the file-size limit (`ulimit -f`) then fails like one on a full disk, and is reported and cleaned up
/// as such, instead of the signal ending the run with part of an output file written.
void failWritesPastTheFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

/// A write error on standard output makes a successful run fail.
bool standardOutputWritten()
{
    cout.flush();
    if (cout)
        return true;
    cerr << "Could not write to standard output." << endl;
    return false;
}

} // namespace

int main(int _argc, char** _argv)
{
    try
    {
        setDefaultOrCLocale();
        failWritesPastTheFileSizeLimit();
        CommandLineInterface cli;
        if (!cli.parseArguments(_argc, _argv) || !cli.processInput())
            return 1;
        bool success = false;
        try
        {
            success = cli.actOnInput();
        }
        catch (boost::exception const& _exception)
        {
            cerr << "Exception during output generation: " << boost::diagnostic_information(_exception) << endl;
        }
        return success && standardOutputWritten() ? 0 : 1;
    }
    catch (...)
    {
        cerr << "Unhandled exception: " << boost::current_exception_diagnostic_information() << endl;
        return 1;
    }
}
