#pragma once

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <memory>
#include <string>
#include <vector>

namespace dev::corvel::test
{

/// A number literal node of that text and unit.
inline Literal numberLiteral(std::string const& _text, Literal::SubDenomination _unit = Literal::SubDenomination::None)
{
    return Literal(SourceLocation(), Token::Number, std::make_shared<ASTString>(_text), _unit);
}

/// The constant of a number text; a leading "-" negates it and "a/b" divides, as the folding of the unary minus
/// and of "/" would.
inline TypePointer constant(std::string const& _text)
{
    if (_text.starts_with("-"))
        return constant(_text.substr(1))->unaryOperatorResult(Token::Sub);
    if (size_t slash = _text.find('/'); slash != std::string::npos)
        return constant(_text.substr(0, slash))->binaryOperatorResult(Token::Div, constant(_text.substr(slash + 1)));
    return Type::forLiteral(numberLiteral(_text));
}

/// A type from a short description:
/// "c:TEXT" a number constant, "s:TEXT" a string literal, "ELEMENT[N] LOCATION" or "ELEMENT[] LOCATION" an array
/// (locations "memory", "calldata", "storage ref", "storage pointer"), "bytes LOCATION" and "string LOCATION" the
/// byte arrays, anything else an elementary type name as the built-in signatures write it.
inline TypePointer type(std::string const& _description)
{
    if (_description.starts_with("c:"))
        return constant(_description.substr(2));
    if (_description.starts_with("s:"))
        return std::make_shared<StringLiteralType>(_description.substr(2));

    auto withLocation = [](TypePointer const& _type, std::string const& _location) -> TypePointer
    {
        auto const& reference = dynamic_cast<ReferenceType const&>(*_type);
        if (_location == "memory")
            return reference.copyForLocation(DataLocation::Memory, true);
        if (_location == "calldata")
            return reference.copyForLocation(DataLocation::CallData, true);
        if (_location == "storage ref")
            return reference.copyForLocation(DataLocation::Storage, false);
        return reference.copyForLocation(DataLocation::Storage, true);
    };
    size_t bracket = _description.rfind('[');
    size_t space = _description.find(' ', bracket == std::string::npos ? 0 : bracket);
    std::string location = space == std::string::npos ? "storage pointer" : _description.substr(space + 1);
    if (bracket != std::string::npos)
    {
        TypePointer element = type(_description.substr(0, bracket));
        std::string length = _description.substr(bracket + 1, _description.find(']', bracket) - bracket - 1);
        TypePointer array = length.empty() ? std::make_shared<ArrayType>(DataLocation::Storage, element)
                                           : std::make_shared<ArrayType>(DataLocation::Storage, element, u256(length));
        return withLocation(array, location);
    }
    std::string name = _description.substr(0, space);
    if (name == "bytes" || name == "string")
        return withLocation(std::make_shared<ArrayType>(DataLocation::Storage, name == "string"), location);
    return Type::fromElementaryTypeName(_description);
}

/// The user-facing name of a type, "null" for none.
inline std::string nameOf(TypePointer const& _type)
{
    return _type ? _type->toString(false) : "null";
}

/// The members' names, in the list's order.
inline std::vector<std::string> memberNames(MemberList const& _members)
{
    std::vector<std::string> names;
    for (auto const& member : _members)
        names.push_back(member.name);
    return names;
}

} // namespace dev::corvel::test
