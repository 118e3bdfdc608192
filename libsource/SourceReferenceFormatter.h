#pragma once

#include <libcore/Exceptions.h>
#include <libcore/SourceLocation.h>

#include <functional>
#include <ostream>
#include <string>

namespace dev::corvel
{

class Scanner;

/// Writes a diagnostic as a position prefix, the kind and message, and an excerpt of the source line with
/// carets under the range, then the same for each further place.
class SourceReferenceFormatter
{
public:
    using ScannerFromSourceNameFun = std::function<Scanner const&(std::string const&)>;

    SourceReferenceFormatter(std::ostream& _stream, ScannerFromSourceNameFun _scannerFromSourceName)
        : m_stream(_stream)
        , m_scannerFromSourceName(std::move(_scannerFromSourceName))
    {
    }

    /// The excerpt lines of the range; nothing for a null pointer or a location without a source name.
    void printSourceLocation(SourceLocation const* _location);
    /// "name:line:column: "; nothing for a null pointer or a location without a source name.
    void printSourceName(SourceLocation const* _location);
    void printExceptionInformation(Exception const& _exception, std::string const& _name);

    static std::string formatExceptionInformation(Exception const& _exception, std::string const& _name,
                                                  ScannerFromSourceNameFun const& _scannerFromSourceName);

private:
    std::ostream& m_stream;
    ScannerFromSourceNameFun m_scannerFromSourceName;
};

} // namespace dev::corvel
