// Enum types: an unsigned integer of as few bytes as the values need.

#include <libcorvel/ast/types/EnumType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/DeclarationTypeCache.h>
#include <libcorvel/ast/types/IntegerType.h>
#include <libcorvel/ast/types/TupleType.h>
#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

namespace dev::corvel
{

std::string EnumType::richIdentifier() const
{
    return "t_enum" + parenthesizeUserIdentifier(m_enum.name()) + std::to_string(m_enum.id());
}

bool EnumType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    return _convertTo == *this || _convertTo.category() == Category::Integer;
}

TypePointer EnumType::unaryOperatorResult(Token::Value _operator) const
{
    // The empty tuple stands for an expression without a value, while null means that the operator
    // does not apply.
    if (_operator == Token::Delete)
        return std::make_shared<TupleType>();
    return nullptr;
}

bool EnumType::operator==(Type const& _other) const
{
    return _other.category() == category() && &dynamic_cast<EnumType const&>(_other).m_enum == &m_enum;
}

unsigned EnumType::calldataEncodedSize(bool _padded) const
{
    return encodingType()->calldataEncodedSize(_padded);
}

unsigned EnumType::storageBytes() const
{
    size_t const values = numberOfMembers();
    // Without this case an enum with no values would wrap `values - 1` around to the largest
    // size_t.
    if (values <= 1)
        return 1;
    // The highest value counts, not the number of values: 256 values end at 255 and fit one byte,
    // while 257 need two.
    return bytesRequired(static_cast<uint64_t>(values - 1));
}

std::string EnumType::toString(bool) const
{
    return "enum " + canonicalName();
}

std::string EnumType::canonicalName() const
{
    return m_enum.annotation().canonicalName;
}

TypePointer EnumType::encodingType() const
{
    // The width follows the number of values: 3 values encode as uint8 and 300 as uint16. Adding
    // values can therefore change the type used at the contract's interface.
    return TypeProvider::uint(8 * storageBytes());
}

TypePointer EnumType::interfaceType(bool _inLibrary) const
{
    return _inLibrary ? shared_from_this() : encodingType();
}

size_t EnumType::numberOfMembers() const
{
    return m_enum.members().size();
}

unsigned EnumType::memberValue(ASTString const& _member) const
{
    auto& values = typeCacheOf(m_enum).enumValues;
    // An empty map means that it has not been filled yet. It is kept with the declaration, so all
    // type objects of the same enum share it.
    if (values.empty())
    {
        unsigned index = 0;
        // Values are numbered from zero in declaration order: in `{A, B, C}`, C is 2.
        for (auto const& value : m_enum.members())
            values.emplace(value->name(), index++);
    }
    auto it = values.find(_member);
    internalAssert(it != values.end(), "Requested unknown enum value " + _member);
    return it->second;
}

} // namespace dev::corvel
