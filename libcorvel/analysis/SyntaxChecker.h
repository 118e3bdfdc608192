#pragma once

#include <libcorvel/ast/ASTVisitor.h>

#include <cstdint>
#include <string>

namespace dev::corvel
{

class ErrorReporter;

/// The first pass: checks what needs neither names nor types (pragmas, loops, placeholders, deprecated
/// constructs) and records the experimental features each unit enables, for every later pass.
class SyntaxChecker : private ASTConstVisitor
{
public:
    /// `_compilerVersion` is the compiler's own version text, matched against version pragmas.
    SyntaxChecker(ErrorReporter& _errorReporter, std::string _compilerVersion);

    /// False when the reporter holds any error, also one of an earlier unit.
    bool checkSyntax(ASTNode const& _astRoot);

private:
    bool visit(SourceUnit const& _sourceUnit) override;
    void endVisit(SourceUnit const& _sourceUnit) override;
    bool visit(PragmaDirective const& _pragma) override;
    bool visit(ModifierDefinition const& _modifier) override;
    void endVisit(ModifierDefinition const& _modifier) override;
    bool visit(WhileStatement const& _whileStatement) override;
    void endVisit(WhileStatement const& _whileStatement) override;
    bool visit(ForStatement const& _forStatement) override;
    void endVisit(ForStatement const& _forStatement) override;
    bool visit(Continue const& _continueStatement) override;
    bool visit(Break const& _breakStatement) override;
    bool visit(Throw const& _throwStatement) override;
    bool visit(UnaryOperation const& _operation) override;
    bool visit(PlaceholderStatement const& _placeholder) override;
    bool visit(FunctionDefinition const& _function) override;
    bool visit(FunctionTypeName const& _node) override;
    bool visit(VariableDeclaration const& _declaration) override;
    bool visit(StructDefinition const& _struct) override;

    void checkPragmaExperimental(PragmaDirective const& _pragma);
    void checkPragmaVersion(PragmaDirective const& _pragma);
    /// True while the current unit has enabled "v0.5.0" so far.
    bool v050() const;
    /// An error under "v0.5.0", a warning before it.
    void deprecated(SourceLocation const& _location, std::string const& _description);

    ErrorReporter& m_errorReporter;
    std::string m_compilerVersion;
    bool m_placeholderFound = false;
    bool m_versionPragmaFound = false;
    int32_t m_inLoopDepth = 0;
    SourceUnit const* m_sourceUnit = nullptr;
};

} // namespace dev::corvel
