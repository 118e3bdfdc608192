#pragma once

#include <libplix/inlineasm/AsmDataForward.h>

#include <libcore/SourceLocation.h>

namespace dev::corvel
{
class ErrorReporter;
}

namespace dev::corvel::assembly
{

struct AsmAnalysisInfo;
struct Scope;

/// Registers every label, variable and function of a block tree in the scope of the block that declares it, so
/// that labels and functions can be used above their declarations. Each operation tells whether every
/// registration in its node succeeded; a name already taken is a declaration error.
class ScopeFiller
{
public:
    ScopeFiller(AsmAnalysisInfo& _info, ErrorReporter& _errorReporter);

    bool operator()(Instruction const&) { return true; }
    bool operator()(Literal const&) { return true; }
    bool operator()(Identifier const&) { return true; }
    bool operator()(FunctionalInstruction const&) { return true; }
    bool operator()(ExpressionStatement const& _expressionStatement);
    bool operator()(Label const& _label);
    bool operator()(StackAssignment const&) { return true; }
    bool operator()(Assignment const&) { return true; }
    bool operator()(VariableDeclaration const& _variableDeclaration);
    bool operator()(FunctionDefinition const& _functionDefinition);
    bool operator()(FunctionCall const&) { return true; }
    bool operator()(If const& _if);
    bool operator()(Switch const& _switch);
    bool operator()(ForLoop const& _forLoop);
    bool operator()(Block const& _block);

private:
    bool registerVariable(TypedName const& _name, SourceLocation const& _location, Scope& _scope);
    /// The block's scope, created on first request.
    Scope& scope(Block const* _block);

    Scope* m_currentScope = nullptr;
    AsmAnalysisInfo& m_info;
    ErrorReporter& m_errorReporter;
};

} // namespace dev::corvel::assembly
