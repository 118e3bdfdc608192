#pragma once

#include <libcorvel/ast/ASTVisitor.h>

#include <libcore/SourceLocation.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace dev::corvel
{

class DeclarationContainer;
class ErrorReporter;

/// The scope of every node that opens one; the null key is the global scope of built-in names.
using ScopeMap = std::map<ASTNode const*, std::shared_ptr<DeclarationContainer>>;

/// Walks one source unit at construction: opens a table for every scope, registers every named declaration in
/// the table of its scope, links declarations and blocks to their scopes, sets canonical names and exported
/// symbols, lists each function's local variables, and reports redeclarations and shadowing.
class DeclarationRegistrationHelper : private ASTVisitor
{
public:
    DeclarationRegistrationHelper(ScopeMap& _scopes, ASTNode& _astRoot, bool _useBlockScoping, ErrorReporter& _errorReporter,
                                  ASTNode const* _currentScope = nullptr);

    /// Registers one declaration with the diagnostics of registration; false on a redeclaration. `_errorLocation`
    /// replaces the declaration's own location in the redeclaration error.
    static bool registerDeclaration(DeclarationContainer& _container, Declaration const& _declaration,
                                    std::optional<std::string> const& _name, SourceLocation const* _errorLocation,
                                    bool _warnOnShadow, bool _inactive, ErrorReporter& _errorReporter);

private:
    bool visit(SourceUnit& _sourceUnit) override;
    void endVisit(SourceUnit& _sourceUnit) override;
    bool visit(ImportDirective& _import) override;
    bool visit(ContractDefinition& _contract) override;
    void endVisit(ContractDefinition& _contract) override;
    bool visit(StructDefinition& _struct) override;
    void endVisit(StructDefinition& _struct) override;
    bool visit(EnumDefinition& _enum) override;
    void endVisit(EnumDefinition& _enum) override;
    bool visit(EnumValue& _value) override;
    bool visit(FunctionDefinition& _function) override;
    void endVisit(FunctionDefinition& _function) override;
    bool visit(ModifierDefinition& _modifier) override;
    void endVisit(ModifierDefinition& _modifier) override;
    bool visit(FunctionTypeName& _typeName) override;
    void endVisit(FunctionTypeName& _typeName) override;
    bool visit(Block& _block) override;
    void endVisit(Block& _block) override;
    bool visit(ForStatement& _for) override;
    void endVisit(ForStatement& _for) override;
    void endVisit(VariableDeclarationStatement& _statement) override;
    bool visit(VariableDeclaration& _declaration) override;
    bool visit(EventDefinition& _event) override;
    void endVisit(EventDefinition& _event) override;

    void enterNewSubScope(ASTNode& _subScope);
    void closeCurrentScope();
    void registerDeclaration(Declaration& _declaration, bool _opensScope);
    std::string currentCanonicalName() const;

    bool m_useBlockScoping;
    ScopeMap& m_scopes;
    ASTNode const* m_currentScope;
    VariableScope* m_currentFunction = nullptr;
    /// How many function type names enclose the current node; their named parameters are registered invisibly.
    unsigned m_functionTypeNameDepth = 0;
    ErrorReporter& m_errorReporter;
};

} // namespace dev::corvel
