#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Deeper nesting of struct values would exhaust the stack of the walks over their members: the size queries of
/// the types, the analysis and the copies of the code generator.
size_t constexpr c_maxStructNesting = 1024;

/// The struct a value of the type holds in place: the struct itself, or the element of arrays whose every dimension
/// has a static length.
StructType const* structHeldInPlace(Type const& _type)
{
    Type const* current = &_type;
    while (auto const* array = dynamic_cast<ArrayType const*>(current))
    {
        if (array->isDynamicallySized() || array->isByteArray())
            return nullptr;
        current = array->baseType().get();
    }
    return dynamic_cast<StructType const*>(current);
}

/// The struct whose values a value of the type holds: the struct itself, or the element of arrays or the value of
/// mappings at any depth, whatever their lengths; null for other types.
StructDefinition const* structNestedIn(Type const* _type)
{
    while (true)
        if (auto const* array = dynamic_cast<ArrayType const*>(_type))
            _type = array->baseType().get();
        else if (auto const* mapping = dynamic_cast<MappingType const*>(_type))
            _type = mapping->valueType().get();
        else
            break;
    auto const* structType = dynamic_cast<StructType const*>(_type);
    return structType ? &structType->structDefinition() : nullptr;
}

/// A struct whose values the values of a member hold.
struct Nested
{
    StructDefinition const* definition;
    /// Whether a value of the member contains one of the struct (`structHeldInPlace`), so that a struct that comes
    /// back to itself this way has no finite size.
    bool inPlace;
};

/// The graph of struct members: the structs that the members of each struct hold, in member order. The members'
/// types are read once; the recursion search and the nesting measure both walk what was read.
class StructGraph
{
public:
    std::vector<Nested> const& nested(StructDefinition const& _struct)
    {
        auto const [entry, added] = m_nested.try_emplace(&_struct);
        if (added)
            for (auto const& member : _struct.members())
                if (TypePointer const& type = member->annotation().type)
                    if (StructDefinition const* held = structNestedIn(type.get()))
                        entry->second.push_back({held, structHeldInPlace(*type) != nullptr});
        return entry->second;
    }

private:
    std::unordered_map<StructDefinition const*, std::vector<Nested>> m_nested;
};

/// The struct at which a depth-first search from `_root` over the structs held in place first reaches a struct on
/// its way again; null when it reaches none. The structs in `_finished` lead back to none and are passed over; every
/// struct the search leaves behind joins them. An explicit stack keeps the search safe from chains of any length.
StructDefinition const* recursionFrom(StructDefinition const& _root, StructGraph& _graph,
                                      std::set<StructDefinition const*>& _finished)
{
    if (_finished.count(&_root))
        return nullptr;
    // A struct on the way and the index of its next nested struct.
    std::vector<std::pair<StructDefinition const*, size_t>> path{{&_root, 0}};
    std::set<StructDefinition const*> open{&_root};
    while (!path.empty())
    {
        auto& [current, index] = path.back();
        std::vector<Nested> const& nested = _graph.nested(*current);
        if (index == nested.size())
        {
            open.erase(current);
            _finished.insert(current);
            path.pop_back();
            continue;
        }
        Nested const& next = nested[index++];
        if (!next.inPlace || _finished.count(next.definition))
            continue;
        if (open.count(next.definition))
            return next.definition;
        open.insert(next.definition);
        path.emplace_back(next.definition, 0);
    }
    return nullptr;
}

/// How deeply the values of each struct nest struct values, with one level for each struct on the way down. Structs
/// that reach one another count all together: a walk that passes each struct at most once can still pass every one of
/// them. Measured over the strongly connected components of the graph, with explicit stacks, so that the measure
/// itself is safe from chains of any length.
class StructNesting
{
public:
    explicit StructNesting(StructGraph& _graph)
        : m_graph(_graph)
    {
    }

    size_t depth(StructDefinition const& _struct)
    {
        if (!m_vertices.count(&_struct))
            measureFrom(_struct);
        return m_vertices.at(&_struct).depth;
    }

private:
    struct Vertex
    {
        size_t index;
        size_t lowLink;
        bool onStack = true;
        size_t depth = 0;
        /// The index of the component's first vertex, once the component is complete.
        std::optional<size_t> component;
    };
    struct Frame
    {
        StructDefinition const* definition;
        size_t nextNested = 0;
    };

    void measureFrom(StructDefinition const& _root)
    {
        std::vector<Frame> calls;
        std::vector<StructDefinition const*> open;
        auto const enter = [&](StructDefinition const& _definition)
        {
            size_t const index = m_vertices.size();
            m_vertices.emplace(&_definition, Vertex{index, index, true, 0, std::nullopt});
            open.push_back(&_definition);
            calls.push_back({&_definition});
        };
        enter(_root);
        while (!calls.empty())
        {
            Frame& frame = calls.back();
            Vertex& vertex = m_vertices.at(frame.definition);
            std::vector<Nested> const& nested = m_graph.nested(*frame.definition);
            if (frame.nextNested < nested.size())
            {
                StructDefinition const* next = nested[frame.nextNested++].definition;
                if (auto it = m_vertices.find(next); it == m_vertices.end())
                    enter(*next);
                else if (it->second.onStack)
                    vertex.lowLink = std::min(vertex.lowLink, it->second.index);
                continue;
            }
            StructDefinition const& finished = *frame.definition;
            calls.pop_back();
            if (vertex.lowLink == vertex.index)
                closeComponent(finished, open);
            if (!calls.empty())
            {
                Vertex& caller = m_vertices.at(calls.back().definition);
                caller.lowLink = std::min(caller.lowLink, vertex.lowLink);
            }
        }
    }

    /// Pops the component whose first vertex is `_first`; every component it reaches is complete already.
    void closeComponent(StructDefinition const& _first, std::vector<StructDefinition const*>& _open)
    {
        size_t const component = m_vertices.at(&_first).index;
        std::vector<StructDefinition const*> members;
        do
        {
            members.push_back(_open.back());
            _open.pop_back();
            Vertex& vertex = m_vertices.at(members.back());
            vertex.onStack = false;
            vertex.component = component;
        } while (members.back() != &_first);

        size_t below = 0;
        for (StructDefinition const* definition : members)
            for (Nested const& next : m_graph.nested(*definition))
                if (Vertex const& reached = m_vertices.at(next.definition); reached.component != component)
                    below = std::max(below, reached.depth);
        for (StructDefinition const* definition : members)
            m_vertices.at(definition).depth = members.size() + below;
    }

    StructGraph& m_graph;
    std::unordered_map<StructDefinition const*, Vertex> m_vertices;
};

} // namespace

void TypeChecker::checkStructNesting(std::vector<SourceUnit const*> const& _sourceUnits)
{
    std::vector<StructDefinition const*> structs;
    for (SourceUnit const* unit : _sourceUnits)
        for (ContractDefinition const* contract : ASTNode::filteredNodes<ContractDefinition>(unit->nodes()))
            for (StructDefinition const* structDefinition : contract->definedStructs())
                structs.push_back(structDefinition);

    StructGraph graph;
    std::set<StructDefinition const*> finished;
    for (StructDefinition const* structDefinition : structs)
        if (StructDefinition const* recursive = recursionFrom(*structDefinition, graph, finished))
            m_errorReporter.fatalTypeError(recursive->location(), "Recursive struct definition.");

    StructNesting nesting(graph);
    StructDefinition const* deepest = nullptr;
    for (StructDefinition const* structDefinition : structs)
        if (!deepest || nesting.depth(*structDefinition) > nesting.depth(*deepest))
            deepest = structDefinition;
    if (!deepest || nesting.depth(*deepest) <= c_maxStructNesting)
        return;
    // Named is the struct just past the limit on the deepest way down from the outermost struct.
    StructDefinition const* reported = deepest;
    for (size_t level = 1; level <= c_maxStructNesting; ++level)
    {
        StructDefinition const* next = nullptr;
        for (Nested const& held : graph.nested(*reported))
            if (held.definition != reported && (!next || nesting.depth(*held.definition) > nesting.depth(*next)))
                next = held.definition;
        if (!next)
            break;
        reported = next;
    }
    m_errorReporter.fatalTypeError(reported->location(), "Struct definitions are nested too deeply.");
}
