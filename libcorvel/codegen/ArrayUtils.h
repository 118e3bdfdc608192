#pragma once

#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/Common.h>

namespace dev::corvel
{

class CompilerContext;

/// Emitters for arrays in every location: lengths, element access, copies into memory and storage, clearing and
/// resizing of storage arrays. Holds only the context, so it is built on the spot. In the stack pictures
/// [length] is present only for a dynamically sized call-data array.
class ArrayUtils
{
public:
    explicit ArrayUtils(CompilerContext& _context)
        : m_context(_context)
    {
    }

    /// Copies an array of any location into a storage array.
    /// Stack: src [slen] tgt -> tgt
    void copyArrayToStorage(ArrayType const& _targetType, ArrayType const& _sourceType) const;
    /// Stack: target src [len] -> end
    void copyArrayToMemory(ArrayType const& _sourceType, bool _padToWordBoundaries = true) const;

    /// Whether data of this array that comes from outside must be cleaned element by element: its elements (or
    /// those of its nested static arrays) are value types narrower than a word.
    static bool elementsNeedCleanup(ArrayType const& _arrayType);
    /// Writes the elements of a call-data array, or of a memory array of value types whose data came from outside,
    /// at target, allocating nothing, each cleaned as a single decoded value is (an enum out of range reverts).
    /// Stack: target src [len] -> end
    void copyArrayToMemoryCleaned(ArrayType const& _sourceType) const;
    /// Allocates a cleaned copy of a memory array of value types whose data came from outside, then fills it as
    /// `copyArrayToMemoryCleaned` does. The source is left as it is: encoded data may let values share words, and
    /// each must decode as if it were read alone.
    /// Stack: ref -> copy
    void allocateCleanedCopyOfMemoryArray(ArrayType const& _memoryArray) const;

    /// Stack: ref off ->
    void clearArray(ArrayType const& _type) const;
    /// Stack: ref ->
    void clearDynamicArray(ArrayType const& _type) const;
    /// Executes INVALID, writing nothing, when the array cannot hold the new length.
    /// Stack: ref newlen ->
    void resizeDynamicArray(ArrayType const& _type) const;
    /// Executes INVALID, writing nothing, when the new length cannot be held. Leaves the new length: the new
    /// element's index is one less.
    /// Stack: ref -> newlen
    void incrementDynamicArraySize(ArrayType const& _type) const;
    /// Zeroes the slots from pos up to end, in elements of `_type`, wrapping past the last slot to slot 0 where
    /// end lies below pos: end - pos (modulo 2^256) must be a whole number of elements.
    /// Stack: end pos -> end
    void clearStorageLoop(TypePointer const& _type) const;

    /// Executes INVALID when a dynamic storage array cannot hold `length`: a byte array's long form keeps
    /// 2 * length + 1 in its slot, and the slots of larger elements must fit in storage. Emits nothing where every
    /// length fits.
    /// Stack: length -> length
    void checkStorageLength(ArrayType const& _arrayType) const;
    /// A storage size is in slots and never wraps: a dynamic array's length whose slots would pass 2^256
    /// executes INVALID. Memory and call-data sizes are in bytes.
    /// Stack: length -> size
    void convertLengthToSize(ArrayType const& _arrayType, bool _pad = false) const;
    /// Executes INVALID when `length` elements of `_elementSize` bytes and `_headerSize` bytes more would pass
    /// 2^64 bytes, before any memory size is computed from the length; a static length that fits emits nothing.
    /// Stack: length -> length
    void checkMemorySize(ArrayType const& _arrayType, bigint const& _elementSize, unsigned _headerSize) const;
    /// The reference may lie `_stackDepth` slots below the top.
    /// Stack: ref [length] w1 ... wD -> ref [length] w1 ... wD length
    void retrieveLength(ArrayType const& _arrayType, unsigned _stackDepth = 0) const;
    /// Stack: ref [length] index -> address (memory, call data) or slot off (storage)
    void accessIndex(ArrayType const& _arrayType, bool _doBoundsCheck = true) const;
    /// The element of a storage array given by the first slot of its data (the array's slot for a static array,
    /// its hash for a dynamic one), without a bounds check; a byte array's data is in its long form.
    /// Stack: dref index -> slot off
    void accessStorageData(ArrayType const& _arrayType) const;
    /// Steps a (slot, byte offset) pair by one element of `_byteSize` bytes; the positions count from the top,
    /// 1 being the top word. The stack keeps its shape.
    void incrementByteOffset(unsigned _byteSize, unsigned _byteOffsetPosition, unsigned _storageOffsetPosition) const;

private:
    CompilerContext& m_context;
};

} // namespace dev::corvel
