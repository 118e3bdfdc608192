// Message calls: call data, gas, the call instruction, the outcome and the return data.

#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/StackReach.h>
#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <liborvixasm/GasCosts.h>

#include <libcore/Assertions.h>

#include <algorithm>

using namespace dev;
using namespace dev::corvel;

namespace
{

using Kind = FunctionType::Kind;

// Carries what is known about the results before the call is made to the code that runs after it.
// expectedSize also sets the output area handed to the call, while dynamic means that the data has
// to be copied once its length is known. An empty type list means that nothing gets decoded.
struct ReturnShape
{
    TypePointers types;
    /// The padded size of the static return data; 0 for dynamic return data.
    unsigned expectedSize = 0;
    bool dynamic = false;
};

// Adds up padded sizes until a dynamically encoded type turns up. (uint256, uint8[3]) gives 32 +
// 96 = 128. (uint256, string) first reaches 32, then falls back to 0 with dynamic set, since the
// total is unknown at compile time; types still holds both entries.
ReturnShape returnShape(FunctionType const& _function, bool _returnsSuccess, bool _haveReturndata)
{
    ReturnShape shape;
    // A bare call leaves its success flag as the result, so the shape stays empty: no output area,
    // nothing to decode.
    if (_returnsSuccess)
        return shape;
    // Without return data support, the length of dynamic data cannot be asked for after the call,
    // so such types are left out here; the assertion in the loop relies on that.
    shape.types = _haveReturndata ? _function.returnParameterTypes() : _function.returnParameterTypesWithoutDynamicTypes();
    for (TypePointer const& returnType : shape.types)
    {
        // A library's storage reference comes back as its slot.
        TypePointer decoded = returnType->decodingType();
        if (!decoded)
            decoded = returnType;
        if (decoded->isDynamicallyEncoded())
        {
            internalAssert(_haveReturndata, "Dynamic return data without return data support.");
            shape.expectedSize = 0;
            shape.dynamic = true;
            break;
        }
        shape.expectedSize += decoded->calldataEncodedSize(true);
    }
    return shape;
}

/// The gas set on the call, all gas where the machine caps it, else all but what the call itself costs.
/// Stack: -> gas
void appendCallGas(CompilerContext& _context, bool _gasSet, bool _valueSet, bool _existenceCheck, unsigned _gasPosition,
                   SourceLocation const& _location)
{
    // Operands pushed since the position was taken have moved the gas value away from the top, so
    // its depth is worked out again here.
    if (_gasSet)
        _context << checkedDup(_context.baseToCurrentStackOffset(_gasPosition), _location);
    else if (_context.orvixVersion().canOverchargeGasForCall())
        _context << Instruction::GAS;
    else
    {
        // GAS is read before SUB and the call instruction are paid for. Their cost is held back
        // because a machine without the cap fails when asked to pass on more gas than is left.
        u256 keptBack = zol::GasCosts::callGas(_context.orvixVersion()) + 10;
        if (_valueSet)
            keptBack += zol::GasCosts::callValueTransferGas;
        // Without a code check the target may be an account that does not exist yet, and creating
        // it costs extra.
        if (!_existenceCheck)
            keptBack += zol::GasCosts::callNewAccountGas;
        _context << keptBack << Instruction::GAS << Instruction::SUB;
    }
}

/// Stack: -> the return values, decoded from the return data
void appendReturnValues(CompilerContext& _context, Kind _kind, ReturnShape const& _returns, bool _haveReturndata)
{
    CompilerUtils utils(_context);
    if (_kind == Kind::RIPEMD160)
    {
        utils.fetchFreeMemoryPointer();
        utils.loadFromMemoryDynamic(*TypeProvider::uint256(), false, true, false);
        utils.convertType(*TypeProvider::uint256(), *TypeProvider::fixedBytes(32));
    }
    else if (_kind == Kind::ECRecover)
    {
        // SUB takes the top item minus the one below it, giving the free memory pointer minus 32:
        // the word cleared before the call. It still reads 0 if the precompile returned nothing.
        _context << u256(32);
        utils.fetchFreeMemoryPointer();
        _context << Instruction::SUB << Instruction::MLOAD;
    }
    else if (!_returns.types.empty())
    {
        utils.fetchFreeMemoryPointer(); // start
        // Decoded references can point into the return area, so that area must leave free memory
        // before a later allocation overwrites it. Plain values end up on the stack and need no
        // such reservation.
        bool needToUpdateFreeMemoryPtr =
            _returns.dynamic || _context.experimentalFeatureActive(ExperimentalFeature::ABIEncoderV2);
        for (TypePointer const& returnType : _returns.types)
            if (dynamic_cast<ReferenceType const*>(returnType.get()))
                needToUpdateFreeMemoryPtr = true;
        // A dynamic result was given an output area of 0 bytes, so the call itself has written
        // nothing; this copy brings the data to start.
        if (_returns.dynamic)
            _context.appendInlineAssembly("{ returndatacopy(return_data_start, 0, returndatasize()) }", {"return_data_start"});
        else
            // Static return data of no bytes comes only from values that encode to none, such as uint[0].
            internalAssert(_returns.expectedSize > 0 ||
                               std::all_of(_returns.types.begin(), _returns.types.end(),
                                           [](TypePointer const& _type) { return encodesToNoBytes(*_type); }),
                           "");
        if (_haveReturndata)
            _context << Instruction::RETURNDATASIZE;
        else
            _context << u256(_returns.expectedSize); // start size
        // Rounding keeps whole words reserved: 33 bytes give (33 + 31) & ~31 = 64, so the pointer
        // moves to start + 64. This comes before decoding, so that memory allocated by the decoder
        // lies behind the return data.
        if (needToUpdateFreeMemoryPtr)
            _context.appendInlineAssembly(
                "{\n\t\t\t\t// round size to the next multiple of 32\n\t\t\t\tlet newMem := add(start, and(add(size, "
                "0x1f), not(0x1f)))\n\t\t\t\tmstore(0x40, newMem)\n\t\t\t}",
                {"start", "size"});
        utils.abiDecode(_returns.types, true, true);
    }
}

} // namespace

// Expects identity, [selector], [self], [gas], [value] on the stack, bracketed items being
// optional. Arguments are evaluated above these, encoded at the free memory pointer and passed to
// the call; afterwards the leftovers are popped. What remains is the success flag for bare kinds,
// or else the decoded return values.
void ExpressionCompiler::appendExternalFunctionCall(FunctionType const& _functionType,
                                                    std::vector<ASTPointer<Expression const>> const& _arguments)
{
    TypePointers parameterTypes = _functionType.parameterTypes();
    internalAssert(_functionType.takesArbitraryParameters() || _arguments.size() == parameterTypes.size(), "");
    SourceLocation const location = m_context.currentSourceLocation();
    Kind const kind = _functionType.kind();
    bool const gasSet = _functionType.gasSet();
    bool const valueSet = _functionType.valueSet();
    unsigned const gasValueSize = unsigned(gasSet) + unsigned(valueSet);
    unsigned const selfSize = _functionType.bound() ? _functionType.selfType()->sizeOnStack() : 0;
    bool const isBare = _functionType.isBareCall();

    // Self arrives below gas and value. Lifting it over them places it right under the arguments,
    // where it can be encoded as the first one.
    if (_functionType.bound())
        utils().moveToStackTop(gasValueSize, selfSize); // identity selector [gas] [value] self

    bool const returnSuccess = kind == Kind::BareCall || kind == Kind::BareCallCode || kind == Kind::BareDelegateCall;
    bool const isCallCode = kind == Kind::BareCallCode || kind == Kind::CallCode;
    bool const isDelegateCall = kind == Kind::BareDelegateCall || kind == Kind::DelegateCall;
    // A static call makes the machine reject state changes in the callee, so the type must promise
    // none, and both the feature and the instruction must be available.
    bool const useStaticCall =
        (_functionType.stateMutability() == StateMutability::Pure || _functionType.stateMutability() == StateMutability::View) &&
        m_context.experimentalFeatureActive(ExperimentalFeature::V050) && m_context.orvixVersion().hasStaticCall();
    bool const haveReturndata = m_context.orvixVersion().supportsReturndata();
    ReturnShape const returns = returnShape(_functionType, returnSuccess, haveReturndata);

    bool manualSelector = false;
    if (returnSuccess && !_arguments.empty())
    {
        TypePointer const mobile = _arguments.front()->annotation().type->mobileType();
        internalAssert(mobile, "");
        // A first argument exactly as wide as a selector is taken as the selector of a bare call;
        // with four bytes, a bytes4 argument qualifies.
        manualSelector = mobile->calldataEncodedSize(false) == CompilerUtils::dataStartOffset;
    }
    if (manualSelector)
    {
        _arguments.front()->accept(*this);
        utils().convertType(*_arguments.front()->annotation().type, *TypeProvider::uint(8 * CompilerUtils::dataStartOffset),
                            true);
        // Sinks the selector below the options without changing their order: gas value selector
        // becomes selector value gas after SWAP2, then selector gas value after SWAP1.
        for (unsigned i = 0; i < gasValueSize; ++i)
            m_context << swapInstruction(gasValueSize - i); // identity selector [gas] [value]
    }
    bool const selectorPresent = !isBare || manualSelector;

    // Positions that stay valid while more values are pushed.
    unsigned const identityPosition = m_context.currentToBaseStackOffset(1 + gasValueSize + selfSize + (selectorPresent ? 1 : 0));
    // Depths count from 1 at the top. With a one-slot self and both options set, value is at 2 and
    // gas at 3; with gas alone, gas is at 2.
    unsigned const gasPosition = m_context.currentToBaseStackOffset(gasValueSize + selfSize);
    unsigned const valuePosition = m_context.currentToBaseStackOffset(1 + selfSize);

    TypePointers argumentTypes;
    if (_functionType.bound())
    {
        argumentTypes.push_back(_functionType.selfType());
        // Self goes first in both lists so that the types match the stack order. The argument
        // count was checked above, before this extra entry.
        parameterTypes.insert(parameterTypes.begin(), _functionType.selfType());
    }
    // Starts at 1 when the first argument already serves as the selector; otherwise it would be
    // encoded a second time.
    for (size_t i = manualSelector ? 1 : 0; i < _arguments.size(); ++i)
    {
        _arguments[i]->accept(*this);
        argumentTypes.push_back(_arguments[i]->annotation().type);
    }

    if (kind == Kind::ECRecover)
    {
        // The output goes to a cleared word of its own below the input.
        internalAssert(returns.expectedSize > 0 && returns.expectedSize <= 32, "");
        utils().fetchFreeMemoryPointer();
        m_context << u256(0) << Instruction::DUP2 << Instruction::MSTORE << u256(32) << Instruction::ADD;
        utils().storeFreeMemoryPointer();
    }
    // Writing a word just past the output area pays for the memory expansion now. If the call had
    // to pay for it, the amount held back in appendCallGas would fall short.
    if (!m_context.orvixVersion().canOverchargeGasForCall() && !gasSet && returns.expectedSize > 0)
    {
        m_context << u256(0);
        utils().fetchFreeMemoryPointer();
        m_context << u256(returns.expectedSize) << Instruction::ADD << Instruction::MSTORE;
    }

    utils().fetchFreeMemoryPointer(); // ... args mem
    if (selectorPresent)
    {
        // Above the selector lie the options, the argument slots and the memory pointer. With gas
        // set and three argument slots, the depth is 2 + 1 + 3 = 6.
        m_context << checkedDup(2 + gasValueSize + CompilerUtils::sizeOnStack(argumentTypes), location);
        utils().storeInMemoryDynamic(*TypeProvider::uint(8 * CompilerUtils::dataStartOffset), false);
    }
    // The range test depends on the order of the Kind enumerators: one inserted between the two
    // ends joins the group.
    bool const copyInPlace =
        _functionType.takesArbitraryParameters() && !(kind >= Kind::PropertyParse && kind <= Kind::PropertyGetListCount);
    utils().encodeToMemory(argumentTypes, parameterTypes, _functionType.padArguments(), copyInPlace,
                           isCallCode || isDelegateCall); // inputEnd

    // The free memory pointer has not moved since the encoding began, so fetching it again gives
    // the input's start. Output overwrites the input from that address, except for ECRecover,
    // whose output lies 32 bytes lower.
    m_context << u256(returns.expectedSize);
    utils().fetchFreeMemoryPointer(); // inputEnd outSize inStart
    if (kind == Kind::ECRecover)
        m_context << u256(32) << Instruction::DUP2 << Instruction::SUB << Instruction::SWAP1 << Instruction::DUP1
                  << Instruction::DUP5 << Instruction::SUB << Instruction::SWAP1;
    else
        m_context << Instruction::DUP1 << Instruction::DUP4 << Instruction::SUB << Instruction::DUP2;
    // inputEnd outSize outStart inSize inStart

    if (isDelegateCall)
        internalAssert(!valueSet, "Value set for delegatecall");
    else if (useStaticCall)
        internalAssert(!valueSet, "Value set for staticcall");
    else if (valueSet)
        m_context << checkedDup(m_context.baseToCurrentStackOffset(valuePosition), location);
    else
        m_context << u256(0);

    // Operands are pushed last to first, so the identity follows the value and the gas comes on
    // top. Delegate and static calls take no value operand, which is why nothing was pushed for
    // them.
    m_context << checkedDup(m_context.baseToCurrentStackOffset(identityPosition), location);
    // Other kinds go unchecked; a precompile such as ECRecover has no code and would be rejected.
    bool const existenceCheck = kind == Kind::External || kind == Kind::CallCode || kind == Kind::DelegateCall;
    if (existenceCheck)
    {
        // A call to an account without code would succeed and return nothing.
        m_context << Instruction::DUP1 << Instruction::EXTCODESIZE << Instruction::ISZERO;
        m_context.appendConditionalRevert(false);
    }

    appendCallGas(m_context, gasSet, valueSet, existenceCheck, gasPosition, location);

    if (isDelegateCall)
        m_context << Instruction::DELEGATECALL;
    else if (isCallCode)
        m_context << Instruction::CALLCODE;
    else if (useStaticCall)
        m_context << Instruction::STATICCALL;
    else
        m_context << Instruction::CALL;

    // Below the flag: identity, [selector], [gas], [value], inputEnd.
    unsigned const remaining = 2 + unsigned(valueSet) + unsigned(gasSet) + unsigned(selectorPresent);
    // The swap puts the flag into the identity's slot at the bottom, so the pops below remove
    // everything above it. With a selector and a value, that is SWAP4 and four pops.
    if (returnSuccess)
        m_context << swapInstruction(remaining);
    else
    {
        // The call pushes 0 on failure, so the flag is inverted to make the revert fire in that
        // case.
        m_context << Instruction::ISZERO;
        m_context.appendConditionalRevert(true);
    }
    utils().popStackSlots(remaining);

    if (returnSuccess)
        return;
    appendReturnValues(m_context, kind, returns, haveReturndata);
}
