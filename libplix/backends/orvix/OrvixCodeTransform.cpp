/*
 * Walks an analysed assembly tree and emits stack code for it through the abstract assembly.
 * Expressions leave their values on the stack, statements consume them, and a block pops the
 * variables it declared, so paths that meet at a label arrive with equal heights. The current
 * scope is switched and restored by blocks and loops, and names resolve through it to a stack slot
 * or a label, or else go to the external access callback. Slots and label ids live in the shared
 * context; a variable's slot must be recorded before the variable is read or assigned.
 */
#include <libplix/backends/orvix/OrvixCodeTransform.h>

#include <libplix/inlineasm/AsmAnalysisInfo.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Assertions.h>

#include <string>

using namespace dev;
using namespace dev::corvel;
using namespace dev::plix;

namespace
{

/// A string literal's bytes left-aligned in a word.
u256 leftAlignedWord(std::string const& _text)
{
    // The cast to uint8_t keeps a char above 0x7f from being sign-extended over the bytes already
    // collected. For "ab" the loop gives 0x6162, which is then shifted by 8 * 30 = 240 bits. The
    // text must not exceed 32 bytes, or the shift width would wrap; the literal visitor checks
    // this.
    u256 word = 0;
    for (char byte : _text)
        word = (word << 8) | static_cast<uint8_t>(byte);
    return word << (8 * (32 - _text.size()));
}

} // namespace

// Creates the context that the transforms of nested function bodies go on to share, so that a
// function gets the same entry label wherever it is called.
CodeTransform::CodeTransform(AbstractAssembly& _assembly, assembly::AsmAnalysisInfo& _analysisInfo, bool _plixDialect,
                             bool _orvix15, ExternalIdentifierAccess const& _identifierAccess, bool _useNamedLabelsForFunctions)
    : CodeTransform(_assembly, _analysisInfo, _plixDialect, _orvix15, _identifierAccess, _useNamedLabelsForFunctions,
                    _assembly.stackHeight(), std::make_shared<Context>())
{
}

// The scope pointer is still null after construction. A run therefore starts with a block, which
// sets it; a declaration or identifier visited first would fail its assertion.
CodeTransform::CodeTransform(AbstractAssembly& _assembly, assembly::AsmAnalysisInfo& _analysisInfo, bool _plixDialect,
                             bool _orvix15, ExternalIdentifierAccess const& _identifierAccess, bool _useNamedLabelsForFunctions,
                             int _stackAdjustment, std::shared_ptr<Context> _context)
    : m_assembly(_assembly)
    , m_info(_analysisInfo)
    , m_plixDialect(_plixDialect)
    , m_orvix15(_orvix15)
    , m_useNamedLabelsForFunctions(_useNamedLabelsForFunctions)
    , m_identifierAccess(_identifierAccess)
    , m_stackAdjustment(_stackAdjustment)
    , m_context(std::move(_context))
{
}

void CodeTransform::operator()(assembly::ExpressionStatement const& _statement)
{
    m_assembly.setSourceLocation(_statement.location);
    std::visit(*this, _statement.expression);
    // Unlike visitExpression, this sets no fixed number of values: the expression may leave
    // whatever height the analyser recorded.
    checkStackHeight(&_statement);
}

void CodeTransform::operator()(assembly::Instruction const& _instruction)
{
    // The 1.5 form has no computed jumps. A Loose source can ask for one, so this and the label checks below refuse
    // it as an unsupported construct rather than as a broken invariant.
    unimplementedAssert(!m_orvix15 || _instruction.instruction != Instruction::JUMP, "Bare JUMP instruction used for Orvix1.5");
    unimplementedAssert(!m_orvix15 || _instruction.instruction != Instruction::JUMPI, "Bare JUMPI instruction used for Orvix1.5");
    m_assembly.setSourceLocation(_instruction.location);
    m_assembly.appendInstruction(_instruction.instruction);
    checkStackHeight(&_instruction);
}

void CodeTransform::operator()(assembly::Label const& _label)
{
    m_assembly.setSourceLocation(_label.location);
    internalAssert(m_scope, "");
    // The id is the same whether the label is placed first or a jump to it was generated first.
    m_assembly.appendLabel(labelID(declaredEntry<Scope::Label>(*m_scope, _label.name)));
    checkStackHeight(&_label);
}

void CodeTransform::operator()(assembly::StackAssignment const& _assignment)
{
    m_assembly.setSourceLocation(_assignment.location);
    // The value to store is already on top of the stack, left there by earlier code; storing it
    // into a local variable removes it.
    generateAssignment(_assignment.variableName);
    checkStackHeight(&_assignment);
}

void CodeTransform::operator()(assembly::Assignment const& _assignment)
{
    int height = m_assembly.stackHeight();
    std::visit(*this, *_assignment.value);
    // There must be one value per name, as each single assignment below takes one off the stack.
    expectDeposit(static_cast<int>(_assignment.variableNames.size()), height);
    m_assembly.setSourceLocation(_assignment.location);
    generateMultiAssignment(_assignment.variableNames);
    checkStackHeight(&_assignment);
}

void CodeTransform::operator()(assembly::VariableDeclaration const& _declaration)
{
    internalAssert(m_scope, "");
    int const numVariables = static_cast<int>(_declaration.variables.size());
    int height = m_assembly.stackHeight();
    if (_declaration.value)
    {
        std::visit(*this, *_declaration.value);
        expectDeposit(numVariables, height);
    }
    else
        for (int i = 0; i < numVariables; ++i)
            m_assembly.appendConstant(0);
    // The first name gets the deepest value.
    for (auto const& variable : _declaration.variables)
    {
        // Slots are recorded only once the values are on the stack, and they are absolute assembly
        // heights, not offsets within the block. Starting from height 5, two variables get slots 5
        // and 6 while the assembly stands at 7.
        m_context->variableStackHeights[&declaredEntry<Scope::Variable>(*m_scope, variable.name)] = height++;
    }
    checkStackHeight(&_declaration);
}

void CodeTransform::operator()(assembly::If const& _if)
{
    visitExpression(*_if.condition);
    m_assembly.setSourceLocation(_if.location);
    // The jump skips the body, so the condition is inverted: a nonzero value becomes 0 and falls
    // through. The jump pops the result and the body restores its height, so both paths reach the
    // end label alike.
    m_assembly.appendInstruction(Instruction::ISZERO);
    LabelID end = m_assembly.newLabelId();
    m_assembly.appendJumpToIf(end);
    (*this)(_if.body);
    m_assembly.setSourceLocation(_if.location);
    m_assembly.appendLabel(end);
    checkStackHeight(&_if);
}

void CodeTransform::operator()(assembly::Switch const& _switch)
{
    // The switch value stays on the stack, below every case body, until the end.
    visitExpression(*_switch.expression);
    int expressionHeight = m_assembly.stackHeight();
    LabelID end = m_assembly.newLabelId();
    std::map<assembly::Case const*, LabelID> caseBodies;
    for (auto const& switchCase : _switch.cases)
    {
        // The default body is emitted in place and runs on into the jump to the end, so it
        // executes when the comparisons before it have failed. This relies on the default standing
        // last, because a comparison emitted after it would be reached only through its body.
        if (!switchCase.value)
        {
            (*this)(switchCase.body);
            continue;
        }
        (*this)(*switchCase.value);
        m_assembly.setSourceLocation(switchCase.location);
        LabelID bodyLabel = m_assembly.newLabelId();
        caseBodies[&switchCase] = bodyLabel;
        internalAssert(m_assembly.stackHeight() == expressionHeight + 1, "");
        // EQ consumes the copy and the case value, so the original stays for the next comparison.
        // If the height with the switch value is 6, it goes to 7 with the case value, 8 with the
        // copy, 7 after EQ and back to 6 after the jump.
        m_assembly.appendInstruction(dupInstruction(2)); // value caseValue value
        m_assembly.appendInstruction(Instruction::EQ);
        m_assembly.appendJumpToIf(bodyLabel);
    }
    m_assembly.setSourceLocation(_switch.location);
    // Reached when no case matched or after the default body; without it control would run into
    // the first case body.
    m_assembly.appendJumpTo(end, 0);

    // The default is not in this count, since its body is already emitted. Counting it would give
    // the last body a needless jump.
    size_t remaining = caseBodies.size();
    for (auto const& switchCase : _switch.cases)
    {
        if (!switchCase.value)
            continue;
        m_assembly.setSourceLocation(switchCase.location);
        m_assembly.appendLabel(caseBodies.at(&switchCase));
        (*this)(switchCase.body);
        // The last body falls through to the end.
        if (--remaining > 0)
        {
            m_assembly.setSourceLocation(switchCase.location);
            m_assembly.appendJumpTo(end, 0);
        }
    }
    m_assembly.setSourceLocation(_switch.location);
    m_assembly.appendLabel(end);
    // All paths come through the end label with the switch value on top, so a single POP serves
    // them.
    m_assembly.appendInstruction(Instruction::POP);
    checkStackHeight(&_switch);
}

void CodeTransform::operator()(assembly::ForLoop const& _forLoop)
{
    // Condition, body and post part are all generated under the pre block's scope, which is how
    // they see the loop variables.
    Scope* originalScope = m_scope;
    // The pre block's variables stay on the stack for the whole loop, so its statements are not a block here.
    m_scope = &scopeOf(_forLoop.pre);
    int height = m_assembly.stackHeight();
    visitStatements(_forLoop.pre.statements);

    LabelID loopStart = m_assembly.newLabelId();
    LabelID loopEnd = m_assembly.newLabelId();
    LabelID postPart = m_assembly.newLabelId();

    m_assembly.setSourceLocation(_forLoop.location);
    m_assembly.appendLabel(loopStart);

    visitExpression(*_forLoop.condition);
    m_assembly.setSourceLocation(_forLoop.location);
    m_assembly.appendInstruction(Instruction::ISZERO);
    m_assembly.appendJumpToIf(loopEnd);

    (*this)(_forLoop.body);

    m_assembly.setSourceLocation(_forLoop.location);
    m_assembly.appendLabel(postPart);

    (*this)(_forLoop.post);

    m_assembly.setSourceLocation(_forLoop.location);
    // The height here is the one at the loop's start: the conditional jump consumed the condition,
    // and body and post part are blocks that restore their height. Each round thus finds the
    // variables in the same slots.
    m_assembly.appendJumpTo(loopStart, 0);
    m_assembly.appendLabel(loopEnd);

    // The pops stand behind the end label, so they run once, on leaving the loop. The scope may be
    // restored only afterwards, because finalizeBlock reads the variable count from the current
    // one.
    finalizeBlock(_forLoop.pre, height);
    m_scope = originalScope;
}

void CodeTransform::operator()(assembly::Block const& _block)
{
    Scope* originalScope = m_scope;
    m_scope = &scopeOf(_block);
    int height = m_assembly.stackHeight();
    visitStatements(_block.statements);
    // Must precede the restoring of the scope, as finalizeBlock asserts that the current scope is
    // this block's.
    finalizeBlock(_block, height);
    m_scope = originalScope;
}

void CodeTransform::operator()(assembly::FunctionalInstruction const& _instruction)
{
    bool const isJump = _instruction.instruction == Instruction::JUMP;
    bool const isJumpI = _instruction.instruction == Instruction::JUMPI;
    if (m_orvix15 && (isJump || isJumpI))
    {
        // The label is the jump's operand, never a value on the stack.
        if (isJumpI)
        {
            internalAssert(_instruction.arguments.size() == 2, "");
            // The condition is the second argument and the only one evaluated; appendJumpToIf pops
            // it. The first argument is resolved to a label id below without emitting code.
            visitExpression(_instruction.arguments.at(1));
        }
        else
            internalAssert(_instruction.arguments.size() == 1, "");
        m_assembly.setSourceLocation(_instruction.location);
        auto const* target = std::get_if<assembly::Identifier>(&_instruction.arguments.at(0));
        unimplementedAssert(target, "Expected label");
        LabelID label = labelFromIdentifier(*target);
        if (isJumpI)
            m_assembly.appendJumpToIf(label);
        else
            m_assembly.appendJumpTo(label, 0);
    }
    else
    {
        // From the last to the first, so that the first argument ends on top.
        for (auto argument = _instruction.arguments.rbegin(); argument != _instruction.arguments.rend(); ++argument)
            visitExpression(*argument);
        m_assembly.setSourceLocation(_instruction.location);
        // In the 1.0 form JUMP and JUMPI come here too, with the label pushed by the visit of its
        // identifier.
        m_assembly.appendInstruction(_instruction.instruction);
    }
    checkStackHeight(&_instruction);
}

void CodeTransform::operator()(assembly::Identifier const& _identifier)
{
    m_assembly.setSourceLocation(_identifier.location);
    internalAssert(m_scope, "");
    // A variable is copied to the top by its distance: at height 7 a slot of 5 gives DUP2. Names
    // found in a scope return without the height check below, which covers only code written by
    // the external callback.
    bool found = m_scope->lookup(
        _identifier.name,
        Scope::NonconstVisitor(
            [&](Scope::Variable& _variable)
            { m_assembly.appendInstruction(dupInstruction(static_cast<unsigned>(variableHeightDiff(_variable, false)))); },
            [&](Scope::Label& _label)
            {
                unimplementedAssert(!m_orvix15, "Cannot use plain label references in Ovrix1.5 mode.");
                m_assembly.appendLabelReference(labelID(_label));
            },
            [&](Scope::Function&) { internalAssert(false, "Function not removed during desugaring."); }));
    if (found)
        return;
    internalAssert(m_identifierAccess.generateCode, "Identifier not found and no external access available.");
    m_identifierAccess.generateCode(_identifier, IdentifierContext::RValue, m_assembly);
    checkStackHeight(&_identifier);
}

void CodeTransform::operator()(assembly::Literal const& _literal)
{
    m_assembly.setSourceLocation(_literal.location);
    switch (_literal.kind)
    {
    case assembly::LiteralKind::Number:
        // The multiprecision reading: "0x" in base 16, a leading 0 in base 8, else base 10, as the analyser's.
        m_assembly.appendConstant(u256(_literal.value));
        break;
    case assembly::LiteralKind::Boolean:
        // Whatever is not exactly "true" becomes 0.
        m_assembly.appendConstant(_literal.value == "true" ? 1 : 0);
        break;
    case assembly::LiteralKind::String:
        internalAssert(_literal.value.size() <= 32, "");
        m_assembly.appendConstant(leftAlignedWord(_literal.value));
        break;
    }
    checkStackHeight(&_literal);
}

void CodeTransform::visitExpression(assembly::Expression const& _expression)
{
    int height = m_assembly.stackHeight();
    std::visit(*this, _expression);
    // Catches, for example, a call that returns no value or two where a single operand is needed.
    expectDeposit(1, height);
}

void CodeTransform::visitStatements(std::vector<assembly::Statement> const& _statements)
{
    for (auto const& statement : _statements)
        std::visit(*this, statement);
}

void CodeTransform::finalizeBlock(assembly::Block const& _block, int _blockStartStackHeight)
{
    m_assembly.setSourceLocation(_block.location);
    internalAssert(&scopeOf(_block) == m_scope, "");
    // POP does not know which value it removes, so the block's variables must be the topmost
    // values by now. A value left over by a statement shows up in the height check that follows.
    size_t const variables = m_scope->numberOfVariables();
    for (size_t i = 0; i < variables; ++i)
        m_assembly.appendInstruction(Instruction::POP);
    internalAssert(m_assembly.stackHeight() == _blockStartStackHeight, "Invalid stack height at end of block.");
    checkStackHeight(&_block);
}

void CodeTransform::generateMultiAssignment(std::vector<assembly::Identifier> const& _variableNames)
{
    internalAssert(m_scope, "");
    // The last value is on top, so the last name is served first, and each store uncovers the
    // value for the name before it.
    for (auto name = _variableNames.rbegin(); name != _variableNames.rend(); ++name)
        generateAssignment(*name);
}

void CodeTransform::generateAssignment(assembly::Identifier const& _variableName)
{
    internalAssert(m_scope, "");
    if (Scope::Identifier* entry = m_scope->lookup(_variableName.name))
    {
        auto* variable = std::get_if<Scope::Variable>(entry);
        internalAssert(variable, "");
        int heightDiff = variableHeightDiff(*variable, true);
        // With the new value on top at height 8 and a slot of 5, the distance is 3: SWAP2
        // exchanges the new value with the old one, which POP then drops.
        m_assembly.appendInstruction(swapInstruction(static_cast<unsigned>(heightDiff - 1)));
        m_assembly.appendInstruction(Instruction::POP);
    }
    else
    {
        internalAssert(m_identifierAccess.generateCode, "Identifier not found and no external access available.");
        m_identifierAccess.generateCode(_variableName, IdentifierContext::LValue, m_assembly);
    }
}

int CodeTransform::variableHeightDiff(Scope::Variable const& _variable, bool _forSwap) const
{
    auto slot = m_context->variableStackHeights.find(&_variable);
    internalAssert(slot != m_context->variableStackHeights.end(), "");
    int heightDiff = m_assembly.stackHeight() - slot->second;
    // DUP16 copies the 16th value from the top, while SWAP16 exchanges the top with the 17th. The
    // lower bounds follow from the layout: a variable being read may itself be the top, at
    // distance 1, but one being assigned has the new value above it, so at least 2.
    int const limit = _forSwap ? 17 : 16;
    int const lowest = _forSwap ? 2 : 1;
    unimplementedAssert(lowest <= heightDiff && heightDiff <= limit,
                        "Variable inaccessible, too deep inside stack (" + std::to_string(heightDiff) + ")");
    return heightDiff;
}

CodeTransform::LabelID CodeTransform::labelFromIdentifier(assembly::Identifier const& _identifier)
{
    // The initial 0 is never returned for a missing name, since the assertion below stops first. A
    // name of a variable or function is refused as an unsupported construct, an unknown name as an
    // internal error.
    LabelID label = 0;
    bool found = m_scope->lookup(_identifier.name,
                                 Scope::NonconstVisitor([](Scope::Variable&) { unimplementedAssert(false, "Expected label"); },
                                                        [&](Scope::Label& _label) { label = labelID(_label); },
                                                        [](Scope::Function&) { unimplementedAssert(false, "Expected label"); }));
    internalAssert(found, "Identifier not found.");
    return label;
}

CodeTransform::LabelID CodeTransform::labelID(Scope::Label const& _label)
{
    auto& labelIDs = m_context->labelIDs;
    // The key is the address of the scope entry, not the name, so equal names in different scopes
    // get separate labels. The first use, be it a jump or the placement, allocates the id.
    if (auto entry = labelIDs.find(&_label); entry != labelIDs.end())
        return entry->second;
    LabelID id = m_assembly.newLabelId();
    labelIDs[&_label] = id;
    return id;
}

CodeTransform::Scope& CodeTransform::scopeOf(assembly::Block const& _block) const
{
    auto scope = m_info.scopes.find(&_block);
    internalAssert(scope != m_info.scopes.end() && scope->second, "");
    return *scope->second;
}

void CodeTransform::expectDeposit(int _deposit, int _oldHeight) const
{
    internalAssert(m_assembly.stackHeight() == _oldHeight + _deposit, "Invalid stack deposit.");
}

void CodeTransform::checkStackHeight(void const* _astElement) const
{
    auto recorded = m_info.stackHeightInfo.find(_astElement);
    internalAssert(recorded != m_info.stackHeightInfo.end(), "Stack height for AST element not found.");
    // The analyser counts from its own zero. If the block began at assembly height 4 and the
    // assembly now stands at 7, the recorded height must be 3.
    int const actual = m_assembly.stackHeight() - m_stackAdjustment;
    // Generation stops at the first mismatch, because DUP and SWAP distances computed from a wrong
    // height would reach the wrong values.
    internalAssert(recorded->second == actual, "Stack height mismatch between analysis and code generation phase: Analysis: " +
                                                   std::to_string(recorded->second) + " code gen: " + std::to_string(actual));
}
