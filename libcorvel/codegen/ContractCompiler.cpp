// The contract level: context set-up, creation code with the constructor chain, deployment of contracts and
// libraries, the library call check, and the clone that forwards every call.

#include <libcorvel/codegen/ContractCompiler.h>

#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <liborvixasm/GasCosts.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The callee of every forwarded call of a clone: a fixed value that nothing replaces.
u256 const c_cloneTarget("0xcafecafecafecafecafecafecafecafecafecafe");

} // namespace

ContractCompiler::ContractCompiler(ContractCompiler* _runtimeCompiler, CompilerContext& _context, bool _optimise)
    : m_optimise(_optimise)
    , m_runtimeCompiler(_runtimeCompiler)
    , m_context(_context)
{
    // m_context is a reference, so this assignment overwrites the caller's own object and discards
    // whatever it held. The runtime compiler is kept as a plain pointer and is used again in
    // packIntoContractCreator, so it must outlive this compiler.
    m_context = CompilerContext(_context.orvixVersion(), _runtimeCompiler ? &_runtimeCompiler->m_context : nullptr);
}

// The selector code jumps to function entries whose bodies do not exist yet.
// appendMissingFunctions then compiles the queue until it is empty, because a body may itself
// request further functions.
void ContractCompiler::compileContract(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts)
{
    CompilerContext::LocationSetter locationSetter(m_context, _contract);
    // This check must be emitted before initializeContext, which already appends code.
    // deployLibrary patches the operand of the very first instruction and stops with invalid() if
    // that is not a PUSH32. The flag stays on the stack, where appendFunctionSelector asserts a
    // height of exactly 1.
    if (_contract.isLibrary())
        appendDelegatecallCheck(); // isDirectCall
    initializeContext(_contract, _contracts);
    appendFunctionSelector(_contract);
    appendMissingFunctions();
}

size_t ContractCompiler::compileConstructor(ContractDefinition const& _contract,
                                            CompilerContext::CompiledContracts const& _contracts)
{
    CompilerContext::LocationSetter locationSetter(m_context, _contract);
    // A library has no state variables to initialise and no constructor chain, so it leaves before
    // initializeContext and its creation code is just the deploy routine.
    if (_contract.isLibrary())
        return deployLibrary(_contract);
    initializeContext(_contract, _contracts);
    return packIntoContractCreator(_contract);
}

// Initialisers and constructors run in full, as for a normal deployment, but the code returned at
// the end is the small forwarder instead of the contract's own runtime code.
size_t ContractCompiler::compileClone(ContractDefinition const& _contract, CompilerContext::CompiledContracts const& _contracts)
{
    initializeContext(_contract, _contracts);
    appendInitAndConstructorCode(_contract);

    zol::AssemblyItem cloneSub = m_context.addSubroutine(cloneRuntime()); // size
    size_t const cloneSubIndex = size_t(cloneSub.data());
    // RETURN needs the size again after CODECOPY has consumed one copy. The calls become
    // CODECOPY(0, offset, size) and RETURN(0, size).
    m_context << Instruction::DUP1;
    m_context.pushSubroutineOffset(cloneSubIndex);
    m_context << u256(0) << Instruction::CODECOPY; // size
    m_context << u256(0) << Instruction::RETURN;

    // The code above ends in RETURN, so execution cannot fall into these bodies and no jump around
    // them is needed.
    appendMissingFunctions();
    return cloneSubIndex;
}

void ContractCompiler::initializeContext(ContractDefinition const& _contract,
                                         CompilerContext::CompiledContracts const& _contracts)
{
    m_context.setExperimentalFeatures(_contract.sourceUnit().annotation().enabledFeatures);
    m_context.setCompiledContracts(_contracts);
    // The hierarchy has to be known before constructors or virtual functions are looked up, since
    // nextConstructor and resolveVirtualFunction depend on it.
    m_context.setInheritanceHierarchy(_contract.annotation().linearizedBaseContracts);
    CompilerUtils(m_context).initialiseFreeMemoryPointer();
    registerStateVariables(_contract);
    m_context.resetVisitedNodes(&_contract);
}

void ContractCompiler::registerStateVariables(ContractDefinition const& _contract)
{
    for (auto const& [variable, slot, byteOffset] : ContractType(_contract).stateVariables())
        m_context.addStateVariable(*variable, slot, byteOffset);
}

void ContractCompiler::initializeStateVariables(ContractDefinition const& _contract)
{
    internalAssert(!_contract.isLibrary(), "Tried to initialize state variables of library.");
    // A variable without an initialiser gets no code, because the storage of a new account reads
    // as zero. Constants are skipped because they occupy no storage.
    for (VariableDeclaration const* variable : _contract.stateVariables())
        if (variable->value() && !variable->isConstant())
            ExpressionCompiler(m_context, m_optimise).appendStateVariableInitialization(*variable);
}

void ContractCompiler::appendInitAndConstructorCode(ContractDefinition const& _contract)
{
    internalAssert(!_contract.isLibrary(), "Tried to initialize library.");
    CompilerContext::LocationSetter locationSetter(m_context, _contract);
    // The map belongs to the annotation of the contract being deployed and is only borrowed here.
    // It must be set before the constructor chain starts, as appendBaseConstructor looks its
    // arguments up in it.
    m_baseArguments = &_contract.annotation().baseConstructorCalls;

    auto const& hierarchy = _contract.annotation().linearizedBaseContracts;
    // The list begins with the contract itself, so it is walked backwards: for C derived from B
    // derived from A, the order is A, B, C. Every initialiser has run before the first constructor
    // body starts.
    for (auto base = hierarchy.rbegin(); base != hierarchy.rend(); ++base)
        initializeStateVariables(**base);

    if (FunctionDefinition const* constructor = _contract.constructor())
        appendConstructor(*constructor);
    else if (FunctionDefinition const* baseConstructor = m_context.nextConstructor(_contract))
    {
        // The inherited constructor decides about value, as an own one would.
        if (!baseConstructor->isPayable())
            appendCallValueCheck();
        appendBaseConstructor(*baseConstructor);
    }
    else
        appendCallValueCheck();
}

void ContractCompiler::appendConstructor(FunctionDefinition const& _constructor)
{
    CompilerContext::LocationSetter locationSetter(m_context, _constructor);
    if (!_constructor.isPayable())
        appendCallValueCheck();

    if (!_constructor.parameters().empty())
    {
        // The deployer appended the arguments to the code.
        TypePointers const parameterTypes = FunctionType(_constructor).parameterTypes();
        // Static types give a size known at compile time: two 32-byte parameters make 64. With one
        // dynamically encoded parameter the size is measured when the code runs, as CODESIZE minus
        // program size: 1160 bytes of code with a program of 1000 leave 160 bytes of arguments.
        bool dynamicSize = false;
        unsigned argumentSize = 0;
        for (TypePointer const& type : parameterTypes)
        {
            dynamicSize = dynamicSize || type->isDynamicallyEncoded();
            argumentSize += type->calldataEncodedSize();
        }

        CompilerUtils utils(m_context);
        utils.fetchFreeMemoryPointer(); // memptr
        if (dynamicSize)
        {
            m_context.appendProgramSize();
            m_context << Instruction::CODESIZE << Instruction::SUB; // memptr size
        }
        else
            m_context << u256(argumentSize); // memptr size
        // The stack grows to memptr, size, size, programSize, so DUP4 fetches memptr and CODECOPY
        // places the arguments there, leaving memptr and size for the decoder.
        m_context << Instruction::DUP1;
        m_context.appendProgramSize();
        m_context << Instruction::DUP4 << Instruction::CODECOPY; // memptr size
        // The free memory pointer moves to memptr + size before decoding, so memory allocated by
        // later code does not overlap the copied arguments.
        m_context << Instruction::DUP2 << Instruction::DUP2 << Instruction::ADD;
        utils.storeFreeMemoryPointer(); // memptr size
        // Offsets and lengths written by the deployer must stay within the copied data.
        utils.abiDecode(parameterTypes, true, dynamicSize); // arguments
    }
    _constructor.accept(*this);
}

// There is no value check here: the outermost constructor, or appendInitAndConstructorCode for an
// inherited one, has already decided that. Arguments come from expressions in the source instead
// of from data after the code.
void ContractCompiler::appendBaseConstructor(FunctionDefinition const& _constructor)
{
    CompilerContext::LocationSetter locationSetter(m_context, _constructor);
    TypePointers const parameterTypes = FunctionType(_constructor).parameterTypes();
    if (!parameterTypes.empty())
    {
        internalAssert(m_baseArguments, "");
        auto call = m_baseArguments->find(&_constructor);
        internalAssert(call != m_baseArguments->end(), "");
        std::vector<ASTPointer<Expression>> const* arguments = nullptr;
        // The arguments stand either in the inheritance list or in a modifier-style call on a
        // derived constructor, and the map records which node supplied them.
        if (auto const* specifier = dynamic_cast<InheritanceSpecifier const*>(call->second))
            arguments = specifier->arguments();
        else if (auto const* invocation = dynamic_cast<ModifierInvocation const*>(call->second))
            arguments = invocation->arguments();
        internalAssert(arguments, "");
        internalAssert(arguments->size() == parameterTypes.size(), "");
        // Each argument is converted to its parameter's type and pushed in order, so the
        // constructor finds the same stack layout that appendConstructor produces by decoding.
        for (size_t i = 0; i < arguments->size(); ++i)
            compileExpression(*arguments->at(i), parameterTypes[i]);
    }
    _constructor.accept(*this);
}

void ContractCompiler::appendCallValueCheck()
{
    m_context << Instruction::CALLVALUE;
    m_context.appendConditionalRevert();
}

size_t ContractCompiler::packIntoContractCreator(ContractDefinition const& _contract)
{
    internalAssert(m_runtimeCompiler, "");
    internalAssert(!_contract.isLibrary(), "Tried to use contract creator or library.");

    appendInitAndConstructorCode(_contract);

    // The functions that the creation code requested follow, and the deployment jumps over them.
    zol::AssemblyItem deployRoutine = m_context.appendJumpToNew();
    appendMissingFunctions();
    // Creation code can request functions in the runtime context too, for instance when an
    // assembly block names a function. The runtime queue is therefore drained again after the
    // creation queue, and before the runtime code is deployed.
    m_runtimeCompiler->appendMissingFunctions();

    CompilerContext::LocationSetter locationSetter(m_context, _contract);
    m_context << deployRoutine;
    internalAssert(m_context.runtimeSub() != size_t(-1), "Runtime sub not registered");
    m_context.pushSubroutineSize(m_context.runtimeSub()); // size
    m_context << Instruction::DUP1;
    m_context.pushSubroutineOffset(m_context.runtimeSub());
    m_context << u256(0) << Instruction::CODECOPY; // size
    m_context << u256(0) << Instruction::RETURN;
    return m_context.runtimeSub();
}

size_t ContractCompiler::deployLibrary(ContractDefinition const& _contract)
{
    internalAssert(m_runtimeCompiler, "");
    internalAssert(_contract.isLibrary(), "Tried to deploy contract as library.");

    CompilerContext::LocationSetter locationSetter(m_context, _contract);
    internalAssert(m_context.runtimeSub() != size_t(-1), "Runtime sub not registered");
    // The size is pushed first and the offset second, matching the order of the names handed to
    // the assembly block, which lists the deeper slot first.
    m_context.pushSubroutineSize(m_context.runtimeSub());
    m_context.pushSubroutineOffset(m_context.runtimeSub()); // subSize subOffset
    // The runtime code starts with the PUSH32 of the library call check, whose operand becomes the library's
    // own identity.
    m_context.appendInlineAssembly(R"(
{
    let codepos := 11
    codecopy(codepos, subOffset, subSize)
    if iszero(eq(0x7f, byte(0, mload(codepos)))) { invalid() }
    mstore(add(codepos, 1), identity())
    return(codepos, subSize)
}
)",
                                   {"subSize", "subOffset"});
    return m_context.runtimeSub();
}

// Until deployment the operand is a placeholder. appendFunctionSelector later uses the resulting
// flag to revert direct calls to functions that may change state.
void ContractCompiler::appendDelegatecallCheck()
{
    // 1 when the code runs in the library's own account, 0 through DELEGATECALL or CALLCODE.
    m_context.appendDeployTimeIdentity();
    m_context << Instruction::IDENTITY << Instruction::EQ; // isDirectCall
}

std::shared_ptr<zol::Assembly> ContractCompiler::cloneRuntime() const
{
    // The whole call data is copied to memory from 0 and passed on from there. The first 32 bytes
    // of output then overwrite the start of the same area.
    auto clone = std::make_shared<zol::Assembly>();
    *clone << Instruction::CALLDATASIZE << u256(0) << Instruction::DUP1 << Instruction::CALLDATACOPY;
    *clone << u256(0x20) << u256(0) << Instruction::CALLDATASIZE << u256(0); // outSize outOffset inSize inOffset
    *clone << c_cloneTarget;
    *clone << u256(zol::GasCosts::callGas(m_context.orvixVersion()) + 10) << Instruction::GAS << Instruction::SUB;
    *clone << Instruction::DELEGATECALL; // success
    *clone << Instruction::ISZERO << Instruction::ISZERO;
    // The jump is taken when the call succeeded. A failed call falls through to INVALID, so the
    // failure reaches the caller.
    zol::AssemblyItem success = clone->appendJumpI();
    *clone << Instruction::INVALID << success.tag();
    *clone << u256(0x20) << u256(0) << Instruction::RETURN;
    return clone;
}

void ContractCompiler::compileExpression(Expression const& _expression, TypePointer const& _targetType)
{
    ExpressionCompiler expressionCompiler(m_context, m_optimise);
    expressionCompiler.compile(_expression);
    // Without a target type the value stays in the expression's own type, and the caller has to
    // cope with its size on the stack.
    if (_targetType)
        CompilerUtils(m_context).convertType(*_expression.annotation().type, *_targetType);
}
