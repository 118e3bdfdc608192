#pragma once

#include <boost/filesystem/path.hpp>

#include <map>

namespace dev::corvel
{

/// The directories that imports may be read from. A path is within a directory when the directory's elements are
/// the first elements of the path; the directories are kept as a tree of their elements, so a question costs the
/// length of the path and not the number of directories.
class AllowedDirectories
{
public:
    void add(boost::filesystem::path const& _directory);
    /// True when `_path` lies within one of the directories added, or is one of them.
    bool contains(boost::filesystem::path const& _path) const;

private:
    struct Node
    {
        /// Some directory ends here.
        bool directoryEnds = false;
        /// Ordered by the comparison of paths, so two elements share a branch exactly when they compare equal.
        std::map<boost::filesystem::path, Node> children;
    };
    Node m_root;
};

} // namespace dev::corvel
