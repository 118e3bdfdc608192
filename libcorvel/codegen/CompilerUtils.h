#pragma once

#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/ast/ASTForward.h>
#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/Common.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace dev::corvel
{

/// Emitters for memory, the stack, hashing, the version-1 ABI coder and conversions, over one context. Holds only
/// the reference, so it is built on the spot wherever it is needed.
class CompilerUtils
{
public:
    explicit CompilerUtils(CompilerContext& _context)
        : m_context(_context)
    {
    }

    /// Where the arguments start in call data, after the selector.
    static constexpr uint32_t dataStartOffset = 4;
    /// The word that holds the free-memory pointer.
    static constexpr size_t freeMemoryPointer = 0x40;
    /// A word that is always zero: the empty dynamic memory array.
    static constexpr size_t zeroPointer = 0x60;
    /// The first address the free-memory pointer hands out.
    static constexpr size_t generalPurposeMemoryStart = 0x80;

    // Free-memory pointer

    /// Stack: ->
    void initialiseFreeMemoryPointer();
    /// Stack: -> ptr
    void fetchFreeMemoryPointer();
    /// Stack: ptr ->
    void storeFreeMemoryPointer();
    /// Stack: size -> start
    void allocateMemory();
    /// Frames data written at the free-memory pointer without allocating it. Stack: end -> size start
    void toSizeAfterFreeMemoryPointer();
    /// Stack: -> 0x60
    void pushZeroPointer();

    // Loads and stores

    /// Stack: -> value; returns the bytes read.
    unsigned loadFromMemory(unsigned _offset, Type const& _type, bool _fromCalldata = false, bool _padToWords = false);
    /// Stack: addr -> value, or addr -> value addr' with `_keepUpdatedMemoryOffset`
    void loadFromMemoryDynamic(Type const& _type, bool _fromCalldata = false, bool _padToWords = true,
                               bool _keepUpdatedMemoryOffset = true);
    /// Stack: value ->
    void storeInMemory(unsigned _offset);
    /// Stack: addr value -> addr'
    void storeInMemoryDynamic(Type const& _type, bool _padToWords = true);

    // Version-1 and version-2 ABI coders

    /// Stack: value1 ... valueN mem -> end
    void abiEncode(TypePointers const& _givenTypes, TypePointers const& _targetTypes, bool _encodeAsLibraryTypes = false);
    /// Stack: value1 ... valueN mem -> end
    void packedEncode(TypePointers const& _givenTypes, TypePointers const& _targetTypes, bool _encodeAsLibraryTypes = false);
    /// Writes the values in the ABI layout (or packed) from mem on, without allocating.
    /// Stack: value1 ... valueN mem -> end
    void encodeToMemory(TypePointers const& _givenTypes = {}, TypePointers const& _targetTypes = {},
                        bool _padToWordBoundaries = true, bool _copyDynamicDataInPlace = false,
                        bool _encodeAsLibraryTypes = false);
    /// Stack: value1 ... valueN headStart -> end
    void abiEncodeV2(TypePointers const& _givenTypes, TypePointers const& _targetTypes, bool _encodeAsLibraryTypes = false);
    /// Stack: offset length -> value1 ... valueN
    void abiDecode(TypePointers const& _typeParameters, bool _fromMemory = false, bool _revertOnOutOfBounds = false);
    /// Stack: offset length -> value1 ... valueN
    void abiDecodeV2(TypePointers const& _parameterTypes, bool _fromMemory = false);

    // Memory blocks

    /// Stack: length memptr -> memptr'
    void zeroInitialiseMemoryArray(ArrayType const& _type);
    /// Copies whole words: up to 31 bytes past dst + len take what follows the source. Stack: len dst src ->
    void memoryCopy32();
    /// Stack: len dst src ->
    void memoryCopy();
    /// Stack: memptr ->
    void storeStringData(bytesConstRef _data);

    // Conversions and cleanup

    /// Stack: value -> converted value
    void convertType(Type const& _typeOnStack, Type const& _targetType, bool _cleanupNeeded = false, bool _chopSignBits = false,
                     bool _asPartOfArgumentDecoding = false);
    /// Stack: value -> cleaned value
    void cleanHigherOrderBits(IntegerType const& _typeOnStack);
    /// Stack: value -> value << bits
    void leftShiftNumberOnStack(unsigned _bits);
    /// Stack: value -> value >> bits
    void rightShiftNumberOnStack(unsigned _bits);
    /// Stack: -> zero value (as many slots as the type takes)
    void pushZeroValue(Type const& _type);
    /// Stack: identity selector -> combined
    void combineExternalFunctionType(bool _leftAligned);
    /// Stack: combined -> identity selector
    void splitExternalFunctionType(bool _leftAligned);
    /// In creation code the value also carries the runtime entry unless `_runtimeOnly`. Stack: -> function value
    void pushCombinedFunctionEntryLabel(Declaration const& _function, bool _runtimeOnly = true);

    // Stack moves; depths count the top slot as 1.

    /// Stack: ... variable ... value -> ... value' ...
    void moveToStackVariable(VariableDeclaration const& _variable);
    /// Stack: item ... -> item ... item
    void copyToStackTop(unsigned _stackDepth, unsigned _itemSize);
    /// Stack: item a1 ... aDepth -> a1 ... aDepth item
    void moveToStackTop(unsigned _stackDepth, unsigned _itemSize = 1);
    /// Stack: a1 ... aDepth item -> item a1 ... aDepth
    void moveIntoStack(unsigned _stackDepth, unsigned _itemSize = 1);
    /// Stack: a1 ... aN -> aN a1 ... aN-1
    void rotateStackUp(unsigned _items);
    /// Stack: a1 ... aN -> a2 ... aN a1
    void rotateStackDown(unsigned _items);
    /// Stack: value ->
    void popStackElement(Type const& _type);
    /// Stack: a1 ... aN ->
    void popStackSlots(size_t _amount);

    static unsigned sizeOnStack(TypePointers const& _variableTypes);
    /// The stack slots of a list of variable declarations (held by shared or plain pointer).
    template<class T>
    static unsigned sizeOnStack(std::vector<T> const& _variables);

    // Hashing and reverting

    /// Stack: value -> keccak256(value as one word)
    void computeHashStatic();
    /// Reverts with the selector of "Error(string)" and the message. Stack: message ->
    void revertWithStringData(Type const& _argumentType);

    /// Stack: value -> prepared value (nothing when the type has no ABI size); returns the bytes the store takes.
    unsigned prepareMemoryStore(Type const& _type, bool _padToWords);
    /// Stack: addr -> value; returns the bytes read.
    unsigned loadFromMemoryHelper(Type const& _type, bool _fromCalldata, bool _padToWords);

private:
    CompilerContext& m_context;
};

template<class T>
unsigned CompilerUtils::sizeOnStack(std::vector<T> const& _variables)
{
    unsigned size = 0;
    for (T const& variable : _variables)
        size += variable->annotation().type->sizeOnStack();
    return size;
}

} // namespace dev::corvel
