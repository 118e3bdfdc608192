// Plix text of the code generator, compiled into the context at the current position.

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/StackReach.h>

#include <libplix/backends/orvix/AsmCodeGen.h>
#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmParser.h>

#include <libsource/CharStream.h>
#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>
#include <libsource/SourceReferenceFormatter.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The source name of the code generator's own Plix text.
std::string const c_codegenSourceName = "--CODEGEN--";

std::string inlineAssemblyFailure(std::string const& _text, ErrorList const& _errors, Scanner const& _scanner)
{
    std::string message = "Error parsing/analyzing inline assembly block:\n"
                          "------------------ Input: -----------------\n" +
                          _text + "\n------------------ Errors: ----------------\n";
    for (auto const& error : _errors)
        message +=
            SourceReferenceFormatter::formatExceptionInformation(*error, error->type() == Error::Warning ? "Warning" : "Error",
                                                                 [&](std::string const&) -> Scanner const& { return _scanner; });
    return message + "-------------------------------------------\n";
}

/// A snippet parsed and analysed once; the code transform only reads it.
struct ParsedSnippet
{
    std::shared_ptr<assembly::Block> block;
    mutable assembly::AsmAnalysisInfo analysisInfo;
};

/// Snippets whose text carries varying constants must not grow the cache without end.
size_t constexpr c_maxCachedSnippets = 4096;

/// The analysis depends on the text, on which outside names exist and on the revision.
using SnippetKey = std::tuple<std::string, std::vector<std::string>, OrvixVersion>;

std::map<SnippetKey, std::shared_ptr<ParsedSnippet const>>& snippetCache()
{
    static std::map<SnippetKey, std::shared_ptr<ParsedSnippet const>> cache;
    return cache;
}

/// Routines by name, with their numbers of parameters and return variables.
using RoutineSignatures = std::map<std::string, std::pair<size_t, size_t>>;

std::shared_ptr<ParsedSnippet const> parseSnippet(std::string const& _text, OrvixVersion _revision,
                                                  plix::ExternalIdentifierResolver const& _resolver,
                                                  RoutineSignatures const& _outsideRoutines = {})
{
    auto snippet = std::make_shared<ParsedSnippet>();
    if (!_outsideRoutines.empty())
    {
        // The root scope encloses the block, so its routines are called as if defined around the text; a
        // definition of the same name in the text is refused as a second declaration.
        auto root = std::make_shared<assembly::Scope>();
        for (auto const& [name, arity] : _outsideRoutines)
            root->registerFunction(name, std::vector<std::string>(arity.first), std::vector<std::string>(arity.second));
        snippet->analysisInfo.scopes[nullptr] = std::move(root);
    }
    ErrorList errors;
    ErrorReporter errorReporter(errors);
    auto scanner = std::make_shared<Scanner>(CharStream(_text), c_codegenSourceName);
    snippet->block = assembly::Parser(errorReporter, assembly::AsmFlavour::Strict).parse(scanner, false);
    bool analyzerResult = false;
    if (snippet->block)
        analyzerResult = assembly::AsmAnalyzer(snippet->analysisInfo, errorReporter, _revision, std::nullopt,
                                               assembly::AsmFlavour::Strict, _resolver)
                             .analyze(*snippet->block);
    internalAssert(snippet->block && errors.empty() && analyzerResult, inlineAssemblyFailure(_text, errors, *scanner));
    return snippet;
}

/// The routines that the block defines at its top level.
RoutineSignatures definedRoutines(assembly::Block const& _block)
{
    RoutineSignatures routines;
    for (assembly::Statement const& statement : _block.statements)
        if (auto const* function = std::get_if<assembly::FunctionDefinition>(&statement))
            routines[function->name] = {function->parameters.size(), function->returnVariables.size()};
    return routines;
}

/// Whether the code transform failed for want of stack slots: a frame too large, or a variable beyond reach.
bool outOfStackSlots(std::exception_ptr const& _error)
{
    try
    {
        std::rethrow_exception(_error);
    }
    catch (CompilerError const& _compilerError)
    {
        return _compilerError.comment() && *_compilerError.comment() == c_stackTooDeep;
    }
    catch (UnimplementedFeatureError const& _unimplemented)
    {
        return _unimplemented.comment() && _unimplemented.comment()->rfind("Variable inaccessible", 0) == 0;
    }
    catch (...)
    {
        return false;
    }
}

/// The first routine of the block that runs out of stack slots when it is compiled alone, the other routines of
/// the block and `_placed` callable; none when each compiles alone.
std::optional<std::string> routineOutOfStack(ParsedSnippet const& _snippet, std::string const& _text,
                                             RoutineSignatures const& _placed, OrvixVersion _revision)
{
    plix::ExternalIdentifierAccess const noOutsideNames;
    RoutineSignatures callable = _placed;
    callable.merge(definedRoutines(*_snippet.block));
    for (assembly::Statement const& statement : _snippet.block->statements)
        if (auto const* function = std::get_if<assembly::FunctionDefinition>(&statement))
        {
            RoutineSignatures others = callable;
            others.erase(function->name);
            std::string const alone =
                "{" + _text.substr(size_t(function->location.start), size_t(function->location.end - function->location.start)) +
                "}";
            std::shared_ptr<ParsedSnippet const> snippet = parseSnippet(alone, _revision, noOutsideNames.resolve, others);
            zol::Assembly scratch;
            try
            {
                assembly::CodeGenerator::assemble(*snippet->block, snippet->analysisInfo, scratch, noOutsideNames, true);
            }
            catch (...)
            {
                if (outOfStackSlots(std::current_exception()))
                    return function->name;
                throw;
            }
        }
    return std::nullopt;
}

} // namespace

zol::AssemblyItem CompilerContext::routineTag(std::string const& _name)
{
    m_routineRequesters.emplace(_name, currentSourceLocation());
    return namedTag(_name);
}

void CompilerContext::appendInlineAssembly(std::string const& _assembly, std::vector<std::string> const& _localVariables,
                                           bool _system)
{
    if (_system)
    {
        internalAssert(_localVariables.empty(), "Routine blocks reach no outside variables.");
        appendRoutines(_assembly);
        return;
    }
    int const startStackHeight = int(stackHeight());

    plix::ExternalIdentifierAccess identifierAccess;
    identifierAccess.resolve = [&](assembly::Identifier const& _identifier, plix::IdentifierContext, bool) -> uint64_t
    {
        bool const known = std::find(_localVariables.begin(), _localVariables.end(), _identifier.name) != _localVariables.end();
        return known ? 1 : uint64_t(-1);
    };
    identifierAccess.generateCode =
        [&](assembly::Identifier const& _identifier, plix::IdentifierContext _context, plix::AbstractAssembly& _sink)
    {
        auto it = std::find(_localVariables.begin(), _localVariables.end(), _identifier.name);
        internalAssert(it != _localVariables.end(), "");
        int const depth = int(_localVariables.end() - it);
        int distance = _sink.stackHeight() - startStackHeight + depth;
        if (_context == plix::IdentifierContext::LValue)
            --distance; // the new value is on top
        if (distance < 1 || distance > 16)
            CORVEL_THROW(CompilerError() << errinfo_sourceLocation(_identifier.location)
                                         << errinfo_comment("Stack too deep (" + std::to_string(distance) +
                                                            "), try removing local variables."));
        if (_context == plix::IdentifierContext::RValue)
            _sink.appendInstruction(dupInstruction(unsigned(distance)));
        else
        {
            _sink.appendInstruction(swapInstruction(unsigned(distance)));
            _sink.appendInstruction(Instruction::POP);
        }
    };

    std::shared_ptr<ParsedSnippet const> snippet;
    // The fixed snippets (reverts, copies, checks) recur all the time; routine blocks differ per contract and
    // are not kept.
    SnippetKey key{_assembly, _localVariables, m_orvixVersion};
    if (auto cached = snippetCache().find(key); cached != snippetCache().end())
        snippet = cached->second;
    if (!snippet)
    {
        snippet = parseSnippet(_assembly, m_orvixVersion, identifierAccess.resolve);
        if (snippetCache().size() < c_maxCachedSnippets)
            snippetCache().emplace(std::move(key), snippet);
    }

    assembly::CodeGenerator::assemble(*snippet->block, snippet->analysisInfo, *m_assembly, identifierAccess, false);
    // The items keep their places in the generated text; later items follow the node being compiled again.
    updateSourceLocation();
}

void CompilerContext::appendRoutines(std::string const& _routines)
{
    plix::ExternalIdentifierAccess const noOutsideNames;
    std::shared_ptr<ParsedSnippet const> snippet =
        parseSnippet(_routines, m_orvixVersion, noOutsideNames.resolve, m_placedRoutines);
    try
    {
        assembly::CodeGenerator::assemble(*snippet->block, snippet->analysisInfo, *m_assembly, noOutsideNames, true);
    }
    catch (...)
    {
        // The transform knows only the routine text; the author needs the construct that asked for the routine.
        if (outOfStackSlots(std::current_exception()))
            if (auto routine = routineOutOfStack(*snippet, _routines, m_placedRoutines, m_orvixVersion))
                if (auto requester = m_routineRequesters.find(*routine); requester != m_routineRequesters.end())
                    throwStackTooDeep(requester->second);
        throw;
    }
    m_placedRoutines.merge(definedRoutines(*snippet->block));
    updateSourceLocation();
}
