#pragma once

#include <libcorvel/ast/types/TypesForward.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace dev::corvel
{

/// Sorts lists of parameter types into classes of equal lists (the same length, pairwise equal types), numbered from
/// 0 in the order in which each class is first met: the relation that tells overloads apart. Equal types have equal
/// identifiers, so a hash of the identifiers leads to the classes that may match, and the types themselves decide;
/// sorting n lists costs about n, not n squared.
class ParameterClasses
{
public:
    /// The number of the class of `_types`: that of the first equal list met, or the next number when none was.
    size_t classOf(TypePointers const& _types);
    size_t size() const { return m_representatives.size(); }

private:
    std::unordered_multimap<size_t, size_t> m_byHash;
    std::vector<TypePointers> m_representatives;
};

} // namespace dev::corvel
