// Checks the diagnostics of one source file against the expectations at its foot:
//
//     contract C { function f() public { x = ; } }
//     // ----
//     // ParserError: (39-40): Expected primary expression.
//
// Each expectation is the kind, the source range as (start-end) and the message, in the order reported.
// A diagnostic without a place leaves out the range. The source is everything above the separator line.

#include <libcorvel/parsing/Parser.h>

#include <libsource/CharStream.h>
#include <libsource/Error.h>
#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <boost/exception/diagnostic_information.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace dev;
using namespace dev::corvel;

namespace
{

std::string const c_separator = "// ----";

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

std::string describe(Error const& _error)
{
    std::string result = _error.typeName() + ": ";
    if (auto const* location = boost::get_error_info<errinfo_sourceLocation>(_error))
        result += "(" + std::to_string(location->start) + "-" + std::to_string(location->end) + "): ";
    if (std::string const* comment = _error.comment())
        result += *comment;
    return result;
}

/// The diagnostics of the front end for one source.
std::vector<std::string> diagnostics(std::string const& _source)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    ASTNode::resetID();
    auto scanner = std::make_shared<Scanner>(CharStream(_source), "input.cvl");
    Parser(reporter).parse(scanner);

    std::vector<std::string> result;
    for (auto const& error : errors)
        result.push_back(describe(*error));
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
