// Type conversion and cleanup, shifts, zero values, and the forms of function values.

#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/codegen/ArrayUtils.h>
#include <libcorvel/codegen/LValue.h>
#include <libcorvel/codegen/StackReach.h>
#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <algorithm>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// 2^bits - 1 for bits up to 256 (then all ones).
u256 lowMask(unsigned _bits)
{
    // The full-width case is split off because 2^256 does not fit in a u256. For 8 bits the result
    // is 0xff, and for 0 bits it is 0, which callers that invert the mask turn into all ones.
    return _bits >= 256 ? ~u256(0) : (u256(1) << _bits) - 1;
}

/// The identity type, which contract values are handled as.
IntegerType const& identityType()
{
    return *TypeProvider::identity();
}

// Both types are copied with the same location and the same flag before the comparison, so a
// difference in that flag alone does not count. Both must already be call-data types.
bool isCallDataPointerTwin(ArrayType const& _a, ArrayType const& _b)
{
    return _a.location() == DataLocation::CallData && _b.location() == DataLocation::CallData &&
           *_a.copyForLocation(DataLocation::CallData, true) == *_b.copyForLocation(DataLocation::CallData, true);
}

// Compares the two types as if both lay in storage, so that their own locations and flags drop out
// and just the rest of the type decides.
bool sameStorageShape(ArrayType const& _source, ArrayType const& _target)
{
    return *_source.copyForLocation(DataLocation::Storage, true) == *_target.copyForLocation(DataLocation::Storage, true);
}

void copyStructToMemory(CompilerUtils& _utils, CompilerContext& _context, StructType const& _source, StructType const& _target);
void copyArrayToFreshMemory(CompilerUtils& _utils, CompilerContext& _context, ArrayType const& _source, ArrayType const& _target,
                            bool _cleanupNeeded);

// A literal has no value on the stack: its text is known at compile time, so this takes nothing
// and pushes either one word or one memory pointer.
void convertStringLiteral(CompilerUtils& _utils, CompilerContext& _context, StringLiteralType const& _literal,
                          Type const& _targetType)
{
    std::string const& value = _literal.value();
    if (auto const* fixedBytes = dynamic_cast<FixedBytesType const*>(&_targetType))
    {
        internalAssert(value.size() <= 32, "");
        h256 word;
        // Bytes fill the word from its most significant end, as fixed bytes are kept left-aligned.
        // A literal longer than the target is cut and a shorter one is followed by zeros: "abc" to
        // a two-byte type keeps 'a' and 'b'.
        for (size_t i = 0; i < value.size() && i < fixedBytes->numBytes(); ++i)
            word[unsigned(i)] = uint8_t(value[i]);
        _context << u256(word);
    }
    else if (auto const* array = dynamic_cast<ArrayType const*>(&_targetType))
    {
        internalAssert(array->isByteArray(), "");
        // Rounds up to whole words: 33 bytes take 64, 32 take 32, and an empty literal takes 0, so
        // that just the length word is allocated.
        size_t const dataSize = (value.size() + 31) / 32 * 32;
        _context << u256(32 + dataSize);
        _utils.allocateMemory();                                     // mem
        _context << Instruction::DUP1 << u256(value.size());         // mem mem length
        _utils.storeInMemoryDynamic(*TypeProvider::uint256(), true); // mem data
        // This must come before the data is written, as the cleared word also holds the tail of
        // the text. With 130 bytes, dataSize is 160 and the word at data + 128 is zeroed; the copy
        // then fills its first two bytes.
        if (value.size() > 128 && value.size() % 32 != 0)
            // The data is copied exactly: clear its last word so that the padding holds no stale memory.
            _context << u256(0) << Instruction::DUP2 << u256(dataSize - 32) << Instruction::ADD << Instruction::MSTORE;
        _utils.storeStringData(bytesConstRef(value)); // mem
    }
    else
        internalAssert(false, "Invalid conversion from string literal to " + _targetType.toString() + " requested.");
}

// Emits code for one case alone, a copy into memory from another location. In the other permitted
// cases the reference on the stack already serves as the result, and the assertions reject pairs
// for which that would not hold.
void convertArray(CompilerUtils& _utils, CompilerContext& _context, ArrayType const& _source, Type const& _targetType,
                  bool _cleanupNeeded)
{
    internalAssert(_targetType.category() == Type::Category::Array, "");
    auto const& target = dynamic_cast<ArrayType const&>(_targetType);
    switch (target.location())
    {
    case DataLocation::Storage:
        // Copies into storage are made by assignment; a conversion only relabels the reference.
        internalAssert(
            _source.location() == DataLocation::Storage &&
                (target.isPointer() || (_source.isByteArray() && target.isByteArray()) || sameStorageShape(_source, target)),
            "Invalid conversion to storage type.");
        break;
    case DataLocation::CallData:
        internalAssert((_source.isByteArray() && target.isByteArray() && _source.location() == DataLocation::CallData) ||
                           isCallDataPointerTwin(_source, target),
                       "Invalid conversion to calldata type.");
        break;
    case DataLocation::Memory:
        // A memory reference is passed on as it is, so source and result share the same data.
        // _cleanupNeeded does not reach the elements here.
        if (_source.location() == DataLocation::Memory)
            break;
        copyArrayToFreshMemory(_utils, _context, _source, target, _cleanupNeeded);
        break;
    }
}

// Replaces the source reference, which may take several slots, by one pointer to newly allocated
// memory. Each path must leave exactly 2 + s slots above memStart, since the shared pop at the end
// counts on it.
void copyArrayToFreshMemory(CompilerUtils& _utils, CompilerContext& _context, ArrayType const& _source, ArrayType const& _target,
                            bool _cleanupNeeded)
{
    unsigned const s = _source.sizeOnStack();
    ArrayUtils arrayUtils(_context);
    // Stack: sourceRef
    arrayUtils.retrieveLength(_source); // sourceRef length
    // Call-data lengths are bounded by their decoding; a storage length can be anything. Elements of reference type
    // are copied one by one below, each into memory of its own: the bound counts that memory besides their words.
    if (_source.location() == DataLocation::Storage)
        arrayUtils.checkMemorySize(_source, _target.isByteArray() ? 1 : copiedElementSize(*_target.baseType()),
                                   _target.isDynamicallySized() ? 0x20 : 0);
    // One copy of the length is turned into the allocation size, while the other stays for the
    // length word and the loop bound. The size follows the target's layout, since that is what
    // gets written.
    _context << Instruction::DUP1;                 // sourceRef length length
    arrayUtils.convertLengthToSize(_target, true); // sourceRef length size
    if (_target.isDynamicallySized())
        _context << u256(0x20) << Instruction::ADD; // room for the length word
    _utils.allocateMemory();                        // sourceRef length memStart
    _context << Instruction::DUP1;                  // sourceRef length memStart memPos
    // memStart and memPos are equal at this point, so it does not matter which of the two copies
    // goes to the bottom. The buried one becomes the result and the top one advances as a write
    // position.
    _utils.moveIntoStack(2 + s);                    // memStart sourceRef length memPos
    if (_target.isDynamicallySized())
    {
        // Writing the length moves memPos on by one word, so the elements start right behind it.
        // Arrays of fixed size have no length word and start at memStart.
        _context << Instruction::DUP2;
        _utils.storeInMemoryDynamic(*TypeProvider::uint256(), true); // memStart sourceRef length memPos
    }
    TypePointer const& sourceBase = _source.baseType();
    TypePointer const& targetBase = _target.baseType();
    if (targetBase->isValueType())
    {
        internalAssert(sourceBase->isValueType(), "");
        // Counted from the top, memPos, length and the s slots of the reference make up the offset
        // 2 + s. The original reference stays where it is and is dropped at the end.
        _utils.copyToStackTop(2 + s, s);             // memStart sourceRef length memPos sourceRef
        arrayUtils.copyArrayToMemory(_source, true); // memStart sourceRef length memEnd
    }
    else
    {
        // Elements that are references need a conversion each, as memory holds a pointer for them.
        // The index goes below memPos so that the write position stays on top for the store.
        _context << u256(0) << Instruction::SWAP1; // memStart sourceRef length index memPos
        zol::AssemblyItem repeat = _context.newTag();
        zol::AssemblyItem loopEnd = _context.newTag();
        _context << repeat;
        // The first DUP3 fetches the length. It pushes the index down to third place, so the
        // second DUP3 fetches the index, and LT tests index < length. As the test precedes the
        // body, an empty array copies nothing.
        _context << Instruction::DUP3 << Instruction::DUP3 << Instruction::LT << Instruction::ISZERO;
        _context.appendConditionalJumpTo(loopEnd);
        _utils.copyToStackTop(3 + s, s);        // ... index memPos sourceRef
        // The reference copied just before has added s slots, so the index now lies at offset s +
        // 2.
        _utils.copyToStackTop(2 + s, 1);        // ... index memPos sourceRef index
        // No bounds check is requested: the loop condition already keeps the index below the
        // length.
        arrayUtils.accessIndex(_source, false); // ... index memPos elementRef
        if (_source.location() == DataLocation::Storage)
            StorageItem(_context, *sourceBase).retrieveValue(SourceLocation(), true);
        // For nested arrays and structs this comes back into the array or struct copy, which
        // allocates memory for the element and leaves its pointer as the value to store.
        _utils.convertType(*sourceBase, *targetBase, _cleanupNeeded);
        _utils.storeInMemoryDynamic(*targetBase, true); // ... index memPos'
        _context << Instruction::SWAP1 << u256(1) << Instruction::ADD << Instruction::SWAP1;
        _context.appendJumpTo(repeat);
        _context << loopEnd;
        // Dropping memPos leaves the index in the slot where the other branch leaves memEnd, so
        // both branches end at the same stack height.
        _context << Instruction::POP; // memStart sourceRef length index
    }
    _utils.popStackSlots(2 + s); // memStart
}

// Takes one slot and leaves one. Storage to storage and memory to memory keep the reference
// unchanged; storage to memory makes a deep copy.
void convertStruct(CompilerUtils& _utils, CompilerContext& _context, StructType const& _source, Type const& _targetType)
{
    internalAssert(_targetType.category() == Type::Category::Struct, "");
    auto const& target = dynamic_cast<StructType const&>(_targetType);
    internalAssert(_source.location() != DataLocation::CallData && target.location() != DataLocation::CallData, "");
    switch (target.location())
    {
    case DataLocation::Storage:
        internalAssert(target.isPointer() && _source.location() == DataLocation::Storage, "Invalid conversion to storage type.");
        break;
    case DataLocation::Memory:
        if (_source.location() == DataLocation::Memory)
            break;
        internalAssert(_source.location() == DataLocation::Storage, "");
        if (_source.recursive())
        {
            // Inline expansion would never end: the copy calls itself through a shared routine.
            TypePointer source = _source.shared_from_this();
            // The generator captures shared pointers by value, so the types stay alive however
            // long it is kept. The routine's name holds both type identifiers, because the emitted
            // code depends on the source as well as the target.
            TypePointer targetPointer = target.shared_from_this();
            _context.callLowLevelFunction(
                "$convertRecursiveStructStorageToMemory_" + _source.identifier() + "_to_" + target.identifier(), 1, 1,
                [source, targetPointer](CompilerContext& _routineContext)
                {
                    CompilerUtils routineUtils(_routineContext);
                    copyStructToMemory(routineUtils, _routineContext, dynamic_cast<StructType const&>(*source),
                                       dynamic_cast<StructType const&>(*targetPointer));
                });
        }
        else
            copyStructToMemory(_utils, _context, _source, target);
        break;
    case DataLocation::CallData:
        internalAssert(false, "Invalid type conversion target location CallData.");
        break;
    }
}

// Replaces a storage slot number by a pointer to a new memory struct. Members are written in
// declaration order, each store advancing memPos, so the position of a member follows from those
// written before it.
void copyStructToMemory(CompilerUtils& _utils, CompilerContext& _context, StructType const& _source, StructType const& _target)
{
    // Stack: sourceSlot
    _context << _source.memorySize();
    _utils.allocateMemory();                             // sourceSlot memPtr
    _context << Instruction::SWAP1 << Instruction::DUP2; // memPtr sourceSlot memPos
    std::set<std::string> const missing = _source.membersMissingInMemory();
    for (MemberList::Member const& member : _source.members(nullptr))
    {
        // Skipped members take no memory and do not advance memPos. pushZeroValue leaves out
        // members by the same test; the two must stay in step, or structs of one type would have
        // different layouts.
        if (missing.count(member.name) || !member.type->canLiveOutsideStorage())
            continue;
        auto const& [slotOffset, byteOffset] = _source.storageOffsetsOfMember(member.name);
        // DUP3 reaches sourceSlot past the offset just pushed and memPos. The load then finds slot
        // and byte offset on the stack, which it needs because small members can share a slot.
        _context << slotOffset << Instruction::DUP3 << Instruction::ADD << u256(byteOffset);
        StorageItem(_context, *member.type).retrieveValue(SourceLocation(), true); // memPtr sourceSlot memPos value
        TypePointer targetMember = _target.memberType(member.name);
        internalAssert(targetMember, "Member not found in target type.");
        // A member of struct or array type arrives as a storage reference and is copied in depth
        // here, so that a memory pointer gets stored.
        _utils.convertType(*member.type, *targetMember, true);
        _utils.storeInMemoryDynamic(*targetMember, true); // memPtr sourceSlot memPos'
    }
    _context << Instruction::POP << Instruction::POP; // memPtr
}

// Converts components in place, from the deepest to the topmost. Each one is copied to the top,
// converted there and moved back over its source, so that the components above it keep their
// order.
void convertTuple(CompilerUtils& _utils, CompilerContext& _context, TupleType const& _source, Type const& _targetType,
                  bool _cleanupNeeded)
{
    internalAssert(_targetType.category() == Type::Category::Tuple, "");
    auto const& target = dynamic_cast<TupleType const&>(_targetType);
    TypePointers const& sourceComponents = _source.components();
    TypePointers const& targetComponents = target.components();
    // Decides at which end the two lists are matched when their lengths differ. With three
    // sources, a target (x, empty) matches from the left, so x takes the first source; a target
    // (empty, x) matches from the right, so x takes the third. An empty target list matches
    // nothing, and all sources are dropped.
    bool const fillRight = !targetComponents.empty() && (!targetComponents.back() || targetComponents.front());
    // Number of slots from the start of the current source component up to the top of the stack.
    unsigned depth = _source.sizeOnStack();
    for (size_t i = 0; i < sourceComponents.size(); ++i)
    {
        TypePointer const& sourceType = sourceComponents[i];
        TypePointer targetType;
        if (fillRight && i < targetComponents.size())
            targetType = targetComponents[i];
        else if (!fillRight && targetComponents.size() + i >= sourceComponents.size())
            targetType = targetComponents[targetComponents.size() - (sourceComponents.size() - i)];
        // An empty source component has no slots, so depth stays as it is; it can meet no target
        // that wants a value.
        if (!sourceType)
        {
            internalAssert(!targetType, "");
            continue;
        }
        unsigned const sourceSize = sourceType->sizeOnStack();
        // A source without a target gets size 0, which makes the removal loop below drop all its
        // slots.
        unsigned const targetSize = targetType ? targetType->sizeOnStack() : 0;
        if (!targetType || *sourceType != *targetType || _cleanupNeeded)
        {
            if (targetType)
            {
                // A source without slots, such as a string literal, has nothing to copy; the
                // conversion pushes its result by itself.
                if (sourceSize > 0)
                    _utils.copyToStackTop(depth, sourceSize);
                _utils.convertType(*sourceType, *targetType, _cleanupNeeded);
            }
            if (sourceSize > 0 || targetSize > 0)
            {
                // Move the converted copy into the place of the source component.
                for (unsigned j = 0; j < std::min(sourceSize, targetSize); ++j)
                    _context << checkedSwap(depth + targetSize - sourceSize, _context.currentSourceLocation())
                             << Instruction::POP;
                // Each removal shortens the stack above the component's next slot by one.
                for (unsigned j = targetSize; j < sourceSize; ++j)
                {
                    // Starts with the deepest leftover slot. With depth 5, source size 2 and no
                    // target, offsets 4 and then 3 are brought up and popped; a fixed offset of 4
                    // would reach below the component the second time.
                    _utils.moveToStackTop(depth - 1 - (j - targetSize), 1);
                    _context << Instruction::POP;
                }
                // Slots that found no source slot to replace are still on top and are sunk to the
                // bottom of the component, below the part already put in place.
                if (targetSize > sourceSize)
                    _utils.moveIntoStack(depth + targetSize - sourceSize - 1, targetSize - sourceSize);
            }
        }
        // Subtracts the source size even if the component grew or shrank: its converted slots now
        // lie below the next component, which depth is to measure from.
        depth -= sourceSize;
    }
}

} // namespace

// Bits moved past the top are lost in both forms, since MUL works modulo 2^256. The bound keeps
// 2^bits representable in the form without SHL.
void CompilerUtils::leftShiftNumberOnStack(unsigned _bits)
{
    internalAssert(_bits < 256, "");
    if (m_context.orvixVersion().hasBitwiseShifting())
        m_context << u256(_bits) << Instruction::SHL;
    else
        m_context << (u256(1) << _bits) << Instruction::MUL;
}

// An unsigned shift that fills with zeros. DIV divides the top of the stack by the slot below it,
// hence the swap that puts the value above the divisor.
void CompilerUtils::rightShiftNumberOnStack(unsigned _bits)
{
    internalAssert(_bits < 256, "");
    if (m_context.orvixVersion().hasBitwiseShifting())
        m_context << u256(_bits) << Instruction::SHR;
    else
        m_context << (u256(1) << _bits) << Instruction::SWAP1 << Instruction::DIV;
}

// Makes the whole word agree with the type's low bits. SIGNEXTEND takes the index of the byte that
// holds the sign: 0 for 8 bits, 1 for 16. Unsigned types are masked, so 16 bits keep 0xffff. The
// value must be right-aligned.
void CompilerUtils::cleanHigherOrderBits(IntegerType const& _typeOnStack)
{
    if (_typeOnStack.numBits() == 256)
        return;
    if (_typeOnStack.isSigned())
        m_context << u256(_typeOnStack.numBits() / 8 - 1) << Instruction::SIGNEXTEND;
    else
        m_context << lowMask(_typeOnStack.numBits()) << Instruction::AND;
}

// Turns the value on top of the stack into the target type, choosing by the source's category.
// Without _cleanupNeeded, unused bits may stay dirty when the type does not get wider.
// _chopSignBits cuts a signed result to its width, and _asPartOfArgumentDecoding makes a bad enum
// value revert instead of hitting an invalid instruction.
void CompilerUtils::convertType(Type const& _typeOnStack, Type const& _targetType, bool _cleanupNeeded, bool _chopSignBits,
                                bool _asPartOfArgumentDecoding)
{
    if (_typeOnStack == _targetType && !_cleanupNeeded)
        return;
    Type::Category const stackCategory = _typeOnStack.category();
    Type::Category const targetCategory = _targetType.category();
    // Both flags record a duty that a branch below must meet and then clear. The assertions at the
    // end stop compilation if a path emits code without doing so.
    bool enumCheckPending = stackCategory == Type::Category::Enum || targetCategory == Type::Category::Enum;
    auto const* targetInteger = dynamic_cast<IntegerType const*>(&_targetType);
    bool chopPending = _chopSignBits && targetInteger && targetInteger->isSigned();

    switch (stackCategory)
    {
    case Type::Category::FixedBytes:
    {
        auto const& typeOnStack = dynamic_cast<FixedBytesType const&>(_typeOnStack);
        unsigned const m = typeOnStack.numBytes();
        if (targetInteger)
        {
            rightShiftNumberOnStack(256 - 8 * m); // now right-aligned and clean
            // Narrowing is left to the integer rules, with the shifted value seen as unsigned.
            // From 4 bytes to a 16-bit integer, the value is shifted right by 224 and then
            // converted from 32 to 16 bits.
            if (targetInteger->numBits() < 8 * m)
                convertType(*TypeProvider::uint(8 * m), _targetType, _cleanupNeeded, _chopSignBits);
            // Nothing is left to chop: the shift leaves at most 8 * m bits, which fit a target at
            // least that wide, and a narrower target was dealt with by the recursive call.
            chopPending = false;
        }
        else if (targetCategory == Type::Category::FixedPoint)
            unimplementedAssert(false, "Not yet implemented - FixedPointType.");
        else
        {
            internalAssert(targetCategory == Type::Category::FixedBytes, "Invalid type conversion requested.");
            unsigned const n = dynamic_cast<FixedBytesType const&>(_targetType).numBytes();
            // A type of zero bytes has a single value, so the word is replaced by 0. Going from 4
            // to 8 bytes, the mask keeps the top 4 bytes, so that dirt behind them does not become
            // part of the longer value.
            if (m == 0 || n == 0)
                m_context << Instruction::POP << u256(0);
            else if (n > m || _cleanupNeeded)
                // Keep the first min(m, n) bytes.
                m_context << lowMask(256 - 8 * std::min(m, n)) << Instruction::NOT << Instruction::AND;
        }
        break;
    }
    case Type::Category::Enum:
        internalAssert(_targetType == _typeOnStack || targetCategory == Type::Category::Integer, "");
        {
            auto const& enumType = dynamic_cast<EnumType const&>(_typeOnStack);
            internalAssert(enumType.numberOfMembers() > 0, "empty enum should have caused a parser error.");
            // Members count from 0, so the highest valid value is the number of members less one.
            // With three members the code tests value > 2. DUP2 keeps the value itself for the
            // result.
            m_context << u256(enumType.numberOfMembers() - 1) << Instruction::DUP2 << Instruction::GT; // value outOfRange
            if (_asPartOfArgumentDecoding)
                m_context.appendConditionalRevert(false);
            else
                m_context.appendConditionalInvalid();
            enumCheckPending = false;
        }
        break;
    case Type::Category::FixedPoint:
        unimplementedAssert(false, "Not yet implemented - FixedPointType.");
        break;
    case Type::Category::Integer:
    case Type::Category::RationalNumber:
    case Type::Category::Contract:
        if (targetCategory == Type::Category::FixedBytes)
        {
            internalAssert(stackCategory == Type::Category::Integer || stackCategory == Type::Category::RationalNumber,
                           "Invalid conversion to FixedBytesType requested.");
            unsigned const n = dynamic_cast<FixedBytesType const&>(_targetType).numBytes();
            // Dirty bits above the integer's width would land inside the target's bytes. If the
            // integer is at least as wide as the target, the left shift pushes the excess out, and
            // no cleaning is needed.
            if (auto const* integer = dynamic_cast<IntegerType const*>(&_typeOnStack))
                if (integer->numBits() < 8 * n)
                    cleanHigherOrderBits(*integer);
            leftShiftNumberOnStack(256 - 8 * n);
        }
        else if (targetCategory == Type::Category::Enum)
        {
            TypePointer mobile = _typeOnStack.mobileType();
            internalAssert(mobile, "");
            // Cleanup is forced here so that the range check compares the actual number and not
            // leftover high bits.
            convertType(_typeOnStack, *mobile, true);
            auto const& enumType = dynamic_cast<EnumType const&>(_targetType);
            internalAssert(enumType.numberOfMembers() > 0, "empty enum should have caused a parser error.");
            m_context << u256(enumType.numberOfMembers() - 1) << Instruction::DUP2 << Instruction::GT;
            m_context.appendConditionalInvalid();
            enumCheckPending = false;
        }
        else if (targetCategory == Type::Category::FixedPoint)
        {
            internalAssert(stackCategory == Type::Category::Integer || stackCategory == Type::Category::RationalNumber,
                           "Invalid conversion to FixedMxNType requested.");
            unimplementedAssert(false, "Not yet implemented - FixedPointType.");
        }
        else
        {
            internalAssert(targetCategory == Type::Category::Integer || targetCategory == Type::Category::Contract, "");
            // A contract has no integer type of its own, so it takes part as the identity type,
            // here as the target and below as the source.
            IntegerType const& target = targetInteger ? *targetInteger : identityType();
            if (auto const* rational = dynamic_cast<RationalNumberType const*>(&_typeOnStack))
            {
                unimplementedAssert(!rational->isFractional(), "Not yet implemented - FixedPointType.");
                // The constant was pushed in full and has no dirty bits, so just a forced
                // narrowing needs work.
                auto smallest = rational->integerType();
                if (smallest && target.numBits() < smallest->numBits() && _cleanupNeeded)
                    cleanHigherOrderBits(target);
            }
            else
            {
                auto const* integerOnStack = dynamic_cast<IntegerType const*>(&_typeOnStack);
                IntegerType const& source = integerOnStack ? *integerOnStack : identityType();
                // Widening must clean by the source type, since its unused bits become part of the
                // value. Otherwise the target's width decides, and only on request. A signed 8-bit
                // source is sign-extended, so -1 stays -1 in 16 bits.
                if (target.numBits() > source.numBits())
                    cleanHigherOrderBits(source);
                else if (_cleanupNeeded)
                    cleanHigherOrderBits(target);
            }
            // Runs after the widening, so that the sign has filled the target's width. For -1
            // going from 8 to 16 bits, the word is all ones first and 0xffff after the mask.
            if (chopPending)
            {
                // The field of the target holds the value in two's complement, cut to the target's width.
                if (target.numBits() < 256)
                    m_context << lowMask(target.numBits()) << Instruction::AND;
                chopPending = false;
            }
        }
        break;
    case Type::Category::StringLiteral:
        convertStringLiteral(*this, m_context, dynamic_cast<StringLiteralType const&>(_typeOnStack), _targetType);
        break;
    case Type::Category::Array:
        convertArray(*this, m_context, dynamic_cast<ArrayType const&>(_typeOnStack), _targetType, _cleanupNeeded);
        break;
    case Type::Category::Struct:
        convertStruct(*this, m_context, dynamic_cast<StructType const&>(_typeOnStack), _targetType);
        break;
    case Type::Category::Tuple:
        convertTuple(*this, m_context, dynamic_cast<TupleType const&>(_typeOnStack), _targetType, _cleanupNeeded);
        break;
    case Type::Category::Bool:
        internalAssert(_targetType == _typeOnStack, "Invalid conversion for bool.");
        // Two negations turn any non-zero word into 1 and leave 0 as it is: 2 becomes 0 and then
        // 1.
        if (_cleanupNeeded)
            m_context << Instruction::ISZERO << Instruction::ISZERO;
        break;
    default:
        if (stackCategory == Type::Category::Function && targetCategory == Type::Category::Integer)
        {
            internalAssert(targetInteger->isIdentity(), "Function type can only be converted to address.");
            auto const& function = dynamic_cast<FunctionType const&>(_typeOnStack);
            internalAssert(function.kind() == FunctionType::Kind::External, "Only external function type can be converted.");
            // The selector lies above the identity, so one POP leaves just the identity.
            m_context << Instruction::POP; // identity
            break;
        }
        internalAssert(_typeOnStack == _targetType, "Invalid type conversion requested.");
        // The mask is for types right-aligned in their slot: one stored in 8 bytes keeps its low
        // 64 bits.
        if (_cleanupNeeded && _targetType.canBeStored() && _targetType.storageBytes() < 32)
            m_context << lowMask(8 * _targetType.storageBytes()) << Instruction::AND;
        break;
    }

    internalAssert(!enumCheckPending, "enum overflow checking missing.");
    internalAssert(!chopPending, "forgot to chop the sign bits.");
}

// Pushes the default value of a type in as many slots as the type takes. Memory structs and arrays
// of fixed size get new memory filled with the defaults of their parts, so this calls itself
// through the routine below.
void CompilerUtils::pushZeroValue(Type const& _type)
{
    if (auto const* function = dynamic_cast<FunctionType const*>(&_type))
        if (function->kind() == FunctionType::Kind::Internal)
        {
            // A zero internal function is the label of a routine that stops with an invalid
            // instruction, so calling an unset function value fails.
            m_context << m_context.lowLevelFunctionTag("$invalidFunction", 0, 0,
                                                       [](CompilerContext& _context) { _context.appendInvalid(); });
            if (m_context.runtimeContext())
                // Creation code calls the upper half; the runtime half 0 is no jump destination.
                leftShiftNumberOnStack(32);
            return;
        }
    auto const* reference = dynamic_cast<ReferenceType const*>(&_type);
    if (!reference || reference->location() != DataLocation::Memory)
    {
        // Storage and call-data references are all-zero slots, as are values.
        for (unsigned i = 0; i < _type.sizeOnStack(); ++i)
            m_context << u256(0);
        return;
    }
    // A dynamic array starts out empty, so no memory is allocated for it. This also ends the
    // recursion for a struct that holds a dynamic array of itself.
    if (auto const* array = dynamic_cast<ArrayType const*>(&_type); array && array->isDynamicallySized())
    {
        pushZeroPointer();
        return;
    }
    // The generator needs the type beyond this call's reference, so it holds a shared pointer. The
    // type's identifier in the name gives each type its own routine.
    TypePointer type = _type.shared_from_this();
    m_context.callLowLevelFunction("$pushZeroValue_" + _type.identifier(), 0, 1,
                                   [type](CompilerContext& _context)
                                   {
                                       CompilerUtils utils(_context);
                                       u256 size;
                                       if (auto const* structType = dynamic_cast<StructType const*>(type.get()))
                                           size = structType->memorySize();
                                       else if (auto const* arrayType = dynamic_cast<ArrayType const*>(type.get()))
                                           size = arrayType->memorySize();
                                       else
                                           internalAssert(false,
                                                          "Requested initialisation for unknown type: " + type->toString());
                                       // At least one word is allocated, even for a struct without
                                       // memory members or an array of length 0.
                                       _context << std::max(u256(32), size);
                                       utils.allocateMemory();        // mem
                                       _context << Instruction::DUP1; // mem pos
                                       if (auto const* structType = dynamic_cast<StructType const*>(type.get()))
                                       {
                                           std::set<std::string> const missing = structType->membersMissingInMemory();
                                           for (MemberList::Member const& member : structType->members(nullptr))
                                           {
                                               if (missing.count(member.name) || !member.type->canLiveOutsideStorage())
                                                   continue;
                                               // A member that is itself a memory struct or
                                               // fixed-size array gets its own allocation here, and
                                               // the pointer to it is stored.
                                               utils.pushZeroValue(*member.type);              // mem pos zero
                                               utils.storeInMemoryDynamic(*member.type, true); // mem pos'
                                           }
                                       }
                                       else
                                       {
                                           auto const& arrayType = dynamic_cast<ArrayType const&>(*type);
                                           internalAssert(!arrayType.isDynamicallySized(), "");
                                           // With length 0 the position just stays on the stack.
                                           // Either way exactly one slot remains above mem, which
                                           // the final POP removes.
                                           if (arrayType.length() > 0)
                                           {
                                               _context << arrayType.length() << Instruction::SWAP1; // mem length pos
                                               utils.zeroInitialiseMemoryArray(arrayType);           // mem pos'
                                           }
                                       }
                                       _context << Instruction::POP; // mem
                                   });
}

// Packs both slots into one word of 192 used bits: the selector in the low 32 and the identity in
// the 160 above. The left-aligned form moves the whole by 64 bits, so that the unused bits are at
// the low end.
void CompilerUtils::combineExternalFunctionType(bool _leftAligned)
{
    // Stack: identity selector
    m_context << u256(0xffffffff) << Instruction::AND << Instruction::SWAP1; // selector identity
    // The left-aligned form needs no mask: its shifts add up to 96, which pushes everything above
    // the identity's 160 bits out of the word.
    if (!_leftAligned)
        m_context << lowMask(160) << Instruction::AND;
    leftShiftNumberOnStack(32);
    m_context << Instruction::OR; // combined
    if (_leftAligned)
        leftShiftNumberOnStack(64);
}

// The inverse of combineExternalFunctionType; _leftAligned must match the form the word was packed
// in, or both parts are read from the wrong bits.
void CompilerUtils::splitExternalFunctionType(bool _leftAligned)
{
    // Stack: word
    if (_leftAligned)
    {
        m_context << Instruction::DUP1;
        // 96 is the 64 bits of padding plus the 32 of the selector. Just 160 bits remain after the
        // shift, so the identity needs no mask here, while the right-aligned form can have dirt
        // above bit 191.
        rightShiftNumberOnStack(96); // word identity
        m_context << Instruction::SWAP1;
        rightShiftNumberOnStack(64); // identity selectorWord
    }
    else
    {
        m_context << Instruction::DUP1;
        rightShiftNumberOnStack(32);
        m_context << lowMask(160) << Instruction::AND << Instruction::SWAP1; // identity word
    }
    // Common to both forms: the selector now lies in the low 32 bits, with part of the identity
    // above it that must go.
    m_context << u256(0xffffffff) << Instruction::AND; // identity selector
}

// Pushes an internal function as a jump label. If a runtime context exists, the label of the
// current code moves to the upper half, above bit 31, in line with the zero value pushed by
// pushZeroValue.
void CompilerUtils::pushCombinedFunctionEntryLabel(Declaration const& _function, bool _runtimeOnly)
{
    m_context << m_context.functionEntryLabel(_function).pushTag();
    if (CompilerContext* runtime = m_context.runtimeContext())
    {
        leftShiftNumberOnStack(32);
        // The runtime code has a label of its own for the same function, which is put into the 32
        // bits freed by the shift when _runtimeOnly is set. Otherwise that half stays 0.
        if (_runtimeOnly)
            m_context << runtime->functionEntryLabel(_function).toSubAssemblyTag(m_context.runtimeSub()) << Instruction::OR;
    }
}
