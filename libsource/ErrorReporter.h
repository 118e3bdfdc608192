#pragma once

#include <libsource/Error.h>

#include <cstdint>
#include <string>

namespace dev::corvel
{

/// Collects the diagnostics of all passes into a list that the caller owns and keeps alive. At most 255
/// warnings are kept (the 256th becomes a notice); the 257th error ends the pass with `FatalError`.
class ErrorReporter
{
public:
    explicit ErrorReporter(ErrorList& _errors)
        : m_errorList(_errors)
    {
    }
    ErrorReporter(ErrorReporter const&) = delete;

    /// Replaces the contents of this reporter's list by the records of the other's; the counters stay.
    ErrorReporter& operator=(ErrorReporter const& _errorReporter);

    void warning(std::string const& _description);
    void warning(SourceLocation const& _location, std::string const& _description);
    void warning(SourceLocation const& _location, std::string const& _description,
                 SecondarySourceLocation const& _secondaryLocation);

    void error(Error::Type _type, SourceLocation const& _location, std::string const& _description);
    void error(Error::Type _type, SourceLocation const& _location, SecondarySourceLocation const& _secondaryLocation,
               std::string const& _description);

    void declarationError(SourceLocation const& _location, SecondarySourceLocation const& _secondaryLocation,
                          std::string const& _description);
    void declarationError(SourceLocation const& _location, std::string const& _description);
    void parserError(SourceLocation const& _location, std::string const& _description);
    void syntaxError(SourceLocation const& _location, std::string const& _description);
    void typeError(SourceLocation const& _location, SecondarySourceLocation const& _secondaryLocation,
                   std::string const& _description);
    void typeError(SourceLocation const& _location, std::string const& _description);
    void docstringParsingError(std::string const& _description);

    /// Record the error, then raise `FatalError`.
    [[noreturn]] void fatalError(Error::Type _type, SourceLocation const& _location, std::string const& _description);
    [[noreturn]] void fatalDeclarationError(SourceLocation const& _location, std::string const& _description);
    [[noreturn]] void fatalParserError(SourceLocation const& _location, std::string const& _description);
    [[noreturn]] void fatalTypeError(SourceLocation const& _location, std::string const& _description);

    ErrorList const& errors() const { return m_errorList; }
    /// Empties the list; the counters keep counting, so the limits still hold.
    void clear() { m_errorList.clear(); }

private:
    void record(Error::Type _type, SourceLocation const& _location, SecondarySourceLocation const* _secondaryLocation,
                std::string const& _description);
    /// Counts the diagnostic and tells whether it may be recorded; raises `FatalError` beyond the error limit.
    bool checkForExcessiveErrors(Error::Type _type);

    ErrorList& m_errorList;
    uint32_t m_errorCount = 0;
    uint32_t m_warningCount = 0;
    static constexpr uint32_t c_maxWarningsAllowed = 256;
    static constexpr uint32_t c_maxErrorsAllowed = 256;
};

} // namespace dev::corvel
