/*
 * Answers type questions for a string literal from the bytes it holds: identity, equality, printed
 * form and which byte or string types accept it. One UTF-8 check decides both the printed form and
 * the conversion to string.
 */
#include <libcorvel/ast/Types.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Keccak256.h>
#include <libcore/UTF8.h>

using namespace dev;
using namespace dev::corvel;

StringLiteralType::StringLiteralType(Literal const& _literal)
    : m_value(_literal.value())
{
}

std::string StringLiteralType::richIdentifier() const
{
    // Hashing gives a fixed-length identifier free of the literal's own characters, such as
    // parentheses or commas.
    return "t_stringliteral_" + keccak256(m_value).hex();
}

bool StringLiteralType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    // Three bytes fit bytes3 or wider, but not bytes2.
    if (auto const* fixedBytes = dynamic_cast<FixedBytesType const*>(&_convertTo))
        return fixedBytes->numBytes() >= m_value.size();
    if (auto const* array = dynamic_cast<ArrayType const*>(&_convertTo))
    {
        // A storage pointer needs existing storage to refer to, which a literal does not have.
        if (!array->isByteArray() || (array->dataStoredIn(DataLocation::Storage) && array->isPointer()))
            return false;
        return !array->isString() || isValidUTF8();
    }
    return false;
}

bool StringLiteralType::operator==(Type const& _other) const
{
    auto const* other = dynamic_cast<StringLiteralType const*>(&_other);
    return other && other->m_value == m_value;
}

TypePointer StringLiteralType::mobileType() const
{
    return std::make_shared<ArrayType>(DataLocation::Memory, true);
}

std::string StringLiteralType::toString(bool) const
{
    size_t invalidPosition = 0;
    if (validateUTF8(m_value, invalidPosition))
        return "literal_string \"" + m_value + "\"";
    return "literal_string (contains invalid UTF-8 sequence at position " + std::to_string(invalidPosition) + ")";
}

bool StringLiteralType::isValidUTF8() const
{
    return validateUTF8(m_value);
}
