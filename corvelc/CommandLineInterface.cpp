/*
 * Implements the compiler's command line. parseArguments fills m_options, processInput then runs
 * one mode (standard JSON, assembler, linker or compiler), and actOnInput writes what that mode
 * has not yet printed. They have to run in this order, because processInput sets the mode flags
 * and creates the m_compiler that the output code reads. Tables tie each option to its caption,
 * file suffix and producer. With an output directory, the names of all files are planned and
 * compared before the first one is written, and m_outputError carries a refused write into the
 * result.
 */
#include <corvelc/AssemblerMode.h>
#include <corvelc/CombinedJson.h>
#include <corvelc/CommandLineInterface.h>
#include <corvelc/CommandLineOptions.h>
#include <corvelc/GasOutput.h>
#include <corvelc/Linking.h>
#include <corvelc/OutputFiles.h>
#include <corvelc/SyntaxTreeOutput.h>

#include <License.h>

#include <libcorvel/interface/StandardCompiler.h>
#include <libcorvel/interface/Version.h>

#include <libsource/Error.h>
#include <libsource/Scanner.h>
#include <libsource/SourceReferenceFormatter.h>

#include <libcore/CommonIO.h>
#include <libcore/Exceptions.h>

#include <boost/algorithm/string/join.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/operations.hpp>

#include <libcore/JSON.h>

#include <liborvixasm/Instruction.h>

#include <json/json.h>

#include <unistd.h>

#include <algorithm>
#include <utility>

#include <array>
#include <charconv>
#include <cstdio>
#include <functional>
#include <iostream>
#include <set>
#include <system_error>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace po = boost::program_options;

namespace
{

// The items --combined-json accepts. parseArguments tests each requested piece against this set
// and joins the same set into the help text, so a new item has to be added here to be usable.
set<string> const g_combinedJsonArgs{g_strAbi,
                                     g_strAsm,
                                     g_strAst,
                                     g_strBinary,
                                     g_strBinaryRuntime,
                                     g_strCloneBinary,
                                     g_strCompactJSON,
                                     g_strInterface,
                                     g_strMetadata,
                                     g_strLumadocUser,
                                     g_strLumadocDev,
                                     g_strOpcodes,
                                     g_strSignatureHashes,
                                     g_strSrcMap,
                                     g_strSrcMapRuntime};
/// The values of --machine.
array<pair<string const*, AssemblyStack::Machine>, 3> const c_machines{{
    {&g_strOrvix, AssemblyStack::Machine::Orvix},
    {&g_strOrvix15, AssemblyStack::Machine::Orvix15},
    {&g_strkWasm, AssemblyStack::Machine::kWasm},
}};

/// The flags of the "Output Components" group, in the order of the help text.
struct Component
{
    // A reference and not a copy: the string bound here must live as long as the table.
    string const& name;
    char const* help;
};
array const c_outputComponents{
    Component{g_argAst, "AST of all source files."},
    Component{g_argAstJson, "AST of all source files in JSON format."},
    Component{g_argAstCompactJson, "AST of all source files in a compact JSON format."},
    Component{g_argAsm, "Orvix assembly of the contracts."},
    Component{g_argAsmJson, "Orvix assembly of the contracts in JSON format."},
    Component{g_argOpcodes, "Opcodes of the contracts."},
    Component{g_argBinary, "Binary of the contracts in hex."},
    Component{g_argBinaryRuntime, "Binary of the runtime part of the contracts in hex."},
    Component{g_argCloneBinary, "Binary of the clone contracts in hex."},
    Component{g_argAbi, "ABI specification of the contracts."},
    Component{g_argSignatureHashes, "Function signature hashes of the contracts."},
    Component{g_argLumadocUser, "Lumadoc user documentation of all contracts."},
    Component{g_argLumadocDev, "Lumadoc developer documentation of all contracts."},
    Component{g_argMetadata, "Combined Metadata JSON whose Hivel hash is stored on-chain."},
    Component{g_argFormal, "Translated source suitable for formal analysis. (Deprecated)"},
};

/// The options that give each contract a header line on standard output when no output directory is given.
array const c_humanTargetedOutputs{
    &g_argAbi,    &g_argAsm,      &g_argAsmJson,     &g_argAstJson,    &g_argBinary,  &g_argBinaryRuntime,  &g_argCloneBinary,
    &g_argFormal, &g_argMetadata, &g_argLumadocUser, &g_argLumadocDev, &g_argOpcodes, &g_argSignatureHashes};

// Heads the help text, since the library prints it above the options of `desc`.
string const c_caption = "corvelc, the Corvel commandline compiler.\n"
                         "\n"
                         "\n"
                         "\n"
                         "for details.\n"
                         "\n"
                         "Usage: corvelc [options] [input_file...]\n"
                         "Compiles the given Corvel input files (or the standard input if none given or\n"
                         "\"-\" is used as a file name) and outputs the components specified in the options\n"
                         "at standard output or in files in the output directory, if specified.\n"
                         "Imports are automatically read from the filesystem, but it is also possible to\n"
                         "remap paths using the context:prefix=path syntax.\n"
                         "Example:\n"
                         "    corvelc --bin -o /tmp/corvelcoutput weldkit=/usr/local/lib/weldkit contract.cvl\n"
                         "\n"
                         "Allowed options";

char const* const c_otherLicenses = "Most of the code is licensed under GPLv3 (see below), the license for individual\n"
                                    "parts are as follows:\n"
                                    "\n"
                                    "Boost (program_options, filesystem, multiprecision and other header libraries):\n"
                                    "    Distributed under the Boost Software License, Version 1.0.\n"
                                    "    See https://www.boost.org/LICENSE_1_0.txt\n"
                                    "\n"
                                    "JsonCpp:\n"
                                    "    Copyright (c) 2007-2010 Baptiste Lepilleur and The JsonCpp Authors.\n"
                                    "    Distributed under the MIT License.\n";

/// The pieces of a comma-separated list; empty pieces count.
vector<string> splitAtCommas(string const& _list)
{
    vector<string> pieces;
    for (size_t start = 0;;)
    {
        size_t const comma = _list.find(',', start);
        // After a trailing comma `start` equals the length, which substr accepts: "a," gives "a"
        // and "", and "a,,b" gives three pieces. An empty list gives one empty piece, so the
        // result is never empty.
        pieces.push_back(_list.substr(start, comma == string::npos ? string::npos : comma - start));
        if (comma == string::npos)
            return pieces;
        start = comma + 1;
    }
}

/// The path without final separators and final "." elements: "dir/", "dir/." and "dir" name one directory.
string withoutFinalDot(string _path)
{
    // "out/./" loses "/", then "/.", and ends as "out". The size test keeps a lone "/" from being
    // removed, and "." stays as it is because it has no separator in front.
    while (_path.size() > 1 && (_path.back() == '/' || _path.ends_with("/.")))
        _path.resize(_path.size() - (_path.back() == '/' ? 1 : 2));
    // The root written as "/." shrinks to nothing and becomes "/" again here. An empty argument
    // would become "/" as well, so callers have to drop empty pieces first.
    return _path.empty() ? "/" : _path;
}

/// The per-contract outputs after the assembly, in the order they are written, with their caption on standard
/// output and their file suffix in the output directory.
struct ContractOutput
{
    // Selects the row in planContract and names the output when two of them want the same file.
    string const& option;
    char const* caption;
    char const* suffix;
    // A plain function pointer, so a row holds no state; planContract copies it into the closure
    // that later produces the text.
    string (*value)(CompilerStack const&, string const& _contract);
    /// The signature lines end in a newline of their own.
    bool newlineAfter = true;
};

// Gives one line "identifier: signature" for each member of the object; a contract without methods
// gives an empty string.
string signatureLines(CompilerStack const& _compiler, string const& _contract)
{
    string lines;
    Json::Value const identifiers = _compiler.methodIdentifiers(_contract);
    for (string const& signature : identifiers.getMemberNames())
        lines += identifiers[signature].asString() + ": " + signature + "\n";
    return lines;
}

// planContract walks this table, so a new output per contract needs a row here and a flag in
// c_outputComponents, and an entry in c_humanTargetedOutputs if it should bring the contract's
// header line.
array const c_contractOutputs{
    ContractOutput{g_argOpcodes, "Opcodes: ", ".opcode",
                   [](CompilerStack const& _c, string const& _n) { return disassemble(_c.object(_n).bytecode); }},
    ContractOutput{g_argBinary, "Binary: ", ".bin",
                   [](CompilerStack const& _c, string const& _n) { return _c.object(_n).toHex(); }},
    ContractOutput{g_argCloneBinary, "Clone Binary: ", ".clone_bin",
                   [](CompilerStack const& _c, string const& _n) { return _c.cloneObject(_n).toHex(); }},
    ContractOutput{g_argBinaryRuntime, "Binary of the runtime part: ", ".bin-runtime",
                   [](CompilerStack const& _c, string const& _n) { return _c.runtimeObject(_n).toHex(); }},
    ContractOutput{g_argSignatureHashes, "Function signatures: ", ".signatures", &signatureLines, false},
    ContractOutput{g_argMetadata, "Metadata: ", "_meta.json",
                   [](CompilerStack const& _c, string const& _n) { return _c.metadata(_n); }},
    ContractOutput{g_argAbi, "Contract JSON ABI ", ".abi",
                   [](CompilerStack const& _c, string const& _n) { return jsonCompactPrint(_c.contractABI(_n)); }},
    ContractOutput{g_argLumadocDev, "Developer Documentation", ".docdev",
                   [](CompilerStack const& _c, string const& _n) { return jsonPrettyPrint(_c.lumadocDev(_n)); }},
    ContractOutput{g_argLumadocUser, "User Documentation", ".docuser",
                   [](CompilerStack const& _c, string const& _n) { return jsonPrettyPrint(_c.lumadocUser(_n)); }},
};

/// The assembly of a contract is written in one form: the JSON form when both are asked for.
struct AssemblyOutput
{
    string const& option;
    char const* suffix;
    bool json;
};
// The order of the rows is what gives the JSON form precedence, because selectedAssembly takes the
// first row whose option was given.
array const c_assemblyOutputs{AssemblyOutput{g_argAsmJson, "_orvix.json", true}, AssemblyOutput{g_argAsm, ".orvix", false}};

// Null when neither assembly option was given. Otherwise the pointer refers into the static table,
// so it stays valid and is not owned by the caller.
AssemblyOutput const* selectedAssembly(po::variables_map const& _options)
{
    for (AssemblyOutput const& output : c_assemblyOutputs)
        if (_options.count(output.option))
            return &output;
    return nullptr;
}

/// The syntax-tree outputs, in the order they are written; they come before the contracts.
struct TreeOutput
{
    string const& option;
    char const* title;
    SyntaxTreeForm form;
};
array const c_treeOutputs{
    TreeOutput{g_argAst, "Syntax trees:", SyntaxTreeForm::Text},
    TreeOutput{g_argAstJson, "JSON AST:", SyntaxTreeForm::LegacyJson},
    TreeOutput{g_argAstCompactJson, "JSON AST (compact format):", SyntaxTreeForm::CompactJson},
};

/// The form a tree output is written in: with --ast-compact-json given as well, --ast-json gives the compact form too.
SyntaxTreeForm writtenForm(TreeOutput const& _tree, po::variables_map const& _options)
{
    // Only the form changes. The option and the title stay those of the row, so the compact trees
    // of --ast-json still appear under "JSON AST:".
    return _tree.form == SyntaxTreeForm::LegacyJson && _options.count(g_argAstCompactJson) ? SyntaxTreeForm::CompactJson
                                                                                           : _tree.form;
}

string const c_combinedJsonFile = "combined.json";

/// The output directory's text without trailing separators, so that "out/" names the directory "out".
string outputDirectory(string _path)
{
    // "out//" becomes "out" and "/" stays. Unlike withoutFinalDot, this keeps a final "." element,
    // which createFile looks at.
    while (_path.size() > 1 && _path.back() == '/')
        _path.pop_back();
    return _path;
}

/// Takes at once the run of input files and remappings at the front of the arguments, each as the option library
/// would take it by itself, which it does by erasing the first argument of the whole list: n of them cost n^2.
/// "--", an option and anything else starting with "-" but "-" itself are left to the library. So is a single
/// argument: the library asks its parsers about the one argument after an option to learn whether it is the
/// option's value, and only an answer of none lets it be one.
vector<po::option> takePositionalRun(vector<string>& _arguments)
{
    // A lone "-" counts as positional, since it names the standard input.
    auto const isPositional = [](string const& _argument) { return _argument == "-" || !_argument.starts_with('-'); };
    // For "a.cvl", "p=q", "--bin", "b.cvl" the run is the first two; "--bin" is then at the front
    // for the library's own parsers, and "b.cvl" is left to a later call.
    auto const end = find_if_not(_arguments.begin(), _arguments.end(), isPositional);
    if (end - _arguments.begin() < 2)
        return {};
    vector<po::option> run;
    run.reserve(size_t(end - _arguments.begin()));
    for (auto argument = _arguments.begin(); argument != end; ++argument)
    {
        // The name stays empty, which marks the entry as positional for the library; it then
        // assigns the option name from the positional description.
        po::option& option = run.emplace_back();
        option.value.push_back(*argument);
        option.original_tokens.push_back(*argument);
    }
    // The library goes on with what is left in the list, so the arguments returned as options must
    // leave it, or they would be taken again.
    _arguments.erase(_arguments.begin(), end);
    return run;
}

} // namespace

namespace dev::corvel
{

/// The number of optimiser runs. Its own type so that a negative argument is refused instead of wrapping around.
struct OptimiserRuns
{
    unsigned value;
};

// The library finds this overload through the type of the third argument, which is why it stands
// in the namespace of OptimiserRuns. The pointer and the int serve only that choice and are not
// read.
void validate(boost::any& _value, vector<string> const& _tokens, OptimiserRuns*, int)
{
    // Throws when the option is given twice, so a later value cannot silently replace an earlier
    // one.
    po::validators::check_first_occurrence(_value);
    string const& token = po::validators::get_single_string(_tokens);
    // Decimal digits alone, no sign or blank, and no more than the type holds.
    unsigned runs = 0;
    char const* const end = token.data() + token.size();
    auto const [stop, error] = from_chars(token.data(), end, runs);
    // from_chars succeeds on a numeric prefix, so the stop position counts too: "20x" stops after
    // two characters and is refused. "-1" and an empty token fail with an error code, as does a
    // number too large for unsigned.
    if (error != errc() || stop != end)
        throw po::invalid_option_value(token);
    _value = OptimiserRuns{runs};
}

namespace
{

/// Ends the run: a write error on standard output turns success into failure.
[[noreturn]] void exitAfterOutput()
{
    // Output may still sit in the buffer, so a full disk can show up only at the flush; testing
    // the stream before it could report success too early.
    cout.flush();
    if (!cout)
    {
        cerr << "Could not write to standard output." << endl;
        exit(1);
    }
    exit(0);
}

} // namespace

// Does not return: the process ends in exitAfterOutput, and parseArguments relies on that.
void version()
{
    cout << "corvelc, the corvel compiler commandline interface\nVersion: " << VersionString << "\n";
    exitAfterOutput();
}

void license()
{
    cout << c_otherLicenses << "\n" << licenseText << "\n";
    exitAfterOutput();
}

// Fills m_options and returns whether the run should go on. False covers errors, which are
// described on standard error, and also the help text, after which there is nothing more to do.
bool CommandLineInterface::parseArguments(int _argc, char** _argv)
{
    // Lines are 80 columns wide with at least 80 - 23 = 57 for the descriptions; the group of
    // output components below uses 40.
    po::options_description desc(c_caption, 80, 80 - 23);
    // clang-format off
    desc.add_options()
        (g_argHelp.c_str(), "Show help message and exit.")
        (g_argVersion.c_str(), "Show version and exit.")
        (g_strLicense.c_str(), "Show licensing information and exit.")
        (g_strOrvixVersion.c_str(), po::value<string>()->value_name("version"),
            "Select desired Orvix version. Either marnwick, pelvaRidge, lornaFell, quevarium (default) or draventhal.")
        (g_argOptimize.c_str(), "Enable bytecode optimizer.")
        (g_argOptimizeRuns.c_str(), po::value<OptimiserRuns>()->value_name("n")->default_value(OptimiserRuns{200}, "200"),
            "Set for how many contract runs to optimize."
            "Lower values will optimize more for initial deployment cost, higher values will optimize more for high-frequency usage.")
        (g_argPrettyJson.c_str(), "Output JSON in pretty format. Currently it only works with the combined JSON output.")
        (g_argLibraries.c_str(), po::value<vector<string>>()->value_name("libs"),
            "Direct string or file containing library addresses. Syntax: <libraryName>: <address> [, or whitespace] ...\n"
            "Identity is interpreted as a hex string optionally prefixed by 0x.")
        ((g_argOutputDir + ",o").c_str(), po::value<string>()->value_name("path"),
            "If given, creates one file per component and contract/file at the specified directory.")
        (g_strOverwrite.c_str(), "Overwrite existing files (used together with -o).")
        (g_argCombinedJson.c_str(), po::value<string>()->value_name(boost::join(g_combinedJsonArgs, ",")),
            "Output a single json document containing the specified information.")
        (g_argGas.c_str(), "Print an estimate of the maximal gas usage for each function.")
        (g_argStandardJSON.c_str(),
            "Switch to Standard JSON input / output mode, ignoring all options. "
            "It reads from standard input and provides the result on the standard output.")
        (g_argAssemble.c_str(),
            "Switch to assembly mode, ignoring all options except --machine and assumes input is assembly.")
        (g_argPlix.c_str(), "Switch to PLIX mode, ignoring all options except --machine and assumes input is PLIX.")
        (g_argStrictAssembly.c_str(),
            "Switch to strict assembly mode, ignoring all options except --machine and assumes input is strict assembly.")
        (g_argMachine.c_str(), po::value<string>()->value_name(g_strOrvix + "," + g_strOrvix15 + "," + g_strkWasm),
            "Target machine in assembly or PLIX mode.")
        (g_argLink.c_str(),
            "Switch to linker mode, ignoring all options apart from --libraries and modify binaries in place.")
        (g_argMetadataLiteral.c_str(), "Store referenced sources are literal data in the metadata output.")
        (g_argAllowPaths.c_str(), po::value<string>()->value_name("path(s)"),
            "Allow a given path for imports. A list of paths can be supplied by separating them with a comma.")
        (g_argIgnoreMissingFiles.c_str(), "Ignore missing files.");
    // clang-format on
    po::options_description outputComponents("Output Components", 80, 80 / 2);
    // These are flags without a value, so the rest of the code only asks whether they were given,
    // through count().
    for (Component const& component : c_outputComponents)
        outputComponents.add_options()(component.name.c_str(), component.help);
    desc.add(outputComponents);

    // The option that collects positional arguments goes into a copy, so the help text, printed
    // from `desc`, does not list it.
    po::options_description allOptions = desc;
    allOptions.add_options()(g_argInputFile.c_str(), po::value<vector<string>>(), "input file");
    po::positional_options_description filesPositions;
    // With -1 there is no limit on the number of positional arguments; files and remappings all
    // end up in this one option.
    filesPositions.add(g_argInputFile.c_str(), -1);

    try
    {
        po::command_line_parser parser(_argc, _argv);
        // Without guessing, an abbreviation such as "--overw" is an error instead of standing for
        // --overwrite, so adding an option cannot change what an existing command line means.
        parser.style(po::command_line_style::default_style & ~po::command_line_style::allow_guessing);
        parser.options(allOptions).positional(filesPositions);
        // This parser gets the arguments before the library's own styles do, which is what lets it
        // take a whole run at once.
        parser.extra_style_parser(takePositionalRun);
        // Values are converted while storing, so an exception from `validate` for the optimiser
        // runs also reaches the handler below.
        po::store(parser.run(), m_options);
    }
    catch (po::error const& _exception)
    {
        cerr << _exception.what() << endl;
        return false;
    }

    // Started without arguments on a terminal, the program would wait for typed input, so it shows
    // the help. With a pipe or a file as standard input the run goes on.
    if (m_options.count(g_argHelp) || (_argc == 1 && isatty(fileno(stdin))))
    {
        cout << desc;
        return false;
    }
    // Neither version() nor license() returns, so when both are asked for only the version is
    // printed.
    if (m_options.count(g_argVersion))
        version();
    if (m_options.count(g_strLicense))
        license();

    // The whole request is refused at the first unknown item, before any input is read:
    // "abi,nosuch" produces nothing.
    if (m_options.count(g_argCombinedJson))
        for (string const& item : splitAtCommas(m_options[g_argCombinedJson].as<string>()))
            if (!g_combinedJsonArgs.count(item))
            {
                cerr << "Invalid option to --" << g_argCombinedJson << ": " << item << endl;
                return false;
            }

    try
    {
        po::notify(m_options);
    }
    catch (po::error const& _exception)
    {
        cerr << _exception.what() << endl;
        return false;
    }
    return true;
}

// Picks the mode by a fixed precedence: standard JSON, then the assembler, the linker and finally
// the compiler. Returns false as soon as a step fails; actOnInput is meant for the case where it
// returned true.
bool CommandLineInterface::processInput()
{
    // Done before any mode starts, so the list is complete when the compilers below call back into
    // readFile.
    if (m_options.count(g_argAllowPaths))
        for (string const& piece : splitAtCommas(m_options[g_argAllowPaths].as<string>()))
        {
            // An empty piece allows nothing; the current directory is allowed by its canonical name, so that no
            // entry ever matches every path.
            if (piece.empty())
                continue;
            // For "lib/.,,." the pieces are "lib/.", "" and ".": the first is added as "lib", the
            // second is skipped and the third goes through allowCanonical.
            string const directory = withoutFinalDot(piece);
            if (directory == ".")
                allowCanonical(".");
            else
                m_allowedPaths.add(directory);
        }

    // Comes before the input files are read, because in this mode the sources come from the JSON
    // document and the read callback, not from the positional arguments.
    if (m_options.count(g_argStandardJSON))
    {
        m_standardJsonOnly = true;
        string input;
        try
        {
            input = readStandardInput();
        }
        catch (FileError const& _exception)
        {
            cerr << *_exception.comment() << endl;
            return false;
        }
        StandardCompiler compiler([this](string const& _path) { return readFile(_path); });
        // The answer is a JSON document whatever went wrong inside it, so the run itself succeeds.
        cout << compiler.compile(input) << endl;
        return true;
    }

    if (!readInputFilesAndConfigureRemappings())
        return false;

    if (m_options.count(g_argLibraries))
        try
        {
            // The option can be repeated, and each value adds to the same m_libraries. The first
            // value that cannot be parsed ends the run.
            for (string const& value : m_options[g_argLibraries].as<vector<string>>())
                if (!parseLibraryIdentities(value, m_libraries, cerr))
                    return false;
        }
        catch (FileError const& _exception)
        {
            cerr << *_exception.comment() << endl;
            return false;
        }

    // Settled before the modes branch, because the assembler uses the version as well as the
    // compiler. Without the option m_orvixVersion keeps its initial value.
    if (m_options.count(g_strOrvixVersion))
    {
        string const name = m_options[g_strOrvixVersion].as<string>();
        optional<OrvixVersion> revision = OrvixVersion::fromString(name);
        if (!revision)
        {
            cerr << "Invalid option for --" << g_strOrvixVersion << ": " << name << endl;
            return false;
        }
        m_orvixVersion = *revision;
    }

    if (m_options.count(g_argAssemble) || m_options.count(g_argStrictAssembly) || m_options.count(g_argPlix))
    {
        m_assembleOnly = true;
        // When several of these options are given, PLIX wins over strict assembly, and strict
        // assembly over the loose form.
        AssemblyStack::Language const language = m_options.count(g_argPlix)             ? AssemblyStack::Language::Plix
                                                 : m_options.count(g_argStrictAssembly) ? AssemblyStack::Language::StrictAssembly
                                                                                        : AssemblyStack::Language::Assembly;
        // Holds when --machine is absent; an unknown name is an error and does not fall back to
        // this value.
        AssemblyStack::Machine machine = AssemblyStack::Machine::Orvix;
        if (m_options.count(g_argMachine))
        {
            string const name = m_options[g_argMachine].as<string>();
            // The table stores pointers to the option strings, so the comparison has to go through
            // the pointer to the text.
            auto const found =
                find_if(c_machines.begin(), c_machines.end(), [&](auto const& _entry) { return *_entry.first == name; });
            if (found == c_machines.end())
            {
                cerr << "Invalid option for --" << g_argMachine << ": " << name << endl;
                return false;
            }
            machine = found->second;
        }
        // Writes its output and its diagnostics by itself, so m_compiler is not created and
        // actOnInput has nothing left to print.
        return assembleInputs(m_sources, m_orvixVersion, language, machine, cout, cerr);
    }

    if (m_options.count(g_argLink))
    {
        m_linkOnly = true;
        // Only links; the result is written by actOnInput from the same m_sources.
        return linkBinaries(m_sources, m_libraries, cerr);
    }

    // Kept in a member because actOnInput reads the results after this method has returned. The
    // callback captures `this`, so the interface object must stay in place for as long as the
    // compiler may call it.
    m_compiler = make_unique<CompilerStack>([this](string const& _path) { return readFile(_path); });
    // The handlers go from special types to general ones. One for Exception placed first would
    // also catch CompilerError and Error, and their source positions would be lost. After any of
    // them control reaches the final `return false`.
    try
    {
        if (m_options.count(g_argMetadataLiteral))
            m_compiler->useMetadataLiteralSources(true);
        // The list is passed unfiltered, with the names of input files among the remappings.
        if (m_options.count(g_argInputFile))
            m_compiler->setRemappings(m_options[g_argInputFile].as<vector<string>>());
        for (auto const& [name, text] : m_sources)
            m_compiler->addSource(name, text);
        if (m_options.count(g_argLibraries))
            m_compiler->setLibraries(m_libraries);
        // Adding a source resets these, so they follow the last one.
        m_compiler->setOrvixVersion(m_orvixVersion);
        // The number of runs can be read without asking count(), because the option has a default
        // of 200.
        m_compiler->setOptimiserSettings(m_options.count(g_argOptimize) > 0,
                                         m_options[g_argOptimizeRuns].as<OptimiserRuns>().value);

        // The result is kept until the diagnostics are out, so warnings are printed for a
        // successful compilation too.
        bool const successful = m_compiler->compile();
        for (auto const& error : m_compiler->errors())
            printDiagnostic(*error, error->type() == Error::Warning ? "Warning" : "Error");
        return successful;
    }
    catch (CompilerError const& _exception)
    {
        printDiagnostic(_exception, "Compiler error");
    }
    catch (InternalCompilerError const& _exception)
    {
        cerr << "Internal compiler error during compilation:\n" << boost::diagnostic_information(_exception);
    }
    catch (UnimplementedFeatureError const& _exception)
    {
        cerr << "Unimplemented feature:\n" << boost::diagnostic_information(_exception);
    }
    catch (Error const& _error)
    {
        // These errors are printed with their message alone and no source position. The message
        // may be absent, hence the test for null.
        if (_error.type() == Error::DocstringParsingError)
        {
            string const* comment = _error.comment();
            cerr << "Documentation parsing error: " << (comment ? *comment : string()) << endl;
        }
        else
            printDiagnostic(_error, _error.typeName());
    }
    catch (Exception const& _exception)
    {
        cerr << "Exception during compilation: " << boost::diagnostic_information(_exception) << endl;
    }
    catch (...)
    {
        cerr << "Unknown exception during compilation." << endl;
    }
    return false;
}

// Writes what processInput left to be written and returns false if a file was refused. The mode
// flags must be tested first, since m_compiler is created only in the compiler mode.
bool CommandLineInterface::actOnInput()
{
    // The assembler and the standard JSON interface printed everything while processing their input.
    if (m_assembleOnly || m_standardJsonOnly)
        return true;
    if (m_linkOnly)
    {
        writeLinkedBinaries(m_sources, g_stdinFileName, cout);
        return true;
    }
    outputCompilationResults();
    return !m_outputError;
}

// Usable only once m_compiler exists, because the source position is looked up through its
// scanners.
void CommandLineInterface::printDiagnostic(Exception const& _exception, string const& _kind) const
{
    string text;
    try
    {
        // The text is complete before anything is printed, so when formatting throws, no half
        // message precedes the plain one.
        text = SourceReferenceFormatter::formatExceptionInformation(
            _exception, _kind, [this](string const& _name) -> Scanner const& { return m_compiler->scanner(_name); });
    }
    catch (...)
    {
        // The place lies in a text the compiler does not hold (generated code): the message stands alone.
        string const* comment = _exception.comment();
        text = _kind + (comment ? ": " + *comment : string()) + "\n";
    }
    cerr << text;
}

} // namespace dev::corvel

namespace dev::corvel
{

// Tells whether each contract gets a header line on standard output. Gas estimates are tested
// first because they are printed there even with an output directory: "--bin -o out" gives false,
// and the same with gas estimates gives true.
bool CommandLineInterface::needsHumanTargetedStdout() const
{
    if (m_options.count(g_argGas))
        return true;
    if (m_options.count(g_argOutputDir))
        return false;
    return any_of(c_humanTargetedOutputs.begin(), c_humanTargetedOutputs.end(),
                  [&](string const* _option) { return m_options.count(*_option) > 0; });
}

// Writes the documents of the whole run first, then the contracts one by one. With an output
// directory nothing is written unless all planned file names differ.
void CommandLineInterface::outputCompilationResults()
{
    bool const toFiles = m_options.count(g_argOutputDir) > 0;
    if (toFiles)
    {
        // The plan holds names and functions, not the texts, so planning the whole run does not
        // produce every document in advance.
        OutputPlan const plan = planOutputs();
        if (!outputFileNamesDistinct(plan))
        {
            m_outputError = true;
            return;
        }
        // Only the run's own files are written from this plan. The contracts are planned again
        // below by the same planContract, so the names that were checked are the names that get
        // written.
        for (PlannedOutput const& file : plan.runFiles)
            createFile(file.fileName, file.content());
    }
    else
    {
        if (m_options.count(g_argCombinedJson))
            cout << combinedJsonDocument() << endl;
        // The order of the table is the order on standard output, after the combined JSON and
        // before the first contract.
        for (TreeOutput const& tree : c_treeOutputs)
            if (m_options.count(tree.option))
                outputSyntaxTrees(writtenForm(tree, m_options), tree.title, *m_compiler, m_sources, m_orvixVersion, cout);
    }

    bool const headers = needsHumanTargetedStdout();
    // Each contract's outputs are planned when they are written, so that the plans of all contracts are not held at once.
    for (string const& name : m_compiler->contractNames())
    {
        ContractOutputs const contract = planContract(name);
        if (headers)
            cout << endl << "======= " << contract.name << " =======" << endl;
        // The assembly is kept apart from the other outputs so that the gas estimates can be
        // printed between them.
        if (contract.assembly)
            writeOutput(*contract.assembly);
        // Gas figures go to standard output even when the other outputs go to files.
        if (m_options.count(g_argGas))
            printGasEstimates(m_compiler->gasEstimates(contract.name), cout);
        for (PlannedOutput const& output : contract.outputs)
            writeOutput(output);
    }
    // The option is still accepted but gives only this message, which does not change the result
    // of the run.
    if (m_options.count(g_argFormal))
        cerr << "Support for the Why3 output was removed." << endl;
}

// Turning the pieces into a set drops repeated items, so "abi,abi" asks for the ABI once.
string CommandLineInterface::combinedJsonDocument() const
{
    vector<string> const items = splitAtCommas(m_options[g_argCombinedJson].as<string>());
    return combinedJson(*m_compiler, m_sources, set<string>(items.begin(), items.end()), m_options.count(g_argPrettyJson) > 0);
}

// Lists every file of the run in the order of writing, which is also the order in which clashes
// are reported. The functions inside capture `this`, so a plan must not outlive the interface
// object.
CommandLineInterface::OutputPlan CommandLineInterface::planOutputs() const
{
    OutputPlan plan;
    if (m_options.count(g_argCombinedJson))
        plan.runFiles.push_back(
            PlannedOutput{c_combinedJsonFile, &g_argCombinedJson, string(), [this] { return combinedJsonDocument(); }});
    // The names and contents are moved out of the temporary list. The option is kept as a pointer,
    // which is valid because the table refers to strings that last for the whole run.
    for (TreeOutput const& tree : c_treeOutputs)
        if (m_options.count(tree.option))
            for (SyntaxTreeFile& file : syntaxTreeFiles(writtenForm(tree, m_options), *m_compiler, m_sources))
                plan.runFiles.push_back(
                    PlannedOutput{std::move(file.fileName), &tree.option, file.sourceName, std::move(file.content)});

    for (string const& contract : m_compiler->contractNames())
        plan.contracts.push_back(planContract(contract));
    return plan;
}

// Describes the outputs of one contract without computing them. Used both for checking the file
// names and for writing, with or without an output directory.
CommandLineInterface::ContractOutputs CommandLineInterface::planContract(string const& _contract) const
{
    AssemblyOutput const* assembly = selectedAssembly(m_options);
    ContractOutputs outputs{_contract, nullopt, {}};
    // The stem shared by all files of the contract: for "Token" the binary goes to "Token.bin" and
    // the metadata to "Token_meta.json".
    string const friendlyName = m_compiler->filesystemFriendlyName(_contract);
    // The closure copies the contract's name, because it is called after this method has returned,
    // when the reference parameter may no longer be valid.
    if (assembly)
        outputs.assembly = PlannedOutput{friendlyName + assembly->suffix, &assembly->option, _contract,
                                         [this, _contract, json = assembly->json]
                                         {
                                             return json ? jsonPrettyPrint(m_compiler->assemblyJSON(_contract, m_sources))
                                                         : m_compiler->assemblyString(_contract, m_sources);
                                         },
                                         "Orvix assembly:"};
    // Only the function pointer is taken from the row; the text is computed when content() is
    // called, so an output that is merely planned costs little.
    for (ContractOutput const& output : c_contractOutputs)
        if (m_options.count(output.option))
            outputs.outputs.push_back(PlannedOutput{friendlyName + output.suffix, &output.option, _contract,
                                                    [this, _contract, value = output.value]
                                                    { return value(*m_compiler, _contract); },
                                                    output.caption, output.newlineAfter});
    return outputs;
}

bool CommandLineInterface::outputFileNamesDistinct(OutputPlan const& _plan) const
{
    // A contract's file name loses the difference between "/", ":" and "." (and is the plain contract name when that
    // is unique), and a tree's keeps only the last element of the source name, so two outputs of one run can want
    // one file. Were that found while writing, the second output would replace the first (under --overwrite) or be
    // refused as if an earlier run had left it: every name is known before the first file is written.
    vector<pair<string const*, vector<PlannedOutput const*>>> files;
    // The map finds a file's group by name, while the vector keeps the groups in the order their
    // names first appeared, so the messages follow the order of writing. Both hold their entries
    // only for this call; the pointers refer into `_plan`.
    map<string, size_t> fileIndex;
    auto const add = [&](PlannedOutput const& _output)
    {
        // For the names "a.bin", "b.bin", "a.bin" the indices are 0, 1 and 0: the third insertion
        // finds the existing entry, and its output joins the first group.
        auto const [entry, added] = fileIndex.try_emplace(_output.fileName, files.size());
        if (added)
            files.emplace_back(&_output.fileName, vector<PlannedOutput const*>());
        files[entry->second].second.push_back(&_output);
    };
    for (PlannedOutput const& file : _plan.runFiles)
        add(file);
    for (ContractOutputs const& contract : _plan.contracts)
    {
        if (contract.assembly)
            add(*contract.assembly);
        for (PlannedOutput const& output : contract.outputs)
            add(output);
    }

    // Needed for the message only, but it reads the option's value, so this method may be called
    // only when an output directory was given.
    boost::filesystem::path const directory(outputDirectory(m_options[g_argOutputDir].as<string>()));
    bool distinct = true;
    // Goes through all groups even after a clash, so one run names every file that is wanted more
    // than once.
    for (auto const& [file, outputs] : files)
    {
        if (outputs.size() < 2)
            continue;
        cerr << "Refusing to write " << outputs.size() << " outputs into one file \"" << (directory / *file).string() << "\": ";
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            // The last output is joined with " and ", those between with a comma: three outputs
            // read as "--x, --y and --z", two as "--x and --y".
            cerr << (i == 0 ? "" : i + 1 == outputs.size() ? " and " : ", ") << "--" << *outputs[i]->option;
            // The combined JSON covers the whole run and has no subject, so it is named by its
            // option alone.
            if (!outputs[i]->subject.empty())
                cerr << " of \"" << outputs[i]->subject << "\"";
        }
        cerr << "." << endl;
        distinct = false;
    }
    if (!distinct)
        cerr << "No output was written." << endl;
    return distinct;
}

// Produces the text at this point, so only one output of a contract is held in memory at a time.
void CommandLineInterface::writeOutput(PlannedOutput const& _output)
{
    string const data = _output.content();
    if (m_options.count(g_argOutputDir))
        createFile(_output.fileName, data);
    else
    {
        cout << _output.caption << endl << data;
        // Texts that already end in a newline clear this flag, which avoids an empty line after
        // them on standard output. Files get the text as it is, without caption or added newline.
        if (_output.newlineAfter)
            cout << endl;
    }
}

// Runs for each file, so the directory is looked at every time; once it exists, creating it again
// is not an error.
void CommandLineInterface::createFile(string const& _fileName, string const& _data)
{
    namespace fs = boost::filesystem;
    string const directory = outputDirectory(m_options[g_argOutputDir].as<string>());
    fs::path const outputPath(directory);
    string const last = outputPath.filename().string();
    // A path ending in "." or ".." skips the creation step, so that directory has to exist
    // already.
    if (last != "." && last != "..")
    {
        boost::system::error_code error;
        fs::create_directories(outputPath, error);
        // The error code keeps create_directories from throwing, so its failures end in the same
        // FileError as a path that exists but is not a directory.
        if (error || !fs::is_directory(outputPath))
            CORVEL_THROW(FileError() << errinfo_comment("Could not create output directory: " + directory));
    }

    string const target = (outputPath / _fileName).string();
    // False means that the file exists and --overwrite was not given. The run still goes on with
    // the remaining files, and m_outputError makes actOnInput return false at the end.
    if (!writeOutputFile(target, _data, m_options.count(g_strOverwrite) > 0))
    {
        cerr << "Refusing to overwrite existing file \"" << target << "\" (use --overwrite to force)." << endl;
        m_outputError = true;
    }
}

} // namespace dev::corvel
