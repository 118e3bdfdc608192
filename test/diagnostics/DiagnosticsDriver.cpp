// Checks the diagnostics of one source file against the expectations at its foot:
//
//     contract C { function f() public { x = ; } }
//     // ----
//     // ParserError: (39-40): Expected primary expression.
//
// Each expectation is the kind, the source range as (start-end) and the message, in the order reported; each
// further place of a diagnostic follows on its own line, indented by two blanks: "//   (12-20): Declared here:".
// A diagnostic without a place leaves out the range. The source is everything above the separator line; it runs
// through the whole front end (parsing and every analysis pass) under the name "input.cvl".
//
// Several sources, for imports, are given by header lines; the range then names its source, as (b.cvl:4-9):
//
//     ==== Source: a.cvl ====
//     import "b.cvl";
//     ==== Source: b.cvl ====
//     contract B {}
//
// Offsets count from the start of each source's own text, below its header line. A source that holds no
// "pragma corvel" is compiled with the line "pragma corvel >=0.0;" in front, so that the warning about a missing
// version pragma does not fill every case; offsets are given without that line. Experimental pragmas such as
// "v0.5.0" need nothing from the format: they are written in the source like any other line.

#include <libcorvel/interface/CompilerStack.h>

#include <libsource/Error.h>

#include <boost/exception/diagnostic_information.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace dev;
using namespace dev::corvel;

namespace
{

std::string const c_separator = "// ----";
std::string const c_sourceHeader = "==== Source: ";
std::string const c_sourceHeaderEnd = " ====";
std::string const c_defaultSourceName = "input.cvl";
std::string const c_versionPragma = "pragma corvel >=0.0;\n";

struct TestCase
{
    std::string source;
    std::vector<std::string> expectations;
};

bool readTestCase(std::string const& _path, TestCase& _case)
{
    std::ifstream file(_path, std::ios::binary);
    if (!file)
        return false;
    std::stringstream contents;
    contents << file.rdbuf();
    std::string const text = contents.str();

    size_t separator = text.rfind("\n" + c_separator + "\n");
    if (separator == std::string::npos)
    {
        _case.source = text;
        return true;
    }
    _case.source = text.substr(0, separator + 1);
    std::istringstream tail(text.substr(separator + 1 + c_separator.size() + 1));
    for (std::string line; std::getline(tail, line);)
        _case.expectations.push_back(line.rfind("// ", 0) == 0 ? line.substr(3) : line);
    return true;
}

/// The sources of a case by name: one "input.cvl", or those of the header lines.
std::map<std::string, std::string> splitSources(std::string const& _text)
{
    if (_text.rfind(c_sourceHeader, 0) != 0)
        return {{c_defaultSourceName, _text}};
    std::map<std::string, std::string> sources;
    std::string* current = nullptr;
    std::istringstream lines(_text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(c_sourceHeader, 0) == 0 && line.ends_with(c_sourceHeaderEnd))
            current =
                &sources[line.substr(c_sourceHeader.size(), line.size() - c_sourceHeader.size() - c_sourceHeaderEnd.size())];
        else
            *current += line + "\n";
    return sources;
}

/// What the driver put in front of each source.
using Prefixes = std::map<std::string, int32_t>;

std::string describe(SourceLocation const& _location, Prefixes const& _prefixes)
{
    std::string name = _location.sourceName ? *_location.sourceName : std::string();
    int32_t const shift = _prefixes.count(name) ? _prefixes.at(name) : 0;
    // Only the whole unit starts inside the added line; it starts at 0 without it too.
    std::string range =
        std::to_string(std::max(_location.start - shift, 0)) + "-" + std::to_string(std::max(_location.end - shift, 0));
    if (_prefixes.size() > 1 && !name.empty())
        range = name + ":" + range;
    return "(" + range + ")";
}

std::vector<std::string> describe(Error const& _error, Prefixes const& _prefixes)
{
    std::string result = _error.typeName() + ": ";
    if (auto const* location = boost::get_error_info<errinfo_sourceLocation>(_error); location && !location->isEmpty())
        result += describe(*location, _prefixes) + ": ";
    if (std::string const* comment = _error.comment())
        result += *comment;
    std::vector<std::string> lines{result};
    if (auto const* secondary = boost::get_error_info<errinfo_secondarySourceLocation>(_error))
        for (auto const& [message, location] : secondary->infos)
            lines.push_back("  " + describe(location, _prefixes) + ": " + message);
    return lines;
}

/// The diagnostics of the whole front end for the sources of one case.
std::vector<std::string> diagnostics(std::string const& _text)
{
    CompilerStack compiler;
    Prefixes prefixes;
    for (auto const& [name, source] : splitSources(_text))
    {
        bool const addPragma = source.find("pragma corvel") == std::string::npos;
        prefixes[name] = addPragma ? static_cast<int32_t>(c_versionPragma.size()) : 0;
        compiler.addSource(name, addPragma ? c_versionPragma + source : source);
    }
    compiler.parseAndAnalyze();

    std::vector<std::string> result;
    for (auto const& error : compiler.errors())
        for (std::string& line : describe(*error, prefixes))
            result.push_back(std::move(line));
    return result;
}

} // namespace

int main(int _argc, char** _argv)
{
    if (_argc != 2)
    {
        std::cerr << "Usage: diagnostics-driver FILE.cvl" << std::endl;
        return 2;
    }
    TestCase testCase;
    if (!readTestCase(_argv[1], testCase))
    {
        std::cerr << "Cannot read " << _argv[1] << std::endl;
        return 2;
    }

    std::vector<std::string> actual;
    try
    {
        actual = diagnostics(testCase.source);
    }
    catch (...)
    {
        // A crash of the compiler is a failure whatever the expectations say.
        std::cerr << "Unexpected exception:\n" << boost::current_exception_diagnostic_information() << std::endl;
        return 1;
    }

    if (actual == testCase.expectations)
        return 0;
    std::cerr << "Expected:\n";
    for (auto const& line : testCase.expectations)
        std::cerr << "  " << line << "\n";
    std::cerr << "Obtained:\n";
    for (auto const& line : actual)
        std::cerr << "  " << line << "\n";
    return 1;
}
