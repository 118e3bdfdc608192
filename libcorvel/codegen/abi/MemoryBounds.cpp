#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// What a copy of `_type` allocates beyond its own word: nothing for a value type, the length word of an empty
/// dynamic array, and the words of a static array's elements or a struct's members with what they point to.
bigint copiedTailSize(Type const& _type)
{
    if (auto const* array = dynamic_cast<ArrayType const*>(&_type))
        return array->isDynamicallySized() ? bigint(32) : bigint(array->length()) * copiedElementSize(*array->baseType());
    if (auto const* structType = dynamic_cast<StructType const*>(&_type))
    {
        bigint size = 0;
        for (auto const& member : structType->memoryMemberTypes())
            size += copiedElementSize(*member);
        return size;
    }
    return 0;
}

/// The bytes of the encoding of `_type` where it is found (at its offset, for a dynamically encoded type).
bigint encodedSize(Type const& _type)
{
    if (!_type.isDynamicallyEncoded())
        return _type.calldataEncodedSize(true);
    if (auto const* array = dynamic_cast<ArrayType const*>(&_type))
        return array->isDynamicallySized() ? bigint(32) : bigint(array->length()) * encodedElementSize(*array->baseType());
    auto const* structType = dynamic_cast<StructType const*>(&_type);
    internalAssert(structType, "Unknown dynamically encoded type.");
    bigint size = 0;
    for (auto const& member : structType->memoryMemberTypes())
        size += encodedElementSize(*member);
    return size;
}

} // namespace

bigint dev::corvel::copiedElementSize(Type const& _type)
{
    return _type.memoryHeadSize() + copiedTailSize(_type);
}

bigint dev::corvel::encodedElementSize(Type const& _type)
{
    return (_type.isDynamicallyEncoded() ? 32 : 0) + encodedSize(_type);
}

std::optional<u256> dev::corvel::memoryLengthBound(ArrayType const& _array, bigint const& _elementSize, unsigned _headerSize)
{
    internalAssert(_elementSize > 0, "");
    u256 const maxLength = u256(((bigint(1) << 64) - _headerSize) / _elementSize);
    if (!_array.isDynamicallySized() && _array.length() <= maxLength)
        return std::nullopt;
    return maxLength;
}
