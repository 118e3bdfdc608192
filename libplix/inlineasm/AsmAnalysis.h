#pragma once

#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmScope.h>
#include <libplix/inlineasm/IdentifierContext.h>

#include <libsource/Error.h>

#include <liborvixasm/OrvixVersion.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace dev::corvel
{
class ErrorReporter;
}

namespace dev::corvel::assembly
{

struct AsmAnalysisInfo;

/// Checks one parsed block before code is generated from it: fills its scopes, resolves every name, simulates
/// the stack height the generated code will have and records it per node, and reports literals, types, calls and
/// instructions that the dialect or the revision do not allow. Each operation tells whether its node is free of
/// errors; the analysis goes on after a failure. The code transform applies the same stack rules and compares its
/// heights with the recorded ones.
class AsmAnalyzer
{
public:
    /// Without `_errorTypeForLoose`, the constructs that only the loose dialect allows are not reported.
    AsmAnalyzer(AsmAnalysisInfo& _analysisInfo, ErrorReporter& _errorReporter, OrvixVersion _orvixVersion,
                std::optional<Error::Type> _errorTypeForLoose, AsmFlavour _flavour = AsmFlavour::Loose,
                plix::ExternalIdentifierResolver _resolver = plix::ExternalIdentifierResolver());

    /// One call per analyser.
    bool analyze(Block const& _block);

    bool operator()(assembly::Instruction const& _instruction);
    bool operator()(Literal const& _literal);
    bool operator()(Identifier const& _identifier);
    bool operator()(FunctionalInstruction const& _instruction);
    bool operator()(Label const& _label);
    bool operator()(ExpressionStatement const& _statement);
    bool operator()(StackAssignment const& _assignment);
    bool operator()(Assignment const& _assignment);
    bool operator()(VariableDeclaration const& _declaration);
    bool operator()(FunctionDefinition const& _functionDefinition);
    bool operator()(FunctionCall const& _call);
    bool operator()(If const& _if);
    bool operator()(Switch const& _switch);
    bool operator()(ForLoop const& _forLoop);
    bool operator()(Block const& _block);

private:
    /// Visits the expression, which must leave exactly one item.
    bool expectExpression(Expression const& _expression);
    bool expectDeposit(int _deposit, int _oldHeight, SourceLocation const& _location);
    /// Pops `_valueSize` items into the target; the all-ones size takes the target's own size.
    bool checkAssignment(Identifier const& _variable, uint64_t _valueSize = uint64_t(-1));
    Scope& scope(Block const* _block);
    void expectValidType(std::string const& _type, SourceLocation const& _location);
    /// False for a jump outside the loose dialect, where it is an error.
    bool warnOnInstructions(corvel::Instruction _instruction, SourceLocation const& _location);
    /// Reports a construct of the loose dialect under the loose error type, if one is set.
    void checkLooseFeature(SourceLocation const& _location, std::string const& _description);
    void recordHeight(void const* _node);

    int m_stackHeight = 0;
    plix::ExternalIdentifierResolver m_resolver;
    Scope* m_currentScope = nullptr;
    /// Variables whose declaration the analysis has passed.
    std::set<Scope::Variable const*> m_activeVariables;
    AsmAnalysisInfo& m_info;
    ErrorReporter& m_errorReporter;
    OrvixVersion m_orvixVersion;
    AsmFlavour m_flavour = AsmFlavour::Loose;
    std::optional<Error::Type> m_errorTypeForLoose;
};

} // namespace dev::corvel::assembly
