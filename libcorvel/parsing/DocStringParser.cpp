#include <libcorvel/parsing/DocStringParser.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <algorithm>

namespace dev::corvel
{

namespace
{

bool isBlank(char _c)
{
    return _c == ' ' || _c == '\t';
}

/// Ends a tag name, and a parameter name: a line feed ends it too, so "@param x" at the end of a line has
/// no description rather than taking in the next line.
bool endsName(char _c)
{
    return isBlank(_c) || _c == '\n';
}

std::string::const_iterator skipBlanks(std::string::const_iterator _pos, std::string::const_iterator _end)
{
    return std::find_if_not(_pos, _end, isBlank);
}

std::string::const_iterator afterLine(std::string::const_iterator _lineEnd, std::string::const_iterator _end)
{
    return _lineEnd == _end ? _end : _lineEnd + 1;
}

} // namespace

bool DocStringParser::parse(std::string const& _docString, ErrorReporter& _errorReporter)
{
    m_errorReporter = &_errorReporter;
    m_errorsOccurred = false;
    m_lastTag = nullptr;

    auto position = _docString.begin();
    auto const end = _docString.end();
    while (position != end)
    {
        auto const lineEnd = std::find(position, end, '\n');
        // A tag may start anywhere on the line; the text before it is dropped.
        auto const tagPosition = std::find(position, lineEnd, '@');
        if (tagPosition != lineEnd)
        {
            auto const tagNameEnd = std::find_if(tagPosition, end, endsName);
            if (tagNameEnd == end)
            {
                appendError("End of tag " + std::string(tagPosition, end) + " not found");
                break;
            }
            position = parseDocTag(tagNameEnd + 1, end, std::string(tagPosition + 1, tagNameEnd));
        }
        else if (m_lastTag)
            position = appendDocTag(position, end);
        else
            position = parseDocTag(position, end, "notice");
    }
    return !m_errorsOccurred;
}

DocStringParser::Iterator DocStringParser::parseDocTag(Iterator _pos, Iterator _end, std::string const& _tag)
{
    // An "@" followed by a blank continues the previous tag.
    if (m_lastTag && _tag.empty())
        return appendDocTag(_pos, _end);
    if (_tag == "param")
        return parseDocTagParam(_pos, _end);
    newTag(_tag);
    return parseDocTagLine(_pos, _end, false);
}

DocStringParser::Iterator DocStringParser::parseDocTagLine(Iterator _pos, Iterator _end, bool _appending)
{
    internalAssert(m_lastTag, "");
    auto const lineEnd = std::find(_pos, _end, '\n');
    // A continuation line is joined with a space unless it brings its own blanks.
    if (_appending && _pos != _end && !isBlank(*_pos))
        m_lastTag->content += " ";
    else if (!_appending)
        _pos = skipBlanks(_pos, lineEnd);
    m_lastTag->content.append(_pos, lineEnd);
    return afterLine(lineEnd, _end);
}

DocStringParser::Iterator DocStringParser::parseDocTagParam(Iterator _pos, Iterator _end)
{
    _pos = skipBlanks(_pos, _end);
    if (_pos == _end)
    {
        appendError("No param name given");
        return _end;
    }
    auto const nameEnd = std::find_if(_pos, _end, endsName);
    std::string const paramName(_pos, nameEnd);
    auto const descriptionStart = skipBlanks(nameEnd, _end);
    auto const lineEnd = std::find(descriptionStart, _end, '\n');
    if (descriptionStart == lineEnd)
    {
        appendError("No description given for param " + paramName);
        return _end;
    }
    newTag("param");
    m_lastTag->paramName = paramName;
    m_lastTag->content = std::string(descriptionStart, lineEnd);
    return afterLine(lineEnd, _end);
}

DocStringParser::Iterator DocStringParser::appendDocTag(Iterator _pos, Iterator _end)
{
    internalAssert(m_lastTag, "");
    return parseDocTagLine(_pos, _end, true);
}

void DocStringParser::newTag(std::string const& _tagName)
{
    m_lastTag = &m_docTags.insert({_tagName, DocTag()})->second;
}

void DocStringParser::appendError(std::string const& _description)
{
    m_errorsOccurred = true;
    m_errorReporter->docstringParsingError(_description);
}

} // namespace dev::corvel
