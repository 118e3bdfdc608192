#pragma once

#include <functional>

namespace dev::corvel
{

/// A rewrite of the optimiser's algebra: when @a pattern matches, @a action gives the replacement. The action reads the
/// bindings of the match that has just succeeded.
template<class Pattern>
struct SimplificationRule
{
    Pattern pattern;
    std::function<Pattern()> action;
};

} // namespace dev::corvel
