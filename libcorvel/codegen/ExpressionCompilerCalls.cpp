// Function calls: type conversions, struct constructors, internal calls, contract creation and the built-ins that
// are compiled inline.

#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/codegen/ArrayUtils.h>
#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/ExpressionCompilerBuiltins.h>
#include <libcorvel/codegen/StackReach.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <liborvixasm/GasCosts.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

using Arguments = std::vector<ASTPointer<Expression const>>;
using Kind = FunctionType::Kind;

/// The arguments in the order of the function's parameters.
Arguments argumentsInParameterOrder(FunctionCall const& _call, FunctionType const& _function)
{
    // Without names the arguments are already in parameter order.
    Arguments arguments = _call.arguments();
    std::vector<ASTPointer<ASTString>> const& names = _call.names();
    if (names.empty())
        return arguments;
    Arguments ordered;
    // For parameters a and b, the call f({b: 1, a: 2}) yields 2, 1. The callers compile the list
    // as returned, so evaluation follows the parameters and not the order written in the call.
    for (std::string const& parameterName : _function.parameterNames())
    {
        size_t j = 0;
        while (j < names.size() && *names[j] != parameterName)
            ++j;
        // Reaching the end of the names means that this parameter was given no argument.
        internalAssert(j < names.size(), "Named argument not found for parameter " + parameterName + ".");
        ordered.push_back(arguments[j]);
    }
    return ordered;
}

// Relies on the order of the enumeration: a kind placed inside either range counts as precompiled
// and then needs an entry in the table of identities.
bool isPrecompiledCall(Kind _kind)
{
    return (_kind >= Kind::PropertyParse && _kind <= Kind::Base64Decode) ||
           (_kind >= Kind::ECRecover && _kind <= Kind::RIPEMD160);
}

/// Stack: -> end of the copied code. The free-memory pointer does not move.
void copyContractCreationCode(CompilerContext& _context, ContractDefinition const& _contract)
{
    // Callers must encode further data directly behind the returned end, or move the free-memory
    // pointer, before anything else allocates memory; otherwise the code is overwritten.
    CompilerUtils(_context).fetchFreeMemoryPointer();
    // A copy, so that optimising this assembly leaves the compiled contract as it was assembled.
    auto creationCode = std::make_shared<zol::Assembly>(_context.compiledContract(_contract));
    zol::AssemblyItem offset = _context.addSubroutine(creationCode);                       // ptr size
    // CODECOPY takes the target, the offset and one copy of the size. The pointer and the other
    // copy remain, and their sum is the end.
    _context << Instruction::DUP1 << offset << Instruction::DUP4 << Instruction::CODECOPY; // ptr size
    _context << Instruction::ADD;                                                          // end
}

} // namespace

// Compiles the callee and the arguments itself, in the order that the kind of call needs.
// Conversions and struct constructors are settled first because their callee is a type; everything
// else is chosen by the kind of the function type.
bool ExpressionCompiler::visit(FunctionCall const& _functionCall)
{
    CompilerContext::LocationSetter locationSetter(m_context, _functionCall);
    Expression const& callee = _functionCall.expression();
    if (_functionCall.annotation().kind == FunctionCallKind::TypeConversion)
    {
        internalAssert(_functionCall.arguments().size() == 1, "");
        internalAssert(_functionCall.names().empty(), "");
        Expression const& argument = *_functionCall.arguments().front();
        argument.accept(*this);
        utils().convertType(*argument.annotation().type, *_functionCall.annotation().type);
        return false;
    }

    FunctionTypePointer function;
    // The callee names the struct, so its type is a TypeType and not a function. The struct
    // supplies a constructor type with its members as parameters.
    if (_functionCall.annotation().kind == FunctionCallKind::StructConstructorCall)
    {
        auto const& typeType = dynamic_cast<TypeType const&>(*callee.annotation().type);
        function = dynamic_cast<StructType const&>(*typeType.actualType()).constructorType();
    }
    else
        function = std::dynamic_pointer_cast<FunctionType const>(callee.annotation().type);
    internalAssert(function, "Callee is not a function.");
    FunctionType const& functionType = *function;
    TypePointers const parameterTypes = functionType.parameterTypes();
    // Functions with arbitrary parameters, such as the encoding built-ins, declare no parameter
    // for each argument, so the counts may differ for them.
    internalAssert(functionType.takesArbitraryParameters() || _functionCall.arguments().size() == parameterTypes.size(), "");
    Arguments const arguments = argumentsInParameterOrder(_functionCall, functionType);

    if (_functionCall.annotation().kind == FunctionCallKind::StructConstructorCall)
    {
        appendStructConstructorCall(_functionCall, functionType, arguments);
        return false;
    }

    if (functionType.bound())
        internalAssert(functionType.kind() == Kind::Internal || functionType.kind() == Kind::DelegateCall,
                       "Bound function of unexpected kind.");

    switch (functionType.kind())
    {
    case Kind::Internal:
        appendInternalFunctionCall(_functionCall, functionType, arguments);
        break;
    case Kind::External:
    case Kind::CallCode:
    case Kind::DelegateCall:
    case Kind::BareCall:
    case Kind::BareCallCode:
    case Kind::BareDelegateCall:
        // The callee comes before the arguments because appendExternalFunctionCall expects its
        // slots, including any gas and value already set, below them.
        callee.accept(*this);
        appendExternalFunctionCall(functionType, arguments);
        break;
    case Kind::Creation:
        appendContractCreation(_functionCall, functionType, arguments);
        break;
    case Kind::Send:
    case Kind::Transfer:
        appendSendOrTransfer(_functionCall, functionType, arguments);
        break;
    case Kind::SHA3:
        builtins::appendKeccak256(m_context, *this, functionType, arguments);
        break;
    case Kind::VerifySigECC:
    case Kind::VerifySigRSA:
    case Kind::VerifyCommitment:
    case Kind::VerifyBalance:
    case Kind::VerifyRange:
        builtins::appendVerification(m_context, *this, functionType, arguments);
        break;
    case Kind::Selfdestruct:
        arguments.front()->accept(*this);
        utils().convertType(*arguments.front()->annotation().type, *parameterTypes.front(), true);
        m_context << Instruction::SELFDESTRUCT;
        break;
    case Kind::Revert:
        // The message is optional. With one, its string becomes the data of the revert; without
        // one, the revert is plain.
        if (!arguments.empty())
        {
            internalAssert(arguments.size() == 1 && parameterTypes.size() == 1, "");
            arguments.front()->accept(*this);
            utils().revertWithStringData(*arguments.front()->annotation().type);
        }
        else
            m_context.appendRevert();
        break;
    case Kind::Log0:
    case Kind::Log1:
    case Kind::Log2:
    case Kind::Log3:
    case Kind::Log4:
        builtins::appendLog(m_context, *this, functionType, arguments);
        break;
    case Kind::Event:
        callee.accept(*this);
        builtins::appendEvent(m_context, *this, _functionCall, functionType, arguments);
        break;
    case Kind::SetGas:
        appendSetGas(_functionCall, functionType, arguments);
        break;
    case Kind::SetValue:
        callee.accept(*this);
        // The amount is the topmost slot of the callee, so in f.value(1).value(2) the 1 is dropped
        // and the 2 takes its place. The first amount has still been evaluated.
        if (functionType.valueSet())
            m_context << Instruction::POP;
        arguments.front()->accept(*this);
        // Dirty high bits of a narrow amount must not be paid out.
        utils().convertType(*arguments.front()->annotation().type, *TypeProvider::uint256(), true);
        break;
    case Kind::BlockHash:
        arguments.front()->accept(*this);
        utils().convertType(*arguments.front()->annotation().type, *parameterTypes.front(), true);
        m_context << Instruction::BLOCKHASH;
        break;
    case Kind::AddMod:
    case Kind::MulMod:
        appendModularOperation(functionType, arguments);
        break;
    case Kind::ArrayPush:
    case Kind::ByteArrayPush:
        appendArrayPush(_functionCall, functionType, arguments);
        break;
    case Kind::ObjectCreation:
        appendNewMemoryArray(_functionCall, arguments);
        break;
    case Kind::Assert:
    case Kind::Require:
        appendAssertOrRequire(functionType, arguments);
        break;
    case Kind::ABIEncode:
    case Kind::ABIEncodePacked:
    case Kind::ABIEncodeWithSelector:
    case Kind::ABIEncodeWithSignature:
        builtins::appendABIEncode(m_context, *this, functionType, arguments);
        break;
    case Kind::GasLeft:
        m_context << Instruction::GAS;
        break;
    // Kinds without a case arrive here too, and appendPrecompiledCall rejects those that are not
    // precompiled contracts. A new kind therefore fails there until it gets a case.
    default:
        appendPrecompiledCall(_functionCall, functionType, arguments);
        break;
    }
    // The children have been compiled above. Returning true would let the traversal visit them
    // again and emit their code twice.
    return false;
}

// Stack: -> pointer. The struct is allocated before the arguments are evaluated, so memory that
// they allocate lies behind it and cannot overlap its members.
void ExpressionCompiler::appendStructConstructorCall(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                                     std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    TypePointers const parameterTypes = _functionType.parameterTypes();
    auto const& structType =
        dynamic_cast<StructType const&>(*dynamic_cast<TypeType const&>(*callee.annotation().type).actualType());
    // At least one word, so that a struct with a memory size of 0 still gets memory of its own.
    m_context << std::max(u256(32), structType.memorySize());
    utils().allocateMemory();
    // The lower copy is the result. The upper one is the cursor, which each store moves on to the
    // next member.
    m_context << Instruction::DUP1; // pointer cursor
    for (size_t i = 0; i < _arguments.size(); ++i)
    {
        _arguments[i]->accept(*this);
        utils().convertType(*_arguments[i]->annotation().type, *parameterTypes[i]);
        // Members are written one after another, so the arguments must be in parameter order,
        // which visit has arranged.
        utils().storeInMemoryDynamic(*parameterTypes[i]); // pointer cursor'
    }
    m_context << Instruction::POP; // pointer
}

// Stack: -> return values. The callee finds the return label below its parameters, removes both
// and leaves its return values in their place.
void ExpressionCompiler::appendInternalFunctionCall(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                                    std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    TypePointers const parameterTypes = _functionType.parameterTypes();
    // Pushed before the arguments so that it lies below them. The label itself is placed right
    // after the jump into the function.
    zol::AssemblyItem returnLabel = m_context.pushNewTag();
    for (size_t i = 0; i < _arguments.size(); ++i)
    {
        _arguments[i]->accept(*this);
        utils().convertType(*_arguments[i]->annotation().type, *parameterTypes[i]);
    }
    auto const* identifier = dynamic_cast<Identifier const*>(&callee);
    auto const* definition =
        identifier ? dynamic_cast<FunctionDefinition const*>(identifier->annotation().referencedDeclaration) : nullptr;
    // A function called by its plain name is resolved to the override that applies in the contract
    // being compiled. Other callees, such as variables of function type or bound functions, are
    // compiled as expressions that leave a label on the stack.
    if (definition)
    {
        CompilerContext::LocationSetter calleeLocation(m_context, *identifier);
        utils().pushCombinedFunctionEntryLabel(m_context.resolveVirtualFunction(*definition), false);
    }
    else
        callee.accept(*this); // return args function [self]
    unsigned parameterSize = CompilerUtils::sizeOnStack(parameterTypes);
    if (_functionType.bound())
    {
        unsigned const selfSize = _functionType.selfType()->sizeOnStack();
        // The callee expression leaves self on top, but the function expects it as its first
        // parameter. With two argument slots and a self of one slot, that slot moves below three
        // others: the arguments and the function label.
        utils().moveIntoStack(parameterSize + 1, selfSize); // return self args function
        parameterSize += selfSize;
    }
    // The combined label holds the creation entry above the runtime entry.
    if (m_context.runtimeContext())
        utils().rightShiftNumberOnStack(32);
    else
        m_context << u256(0xffffffff) << Instruction::AND;
    m_context.appendJump(zol::AssemblyItem::JumpType::IntoFunction);
    m_context << returnLabel;
    unsigned const returnSize = CompilerUtils::sizeOnStack(_functionType.returnParameterTypes());
    // The context saw only the jump consume the function label. The callee also removes the return
    // label and the parameters and adds its results: two parameter slots and one result give 1 - 2
    // - 1 = -2.
    m_context.adjustStackOffset(int(returnSize) - int(parameterSize) - 1);
}

// Stack: -> identity. Memory from the free-memory pointer on holds the creation code followed by
// the encoded constructor arguments, and CREATE reads both as one range.
void ExpressionCompiler::appendContractCreation(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                                std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    TypePointers const parameterTypes = _functionType.parameterTypes();
    callee.accept(*this); // [value]
    internalAssert(!_functionType.gasSet(), "Gas limit set for contract creation.");
    internalAssert(_functionType.returnParameterTypes().size() == 1, "");
    TypePointers argumentTypes;
    // Evaluated before the creation code is copied. The copy does not move the free-memory
    // pointer, so an argument that allocates memory afterwards would overwrite the code.
    for (ASTPointer<Expression const> const& argument : _arguments)
    {
        argument->accept(*this);
        argumentTypes.push_back(argument->annotation().type);
    }
    TypePointer const& contractType = _functionType.returnParameterTypes().front();
    ContractDefinition const& contract = dynamic_cast<ContractType const&>(*contractType).contractDefinition();
    // The routine takes nothing from the stack and returns the end of the code. Its name includes
    // the contract type because the code it copies differs for each contract.
    m_context.callLowLevelFunction("$copyContractCreationCodeToMemory_" + contractType->identifier(), 0, 1,
                                   [&contract](CompilerContext& _context) { copyContractCreationCode(_context, contract); });
    // Writes from the end of the code onwards and converts the arguments to the constructor's
    // parameter types on the way.
    utils().abiEncode(argumentTypes, parameterTypes); // [value] end
    utils().toSizeAfterFreeMemoryPointer();           // [value] size start
    // The amount set on the callee lies below size and start, so DUP3 reaches it. Without one, the
    // contract is created with an amount of zero.
    if (_functionType.valueSet())
        m_context << Instruction::DUP3;
    else
        m_context << u256(0);
    m_context << Instruction::CREATE; // [value] identity
    // CREATE returns zero when the creation fails, and the caller then reverts as well.
    m_context << Instruction::DUP1 << Instruction::ISZERO;
    m_context.appendConditionalRevert(true);
    // The amount was only copied for CREATE, so the original still lies below the new identity and
    // is removed.
    if (_functionType.valueSet())
        m_context << Instruction::SWAP1 << Instruction::POP;
}

// Stack: -> success for send, and nothing for transfer. Both are compiled as a bare call without
// data, with the gas and the amount given explicitly.
void ExpressionCompiler::appendSendOrTransfer(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                              std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    TypePointers const parameterTypes = _functionType.parameterTypes();
    callee.accept(*this); // identity
    m_context << u256(zol::GasCosts::callStipend);
    _arguments.front()->accept(*this);
    utils().convertType(*_arguments.front()->annotation().type, *parameterTypes.front(), true);
    // The stipend goes only with a zero amount. Stack: identity gas amount
    m_context << Instruction::SWAP1 << Instruction::DUP2 << Instruction::ISZERO << Instruction::MUL << Instruction::SWAP1;
    // The type is marked as having both gas and value set, so the call takes the two from the
    // stack, the gas below the amount.
    FunctionType const bareCall(TypePointers{}, TypePointers{}, {}, {}, Kind::BareCall, false, StateMutability::NonPayable,
                                nullptr, true, true);
    appendExternalFunctionCall(bareCall, {}); // success
    // Transfer turns a failed call into a revert and consumes the flag. Send leaves it for the
    // contract to check.
    if (_functionType.kind() == Kind::Transfer)
    {
        m_context << Instruction::ISZERO;
        m_context.appendConditionalRevert(true);
    }
}

// Leaves the callee with its gas set, keeping the order that the external call relies on: gas
// first, value above it.
void ExpressionCompiler::appendSetGas(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                      std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    callee.accept(*this);
    _arguments.front()->accept(*this);
    utils().convertType(*_arguments.front()->annotation().type, *TypeProvider::uint256(), true);
    // The new gas goes below an existing value, in place of an existing gas.
    unsigned const depth = unsigned(_functionType.gasSet()) + unsigned(_functionType.valueSet());
    // With both set, "gas value new" becomes "new value gas" by SWAP2, and the old gas is popped.
    // With only a value, SWAP1 gives "new value". With only gas, SWAP1 puts the old gas on top for
    // the pop. With neither, the new gas is already in place.
    if (depth > 0)
        m_context << swapInstruction(depth);
    if (_functionType.gasSet())
        m_context << Instruction::POP;
}

void ExpressionCompiler::appendModularOperation(FunctionType const& _functionType,
                                                std::vector<ASTPointer<Expression const>> const& _arguments)
{
    // The modulus first: a zero one stops before the other operands are evaluated.
    _arguments[2]->accept(*this);
    utils().convertType(*_arguments[2]->annotation().type, *TypeProvider::uint256());
    // The EVM yields 0 for a zero modulus instead of failing, so the check has to be explicit.
    m_context << Instruction::DUP1 << Instruction::ISZERO;
    m_context.appendConditionalInvalid();
    // The second operand goes below the first, as ADDMOD and MULMOD take the first operand from
    // the top, then the second, then the modulus.
    for (size_t i : {size_t(1), size_t(0)})
    {
        _arguments[i]->accept(*this);
        utils().convertType(*_arguments[i]->annotation().type, *TypeProvider::uint256());
    }
    m_context << (_functionType.kind() == Kind::AddMod ? Instruction::ADDMOD : Instruction::MULMOD);
}

// Stack: -> new length. The length is raised first, and the value is then stored in the element
// that this adds at the end.
void ExpressionCompiler::appendArrayPush(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                         std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    TypePointers const parameterTypes = _functionType.parameterTypes();
    callee.accept(*this); // ref
    internalAssert(parameterTypes.size() == 1 && parameterTypes.front(), "");
    TypePointer const& parameterType = parameterTypes.front();
    bool const bytePush = _functionType.kind() == Kind::ByteArrayPush;
    // The function type carries only the type of the pushed value, so the storage array type is
    // rebuilt from it. Byte arrays have their own form without a base type argument.
    auto const arrayType = bytePush ? std::make_shared<ArrayType>(DataLocation::Storage)
                                    : std::make_shared<ArrayType>(DataLocation::Storage, parameterType);
    Expression const& argument = *_arguments.front();
    TypePointer const& argumentType = argument.annotation().type;
    argument.accept(*this);
    // The value was evaluated last and lies on top. The reference has to be above it for the
    // length update.
    utils().moveToStackTop(argumentType->sizeOnStack(), 1); // value ref
    ArrayUtils arrays(m_context);
    // A byte array is reached through its length slot, any other array through the first slot of its data (base).
    m_context << Instruction::DUP1; // value ref ref
    if (!bytePush)
    {
        // The data slot is hashed before the length grows: the check of the new length ends a block, and past
        // it the optimiser would no longer know a state variable's slot as a constant whose hash it can fold.
        utils().computeHashStatic();     // value ref dref
        m_context << Instruction::SWAP1; // value dref ref
    }
    arrays.incrementDynamicArraySize(*arrayType);                                        // value base newlen
    // The new element has the index new length - 1: pushing to an array of 4 elements gives length
    // 5 and index 4. The length stays on the stack as the result.
    m_context << Instruction::SWAP1 << u256(1) << Instruction::DUP3 << Instruction::SUB; // value newlen base index
    if (bytePush)
        arrays.accessIndex(*arrayType, false); // value newlen slot off
    else
        arrays.accessStorageData(*arrayType);               // value newlen slot off
    utils().moveToStackTop(3, argumentType->sizeOnStack()); // newlen slot off value
    // The base type is a storage type, which a value on the stack cannot have. The conversion goes
    // to the nearest type that it can have, and the store does the rest.
    TypePointer const temporaryType = argumentType->closestTemporaryType(arrayType->baseType());
    internalAssert(temporaryType, "");
    utils().convertType(*argumentType, *temporaryType);
    // Two moves bring slot and offset above the value. "slot off value" becomes "off value slot"
    // and then "value slot off", whatever number of slots the value takes.
    utils().moveToStackTop(1 + temporaryType->sizeOnStack(), 1);
    utils().moveToStackTop(1 + temporaryType->sizeOnStack(), 1); // newlen value slot off
    // An element of a byte array is one byte inside a slot and needs its own kind of store. Other
    // elements are stored like any value of the base type.
    if (bytePush)
        StorageByteArrayElement(m_context).storeValue(*temporaryType, _functionCall.location(), true);
    else
        StorageItem(m_context, *parameterType).storeValue(*temporaryType, _functionCall.location(), true);
}

// Stack: -> pointer. Lays out a length word followed by the elements, reserves the whole range and
// then clears the elements.
void ExpressionCompiler::appendNewMemoryArray(FunctionCall const& _functionCall,
                                              std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    auto const& arrayType = dynamic_cast<ArrayType const&>(*_functionCall.annotation().type);
    callee.accept(*this);
    internalAssert(_arguments.size() == 1, "");
    _arguments.front()->accept(*this);
    utils().convertType(*_arguments.front()->annotation().type, *TypeProvider::uint256());
    // A length whose byte size wraps would make the array overlap all later memory.
    m_context << Instruction::DUP1 << u256(0xffffffffffffffff) << Instruction::LT;
    m_context.appendConditionalInvalid();
    utils().fetchFreeMemoryPointer();
    // Writes the length into the first word and leaves the pointer below the length.
    m_context << Instruction::SWAP1 << Instruction::DUP1 << Instruction::DUP3 << Instruction::MSTORE;
    m_context << Instruction::DUP1; // pointer length length
    // Byte arrays are rounded up to whole words: a length of 33 gives 64 and a length of 32 stays
    // 32. Other arrays take the head size of the base type for each element.
    if (arrayType.isByteArray())
        m_context << u256(31) << Instruction::ADD << u256(31) << Instruction::NOT << Instruction::AND;
    else
        m_context << u256(arrayType.baseType()->memoryHeadSize()) << Instruction::MUL;
    // Adds the length word and the start of the array. Three elements with a head size of 32 end
    // 128 bytes after the pointer.
    m_context << u256(32) << Instruction::ADD << Instruction::DUP3 << Instruction::ADD;
    utils().storeFreeMemoryPointer(); // pointer length
    // An empty array has no elements to clear. Both paths meet at the label with one slot above
    // the pointer, which is then popped.
    m_context << Instruction::DUP1 << Instruction::ISZERO;
    zol::AssemblyItem skip = m_context.appendConditionalJump();
    m_context << Instruction::DUP2 << u256(32) << Instruction::ADD;
    // Memory behind the free-memory pointer is not necessarily zero, because hashing and logging
    // use it as scratch space without reserving it.
    utils().zeroInitialiseMemoryArray(arrayType);
    m_context << skip << Instruction::POP; // pointer
}

// Stack: -> nothing. The condition is tested with the message, if there is one, lying below it;
// the failing path ends execution and the other removes the message.
void ExpressionCompiler::appendAssertOrRequire(FunctionType const& _functionType,
                                               std::vector<ASTPointer<Expression const>> const& _arguments)
{
    TypePointers const parameterTypes = _functionType.parameterTypes();
    _arguments.front()->accept(*this);
    utils().convertType(*_arguments.front()->annotation().type, *parameterTypes.front());
    TypePointer messageType;
    if (_arguments.size() > 1)
    {
        internalAssert(_arguments.size() == 2 && _functionType.kind() == Kind::Require, "");
        // The message is evaluated whether or not the condition holds.
        _arguments[1]->accept(*this);
        messageType = _arguments[1]->annotation().type;
        // The condition has to be on top for the jump. A string literal takes no slots, so there
        // is nothing to move.
        if (messageType->sizeOnStack() > 0)
            utils().moveIntoStack(1, messageType->sizeOnStack()); // message condition
    }
    m_context << Instruction::ISZERO << Instruction::ISZERO;
    zol::AssemblyItem success = m_context.appendConditionalJump();
    // Assert ends in an invalid instruction, which uses up all remaining gas. Require reverts,
    // which returns the unused gas and can carry a message.
    if (_functionType.kind() == Kind::Assert)
        m_context.appendInvalid();
    else if (messageType)
    {
        utils().revertWithStringData(*messageType);
        // The message was consumed on the failing path only. Code after the label is reached with
        // the message still on the stack, so the height is put back before the label.
        m_context.adjustStackOffset(int(messageType->sizeOnStack()));
    }
    else
        m_context.appendRevert();
    m_context << success;
    if (messageType)
        utils().popStackElement(*messageType);
}

// Treats the built-in as an external call to a contract with a fixed identity. The arguments are
// left to appendExternalFunctionCall, which evaluates and encodes them.
void ExpressionCompiler::appendPrecompiledCall(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                               std::vector<ASTPointer<Expression const>> const& _arguments)
{
    Expression const& callee = _functionCall.expression();
    // The dispatch in visit sends all kinds without a case here, so this is where an unsupported
    // one is caught.
    if (!isPrecompiledCall(_functionType.kind()))
        internalAssert(false, "Invalid function type.");
    callee.accept(*this);
    m_context << builtins::precompiledContractIdentity(_functionType.kind());
    // Rotates the identity below the gas and value that may already be set. "gas value identity"
    // becomes "identity value gas" by SWAP2 and "identity gas value" by SWAP1. With neither set,
    // no swap is emitted.
    for (unsigned i = _functionType.sizeOnStack(); i > 0; --i)
        m_context << swapInstruction(i);
    appendExternalFunctionCall(_functionType, _arguments);
}
