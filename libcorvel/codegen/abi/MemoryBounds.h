#pragma once

#include <libcorvel/ast/types/TypesForward.h>

#include <libcore/Common.h>

#include <optional>

namespace dev::corvel
{

// A storage length can be anything, while memory ends at 2^64 bytes. Every path from storage into memory (a copy,
// an encoding by either coder, a packed encoding) first compares the length with the bound that the bytes it takes
// there give, so that a longer array stops with INVALID before a size computed from its length wraps or memory past
// the end is written. A dynamic length inside an element is counted as zero: that array is bounded in turn when it
// is reached.

/// Bytes that a copy of a value of `_type` allocates in memory for an element of an array: its word in the array,
/// and for a reference type the memory it points to, every dynamic array in it empty (its length word alone).
bigint copiedElementSize(Type const& _type);
/// Bytes that the encoding of a value of `_type` takes as an element of an array: for a dynamically encoded type
/// the offset word in the head and the tail, every dynamic array in it empty (its length word alone).
bigint encodedElementSize(Type const& _type);
/// Whether a value of `_type` takes no bytes in the encoding: a static array of no elements, or of values that take
/// none in turn, such as uint[0][3], and a struct of such members.
bool encodesToNoBytes(Type const& _type);
/// The largest length of `_array` whose elements, `_elementSize` bytes each, and `_headerSize` bytes more fit in
/// 2^64 bytes; nothing for a static length that fits or for elements of no bytes, which need no check.
std::optional<u256> memoryLengthBound(ArrayType const& _array, bigint const& _elementSize, unsigned _headerSize);

} // namespace dev::corvel
