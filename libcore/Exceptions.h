#pragma once

#include <libcore/SourceLocation.h>

#include <boost/current_function.hpp>
#include <boost/exception/all.hpp>
#include <boost/throw_exception.hpp>

#include <exception>
#include <string>

namespace dev
{

/// Base of every exception of the compiler. It holds nothing itself: the message, the places in the
/// user's program and the place of the raise are all attachments.
struct Exception : virtual std::exception, virtual boost::exception
{
    /// The attached comment (also when empty), else the text of std::exception.
    char const* what() const noexcept override;
    /// "file:line" of the raise, each half only when attached.
    std::string lineInfo() const;
    /// The attached comment, or null.
    std::string const* comment() const noexcept;
};

/// Raises `_exception` with the full signature of the raising function, its file and its line attached.
#define CORVEL_THROW(_exception)                                                                                                 \
    ::boost::throw_exception((_exception) << ::boost::throw_function(BOOST_CURRENT_FUNCTION) << ::boost::throw_file(__FILE__)    \
                                          << ::boost::throw_line(static_cast<int>(__LINE__)))

/// An exception class that answers its own name from `what()`, with or without a comment.
#define DEV_SIMPLE_EXCEPTION(X)                                                                                                  \
    struct X : virtual ::dev::Exception                                                                                          \
    {                                                                                                                            \
        char const* what() const noexcept override { return #X; }                                                                \
    }

DEV_SIMPLE_EXCEPTION(FileError);
DEV_SIMPLE_EXCEPTION(BadHexCharacter);
DEV_SIMPLE_EXCEPTION(InvalidIdentity);
DEV_SIMPLE_EXCEPTION(WhiskersError);

using errinfo_comment = boost::error_info<struct tag_comment, std::string>;

namespace corvel
{

struct InternalCompilerError : virtual Exception
{
};
/// A limit of code generation or of the driver that the user's program can reach.
struct CompilerError : virtual Exception
{
};
/// Carries no comment: the diagnostics that led to it are in the reporter's list.
struct FatalError : virtual Exception
{
};
struct UnimplementedFeatureError : virtual Exception
{
};

using errinfo_sourceLocation = boost::error_info<struct tag_sourceLocation, SourceLocation>;
using errinfo_secondarySourceLocation = boost::error_info<struct tag_secondarySourceLocation, SecondarySourceLocation>;

} // namespace corvel
} // namespace dev
