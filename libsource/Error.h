#pragma once

#include <libcore/Exceptions.h>
#include <libcore/SourceLocation.h>

#include <memory>
#include <string>
#include <vector>

namespace dev::corvel
{

class Error;
using ErrorList = std::vector<std::shared_ptr<Error const>>;

/// A diagnostic about the user's program. The message, the place and the further places are attachments
/// (`errinfo_comment`, `errinfo_sourceLocation`, `errinfo_secondarySourceLocation`), so `what()` gives the message.
class Error : virtual public Exception
{
public:
    enum Type
    {
        DeclarationError,
        DocstringParsingError,
        ParserError,
        TypeError,
        SyntaxError,
        Warning
    };

    /// Attaches the location and the description only when they are not empty.
    explicit Error(Type _type, SourceLocation const& _location = SourceLocation(),
                   std::string const& _description = std::string());
    /// Attaches the location when it is not empty and the description always.
    Error(Type _type, std::string const& _description, SourceLocation const& _location = SourceLocation());

    Type type() const { return m_type; }
    std::string const& typeName() const { return m_typeName; }

    /// True when nothing in the list is worse than a warning (so also for an empty list).
    static bool containsOnlyWarnings(ErrorList const& _list);

private:
    Type m_type;
    std::string m_typeName;
};

} // namespace dev::corvel
