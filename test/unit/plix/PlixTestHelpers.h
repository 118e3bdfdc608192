/*
 * Lets tests compare diagnostics by value. `parse` fills an error list, `reported` flattens that
 * list into `Reported` records, and `expected` turns the places a test names by source text into
 * the same records with offsets. Both vectors keep their order, so a comparison also checks the
 * order in which errors were raised.
 */
#pragma once

#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmParser.h>
#include <libplix/inlineasm/AsmPrinter.h>

#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace dev::corvel::assembly::test
{

/// A diagnostic as a test states it: the place is the first (with `last`, the last; else the one numbered
/// `occurrence`, from 0) occurrence of `at` in the source; an empty `at` stands for the end of the source.
struct Expected
{
    Error::Type type;
    std::string message;
    std::string at;
    bool last = false;
    // Leave this 0 when `last` is set, since a further search would start behind the last
    // occurrence and find nothing.
    size_t occurrence = 0;
};

/// A diagnostic as reported, with its place in offsets.
struct Reported
{
    Error::Type type;
    std::string message;
    int start;
    int end;
    bool operator==(Reported const&) const = default;
};

// GoogleTest finds this operator through the namespace of `Reported` and uses it to show both
// sides of a failed comparison.
inline std::ostream& operator<<(std::ostream& _out, Reported const& _reported)
{
    return _out << "(" << static_cast<int>(_reported.type) << ", \"" << _reported.message << "\", " << _reported.start << "-"
                << _reported.end << ")";
}

inline char const* flavourName(AsmFlavour _flavour)
{
    switch (_flavour)
    {
    case AsmFlavour::Loose:
        return "loose";
    case AsmFlavour::Strict:
        return "strict";
    case AsmFlavour::Plix:
        return "plix";
    }
    return "";
}

inline std::vector<Reported> reported(ErrorList const& _errors)
{
    std::vector<Reported> result;
    for (auto const& error : _errors)
    {
        // Boost returns null for information that was never attached; a missing location then
        // becomes -1 to -1 and a missing comment an empty string.
        SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(*error);
        std::string const* comment = boost::get_error_info<errinfo_comment>(*error);
        result.push_back(
            {error->type(), comment ? *comment : std::string(), location ? location->start : -1, location ? location->end : -1});
    }
    return result;
}

inline std::vector<Reported> expected(std::string const& _source, std::vector<Expected> const& _expected)
{
    std::vector<Reported> result;
    for (Expected const& diagnostic : _expected)
    {
        // With an empty `at` this stays, giving an empty range at the end: a source of 5
        // characters yields 5-5.
        size_t start = _source.size();
        if (!diagnostic.at.empty())
        {
            start = diagnostic.last ? _source.rfind(diagnostic.at) : _source.find(diagnostic.at);
            // Each search resumes one character on, so overlapping matches count: occurrence 1 of
            // "aa" in "aaa" is at offset 1.
            for (size_t i = 0; i < diagnostic.occurrence && start != std::string::npos; ++i)
                start = _source.find(diagnostic.at, start + 1);
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded and the loop goes on.
            EXPECT_NE(start, std::string::npos) << diagnostic.at;
        }
        int const begin = static_cast<int>(start);
        // The end is exclusive: "x" in "{ x }" gives 2-3.
        result.push_back({diagnostic.type, diagnostic.message, begin, begin + static_cast<int>(diagnostic.at.size())});
    }
    return result;
}

inline std::shared_ptr<Block> parse(std::string const& _source, AsmFlavour _flavour, ErrorList& _errors)
{
    ErrorReporter reporter(_errors);
    auto scanner = std::make_shared<Scanner>(CharStream(_source), "input");
    return Parser(reporter, _flavour).parse(scanner, false);
}

} // namespace dev::corvel::assembly::test
