/*
 * Builds diagnostics: the constructors fix the type and its printable name, then stream location
 * and message onto the exception as attachments.
 */
#include <libsource/Error.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <array>

namespace dev::corvel
{

namespace
{

// Indexed by the value of Error::Type, so the order must match the enum: TypeError is 3 and picks
// the fourth entry.
constexpr std::array<char const*, 6> c_typeNames{"DeclarationError", "DocstringParsingError", "ParserError",
                                                 "TypeError",        "SyntaxError",           "Warning"};

} // namespace

Error::Error(Type _type, SourceLocation const& _location, std::string const& _description)
    : m_type(_type)
{
    internalAssert(static_cast<size_t>(_type) < c_typeNames.size(), "");
    m_typeName = c_typeNames[_type];
    if (!_location.isEmpty())
        *this << errinfo_sourceLocation(_location);
    if (!_description.empty())
        *this << errinfo_comment(_description);
}

// Delegating with the type alone makes the other constructor attach nothing, so nothing is
// attached twice.
Error::Error(Type _type, std::string const& _description, SourceLocation const& _location)
    : Error(_type)
{
    if (!_location.isEmpty())
        *this << errinfo_sourceLocation(_location);
    *this << errinfo_comment(_description);
}

bool Error::containsOnlyWarnings(ErrorList const& _list)
{
    return std::all_of(_list.begin(), _list.end(), [](auto const& _error) { return _error->type() == Warning; });
}

} // namespace dev::corvel
