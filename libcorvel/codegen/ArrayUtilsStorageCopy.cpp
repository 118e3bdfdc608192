// Copying whole arrays from call data, memory or storage into storage arrays.

#include <libcorvel/codegen/ArrayUtils.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/LValue.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Byte arrays are moved in whole words.
TypePointer copyElementType(ArrayType const& _array)
{
    return _array.isByteArray() ? TypePointer(TypeProvider::uint256()) : _array.baseType();
}

std::shared_ptr<ArrayType const> sharedArray(ArrayType const& _type)
{
    return std::dynamic_pointer_cast<ArrayType const>(_type.shared_from_this());
}

/// Keeps the first `length` bytes of a word. Stack: word -> masked; `length` (below 32) lies `_lengthDepth` slots
/// deep, the word being the top slot.
void maskToLength(CompilerContext& _context, unsigned _lengthDepth)
{
    // ~(2^(8 * (32 - length)) - 1); a length of 0 keeps nothing, as 2^256 wraps to 0.
    _context << u256(1) << dupInstruction(_lengthDepth + 1) << u256(32) << Instruction::SUB << u256(8) << Instruction::MUL
             << u256(2) << Instruction::EXP << Instruction::SUB << Instruction::NOT << Instruction::AND;
}

/// The length slot of a target byte array, which holds a short array's data too; a short array is then complete
/// and the code jumps to `_finish`. Stack: tgt tend slen tpos src -> tgt tend slen tpos src
void copyByteArrayLengthSlot(CompilerContext& _context, ArrayType const& _source, zol::AssemblyItem const& _finish)
{
    CompilerUtils utils(_context);
    bool const fromStorage = _source.location() == DataLocation::Storage;
    bool const fromCalldata = _source.location() == DataLocation::CallData;
    _context << Instruction::DUP3 << u256(31) << Instruction::LT;
    zol::AssemblyItem longForm = _context.appendConditionalJump();
    internalAssert(_source.isByteArray(), "");
    if (fromStorage)
        _context << Instruction::DUP1 << Instruction::SLOAD << Instruction::DUP6 << Instruction::SSTORE;
    else
    {
        _context << Instruction::DUP1;
        utils.loadFromMemoryDynamic(*TypeProvider::uint256(), fromCalldata, true, false); // tgt tend slen tpos src word
        // The bytes after the data belong to whoever wrote the source; the short form must hold zeros there.
        maskToLength(_context, 4);
        _context << Instruction::DUP4 << Instruction::DUP1 << Instruction::ADD << Instruction::OR;
        _context << Instruction::DUP6 << Instruction::SSTORE;
    }
    _context.appendJumpTo(_finish);
    _context << longForm;
    _context << Instruction::DUP3 << Instruction::DUP1 << Instruction::ADD << u256(1) << Instruction::ADD;
    _context << Instruction::DUP6 << Instruction::SSTORE;
}

/// What the copy leaves to clear is given by positions, and the clearing loop takes any end below its start as
/// a range that wraps past the last slot. A target that grows must therefore end its range where the copy ends,
/// found from the sizes before any position is formed. Stack: slen tpos oldsize -> slen tpos max(oldsize, written)
void clearEndAfterCopy(CompilerContext& _context, ArrayType const& _target)
{
    _context << Instruction::DUP3;
    ArrayUtils(_context).convertLengthToSize(_target); // slen tpos oldsize written
    if (_target.isByteArray())
        // A short array's bytes go to its length slot: no data slot is written.
        _context << Instruction::DUP4 << u256(31) << Instruction::LT << Instruction::MUL;
    _context << Instruction::DUP1 << Instruction::DUP3 << Instruction::LT; // oldsize < written
    zol::AssemblyItem ordered = _context.appendConditionalJump();
    _context << Instruction::SWAP1;
    _context << ordered;                                // slen tpos smaller larger
    _context << Instruction::SWAP1 << Instruction::POP; // slen tpos larger
}

/// Copies the element at the loop's source position to its target position.
/// Stack: tgt tend spos tpos (send|count) [toff] [soff] -> the same
void copyLoopElement(CompilerContext& _context, ArrayType const& _source, Type const& _sourceElement, Type const& _targetElement,
                     bool _slotCopy, bool _packedSource, bool _packedTarget)
{
    bool const fromStorage = _source.location() == DataLocation::Storage;
    bool const fromCalldata = _source.location() == DataLocation::CallData;
    unsigned const n = unsigned(_packedSource) + unsigned(_packedTarget);
    if (_sourceElement.category() == Type::Category::Array)
    {
        internalAssert(n == 0, "Byte offset for array as base type.");
        _context << Instruction::DUP3;
        if (_source.location() == DataLocation::Memory)
            _context << Instruction::MLOAD;
        _context << Instruction::DUP3;
        ArrayUtils(_context).copyArrayToStorage(dynamic_cast<ArrayType const&>(_targetElement),
                                                dynamic_cast<ArrayType const&>(_sourceElement));
        _context << Instruction::POP;
    }
    else if (_slotCopy)
    {
        internalAssert(n == 0, "Byte offset for direct copy.");
        _context << Instruction::DUP3 << Instruction::SLOAD << Instruction::DUP3 << Instruction::SSTORE;
    }
    else
    {
        _context << dupInstruction(3 + n);
        if (fromStorage)
        {
            if (_packedSource)
                _context << Instruction::DUP2;
            else
                _context << u256(0);
            StorageItem(_context, _sourceElement).retrieveValue(SourceLocation(), true);
        }
        else if (_sourceElement.isValueType())
            CompilerUtils(_context).loadFromMemoryDynamic(_sourceElement, fromCalldata, true, false);
        else
            unimplementedAssert(false, "Copying of type " + _source.toString(false) + " to storage not yet supported.");
        unsigned const valueSize = _sourceElement.sizeOnStack();
        internalAssert(2 + n + valueSize <= 16, "Stack too deep, try removing local variables.");
        _context << dupInstruction(2 + n + valueSize);
        if (_packedTarget)
            _context << dupInstruction(1 + n + valueSize);
        else
            _context << u256(0);
        StorageItem(_context, _targetElement).storeValue(_sourceElement, SourceLocation(), true);
    }
}

/// The routine body. Stack: tgt src slen -> tgt
void copyArrayToStorageBody(CompilerContext& _context, ArrayType const& _target, ArrayType const& _source)
{
    ArrayUtils arrays(_context);
    CompilerUtils utils(_context);
    TypePointer const targetElement = copyElementType(_target);
    TypePointer const sourceElement = copyElementType(_source);
    bool const fromStorage = _source.location() == DataLocation::Storage;
    bool const fromCalldata = _source.location() == DataLocation::CallData;
    bool const slotCopy = fromStorage && sourceElement->isValueType() && *sourceElement == *targetElement;
    bool const packedSource = !slotCopy && fromStorage && sourceElement->storageBytes() <= 16;
    bool const packedTarget = !slotCopy && targetElement->storageBytes() <= 16;
    unsigned const n = unsigned(packedSource) + unsigned(packedTarget);

    // A byte array read from storage has a length that fits; one from memory or call data may not.
    if (_target.isByteArray() && !fromStorage)
        arrays.checkStorageLength(_target);
    _context << Instruction::DUP3;
    arrays.retrieveLength(_target); // tgt src slen tgt tlen
    if (_target.isDynamicallySized() && !_target.isByteArray())
        _context << Instruction::DUP3 << Instruction::DUP3 << Instruction::SSTORE;
    if (sourceElement->category() == Type::Category::Mapping)
    {
        internalAssert(targetElement->category() == Type::Category::Mapping, "");
        internalAssert(fromStorage, "");
        utils.popStackSlots(4); // tgt
        return;
    }
    _context << Instruction::SWAP1;
    if (_target.isDynamicallySized())
        utils.computeHashStatic();
    _context << Instruction::SWAP1;
    arrays.convertLengthToSize(_target); // tgt src slen tpos oldsize
    if (_target.isDynamicallySized())
        clearEndAfterCopy(_context, _target);
    _context << Instruction::DUP2 << Instruction::ADD << Instruction::SWAP3; // tgt tend slen tpos src

    zol::AssemblyItem finish = _context.newTag();
    if (_target.isByteArray())
        copyByteArrayLengthSlot(_context, _source, finish);
    _context << Instruction::DUP3 << Instruction::ISZERO;
    _context.appendConditionalJumpTo(finish);

    if (fromStorage && _source.isDynamicallySized())
        utils.computeHashStatic();
    _context << Instruction::SWAP2; // tgt tend spos tpos slen
    // A packed source would reach the end of its last slot, past its length: it counts elements instead.
    if (!packedSource)
    {
        arrays.convertLengthToSize(_source);
        _context << Instruction::DUP3 << Instruction::ADD; // tgt tend spos tpos send
    }
    if (packedTarget)
        _context << u256(0);
    if (packedSource)
        _context << u256(0); // tgt tend spos tpos (send|count) [toff] [soff]

    zol::AssemblyItem loopHead = _context.newTag();
    _context << loopHead;
    if (packedSource)
        _context << dupInstruction(1 + n) << Instruction::ISZERO;
    else if (fromStorage)
        // A storage range may wrap past the last slot, so only equality ends it.
        _context << dupInstruction(3 + n) << dupInstruction(2 + n) << Instruction::EQ;
    else
        _context << dupInstruction(3 + n) << dupInstruction(2 + n) << Instruction::GT << Instruction::ISZERO;
    zol::AssemblyItem loopExit = _context.appendConditionalJump();

    copyLoopElement(_context, _source, *sourceElement, *targetElement, slotCopy, packedSource, packedTarget);

    if (packedSource)
    {
        arrays.incrementByteOffset(sourceElement->storageBytes(), 1, packedTarget ? 5 : 4);
        _context << swapInstruction(n) << u256(1) << Instruction::SWAP1 << Instruction::SUB << swapInstruction(n);
    }
    else
    {
        u256 const stride = fromStorage    ? sourceElement->storageSize()
                            : fromCalldata ? u256(sourceElement->calldataEncodedSize(true))
                                           : u256(sourceElement->memoryHeadSize());
        _context << swapInstruction(2 + n) << stride << Instruction::ADD << swapInstruction(2 + n);
    }
    if (packedTarget)
        arrays.incrementByteOffset(targetElement->storageBytes(), n, n + 2);
    else
        _context << swapInstruction(1 + n) << targetElement->storageSize() << Instruction::ADD << swapInstruction(1 + n);
    _context.appendJumpTo(loopHead);

    _context << loopExit;
    if (packedTarget)
    {
        // The rest of the last target slot is cleared element by element.
        zol::AssemblyItem remainderDone = _context.newTag();
        _context << dupInstruction(n) << Instruction::ISZERO;
        _context.appendConditionalJumpTo(remainderDone);
        _context << dupInstruction(2 + n) << dupInstruction(1 + n);
        StorageItem(_context, *targetElement).setToZero(SourceLocation(), true);
        arrays.incrementByteOffset(targetElement->storageBytes(), n, n + 2);
        _context.appendJumpTo(loopExit);
        _context << remainderDone << Instruction::POP;
    }
    if (packedSource)
        _context << Instruction::POP;
    if (_target.isByteArray() && !fromStorage)
    {
        // The last word read may reach past the data: keep only the array's bytes in the last slot written.
        // Stack: tgt tend spos tpos send; spos - send is how far the last word overshot.
        _context << Instruction::DUP1 << Instruction::DUP4 << Instruction::SUB << u256(8) << Instruction::MUL << u256(2)
                 << Instruction::EXP << u256(1) << Instruction::SWAP1 << Instruction::SUB << Instruction::NOT; // ... mask
        _context << u256(1) << Instruction::DUP4 << Instruction::SUB;                                          // ... mask slot
        _context << Instruction::DUP1 << Instruction::SLOAD << Instruction::DUP3 << Instruction::AND;          // mask slot value
        _context << Instruction::SWAP1 << Instruction::SSTORE << Instruction::POP;
    }

    _context << finish;
    _context << Instruction::POP << Instruction::SWAP1 << Instruction::POP; // tgt tend tpos
    arrays.clearStorageLoop(targetElement->storageBytes() < 32 ? TypePointer(TypeProvider::uint256()) : targetElement);
    _context << Instruction::POP; // tgt
}

} // namespace

void ArrayUtils::copyArrayToStorage(ArrayType const& _targetType, ArrayType const& _sourceType) const
{
    internalAssert(_targetType.location() == DataLocation::Storage, "Copy target is not in storage.");
    for (unsigned i = _sourceType.sizeOnStack(); i > 0; --i)
        m_context << swapInstruction(i); // tgt src [slen]
    if (_sourceType.location() != DataLocation::CallData || !_sourceType.isDynamicallySized())
        retrieveLength(_sourceType); // tgt src slen
    if (_sourceType.location() == DataLocation::Memory && _sourceType.isDynamicallySized())
        m_context << Instruction::SWAP1 << u256(32) << Instruction::ADD << Instruction::SWAP1;
    auto target = sharedArray(_targetType);
    auto source = sharedArray(_sourceType);
    m_context.callLowLevelFunction("$copyArrayToStorage_" + _sourceType.identifier() + "_to_" + _targetType.identifier(), 3, 1,
                                   [target, source](CompilerContext& _context)
                                   { copyArrayToStorageBody(_context, *target, *source); });
}
