#pragma once

#include <libcorvel/ast/types/TypesForward.h>

#include <string>

// The pieces that concrete types build their rich identifiers from.

namespace dev::corvel
{

/// "(" + text + ")".
std::string parenthesizeIdentifier(std::string const& _internal);
/// The same for names taken from the user's source (contracts, structs, enums).
std::string parenthesizeUserIdentifier(std::string const& _internal);
/// The type's rich identifier, empty for null.
std::string richIdentifierOf(TypePointer const& _type);
/// The rich identifiers joined by ",", null entries empty, in parentheses; "()" for an empty list.
std::string identifierList(TypePointers const& _list);
std::string identifierList(TypePointer const& _type);
std::string identifierList(TypePointer const& _type1, TypePointer const& _type2);

} // namespace dev::corvel
