#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/Types.h>

#include <algorithm>
#include <unordered_map>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The two forms in which an array's elements reach memory.
enum class Form
{
    Copied,
    Encoded
};

/// Sizes of elements in one form, each struct's worked out once: a struct may hold many members of one struct type,
/// and those of another in turn, so that walking its members afresh would take exponential time.
class ElementSizes
{
public:
    explicit ElementSizes(Form _form)
        : m_form(_form)
    {
    }

    bigint element(Type const& _type)
    {
        if (m_form == Form::Encoded)
            return _type.isDynamicallyEncoded() ? 32 + pointee(_type) : bigint(_type.calldataEncodedSize(true));
        return _type.memoryHeadSize() + (_type.isValueType() ? bigint(0) : pointee(_type));
    }

private:
    /// What a reference points to in memory, or what the offset of a dynamically encoded value points to: the
    /// length word of a dynamic array, the elements of a static array, the members of a struct.
    bigint pointee(Type const& _type)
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

    Form const m_form;
    /// Not iterated, so the order of the addresses never shows.
    std::unordered_map<StructDefinition const*, bigint> m_structs;
};

} // namespace

bigint dev::corvel::copiedElementSize(Type const& _type)
{
    return ElementSizes(Form::Copied).element(_type);
}

bigint dev::corvel::encodedElementSize(Type const& _type)
{
    return ElementSizes(Form::Encoded).element(_type);
}

bool dev::corvel::encodesToNoBytes(Type const& _type)
{
    if (auto const* structType = dynamic_cast<StructType const*>(&_type))
    {
        // A struct reaches itself only through a dynamic array or a mapping, where the walk stops.
        TypePointers const members = structType->memoryMemberTypes();
        return std::all_of(members.begin(), members.end(), [](TypePointer const& _member) { return encodesToNoBytes(*_member); });
    }
    auto const* array = dynamic_cast<ArrayType const*>(&_type);
    return array && !array->isDynamicallySized() && (array->length() == 0 || encodesToNoBytes(*array->baseType()));
}

std::optional<u256> dev::corvel::memoryLengthBound(ArrayType const& _array, bigint const& _elementSize, unsigned _headerSize)
{
    // No size computed from the length can wrap when the elements take no bytes.
    if (_elementSize == 0)
        return std::nullopt;
    u256 const maxLength = u256(((bigint(1) << 64) - _headerSize) / _elementSize);
    if (!_array.isDynamicallySized() && _array.length() <= maxLength)
        return std::nullopt;
    return maxLength;
}
