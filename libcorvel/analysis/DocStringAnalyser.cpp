/*
 * Walks a source unit and, for each contract, function, modifier and event, parses its
 * documentation into the annotation and then checks the tags found. Callables share
 * handleCallable, which adds a check of documented parameter names. Problems are reported without
 * stopping the walk, and m_errorOccurred gathers them into the final result.
 */
#include <libcorvel/analysis/DocStringAnalyser.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/parsing/DocStringParser.h>

#include <libsource/ErrorReporter.h>

using namespace std;

namespace dev::corvel
{

namespace
{

set<string> const& validContractTags()
{
    static set<string> const tags{"author", "title", "dev", "notice"};
    return tags;
}

set<string> const& validCallableTags()
{
    static set<string> const tags{"author", "dev", "notice", "return", "param"};
    return tags;
}

} // namespace

bool DocStringAnalyser::analyseDocStrings(SourceUnit const& _sourceUnit)
{
    // Cleared on each call, so one analyser can serve several units without carrying over a
    // failure.
    m_errorOccurred = false;
    _sourceUnit.accept(*this);
    return !m_errorOccurred;
}

bool DocStringAnalyser::visit(ContractDefinition const& _contract)
{
    parseDocStrings(_contract, _contract.annotation(), validContractTags(), "contracts");
    return true;
}

bool DocStringAnalyser::visit(FunctionDefinition const& _function)
{
    handleCallable(_function, _function, _function.annotation());
    return true;
}

bool DocStringAnalyser::visit(ModifierDefinition const& _modifier)
{
    handleCallable(_modifier, _modifier, _modifier.annotation());
    return true;
}

bool DocStringAnalyser::visit(EventDefinition const& _event)
{
    handleCallable(_event, _event, _event.annotation());
    return true;
}

void DocStringAnalyser::handleCallable(CallableDeclaration const& _callable, Documented const& _node,
                                       DocumentedAnnotation& _annotation)
{
    parseDocStrings(_node, _annotation, validCallableTags(), "functions");

    set<string> parameterNames;
    for (auto const& parameter : _callable.parameters())
        parameterNames.insert(parameter->name());
    // Named return values may be documented with the param tag too. The list can be null, in which
    // case only the parameters count.
    if (_callable.returnParameterList())
        for (auto const& parameter : _callable.returnParameterList()->parameters())
            parameterNames.insert(parameter->name());

    // The tags are sorted by name and may repeat, so this range holds all the param entries: with
    // parameters a and b, an entry for c gives one error.
    auto params = _annotation.documentationTags.equal_range("param");
    for (auto it = params.first; it != params.second; ++it)
        if (!parameterNames.count(it->second.paramName))
            appendError("Documented parameter \"" + it->second.paramName + "\" not found in the parameter list of the function.");
}

void DocStringAnalyser::parseDocStrings(Documented const& _node, DocumentedAnnotation& _annotation, set<string> const& _validTags,
                                        string const& _nodeName)
{
    if (_node.documentation() && !_node.documentation()->empty())
    {
        DocStringParser parser;
        if (!parser.parse(*_node.documentation(), m_errorReporter))
            m_errorOccurred = true;
        // The tags are stored even after a failed parse, so the checks here and in handleCallable
        // still run on what was read.
        _annotation.documentationTags = parser.tags();
    }
    for (auto const& [tagName, tag] : _annotation.documentationTags)
        if (!_validTags.count(tagName))
            appendError("Doc tag @" + tagName + " not valid for " + _nodeName + ".");
}

void DocStringAnalyser::appendError(string const& _description)
{
    // Reporting and marking the failure belong together: a bare report would let analyseDocStrings
    // return true.
    m_errorOccurred = true;
    m_errorReporter.docstringParsingError(_description);
}

} // namespace dev::corvel
