#pragma once

#include <functional>
#include <string>

namespace dev::corvel
{

/// How the compiler asks its host for a text it does not hold: an imported file, a source's URL or a solver's
/// answer to a query. The compiler itself never touches the file system.
class ReadCallback
{
public:
    /// `payload` is the text when `success` is set, else the message shown to the user.
    struct Result
    {
        bool success;
        std::string payload;
    };

    /// May be empty, which tests false.
    using Callback = std::function<Result(std::string const&)>;
};

} // namespace dev::corvel
