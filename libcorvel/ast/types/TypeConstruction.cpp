#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

TypePointer Type::fromElementaryTypeName(ElementaryTypeNameToken const& _type)
{
    unsigned m = _type.firstNumber();
    unsigned n = _type.secondNumber();
    switch (_type.token())
    {
    case Token::IntM:
        return TypeProvider::integer(m, IntegerType::Modifier::Signed);
    case Token::UIntM:
        return TypeProvider::integer(m, IntegerType::Modifier::Unsigned);
    case Token::BytesM:
        return TypeProvider::fixedBytes(m);
    case Token::FixedMxN:
        return std::make_shared<FixedPointType>(m, n, FixedPointType::Modifier::Signed);
    case Token::UFixedMxN:
        return std::make_shared<FixedPointType>(m, n, FixedPointType::Modifier::Unsigned);
    case Token::Int:
        return TypeProvider::integer(256, IntegerType::Modifier::Signed);
    case Token::UInt:
        return TypeProvider::uint256();
    case Token::Identity:
        return TypeProvider::identity();
    case Token::Byte:
        return TypeProvider::fixedBytes(1);
    case Token::Bool:
        return TypeProvider::boolType();
    case Token::Fixed:
        return std::make_shared<FixedPointType>(128, 18, FixedPointType::Modifier::Signed);
    case Token::UFixed:
        return std::make_shared<FixedPointType>(128, 18, FixedPointType::Modifier::Unsigned);
    case Token::Bytes:
        return std::make_shared<ArrayType>(DataLocation::Storage);
    case Token::String:
        return std::make_shared<ArrayType>(DataLocation::Storage, true);
    default:
        break;
    }
    // Every elementary type-name token has its case above.
    internalAssert(false, "Expected an elementary type name but got " + _type.toString(false));
    return {};
}

TypePointer Type::fromElementaryTypeName(std::string const& _name)
{
    static std::string const c_memorySuffix = " memory";
    std::string name = _name;
    DataLocation location = DataLocation::Storage;
    if (name.size() >= c_memorySuffix.size() && name.ends_with(c_memorySuffix))
    {
        name.resize(name.size() - c_memorySuffix.size());
        location = DataLocation::Memory;
    }
    auto [token, m, n] = Token::fromIdentifierOrKeyword(name);
    TypePointer type = fromElementaryTypeName(ElementaryTypeNameToken(token, m, n));
    if (auto const* reference = dynamic_cast<ReferenceType const*>(type.get()))
        return reference->copyForLocation(location, true);
    return type;
}
