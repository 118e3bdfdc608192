/*
 * Reads back what a raise attached to an exception; a missing attachment gives a fallback text, an
 * empty half or null.
 */
#include <libcore/Exceptions.h>

namespace dev
{

char const* Exception::what() const noexcept
{
    // The returned pointer aims into the attached string and is valid only as long as that is.
    if (std::string const* text = comment())
        return text->c_str();
    return std::exception::what();
}

std::string Exception::lineInfo() const
{
    std::string ret;
    if (char const* const* file = boost::get_error_info<boost::throw_file>(*this))
        ret += *file;
    ret += ':';
    if (int const* line = boost::get_error_info<boost::throw_line>(*this))
        ret += std::to_string(*line);
    return ret;
}

std::string const* Exception::comment() const noexcept
{
    return boost::get_error_info<errinfo_comment>(*this);
}

} // namespace dev
