#pragma once

#include <liborvixasm/optimiser/ExpressionClasses.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dev::zol
{

/// The classes of the known stack elements by absolute height, as a list from the top down whose nodes the copies of
/// a state share. A copy costs nothing and a change copies only the nodes above the height it changes, which lie near
/// the top. States along a deep path hold thousands of elements, and a state is copied at every block: copied whole,
/// the knowledge of n blocks took time and memory in n squared.
class KnownStack
{
public:
    using Id = ExpressionClasses::Id;

    struct Node
    {
        Node(int _height, Id _id, bool _isTagUnion, std::shared_ptr<Node const> _below);
        /// Frees a long run of nodes that nothing else holds without a recursion per node.
        ~Node();
        Node(Node const&) = delete;
        Node& operator=(Node const&) = delete;

        int height;
        Id id;
        bool isTagUnion;
        /// This node or one below holds a class that is a tag union.
        bool tagUnionAtOrBelow;
        /// The height of the lowest node of the list.
        int lowest;
        /// Only the destructor moves it.
        mutable std::shared_ptr<Node const> below;
    };

    /// An element to place over a list: height, class and whether the class is a tag union.
    struct Element
    {
        int height;
        Id id;
        bool isTagUnion;
    };

    Id const* find(int _height) const;
    void set(int _height, Id _id, bool _isTagUnion);
    /// Forgets every element above @a _height.
    void eraseAbove(int _height);
    void clear() { m_top.reset(); }

    bool empty() const { return !m_top; }
    std::optional<int> lowestHeight() const { return m_top ? std::optional<int>(m_top->lowest) : std::nullopt; }
    /// The elements from the lowest up.
    std::vector<std::pair<int, Id>> elements() const;

    std::shared_ptr<Node const> const& top() const { return m_top; }
    /// Replaces the list by @a _elements, lowest first and every one above @a _base, over @a _base.
    void assign(std::shared_ptr<Node const> _base, std::vector<Element> const& _elements);

private:
    std::shared_ptr<Node const> m_top;
};

} // namespace dev::zol
