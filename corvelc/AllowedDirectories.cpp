/*
 * Grows the tree of path elements with each added directory, and answers a query by walking down
 * it until a marked node or a missing branch.
 */
#include <corvelc/AllowedDirectories.h>

using namespace dev::corvel;

void AllowedDirectories::add(boost::filesystem::path const& _directory)
{
    Node* node = &m_root;
    for (auto const& element : _directory)
        node = &node->children[element];
    node->directoryEnds = true;
}

bool AllowedDirectories::contains(boost::filesystem::path const& _path) const
{
    Node const* node = &m_root;
    // With "/a" added, "/a/b" stops at "a", while "/ab" finds no branch.
    for (auto element = _path.begin(); !node->directoryEnds; ++element)
    {
        if (element == _path.end())
            return false;
        auto const child = node->children.find(*element);
        if (child == node->children.end())
            return false;
        node = &child->second;
    }
    return true;
}
