/*
 * Walks a parsed assembly tree once and simulates the stack height that generated code would have,
 * reporting errors on the way. Scopes are filled first, then each visitor for a statement or
 * expression adjusts one shared height counter, stores it under the node's address and returns
 * whether it succeeded. Expressions are checked by comparing the counter before and after the
 * visit, and a block must end at the height it began with once its variables are popped. The
 * current scope pointer and the set of already declared variables travel along, so visiting order
 * decides which names are usable and which heights get recorded.
 */
#include <libplix/inlineasm/AsmAnalysis.h>

#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmScopeFiller.h>

#include <libsource/ErrorReporter.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>
#include <libcore/Common.h>

#include <algorithm>
#include <utility>

namespace dev::corvel::assembly
{

namespace
{

/// A resolver's answer, and the size of a value taken from whatever the stack holds.
constexpr uint64_t c_unresolved = uint64_t(-1);

// Consulted for the typed dialect alone; the comparison is by exact text, so an empty type name is
// rejected there.
std::set<std::string> const c_builtinTypes{"bool", "u8", "s8", "u32", "s32", "u64", "s64", "u128", "s128", "u256", "s256"};

/// The longest texts of a 256-bit value: 64 hexadecimal and 78 decimal digits.
constexpr size_t c_maxHexDigits = 64;
constexpr size_t c_maxDecimalDigits = 78;

/// Whether a number literal's text (as the parser admits it) reads as a value below 2^256. Leading zeros are
/// skipped first, so that the cost stays linear in the text however long it is.
bool fitsIn256Bits(std::string const& _value)
{
    // The prefix test is case-sensitive, and the two prefix characters are excluded from the digit
    // count.
    bool const hex = _value.starts_with("0x");
    size_t const digitsStart = hex ? 2 : 0;
    // For text made only of zeros the search returns npos, which min turns into the text's size,
    // so zero digits remain and the value fits. For "0x0001" the first significant index is 5 of
    // 6, which leaves one digit.
    size_t const significant = std::min(_value.find_first_not_of('0', digitsStart), _value.size());
    size_t const digits = _value.size() - significant;
    if (hex)
        return digits <= c_maxHexDigits;
    // 2^256 - 1 has 78 decimal digits, so 77 digits or fewer fit without any arithmetic and 79 or
    // more cannot fit. Only exactly 78 digits need the comparison below.
    if (digits < c_maxDecimalDigits)
        return true;
    if (digits > c_maxDecimalDigits)
        return false;
    // Compared as bigint because a 78-digit number can exceed what u256 holds; converting to u256
    // first would lose the excess. The substring has exactly 78 characters here, which bounds the
    // cost of the conversion.
    return bigint(_value.substr(significant)) <= bigint(u256(-1));
}

} // namespace

// Keeps references to the analysis record and the error reporter, so both must outlive the
// analyser. The current scope stays null until the first block is entered, which is why a walk has
// to start at a block.
AsmAnalyzer::AsmAnalyzer(AsmAnalysisInfo& _analysisInfo, ErrorReporter& _errorReporter, OrvixVersion _orvixVersion,
                         std::optional<Error::Type> _errorTypeForLoose, AsmFlavour _flavour,
                         plix::ExternalIdentifierResolver _resolver)
    : m_resolver(std::move(_resolver))
    , m_info(_analysisInfo)
    , m_errorReporter(_errorReporter)
    , m_orvixVersion(_orvixVersion)
    , m_flavour(_flavour)
    , m_errorTypeForLoose(_errorTypeForLoose)
{
}

// The height and the set of active variables start fresh at construction and are not reset here.
bool AsmAnalyzer::analyze(Block const& _block)
{
    // Must run before the walk, because every block visit looks up its scope and asserts that it
    // is present. If filling the scopes fails, the walk is skipped and no heights are recorded.
    if (!ScopeFiller(m_info, m_errorReporter)(_block))
        return false;
    return (*this)(_block);
}

// The height may fall below its value before the statement: an instruction with two arguments and
// one result changes it by -1. An imbalance is not reported here but by the enclosing block, so
// that later statements can still even it out.
bool AsmAnalyzer::operator()(assembly::Instruction const& _instruction)
{
    checkLooseFeature(_instruction.location,
                      "The use of non-functional instructions is deprecated. Please use functional notation instead.");
    InstructionInfo const& info = instructionInfo(_instruction.instruction);
    // A bare instruction takes its arguments from whatever the stack holds.
    m_stackHeight += info.ret - info.args;
    recordHeight(&_instruction);
    // The result can be ignored: the loose dialect was asserted above, and in that dialect the
    // call returns true.
    warnOnInstructions(_instruction.instruction, _instruction.location);
    return true;
}

// The height is raised before the checks, so a rejected literal still counts as one value and the
// enclosing expression does not report a missing item on top of the real error.
bool AsmAnalyzer::operator()(Literal const& _literal)
{
    expectValidType(_literal.type, _literal.location);
    ++m_stackHeight;
    // The size is that of the decoded contents, so 32 bytes, one full stack word, are accepted and
    // 33 are refused.
    if (_literal.kind == LiteralKind::String && _literal.value.size() > 32)
    {
        m_errorReporter.typeError(_literal.location,
                                  "String literal too long (" + std::to_string(_literal.value.size()) + " > 32)");
        return false;
    }
    if (_literal.kind == LiteralKind::Number && !fitsIn256Bits(_literal.value))
    {
        m_errorReporter.typeError(_literal.location, "Number literal too large (> 256 bits)");
        return false;
    }
    if (_literal.kind == LiteralKind::Boolean)
    {
        // Boolean literals are expected from the typed dialect alone; meeting one elsewhere is an
        // internal error, not a user error.
        internalAssert(m_flavour == AsmFlavour::Plix, "");
        internalAssert(_literal.value == "true" || _literal.value == "false", "");
    }
    recordHeight(&_literal);
    return true;
}

// Tries the assembly scopes first and asks the external resolver only if they do not know the
// name, so a local name hides an external one. A variable or label adds one item, while an
// external identifier adds as many slots as the resolver answers.
bool AsmAnalyzer::operator()(Identifier const& _identifier)
{
    internalAssert(!_identifier.name.empty(), "");
    size_t const numErrorsBefore = m_errorReporter.errors().size();
    bool success = true;
    bool const found = m_currentScope->lookup(
        _identifier.name,
        Scope::Visitor(
            [&](Scope::Variable const& _variable)
            {
                // Scopes are filled before the walk, so lookup also finds variables declared
                // further down. Membership in the active set is what tells whether the declaration
                // has been passed.
                if (!m_activeVariables.count(&_variable))
                {
                    m_errorReporter.declarationError(_identifier.location,
                                                     "Variable " + _identifier.name + " used before it was declared.");
                    success = false;
                }
                ++m_stackHeight;
            },
            [&](Scope::Label const&) { ++m_stackHeight; },
            [&](Scope::Function const&)
            {
                m_errorReporter.typeError(_identifier.location, "Function " + _identifier.name + " used without being called.");
                success = false;
            }));
    if (!found)
    {
        uint64_t slots = c_unresolved;
        if (m_resolver)
            slots = m_resolver(_identifier, plix::IdentifierContext::RValue, m_currentScope->insideFunction());
        if (slots == c_unresolved)
        {
            // The resolver may have reported a more precise error itself; the generic message is
            // added only if the error count did not change.
            if (m_errorReporter.errors().size() == numErrorsBefore)
                m_errorReporter.declarationError(_identifier.location, "Identifier not found.");
            success = false;
            // An unknown name is counted as one value, so that the surrounding expression does not
            // fail a second time over its height.
            ++m_stackHeight;
        }
        else
            m_stackHeight += static_cast<int>(slots);
    }
    recordHeight(&_identifier);
    return success;
}

// Arguments are visited from last to first, which leaves the first one on top of the stack. The
// order shows in the recorded heights: from height h, an instruction with two arguments records
// h+1 after the second and h+2 after the first, then h+1 for itself if it returns one item.
bool AsmAnalyzer::operator()(FunctionalInstruction const& _instruction)
{
    internalAssert(m_flavour != AsmFlavour::Plix, "");
    bool success = true;
    for (auto argument = _instruction.arguments.rbegin(); argument != _instruction.arguments.rend(); ++argument)
        if (!expectExpression(*argument))
            success = false;
    InstructionInfo const& info = instructionInfo(_instruction.instruction);
    // A wrong argument count at this point is an internal error, not one reported to the user.
    internalAssert(info.args == static_cast<int>(_instruction.arguments.size()), "");
    m_stackHeight += info.ret - info.args;
    recordHeight(&_instruction);
    if (!warnOnInstructions(_instruction.instruction, _instruction.location))
        success = false;
    return success;
}

// A label leaves the height as it is. It is passed on as a JUMPDEST so that it gets the same
// message as the jump instructions.
bool AsmAnalyzer::operator()(Label const& _label)
{
    internalAssert(!_label.name.empty(), "");
    checkLooseFeature(_label.location,
                      "The use of labels is deprecated. Please use \"if\", \"switch\", \"for\" or function calls instead.");
    recordHeight(&_label);
    warnOnInstructions(corvel::Instruction::JUMPDEST, _label.location);
    return true;
}

bool AsmAnalyzer::operator()(ExpressionStatement const& _statement)
{
    int const initialHeight = m_stackHeight;
    bool success = std::visit(*this, _statement.expression);
    // In the loose dialect without an error type a leftover value is let through, since a later
    // bare instruction may consume it; if none does, the enclosing block reports the surplus. The
    // other dialects treat it as a type error at once.
    if (m_stackHeight != initialHeight && (m_flavour != AsmFlavour::Loose || m_errorTypeForLoose))
    {
        Error::Type const errorType = m_flavour == AsmFlavour::Loose ? *m_errorTypeForLoose : Error::TypeError;
        int const values = m_stackHeight - initialHeight;
        m_errorReporter.error(errorType, _statement.location,
                              "Top-level expressions are not supposed to return values (this expression returns " +
                                  std::to_string(values) + " value" + (values == 1 ? "" : "s") +
                                  "). Use ``pop()`` or assign them.");
        // When the loose error type is a warning, the leftover value is reported but the statement
        // still succeeds.
        if (errorType != Error::Warning)
            success = false;
    }
    recordHeight(&_statement);
    return success;
}

bool AsmAnalyzer::operator()(StackAssignment const& _assignment)
{
    checkLooseFeature(_assignment.location,
                      "The use of stack assignment is deprecated. Please use assignment in functional notation instead.");
    // The all-ones size means that the value is whatever lies on the stack, so as many items are
    // popped as the target occupies.
    bool const success = checkAssignment(_assignment.variableName, c_unresolved);
    recordHeight(&_assignment);
    return success;
}

// The value is visited first and must leave one item per target, after which each target pops one.
// For `x, y := f()` with two results, the height goes from h to h+2 and back to h.
bool AsmAnalyzer::operator()(Assignment const& _assignment)
{
    internalAssert(_assignment.value, "");
    internalAssert(!_assignment.variableNames.empty(), "");
    int const targets = static_cast<int>(_assignment.variableNames.size());
    int const initialHeight = m_stackHeight;
    bool success = std::visit(*this, *_assignment.value);
    if (m_stackHeight - initialHeight != targets)
    {
        m_errorReporter.declarationError(_assignment.location, "Variable count does not match number of values (" +
                                                                   std::to_string(targets) + " vs. " +
                                                                   std::to_string(m_stackHeight - initialHeight) + ")");
        return false;
    }
    for (Identifier const& target : _assignment.variableNames)
        if (!checkAssignment(target, 1))
            success = false;
    recordHeight(&_assignment);
    return success;
}

// The items stay on the stack as the variables themselves and are popped at the end of the block.
// Without a value the height grows by one per name, just as if values had been pushed.
bool AsmAnalyzer::operator()(VariableDeclaration const& _declaration)
{
    bool success = true;
    int const names = static_cast<int>(_declaration.variables.size());
    if (_declaration.value)
    {
        int const initialHeight = m_stackHeight;
        // Visited before the names become active, so `let x := x` reports x as used before it was
        // declared unless an outer x is found instead.
        success = std::visit(*this, *_declaration.value);
        if (m_stackHeight - initialHeight != names)
        {
            m_errorReporter.declarationError(_declaration.location, "Variable count mismatch.");
            return false;
        }
    }
    else
        m_stackHeight += names;
    for (TypedName const& variable : _declaration.variables)
    {
        expectValidType(variable.type, variable.location);
        // Entries are added and never removed. The set holds addresses of scope entries rather
        // than names, so variables of the same name in different scopes stay distinct.
        m_activeVariables.insert(&std::get<Scope::Variable>(m_currentScope->identifiers.at(variable.name)));
    }
    recordHeight(&_declaration);
    return success;
}

// Parameters and return variables live in the scope of the function's virtual block, not in that
// of its body. They are made active before the body is visited, so the body can use them from its
// first statement.
bool AsmAnalyzer::operator()(FunctionDefinition const& _function)
{
    internalAssert(!_function.name.empty(), "");
    auto const virtualBlock = m_info.virtualBlocks.find(&_function);
    internalAssert(virtualBlock != m_info.virtualBlocks.end() && virtualBlock->second, "");
    Scope& variableScope = scope(virtualBlock->second.get());
    for (TypedNameList const* variables : {&_function.parameters, &_function.returnVariables})
        for (TypedName const& variable : *variables)
        {
            expectValidType(variable.type, variable.location);
            m_activeVariables.insert(&std::get<Scope::Variable>(variableScope.identifiers.at(variable.name)));
        }

    // The body runs on a stack that holds exactly the parameters and return variables.
    int const outerHeight = m_stackHeight;
    // With two parameters and one return variable the body starts at 3 and, as a block, must end
    // at 3. Heights recorded inside are therefore relative to the function's own frame, not to the
    // place of its definition.
    m_stackHeight = static_cast<int>(_function.parameters.size() + _function.returnVariables.size());
    bool const success = (*this)(_function.body);
    // Defining a function leaves nothing on the surrounding stack, so the outer height is put back
    // unchanged.
    m_stackHeight = outerHeight;
    recordHeight(&_function);
    return success;
}

// Function names are looked up in the assembly scopes only; the external resolver is not asked. A
// successful call with two parameters and one return value raises the height by 2 for the
// arguments and then changes it by -1.
bool AsmAnalyzer::operator()(FunctionCall const& _call)
{
    std::string const& name = _call.functionName.name;
    SourceLocation const& location = _call.functionName.location;
    internalAssert(!name.empty(), "");
    bool success = true;
    size_t parameters = 0;
    size_t returns = 0;
    bool const found =
        m_currentScope->lookup(name, Scope::Visitor(
                                         [&](Scope::Variable const&)
                                         {
                                             m_errorReporter.typeError(location, "Attempt to call variable instead of function.");
                                             success = false;
                                         },
                                         [&](Scope::Label const&)
                                         {
                                             m_errorReporter.typeError(location, "Attempt to call label instead of function.");
                                             success = false;
                                         },
                                         [&](Scope::Function const& _function)
                                         {
                                             parameters = _function.arguments.size();
                                             returns = _function.returns.size();
                                         }));
    if (!found)
    {
        m_errorReporter.declarationError(location, "Function not found.");
        success = false;
    }
    // Skipped when the name did not resolve to a function, because the expected count would still
    // be 0 and a misleading second error would follow.
    if (success && _call.arguments.size() != parameters)
    {
        m_errorReporter.typeError(location, "Expected " + std::to_string(parameters) + " arguments but got " +
                                                std::to_string(_call.arguments.size()) + ".");
        success = false;
    }
    // The arguments are visited even after an earlier error, so that mistakes inside them are
    // reported in the same run.
    for (auto argument = _call.arguments.rbegin(); argument != _call.arguments.rend(); ++argument)
        if (!expectExpression(*argument))
            success = false;
    m_stackHeight += static_cast<int>(returns) - static_cast<int>(parameters);
    recordHeight(&_call);
    return success;
}

bool AsmAnalyzer::operator()(If const& _if)
{
    internalAssert(_if.condition, "");
    bool success = expectExpression(*_if.condition);
    // The branch consumes the condition before the body runs, so the body starts at the height the
    // statement began with.
    --m_stackHeight;
    if (!(*this)(_if.body))
        success = false;
    recordHeight(&_if);
    return success;
}

// The switched value stays on the stack through all cases. From height h it makes h+1; each case
// literal goes to h+2 and is dropped again by the comparison, every body starts at h+1 and must
// end there, and the final decrement returns to h.
bool AsmAnalyzer::operator()(Switch const& _switch)
{
    internalAssert(_switch.expression, "");
    bool success = expectExpression(*_switch.expression);
    std::set<std::pair<LiteralKind, std::string>> caseValues;
    for (Case const& _case : _switch.cases)
    {
        if (_case.value)
        {
            if (!(*this)(*_case.value))
                success = false;
            --m_stackHeight;
            // Duplicates are detected by kind and text together, so the number 1 and the string
            // "1" are different cases.
            if (!caseValues.emplace(_case.value->kind, _case.value->value).second)
            {
                m_errorReporter.declarationError(_case.location, "Duplicate case defined");
                success = false;
            }
        }
        if (!(*this)(_case.body))
            success = false;
    }
    --m_stackHeight;
    recordHeight(&_switch);
    return success;
}

// The pre block is visited as an ordinary block, which pops its variables at its end. They are
// then added back and its scope is reopened for the condition, body and post block. With one such
// variable, height h becomes h+1, the condition makes h+2, its test returns to h+1 for body and
// post, and the loop ends at h.
bool AsmAnalyzer::operator()(ForLoop const& _forLoop)
{
    internalAssert(_forLoop.condition, "");
    Scope* const outerScope = m_currentScope;
    bool success = (*this)(_forLoop.pre);
    // The variables of the pre block stay on the stack until the loop ends.
    Scope& preScope = scope(&_forLoop.pre);
    int const preVariables = static_cast<int>(preScope.numberOfVariables());
    m_stackHeight += preVariables;
    // The condition is not a block and enters no scope of its own; without this switch it could
    // not find the loop variables.
    m_currentScope = &preScope;
    if (!expectExpression(*_forLoop.condition))
        success = false;
    --m_stackHeight;
    if (!(*this)(_forLoop.body))
        success = false;
    if (!(*this)(_forLoop.post))
        success = false;
    m_stackHeight -= preVariables;
    recordHeight(&_forLoop);
    // The visit of the pre block restored the outer scope, but the assignment above replaced it,
    // so it has to be put back for the statements after the loop.
    m_currentScope = outerScope;
    return success;
}

bool AsmAnalyzer::operator()(Block const& _block)
{
    bool success = true;
    Scope* const outerScope = m_currentScope;
    Scope& blockScope = scope(&_block);
    m_currentScope = &blockScope;
    int const initialHeight = m_stackHeight;
    for (Statement const& statement : _block.statements)
        if (!std::visit(*this, statement))
            success = false;
    // Leaving the block pops its own variables; nested blocks have already popped theirs. A block
    // entered at 3 that declares two variables reaches 5 and returns to 3, a surplus of 0.
    m_stackHeight -= static_cast<int>(blockScope.numberOfVariables());
    int const surplus = m_stackHeight - initialHeight;
    if (surplus != 0)
    {
        m_errorReporter.declarationError(_block.location, "Unbalanced stack at the end of a block: " +
                                                              (surplus > 0 ? std::to_string(surplus) + " surplus item(s)."
                                                                           : std::to_string(-surplus) + " missing item(s)."));
        success = false;
    }
    // The recorded height is the one after the variables are popped, not the one after the last
    // statement.
    recordHeight(&_block);
    m_currentScope = outerScope;
    return success;
}

// Measures the difference in height instead of asking the expression, so calls returning nothing
// or several values are caught in the same way for every kind of expression.
bool AsmAnalyzer::expectExpression(Expression const& _expression)
{
    int const initialHeight = m_stackHeight;
    bool success = std::visit(*this, _expression);
    if (!expectDeposit(1, initialHeight, locationOf(_expression)))
        success = false;
    return success;
}

bool AsmAnalyzer::expectDeposit(int _deposit, int _oldHeight, SourceLocation const& _location)
{
    if (m_stackHeight - _oldHeight == _deposit)
        return true;
    // The wording assumes a deposit of one, the only value passed in; a caller expecting another
    // number would need a different text.
    m_errorReporter.typeError(_location, "Expected expression to return one item to the stack, but did return " +
                                             std::to_string(m_stackHeight - _oldHeight) + " items.");
    return false;
}

// Resolves the target, pops the value and compares sizes, in that order. The height drops even
// when the target is invalid, so that one bad assignment does not unbalance the rest of the block.
bool AsmAnalyzer::checkAssignment(Identifier const& _variable, uint64_t _valueSize)
{
    internalAssert(!_variable.name.empty(), "");
    size_t const numErrorsBefore = m_errorReporter.errors().size();
    bool success = true;
    uint64_t variableSize = c_unresolved;
    if (Scope::Identifier const* entry = m_currentScope->lookup(_variable.name))
    {
        if (!std::holds_alternative<Scope::Variable>(*entry))
        {
            m_errorReporter.typeError(_variable.location, "Assignment requires variable.");
            success = false;
        }
        else if (!m_activeVariables.count(&std::get<Scope::Variable>(*entry)))
        {
            m_errorReporter.declarationError(_variable.location, "Variable " + _variable.name + " used before it was declared.");
            success = false;
        }
        // Set for any name found in the scopes, even one just refused, so that the "not found"
        // error below is not added to it.
        variableSize = 1;
    }
    else if (m_resolver)
        variableSize = m_resolver(_variable, plix::IdentifierContext::LValue, m_currentScope->insideFunction());

    if (variableSize == c_unresolved)
    {
        if (m_errorReporter.errors().size() == numErrorsBefore)
            m_errorReporter.declarationError(_variable.location, "Variable not found or variable not lvalue.");
        success = false;
    }
    // An unknown target of a stack assignment is taken to hold one item, which keeps the simulated
    // height plausible. An external target of size 2 pops two.
    if (_valueSize == c_unresolved)
        _valueSize = variableSize == c_unresolved ? 1 : variableSize;
    m_stackHeight -= static_cast<int>(_valueSize);
    if (variableSize != c_unresolved && variableSize != _valueSize)
    {
        m_errorReporter.typeError(_variable.location, "Variable size (" + std::to_string(variableSize) + ") and value size (" +
                                                          std::to_string(_valueSize) + ") do not match.");
        success = false;
    }
    return success;
}

// The scope is owned by the analysis record; the reference and pointers taken from it stay valid
// only while that record keeps the entry.
Scope& AsmAnalyzer::scope(Block const* _block)
{
    auto const found = m_info.scopes.find(_block);
    internalAssert(found != m_info.scopes.end() && found->second, "Scope requested but not present.");
    return *found->second;
}

// Names outside the typed dialect carry an empty type, so checking them would reject every
// variable.
void AsmAnalyzer::expectValidType(std::string const& _type, SourceLocation const& _location)
{
    if (m_flavour != AsmFlavour::Plix)
        return;
    if (!c_builtinTypes.count(_type))
        m_errorReporter.typeError(_location, "\"" + _type + "\" is not a valid type (user defined types are not yet supported).");
}

// Two independent checks run one after the other: availability in the targeted revision, which
// only ever warns, and the use of jumps, which can fail. The using-declaration is needed because
// the plain name would otherwise mean the syntax tree record of this namespace.
bool AsmAnalyzer::warnOnInstructions(corvel::Instruction _instruction, SourceLocation const& _location)
{
    // These three come with one revision, so one predicate gates them all.
    internalAssert(m_orvixVersion.supportsReturndata() == m_orvixVersion.hasStaticCall(), "");
    using corvel::Instruction;
    auto const revisionWarning = [&](std::string const& _compatibleRevision)
    {
        m_errorReporter.warning(_location, "The \"" + toLowerAscii(instructionInfo(_instruction).name) +
                                               "\" instruction is only available for " + _compatibleRevision +
                                               "-compatible VMs. You are currently compiling for \"" + m_orvixVersion.name() +
                                               "\", where it will be interpreted as an invalid instruction.");
    };
    if (_instruction == Instruction::CREATE2)
        m_errorReporter.warning(_location, "The \"" + toLowerAscii(instructionInfo(_instruction).name) +
                                               "\" instruction is not supported by the VM version \"" + m_orvixVersion.name() +
                                               "\" you are currently compiling for. It will be interpreted as an "
                                               "invalid instruction on this VM.");
    else if ((_instruction == Instruction::RETURNDATACOPY || _instruction == Instruction::RETURNDATASIZE ||
              _instruction == Instruction::STATICCALL) &&
             !m_orvixVersion.supportsReturndata())
        revisionWarning("Quevarium");
    else if ((_instruction == Instruction::SHL || _instruction == Instruction::SHR || _instruction == Instruction::SAR) &&
             !m_orvixVersion.hasBitwiseShifting())
        revisionWarning("Draventhal");

    if (_instruction == Instruction::JUMP || _instruction == Instruction::JUMPI || _instruction == Instruction::JUMPDEST)
    {
        std::string const message =
            "Jump instructions and labels are low-level Orvix features that can lead to incorrect stack access. "
            "Because of that they are discouraged. Please consider using \"switch\", \"if\" or \"for\" statements "
            "instead.";
        // Only the loose dialect has labels and bare jumps; a functional jump elsewhere is refused here.
        if (m_flavour != AsmFlavour::Loose)
        {
            m_errorReporter.syntaxError(_location, message);
            return false;
        }
        // Unlike the other loose constructs, which go unreported when no error type is set, jumps
        // and labels still produce a warning then.
        if (m_errorTypeForLoose)
            m_errorReporter.error(*m_errorTypeForLoose, _location, message);
        else
            m_errorReporter.warning(_location, message);
    }
    return true;
}

// Reaching this in another dialect is an internal error, and the description then serves as the
// assertion's message.
void AsmAnalyzer::checkLooseFeature(SourceLocation const& _location, std::string const& _description)
{
    internalAssert(m_flavour == AsmFlavour::Loose, _description);
    if (m_errorTypeForLoose)
        m_errorReporter.error(*m_errorTypeForLoose, _location, _description);
}

// Keys are plain addresses, and a second visit to a node would overwrite its entry. Nested nodes
// do not collide with their parents, because every record begins with its location and so no child
// node shares its parent's address.
void AsmAnalyzer::recordHeight(void const* _node)
{
    m_info.stackHeightInfo[_node] = m_stackHeight;
}

} // namespace dev::corvel::assembly
