#pragma once

#include <libcorvel/ast/ASTVisitor.h>

#include <set>
#include <string>

namespace dev::corvel
{

class ErrorReporter;
struct DocumentedAnnotation;

/// Parses the documentation comments of contracts, functions, modifiers and events into their annotations and
/// checks the tags against the kind of declaration and the parameter names.
class DocStringAnalyser : private ASTConstVisitor
{
public:
    explicit DocStringAnalyser(ErrorReporter& _errorReporter)
        : m_errorReporter(_errorReporter)
    {
    }

    /// False when a comment of this unit is malformed or holds a tag or parameter that does not fit.
    bool analyseDocStrings(SourceUnit const& _sourceUnit);

private:
    bool visit(ContractDefinition const& _contract) override;
    bool visit(FunctionDefinition const& _function) override;
    bool visit(ModifierDefinition const& _modifier) override;
    bool visit(EventDefinition const& _event) override;

    void handleCallable(CallableDeclaration const& _callable, Documented const& _node, DocumentedAnnotation& _annotation);
    void parseDocStrings(Documented const& _node, DocumentedAnnotation& _annotation, std::set<std::string> const& _validTags,
                         std::string const& _nodeName);
    void appendError(std::string const& _description);

    bool m_errorOccurred = false;
    ErrorReporter& m_errorReporter;
};

} // namespace dev::corvel
