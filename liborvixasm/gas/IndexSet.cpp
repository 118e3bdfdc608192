/*
 * Keeps 64-bit indices in a trie whose nodes several sets may share. Lookups and inserts walk from
 * the root down, picking three bits per level and then a bit in a leaf. Inserts first clone any
 * shared node on the way, so other sets never see the change. Union and intersection first bring
 * both roots to one height, then walk the tries in step and stop early at nodes both share.
 */
#include <liborvixasm/gas/IndexSet.h>

using namespace dev::zol;

namespace
{

constexpr unsigned c_leafBits = 6;
constexpr unsigned c_childBits = 3;

/// The bits of an index below the part that picks a child at @a _level.
constexpr unsigned shiftAt(unsigned _level)
{
    return c_leafBits + c_childBits * (_level - 1);
}

} // namespace

unsigned IndexSet::childOf(uint64_t _index, unsigned _level)
{
    // Index 1000 takes child 1 at level 2 (1000 >> 9), child 7 at level 1 (15 & 7), then bit 40 of
    // the leaf.
    return unsigned(_index >> shiftAt(_level)) & ((1u << c_childBits) - 1);
}

unsigned IndexSet::levelsFor(uint64_t _index)
{
    unsigned levels = 0;
    // 63 needs 0 levels, 64 needs 1 and 512 needs 2. The bound ends the loop at 20 levels, as a
    // shift by 64 or more is undefined.
    while (shiftAt(levels + 1) < 64 && (_index >> shiftAt(levels + 1)) != 0)
        ++levels;
    return levels;
}

bool IndexSet::contains(uint64_t _index) const
{
    // Without this, childOf would mask off the high bits, and 64 would be looked up as 0 in a
    // single leaf.
    if (levelsFor(_index) > m_levels)
        return false;
    Node const* node = m_root.get();
    for (unsigned level = m_levels; node && level > 0; --level)
        node = node->children[childOf(_index, level)].get();
    return node && (node->bits >> (_index % 64) & 1);
}

void IndexSet::raise(unsigned _levels)
{
    // Wrapping a null root would create nodes that hold no index, which overlap relies on not
    // existing.
    if (!m_root)
        m_levels = _levels;
    for (; m_levels < _levels; ++m_levels)
    {
        // Every index lies below the old root's reach, so under the first child.
        auto parent = std::make_shared<Node>();
        parent->children[0] = std::move(m_root);
        m_root = std::move(parent);
    }
}

IndexSet::Node& IndexSet::writable(NodePointer& _node)
{
    if (!_node)
        _node = std::make_shared<Node>();
    else if (_node.use_count() > 1)
        _node = std::make_shared<Node>(*_node);
    return *_node;
}

bool IndexSet::insert(uint64_t _index)
{
    if (contains(_index))
        return false;
    if (!m_root)
        m_levels = 0;
    raise(levelsFor(_index));
    NodePointer* node = &m_root;
    // Must go from the top down: cloning a node adds an owner to each of its children, which makes
    // writable clone the next one too.
    for (unsigned level = m_levels; level > 0; --level)
        node = &writable(*node).children[childOf(_index, level)];
    writable(*node).bits |= uint64_t(1) << (_index % 64);
    return true;
}

IndexSet::NodePointer IndexSet::united(NodePointer const& _a, NodePointer const& _b, unsigned _level)
{
    if (!_b || _a == _b)
        return _a;
    if (!_a)
        return _b;
    auto result = std::make_shared<Node>();
    bool sameAsA = true;
    bool sameAsB = true;
    if (_level == 0)
    {
        result->bits = _a->bits | _b->bits;
        sameAsA = result->bits == _a->bits;
        sameAsB = result->bits == _b->bits;
    }
    else
        for (size_t i = 0; i < result->children.size(); ++i)
        {
            result->children[i] = united(_a->children[i], _b->children[i], _level - 1);
            sameAsA = sameAsA && result->children[i] == _a->children[i];
            sameAsB = sameAsB && result->children[i] == _b->children[i];
        }
    // Handing back an operand instead of an equal new node keeps the sharing that the pointer
    // comparisons here and in later walks depend on.
    if (sameAsA)
        return _a;
    if (sameAsB)
        return _b;
    return result;
}

void IndexSet::unite(IndexSet const& _other)
{
    if (!m_root)
    {
        *this = _other;
        return;
    }
    if (!_other.m_root)
        return;
    IndexSet other = _other;
    // At most one of the two calls adds levels; raising the copy leaves _other as it was.
    other.raise(m_levels);
    raise(other.m_levels);
    m_root = united(m_root, other.m_root, m_levels);
}

bool IndexSet::equal(Node const* _a, Node const* _b, unsigned _level)
{
    if (_a == _b)
        return true;
    if (!_a || !_b)
        return false;
    if (_level == 0)
        return _a->bits == _b->bits;
    for (size_t i = 0; i < _a->children.size(); ++i)
        if (!equal(_a->children[i].get(), _b->children[i].get(), _level - 1))
            return false;
    return true;
}

bool IndexSet::operator==(IndexSet const& _other) const
{
    // Heights are left out here because a moved-from set has a null root but keeps its old
    // m_levels.
    if (!m_root || !_other.m_root)
        return !m_root && !_other.m_root;
    return m_levels == _other.m_levels && equal(m_root.get(), _other.m_root.get(), m_levels);
}

bool IndexSet::overlap(Node const* _a, Node const* _b, unsigned _level)
{
    if (!_a || !_b)
        return false;
    // A node is never empty.
    if (_a == _b)
        return true;
    if (_level == 0)
        return (_a->bits & _b->bits) != 0;
    for (size_t i = 0; i < _a->children.size(); ++i)
        if (overlap(_a->children[i].get(), _b->children[i].get(), _level - 1))
            return true;
    return false;
}

bool IndexSet::intersects(IndexSet const& _other) const
{
    if (!m_root || !_other.m_root)
        return false;
    // At equal heights lower is _other and raise does nothing. Otherwise the copy is raised, so
    // that equal child slots cover equal index ranges.
    IndexSet lower = m_levels < _other.m_levels ? *this : _other;
    IndexSet const& higher = m_levels < _other.m_levels ? _other : *this;
    lower.raise(higher.m_levels);
    return overlap(lower.m_root.get(), higher.m_root.get(), higher.m_levels);
}
