#pragma once

#include <corvelc/AllowedDirectories.h>
#include <corvelc/Linking.h>

#include <libcorvel/interface/CompilerStack.h>
#include <libcorvel/interface/ReadCallback.h>

#include <liborvixasm/OrvixVersion.h>

#include <boost/filesystem/path.hpp>
#include <boost/program_options.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    /// One output that may go into a file of the output directory: the file's name, the option and the source or
    /// contract that ask for it (none for the combined JSON), and what makes its text, run only when it is written.
    /// A contract's output also has its caption on standard output.
    struct PlannedOutput
    {
        std::string fileName;
        std::string const* option;
        std::string subject;
        std::function<std::string()> content;
        char const* caption = "";
        /// False where the text ends in a newline of its own.
        bool newlineAfter = true;
    };
    /// One contract's outputs: the assembly comes before its gas figures, the others after them.
    struct ContractOutputs
    {
        std::string name;
        std::optional<PlannedOutput> assembly;
        std::vector<PlannedOutput> outputs;
    };
    /// Every output of the run, in the order of writing: the files of the combined JSON and of the syntax trees (one
    /// for each source), then the contracts' outputs, in name order. On standard output the combined JSON and the
    /// trees are printed in forms of their own instead of `runFiles`.
    struct OutputPlan
    {
        std::vector<PlannedOutput> runFiles;
        std::vector<ContractOutputs> contracts;
    };

    /// Writes the requested outputs, those of every contract in name order, to standard output or into the output
    /// directory. A refused file sets `m_outputError`; a failed write raises `FileError`.
    void outputCompilationResults();
    /// Names every output that the options select; no text is made yet.
    OutputPlan planOutputs() const;
    /// One contract's outputs, as the plan lists them.
    ContractOutputs planContract(std::string const& _contract) const;
    /// False, after naming each file of the output directory that two or more outputs of the plan would share, when
    /// the outputs' file names are not all distinct.
    bool outputFileNamesDistinct(OutputPlan const& _plan) const;
    /// The document of --combined-json.
    std::string combinedJsonDocument() const;
    /// Whether each contract gets a header line on standard output.
    bool needsHumanTargetedStdout() const;
    /// Writes one output of one contract under its caption, or into its file in the output directory.
    void writeOutput(PlannedOutput const& _output);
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
