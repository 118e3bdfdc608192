// Reading, writing and resetting the places a value can be assigned to.

#include <libcorvel/codegen/LValue.h>

#include <libcorvel/codegen/ArrayUtils.h>
#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/StackReach.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The mask of a field of `_bytes` bytes at the low end of a slot.
u256 fieldMask(unsigned _bytes)
{
    // One byte gives 0xff, two give 0xffff. The full width is handled apart because 2^256 does not
    // fit into a u256.
    return _bytes >= 32 ? ~u256(0) : (u256(1) << (8 * _bytes)) - 1;
}

/// One byte, the data type of a storage byte array's element.
Type const& byteType()
{
    // Static, because StorageByteArrayElement hands the address of this type to its base class and
    // the object must outlive that use.
    static TypePointer const type = std::make_shared<FixedBytesType>(1);
    return *type;
}

} // namespace

// The variable has a fixed place counted from the base of the stack, so it needs no reference on
// the stack. The base class is initialised first, which is why m_size can already read m_dataType.
StackVariable::StackVariable(CompilerContext& _context, VariableDeclaration const& _declaration)
    : LValue(_context, _declaration.annotation().type.get())
    , m_baseStackOffset(_context.baseStackOffsetOfVariable(_declaration))
    , m_size(m_dataType->sizeOnStack())
{
}

void StackVariable::retrieveValue(SourceLocation const& _location, bool) const
{
    // The depth grows with everything pushed since the declaration, so it is worked out anew at
    // each access. It is 0 for the top slot while DUP counts from 1, hence the + 1 below.
    unsigned const stackPos = m_context.baseToCurrentStackOffset(m_baseStackOffset);
    // DUP reaches no deeper than 16 slots.
    if (stackPos + 1 > 16)
        throwStackTooDeep(_location);
    internalAssert(stackPos + 1 >= m_size, "Size and stack pos mismatch.");
    // Each copy raises the stack by one, so the same DUP reaches the variable's next slot.
    for (unsigned i = 0; i < m_size; ++i)
        m_context << dupInstruction(stackPos + 1);
}

// Overwrites the variable from its last slot to its first. With two slots, x1 x2 v1 v2 has a
// difference of 3 - 2 + 1 = 2: SWAP2 and POP put v2 in place of x2, and the same pair then puts v1
// in place of x1. The source type is ignored, so the value must already have the variable's type.
void StackVariable::storeValue(Type const&, SourceLocation const& _location, bool _move) const
{
    // Stack: ... value
    unsigned const stackDiff = m_context.baseToCurrentStackOffset(m_baseStackOffset) - m_size + 1;
    if (stackDiff > 16)
        throwStackTooDeep(_location);
    // A difference of 0 means that the value already lies in the variable's own slots.
    if (stackDiff > 0)
        for (unsigned i = 0; i < m_size; ++i)
            m_context << swapInstruction(stackDiff) << Instruction::POP;
    // The loop has used up the value, so an assignment whose result is needed reads it back from
    // the variable.
    if (!_move)
        retrieveValue(_location);
}

void StackVariable::setToZero(SourceLocation const& _location, bool) const
{
    // The zero value takes as many slots as the variable, and storing it with move set brings the
    // stack back to its former height.
    CompilerUtils(m_context).pushZeroValue(*m_dataType);
    storeValue(*m_dataType, _location, true);
}

// The reference is a single memory address. Without padding the item is one byte wide, which
// storeValue asserts and setToZero relies on.
MemoryItem::MemoryItem(CompilerContext& _context, Type const& _type, bool _padded)
    : LValue(_context, &_type)
    , m_padded(_padded)
{
}

void MemoryItem::retrieveValue(SourceLocation const&, bool _remove) const
{
    if (m_dataType->isValueType())
    {
        // The load uses up the address, so a copy has to stay behind when the caller wants to
        // store to it afterwards.
        if (!_remove)
            m_context << Instruction::DUP1;
        CompilerUtils(m_context).loadFromMemoryDynamic(*m_dataType, false, m_padded, false);
    }
    else
        // The word holds the pointer to the value.
        m_context << Instruction::MLOAD;
}

// Expects value addr on the stack. A value type is converted and written in place; for other types
// just the pointer is written, so afterwards both places refer to the same object.
void MemoryItem::storeValue(Type const& _sourceType, SourceLocation const&, bool _move) const
{
    CompilerUtils utils(m_context);
    if (m_dataType->isValueType())
    {
        internalAssert(_sourceType.isValueType(), "");
        // The conversion works on the top of the stack, so the address has to move below the value
        // first.
        utils.moveIntoStack(_sourceType.sizeOnStack()); // addr value
        utils.convertType(_sourceType, *m_dataType, true);
        unsigned const size = m_dataType->sizeOnStack();
        if (!_move)
        {
            // Storing uses up value and address, so the result of the assignment is saved beneath
            // them. This comes after the conversion, which gives the saved value the type of the
            // target.
            utils.moveToStackTop(size);           // value addr
            utils.copyToStackTop(size + 1, size); // value addr value
        }
        if (!m_padded)
        {
            internalAssert(m_dataType->calldataEncodedSize(false) == 1, "Invalid non-padded type.");
            // MSTORE8 writes the lowest byte of the word, but a fixed-bytes value is aligned to
            // the high end; BYTE 0 fetches its first byte down to the low end. A number is there
            // already.
            if (m_dataType->category() == Type::Category::FixedBytes)
                m_context << u256(0) << Instruction::BYTE;
            m_context << Instruction::SWAP1 << Instruction::MSTORE8;
        }
        else
        {
            utils.storeInMemoryDynamic(*m_dataType, m_padded); // addr'
            m_context << Instruction::POP;
        }
    }
    else
    {
        // With no more than a pointer being copied, the object behind it must already have the
        // target's exact type.
        unimplementedAssert(_sourceType == *m_dataType, "Conversion not implemented for assignment to memory.");
        internalAssert(m_dataType->sizeOnStack() == 1, "");
        if (!_move)
            m_context << Instruction::DUP2 << Instruction::SWAP1; // pointer pointer addr
        m_context << Instruction::MSTORE;
    }
}

void MemoryItem::setToZero(SourceLocation const&, bool _removeReference) const
{
    CompilerUtils utils(m_context);
    if (!_removeReference)
        m_context << Instruction::DUP1; // addr addr
    if (!m_padded)
    {
        // A single byte: a whole word would clear its neighbours too.
        m_context << u256(0) << Instruction::SWAP1 << Instruction::MSTORE8;
        return;
    }
    utils.pushZeroValue(*m_dataType);                  // addr zero
    utils.storeInMemoryDynamic(*m_dataType, m_padded); // addr'
    m_context << Instruction::POP;
}

StorageItem::StorageItem(CompilerContext& _context, VariableDeclaration const& _declaration)
    : StorageItem(_context, *_declaration.annotation().type)
{
    // Constructing this object emits code: the reference is pushed right here, so it has to be
    // created at the point where the reference belongs on the stack. The constructor below pushes
    // nothing and relies on the caller for slot and offset.
    auto const& [slot, offset] = m_context.storageLocationOfVariable(_declaration);
    m_context << slot << u256(offset);
}

StorageItem::StorageItem(CompilerContext& _context, Type const& _type)
    : LValue(_context, &_type)
{
    if (m_dataType->isValueType())
    {
        // Function types are exempt because one can take more slots on the stack than in storage,
        // where an external function is packed into a single field.
        if (m_dataType->category() != Type::Category::Function)
            internalAssert(m_dataType->storageSize() == m_dataType->sizeOnStack(), "");
        internalAssert(m_dataType->storageSize() == 1, "Invalid storage size.");
    }
}

void StorageItem::retrieveValue(SourceLocation const&, bool _remove) const
{
    // Stack: slot offset
    CompilerUtils utils(m_context);
    // For an array or a struct the value is the reference itself, so nothing is loaded. The byte
    // offset is not part of it and is dropped.
    if (!m_dataType->isValueType())
    {
        internalAssert(m_dataType->sizeOnStack() == 1, "Invalid storage ref size.");
        if (_remove)
            m_context << Instruction::POP; // slot
        else
            m_context << Instruction::DUP2; // slot offset slot
        return;
    }
    // The code below consumes both slot and offset, so both are copied if the reference is to
    // survive.
    if (!_remove)
        utils.copyToStackTop(2, 2);
    // A value of 32 bytes fills its slot, so its offset can only be 0 and is thrown away.
    if (m_dataType->storageBytes() == 32)
    {
        m_context << Instruction::POP << Instruction::SLOAD;
        return;
    }
    // For two bytes at offset 2 in a word ending in 0x11aabbccdd, dividing by 0x100^2 leaves
    // 0x11aabb. The field is now at the low end, but higher neighbours such as 0x11 are still
    // there and must be removed according to the type.
    m_context << Instruction::SWAP1 << Instruction::SLOAD << Instruction::SWAP1 << u256(0x100) << Instruction::EXP
              << Instruction::SWAP1 << Instruction::DIV; // word / 0x100^offset
    unsigned const bytes = m_dataType->storageBytes();
    switch (m_dataType->category())
    {
    case Type::Category::FixedPoint:
        unimplementedAssert(false, "Not yet implemented - FixedPointType.");
        break;
    case Type::Category::FixedBytes:
        // The shift aligns the value to the high end and pushes the neighbours out in one go: four
        // bytes move up by 256 - 32 = 224 bits.
        utils.leftShiftNumberOnStack(256 - 8 * bytes);
        break;
    default:
        // SIGNEXTEND counts bytes from 0, hence bytes - 1. It overwrites everything above the
        // field with the sign bit, so a two-byte 0xfffe becomes -2 and no mask is needed.
        if (auto const* integer = dynamic_cast<IntegerType const*>(m_dataType); integer && integer->isSigned())
            m_context << u256(bytes - 1) << Instruction::SIGNEXTEND;
        else if (auto const* function = dynamic_cast<FunctionType const*>(m_dataType);
                 function && function->kind() == FunctionType::Kind::External)
            utils.splitExternalFunctionType(false);
        else
        {
            internalAssert(m_dataType->sizeOnStack() == 1, "");
            m_context << fieldMask(bytes) << Instruction::AND;
        }
        break;
    }
}

// Takes value slot offset from the stack. With move set nothing remains; otherwise the value stays
// as the result, or the target slot for arrays and structs.
void StorageItem::storeValue(Type const& _sourceType, SourceLocation const& _location, bool _move) const
{
    CompilerUtils utils(m_context);
    if (m_dataType->isValueType())
    {
        // Stack: value slot offset
        unsigned const bytes = m_dataType->storageBytes();
        internalAssert(bytes <= 32, "Invalid storage bytes size.");
        internalAssert(bytes > 0, "Invalid storage bytes size.");
        // A full slot has no neighbours to preserve, so it is written without being loaded first.
        if (bytes == 32)
        {
            internalAssert(m_dataType->sizeOnStack() == 1, "Invalid stack size.");
            m_context << Instruction::POP; // value slot
            if (!_move)
                m_context << Instruction::DUP2 << Instruction::SWAP1; // value value slot
            m_context << Instruction::SWAP1;                          // [value] slot value
            utils.convertType(_sourceType, *m_dataType, true);
            m_context << Instruction::SWAP1 << Instruction::SSTORE;
            return;
        }
        unsigned const size = m_dataType->sizeOnStack();
        // The multiplier m = 0x100^offset is the weight of the field's lowest byte within the
        // word.
        m_context << u256(0x100) << Instruction::EXP;         // value slot m
        m_context << Instruction::DUP2 << Instruction::SLOAD; // value slot m old
        // For two bytes at offset 2 the mask is 0xffff * 0x10000 = 0xffff0000, and its inverse
        // keeps the rest of the word. Without this read and merge, the write would erase other
        // variables packed into the same slot.
        m_context << Instruction::DUP2 << fieldMask(bytes) << Instruction::MUL << Instruction::NOT
                  << Instruction::AND;        // value slot m cleared
        m_context << Instruction::SWAP1;      // value slot cleared m
        // A copy is prepared for the word while the value itself stays below for the caller. Slot,
        // cleared word and multiplier lie above it, hence 3 + size.
        utils.copyToStackTop(3 + size, size); // value slot cleared m value
        if (auto const* function = dynamic_cast<FunctionType const*>(m_dataType))
        {
            internalAssert(_sourceType == *m_dataType, "function item stored but target is not equal to source");
            // An external function is spread over the stack, but the multiplication below needs it
            // as one word.
            if (function->kind() == FunctionType::Kind::External)
                utils.combineExternalFunctionType(false);
            else
                m_context << fieldMask(bytes) << Instruction::AND;
        }
        else if (auto const* fixedBytes = dynamic_cast<FixedBytesType const*>(m_dataType))
        {
            internalAssert(_sourceType.category() == Type::Category::FixedBytes, "source not fixed bytes");
            // Brings the left-aligned value to the low end, undoing the left shift of
            // retrieveValue.
            utils.rightShiftNumberOnStack(256 - 8 * fixedBytes->numBytes());
        }
        else
        {
            internalAssert(m_dataType->sizeOnStack() == 1, "Invalid stack size for opaque type.");
            // Cut to the field's width, also for a negative value, so that neighbours stay untouched.
            utils.convertType(_sourceType, *m_dataType, true, true);
        }
        // The product lifts the value to its offset, 0xaabb * 0x10000 = 0xaabb0000, and OR fills
        // the cleared gap. This works only because the field is zero and the value was cut to its
        // width; a stray higher bit would end up in a neighbour.
        m_context << Instruction::MUL << Instruction::OR;       // value slot new
        m_context << Instruction::SWAP1 << Instruction::SSTORE; // value
        if (_move)
            utils.popStackElement(*m_dataType);
        return;
    }

    // From here on the source is a reference and its contents are copied into storage, unlike in
    // MemoryItem, where assignment shares the object.
    internalAssert(_sourceType.category() == m_dataType->category(), "Wrong type conversation for assignment.");
    if (m_dataType->category() == Type::Category::Array)
    {
        // Stack: sourceRef slot offset
        m_context << Instruction::POP;
        ArrayUtils(m_context).copyArrayToStorage(dynamic_cast<ArrayType const&>(*m_dataType),
                                                 dynamic_cast<ArrayType const&>(_sourceType)); // slot
        // The slot left by the copy is the result of the assignment, so it is dropped when nobody
        // needs one.
        if (_move)
            m_context << Instruction::POP;
    }
    else if (m_dataType->category() == Type::Category::Struct)
    {
        // Stack: sourceRef targetSlot offset
        m_context << Instruction::POP;
        auto const& target = dynamic_cast<StructType const&>(*m_dataType);
        auto const& source = dynamic_cast<StructType const&>(_sourceType);
        // The same definition guarantees that each member of the target is found under its name in
        // the source. The locations may differ, so the offsets are looked up separately on each
        // side.
        internalAssert(source.structDefinition() == target.structDefinition(), "Struct assignment with conversion.");
        unimplementedAssert(source.location() != DataLocation::CallData, "Structs in calldata not supported.");
        for (MemberList::Member const& member : target.members(nullptr))
        {
            // A mapping's entries cannot be enumerated, so it is never copied. A memory struct also lacks every
            // member that holds mappings; from storage such a member is copied (an array of mappings gets its length).
            if (member.type->category() == Type::Category::Mapping)
                continue;
            if (source.location() != DataLocation::Storage && !member.type->canLiveOutsideStorage())
                continue;
            TypePointer sourceMember = source.memberType(member.name);
            internalAssert(sourceMember, "");
            if (source.location() == DataLocation::Storage)
            {
                auto const& [slotOffset, byteOffset] = source.storageOffsetsOfMember(member.name);
                // DUP3 reaches sourceRef beneath the target slot and the member's slot offset.
                // Both references must therefore be back on top, in this order, at the start of
                // each round.
                m_context << slotOffset << Instruction::DUP3 << Instruction::ADD << u256(byteOffset);
                // For a nested array or struct this yields just its slot, and the store below then
                // copies the contents.
                StorageItem(m_context, *sourceMember).retrieveValue(_location, true);
            }
            else
            {
                internalAssert(source.location() == DataLocation::Memory, "");
                m_context << source.memoryOffsetOfMember(member.name) << Instruction::DUP3 << Instruction::ADD;
                MemoryItem(m_context, *sourceMember).retrieveValue(_location, true);
            }
            // Stack: sourceRef targetSlot memberValue
            unsigned const k = sourceMember->sizeOnStack();
            auto const& [targetSlotOffset, targetByteOffset] = target.storageOffsetsOfMember(member.name);
            // The target slot lies right under the k slots of the member's value, so k + 1 reaches
            // it. An external function member needs a greater depth than a one-slot number, which
            // is why k is not fixed.
            m_context << checkedDup(k + 1, _location) << targetSlotOffset << Instruction::ADD << u256(targetByteOffset);
            // Nested structs recurse here. The true makes the store use up the value and the
            // member's reference, which restores sourceRef targetSlot for the next member.
            StorageItem(m_context, *member.type).storeValue(*sourceMember, _location, true);
        }
        // The DUP3 above and the clean-up below both count on the source being a single slot.
        internalAssert(_sourceType.sizeOnStack() == 1, "Unexpected source size.");
        if (_move)
            utils.popStackSlots(2);
        else
            m_context << Instruction::SWAP1 << Instruction::POP; // targetSlot
    }
    else
        CORVEL_THROW(InternalCompilerError()
                     << errinfo_sourceLocation(_location) << errinfo_comment("Invalid non-value type for assignment."));
}

void StorageItem::setToZero(SourceLocation const&, bool _removeReference) const
{
    // Stack: slot offset
    CompilerUtils utils(m_context);
    if (m_dataType->category() == Type::Category::Array)
    {
        // Clearing the array uses up slot and offset, so a reference that is to survive has to be
        // copied. The struct branch instead keeps its own reference until the end.
        if (!_removeReference)
            utils.copyToStackTop(2, 2);
        ArrayUtils(m_context).clearArray(dynamic_cast<ArrayType const&>(*m_dataType));
    }
    else if (m_dataType->category() == Type::Category::Struct)
    {
        // Mappings are left alone: their entries cannot be enumerated.
        auto const& structType = dynamic_cast<StructType const&>(*m_dataType);
        for (MemberList::Member const& member : structType.members(nullptr))
        {
            if (member.type->category() == Type::Category::Mapping)
                continue;
            auto const& [slotOffset, byteOffset] = structType.storageOffsetsOfMember(member.name);
            m_context << slotOffset << Instruction::DUP3 << Instruction::ADD << u256(byteOffset);
            // The member's clearing consumes the reference pushed for it, so slot and offset are
            // on top again for the next DUP3. Nested structs recurse.
            StorageItem(m_context, *member.type).setToZero(SourceLocation(), true);
        }
        if (_removeReference)
            m_context << Instruction::POP << Instruction::POP;
    }
    else
    {
        internalAssert(m_dataType->isValueType(), "Clearing of unsupported type requested: " + m_dataType->toString());
        if (!_removeReference)
            utils.copyToStackTop(2, 2);
        // With the whole slot belonging to the value, a zero can be written without loading the
        // old word.
        if (m_dataType->storageBytes() == 32)
            m_context << Instruction::POP << u256(0) << Instruction::SWAP1 << Instruction::SSTORE;
        else
        {
            // Clears the field as storeValue does but merges nothing in, so the neighbours in the
            // slot survive.
            m_context << u256(0x100) << Instruction::EXP;         // slot m
            m_context << Instruction::DUP2 << Instruction::SLOAD; // slot m word
            // SWAP1 uses up the multiplier instead of copying it, since no new value has to be
            // lifted to the offset afterwards.
            m_context << Instruction::SWAP1 << fieldMask(m_dataType->storageBytes()) << Instruction::MUL << Instruction::NOT
                      << Instruction::AND; // slot cleared
            m_context << Instruction::SWAP1 << Instruction::SSTORE;
        }
    }
}

// The reference is a slot and the index of a byte in its word. The index counts from the high end,
// with 0 the most significant byte, whereas the offset of a StorageItem counts from the low end.
StorageByteArrayElement::StorageByteArrayElement(CompilerContext& _context)
    : LValue(_context, &byteType())
{
}

void StorageByteArrayElement::retrieveValue(SourceLocation const&, bool _remove) const
{
    // Stack: slot index
    if (_remove)
        m_context << Instruction::SWAP1 << Instruction::SLOAD << Instruction::SWAP1 << Instruction::BYTE;
    else
        m_context << Instruction::DUP2 << Instruction::SLOAD << Instruction::DUP2 << Instruction::BYTE;
    m_context << (u256(1) << 248) << Instruction::MUL; // the byte, left-aligned
}

// The byte at an index has the weight 0x100^(31 - index): 0x100^31 for index 0 and 1 for index 31.
// The source type is ignored, so the value must arrive as a left-aligned byte.
void StorageByteArrayElement::storeValue(Type const&, SourceLocation const&, bool _move) const
{
    // Stack: value slot index
    m_context << u256(31) << Instruction::SUB << u256(0x100) << Instruction::EXP; // value slot m
    m_context << Instruction::DUP2 << Instruction::SLOAD;                         // value slot m word
    // Zeroes the addressed byte and keeps the other 31 bytes of the word.
    m_context << Instruction::DUP2 << u256(0xff) << Instruction::MUL << Instruction::NOT << Instruction::AND;
    m_context << Instruction::SWAP1; // value slot cleared m
    // DUP5 fetches the value from under slot, cleared word, multiplier and 2^248. The division
    // brings its first byte to the low end and drops whatever follows it; the product then lifts
    // that byte to its place.
    m_context << (u256(1) << 248) << Instruction::DUP5 << Instruction::DIV << Instruction::MUL << Instruction::OR;
    m_context << Instruction::SWAP1 << Instruction::SSTORE; // value
    if (_move)
        m_context << Instruction::POP;
}

void StorageByteArrayElement::setToZero(SourceLocation const&, bool _removeReference) const
{
    // Stack: slot index
    if (!_removeReference)
        m_context << Instruction::DUP2 << Instruction::DUP2;
    m_context << u256(31) << Instruction::SUB << u256(0x100) << Instruction::EXP; // slot m
    m_context << Instruction::DUP2 << Instruction::SLOAD;                         // slot m word
    // The multiplier is not needed again, so it is consumed here, and the word goes back with the
    // byte at zero.
    m_context << Instruction::SWAP1 << u256(0xff) << Instruction::MUL << Instruction::NOT << Instruction::AND;
    m_context << Instruction::SWAP1 << Instruction::SSTORE;
}

// Treats the length of a dynamic storage array as an assignable place whose reference is the
// array's slot alone. Writing it resizes the array.
StorageArrayLength::StorageArrayLength(CompilerContext& _context, ArrayType const& _arrayType)
    : LValue(_context, _arrayType.memberType("length").get())
    , m_arrayType(_arrayType)
{
    // An array of fixed size has no stored length that could be assigned.
    internalAssert(m_arrayType.isDynamicallySized(), "");
}

void StorageArrayLength::retrieveValue(SourceLocation const&, bool _remove) const
{
    // The slot stays beneath the length, so removing the reference means taking it out from under
    // the result.
    ArrayUtils(m_context).retrieveLength(m_arrayType); // slot length
    if (_remove)
        m_context << Instruction::SWAP1 << Instruction::POP;
}

// The resize expects the new length on top of the slot. SWAP1 hands over the sole copy, while DUP2
// makes newLength slot newLength and so leaves one behind as the result.
void StorageArrayLength::storeValue(Type const&, SourceLocation const&, bool _move) const
{
    // Stack: newLength slot
    if (_move)
        m_context << Instruction::SWAP1;
    else
        m_context << Instruction::DUP2;
    ArrayUtils(m_context).resizeDynamicArray(m_arrayType);
}

// Deleting the length empties the array, so this clears the array instead of writing a bare zero
// to the length.
void StorageArrayLength::setToZero(SourceLocation const&, bool _removeReference) const
{
    if (!_removeReference)
        m_context << Instruction::DUP1;
    ArrayUtils(m_context).clearDynamicArray(m_arrayType);
}

// Takes ownership of the component places. A null entry stands for a component left out, as in (a,
// , b).
TupleObject::TupleObject(CompilerContext& _context, std::vector<std::unique_ptr<LValue>>&& _lvalues)
    : LValue(_context)
    , m_lvalues(std::move(_lvalues))
{
}

// Adds up the references of the components; one that is left out has none and counts as 0.
unsigned TupleObject::sizeOnStack() const
{
    unsigned size = 0;
    for (auto const& lvalue : m_lvalues)
        if (lvalue)
            size += lvalue->sizeOnStack();
    return size;
}

void TupleObject::retrieveValue(SourceLocation const&, bool) const
{
    // The analysis gives tuples no operator that reads them as a location.
    internalAssert(false, "Tuple assignment to memory or storage not supported.");
}

void TupleObject::storeValue(Type const& _sourceType, SourceLocation const& _location, bool) const
{
    // Stack: value1 ... valueN ref1 ... refN
    CompilerUtils utils(m_context);
    auto const* tuple = dynamic_cast<TupleType const*>(&_sourceType);
    internalAssert(tuple && tuple->components().size() == m_lvalues.size(), "");
    // Counts the slots from the top down to the values not yet stored; at the start the references
    // alone lie above them.
    unsigned stackPos = sizeOnStack();
    // From the last component to the first, so that each value and reference are found at known depths.
    for (size_t i = m_lvalues.size(); i-- > 0;)
    {
        std::unique_ptr<LValue> const& lvalue = m_lvalues[i];
        TypePointer const& valueType = tuple->components()[i];
        // A component has to be missing on both sides or on neither, otherwise the positions of
        // the remaining values would be off.
        internalAssert(!lvalue == !valueType, "");
        if (!lvalue)
            continue;
        unsigned const k = valueType->sizeOnStack();
        stackPos += k;
        unsigned const heightBefore = m_context.stackHeight();
        // The value is copied, not moved, so the values further down keep their places. The
        // originals are removed together at the end.
        utils.copyToStackTop(stackPos, k);              // ... value
        utils.moveToStackTop(k, lvalue->sizeOnStack()); // ... value ref
        // The last component is written first, so for (x, x) = (1, 2) the first one has the final
        // say and x ends as 1.
        lvalue->storeValue(*valueType, _location, true);
        // The store removes the copy and the reference, so the height falls by the reference's
        // size; the unsigned difference wraps and still subtracts correctly. For a b s1 o1 s2 o2,
        // b is at 5; afterwards 5 - 2 = 3, and adding one slot finds a at 4.
        stackPos += m_context.stackHeight() - heightBefore;
    }
    // The values go in any case, so the assignment leaves no result and the move flag is ignored.
    utils.popStackElement(_sourceType);
}

void TupleObject::setToZero(SourceLocation const&, bool) const
{
    internalAssert(false, "Tuple deletion not supported.");
}
