#pragma once

#include <corvelc/AllowedDirectories.h>
#include <corvelc/Linking.h>

#include <libcorvel/interface/CompilerStack.h>
#include <libcorvel/interface/ReadCallback.h>

#include <liborvixasm/OrvixVersion.h>

#include <boost/filesystem/path.hpp>
#include <boost/program_options.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dev::corvel
{

/// One run of the command-line compiler: reads the options and the inputs, compiles, and reports.
class CommandLineInterface
{
public:
    /// False when the run ends here: after a usage error or the help text.
    bool parseArguments(int _argc, char** _argv);
    /// Reads the inputs and compiles them; false after a refused input or a failed compilation.
    bool processInput();
    /// Writes the outputs that the options select.
    bool actOnInput();

private:
    /// Reads the named files (and standard input) into `m_sources` and records the directories imports may come
    /// from; the remapping arguments are handed to the compiler later.
    bool readInputFilesAndConfigureRemappings();
    /// The only way the compiler reads further files: within the allowed directories, regular files only.
    ReadCallback::Result readFile(std::string const& _path);
    /// Adds the canonical form of `_path` to the allowed directories.
    void allowCanonical(boost::filesystem::path const& _path);
    /// Writes the requested outputs of every contract, in name order, to standard output or into the output
    /// directory. A refused file sets `m_outputError`; a failed write raises `FileError`.
    void outputCompilationResults();
    /// False, after naming each file of the output directory that two or more outputs of this run would share,
    /// when the outputs' file names are not all distinct.
    bool outputFileNamesDistinct() const;
    /// Whether each contract gets a header line on standard output.
    bool needsHumanTargetedStdout() const;
    /// Writes one output of one contract under its caption, or into the file of that name in the output directory.
    void writeOutput(std::string const& _caption, std::string const& _fileName, std::string const& _data,
                     bool _newlineAfter = true);
    /// Writes `_data` as the file `_fileName` of the output directory. Without --overwrite an existing entry of
    /// that name (a link included) is left alone and reported.
    void createFile(std::string const& _fileName, std::string const& _data);
    /// Writes one diagnostic through the formatter; a place in a source the compiler does not hold is left out.
    void printDiagnostic(Exception const& _exception, std::string const& _kind) const;

    boost::program_options::variables_map m_options;
    /// Input name (as written, or "<stdin>") to text; files read for imports are added under the requested name.
    std::map<std::string, std::string> m_sources;
    /// Compared element by element with the canonical form of a requested path.
    AllowedDirectories m_allowedPaths;
    /// The paths given to `allowCanonical` so far: each remapping may name the same target, and a canonical path
    /// costs several system calls.
    std::set<std::string> m_canonicallyAllowed;
    std::unique_ptr<CompilerStack> m_compiler;
    OrvixVersion m_orvixVersion;
    /// The identities given by --libraries.
    LibraryIdentities m_libraries;
    /// --standard-json: one request on standard input, one answer on standard output.
    bool m_standardJsonOnly = false;
    /// --assemble, --strict-assembly or --plix: the inputs are stand-alone assembly programs.
    bool m_assembleOnly = false;
    /// --link: the inputs are objects to link in place, nothing is compiled.
    bool m_linkOnly = false;
    bool m_outputError = false;
};

/// Prints the program's name and `VersionString`, then ends the process.
[[noreturn]] void version();
/// Prints the licence notices and the licence text, then ends the process.
[[noreturn]] void license();

} // namespace dev::corvel
