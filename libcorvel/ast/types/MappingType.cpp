// Mapping types.

#include <libcorvel/ast/types/MappingType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/types/IntegerType.h>
#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

std::string MappingType::richIdentifier() const
{
    return "t_mapping" + identifierList(m_keyType, m_valueType);
}

bool MappingType::operator==(Type const& _other) const
{
    // Must come before the cast, which throws on a reference to a type of another class.
    if (_other.category() != category())
        return false;
    auto const& other = dynamic_cast<MappingType const&>(_other);
    // Compares the types, not the pointers, so separately built mappings can be equal. A mapping
    // as value type leads back here, one level deeper.
    return *other.m_keyType == *m_keyType && *other.m_valueType == *m_valueType;
}

bool MappingType::hasSimpleZeroValueInMemory() const
{
    internalAssert(false, "");
    return false;
}

std::string MappingType::toString(bool _short) const
{
    return "mapping(" + m_keyType->toString(_short) + " => " + m_valueType->toString(_short) + ")";
}

std::string MappingType::canonicalName() const
{
    // Asks both parts for their canonical names, where toString() passes its short flag down
    // instead.
    return "mapping(" + m_keyType->canonicalName() + " => " + m_valueType->canonicalName() + ")";
}

TypePointer MappingType::encodingType() const
{
    return TypeProvider::uint256();
}

TypePointer MappingType::interfaceType(bool _inLibrary) const
{
    // Null tells the caller that a mapping has no interface type outside a library.
    return _inLibrary ? shared_from_this() : nullptr;
}

} // namespace dev::corvel
