#pragma once

#include <libcorvel/ast/ASTVisitor.h>

#include <libcore/SourceLocation.h>

#include <string>
#include <vector>

namespace dev::corvel
{

class ErrorReporter;
class NameAndTypeResolver;

/// Links the identifiers of one node to their declarations, gives type names and variables their types (with data
/// locations), links return statements to their return parameters, records the outside names of inline
/// assembly, and under block scoping moves the resolver's scope into and out of blocks.
class ReferencesResolver : private ASTConstVisitor
{
public:
    ReferencesResolver(ErrorReporter& _errorReporter, NameAndTypeResolver& _resolver, bool _resolveInsideCode = false)
        : m_errorReporter(_errorReporter)
        , m_resolver(_resolver)
        , m_resolveInsideCode(_resolveInsideCode)
    {
    }

    /// True when no error was reported. A fatal report leaves as `FatalError`.
    bool resolve(ASTNode const& _root);

private:
    bool visit(Block const& _block) override;
    void endVisit(Block const& _block) override;
    bool visit(ForStatement const& _for) override;
    void endVisit(ForStatement const& _for) override;
    void endVisit(VariableDeclarationStatement const& _statement) override;
    bool visit(Identifier const& _identifier) override;
    bool visit(ElementaryTypeName const& _typeName) override;
    bool visit(FunctionDefinition const& _function) override;
    void endVisit(FunctionDefinition const& _function) override;
    bool visit(ModifierDefinition const& _modifier) override;
    void endVisit(ModifierDefinition const& _modifier) override;
    void endVisit(UserDefinedTypeName const& _typeName) override;
    void endVisit(FunctionTypeName const& _typeName) override;
    void endVisit(Mapping const& _typeName) override;
    void endVisit(ArrayTypeName const& _typeName) override;
    bool visit(InlineAssembly const& _inlineAssembly) override;
    bool visit(Return const& _return) override;
    void endVisit(VariableDeclaration const& _variable) override;

    /// Enters a block or for statement under block scoping.
    void enterScope(ASTNode const& _node, Scopable const& _scopable);
    void leaveScope(Scopable const& _scopable);

    void typeError(SourceLocation const& _location, std::string const& _description);
    [[noreturn]] void fatalTypeError(SourceLocation const& _location, std::string const& _description);
    void declarationError(SourceLocation const& _location, std::string const& _description);
    [[noreturn]] void fatalDeclarationError(SourceLocation const& _location, std::string const& _description);

    ErrorReporter& m_errorReporter;
    NameAndTypeResolver& m_resolver;
    /// The return parameters of the enclosing functions; null for a modifier.
    std::vector<ParameterList const*> m_returnParameters;
    bool const m_resolveInsideCode;
    bool m_errorOccurred = false;
    bool m_experimental050Mode = false;
};

} // namespace dev::corvel
