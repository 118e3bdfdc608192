// Deleting, resizing and growing storage arrays, and zeroing ranges of storage slots.

#include <libcorvel/codegen/ArrayUtils.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/LValue.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/Whiskers.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// 2^255 - 1, the largest length of a byte array: a length passes it exactly when its top bit is set, which a
/// signed comparison with 0 finds without a 32-byte constant.
u256 const c_belowSignBit = (u256(1) << 255) - 1;

std::shared_ptr<ArrayType const> sharedArray(ArrayType const& _type)
{
    return std::dynamic_pointer_cast<ArrayType const>(_type.shared_from_this());
}

/// Byte arrays and packed elements are cleared in whole slots.
TypePointer clearingElementType(ArrayType const& _type)
{
    if (_type.isByteArray() || _type.baseType()->storageBytes() < 32)
        return TypeProvider::uint256();
    return _type.baseType();
}

/// The largest length a dynamic storage array can hold. A byte array's long form keeps 2 * length + 1 in its
/// slot; an element of several slots must leave the array's size in slots below 2^256. Every other length fits.
u256 maxStorageLength(ArrayType const& _type)
{
    if (_type.isByteArray())
        return c_belowSignBit;
    if (_type.baseType()->storageSize() > 1)
        return ~u256(0) / _type.baseType()->storageSize();
    return ~u256(0);
}

void assertDynamicStorage(ArrayType const& _type)
{
    internalAssert(_type.location() == DataLocation::Storage, "Array is not in storage.");
    internalAssert(_type.isDynamicallySized(), "Array is not dynamically sized.");
}

void assertPackedValueElements(ArrayType const& _type)
{
    if (!_type.isByteArray() && _type.baseType()->storageBytes() < 32)
        internalAssert(_type.baseType()->isValueType(), "Invalid storage size for non-value type.");
}

/// Routine body. Stack: ref off ->
void clearArrayBody(CompilerContext& _context, ArrayType const& _type)
{
    unsigned const startHeight = _context.stackHeight();
    internalAssert(_type.location() == DataLocation::Storage, "Array is not in storage.");
    Type const& element = *_type.baseType();
    if (element.storageBytes() < 32)
    {
        internalAssert(element.isValueType(), "Invalid storage size for non-value type.");
        internalAssert(element.storageSize() <= 1, "Invalid storage size for type.");
    }
    if (element.isValueType())
        internalAssert(element.storageSize() <= 1, "Invalid size for value type.");

    ArrayUtils arrays(_context);
    _context << Instruction::POP; // ref
    if (_type.isDynamicallySized())
        arrays.clearDynamicArray(_type);
    else if (_type.length() == 0 || element.category() == Type::Category::Mapping)
        _context << Instruction::POP;
    else if (element.isValueType() && _type.storageSize() <= 5)
    {
        for (u256 slot = 1; slot < _type.storageSize(); ++slot)
            _context << u256(0) << Instruction::DUP2 << Instruction::SSTORE << u256(1) << Instruction::ADD;
        _context << u256(0) << Instruction::SWAP1 << Instruction::SSTORE;
    }
    else if (!element.isValueType() && _type.length() <= 4)
    {
        internalAssert(element.storageBytes() >= 32, "Invalid storage size.");
        StorageItem item(_context, element);
        for (u256 i = 1; i < _type.length(); ++i)
        {
            _context << u256(0);
            item.setToZero(SourceLocation(), false);
            _context << Instruction::POP << element.storageSize() << Instruction::ADD;
        }
        _context << u256(0);
        item.setToZero(SourceLocation(), true);
    }
    else
    {
        _context << Instruction::DUP1 << _type.length();
        arrays.convertLengthToSize(_type);
        _context << Instruction::ADD << Instruction::SWAP1; // end ref
        arrays.clearStorageLoop(element.storageBytes() < 32 ? TypePointer(TypeProvider::uint256()) : _type.baseType());
        _context << Instruction::POP;
    }
    internalAssert(_context.stackHeight() == startHeight - 2, "");
}

/// Routine body. Stack: ref newlen ->
void resizeDynamicArrayBody(CompilerContext& _context, ArrayType const& _type)
{
    assertDynamicStorage(_type);
    assertPackedValueElements(_type);
    ArrayUtils arrays(_context);
    CompilerUtils utils(_context);
    unsigned const startHeight = _context.stackHeight();
    zol::AssemblyItem resizeEnd = _context.newTag();

    arrays.checkStorageLength(_type);
    arrays.retrieveLength(_type, 1); // ref newlen oldlen
    if (_type.isByteArray())
    {
        zol::AssemblyItem regular = _context.newTag();
        _context << Instruction::DUP3 << Instruction::SLOAD; // ref newlen oldlen word
        _context << Instruction::DUP2 << u256(31) << Instruction::LT;
        zol::AssemblyItem oldLong = _context.appendConditionalJump();
        _context << Instruction::DUP3 << u256(31) << Instruction::LT;
        zol::AssemblyItem newLong = _context.appendConditionalJump();

        // Short to short: keep the first newlen bytes; f = 2^(256 - 8 newlen) wraps to 0 for newlen 0, and the
        // division by zero then clears the word.
        zol::AssemblyItem shortStore = _context.newTag();
        _context << shortStore;
        _context << Instruction::DUP3 << u256(8) << Instruction::MUL << u256(0x100) << Instruction::SUB << u256(2)
                 << Instruction::EXP; // ref newlen oldlen word f
        _context << Instruction::DUP1 << Instruction::SWAP2 << Instruction::DIV << Instruction::MUL;
        _context << Instruction::DUP3 << Instruction::DUP1 << Instruction::ADD << Instruction::OR;
        _context << Instruction::DUP4 << Instruction::SSTORE; // ref newlen oldlen
        _context.appendJumpTo(resizeEnd);
        _context.adjustStackOffset(1);

        // Short to long: the data become the first data word.
        _context << newLong;
        _context << u256(0xff) << Instruction::NOT << Instruction::AND;
        _context << Instruction::DUP4;
        utils.computeHashStatic();
        _context << Instruction::SSTORE;
        _context << Instruction::DUP2 << Instruction::DUP1 << Instruction::ADD << u256(1) << Instruction::ADD;
        _context << Instruction::DUP4 << Instruction::SSTORE; // ref newlen oldlen
        _context.appendJumpTo(resizeEnd);
        _context.adjustStackOffset(1);

        _context << oldLong; // ref newlen oldlen word
        _context << Instruction::DUP3 << u256(31) << Instruction::LT;
        _context.appendConditionalJumpTo(regular);

        // Long to short: the first data word moves into the slot, the data area is cleared.
        _context << Instruction::POP << Instruction::DUP3;
        utils.computeHashStatic();
        _context << Instruction::DUP1 << Instruction::SLOAD << Instruction::SWAP1; // ref newlen oldlen first dpos
        _context << Instruction::DUP3;
        arrays.convertLengthToSize(_type);
        _context << Instruction::DUP2 << Instruction::ADD << Instruction::SWAP1; // ref newlen oldlen first dend dpos
        arrays.clearStorageLoop(TypeProvider::uint256());
        _context << Instruction::POP; // ref newlen oldlen first
        _context.appendJumpTo(shortStore);

        _context << regular << Instruction::POP; // ref newlen oldlen
    }

    _context << Instruction::DUP2;
    if (_type.isByteArray())
        _context << Instruction::DUP1 << Instruction::ADD << u256(1) << Instruction::ADD;
    _context << Instruction::DUP4 << Instruction::SSTORE;

    _context << Instruction::DUP2 << Instruction::DUP2 << Instruction::GT << Instruction::ISZERO;
    _context.appendConditionalJumpTo(resizeEnd);

    // Shrinking. Growing later reads whatever the last slot still holds past the new length, so that rest is
    // zeroed here, before the whole slots after it.
    bool const packed = !_type.isByteArray() && _type.baseType()->storageBytes() <= 16;
    if (packed || _type.isByteArray())
    {
        _context << Instruction::DUP3;
        utils.computeHashStatic(); // ref newlen oldlen data
        if (packed)
        {
            unsigned const bytes = _type.baseType()->storageBytes();
            unsigned const perSlot = 32 / bytes;
            _context << Instruction::DUP3 << u256(perSlot) << Instruction::SWAP1 << Instruction::DIV << Instruction::ADD;
            // Keep the low (newlen mod k) * b bytes.
            _context << u256(perSlot) << Instruction::DUP4 << Instruction::MOD << u256(8 * bytes) << Instruction::MUL;
            _context << u256(2) << Instruction::EXP << u256(1) << Instruction::SWAP1 << Instruction::SUB;
        }
        else
        {
            _context << Instruction::DUP3 << u256(32) << Instruction::SWAP1 << Instruction::DIV << Instruction::ADD;
            // Keep the high (newlen mod 32) bytes.
            _context << u256(32) << Instruction::DUP4 << Instruction::MOD << u256(32) << Instruction::SUB << u256(8)
                     << Instruction::MUL;
            _context << u256(2) << Instruction::EXP << u256(1) << Instruction::SWAP1 << Instruction::SUB << Instruction::NOT;
        } // ref newlen oldlen slot mask
        _context << Instruction::DUP2 << Instruction::SLOAD << Instruction::AND << Instruction::SWAP1 << Instruction::SSTORE;
    }
    arrays.convertLengthToSize(_type);
    _context << Instruction::DUP2;
    arrays.convertLengthToSize(_type); // ref newlen oldsize newsize
    _context << Instruction::DUP4;
    utils.computeHashStatic();
    _context << Instruction::SWAP2 << Instruction::DUP3 << Instruction::ADD;
    _context << Instruction::SWAP2 << Instruction::ADD; // ref newlen dend dstart
    arrays.clearStorageLoop(clearingElementType(_type));

    _context << resizeEnd;
    utils.popStackSlots(3);
    internalAssert(_context.stackHeight() == startHeight - 2, "");
}

/// Routine body. Stack: end pos -> end
void clearStorageLoopBody(CompilerContext& _context, Type const& _type)
{
    unsigned const startHeight = _context.stackHeight();
    if (_type.category() == Type::Category::Mapping)
    {
        _context << Instruction::POP;
        return;
    }
    // The loop is a subroutine of its own, entered by a jump and left through the pushed return tag.
    zol::AssemblyItem returnTag = _context.pushNewTag();
    _context << Instruction::SWAP2 << Instruction::SWAP1; // ret end pos
    _context << _context.appendJumpToNew();
    zol::AssemblyItem loopHead = _context.newTag();
    _context << loopHead;
    // Equality, not order: a range that ends past the last slot carries on from slot 0.
    _context << Instruction::DUP1 << Instruction::DUP3 << Instruction::EQ;
    zol::AssemblyItem loopExit = _context.appendConditionalJump();
    _context << u256(0);
    StorageItem(_context, _type).setToZero(SourceLocation(), false);
    _context << Instruction::POP << _type.storageSize() << Instruction::ADD;
    _context.appendJumpTo(loopHead);
    _context << loopExit;
    _context << Instruction::POP << Instruction::SWAP1 << Instruction::JUMP;
    _context << returnTag; // end
    internalAssert(_context.stackHeight() == startHeight - 1, "");
}

} // namespace

void ArrayUtils::clearArray(ArrayType const& _type) const
{
    auto type = sharedArray(_type);
    m_context.callLowLevelFunction("$clearArray_" + _type.identifier(), 2, 0,
                                   [type](CompilerContext& _context) { clearArrayBody(_context, *type); });
}

void ArrayUtils::clearDynamicArray(ArrayType const& _type) const
{
    assertDynamicStorage(_type);
    retrieveLength(_type);                                            // ref oldlen
    m_context << u256(0) << Instruction::DUP3 << Instruction::SSTORE; // also the whole slot of a short byte array
    zol::AssemblyItem endTag = m_context.newTag();
    if (_type.isByteArray())
    {
        m_context << Instruction::DUP1 << u256(31) << Instruction::LT;
        zol::AssemblyItem longForm = m_context.appendConditionalJump();
        m_context << Instruction::POP;
        m_context.appendJumpTo(endTag);
        m_context.adjustStackOffset(1);
        m_context << longForm;
    }
    convertLengthToSize(_type); // ref oldsize
    m_context << Instruction::SWAP1;
    CompilerUtils(m_context).computeHashStatic();
    m_context << Instruction::SWAP1 << Instruction::DUP2 << Instruction::ADD << Instruction::SWAP1; // dend dpos
    clearStorageLoop(clearingElementType(_type));                                                   // dend
    m_context << endTag << Instruction::POP;
}

void ArrayUtils::resizeDynamicArray(ArrayType const& _type) const
{
    auto type = sharedArray(_type);
    m_context.callLowLevelFunction("$resizeDynamicArray_" + _type.identifier(), 2, 0,
                                   [type](CompilerContext& _context) { resizeDynamicArrayBody(_context, *type); });
}

void ArrayUtils::checkStorageLength(ArrayType const& _arrayType) const
{
    assertDynamicStorage(_arrayType);
    u256 const maxLength = maxStorageLength(_arrayType);
    if (maxLength == ~u256(0))
        return;
    if (maxLength == c_belowSignBit)
        m_context << u256(0) << Instruction::DUP2 << Instruction::SLT; // length tooLong
    else
        m_context << Instruction::DUP1 << maxLength << Instruction::LT; // length tooLong
    m_context.appendConditionalInvalid();
}

void ArrayUtils::incrementDynamicArraySize(ArrayType const& _type) const
{
    assertDynamicStorage(_type);
    assertPackedValueElements(_type);
    if (_type.isByteArray())
        // Adding 2 raises the encoded length by one in both forms; a long-form slot is odd, so its low six bits
        // are never 62, the short length 31. The largest length fills a long-form slot with ones and cannot grow.
        m_context.appendInlineAssembly(R"({
    let data := sload(ref)
    if iszero(not(data)) { invalid() }
    let shifted_length := and(data, 63)
    switch shifted_length
    case 62 {
        mstore(0, ref)
        let data_area := keccak256(0, 0x20)
        sstore(data_area, and(data, not(0xff)))
        sstore(ref, 65)
        ref := 32
    }
    default {
        sstore(ref, add(data, 2))
        if iszero(and(data, 1)) { data := shifted_length }
        ref := add(div(data, 2), 1)
    }
})",
                                       {"ref"});
    else
    {
        // An array already at its largest length cannot grow, which also keeps the new length from wrapping.
        u256 const maxLength = maxStorageLength(_type);
        std::string const atLargest =
            maxLength == ~u256(0) ? "iszero(not(length))" : "iszero(lt(length, " + toCompactHexWithPrefix(maxLength) + "))";
        m_context.appendInlineAssembly(Whiskers(R"({
    let length := sload(ref)
    if <atLargest> { invalid() }
    let new_length := add(length, 1)
    sstore(ref, new_length)
    ref := new_length
})")("atLargest", atLargest)
                                           .render(),
                                       {"ref"});
    }
}

void ArrayUtils::clearStorageLoop(TypePointer const& _type) const
{
    m_context.callLowLevelFunction("$clearStorageLoop_" + _type->identifier(), 2, 1,
                                   [_type](CompilerContext& _context) { clearStorageLoopBody(_context, *_type); });
}
