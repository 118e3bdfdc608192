#pragma once

#include <functional>
#include <set>

namespace dev
{

/// Depth-first search for a cycle through a graph whose edges the visit callback gives by calling `run` on
/// each neighbour. Vertices are told apart by address.
///
/// A chain deeper than `c_maxDepth` is treated like a cycle, so that the search never exhausts the stack;
/// `depthExceeded()` tells the caller which of the two it found.
template<class V>
class CycleDetector
{
public:
    static constexpr unsigned c_maxDepth = 1024;

    using Visitor = std::function<void(V const&, CycleDetector&)>;

    explicit CycleDetector(Visitor _visit)
        : m_visit(std::move(_visit))
    {
    }

    /// The first cycle vertex found, or null. For a cycle reached below the outermost vertex, that is the
    /// outermost vertex's neighbour through which it was reached.
    V const* run(V const& _vertex)
    {
        if (m_firstCycleVertex)
            return m_firstCycleVertex;
        if (m_processed.count(&_vertex))
            return nullptr;
        if (m_processing.count(&_vertex))
            return m_firstCycleVertex = &_vertex;
        if (m_depth >= c_maxDepth)
        {
            m_depthExceeded = true;
            return m_firstCycleVertex = &_vertex;
        }
        m_processing.insert(&_vertex);
        ++m_depth;
        m_visit(_vertex, *this);
        --m_depth;
        if (m_firstCycleVertex && m_depth == 1)
            m_firstCycleVertex = &_vertex;
        m_processing.erase(&_vertex);
        m_processed.insert(&_vertex);
        return m_firstCycleVertex;
    }

    /// Whether the vertex answered by `run` ends a chain that was too deep rather than a cycle.
    bool depthExceeded() const { return m_depthExceeded; }

private:
    Visitor m_visit;
    std::set<V const*> m_processing;
    std::set<V const*> m_processed;
    unsigned m_depth = 0;
    V const* m_firstCycleVertex = nullptr;
    bool m_depthExceeded = false;
};

} // namespace dev
