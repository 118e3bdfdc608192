#pragma once

// Runs the front passes over small sources as the compiler does, and renders the diagnostics so that a test can
// name each expected range by a piece of its source text.

#include <libcorvel/analysis/DeclarationContainer.h>
#include <libcorvel/analysis/DocStringAnalyser.h>
#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/analysis/NameAndTypeResolver.h>
#include <libcorvel/analysis/SyntaxChecker.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/ast/Types.h>
#include <libcorvel/parsing/Parser.h>

#include <libsource/CharStream.h>
#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dev::corvel::test
{

/// One expected diagnostic. `at` is the source text the range covers, found at its `occurrence`-th appearance in
/// source `in` ("b.cvl:text" for another source); in "f(`a`)" only the part between backticks is the range, "*"
/// is the whole source, and empty means no place. `secondary` pairs a message with such a text.
struct Expectation
{
    std::string kind;
    std::string at;
    std::string message;
    std::vector<std::pair<std::string, std::string>> secondary = {};
    int occurrence = 1;
    std::string in = "a.cvl";
};

/// Every source gets this version pragma unless a test writes its own pragmas.
inline std::string const c_versionPragma = "pragma corvel ^0.4.24;\n";

class AnalysisFixture
{
public:
    /// Parses the sources in order (imported ones first, as the driver orders them) and runs the syntax checker,
    /// the documentation checker and name resolution. Imports are resolved by source name.
    void analyse(std::vector<std::pair<std::string, std::string>> const& _sources, std::string const& _version = "0.4.24")
    {
        ASTNode::resetID();
        TypeProvider::reset();
        m_errors.clear();
        m_units.clear();
        m_globals = std::make_unique<GlobalContext>();
        m_texts.clear();
        m_scopes.clear();
        ErrorReporter reporter(m_errors);

        std::map<std::string, SourceUnit const*> unitsByName;
        for (auto const& [name, text] : _sources)
        {
            m_texts[name] = text;
            auto unit = Parser(reporter).parse(std::make_shared<Scanner>(CharStream(text), name));
            ASSERT_TRUE(unit) << "the parser refused " << name;
            m_units.push_back(unit);
            unitsByName[name] = unit.get();
        }
        for (auto const& unit : m_units)
            for (auto const& node : unit->nodes())
                if (auto import = dynamic_cast<ImportDirective const*>(node.get()))
                {
                    import->annotation().absolutePath = import->path();
                    ASSERT_TRUE(unitsByName.count(import->path())) << import->path();
                    import->annotation().sourceUnit = unitsByName.at(import->path());
                }

        SyntaxChecker syntaxChecker(reporter, _version);
        DocStringAnalyser docStringAnalyser(reporter);
        for (auto const& unit : m_units)
        {
            syntaxChecker.checkSyntax(*unit);
            docStringAnalyser.analyseDocStrings(*unit);
        }

        NameAndTypeResolver resolver(m_globals->declarations(), m_scopes, reporter);
        for (auto const& unit : m_units)
            if (!resolver.registerDeclarations(*unit))
                return;
        for (auto const& unit : m_units)
            if (!resolver.performImports(*unit, unitsByName))
                return;
        for (auto const& unit : m_units)
            for (auto const& node : unit->nodes())
                if (auto contract = dynamic_cast<ContractDefinition*>(node.get()))
                {
                    m_globals->setCurrentContract(*contract);
                    resolver.updateDeclaration(*m_globals->currentThis());
                    resolver.updateDeclaration(*m_globals->currentSuper());
                    if (!resolver.resolveNamesAndTypes(*contract))
                        return;
                }
    }

    /// One source named "a.cvl", with the version pragma in front unless `_withPragma` is false.
    void analyse(std::string const& _source, bool _withPragma = true)
    {
        analyse({{"a.cvl", (_withPragma ? c_versionPragma : "") + _source}});
    }

    std::vector<std::string> diagnostics() const
    {
        std::vector<std::string> result;
        for (auto const& error : m_errors)
        {
            std::string text = error->typeName() + render(boost::get_error_info<errinfo_sourceLocation>(*error)) + ": " +
                               (error->comment() ? *error->comment() : std::string());
            if (auto secondary = boost::get_error_info<errinfo_secondarySourceLocation>(*error))
                for (auto const& [message, location] : secondary->infos)
                    text += " | " + message + render(&location);
            result.push_back(text);
        }
        return result;
    }

    std::string expected(Expectation const& _expectation) const
    {
        std::string text =
            _expectation.kind + place(_expectation.in, _expectation.at, _expectation.occurrence) + ": " + _expectation.message;
        for (auto const& [message, at] : _expectation.secondary)
            text += " | " + message + place(_expectation.in, at, 1);
        return text;
    }

    void expect(std::vector<Expectation> const& _expectations) const
    {
        std::vector<std::string> wanted;
        for (auto const& expectation : _expectations)
            wanted.push_back(expected(expectation));
        EXPECT_EQ(diagnostics(), wanted);
    }

    /// The first node of class T below the sources for which `_filter` holds.
    template<class T>
    T const* find(std::function<bool(T const&)> const& _filter = {}) const
    {
        T const* found = nullptr;
        SimpleASTVisitor visitor(
            [&](ASTNode const& _node)
            {
                if (auto node = dynamic_cast<T const*>(&_node); node && !found && (!_filter || _filter(*node)))
                    found = node;
                return !found;
            },
            [](ASTNode const&) {});
        for (auto const& unit : m_units)
            unit->accept(visitor);
        return found;
    }

    template<class T>
    T const* named(std::string const& _name) const
    {
        return find<T>([&](T const& _node) { return _node.name() == _name; });
    }

    /// The type of the variable of that name, as text.
    std::string typeOf(std::string const& _variable) const
    {
        auto variable = named<VariableDeclaration>(_variable);
        if (!variable)
            return "<no such variable>";
        return variable->annotation().type ? variable->annotation().type->toString() : "<no type>";
    }

    std::vector<ASTPointer<SourceUnit>> const& units() const { return m_units; }

private:
    static std::string render(SourceLocation const* _location)
    {
        if (!_location || _location->isEmpty())
            return "";
        return " (" + (_location->sourceName ? *_location->sourceName : std::string()) + ":" + std::to_string(_location->start) +
               "-" + std::to_string(_location->end) + ")";
    }

    std::string place(std::string _source, std::string _at, int _occurrence) const
    {
        if (_at.empty())
            return "";
        // "b.cvl:text" names a piece of another source.
        if (auto colon = _at.find(".cvl:"); colon != std::string::npos)
        {
            _source = _at.substr(0, colon + 4);
            _at = _at.substr(colon + 5);
        }
        std::string const& text = m_texts.at(_source);
        if (_at == "*")
            return " (" + _source + ":0-" + std::to_string(text.size()) + ")";
        // "return `a`;" names the marked part of that context.
        size_t markStart = _at.find('`');
        size_t markEnd = markStart == std::string::npos ? std::string::npos : _at.find('`', markStart + 1);
        std::string context = _at;
        size_t offset = 0;
        size_t length = _at.size();
        if (markEnd != std::string::npos)
        {
            context = _at.substr(0, markStart) + _at.substr(markStart + 1, markEnd - markStart - 1) + _at.substr(markEnd + 1);
            offset = markStart;
            length = markEnd - markStart - 1;
        }
        size_t position = std::string::npos;
        for (int i = 0; i < _occurrence; ++i)
            position = text.find(context, position == std::string::npos ? 0 : position + 1);
        if (position == std::string::npos)
            return " (<" + _at + " not in the source>)";
        return " (" + _source + ":" + std::to_string(position + offset) + "-" + std::to_string(position + offset + length) + ")";
    }

    std::unique_ptr<GlobalContext> m_globals;
    ErrorList m_errors;
    std::map<std::string, std::string> m_texts;
    ScopeMap m_scopes;
    std::vector<ASTPointer<SourceUnit>> m_units;
};

/// A case of a diagnostics table.
struct DiagnosticsCase
{
    std::string name;
    std::string source;
    std::vector<Expectation> expected;
};

} // namespace dev::corvel::test

namespace dev::corvel::test
{

/// Analyses each case as the single source "a.cvl" behind the version pragma and compares the diagnostics.
inline void checkTable(std::vector<DiagnosticsCase> const& _cases)
{
    for (auto const& testCase : _cases)
    {
        SCOPED_TRACE(testCase.name);
        AnalysisFixture fixture;
        fixture.analyse(testCase.source);
        fixture.expect(testCase.expected);
    }
}

} // namespace dev::corvel::test
