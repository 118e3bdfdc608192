#pragma once

#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/ASTVisitor.h>

#include <liborvixasm/Assembly.h>

#include <map>
#include <memory>
#include <vector>

namespace dev::corvel
{

/// Lays out one contract into one context: the runtime side (library call check, dispatcher, functions) or,
/// given the runtime compiler, the creation side (state-variable initialisers, constructors, deployment).
class ContractCompiler : private ASTConstVisitor
{
public:
    /// Replaces `_context` by a fresh context of the same revision; a creation compiler's fresh context holds
    /// the runtime compiler's assembly as sub-assembly 0.
    explicit ContractCompiler(ContractCompiler* _runtimeCompiler, CompilerContext& _context, bool _optimise);
    ~ContractCompiler() override = default;

    void compileContract(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts);
    /// Returns the index of the runtime sub-assembly that the creation code deploys.
    size_t compileConstructor(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts);
    /// Returns the index of the forwarding sub-assembly that the creation code deploys.
    size_t compileClone(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts);

private:
    void initializeContext(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts);
    void registerStateVariables(ContractDefinition const& _contract);
    void initializeStateVariables(ContractDefinition const& _contract);
    /// State-variable initialisers of the whole hierarchy, then the constructor chain.
    void appendInitAndConstructorCode(ContractDefinition const& _contract);
    /// Stack: -> (the constructor's code runs inline)
    void appendConstructor(FunctionDefinition const& _constructor);
    void appendBaseConstructor(FunctionDefinition const& _constructor);
    /// Reverts when value is sent. Stack: ->
    void appendCallValueCheck();
    size_t packIntoContractCreator(ContractDefinition const& _contract);
    size_t deployLibrary(ContractDefinition const& _contract);
    /// Stack: -> isDirectCall
    void appendDelegatecallCheck();
    std::shared_ptr<zol::Assembly> cloneRuntime() const;

    void appendFunctionSelector(ContractDefinition const& _contract);
    /// Stack: return values -> (the code ends)
    void appendReturnValuePacker(TypePointers const& _typeParameters, bool _isLibrary);
    /// Compiles the queued functions, then the low-level routines, then the requested ABI routines.
    void appendMissingFunctions();

    bool visit(VariableDeclaration const& _variableDeclaration) override;
    bool visit(FunctionDefinition const& _function) override;
    bool visit(InlineAssembly const& _inlineAssembly) override;
    bool visit(IfStatement const& _ifStatement) override;
    bool visit(WhileStatement const& _whileStatement) override;
    bool visit(ForStatement const& _forStatement) override;
    bool visit(Continue const& _continueStatement) override;
    bool visit(Break const& _breakStatement) override;
    bool visit(Return const& _return) override;
    bool visit(Throw const& _throw) override;
    bool visit(EmitStatement const& _emit) override;
    bool visit(VariableDeclarationStatement const& _variableDeclarationStatement) override;
    bool visit(ExpressionStatement const& _expressionStatement) override;
    bool visit(PlaceholderStatement const& _placeholderStatement) override;

    /// The next modifier of the current function, or its body once every modifier is expanded.
    void appendModifierOrFunctionCode();
    /// Stack: -> zero value of the variable
    void appendStackVariableInitialisation(VariableDeclaration const& _variable);
    /// Stack: -> value (converted to `_targetType` when one is given)
    void compileExpression(Expression const& _expression, TypePointer const& _targetType = TypePointer());

    bool const m_optimise;
    /// The runtime side's compiler, when this one builds creation code.
    ContractCompiler* m_runtimeCompiler = nullptr;
    CompilerContext& m_context;
    std::vector<zol::AssemblyItem> m_breakTags;
    std::vector<zol::AssemblyItem> m_continueTags;
    /// One per code block being compiled: the function body and each expanded modifier.
    std::vector<zol::AssemblyItem> m_returnTags;
    unsigned m_modifierDepth = 0;
    /// Modifier expansions of the current function, bounded so that nested placeholders cannot explode.
    unsigned m_modifierExpansions = 0;
    FunctionDefinition const* m_currentFunction = nullptr;
    unsigned m_stackCleanupForReturn = 0;
    std::map<FunctionDefinition const*, ASTNode const*, ASTCompareByID> const* m_baseArguments = nullptr;
};

} // namespace dev::corvel
