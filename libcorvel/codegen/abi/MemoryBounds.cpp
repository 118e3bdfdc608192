#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <unordered_map>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Sizes of elements in one of the two forms, each struct's worked out once: a struct may hold many members of one
/// struct type, and those of another in turn, so that walking its members afresh would take exponential time.
class ElementSizes
{
public:
    explicit ElementSizes(bool _encoded)
        : m_encoded(_encoded)
    {
    }

    /// Copied: the element's word and what a copy allocates for it beyond that (nothing for a value type, the length
    /// word of an empty dynamic array, the words of a static array's elements or a struct's members with what they
    /// point to). Encoded: for a dynamically encoded element the offset word and its encoding where it is found
    /// (the length word of an empty dynamic array, the elements of a static array or the members of a struct), for
    /// any other element its static size.
    bigint element(Type const& _type)
    {
        if (m_encoded)
            return _type.isDynamicallyEncoded() ? 32 + dynamicData(_type) : bigint(_type.calldataEncodedSize(true));
        return _type.memoryHeadSize() + (_type.isValueType() ? bigint(0) : dynamicData(_type));
    }

private:
    /// What a reference points to in memory, or what the offset of a dynamically encoded value points to.
    bigint dynamicData(Type const& _type)
    {
        if (auto const* array = dynamic_cast<ArrayType const*>(&_type))
            return array->isDynamicallySized() ? bigint(32) : bigint(array->length()) * element(*array->baseType());
        auto const* structType = dynamic_cast<StructType const*>(&_type);
        if (!structType)
            return 0;
        // A struct reaches itself only through a dynamic array, where the walk stops.
        StructDefinition const* definition = &structType->structDefinition();
        if (auto known = m_structs.find(definition); known != m_structs.end())
            return known->second;
        bigint size = 0;
        for (auto const& member : structType->memoryMemberTypes())
            size += element(*member);
        m_structs[definition] = size;
        return size;
    }

    bool m_encoded;
    /// Not iterated, so the order of the addresses never shows.
    std::unordered_map<StructDefinition const*, bigint> m_structs;
};

} // namespace

bigint dev::corvel::copiedElementSize(Type const& _type)
{
    return ElementSizes(false).element(_type);
}

bigint dev::corvel::encodedElementSize(Type const& _type)
{
    return ElementSizes(true).element(_type);
}

std::optional<u256> dev::corvel::memoryLengthBound(ArrayType const& _array, bigint const& _elementSize, unsigned _headerSize)
{
    internalAssert(_elementSize > 0, "");
    u256 const maxLength = u256(((bigint(1) << 64) - _headerSize) / _elementSize);
    if (!_array.isDynamicallySized() && _array.length() <= maxLength)
        return std::nullopt;
    return maxLength;
}
