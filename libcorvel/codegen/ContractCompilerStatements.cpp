// Function bodies with their frames and modifiers, accessors, and every statement.

#include <libcorvel/codegen/ContractCompiler.h>

#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <utility>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Statements never change the frame's size: a statement ends at the height at which it started.
class StackHeightChecker
{
public:
    // Takes the current height as the reference, so construct it before the statement emits any
    // code. The visitors for return, throw, break and continue do without one.
    explicit StackHeightChecker(CompilerContext const& _context)
        : m_context(_context)
        , m_stackHeight(_context.stackHeight())
    {
    }
    // Call this once all paths of the statement have joined again. A mismatch points to an error
    // in code generation, not in the user's program, hence the internal assertion.
    void check() const
    {
        internalAssert(m_context.stackHeight() == m_stackHeight,
                       "I sense a disturbance in the stack: " + std::to_string(m_context.stackHeight()) + " vs " +
                           std::to_string(m_stackHeight));
    }

private:
    // Held by reference, so that check() sees the height as it is then and not as it was at
    // construction.
    CompilerContext const& m_context;
    unsigned const m_stackHeight;
};

/// The most slots a function frame may take: DUP16 and SWAP16 reach 16 below the top.
size_t constexpr c_maxFrameSlots = 17;
/// A bound on modifier expansions in one function, since every placeholder repeats the rest of the chain.
unsigned constexpr c_maxModifierExpansions = 1024;

// For errors that the user's source can cause, reported with the place in that source. Broken
// assumptions of the compiler itself go through internalAssert instead.
void throwCompilerError(SourceLocation const& _location, std::string const& _message)
{
    CORVEL_THROW(CompilerError() << errinfo_sourceLocation(_location) << errinfo_comment(_message));
}

} // namespace

// Compiles the getter of a state variable as a function of its own. A constant has a separate
// accessor, chosen here.
bool ContractCompiler::visit(VariableDeclaration const& _variableDeclaration)
{
    internalAssert(_variableDeclaration.isStateVariable(), "Compiler visit to non-state variable declaration.");
    CompilerContext::LocationSetter locationSetter(m_context, _variableDeclaration);
    m_context.startFunction(_variableDeclaration);
    // A getter has no enclosing loop, so tags left from a function compiled earlier must not stay
    // reachable.
    m_breakTags.clear();
    m_continueTags.clear();
    if (_variableDeclaration.isConstant())
        ExpressionCompiler(m_context, m_optimise).appendConstStateVariableAccessor(_variableDeclaration);
    else
        ExpressionCompiler(m_context, m_optimise).appendStateVariableAccessor(_variableDeclaration);
    // Returning false keeps the visitor out of the children. The accessor has already emitted all
    // the code, and walking the initial value here would add more.
    return false;
}

// Emits the whole function: registers the frame's variables, expands the modifiers around the
// body, then reshapes the frame so that the return values remain beneath the return address. The
// offsets of all variables depend on the frame being built in exactly this order.
bool ContractCompiler::visit(FunctionDefinition const& _function)
{
    CompilerContext::LocationSetter locationSetter(m_context, _function);
    m_context.startFunction(_function);

    // Frame, from the bottom: return address (not for a constructor), arguments, return values, locals.
    unsigned const parametersSize = CompilerUtils::sizeOnStack(_function.parameters());
    if (!_function.isConstructor())
        m_context.adjustStackOffset(int(parametersSize) + 1); // the caller pushed them
    // The offset counts slots from the top of the stack down to a parameter's lowest slot. With
    // parameters of sizes 1 and 2 the size is 3: the first is registered at 3, the second at 2,
    // and the return address lies just below both.
    unsigned offset = parametersSize;
    for (ASTPointer<VariableDeclaration> const& parameter : _function.parameters())
    {
        m_context.addVariable(*parameter, offset);
        offset -= parameter->annotation().type->sizeOnStack();
    }
    // Return values and locals get their slots up front, for the whole function. A declaration
    // statement later just moves a value into a slot that exists already, which is why it can keep
    // the stack height unchanged.
    for (ASTPointer<VariableDeclaration> const& returnParameter : _function.returnParameters())
        appendStackVariableInitialisation(*returnParameter);
    for (VariableDeclaration const* localVariable : _function.localVariables())
        appendStackVariableInitialisation(*localVariable);

    // The base constructor's code is emitted inline after this frame is set up and before this
    // constructor's own modifiers and body, so the base runs first. This must also precede the
    // resets below, because compiling another function changes the same members.
    if (_function.isConstructor())
        if (FunctionDefinition const* baseConstructor =
                m_context.nextConstructor(dynamic_cast<ContractDefinition const&>(*_function.scope())))
            appendBaseConstructor(*baseConstructor);

    internalAssert(m_returnTags.empty(), "");
    m_breakTags.clear();
    m_continueTags.clear();
    m_stackCleanupForReturn = 0;
    m_currentFunction = &_function;
    // The depth is raised before it is used, so this value wraps to 0 on the first call and
    // selects the first modifier.
    m_modifierDepth = unsigned(-1);
    m_modifierExpansions = 0;

    appendModifierOrFunctionCode();
    internalAssert(m_returnTags.empty(), "");

    // Keep only the return values, topped by the return address. Entry i of the layout is the position, from the
    // frame's bottom, to which the slot now at i must go; -1 drops the slot. A constructor's first entry stands
    // for no slot and is never moved.
    unsigned const returnValuesSize = CompilerUtils::sizeOnStack(_function.returnParameters());
    unsigned const localVariablesSize = CompilerUtils::sizeOnStack(_function.localVariables());
    std::vector<int> layout;
    // The return address sits at the bottom and must end up directly above the return values, at
    // position returnValuesSize. For a constructor that size is 0, so the entry is already in
    // place.
    layout.push_back(int(returnValuesSize));
    layout.insert(layout.end(), parametersSize, -1);
    for (unsigned i = 0; i < returnValuesSize; ++i)
        layout.push_back(int(i));
    layout.insert(layout.end(), localVariablesSize, -1);

    if (layout.size() > c_maxFrameSlots)
        throwCompilerError(_function.location(), "Stack too deep, try removing local variables.");
    // One parameter, one return value and one local give [1, -1, 0, -1]. POP leaves [1, -1, 0],
    // SWAP2 gives [0, -1, 1], SWAP1 gives [0, 1, -1], and a last POP leaves [0, 1]: the return
    // value with the return address on top.
    while (layout.back() != int(layout.size()) - 1)
        if (layout.back() < 0)
        {
            m_context << Instruction::POP;
            layout.pop_back();
        }
        else
        {
            // The distance from the top to the target position: with size 3 and target 0 it is 3 -
            // 0 - 1 = 2, hence SWAP2. The layout is swapped in the same way, so that it keeps
            // describing the real stack.
            m_context << swapInstruction(unsigned(int(layout.size()) - layout.back() - 1));
            std::swap(layout[size_t(layout.back())], layout.back());
        }

    for (ASTPointer<VariableDeclaration> const& parameter : _function.parameters())
        m_context.removeVariable(*parameter);
    for (ASTPointer<VariableDeclaration> const& returnParameter : _function.returnParameters())
        m_context.removeVariable(*returnParameter);
    for (VariableDeclaration const* localVariable : _function.localVariables())
        m_context.removeVariable(*localVariable);

    // The return values now belong to the caller, so they are taken out of the tracked height. The
    // return address is still counted until the jump consumes it.
    m_context.adjustStackOffset(-int(returnValuesSize));
    // The constructor and the fallback function run inline; everything else returns to its caller.
    if (!_function.isConstructor() && !_function.isFallback())
        m_context.appendJump(zol::AssemblyItem::JumpType::OutOfFunction);
    return false;
}

// Expands the modifier at the next depth, or the function body once the modifiers are used up. A
// placeholder in a modifier's body calls this again through its visitor, so the nesting of the
// calls mirrors the nesting of the modifiers.
void ContractCompiler::appendModifierOrFunctionCode()
{
    internalAssert(m_currentFunction, "");
    ++m_modifierDepth;
    auto const& modifiers = m_currentFunction->modifiers();

    // Stays null when the entry names a base contract: the recursive call has then emitted
    // everything, and no tag or cleanup is due at this level.
    Block const* codeBlock = nullptr;
    unsigned stackSurplus = 0;
    std::vector<VariableDeclaration const*> addedVariables;

    if (m_modifierDepth >= modifiers.size())
    {
        // A body-less function can pass the analysis when only `super` or its base's name reaches it.
        if (!m_currentFunction->isImplemented())
            throwCompilerError(m_currentFunction->location(), "Function is called but has no implementation.");
        // The body's variables were registered with the function's frame, so the surplus stays 0
        // here.
        codeBlock = &m_currentFunction->body();
    }
    else
    {
        ModifierInvocation const& invocation = *modifiers[m_modifierDepth];
        // A base constructor's arguments in the modifier list are the creation code's business.
        if (dynamic_cast<ContractDefinition const*>(invocation.name()->annotation().referencedDeclaration))
            appendModifierOrFunctionCode();
        else
        {
            // Counts across the whole function, not per nesting level. Ten modifiers with two
            // placeholders each expand 1 + 2 + ... + 512 = 1023 times and pass; an eleventh brings
            // the count to 2047 and is rejected.
            if (++m_modifierExpansions > c_maxModifierExpansions)
                throwCompilerError(m_currentFunction->location(), "Too many modifier expansions.");
            auto const* referenced =
                dynamic_cast<ModifierDefinition const*>(invocation.name()->annotation().referencedDeclaration);
            internalAssert(referenced, "");
            // The name in the list may refer to a modifier that a derived contract overrides, so
            // the definition to expand is looked up anew for the contract being compiled.
            ModifierDefinition const& modifier = m_context.resolveVirtualFunctionModifier(*referenced);
            CompilerContext::LocationSetter locationSetter(m_context, modifier);
            std::vector<ASTPointer<Expression>> const noArguments;
            auto const& arguments = invocation.arguments() ? *invocation.arguments() : noArguments;
            internalAssert(arguments.size() == modifier.parameters().size(), "");
            for (size_t i = 0; i < modifier.parameters().size(); ++i)
            {
                VariableDeclaration const& parameter = *modifier.parameters()[i];
                // Registered before its argument is compiled, so that the variable's position is
                // the slot which the argument's value is about to fill. The other order would
                // place it above its own value.
                m_context.addVariable(parameter);
                addedVariables.push_back(&parameter);
                compileExpression(*arguments[i], parameter.annotation().type);
            }
            // A modifier's locals live just as long as its expansion. If two placeholders expand
            // the same modifier twice, each expansion gets freshly zeroed slots.
            for (VariableDeclaration const* localVariable : modifier.localVariables())
            {
                addedVariables.push_back(localVariable);
                appendStackVariableInitialisation(*localVariable);
            }
            stackSurplus =
                CompilerUtils::sizeOnStack(modifier.parameters()) + CompilerUtils::sizeOnStack(modifier.localVariables());
            codeBlock = &modifier.body();
        }
    }

    if (codeBlock)
    {
        // Each block has its own return tag. A `return` in the function body therefore jumps to
        // the end of that body, and the code after the placeholder in the surrounding modifier
        // still runs.
        m_returnTags.push_back(m_context.newTag());
        codeBlock->accept(*this);
        internalAssert(!m_returnTags.empty(), "");
        // The tag stands before the cleanup, so a block that ends normally and one left by
        // `return` both drop the modifier's parameters and locals.
        m_context << m_returnTags.back();
        m_returnTags.pop_back();
        CompilerUtils(m_context).popStackSlots(stackSurplus);
        for (VariableDeclaration const* variable : addedVariables)
            m_context.removeVariable(*variable);
    }
    // Restores the depth for the caller. A second placeholder in the same modifier then expands
    // the same next entry instead of skipping one.
    --m_modifierDepth;
}

// Registers the variable at the next free slot and fills that slot with the zero value of its
// type. Both steps belong together: other pushes between them would shift the value away from the
// registered position.
void ContractCompiler::appendStackVariableInitialisation(VariableDeclaration const& _variable)
{
    CompilerContext::LocationSetter locationSetter(m_context, _variable);
    m_context.addVariable(_variable);
    CompilerUtils(m_context).pushZeroValue(*_variable.annotation().type);
}

bool ContractCompiler::visit(IfStatement const& _ifStatement)
{
    StackHeightChecker checker(m_context);
    CompilerContext::LocationSetter locationSetter(m_context, _ifStatement);
    compileExpression(_ifStatement.condition());
    // The condition is inverted so that the jump is taken when it is false, and the true branch
    // follows without a jump.
    m_context << Instruction::ISZERO;
    zol::AssemblyItem falseTag = m_context.appendConditionalJump();
    _ifStatement.trueStatement().accept(*this);
    if (Statement const* falseStatement = _ifStatement.falseStatement())
    {
        // Ends the true branch by jumping over the false one. Without it, execution would run on
        // into the `else` code.
        zol::AssemblyItem endTag = m_context.appendJumpToNew();
        m_context << falseTag;
        falseStatement->accept(*this);
        m_context << endTag;
    }
    else
        m_context << falseTag;
    checker.check();
    return false;
}

// Both loop forms share one layout and differ in whether the exit test comes before or after the
// body. A do-while body therefore runs at least once.
bool ContractCompiler::visit(WhileStatement const& _whileStatement)
{
    StackHeightChecker checker(m_context);
    CompilerContext::LocationSetter locationSetter(m_context, _whileStatement);
    zol::AssemblyItem loopStart = m_context.newTag();
    zol::AssemblyItem loopEnd = m_context.newTag();
    // The tags form stacks whose top is the innermost loop, which is the one that `break` and
    // `continue` mean. They are popped below once the body is compiled.
    m_continueTags.push_back(loopStart);
    m_breakTags.push_back(loopEnd);

    m_context << loopStart;
    auto const appendExitTest = [&]
    {
        compileExpression(_whileStatement.condition());
        m_context << Instruction::ISZERO;
        m_context.appendConditionalJumpTo(loopEnd);
    };
    // In the do-while form `continue` starts the body again without testing the condition.
    if (!_whileStatement.isDoWhile())
        appendExitTest();
    _whileStatement.body().accept(*this);
    if (_whileStatement.isDoWhile())
        appendExitTest();
    m_context.appendJumpTo(loopStart);
    m_context << loopEnd;

    m_continueTags.pop_back();
    m_breakTags.pop_back();
    checker.check();
    return false;
}

bool ContractCompiler::visit(ForStatement const& _forStatement)
{
    StackHeightChecker checker(m_context);
    CompilerContext::LocationSetter locationSetter(m_context, _forStatement);
    zol::AssemblyItem loopStart = m_context.newTag();
    zol::AssemblyItem loopEnd = m_context.newTag();
    zol::AssemblyItem loopNext = m_context.newTag();
    // `continue` goes to the loop expression and not to the start. Otherwise `i++` in the loop
    // header would be skipped.
    m_continueTags.push_back(loopNext);
    m_breakTags.push_back(loopEnd);

    // Emitted ahead of the start tag, so it runs once and is not repeated by the jump back.
    if (Statement const* initialization = _forStatement.initializationExpression())
        initialization->accept(*this);
    m_context << loopStart;
    // Without a condition no exit test is emitted, and the loop ends through a statement in its
    // body, such as `break` or `return`.
    if (Expression const* condition = _forStatement.condition())
    {
        compileExpression(*condition);
        m_context << Instruction::ISZERO;
        m_context.appendConditionalJumpTo(loopEnd);
    }
    _forStatement.body().accept(*this);
    m_context << loopNext;
    if (ExpressionStatement const* loopExpression = _forStatement.loopExpression())
        loopExpression->accept(*this);
    m_context.appendJumpTo(loopStart);
    m_context << loopEnd;

    m_continueTags.pop_back();
    m_breakTags.pop_back();
    checker.check();
    return false;
}

bool ContractCompiler::visit(Continue const& _continueStatement)
{
    CompilerContext::LocationSetter locationSetter(m_context, _continueStatement);
    if (!m_continueTags.empty())
        m_context.appendJumpTo(m_continueTags.back());
    return false;
}

bool ContractCompiler::visit(Break const& _breakStatement)
{
    CompilerContext::LocationSetter locationSetter(m_context, _breakStatement);
    if (!m_breakTags.empty())
        m_context.appendJumpTo(m_breakTags.back());
    return false;
}

// Moves the values into the return variables and jumps to the end of the current block. The values
// do not travel on top of the stack, so modifier code that runs afterwards leaves them alone.
bool ContractCompiler::visit(Return const& _return)
{
    CompilerContext::LocationSetter locationSetter(m_context, _return);
    if (Expression const* expression = _return.expression())
    {
        ParameterList const* returnParameterList = _return.annotation().functionReturnParameters;
        internalAssert(returnParameterList, "Invalid return parameters pointer.");
        auto const& returnParameters = returnParameterList->parameters();
        TypePointers types;
        for (ASTPointer<VariableDeclaration> const& parameter : returnParameters)
            types.push_back(parameter->annotation().type);
        // A tuple is expected unless a single value meets a single return parameter. For `return
        // (a, b)` the target is the tuple of both parameter types, so each component is converted
        // to its own type.
        TypePointer expectedType;
        if (expression->annotation().type->category() == Type::Category::Tuple || types.size() != 1)
            expectedType = std::make_shared<TupleType>(types);
        else
            expectedType = types.front();
        compileExpression(*expression, expectedType); // values
        // The last value lies on top, so the parameters are filled from the last to the first.
        for (auto parameter = returnParameters.rbegin(); parameter != returnParameters.rend(); ++parameter)
            CompilerUtils(m_context).moveToStackVariable(**parameter);
    }
    for (unsigned i = 0; i < m_stackCleanupForReturn; ++i)
        m_context << Instruction::POP;
    internalAssert(!m_returnTags.empty(), "");
    m_context.appendJumpTo(m_returnTags.back());
    // The code after the jump is compiled as if the cleanup had not happened, because it is
    // reached by paths that did not go through this `return`. Hence the popped slots are added
    // back to the tracked height.
    m_context.adjustStackOffset(int(m_stackCleanupForReturn));
    return false;
}

bool ContractCompiler::visit(Throw const& _throw)
{
    CompilerContext::LocationSetter locationSetter(m_context, _throw);
    // A revert ends the call, so neither the return tag nor the rest of a modifier is reached from
    // here.
    m_context.appendRevert();
    return false;
}

bool ContractCompiler::visit(EmitStatement const& _emit)
{
    StackHeightChecker checker(m_context);
    CompilerContext::LocationSetter locationSetter(m_context, _emit);
    // An event call yields no value, so there is nothing to pop; the checker would notice if
    // something were left.
    compileExpression(_emit.eventCall());
    checker.check();
    return false;
}

bool ContractCompiler::visit(VariableDeclarationStatement const& _variableDeclarationStatement)
{
    StackHeightChecker checker(m_context);
    CompilerContext::LocationSetter locationSetter(m_context, _variableDeclarationStatement);
    // Without a value the variable keeps what it holds: its zero value, or in a loop the last iteration's value.
    if (Expression const* initialValue = _variableDeclarationStatement.initialValue())
    {
        compileExpression(*initialValue); // value1 ... valueK
        TypePointer const& valueType = initialValue->annotation().type;
        // A single value is treated as a list of one, so that the loop below serves both cases.
        TypePointers valueTypes{valueType};
        if (auto const* tupleType = dynamic_cast<TupleType const*>(valueType.get()))
            valueTypes = tupleType->components();
        auto const& assignments = _variableDeclarationStatement.annotation().assignments;
        internalAssert(assignments.size() == valueTypes.size(), "");
        CompilerUtils utils(m_context);
        // Works from the top of the stack down. For `var (a, , b) = f()` the third value is
        // converted and moved to b, the second is popped because its entry is null, and the first
        // goes to a.
        for (size_t j = assignments.size(); j-- > 0;)
        {
            internalAssert(valueTypes[j], "");
            if (VariableDeclaration const* variable = assignments[j])
            {
                utils.convertType(*valueTypes[j], *variable->annotation().type);
                utils.moveToStackVariable(*variable);
            }
            else
                utils.popStackElement(*valueTypes[j]);
        }
    }
    checker.check();
    return false;
}

bool ContractCompiler::visit(ExpressionStatement const& _expressionStatement)
{
    StackHeightChecker checker(m_context);
    CompilerContext::LocationSetter locationSetter(m_context, _expressionStatement);
    Expression const& expression = _expressionStatement.expression();
    compileExpression(expression);
    // An expression statement is run for its effects, so its value is dropped. How many slots that
    // takes follows from the type: an empty tuple takes none.
    CompilerUtils(m_context).popStackElement(*expression.annotation().type);
    checker.check();
    return false;
}

bool ContractCompiler::visit(PlaceholderStatement const& _placeholderStatement)
{
    StackHeightChecker checker(m_context);
    CompilerContext::LocationSetter locationSetter(m_context, _placeholderStatement);
    // The rest of the modifier chain, down to the function body, is emitted in place of the
    // placeholder. It must leave the height unchanged, since the modifier's own variables lie
    // below it.
    appendModifierOrFunctionCode();
    checker.check();
    return true;
}
