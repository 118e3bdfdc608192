#pragma once

#include <string>

namespace dev::corvel
{

/// One tag of a documentation comment.
struct DocTag
{
    std::string content;
    /// The documented parameter of a "param" tag; empty for every other tag.
    std::string paramName;
};

} // namespace dev::corvel
