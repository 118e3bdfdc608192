// Assembly functions. A definition's code stands where the definition does, with a jump around it. In the 1.0
// form a call pushes a return label, then the arguments, and jumps to the entry label; the frame while the body
// runs is, from the bottom: return label, parameters (the last one deepest), return variables. In the 1.5 form
// the call is a subroutine call and the frame lacks the return label. Either way the simulated height is 0 at
// the frame's bottom, and after the return the return values lie where the call stood, the first one deepest.
#include <libplix/backends/orvix/OrvixCodeTransform.h>

#include <libplix/inlineasm/AsmAnalysisInfo.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Assertions.h>

#include <string>
#include <vector>

using namespace dev;
using namespace dev::corvel;
using namespace dev::plix;

namespace
{

/// The deepest slot SWAP16 reaches, counting the top as one.
constexpr size_t c_maxFrameSlots = 17;

/// Source name of the snippets the code generator writes for itself; the formatter cannot show their text.
constexpr char const* c_codegenSourceName = "--CODEGEN--";

[[noreturn]] void throwStackTooDeep(SourceLocation const& _location)
{
    auto error = CompilerError() << errinfo_comment("Stack too deep, try removing local variables.");
    if (!_location.isEmpty() && !(_location.sourceName && *_location.sourceName == c_codegenSourceName))
        error << errinfo_sourceLocation(_location);
    CORVEL_THROW(error);
}

} // namespace

void CodeTransform::operator()(assembly::FunctionDefinition const& _function)
{
    internalAssert(m_scope, "");
    auto& function = declaredEntry<Scope::Function>(*m_scope, _function.name);

    int const localStackAdjustment = m_orvix15 ? 0 : 1;
    int nextSlot = localStackAdjustment;

    scopeOf(_function.body); // only checks that the body has its scope
    auto virtualBlock = m_info.virtualBlocks.find(&_function);
    internalAssert(virtualBlock != m_info.virtualBlocks.end() && virtualBlock->second, "");
    Scope& parameterScope = scopeOf(*virtualBlock->second);
    auto slotOf = [&](assembly::TypedName const& _name) -> int&
    { return m_context->variableStackHeights[&declaredEntry<Scope::Variable>(parameterScope, _name.name)]; };

    for (auto parameter = _function.parameters.rbegin(); parameter != _function.parameters.rend(); ++parameter)
        slotOf(*parameter) = nextSlot++;

    m_assembly.setSourceLocation(_function.location);
    int const heightBefore = m_assembly.stackHeight();
    LabelID afterFunction = m_assembly.newLabelId();

    int const numParameters = static_cast<int>(_function.parameters.size());
    if (m_orvix15)
    {
        m_assembly.appendJumpTo(afterFunction, -heightBefore);
        m_assembly.appendBeginsub(functionEntryID(_function.name, function), numParameters);
    }
    else
    {
        m_assembly.appendJumpTo(afterFunction, nextSlot - heightBefore); // returnLabel parameters
        m_assembly.appendLabel(functionEntryID(_function.name, function));
    }

    for (auto const& returnVariable : _function.returnVariables)
    {
        slotOf(returnVariable) = nextSlot++;
        m_assembly.appendConstant(0);
    }

    CodeTransform(m_assembly, m_info, m_plixDialect, m_orvix15, m_identifierAccess, m_useNamedLabelsForFunctions,
                  localStackAdjustment, m_context)(_function.body);

    // For each slot of the frame from the bottom, the slot its value ends in; -1 for a value that is dropped.
    // The result: return values, then (1.0) the return label on top.
    int const numReturns = static_cast<int>(_function.returnVariables.size());
    std::vector<int> stackLayout;
    if (!m_orvix15)
        stackLayout.push_back(numReturns);
    stackLayout.insert(stackLayout.end(), _function.parameters.size(), -1);
    for (int i = 0; i < numReturns; ++i)
        stackLayout.push_back(i);

    if (stackLayout.size() > c_maxFrameSlots)
        throwStackTooDeep(_function.location);
    while (!stackLayout.empty() && stackLayout.back() != static_cast<int>(stackLayout.size() - 1))
        if (stackLayout.back() < 0)
        {
            m_assembly.appendInstruction(Instruction::POP);
            stackLayout.pop_back();
        }
        else
        {
            size_t target = static_cast<size_t>(stackLayout.back());
            m_assembly.appendInstruction(swapInstruction(static_cast<unsigned>(stackLayout.size() - target - 1)));
            std::swap(stackLayout[target], stackLayout.back());
        }
    for (size_t i = 0; i < stackLayout.size(); ++i)
        internalAssert(stackLayout[i] == static_cast<int>(i), "Error reshuffling stack.");

    if (m_orvix15)
        m_assembly.appendReturnsub(numReturns, heightBefore);
    else
        m_assembly.appendJump(heightBefore - numReturns);
    m_assembly.appendLabel(afterFunction);
    checkStackHeight(&_function);
}

void CodeTransform::operator()(assembly::FunctionCall const& _call)
{
    internalAssert(m_scope, "");
    m_assembly.setSourceLocation(_call.location);
    LabelID returnLabel = 0;
    if (!m_orvix15)
    {
        returnLabel = m_assembly.newLabelId();
        m_assembly.appendLabelReference(returnLabel);
        // The analyser does not count the return label.
        m_stackAdjustment++;
    }

    Scope::Function* function = nullptr;
    bool found =
        m_scope->lookup(_call.functionName.name,
                        Scope::NonconstVisitor([](Scope::Variable&) { internalAssert(false, "Expected function name."); },
                                               [](Scope::Label&) { internalAssert(false, "Expected function name."); },
                                               [&](Scope::Function& _function) { function = &_function; }));
    internalAssert(found, "Function name not found.");
    internalAssert(function->arguments.size() == _call.arguments.size(), "");

    for (auto argument = _call.arguments.rbegin(); argument != _call.arguments.rend(); ++argument)
        visitExpression(*argument);
    m_assembly.setSourceLocation(_call.location);

    int const numArguments = static_cast<int>(_call.arguments.size());
    int const numReturns = static_cast<int>(function->returns.size());
    if (m_orvix15)
        m_assembly.appendJumpsub(functionEntryID(_call.functionName.name, *function), numArguments, numReturns);
    else
    {
        // The return label and the arguments are gone after the call, the return values are there.
        m_assembly.appendJumpTo(functionEntryID(_call.functionName.name, *function), numReturns - numArguments - 1);
        m_assembly.appendLabel(returnLabel);
        m_stackAdjustment--;
    }
    checkStackHeight(&_call);
}

CodeTransform::LabelID CodeTransform::functionEntryID(std::string const& _name, Scope::Function const& _function)
{
    auto& entryIDs = m_context->functionEntryIDs;
    if (auto entry = entryIDs.find(&_function); entry != entryIDs.end())
        return entry->second;
    LabelID id = m_useNamedLabelsForFunctions ? m_assembly.namedLabel(_name) : m_assembly.newLabelId();
    entryIDs[&_function] = id;
    return id;
}
