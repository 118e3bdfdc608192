/*
 * Holds the named sources and settings of a compilation and drives them from text to syntax trees,
 * then on to analysis and code generation. `m_stackState` records the stage reached: steps check
 * it before they run and raise it on success, while adding a source drops it back. Parsing pulls
 * in imported files as it meets them, so the source map grows during the loop. An import path is
 * first made absolute against its importer and then remapped; the result is the key under which
 * the source is stored and later found.
 */
#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/interface/Version.h>

#include <libcorvel/analysis/DeclarationContainer.h>
#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/analysis/SemVerHandler.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/parsing/Parser.h>

#include <libsource/CharStream.h>
#include <libsource/Scanner.h>

#include <libcore/Assertions.h>

#include <boost/filesystem/path.hpp>

#include <json/json.h>

using namespace std;
using namespace dev;
using namespace dev::corvel;

// Defined here because the header only forward-declares `Json::Value`, and destroying a
// `unique_ptr` to it needs the complete type.
CompilerStack::Contract::Contract() = default;
CompilerStack::Contract::Contract(Contract&&) noexcept = default;
CompilerStack::Contract::~Contract() = default;

CompilerStack::CompilerStack(ReadCallback::Callback _readFile)
    : m_readFile(std::move(_readFile))
    , m_errorReporter(m_errorList)
{
}

CompilerStack::~CompilerStack() = default;

// Imports are resolved with this list during `parse`, so a later call leaves the paths already
// recorded as they are.
void CompilerStack::setRemappings(vector<string> const& _remappings)
{
    vector<Remapping> remappings;
    for (string const& text : _remappings)
    {
        size_t const equals = text.find('=');
        if (equals == string::npos)
            continue;
        // The colon is sought only left of the first "=", so a target may itself contain colons.
        // For "a:lib=x:y", `equals` is 5 and `colon` is 1, which gives context "a", prefix "lib"
        // and target "x:y".
        size_t const colon = text.substr(0, equals).find(':');
        Remapping remapping;
        if (colon == string::npos)
            remapping.prefix = text.substr(0, equals);
        else
        {
            remapping.context = text.substr(0, colon);
            remapping.prefix = text.substr(colon + 1, equals - colon - 1);
        }
        remapping.target = text.substr(equals + 1);
        remappings.push_back(std::move(remapping));
    }
    m_remappings = std::move(remappings);
}

void CompilerStack::setLibraries(map<string, h256> const& _libraries)
{
    m_libraries = _libraries;
}

void CompilerStack::setOrvixVersion(OrvixVersion _version)
{
    if (m_stackState >= ParsingSuccessful)
        CORVEL_THROW(InternalCompilerError() << errinfo_comment("Set Orvix version after parsing."));
    m_orvixVersion = _version;
}

void CompilerStack::setOptimiserSettings(bool _enabled, unsigned _runs)
{
    m_optimise = _enabled;
    m_optimiseRuns = _runs;
}

void CompilerStack::reset(bool _keepSources)
{
    if (_keepSources)
        m_stackState = SourcesSet;
    else
    {
        m_stackState = Empty;
        m_sources.clear();
    }
    m_libraries.clear();
    m_orvixVersion = OrvixVersion();
    m_optimise = false;
    m_optimiseRuns = 200;
    m_globalContext.reset();
    m_scopes.clear();
    m_sourceOrder.clear();
    // The records point into the syntax trees, and `m_compiledContracts` points at assemblies
    // owned by the records' compilers: clearing the records alone would leave dangling pointers
    // there.
    m_contracts.clear();
    m_contractsByName.clear();
    m_compiledContracts.clear();
    m_lastMetadataSources = {};
    m_sourceIndices.clear();
    m_metadataSourceEntries.clear();
    m_errorReporter.clear();
}

bool CompilerStack::addSource(string const& _name, string const& _content, bool _isLibrary)
{
    // Asked before `operator[]` below, which would itself create the entry.
    bool const existed = m_sources.count(_name) > 0;
    reset(true);
    Source& source = m_sources[_name];
    source.scanner = make_shared<Scanner>(CharStream(_content), _name);
    source.isLibrary = _isLibrary;
    m_stackState = SourcesSet;
    return existed;
}

bool CompilerStack::parse()
{
    // A failed parse leaves the state at `SourcesSet`, so it can be tried again; after a success a
    // second call returns false.
    if (m_stackState != SourcesSet)
        return false;
    m_errorReporter.clear();
    ASTNode::resetID();

    if (SemVerVersion(VersionString).isPrerelease())
        m_errorReporter.warning("This is a pre-release compiler version, please do not use it in production.");

    vector<string> workList = sourceNames();
    try
    {
        // Counts by index because `push_back` below may reallocate the list, while references into
        // the map survive insertions. If "a" imports "b" and "b" imports "c", the list grows from
        // [a] to [a, b] to [a, b, c]; names already held are not added again, so import cycles
        // end.
        for (size_t i = 0; i < workList.size(); ++i)
        {
            string const name = workList[i];
            Source& source = m_sources[name];
            source.scanner->reset();
            source.ast = Parser(m_errorReporter).parse(source.scanner);
            if (!source.ast)
            {
                internalAssert(!Error::containsOnlyWarnings(m_errorList), "Parser returned null but did not report error.");
                // The remaining sources are still parsed, so one call can report errors of several
                // files; the recorded error fails the check after the loop.
                continue;
            }
            source.ast->annotation().path = name;
            for (auto const& [newName, text] : loadMissingSources(*source.ast, name))
            {
                Source& newSource = m_sources[newName];
                newSource.scanner = make_shared<Scanner>(CharStream(text), newName);
                newSource.isLibrary = false;
                workList.push_back(newName);
            }
        }
    }
    catch (FatalError const&)
    {
        // The reporter's error limit, reached by the diagnostics of missing imports.
        if (Error::containsOnlyWarnings(m_errorList))
            throw;
        return false;
    }

    // Past this check each source has a tree and each import names a held source, which
    // `resolveImports` and `ast` rely on.
    if (!Error::containsOnlyWarnings(m_errorList))
        return false;
    m_stackState = ParsingSuccessful;
    return true;
}

bool CompilerStack::parseAndAnalyze()
{
    return parse() && analyze();
}

bool CompilerStack::compile()
{
    if (m_stackState < ParsingSuccessful)
    {
        if (!parseAndAnalyze())
            return false;
    }
    else if (m_stackState == ParsingSuccessful)
    {
        // A parse that succeeded is not repeated: its analysis runs unless an earlier one left errors.
        if (!Error::containsOnlyWarnings(m_errorList) || !analyze())
            return false;
    }
    // Code generation that throws must not leave the results of an earlier compilation looking complete.
    m_stackState = AnalysisSuccessful;
    generateCode();
    m_stackState = CompilationSuccessful;
    return true;
}

map<string, string> CompilerStack::loadMissingSources(SourceUnit const& _ast, string const& _sourcePath)
{
    map<string, string> newSources;
    for (ImportDirective const* import : ASTNode::filteredNodes<ImportDirective>(_ast.nodes()))
    {
        // Recorded even when the file is already held, since `resolveImports` looks up every
        // import by this path.
        string const importPath = applyRemapping(absolutePath(import->path(), _sourcePath), _sourcePath);
        import->annotation().absolutePath = importPath;
        if (m_sources.count(importPath) || newSources.count(importPath))
            continue;

        // Stands as the failure when there is no callback. The payload is the file's text on
        // success and the error message otherwise.
        ReadCallback::Result result{false, "File not supplied initially."};
        if (m_readFile)
            result = m_readFile(importPath);
        if (result.success)
            newSources[importPath] = std::move(result.payload);
        else
            m_errorReporter.parserError(import->location(), "Source \"" + importPath + "\" not found: " + result.payload);
    }
    return newSources;
}

string CompilerStack::applyRemapping(string const& _path, string const& _context) const
{
    size_t longestContext = 0;
    size_t longestPrefix = 0;
    string target;
    for (Remapping const& remapping : m_remappings)
    {
        string const context = sanitizePath(remapping.context);
        string const prefix = sanitizePath(remapping.prefix);
        if (context.size() < longestContext || !_context.starts_with(context))
            continue;
        // A shorter prefix loses only against an equally long context. With "lib/sub/=s/" and
        // "a:lib/=t/", the path "lib/sub/y" imported from "a/x" becomes "t/sub/y": the longer
        // context wins despite its shorter prefix. On a full tie the later remapping wins.
        if ((prefix.size() < longestPrefix && context.size() == longestContext) || !_path.starts_with(prefix))
            continue;
        longestContext = context.size();
        longestPrefix = prefix.size();
        target = sanitizePath(remapping.target);
    }
    // Without a match the target is empty and the length 0, so the path comes back unchanged.
    return target + _path.substr(longestPrefix);
}

string CompilerStack::absolutePath(string const& _path, string const& _reference)
{
    using boost::filesystem::path;
    path const importPath(_path);
    // Only the first component decides: "lib/../b" is returned as written.
    if (importPath.empty() || (*importPath.begin() != "." && *importPath.begin() != ".."))
        return _path;

    // From "dir/sub/a", the path "../b" starts at "dir/sub", drops to "dir" and ends as "dir/b".
    path result = path(_reference).parent_path();
    for (path const& component : importPath)
        if (component == "..")
        {
            // Above the top of the importer's name (or the root) there is nothing left to remove.
            if (result.has_relative_path())
                result = result.parent_path();
        }
        else if (component != ".")
            result /= component;
    return result.generic_string();
}

string CompilerStack::sanitizePath(string const& _path)
{
    return boost::filesystem::path(_path).generic_string();
}

vector<string> CompilerStack::sourceNames() const
{
    vector<string> names;
    for (auto const& entry : m_sources)
        names.push_back(entry.first);
    return names;
}

map<string, unsigned> const& CompilerStack::sourceIndices() const
{
    // Imports loaded by `parse` shift positions: "a" and "c" have 0 and 1, but once "b" joins them
    // the counts differ and "c" moves to 2.
    if (m_sourceIndices.size() != m_sources.size())
    {
        m_sourceIndices.clear();
        unsigned index = 0;
        for (auto const& entry : m_sources)
            m_sourceIndices[entry.first] = index++;
    }
    return m_sourceIndices;
}

Scanner const& CompilerStack::scanner(string const& _sourceName) const
{
    if (m_stackState < SourcesSet)
        CORVEL_THROW(CompilerError() << errinfo_comment("No sources set."));
    return *source(_sourceName).scanner;
}

SourceUnit const& CompilerStack::ast(string const& _sourceName) const
{
    // Also keeps a source added since the last parse, whose tree is still null, from being
    // dereferenced.
    if (m_stackState < ParsingSuccessful)
        CORVEL_THROW(CompilerError() << errinfo_comment("Parsing was not successful."));
    return *source(_sourceName).ast;
}

CompilerStack::Source const& CompilerStack::source(string const& _sourceName) const
{
    auto it = m_sources.find(_sourceName);
    if (it == m_sources.end())
        CORVEL_THROW(CompilerError() << errinfo_comment("Given source file not found."));
    return it->second;
}
