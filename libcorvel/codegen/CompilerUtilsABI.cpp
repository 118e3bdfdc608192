// The version-1 ABI coder, emitted inline, and the bridges to the version-2 routines.

#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/codegen/ArrayUtils.h>
#include <libcorvel/codegen/StackReach.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/Whiskers.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

constexpr char const* c_encoderStackTooDeep = "Stack too deep, try using fewer variables.";
constexpr char const* c_onlyInV2 = "This type is only supported in the new experimental ABI encoder. Use "
                                   "\"pragma experimental ABIEncoderV2;\" to enable the feature.";

/// Bounds of an array in the version-1 decoder's input, with the size of an element as <item_size>. Their text,
/// blanks included, shows in the source positions of the assembly listings.
constexpr char const* c_memoryArrayBounds = R"({
                            if gt(ptr, 0x100000000) { revert(0, 0) }
                            ptr := add(ptr, base_offset)
                            let array_data_start := add(ptr, 0x20)
                            if gt(array_data_start, input_end) { revert(0, 0) }
                            let array_length := mload(ptr)
                            if or(
                                gt(array_length, 0x100000000),
                                gt(add(array_data_start, mul(array_length, <item_size>)), input_end)
                            ) { revert(0, 0) }
                        })";
constexpr char const* c_calldataArrayBounds = R"({
                            if or(
                                gt(array_length, 0x100000000),
                                gt(add(data_ptr, mul(array_length, <item_size>)), input_end)
                            ) { revert(0, 0) }
                        })";

[[noreturn]] void throwOnlyInV2(CompilerContext& _context)
{
    CORVEL_THROW(CompilerError() << errinfo_sourceLocation(_context.currentSourceLocation()) << errinfo_comment(c_onlyInV2));
}

/// The form in which a value is encoded: mobile, then as seen from a library, then its encoding type.
TypePointer encodingTypeOf(TypePointer const& _type, bool _encodeAsLibraryTypes)
{
    TypePointer type = _type->mobileType();
    if (type)
        type = type->interfaceType(_encodeAsLibraryTypes);
    if (type)
        type = type->encodingType();
    unimplementedAssert(type, "Encoding type \"" + _type->toString() + "\" not yet implemented.");
    return type;
}

/// Bytes per element of an array in the ABI data.
unsigned abiItemSize(ArrayType const& _arrayType)
{
    return _arrayType.isByteArray() ? 1 : _arrayType.baseType()->calldataEncodedSize(true);
}

// The version-1 decoder reads one value at a time. Between values the stack holds the end of the input, the offset
// that the data's own offsets count from and the position of the next head word: inputEnd baseOffset offset. Each
// reader below leaves the decoded value beneath those three, with offset moved past the value's head.

/// A value type, read from its head word and cleaned; an enum out of range reverts.
/// Stack: inputEnd baseOffset offset -> value inputEnd baseOffset next
void decodeValue(CompilerUtils& _utils, CompilerContext& _context, Type const& _type, bool _fromMemory)
{
    internalAssert(!_type.isDynamicallyEncoded(), "Unknown dynamically sized type: " + _type.toString());
    _utils.loadFromMemoryDynamic(_type, !_fromMemory, true, true); // inputEnd baseOffset value next
    if (_fromMemory && _type.category() == Type::Category::Enum)
    {
        // Call-data loads check an enum's range themselves; memory loads do not.
        _context << Instruction::SWAP1;
        _utils.convertType(_type, _type, true, false, true);
        _context << Instruction::SWAP1;
    }
    _utils.moveToStackTop(1, _type.sizeOnStack());
    _utils.moveIntoStack(3, _type.sizeOnStack()); // value inputEnd baseOffset next
}

/// An array of value types in encoded data that lies in memory (return data, constructor arguments). The value
/// points into that data; narrow elements are copied instead, each cleaned.
/// Stack: inputEnd baseOffset offset -> value inputEnd baseOffset next
void decodeMemoryArray(CompilerUtils& _utils, CompilerContext& _context, ArrayType const& _arrayType, bool _revertOnOutOfBounds)
{
    unimplementedAssert(_arrayType.baseType()->isValueType(), "Nested memory arrays not yet implemented here.");
    internalAssert(_arrayType.dataStoredIn(DataLocation::Memory), "");
    if (_arrayType.isDynamicallySized())
    {
        _context << Instruction::DUP1 << Instruction::MLOAD; // inputEnd baseOffset offset ptr
        if (_revertOnOutOfBounds)
            _context.appendInlineAssembly(
                Whiskers(c_memoryArrayBounds)("item_size", std::to_string(abiItemSize(_arrayType))).render(),
                {"input_end", "base_offset", "offset", "ptr"});
        else
        {
            _context << Instruction::DUP3 << Instruction::ADD;
            // Without this bound a length near 2^256 would make the array span all of memory.
            _context.appendInlineAssembly("{ if gt(mload(ptr), 0x100000000) { revert(0, 0) } }", {"ptr"});
        }
        _utils.moveIntoStack(3);                    // ptr inputEnd baseOffset offset
        _context << u256(0x20) << Instruction::ADD; // ptr inputEnd baseOffset next
    }
    else
    {
        // A static array lies in the head itself.
        _utils.moveIntoStack(2); // offset inputEnd baseOffset
        _context << Instruction::DUP3 << u256(_arrayType.calldataEncodedSize(true)) << Instruction::ADD;
    }
    // Stack: ptr inputEnd baseOffset next
    if (ArrayUtils::elementsNeedCleanup(_arrayType))
    {
        _utils.moveToStackTop(3);                                          // inputEnd baseOffset next ptr
        ArrayUtils(_context).allocateCleanedCopyOfMemoryArray(_arrayType); // inputEnd baseOffset next copy
        _utils.moveIntoStack(3);                                           // copy inputEnd baseOffset next
    }
}

/// An array in call data: a call-data array stays where it is, a memory array is copied out of it.
/// Stack: inputEnd baseOffset offset -> value inputEnd baseOffset next
void decodeCalldataArray(CompilerUtils& _utils, CompilerContext& _context, ArrayType const& _arrayType, bool _revertOnOutOfBounds)
{
    TypePointer calldataType = _arrayType.copyForLocation(DataLocation::CallData, false);
    if (_arrayType.isDynamicallySized())
    {
        _utils.loadFromMemoryDynamic(*TypeProvider::uint256(), true, true, true); // inputEnd baseOffset dataOffset next
        _context << Instruction::SWAP1;                                           // inputEnd baseOffset next dataOffset
        if (_revertOnOutOfBounds)
            _context.appendInlineAssembly("{ if gt(data_offset, 0x100000000) { revert(0, 0) } }", {"data_offset"});
        _context << Instruction::DUP3 << Instruction::ADD; // inputEnd baseOffset next arrayHeadPtr
        if (_revertOnOutOfBounds)
            _context.appendInlineAssembly("{ if gt(add(array_head_ptr, 0x20), input_end) { revert(0, 0) } }",
                                          {"input_end", "base_offset", "next_ptr", "array_head_ptr"});
        _utils.loadFromMemoryDynamic(*TypeProvider::uint256(), true, true, true); // ... next length dataPtr
        _context << Instruction::SWAP2;                                           // ... dataPtr length next
        if (_revertOnOutOfBounds)
            _context.appendInlineAssembly(
                Whiskers(c_calldataArrayBounds)("item_size", std::to_string(abiItemSize(_arrayType))).render(),
                {"input_end", "base_offset", "data_ptr", "array_length", "next_ptr"});
        else
            // Without this bound a huge length would wrap the memory allocation of the copy.
            _context.appendInlineAssembly("{ if gt(array_length, 0x100000000) { revert(0, 0) } }", {"array_length", "next_ptr"});
    }
    else
        // A static array lies in the head itself.
        _context << Instruction::DUP1 << u256(calldataType->calldataEncodedSize(true)) << Instruction::ADD;
    // Stack: inputEnd baseOffset value next
    if (_arrayType.location() == DataLocation::Memory)
    {
        _utils.moveIntoStack(calldataType->sizeOnStack());
        _utils.convertType(*calldataType, _arrayType, false, false, true);
        _utils.moveToStackTop(_arrayType.sizeOnStack());
    }
    unsigned const valueSize =
        _arrayType.location() == DataLocation::Memory ? _arrayType.sizeOnStack() : calldataType->sizeOnStack();
    _utils.moveToStackTop(2 + valueSize);
    _context << Instruction::SWAP1;
    _utils.moveToStackTop(2 + valueSize);
    _context << Instruction::SWAP1; // value inputEnd baseOffset next
}

} // namespace

void CompilerUtils::abiEncode(TypePointers const& _givenTypes, TypePointers const& _targetTypes, bool _encodeAsLibraryTypes)
{
    encodeToMemory(_givenTypes, _targetTypes, true, false, _encodeAsLibraryTypes);
}

void CompilerUtils::packedEncode(TypePointers const& _givenTypes, TypePointers const& _targetTypes, bool _encodeAsLibraryTypes)
{
    encodeToMemory(_givenTypes, _targetTypes, false, true, _encodeAsLibraryTypes);
}

void CompilerUtils::encodeToMemory(TypePointers const& _givenTypes, TypePointers const& _targetTypes, bool _padToWordBoundaries,
                                   bool _copyDynamicDataInPlace, bool _encodeAsLibraryTypes)
{
    // Stack: x1 ... xn mem
    TypePointers targetTypes = _targetTypes.empty() ? _givenTypes : _targetTypes;
    internalAssert(targetTypes.size() == _givenTypes.size(), "");
    bool const standardLayout = _padToWordBoundaries && !_copyDynamicDataInPlace;
    bool const v2 = standardLayout && m_context.experimentalFeatureActive(ExperimentalFeature::ABIEncoderV2);
    for (TypePointer& type : targetTypes)
    {
        TypePointer encoding = encodingTypeOf(type, _encodeAsLibraryTypes);
        if (encoding->category() == Type::Category::Struct && !v2)
        {
            // Packed encoding has no form for structs; the version-1 layout has none either.
            unimplementedAssert(standardLayout, "Encoding type \"" + type->toString() + "\" not yet implemented.");
            throwOnlyInV2(m_context);
        }
        type = encoding;
    }

    if (_givenTypes.empty())
        return;
    if (v2)
    {
        unsigned const heightBefore = m_context.stackHeight();
        abiEncodeV2(_givenTypes, targetTypes, _encodeAsLibraryTypes);
        internalAssert(int(heightBefore) - int(m_context.stackHeight()) == int(sizeOnStack(_givenTypes)), "");
        return;
    }

    m_context << Instruction::DUP1; // x1 ... xn memStart end
    unsigned const argSize = sizeOnStack(_givenTypes);
    unsigned stackPos = 0;
    unsigned dynPointers = 0;
    ArrayUtils arrayUtils(m_context);
    SourceLocation const location = m_context.currentSourceLocation();

    // Heads: static values in place, an address below `end` for each dynamic one.
    for (size_t i = 0; i < _givenTypes.size(); ++i)
    {
        TypePointer const& given = _givenTypes[i];
        TypePointer const& target = targetTypes[i];
        internalAssert(target, "Externalable type expected.");
        if (target->isDynamicallySized() && !_copyDynamicDataInPlace)
        {
            m_context << Instruction::DUP1 << u256(32) << Instruction::ADD; // ... memStart h1 ... hk end
            ++dynPointers;
            if (argSize + dynPointers >= 16)
                throwStackTooDeep(location, c_encoderStackTooDeep);
        }
        else
        {
            copyToStackTop(argSize - stackPos + dynPointers + 2, given->sizeOnStack()); // ... end value
            TypePointer type = target;
            if (given->dataStoredIn(DataLocation::Storage) && target->isValueType())
            {
                // A storage reference handed to a library is its slot.
                internalAssert(_encodeAsLibraryTypes, "");
                internalAssert(given->sizeOnStack() == 1, "");
            }
            else if (given->dataStoredIn(DataLocation::Storage) || given->dataStoredIn(DataLocation::CallData) ||
                     given->category() == Type::Category::StringLiteral || given->category() == Type::Category::Function)
                type = given;
            else
                convertType(*given, *target, true);
            if (auto const* arrayType = dynamic_cast<ArrayType const*>(type.get()))
                arrayUtils.copyArrayToMemory(*arrayType, _padToWordBoundaries);
            else
                storeInMemoryDynamic(*type, _padToWordBoundaries); // ... end'
        }
        stackPos += given->sizeOnStack();
    }

    // Tails, in order, each with its offset written into its head slot.
    stackPos = 0;
    unsigned thisDynPointer = 0;
    for (size_t i = 0; i < _givenTypes.size(); ++i)
    {
        TypePointer const& given = _givenTypes[i];
        TypePointer const& target = targetTypes[i];
        if (target->isDynamicallySized() && !_copyDynamicDataInPlace)
        {
            m_context << checkedDup(2 + dynPointers, location) << Instruction::DUP2 << Instruction::SUB; // ... end offset
            m_context << checkedDup(2 + dynPointers - thisDynPointer, location) << Instruction::MSTORE;  // ... end
            if (auto const* literal = dynamic_cast<StringLiteralType const*>(given.get()))
            {
                m_context << u256(literal->value().size());
                storeInMemoryDynamic(*TypeProvider::uint256(), true); // ... end'
                storeInMemoryDynamic(*given, _padToWordBoundaries);
            }
            else
            {
                auto const* arrayType = dynamic_cast<ArrayType const*>(given.get());
                internalAssert(arrayType, "Unknown dynamic type.");
                unsigned const arraySize = arrayType->sizeOnStack();
                copyToStackTop(argSize - stackPos + dynPointers + 2, arraySize);       // ... end ref
                m_context << checkedDup(1 + arraySize, location);                      // ... end ref end
                arrayUtils.retrieveLength(*arrayType, 1);                              // ... end ref end length
                storeInMemoryDynamic(*TypeProvider::uint256(), true);                  // ... end ref end'
                m_context << checkedSwap(arraySize + 1, location) << Instruction::POP; // ... end' ref
                arrayUtils.copyArrayToMemory(*arrayType, _padToWordBoundaries);        // ... end''
            }
            ++thisDynPointer;
        }
        stackPos += given->sizeOnStack();
    }

    // end takes the place of x1; everything above it goes.
    m_context << checkedSwap(argSize + dynPointers + 1, location);
    popStackSlots(argSize + dynPointers + 1); // end
}

void CompilerUtils::abiEncodeV2(TypePointers const& _givenTypes, TypePointers const& _targetTypes, bool _encodeAsLibraryTypes)
{
    // Stack: x1 ... xn headStart
    zol::AssemblyItem ret = m_context.pushNewTag();
    moveIntoStack(sizeOnStack(_givenTypes) + 1); // ret x1 ... xn headStart
    std::string name = m_context.abiFunctions().tupleEncoder(_givenTypes, _targetTypes, _encodeAsLibraryTypes);
    m_context.appendJumpTo(m_context.routineTag(name));
    m_context.adjustStackOffset(-int(sizeOnStack(_givenTypes)) - 1);
    m_context << ret; // end
}

void CompilerUtils::abiDecodeV2(TypePointers const& _parameterTypes, bool _fromMemory)
{
    // Stack: offset length
    zol::AssemblyItem ret = m_context.pushNewTag();
    moveIntoStack(2);                                                         // ret offset length
    m_context << Instruction::DUP2 << Instruction::ADD << Instruction::SWAP1; // ret end start
    std::string name = m_context.abiFunctions().tupleDecoder(_parameterTypes, _fromMemory);
    m_context.appendJumpTo(m_context.routineTag(name));
    m_context.adjustStackOffset(int(sizeOnStack(_parameterTypes)) - 3);
    m_context << ret; // x1 ... xn
}

void CompilerUtils::abiDecode(TypePointers const& _typeParameters, bool _fromMemory, bool _revertOnOutOfBounds)
{
    // Stack: offset length
    if (m_context.experimentalFeatureActive(ExperimentalFeature::ABIEncoderV2))
    {
        unsigned const heightBefore = m_context.stackHeight();
        abiDecodeV2(_typeParameters, _fromMemory);
        internalAssert(int(m_context.stackHeight()) - int(heightBefore) == int(sizeOnStack(_typeParameters)) - 2, "");
        return;
    }

    if (_revertOnOutOfBounds)
    {
        size_t encodedSize = 0;
        for (TypePointer const& type : _typeParameters)
        {
            TypePointer decoding = type->decodingType();
            unimplementedAssert(decoding, "No decoding type found.");
            encodedSize += decoding->isDynamicallyEncoded() ? 32 : decoding->calldataEncodedSize(true);
        }
        m_context.appendInlineAssembly("{ if lt(len, " + std::to_string(encodedSize) + ") { revert(0, 0) } }", {"len"});
    }

    m_context << Instruction::DUP2 << Instruction::ADD << Instruction::SWAP1 << Instruction::DUP1;
    // Stack: inputEnd baseOffset offset
    for (TypePointer const& parameterType : _typeParameters)
    {
        // An enum is read as itself, so that its range check reverts.
        TypePointer type = parameterType->category() == Type::Category::Enum ? parameterType : parameterType->decodingType();
        unimplementedAssert(type, "No decoding type found.");
        if (type->category() == Type::Category::Struct)
            throwOnlyInV2(m_context);
        auto const* arrayType = dynamic_cast<ArrayType const*>(type.get());
        if (!arrayType)
            decodeValue(*this, m_context, *type, _fromMemory);
        else
        {
            unimplementedAssert(!arrayType->baseType()->isDynamicallyEncoded(), "Nested arrays not yet implemented.");
            if (_fromMemory)
                decodeMemoryArray(*this, m_context, *arrayType, _revertOnOutOfBounds);
            else
                decodeCalldataArray(*this, m_context, *arrayType, _revertOnOutOfBounds);
        }
    }
    popStackSlots(3);
}
