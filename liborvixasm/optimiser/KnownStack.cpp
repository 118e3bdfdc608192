/*
 * Holds the known elements of a stack as a linked list from the top down, whose nodes stay
 * unchanged until their destruction. The changing methods build new nodes over a kept rest or move
 * the top further down, so another list that shares the old nodes still sees its own elements.
 */
#include <liborvixasm/optimiser/KnownStack.h>

#include <algorithm>

using namespace dev;
using namespace dev::zol;

KnownStack::Node::Node(int _height, Id _id, bool _isTagUnion, std::shared_ptr<Node const> _below)
    : height(_height)
    , id(_id)
    , isTagUnion(_isTagUnion)
    , tagUnionAtOrBelow(_isTagUnion || (_below && _below->tagUnionAtOrBelow))
    , lowest(_below ? _below->lowest : _height)
    , below(std::move(_below))
{
}

KnownStack::Node::~Node()
{
    // Each node taken out here is freed with an empty link, so its own destructor stops at once.
    std::shared_ptr<Node const> next = std::move(below);
    // A use count of 1 means that next alone owns the node, so moving on frees it. At a node held
    // elsewhere the loop stops and the rest lives on.
    while (next && next.use_count() == 1)
        next = std::move(next->below);
}

KnownStack::Id const* KnownStack::find(int _height) const
{
    Node const* node = m_top.get();
    while (node && node->height > _height)
        node = node->below.get();
    return node && node->height == _height ? &node->id : nullptr;
}

void KnownStack::set(int _height, Id _id, bool _isTagUnion)
{
    std::vector<Element> elements;
    std::shared_ptr<Node const> base = m_top;
    for (; base && base->height > _height; base = base->below)
        elements.push_back({base->height, base->id, base->isTagUnion});
    // The node of this height is left out, as the new element replaces it. Setting height 5 in the
    // list 7, 5, 3 makes new nodes for 5 and 7 over the shared node 3.
    if (base && base->height == _height)
        base = base->below;
    elements.push_back({_height, _id, _isTagUnion});
    std::reverse(elements.begin(), elements.end());
    assign(std::move(base), elements);
}

void KnownStack::eraseAbove(int _height)
{
    while (m_top && m_top->height > _height)
        m_top = m_top->below;
}

std::vector<std::pair<int, KnownStack::Id>> KnownStack::elements() const
{
    std::vector<std::pair<int, Id>> elements;
    for (Node const* node = m_top.get(); node; node = node->below.get())
        elements.emplace_back(node->height, node->id);
    std::reverse(elements.begin(), elements.end());
    return elements;
}

void KnownStack::assign(std::shared_ptr<Node const> _base, std::vector<Element> const& _elements)
{
    for (Element const& element : _elements)
        _base = std::make_shared<Node const>(element.height, element.id, element.isTagUnion, std::move(_base));
    m_top = std::move(_base);
}
