// Memory layout, loads and stores in ABI sizes, memory blocks, stack moves, hashing and revert reasons.

#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/codegen/StackReach.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/Keccak256.h>
#include <libcore/Whiskers.h>

#include <algorithm>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The data word that begins at `_offset`, left-aligned and padded with zero bytes.
u256 dataWord(bytesConstRef _data, size_t _offset)
{
    // With 40 bytes of data and an offset of 32, 8 bytes are copied and the other 24 stay zero.
    h256 word;
    for (size_t i = 0; i < 32 && _offset + i < _data.size(); ++i)
        word[unsigned(i)] = _data[_offset + i];
    return u256(word);
}

bool isExternalFunction(Type const& _type)
{
    // The cast gives null for types that are not functions. External functions need their own path
    // because they take two stack slots but one memory word.
    auto const* function = dynamic_cast<FunctionType const*>(&_type);
    return function && function->kind() == FunctionType::Kind::External;
}

} // namespace

void CompilerUtils::initialiseFreeMemoryPointer()
{
    // Has to run before the first allocation: fresh memory reads as zero, so blocks would
    // otherwise start at address 0 and overwrite the pointer itself.
    m_context << u256(generalPurposeMemoryStart);
    storeFreeMemoryPointer();
}

void CompilerUtils::fetchFreeMemoryPointer()
{
    m_context << u256(freeMemoryPointer) << Instruction::MLOAD;
}

void CompilerUtils::storeFreeMemoryPointer()
{
    m_context << u256(freeMemoryPointer) << Instruction::MSTORE;
}

void CompilerUtils::allocateMemory()
{
    // With a pointer of 0x80 and a size of 0x40, 0x80 stays on the stack and 0xc0 is stored. The
    // size is neither rounded nor is the block cleared, so a caller that needs either does it
    // itself.
    fetchFreeMemoryPointer();                                                 // size ptr
    m_context << Instruction::SWAP1 << Instruction::DUP2 << Instruction::ADD; // ptr ptr+size
    storeFreeMemoryPointer();                                                 // ptr
}

void CompilerUtils::toSizeAfterFreeMemoryPointer()
{
    // For data from 0x80 to 0xc4 this leaves 0x44 below 0x80, the operand order of REVERT. The
    // pointer does not move, so the next allocation reuses the region.
    fetchFreeMemoryPointer();                                                 // end ptr
    m_context << Instruction::DUP1 << Instruction::SWAP2 << Instruction::SUB; // ptr end-ptr
    m_context << Instruction::SWAP1;                                          // size ptr
}

void CompilerUtils::pushZeroPointer()
{
    m_context << u256(zeroPointer);
}

unsigned CompilerUtils::loadFromMemory(unsigned _offset, Type const& _type, bool _fromCalldata, bool _padToWords)
{
    internalAssert(_type.category() != Type::Category::Array, "Unable to statically load dynamic type.");
    m_context << u256(_offset);
    return loadFromMemoryHelper(_type, _fromCalldata, _padToWords);
}

void CompilerUtils::loadFromMemoryDynamic(Type const& _type, bool _fromCalldata, bool _padToWords, bool _keepUpdatedMemoryOffset)
{
    // The load consumes the address, so a copy is kept for computing the next one.
    if (_keepUpdatedMemoryOffset)
        m_context << Instruction::DUP1; // addr addr
    if (auto const* arrayType = dynamic_cast<ArrayType const*>(&_type))
    {
        // A static memory array's value is its address.
        internalAssert(!arrayType->isDynamicallySized(), "");
        internalAssert(!_fromCalldata, "");
        internalAssert(_padToWords, "");
        // Nothing is loaded for an array: one copy of the address is the value, the other advances
        // past the elements.
        if (_keepUpdatedMemoryOffset)
            m_context << arrayType->memorySize() << Instruction::ADD; // addr addr'
        return;
    }
    unsigned numBytes = loadFromMemoryHelper(_type, _fromCalldata, _padToWords); // [addr] value
    if (_keepUpdatedMemoryOffset)
    {
        // The value may take several slots: for an external function, addr identity selector
        // becomes identity selector addr.
        moveToStackTop(_type.sizeOnStack());             // value addr
        m_context << u256(numBytes) << Instruction::ADD; // value addr'
    }
}

unsigned CompilerUtils::loadFromMemoryHelper(Type const& _type, bool _fromCalldata, bool _padToWords)
{
    unsigned numBytes = _type.calldataEncodedSize(_padToWords);
    bool isExternalFunctionType = isExternalFunction(_type);
    if (numBytes == 0)
    {
        // A type without an ABI size reads nothing, but the address still has to be replaced by
        // one slot of value.
        m_context << Instruction::POP << u256(0);
        return numBytes;
    }
    internalAssert(numBytes <= 32, "Static memory load of more than 32 bytes requested.");
    m_context << (_fromCalldata ? Instruction::CALLDATALOAD : Instruction::MLOAD); // word
    if (isExternalFunctionType)
        splitExternalFunctionType(true); // identity selector
    else if (numBytes != 32)
    {
        // The value is in the first numBytes bytes of the word.
        unsigned shift = (32 - numBytes) * 8;
        // A packed 4-byte integer is shifted right by 224 bits. Fixed bytes are then shifted back,
        // which leaves them left-aligned with the bytes that followed them in memory cleared.
        rightShiftNumberOnStack(shift);
        if (_type.category() == Type::Category::FixedBytes)
            leftShiftNumberOnStack(shift);
    }
    // Converting the type to itself cleans the value and applies the argument checks. Values from
    // memory skip this, so decodeValue repeats it for enums.
    if (_fromCalldata)
        convertType(_type, _type, true, false, true);
    return numBytes;
}

void CompilerUtils::storeInMemory(unsigned _offset)
{
    // The value is taken as one full word whatever its type, so it must occupy exactly one slot.
    unsigned numBytes = prepareMemoryStore(*TypeProvider::uint256(), true);
    if (numBytes > 0)
        m_context << u256(_offset) << Instruction::MSTORE;
}

void CompilerUtils::storeInMemoryDynamic(Type const& _type, bool _padToWords)
{
    // Stack: addr value
    if (auto const* reference = dynamic_cast<ReferenceType const*>(&_type))
    {
        unimplementedAssert(reference->location() == DataLocation::Memory, "Only in-memory reference type can be stored.");
        // Only the address of the object is written, as a plain word; its contents are not copied.
        storeInMemoryDynamic(*TypeProvider::uint256(), _padToWords);
    }
    else if (auto const* literal = dynamic_cast<StringLiteralType const*>(&_type))
    {
        bytesConstRef data(literal->value());
        // Rounds up to whole words, with one word as the minimum: 5 bytes give 32, 40 give 64, and
        // an empty literal still gives 32.
        size_t paddedLength = std::max<size_t>(32, (data.size() + 31) / 32 * 32);
        if (_padToWords)
            // The literal's words are not all written when it is empty or copied from code: clear the last word
            // first, so that the padding never carries stale memory.
            m_context << u256(0) << Instruction::DUP2 << u256(paddedLength - 32) << Instruction::ADD << Instruction::MSTORE;
        m_context << Instruction::DUP1;                                                  // addr addr
        // Consumes the copied address. Short data is written in whole words, so in packed mode up
        // to 31 bytes past the data are overwritten as well; values must therefore be stored in
        // ascending order.
        storeStringData(data);                                                           // addr
        m_context << u256(_padToWords ? paddedLength : data.size()) << Instruction::ADD; // addr'
    }
    else if (isExternalFunction(_type))
    {
        // Left alignment puts the 24 meaningful bytes first, so a packed successor can start right
        // after them and overwrite the remaining 8.
        combineExternalFunctionType(true);                            // addr word
        m_context << Instruction::DUP2 << Instruction::MSTORE;        // addr
        m_context << u256(_padToWords ? 32 : 24) << Instruction::ADD; // addr'
    }
    else
    {
        unsigned numBytes = prepareMemoryStore(_type, _padToWords); // addr prepared
        if (numBytes > 0)
        {
            // DUP2 below expects the address directly beneath the value, which holds only for a
            // single slot.
            unimplementedAssert(_type.sizeOnStack() == 1, "Memory store of types with stack size != 1 not implemented.");
            m_context << Instruction::DUP2 << Instruction::MSTORE; // addr
            m_context << u256(numBytes) << Instruction::ADD;       // addr'
        }
    }
}

unsigned CompilerUtils::prepareMemoryStore(Type const& _type, bool _padToWords)
{
    unsigned numBytes = _type.calldataEncodedSize(_padToWords);
    bool leftAligned = _type.category() == Type::Category::FixedBytes;
    if (numBytes == 0)
    {
        // The value is dropped and the caller's address stays as it was, since the returned size
        // of 0 also suppresses the store.
        m_context << Instruction::POP;
        return 0;
    }
    internalAssert(numBytes <= 32, "Memory store of more than 32 bytes requested.");
    // Cleaned before the store because MSTORE writes the entire word, including bits outside the
    // type's range.
    convertType(_type, _type, true);
    if (numBytes != 32 && !leftAligned && !_padToWords)
        // Packed: the value's bytes come first in the word.
        leftShiftNumberOnStack((32 - numBytes) * 8);
    return numBytes;
}

void CompilerUtils::memoryCopy32()
{
    // Stack: len dst src
    m_context.appendInlineAssembly(R"({
        for { let i := 0 } lt(i, len) { i := add(i, 32) } {
            mstore(add(dst, i), mload(add(src, i)))
        }
    })",
                                   {"len", "dst", "src"});
    // The assembly block works on the three slots in place and leaves them there. A length of 40
    // copies two words, a length of 0 none.
    m_context << Instruction::POP << Instruction::POP << Instruction::POP;
}

void CompilerUtils::memoryCopy()
{
    // Stack: len dst src
    m_context.appendInlineAssembly(R"({
        for { } iszero(lt(len, 32)) { dst := add(dst, 32) src := add(src, 32) len := sub(len, 32) } {
            mstore(dst, mload(src))
        }
        let mask := sub(exp(256, sub(32, len)), 1)
        let srcpart := and(mload(src), not(mask))
        let dstpart := and(mload(dst), mask)
        mstore(dst, or(srcpart, dstpart))
    })",
                                   {"len", "dst", "src"});
    // For a length of 40 the loop copies one word and leaves 8; the mask then keeps the low 24
    // bytes of the destination word. For a remainder of 0, exp wraps to 0, the mask is all ones
    // and the destination word is written back unchanged.
    m_context << Instruction::POP << Instruction::POP << Instruction::POP;
}

void CompilerUtils::zeroInitialiseMemoryArray(ArrayType const& _type)
{
    // Stack: length memptr
    TypePointer const& baseType = _type.baseType();
    if (baseType->hasSimpleZeroValueInMemory())
    {
        internalAssert(baseType->isValueType(), "");
        // Code read from beyond its end is zero bytes.
        m_context.appendInlineAssembly(Whiskers(R"({
            let size := mul(length, <element_size>)
            codecopy(memptr, codesize(), size)
            memptr := add(memptr, size)
        })")("element_size", std::to_string(baseType->memoryHeadSize()))
                                           .render(),
                                       {"length", "memptr"});
    }
    else
    {
        // The caller guarantees a length of at least one: the body runs before the first test.
        zol::AssemblyItem repeat = m_context.newTag();
        // Each pass must return here with the same two slots, length and memptr, because the
        // tracked stack height is fixed at a label.
        m_context << repeat;
        pushZeroValue(*baseType);              // length memptr zero
        storeInMemoryDynamic(*baseType, true); // length memptr'
        // Decrements the length beneath the pointer. Its copy is the jump condition, so a length
        // of 3 gives three passes; a length of 0 would wrap around instead of ending the loop.
        m_context << Instruction::SWAP1 << u256(1) << Instruction::SWAP1 << Instruction::SUB << Instruction::SWAP1;
        m_context << Instruction::DUP2; // length-1 memptr' length-1
        m_context.appendConditionalJumpTo(repeat);
    }
    m_context << Instruction::SWAP1 << Instruction::POP; // memptr'
}

void CompilerUtils::storeStringData(bytesConstRef _data)
{
    // Stack: memptr
    if (_data.size() <= 128)
    {
        // Up to four words are pushed as constants; 40 bytes take two, the second padded with
        // zeros. Empty data emits no store, only the final POP of the address.
        for (size_t offset = 0; offset < _data.size(); offset += 32)
        {
            m_context << dataWord(_data, offset);                 // memptr word
            storeInMemoryDynamic(*TypeProvider::uint256(), true); // memptr'
        }
        m_context << Instruction::POP;
    }
    else
    {
        // Exactly the data's bytes are copied from the code.
        m_context.appendData(_data.toBytes());                                          // memptr dataOffset
        // SWAP2 turns memptr dataOffset size into size dataOffset memptr, with the destination on
        // top as CODECOPY expects.
        m_context << u256(_data.size()) << Instruction::SWAP2 << Instruction::CODECOPY; //
    }
}

void CompilerUtils::moveToStackVariable(VariableDeclaration const& _variable)
{
    // Taken once, before the POPs below change the stack height.
    unsigned const stackPosition = m_context.baseToCurrentStackOffset(m_context.baseStackOffsetOfVariable(_variable));
    unsigned const size = _variable.annotation().type->sizeOnStack();
    // The distance stays constant over the rounds, since each POP shortens the value while the
    // target moves one slot down. Position 4 and size 2 give SWAP3 POP twice, last slot first;
    // SWAP16 sets the limit.
    internalAssert(stackPosition >= size, "Variable size and position mismatch.");
    if (stackPosition - size + 1 > 16)
        throwStackTooDeep(_variable.location());
    for (unsigned i = 0; i < size; ++i)
        m_context << swapInstruction(stackPosition - size + 1) << Instruction::POP;
}

void CompilerUtils::copyToStackTop(unsigned _stackDepth, unsigned _itemSize)
{
    // One instruction serves every slot, because each push moves the next one to the same depth:
    // for a1 a2 b, DUP3 twice appends a1 a2.
    Instruction dup = checkedDup(_stackDepth, m_context.currentSourceLocation());
    for (unsigned i = 0; i < _itemSize; ++i)
        m_context << dup;
}

void CompilerUtils::moveToStackTop(unsigned _stackDepth, unsigned _itemSize)
{
    // Raising an item over the slots above it is the same as sinking those slots beneath the item,
    // so the two sizes trade places.
    moveIntoStack(_itemSize, _stackDepth);
}

void CompilerUtils::moveIntoStack(unsigned _stackDepth, unsigned _itemSize)
{
    // The shorter of the two rotations is repeated.
    if (_stackDepth <= _itemSize)
        for (unsigned i = 0; i < _stackDepth; ++i)
            rotateStackDown(_stackDepth + _itemSize);
    else
        for (unsigned i = 0; i < _itemSize; ++i)
            rotateStackUp(_stackDepth + _itemSize);
}

void CompilerUtils::rotateStackUp(unsigned _items)
{
    // Unsigned: no items at all is refused as well.
    if (_items - 1 > 16)
        throwStackTooDeep(m_context.currentSourceLocation());
    // For a1 a2 a3, SWAP2 gives a3 a2 a1 and SWAP1 gives a3 a1 a2. The limit is 17 items because
    // the first swap reaches 16 slots down.
    for (unsigned i = 1; i < _items; ++i)
        m_context << swapInstruction(_items - i);
}

void CompilerUtils::rotateStackDown(unsigned _items)
{
    if (_items - 1 > 16)
        throwStackTooDeep(m_context.currentSourceLocation());
    // The swaps run in the opposite order to rotateStackUp: a1 a2 a3 becomes a1 a3 a2, then a2 a3
    // a1.
    for (unsigned i = 1; i < _items; ++i)
        m_context << swapInstruction(i);
}

void CompilerUtils::popStackElement(Type const& _type)
{
    popStackSlots(_type.sizeOnStack());
}

void CompilerUtils::popStackSlots(size_t _amount)
{
    for (size_t i = 0; i < _amount; ++i)
        m_context << Instruction::POP;
}

unsigned CompilerUtils::sizeOnStack(TypePointers const& _variableTypes)
{
    // Counts slots rather than values, which is what the stack moves take as depth; an external
    // function adds two.
    unsigned size = 0;
    for (TypePointer const& type : _variableTypes)
        size += type->sizeOnStack();
    return size;
}

void CompilerUtils::computeHashStatic()
{
    // Uses the word at address 0, below the free-memory pointer, so nothing may be kept there
    // across this call.
    storeInMemory(0);
    m_context << u256(32) << u256(0) << Instruction::KECCAK256;
}

void CompilerUtils::revertWithStringData(Type const& _argumentType)
{
    TypePointer stringType = Type::fromElementaryTypeName("string memory");
    internalAssert(_argumentType.isImplicitlyConvertibleTo(*stringType), "");
    fetchFreeMemoryPointer(); // value p
    // The four selector bytes are shifted to the front of the word. MSTORE also writes 28 zero
    // bytes behind them, which the encoded message then overwrites.
    u256 const selector = u256(static_cast<uint32_t>(FixedHash<4>(keccak256("Error(string)")))) << 224;
    m_context << selector << Instruction::DUP2 << Instruction::MSTORE; // value p
    m_context << u256(4) << Instruction::ADD;                          // value p+4
    // Encoding starts behind the selector, so the offset in the data counts from p+4. Inline
    // encoding of a 5-byte literal writes offset, length and one data word: 4 + 96 = 100 bytes,
    // from 0x80 to 0xe4.
    abiEncode({_argumentType.shared_from_this()}, {stringType});       // end
    // The size is measured from p, which is still the unchanged free-memory pointer, and so
    // includes the selector.
    toSizeAfterFreeMemoryPointer();                                    // size p
    m_context << Instruction::REVERT;
}
