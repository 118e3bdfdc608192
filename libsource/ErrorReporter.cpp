/*
 * Records diagnostics in a list owned by the caller. The public functions choose the type, the
 * location and an optional second location, and then lead to record, which asks
 * checkForExcessiveErrors for leave, builds the Error and appends it. The fatal functions pass
 * through fatalError, which records before it throws, so the entry is normally in the list when
 * the exception is caught. Non-fatal error functions can throw as well, once the error limit is
 * exceeded.
 */
#include <libsource/ErrorReporter.h>

namespace dev::corvel
{

// The list member is a reference, so the elements are copied into the list this reporter was bound
// to. They are shared pointers: afterwards both lists refer to the same Error objects.
ErrorReporter& ErrorReporter::operator=(ErrorReporter const& _errorReporter)
{
    if (&_errorReporter != this)
        m_errorList = _errorReporter.m_errorList;
    return *this;
}

void ErrorReporter::warning(std::string const& _description)
{
    record(Error::Warning, SourceLocation(), nullptr, _description);
}

void ErrorReporter::warning(SourceLocation const& _location, std::string const& _description)
{
    record(Error::Warning, _location, nullptr, _description);
}

void ErrorReporter::warning(SourceLocation const& _location, std::string const& _description,
                            SecondarySourceLocation const& _secondaryLocation)
{
    record(Error::Warning, _location, &_secondaryLocation, _description);
}

// The limit is chosen by type and not by function, so passing Warning here counts against the
// warning limit.
void ErrorReporter::error(Error::Type _type, SourceLocation const& _location, std::string const& _description)
{
    record(_type, _location, nullptr, _description);
}

void ErrorReporter::error(Error::Type _type, SourceLocation const& _location, SecondarySourceLocation const& _secondaryLocation,
                          std::string const& _description)
{
    record(_type, _location, &_secondaryLocation, _description);
}

void ErrorReporter::declarationError(SourceLocation const& _location, SecondarySourceLocation const& _secondaryLocation,
                                     std::string const& _description)
{
    record(Error::DeclarationError, _location, &_secondaryLocation, _description);
}

void ErrorReporter::declarationError(SourceLocation const& _location, std::string const& _description)
{
    record(Error::DeclarationError, _location, nullptr, _description);
}

void ErrorReporter::parserError(SourceLocation const& _location, std::string const& _description)
{
    record(Error::ParserError, _location, nullptr, _description);
}

void ErrorReporter::syntaxError(SourceLocation const& _location, std::string const& _description)
{
    record(Error::SyntaxError, _location, nullptr, _description);
}

void ErrorReporter::typeError(SourceLocation const& _location, SecondarySourceLocation const& _secondaryLocation,
                              std::string const& _description)
{
    record(Error::TypeError, _location, &_secondaryLocation, _description);
}

void ErrorReporter::typeError(SourceLocation const& _location, std::string const& _description)
{
    record(Error::TypeError, _location, nullptr, _description);
}

void ErrorReporter::docstringParsingError(std::string const& _description)
{
    record(Error::DocstringParsingError, SourceLocation(), nullptr, _description);
}

void ErrorReporter::fatalError(Error::Type _type, SourceLocation const& _location, std::string const& _description)
{
    // Beyond the error limit this call already throws FatalError, and the list then ends with the
    // notice instead of this description.
    record(_type, _location, nullptr, _description);
    CORVEL_THROW(FatalError());
}

void ErrorReporter::fatalDeclarationError(SourceLocation const& _location, std::string const& _description)
{
    fatalError(Error::DeclarationError, _location, _description);
}

void ErrorReporter::fatalParserError(SourceLocation const& _location, std::string const& _description)
{
    fatalError(Error::ParserError, _location, _description);
}

void ErrorReporter::fatalTypeError(SourceLocation const& _location, std::string const& _description)
{
    fatalError(Error::TypeError, _location, _description);
}

void ErrorReporter::record(Error::Type _type, SourceLocation const& _location, SecondarySourceLocation const* _secondaryLocation,
                           std::string const& _description)
{
    // False is returned just for warnings, which are then dropped; an error beyond the limit
    // leaves by exception instead.
    if (!checkForExcessiveErrors(_type))
        return;
    // Unlike the constructor, the reporter attaches location and description also when they are empty.
    auto error = std::make_shared<Error>(_type);
    *error << errinfo_sourceLocation(_location);
    if (_secondaryLocation)
        *error << errinfo_secondarySourceLocation(*_secondaryLocation);
    *error << errinfo_comment(_description);
    m_errorList.push_back(std::move(error));
}

bool ErrorReporter::checkForExcessiveErrors(Error::Type _type)
{
    // The counters stop at the limit (the error counter one past it), so they cannot wrap.
    if (_type == Error::Warning)
    {
        // Once the limit is reached, further warnings end here, so the notice below is added a
        // single time.
        if (m_warningCount >= c_maxWarningsAllowed)
            return false;
        // Warning 255 brings the counter to 255, which is below 256, and is kept. Warning 256
        // brings it to 256, fails the test, and the notice takes its place.
        if (++m_warningCount < c_maxWarningsAllowed)
            return true;
        m_errorList.push_back(
            std::make_shared<Error>(Error::Warning, SourceLocation(), "There are more than 256 warnings. Ignoring the rest."));
        return false;
    }
    // Errors are compared before they are counted: the 256th finds 255 and is kept, while the
    // 257th finds 256 and falls through to the throw.
    if (m_errorCount < c_maxErrorsAllowed)
    {
        ++m_errorCount;
        return true;
    }
    // Assigned rather than incremented, so the counter stays at 257 if the exception is caught and
    // reporting continues. A further error then adds the notice and throws again.
    m_errorCount = c_maxErrorsAllowed + 1;
    // Pushed straight into the list: through record, the notice would count as a warning and could
    // be dropped.
    m_errorList.push_back(std::make_shared<Error>(Error::Warning, SourceLocation(), "There are more than 256 errors. Aborting."));
    CORVEL_THROW(FatalError());
}

} // namespace dev::corvel
