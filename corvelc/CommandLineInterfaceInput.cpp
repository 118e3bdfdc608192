// Reading the input files, and the callback that reads imported files from the allowed directories.
#include <corvelc/CommandLineInterface.h>
#include <corvelc/CommandLineOptions.h>

#include <libcore/CommonIO.h>
#include <libcore/Exceptions.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/operations.hpp>

#include <iostream>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace
{

/// The text with its last element removed, by text: "a/b/c" gives "a/b", "/x" and "/" the root, "x" nothing, and
/// a text that ends in a separator loses only that separator.
string parentOf(string const& _text)
{
    if (_text.size() > 1 && _text.back() == '/')
        return _text.substr(0, _text.size() - 1);
    size_t const separator = _text.rfind('/');
    if (separator == string::npos)
        return string();
    return separator == 0 ? "/" : _text.substr(0, separator);
}

} // namespace

namespace dev::corvel
{

bool CommandLineInterface::readInputFilesAndConfigureRemappings()
{
    bool const ignoreMissing = m_options.count(g_argIgnoreMissingFiles) > 0;
    bool readStdin = !m_options.count(g_argInputFile);
    if (m_options.count(g_argInputFile))
        for (string const& argument : m_options[g_argInputFile].as<vector<string>>())
        {
            if (size_t const equals = argument.find('='); equals != string::npos)
            {
                string const target = argument.substr(equals + 1);
                string const directory = parentOf(target);
                if (directory.empty())
                {
                    // A target without a directory, such as x=y or x=.., names a place below or above the current
                    // directory: allow that and the target itself, never every path.
                    allowCanonical(".");
                    allowCanonical(target);
                }
                else
                    m_allowedPaths.add(directory);
                continue;
            }
            if (argument == "-")
            {
                readStdin = true;
                allowCanonical(".");
                continue;
            }

            // A path whose status cannot be read (a loop of links, a name too long for the system) is as good as
            // missing.
            boost::filesystem::path const path(argument);
            boost::system::error_code error;
            boost::filesystem::file_status const status = boost::filesystem::status(path, error);
            boost::filesystem::path canonicalPath;
            string problem;
            if (error || !boost::filesystem::exists(status))
                problem = " is not found";
            else if (!boost::filesystem::is_regular_file(status))
                problem = " is not a valid file";
            else if (canonicalPath = boost::filesystem::canonical(path, error); error)
                problem = " is not found";
            if (!problem.empty())
            {
                cerr << "\"" << argument << "\"" << problem << (ignoreMissing ? ". Skipping." : "") << endl;
                if (ignoreMissing)
                    continue;
                return false;
            }
            try
            {
                m_sources[argument] = readFileAsString(argument);
            }
            catch (FileError const& _exception)
            {
                cerr << *_exception.comment() << endl;
                return false;
            }
            m_allowedPaths.add(canonicalPath.parent_path());
        }

    if (readStdin)
        try
        {
            m_sources[g_stdinFileName] = readStandardInput();
        }
        catch (FileError const& _exception)
        {
            cerr << *_exception.comment() << endl;
            return false;
        }
    return true;
}

void CommandLineInterface::allowCanonical(boost::filesystem::path const& _path)
{
    if (!m_canonicallyAllowed.insert(_path.string()).second)
        return;
    m_allowedPaths.add(weaklyCanonicalFilesystemPath(_path));
}

ReadCallback::Result CommandLineInterface::readFile(string const& _path)
{
    try
    {
        // The system would cut the path at a zero byte and read another file than the one named.
        if (_path.find('\0') != string::npos)
            return {false, "File not found."};
        boost::filesystem::path const canonicalPath = weaklyCanonicalFilesystemPath(_path);
        if (!m_allowedPaths.contains(canonicalPath))
            return {false, "File outside of allowed directories."};
        boost::system::error_code error;
        boost::filesystem::file_status const status = boost::filesystem::status(canonicalPath, error);
        if (error || !boost::filesystem::exists(status))
            return {false, "File not found."};
        if (!boost::filesystem::is_regular_file(status))
            return {false, "Not a valid file."};
        // Only the path that was tested is read.
        string contents = readFileAsString(canonicalPath.string());
        m_sources[_path] = contents;
        return {true, std::move(contents)};
    }
    catch (FileError const& _exception)
    {
        return {false, *_exception.comment()};
    }
    catch (Exception const& _exception)
    {
        return {false, "Exception in read callback: " + boost::diagnostic_information(_exception)};
    }
    catch (...)
    {
        return {false, "Unknown exception in read callback."};
    }
}

} // namespace dev::corvel
