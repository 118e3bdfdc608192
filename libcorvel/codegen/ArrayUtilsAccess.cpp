// Array lengths and sizes, element positions with the bounds check, packed byte offsets, and copies into memory.

#include <libcorvel/codegen/ArrayUtils.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/LValue.h>
#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <optional>

using namespace dev;
using namespace dev::corvel;

void ArrayUtils::retrieveLength(ArrayType const& _arrayType, unsigned _stackDepth) const
{
    if (!_arrayType.isDynamicallySized())
    {
        m_context << _arrayType.length();
        return;
    }
    m_context << dupInstruction(1 + _stackDepth);
    switch (_arrayType.location())
    {
    case DataLocation::CallData:
        // The duplicated word is the length.
        break;
    case DataLocation::Memory:
        m_context << Instruction::MLOAD;
        break;
    case DataLocation::Storage:
        m_context << Instruction::SLOAD;
        if (_arrayType.isByteArray())
        {
            // (x & (0x100 * iszero(x & 1) - 1)) / 2: the low byte halved for the short form, x halved for the long.
            m_context << u256(1) << Instruction::DUP2 << u256(1) << Instruction::AND << Instruction::ISZERO;
            m_context << u256(0x100) << Instruction::MUL << Instruction::SUB << Instruction::AND;
            m_context << u256(2) << Instruction::SWAP1 << Instruction::DIV;
        }
        break;
    }
}

void ArrayUtils::convertLengthToSize(ArrayType const& _arrayType, bool _pad) const
{
    Type const& baseType = *_arrayType.baseType();
    if (_arrayType.location() == DataLocation::Storage)
    {
        // A static array's size is known to fit; a dynamic length may be anything up to 2^256 - 1.
        bool const dynamic = _arrayType.isDynamicallySized();
        if (baseType.storageSize() <= 1)
        {
            unsigned const byteSize = baseType.storageBytes();
            if (byteSize == 0)
                m_context << Instruction::POP << u256(1);
            else if (byteSize <= 16)
            {
                unsigned const itemsPerSlot = 32 / byteSize; // slots, rounded up
                if (dynamic)
                    // length / k + (length % k != 0), as length + k - 1 could wrap.
                    m_context << u256(itemsPerSlot) << Instruction::DUP2 << Instruction::MOD << Instruction::ISZERO
                              << Instruction::ISZERO << Instruction::SWAP1 << u256(itemsPerSlot) << Instruction::SWAP1
                              << Instruction::DIV << Instruction::ADD;
                else
                    m_context << u256(itemsPerSlot - 1) << Instruction::ADD << u256(itemsPerSlot) << Instruction::SWAP1
                              << Instruction::DIV;
            }
        }
        else
        {
            if (dynamic)
                // More slots than storage has: no loop over them can be right.
                checkStorageLength(_arrayType);
            m_context << baseType.storageSize() << Instruction::MUL;
        }
        return;
    }
    if (!_arrayType.isByteArray())
    {
        if (_arrayType.location() == DataLocation::Memory)
            m_context << u256(baseType.memoryHeadSize());
        else
            m_context << u256(baseType.calldataEncodedSize(true));
        m_context << Instruction::MUL;
    }
    else if (_pad)
        m_context << u256(31) << Instruction::ADD << u256(32) << Instruction::DUP1 << Instruction::SWAP2 << Instruction::DIV
                  << Instruction::MUL;
}

void ArrayUtils::checkMemorySize(ArrayType const& _arrayType, bigint const& _elementSize, unsigned _headerSize) const
{
    std::optional<u256> const maxLength = memoryLengthBound(_arrayType, _elementSize, _headerSize);
    if (!maxLength)
        return;
    m_context << Instruction::DUP1 << *maxLength << Instruction::LT; // length tooLong
    m_context.appendConditionalInvalid();
}

void ArrayUtils::accessIndex(ArrayType const& _arrayType, bool _doBoundsCheck) const
{
    DataLocation const location = _arrayType.location();
    if (_doBoundsCheck)
    {
        retrieveLength(_arrayType, 1);                                            // ref [length] index length
        m_context << Instruction::DUP2 << Instruction::LT << Instruction::ISZERO; // ref [length] index outOfRange
        m_context.appendConditionalInvalid();
    }
    if (location == DataLocation::CallData && _arrayType.isDynamicallySized())
        m_context << Instruction::SWAP1 << Instruction::POP; // ref index
    m_context << Instruction::SWAP1;                         // index ref

    switch (location)
    {
    case DataLocation::Memory:
    case DataLocation::CallData:
        if (location == DataLocation::Memory && _arrayType.isDynamicallySized())
            m_context << u256(32) << Instruction::ADD; // index data
        if (!_arrayType.isByteArray())
        {
            m_context << Instruction::SWAP1;
            if (location == DataLocation::CallData)
                m_context << u256(_arrayType.baseType()->calldataEncodedSize(true));
            else
                m_context << u256(_arrayType.memoryHeadSize());
            m_context << Instruction::MUL; // data index*size
        }
        m_context << Instruction::ADD; // address
        break;
    case DataLocation::Storage:
    {
        zol::AssemblyItem endTag = m_context.newTag();
        if (_arrayType.isByteArray())
        {
            // A short byte array holds its bytes in the reference slot itself.
            m_context << Instruction::SWAP1; // ref index
            m_context << Instruction::DUP2 << Instruction::SLOAD << u256(1) << Instruction::AND << Instruction::ISZERO;
            m_context.appendConditionalJumpTo(endTag);
            m_context << Instruction::SWAP1; // index ref
        }
        if (_arrayType.isDynamicallySized())
            CompilerUtils(m_context).computeHashStatic(); // index dref
        m_context << Instruction::SWAP1;                  // dref index
        accessStorageData(_arrayType);
        m_context << endTag; // slot off
        break;
    }
    }
}

void ArrayUtils::accessStorageData(ArrayType const& _arrayType) const
{
    internalAssert(_arrayType.location() == DataLocation::Storage, "Array is not in storage.");
    unsigned const byteSize = _arrayType.isByteArray() ? 1 : _arrayType.baseType()->storageBytes();
    if (byteSize <= 16)
    {
        internalAssert(byteSize != 0, "Packed element of zero size.");
        unsigned const itemsPerSlot = 32 / byteSize;
        m_context << u256(itemsPerSlot) << Instruction::SWAP2;                                         // k index dref
        m_context << Instruction::DUP3 << Instruction::DUP3 << Instruction::DIV;                       // k index dref index/k
        m_context << Instruction::ADD << Instruction::SWAP2 << Instruction::SWAP1 << Instruction::MOD; // slot index%k
        if (byteSize != 1)
            m_context << u256(byteSize) << Instruction::MUL; // slot off
    }
    else
    {
        if (_arrayType.baseType()->storageSize() != 1)
            m_context << _arrayType.baseType()->storageSize() << Instruction::MUL;
        m_context << Instruction::ADD << u256(0); // slot 0
    }
}

void ArrayUtils::incrementByteOffset(unsigned _byteSize, unsigned _byteOffsetPosition, unsigned _storageOffsetPosition) const
{
    internalAssert(_byteSize < 32, "Packed element of a whole slot.");
    internalAssert(_byteSize != 0, "Packed element of zero size.");
    unsigned const p = _byteOffsetPosition;
    unsigned const s = _storageOffsetPosition;
    if (p > 1)
        m_context << swapInstruction(p - 1);
    m_context << u256(_byteSize) << Instruction::ADD; // offset += byteSize
    if (p > 1)
        m_context << swapInstruction(p - 1);
    // X = (offset + byteSize - 1) / 32 is 1 exactly when the next element no longer fits the slot.
    m_context << u256(32) << dupInstruction(1 + p) << u256(_byteSize - 1) << Instruction::ADD << Instruction::DIV;
    m_context << swapInstruction(s) << dupInstruction(s + 1) << Instruction::ADD << swapInstruction(s); // slot += X
    m_context << u256(1) << Instruction::SUB;                                                           // 1-X
    if (p == 1)
        m_context << Instruction::MUL;
    else
        m_context << dupInstruction(p + 1) << Instruction::MUL << swapInstruction(p) << Instruction::POP;
}

namespace
{

/// The bytes an element takes in memory; a byte array's elements are single bytes.
unsigned memoryElementSize(ArrayType const& _array)
{
    return _array.isByteArray() ? 1 : _array.baseType()->calldataEncodedSize(true);
}

/// Stack: target source [length] -> end
void copyCalldataArrayToMemory(CompilerContext& _context, ArrayType const& _sourceType, bool _padToWordBoundaries)
{
    unsigned const w = memoryElementSize(_sourceType);
    if (!_sourceType.isDynamicallySized())
        _context << _sourceType.length(); // target src len
    if (w > 1)
        _context << u256(w) << Instruction::MUL;                                                          // target src size
    _context << Instruction::DUP1 << Instruction::DUP3 << Instruction::DUP5 << Instruction::CALLDATACOPY; // target src size
    if (_sourceType.isByteArray() && _padToWordBoundaries)
    {
        // Call data read past its end gives zeros, so one more copy from there zeroes the padding.
        _context << Instruction::DUP1 << u256(0) << Instruction::SUB << u256(31) << Instruction::AND; // t s size padLen
        _context << Instruction::CALLDATASIZE << Instruction::DUP3 << Instruction::DUP6 << Instruction::ADD;
        _context << Instruction::CALLDATACOPY;                                                        // target src size
        _context << u256(31) << Instruction::ADD << u256(31) << Instruction::NOT << Instruction::AND; // t s paddedSize
    }
    _context << Instruction::DUP3 << Instruction::ADD;                      // target src end
    _context << Instruction::SWAP2 << Instruction::POP << Instruction::POP; // end
}

/// Stack: target source -> end
void copyMemoryArrayToMemory(CompilerContext& _context, ArrayType const& _sourceType, bool _padToWordBoundaries)
{
    Type const& baseType = *_sourceType.baseType();
    unsigned const w = memoryElementSize(_sourceType);
    ArrayUtils arrays(_context);
    CompilerUtils utils(_context);
    arrays.retrieveLength(_sourceType); // target source length
    if (!baseType.isValueType() && !_sourceType.isByteArray())
    {
        _context << u256(0) << Instruction::SWAP3; // counter source length target
        zol::AssemblyItem loopHead = _context.newTag();
        _context << loopHead;
        _context << Instruction::DUP2 << Instruction::DUP5 << Instruction::LT << Instruction::ISZERO;
        zol::AssemblyItem loopExit = _context.appendConditionalJump();
        _context << Instruction::DUP3 << Instruction::DUP5;
        arrays.accessIndex(_sourceType, false);
        MemoryItem(_context, baseType, true).retrieveValue(SourceLocation(), true); // counter source length target element
        if (auto const* elementArray = dynamic_cast<ArrayType const*>(&baseType))
            arrays.copyArrayToMemory(*elementArray, _padToWordBoundaries);
        else
            utils.storeInMemoryDynamic(baseType, true); // counter source length target'
        _context << Instruction::SWAP3 << u256(1) << Instruction::ADD << Instruction::SWAP3;
        _context.appendJumpTo(loopHead);
        _context << loopExit;
        _context << Instruction::SWAP3;
        utils.popStackSlots(3); // target'
        return;
    }
    if (_sourceType.isDynamicallySized())
        _context << Instruction::SWAP1 << u256(32) << Instruction::ADD << Instruction::SWAP1; // target data length
    if (w > 1)
        _context << u256(w) << Instruction::MUL;                             // target source size
    _context << Instruction::DUP1 << Instruction::DUP4 << Instruction::DUP4; // target source size size target source
    if (w % 32 == 0 || _padToWordBoundaries)
        utils.memoryCopy32();
    else
        utils.memoryCopy();
    _context << Instruction::SWAP1 << Instruction::POP; // target size
    bool const paddingNeeded =
        _padToWordBoundaries && (_sourceType.isDynamicallySized() ? w % 32 != 0 : (_sourceType.length() * w) % 32 != 0);
    if (!paddingNeeded)
    {
        _context << Instruction::ADD; // end
        return;
    }
    _context << Instruction::SWAP1 << Instruction::DUP2 << Instruction::ADD << Instruction::SWAP1; // end size
    _context << u256(31) << Instruction::AND;                                                      // end remainder
    zol::AssemblyItem skip = zol::AssemblyItem(zol::UndefinedItem);
    if (_sourceType.isDynamicallySized())
    {
        _context << Instruction::DUP1 << Instruction::ISZERO;
        skip = _context.appendConditionalJump();
    }
    _context << Instruction::DUP1 << Instruction::DUP3 << Instruction::SUB; // end remainder lastWord
    _context << Instruction::DUP1 << Instruction::MLOAD;                    // end remainder lastWord word
    // Keep the remainder bytes and zero the rest of the word.
    _context << u256(1) << Instruction::DUP4 << u256(32) << Instruction::SUB << u256(0x100) << Instruction::EXP
             << Instruction::SUB << Instruction::NOT << Instruction::AND;
    _context << Instruction::DUP2 << Instruction::MSTORE;                               // end remainder lastWord
    _context << u256(32) << Instruction::ADD << Instruction::SWAP2 << Instruction::POP; // end' remainder
    if (_sourceType.isDynamicallySized())
        _context << skip;
    _context << Instruction::POP; // end
}

/// Stack: target sref -> end
void copyStorageArrayToMemory(CompilerContext& _context, ArrayType const& _sourceType, bool _padToWordBoundaries)
{
    Type const& baseType = *_sourceType.baseType();
    unsigned const w = memoryElementSize(_sourceType);
    ArrayUtils arrays(_context);
    CompilerUtils utils(_context);
    internalAssert(baseType.storageSize() > 1 || (baseType.storageSize() == 1 && baseType.storageBytes() > 0),
                   "Storage element of zero size.");
    arrays.retrieveLength(_sourceType); // target sref length
    // The bound is that of the array's encoding with its length word, whether or not this copy writes the length:
    // every encoding by either coder, packed or not, then refuses the same lengths, and so does a copy of an array of
    // value types. A copy of an array of arrays or structs allocates memory for each element besides its word, and so
    // refuses lengths from a lower bound.
    arrays.checkMemorySize(_sourceType, _sourceType.isByteArray() ? 1 : encodedElementSize(baseType),
                           _sourceType.isDynamicallySized() ? 0x20 : 0);
    _context << Instruction::DUP1 << Instruction::ISZERO;
    zol::AssemblyItem loopExit = _context.appendConditionalJump();
    if (_sourceType.isByteArray())
    {
        _context << Instruction::DUP1 << u256(31) << Instruction::LT;
        zol::AssemblyItem longForm = _context.appendConditionalJump();
        // The short form: the slot without its length byte is the data.
        _context << u256(0x100) << Instruction::DUP1 << Instruction::DUP4 << Instruction::SLOAD << Instruction::DIV
                 << Instruction::MUL;
        _context << Instruction::DUP4 << Instruction::MSTORE; // target sref length
        _context << Instruction::SWAP2;
        if (_padToWordBoundaries)
            _context << u256(32);
        else
            _context << Instruction::DUP3;
        _context << Instruction::ADD << Instruction::SWAP2; // target' sref length
        _context.appendJumpTo(loopExit);
        _context << longForm;
    }
    if (w > 1)
        _context << u256(w) << Instruction::MUL;
    _context << Instruction::DUP3 << Instruction::ADD << Instruction::SWAP2; // mend sref mpos
    if (_sourceType.isDynamicallySized())
    {
        _context << Instruction::SWAP1;
        utils.computeHashStatic();
        _context << Instruction::SWAP1; // mend dslot mpos
    }
    bool const packed = !_sourceType.isByteArray() && baseType.storageBytes() <= 16;
    if (packed)
        _context << u256(0) << Instruction::SWAP1; // mend dslot off mpos
    zol::AssemblyItem loopHead = _context.newTag();
    _context << loopHead;
    if (_sourceType.isByteArray())
    {
        _context << Instruction::DUP2 << Instruction::SLOAD << Instruction::DUP2 << Instruction::MSTORE;
        _context << Instruction::SWAP1 << u256(1) << Instruction::ADD << Instruction::SWAP1; // next slot
        _context << u256(32) << Instruction::ADD;                                            // next word
    }
    else
    {
        if (packed)
            _context << Instruction::DUP3 << Instruction::DUP3;
        else
            _context << Instruction::DUP2 << u256(0);
        StorageItem(_context, baseType).retrieveValue(SourceLocation(), true); // ... mpos value
        if (auto const* elementArray = dynamic_cast<ArrayType const*>(&baseType))
            arrays.copyArrayToMemory(*elementArray, _padToWordBoundaries);
        else
            utils.storeInMemoryDynamic(baseType, true); // ... mpos'
        if (packed)
            arrays.incrementByteOffset(baseType.storageBytes(), 2, 3);
        else
            _context << Instruction::SWAP1 << baseType.storageSize() << Instruction::ADD << Instruction::SWAP1;
    }
    _context << Instruction::DUP1 << dupInstruction(packed ? 5 : 4) << Instruction::GT;
    _context.appendConditionalJumpTo(loopHead);
    if (packed)
        _context << Instruction::SWAP1 << Instruction::POP; // mend dslot mpos
    if (_padToWordBoundaries && w % 32 != 0)
    {
        // mend moves up to the end of the last whole word written.
        _context << Instruction::DUP3 << Instruction::SWAP1 << Instruction::SUB << u256(31) << Instruction::AND;
        _context << Instruction::DUP3 << Instruction::ADD << Instruction::SWAP2;
    }
    _context << loopExit;
    _context << Instruction::POP << Instruction::POP; // end
}

} // namespace

void ArrayUtils::copyArrayToMemory(ArrayType const& _sourceType, bool _padToWordBoundaries) const
{
    Type const& baseType = *_sourceType.baseType();
    unimplementedAssert(!baseType.isDynamicallySized(), "Nested dynamic arrays not implemented here.");
    if (!_sourceType.isByteArray() && encodesToNoBytes(baseType))
    {
        // However long the array, its elements write nothing: the target is the end.
        CompilerUtils(m_context).popStackSlots(_sourceType.sizeOnStack()); // target
        return;
    }
    internalAssert(_sourceType.isByteArray() || memoryElementSize(_sourceType) >= 0x20,
                   "Array element of less than a word in memory.");
    switch (_sourceType.location())
    {
    case DataLocation::CallData:
        if (elementsNeedCleanup(_sourceType))
            copyArrayToMemoryCleaned(_sourceType);
        else
            copyCalldataArrayToMemory(m_context, _sourceType, _padToWordBoundaries);
        break;
    case DataLocation::Memory:
        copyMemoryArrayToMemory(m_context, _sourceType, _padToWordBoundaries);
        break;
    case DataLocation::Storage:
        copyStorageArrayToMemory(m_context, _sourceType, _padToWordBoundaries);
        break;
    }
}
