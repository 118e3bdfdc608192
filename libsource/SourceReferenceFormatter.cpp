/*
 * Renders exceptions and source ranges as text for a reader. `formatExceptionInformation` runs a
 * formatter over a string stream, and `printExceptionInformation` reads the locations attached to
 * the exception and passes them to `printSourceName` and `printSourceLocation`. Both get a scanner
 * from the function given at construction, and the scanner turns offsets into lines and columns.
 * Output goes straight to one stream, so the order of the calls is the order of the text.
 */
#include <libsource/SourceReferenceFormatter.h>

#include <libsource/Scanner.h>

#include <sstream>

namespace dev::corvel
{

namespace
{

/// Ranges and lines longer than this are shortened around " ... ".
constexpr int c_maxExcerptLength = 150;
/// Characters kept on either side of the gap when a long range is shortened.
constexpr int c_keptAtEachEnd = 35;
std::string const c_ellipsis = " ... ";

} // namespace

void SourceReferenceFormatter::printSourceLocation(SourceLocation const* _location)
{
    if (!_location || !_location->sourceName)
        return;
    Scanner const& scanner = m_scannerFromSourceName(*_location->sourceName);
    // Not const, because shortening the text below moves the columns along with it.
    auto [startLine, startColumn] = scanner.translatePositionToLineColumn(_location->start);
    auto [endLine, endColumn] = scanner.translatePositionToLineColumn(_location->end);
    if (startLine != endLine)
    {
        m_stream << scanner.lineAtPosition(_location->start) << std::endl
                 << std::string(static_cast<size_t>(startColumn), ' ')
                 << "^ (Relevant source part starts here and spans across multiple lines)." << std::endl;
        return;
    }

    std::string text = scanner.lineAtPosition(_location->start);
    // A location whose end lies before its start shows as an empty range.
    int length = std::max(endColumn - startColumn, 0);
    endColumn = startColumn + length;
    if (length > c_maxExcerptLength)
    {
        // With start 10 and end 210, the text keeps columns 0 to 44, the gap and everything from
        // column 175. The length becomes 35 + 5 + 35 = 75 and the end column 85.
        text = text.substr(0, static_cast<size_t>(startColumn + c_keptAtEachEnd)) + c_ellipsis +
               text.substr(static_cast<size_t>(endColumn - c_keptAtEachEnd));
        length = 2 * c_keptAtEachEnd + static_cast<int>(c_ellipsis.size());
        endColumn = startColumn + length;
    }
    // The line can still be too long because of the text around the range, and then only the range
    // is kept. A range of 75 characters then covers columns 5 to 79.
    if (static_cast<int>(text.size()) > c_maxExcerptLength)
    {
        text = c_ellipsis + text.substr(static_cast<size_t>(startColumn), static_cast<size_t>(length)) + c_ellipsis;
        startColumn = static_cast<int>(c_ellipsis.size());
        endColumn = startColumn + length;
    }

    m_stream << text << std::endl;
    // Tabs are repeated, so that the caret lines up however wide a tab is shown.
    for (int i = 0; i < startColumn && i < static_cast<int>(text.size()); ++i)
        m_stream << (text[static_cast<size_t>(i)] == '\t' ? '\t' : ' ');
    // A range of 5 is marked `^---^`, one of 2 `^^`, and an empty range or one of 1 by this caret
    // alone.
    m_stream << "^";
    if (endColumn > startColumn + 2)
        m_stream << std::string(static_cast<size_t>(endColumn - startColumn - 2), '-');
    if (endColumn > startColumn + 1)
        m_stream << "^";
    m_stream << std::endl;
}

void SourceReferenceFormatter::printSourceName(SourceLocation const* _location)
{
    if (!_location || !_location->sourceName)
        return;
    auto const [line, column] = m_scannerFromSourceName(*_location->sourceName).translatePositionToLineColumn(_location->start);
    // Lines and columns count from zero in the scanner and from one in the output.
    m_stream << *_location->sourceName << ":" << (line + 1) << ":" << (column + 1) << ": ";
}

void SourceReferenceFormatter::printExceptionInformation(Exception const& _exception, std::string const& _name)
{
    // Null when the exception carries no such information; the two printers then write nothing,
    // and only the name and description appear.
    SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(_exception);
    SecondarySourceLocation const* secondaryLocation = boost::get_error_info<errinfo_secondarySourceLocation>(_exception);

    printSourceName(location);
    m_stream << _name;
    if (std::string const* description = _exception.comment())
        m_stream << ": " << *description;
    m_stream << std::endl;
    printSourceLocation(location);

    if (secondaryLocation && !secondaryLocation->infos.empty())
    {
        for (auto const& [message, place] : secondaryLocation->infos)
        {
            printSourceName(&place);
            m_stream << message << std::endl;
            printSourceLocation(&place);
        }
        m_stream << std::endl;
    }
}

std::string SourceReferenceFormatter::formatExceptionInformation(Exception const& _exception, std::string const& _name,
                                                                 ScannerFromSourceNameFun const& _scannerFromSourceName)
{
    // The formatter keeps a reference to this stream, so the stream has to outlive it.
    std::ostringstream errorOutput;
    SourceReferenceFormatter formatter(errorOutput, _scannerFromSourceName);
    formatter.printExceptionInformation(_exception, _name);
    return errorOutput.str();
}

} // namespace dev::corvel
