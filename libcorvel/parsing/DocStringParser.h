#pragma once

#include <libcorvel/ast/DocTag.h>

#include <map>
#include <string>

namespace dev::corvel
{

class ErrorReporter;

/// Splits the text of one documentation comment into its tags ("@notice", "@param name text", ...).
/// Text before any tag is a notice; a line without a tag continues the tag before it.
class DocStringParser
{
public:
    /// Adds the tags of `_docString`; returns true when no error was reported for it.
    bool parse(std::string const& _docString, ErrorReporter& _errorReporter);

    /// By tag name; tags of one name in the order they were written.
    std::multimap<std::string, DocTag> const& tags() const { return m_docTags; }

private:
    using Iterator = std::string::const_iterator;

    Iterator parseDocTag(Iterator _pos, Iterator _end, std::string const& _tag);
    Iterator parseDocTagLine(Iterator _pos, Iterator _end, bool _appending);
    Iterator parseDocTagParam(Iterator _pos, Iterator _end);
    Iterator appendDocTag(Iterator _pos, Iterator _end);
    void newTag(std::string const& _tagName);
    void appendError(std::string const& _description);

    std::multimap<std::string, DocTag> m_docTags;
    /// The tag that continuation lines go to; points into `m_docTags`.
    DocTag* m_lastTag = nullptr;
    ErrorReporter* m_errorReporter = nullptr;
    bool m_errorsOccurred = false;
};

} // namespace dev::corvel
