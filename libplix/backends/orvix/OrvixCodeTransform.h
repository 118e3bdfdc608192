#pragma once

#include <libplix/backends/orvix/AbstractAssembly.h>

#include <libplix/inlineasm/AsmData.h>
#include <libplix/inlineasm/AsmScope.h>

#include <libcore/Assertions.h>

#include <map>
#include <memory>

namespace dev::corvel::assembly
{
struct AsmAnalysisInfo;
}

namespace dev::plix
{

/// Generates Orvix code for an analysed assembly block of any dialect. After nearly every node it compares its
/// stack height with the one the analyser recorded, so both must apply the same stack rules. Two forms: 1.0,
/// with pushed labels and plain JUMP and JUMPI, and 1.5, with jumps that carry their label and with subroutines.
///
/// A variable's slot is the assembly's height just before its value was pushed; with the assembly at height H,
/// DUP(H - slot) reads it and SWAP(H - slot - 1), POP stores the top of the stack into it. Inside a function
/// body heights count from the bottom of the function's frame.
class CodeTransform
{
public:
    /// Takes the assembly's current height as the height at which the block starts.
    CodeTransform(AbstractAssembly& _assembly, corvel::assembly::AsmAnalysisInfo& _analysisInfo, bool _plixDialect, bool _orvix15,
                  ExternalIdentifierAccess const& _identifierAccess, bool _useNamedLabelsForFunctions);

    void operator()(corvel::assembly::ExpressionStatement const& _statement);
    void operator()(corvel::assembly::Instruction const& _instruction);
    void operator()(corvel::assembly::Label const& _label);
    void operator()(corvel::assembly::StackAssignment const& _assignment);
    void operator()(corvel::assembly::Assignment const& _assignment);
    void operator()(corvel::assembly::VariableDeclaration const& _declaration);
    void operator()(corvel::assembly::FunctionDefinition const& _function);
    void operator()(corvel::assembly::If const& _if);
    void operator()(corvel::assembly::Switch const& _switch);
    void operator()(corvel::assembly::ForLoop const& _forLoop);
    void operator()(corvel::assembly::Block const& _block);

    void operator()(corvel::assembly::FunctionalInstruction const& _instruction);
    void operator()(corvel::assembly::FunctionCall const& _call);
    void operator()(corvel::assembly::Identifier const& _identifier);
    void operator()(corvel::assembly::Literal const& _literal);

private:
    using Scope = corvel::assembly::Scope;
    using LabelID = AbstractAssembly::LabelID;

    /// Shared by a transform and those of the function bodies inside it: one id per label and function entry
    /// and one slot per variable for the whole run. Scope entries never move, so their addresses are keys.
    struct Context
    {
        std::map<Scope::Label const*, LabelID> labelIDs;
        std::map<Scope::Function const*, LabelID> functionEntryIDs;
        std::map<Scope::Variable const*, int> variableStackHeights;
    };

    CodeTransform(AbstractAssembly& _assembly, corvel::assembly::AsmAnalysisInfo& _analysisInfo, bool _plixDialect, bool _orvix15,
                  ExternalIdentifierAccess const& _identifierAccess, bool _useNamedLabelsForFunctions, int _stackAdjustment,
                  std::shared_ptr<Context> _context);

    /// The scope that the analysis filed for the block.
    Scope& scopeOf(corvel::assembly::Block const& _block) const;
    /// The entry of the given kind that `_scope` itself holds under `_name`.
    template<class Entry>
    static Entry& declaredEntry(Scope& _scope, std::string const& _name)
    {
        auto entry = _scope.identifiers.find(_name);
        internalAssert(entry != _scope.identifiers.end(), "");
        Entry* typedEntry = std::get_if<Entry>(&entry->second);
        internalAssert(typedEntry, "");
        return *typedEntry;
    }

    /// The expression must leave exactly one value.
    void visitExpression(corvel::assembly::Expression const& _expression);
    void visitStatements(std::vector<corvel::assembly::Statement> const& _statements);
    /// Pops the block's own variables and checks that the block left the stack as it found it.
    void finalizeBlock(corvel::assembly::Block const& _block, int _blockStartStackHeight);
    /// Stores the values on top of the stack into the names; the last value is on top.
    void generateMultiAssignment(std::vector<corvel::assembly::Identifier> const& _variableNames);
    void generateAssignment(corvel::assembly::Identifier const& _variableName);
    /// The distance from the top of the stack to the variable's slot, checked against the reach of DUP (read)
    /// or of SWAP with the new value on top (`_forSwap`).
    int variableHeightDiff(Scope::Variable const& _variable, bool _forSwap) const;
    /// The label that a 1.5 jump names.
    LabelID labelFromIdentifier(corvel::assembly::Identifier const& _identifier);
    LabelID labelID(Scope::Label const& _label);
    LabelID functionEntryID(std::string const& _name, Scope::Function const& _function);

    void expectDeposit(int _deposit, int _oldHeight) const;
    void checkStackHeight(void const* _astElement) const;

    AbstractAssembly& m_assembly;
    corvel::assembly::AsmAnalysisInfo& m_info;
    Scope* m_scope = nullptr;
    /// Only handed on to the transforms of function bodies.
    bool m_plixDialect = false;
    bool m_orvix15 = false;
    bool m_useNamedLabelsForFunctions = false;
    ExternalIdentifierAccess m_identifierAccess;
    /// The assembly's stack height minus the analysed one: the block's starting height, 1 or 0 in a function
    /// body, raised by one while a 1.0 call has its return label on the stack.
    int m_stackAdjustment = 0;
    std::shared_ptr<Context> m_context;
};

} // namespace dev::plix
