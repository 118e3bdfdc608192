/*
 * Numbers lists of types by looking up a hash of their identifiers and then comparing the types
 * with one stored list per class.
 */
#include <libcorvel/ast/types/ParameterClasses.h>

#include <libcorvel/ast/types/Type.h>

#include <algorithm>
#include <functional>
#include <string>

namespace dev::corvel
{

namespace
{

size_t hashOf(TypePointers const& _types)
{
    size_t hash = _types.size();
    for (TypePointer const& type : _types)
        hash = hash * 1000003 ^ std::hash<std::string>{}(type->identifier());
    return hash;
}

bool equal(TypePointers const& _a, TypePointers const& _b)
{
    // Given both ends, std::equal also rejects lists of different length.
    return std::equal(_a.begin(), _a.end(), _b.begin(), _b.end(), [](auto const& _x, auto const& _y) { return *_x == *_y; });
}

} // namespace

size_t ParameterClasses::classOf(TypePointers const& _types)
{
    size_t const hash = hashOf(_types);
    auto [begin, end] = m_byHash.equal_range(hash);
    for (auto it = begin; it != end; ++it)
        if (equal(m_representatives[it->second], _types))
            return it->second;
    // The size before the push is the new list's index, so this must precede push_back.
    m_byHash.emplace(hash, m_representatives.size());
    m_representatives.push_back(_types);
    return m_representatives.size() - 1;
}

} // namespace dev::corvel
