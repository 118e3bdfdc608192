#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace dev::zol
{

/// A set of item indices whose copies share what they hold: a copy costs a pointer, and adding an index to one of
/// several copies allocates the nodes on the way to it, a few for any size. The path meter copies a path's set at
/// every branch, and a path passes a destination per loop or branch: as flat vectors, n branches held n squared
/// indices.
///
/// A trie over the bits of the index: each leaf holds the presence of 64 consecutive indices, each node above it
/// eight children. Nothing is ever taken out and the root is as low as the largest index allows, so two sets of the
/// same indices have the same shape and compare node by node, stopping at a node they share.
class IndexSet
{
public:
    bool contains(uint64_t _index) const;
    /// Adds @a _index; false, changing nothing, when it is there already.
    bool insert(uint64_t _index);
    /// Adds every index of @a _other.
    void unite(IndexSet const& _other);
    /// Some index is in both; the work grows with the nodes the two do not share.
    bool intersects(IndexSet const& _other) const;
    bool operator==(IndexSet const& _other) const;

private:
    struct Node
    {
        /// A leaf's indices, bit i for the i-th of its 64.
        uint64_t bits = 0;
        std::array<std::shared_ptr<Node>, 8> children;
    };
    using NodePointer = std::shared_ptr<Node>;

    /// The child of a node @a _level levels above the leaves that @a _index lies in.
    static unsigned childOf(uint64_t _index, unsigned _level);
    /// The number of levels above the leaves that a root holding @a _index needs.
    static unsigned levelsFor(uint64_t _index);
    /// Makes the root @a _levels levels above the leaves, keeping the indices.
    void raise(unsigned _levels);
    /// A node that no other set shares, holding what @a _node holds: @a _node itself when it is only ours.
    static Node& writable(NodePointer& _node);
    static NodePointer united(NodePointer const& _a, NodePointer const& _b, unsigned _level);
    static bool equal(Node const* _a, Node const* _b, unsigned _level);
    static bool overlap(Node const* _a, Node const* _b, unsigned _level);

    NodePointer m_root;
    unsigned m_levels = 0;
};

} // namespace dev::zol
