#include <liborvixasm/optimiser/PeepholeOptimiser.h>

#include <liborvixasm/optimiser/JumpdestRemover.h>

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

using Out = std::back_insert_iterator<AssemblyItems>;

/// The cursor of one pass: the input, the next unconsumed index and where replacements go.
struct OptimiserState
{
    AssemblyItems const& items;
    size_t i;
    Out out;
};

/// Gives the N items of the window to the method's rewrite function.
template<size_t N, typename Method, size_t... Is>
bool applyRule(AssemblyItems const& _items, size_t _i, Out _out, std::index_sequence<Is...>)
{
    return Method::applySimple(_items[_i + Is]..., _out);
}

// A rule is a struct with two static functions: `apply` rewrites the window at the cursor of the pass when the rule
// applies there, and `mayLengthen` tells whether its rewrite of a window that holds the item may be other than plainly
// better (PeepholeOptimiser::mayLengthen), which the optimiser driver's removal of dead jump chains relies on.

/// A rule with a window of N items, which its `applySimple` receives.
template<typename Method, size_t N>
struct SimplePeepholeOptimiserMethod
{
    static bool apply(OptimiserState& _state)
    {
        if (_state.i + N > _state.items.size())
            return false;
        if (!applyRule<N, Method>(_state.items, _state.i, _state.out, std::make_index_sequence<N>{}))
            return false;
        _state.i += N;
        return true;
    }
};

bool isPop(AssemblyItem const& _item)
{
    return _item.type() == Operation && _item.instruction() == Instruction::POP;
}

bool isOperation(AssemblyItem const& _item, Instruction _instruction)
{
    return _item.type() == Operation && _item.instruction() == _instruction;
}

struct PushPop : SimplePeepholeOptimiserMethod<PushPop, 2>
{
    static bool applySimple(AssemblyItem const& _push, AssemblyItem const& _pop, Out)
    {
        if (!isPop(_pop))
            return false;
        return SemanticInformation::isDupInstruction(_push) || SemanticInformation::isMovablePush(_push);
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

struct OpPop : SimplePeepholeOptimiserMethod<OpPop, 2>
{
    static bool applySimple(AssemblyItem const& _op, AssemblyItem const& _pop, Out _out)
    {
        if (!isPop(_pop) || _op.type() != Operation)
            return false;
        auto const& info = instructionInfo(_op.instruction());
        if (info.ret != 1 || info.sideEffects)
            return false;
        for (int j = 0; j < info.args; ++j)
            *_out = AssemblyItem(Instruction::POP, _op.location());
        return true;
    }
    /// An operation of more than two arguments becomes more POPs than the two items it replaces.
    static bool mayLengthen(AssemblyItem const& _item)
    {
        if (_item.type() != Operation)
            return false;
        auto const& info = instructionInfo(_item.instruction());
        return info.ret == 1 && !info.sideEffects && info.args > 2;
    }
};

struct DoublePush : SimplePeepholeOptimiserMethod<DoublePush, 2>
{
    static bool applySimple(AssemblyItem const& _push1, AssemblyItem const& _push2, Out _out)
    {
        if (_push1.type() != Push || _push2.type() != Push || _push1.data() != _push2.data())
            return false;
        *_out = _push1;
        *_out = AssemblyItem(Instruction::DUP1, _push2.location());
        return true;
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

struct DoubleSwap : SimplePeepholeOptimiserMethod<DoubleSwap, 2>
{
    static bool applySimple(AssemblyItem const& _swap1, AssemblyItem const& _swap2, Out)
    {
        return _swap1 == _swap2 && SemanticInformation::isSwapInstruction(_swap1);
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

struct CommutativeSwap : SimplePeepholeOptimiserMethod<CommutativeSwap, 2>
{
    static bool applySimple(AssemblyItem const& _swap, AssemblyItem const& _op, Out _out)
    {
        if (!isOperation(_swap, Instruction::SWAP1) || !SemanticInformation::isCommutativeOperation(_op))
            return false;
        *_out = _op;
        return true;
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

struct SwapComparison : SimplePeepholeOptimiserMethod<SwapComparison, 2>
{
    static bool applySimple(AssemblyItem const& _swap, AssemblyItem const& _op, Out _out)
    {
        static constexpr std::array<std::pair<Instruction, Instruction>, 4> c_mirrored{{
            {Instruction::LT, Instruction::GT},
            {Instruction::GT, Instruction::LT},
            {Instruction::SLT, Instruction::SGT},
            {Instruction::SGT, Instruction::SLT},
        }};
        if (!isOperation(_swap, Instruction::SWAP1) || _op.type() != Operation)
            return false;
        for (auto const& [comparison, mirrored] : c_mirrored)
            if (_op.instruction() == comparison)
            {
                *_out = AssemblyItem(mirrored);
                return true;
            }
        return false;
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

struct JumpToNext : SimplePeepholeOptimiserMethod<JumpToNext, 3>
{
    static bool applySimple(AssemblyItem const& _pushTag, AssemblyItem const& _jump, AssemblyItem const& _tag, Out _out)
    {
        if (_pushTag.type() != PushTag || _tag.type() != Tag || _pushTag.data() != _tag.data())
            return false;
        if (isOperation(_jump, Instruction::JUMPI))
            *_out = AssemblyItem(Instruction::POP, _jump.location());
        else if (!isOperation(_jump, Instruction::JUMP))
            return false;
        *_out = _tag;
        return true;
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

struct TagConjunctions : SimplePeepholeOptimiserMethod<TagConjunctions, 3>
{
    static bool applySimple(AssemblyItem const& _pushTag, AssemblyItem const& _push, AssemblyItem const& _and, Out _out)
    {
        if (_pushTag.type() != PushTag || _push.type() != Push || !isOperation(_and, Instruction::AND))
            return false;
        u256 const mask(0xFFFFFFFF);
        if ((_push.data() & mask) != mask)
            return false;
        *_out = _pushTag;
        return true;
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

/// Cuts everything between a terminating operation and the next Tag.
struct UnreachableCode
{
    static bool apply(OptimiserState& _state)
    {
        auto const& items = _state.items;
        size_t const i = _state.i;
        if (!SemanticInformation::endsReachableCode(items[i]))
            return false;
        size_t next = i + 1;
        while (next < items.size() && items[next].type() != Tag)
            ++next;
        if (next == i + 1)
            return false;
        *_state.out = items[i];
        _state.i = next;
        return true;
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

struct Identity : SimplePeepholeOptimiserMethod<Identity, 1>
{
    static bool applySimple(AssemblyItem const& _item, Out _out)
    {
        *_out = _item;
        return true;
    }
    static bool mayLengthen(AssemblyItem const&) { return false; }
};

/// The rules in the order in which they are tried at a place; the first that applies decides.
template<typename... Methods>
struct Rules
{
    static bool apply(OptimiserState& _state)
    {
        bool const applied = (Methods::apply(_state) || ...);
        assertOrThrow(applied, OptimizerException, "Peephole optimizer failed to apply identity.");
        return applied;
    }
    static bool mayLengthen(AssemblyItem const& _item) { return (Methods::mayLengthen(_item) || ...); }
};
using PeepholeRules = Rules<PushPop, OpPop, DoublePush, DoubleSwap, CommutativeSwap, SwapComparison, JumpToNext, UnreachableCode,
                            TagConjunctions, Identity>;

bool applyRules(OptimiserState& _state)
{
    return PeepholeRules::apply(_state);
}

size_t byteSize(AssemblyItems const& _items)
{
    return bytesRequired(_items, 3);
}

/// An item of the list that passes after the first work on, with what the scan needs to know of it.
struct ListedItem
{
    AssemblyItem item;
    /// Whether the windows over this item are looked at in the coming pass.
    bool changed;
    /// The last pass whose scan decided at this item or took it into a window.
    size_t decidedIn;
    /// Grows along the list.
    uint64_t order;
};
using ListedItems = std::list<ListedItem>;

/// What a pass replaces: the items from first up to end by the replacement.
struct Rewrite
{
    ListedItems::iterator first;
    ListedItems::iterator end;
    AssemblyItems replacement;
};

/// The items a rule may look at from @a _at: three, and after a terminating operation those up to the next Tag.
void fillWindow(ListedItems const& _items, ListedItems::const_iterator _at, AssemblyItems& _window)
{
    bool const terminates = SemanticInformation::endsReachableCode(_at->item);
    _window.clear();
    bool tagTaken = false;
    for (auto it = _at; it != _items.end() && (_window.size() < 3 || (terminates && !tagTaken && it->item.type() != Tag)); ++it)
    {
        tagTaken = tagTaken || it->item.type() == Tag;
        _window.push_back(it->item);
    }
}

/// Keeps count of the PushTag items of the list's own tags and the places of its Tag items while passes rewrite the
/// list, so that the tags nothing names any more can be removed without a walk over the list.
class TagUses
{
public:
    void add(ListedItems::iterator _item)
    {
        if (_item->item.type() == Tag)
            m_places[size_t(_item->item.data())].push_back(_item);
        else if (std::optional<size_t> const tag = ownPushedTag(_item->item))
            ++m_uses[*tag];
    }
    void remove(ListedItems::iterator _item)
    {
        if (_item->item.type() == Tag)
        {
            auto& places = m_places[size_t(_item->item.data())];
            places.erase(std::find(places.begin(), places.end(), _item));
        }
        else if (std::optional<size_t> const tag = ownPushedTag(_item->item))
            if (--m_uses[*tag] == 0)
                m_unused.insert(*tag);
    }
    /// The Tag items of the tags that became unused since the last call and that the parent does not push; they are
    /// no longer counted.
    std::vector<ListedItems::iterator> takeUnused(std::set<size_t> const& _tagsReferencedFromOutside)
    {
        std::vector<ListedItems::iterator> unused;
        for (size_t tag : m_unused)
            if (m_uses[tag] == 0 && !_tagsReferencedFromOutside.count(tag))
            {
                unused.insert(unused.end(), m_places[tag].begin(), m_places[tag].end());
                m_places[tag].clear();
            }
        m_unused.clear();
        return unused;
    }

private:
    static std::optional<size_t> ownPushedTag(AssemblyItem const& _item)
    {
        if (_item.type() != PushTag)
            return std::nullopt;
        auto const [subId, tag] = _item.splitForeignPushTag();
        if (subId != std::numeric_limits<size_t>::max())
            return std::nullopt;
        return tag;
    }

    std::map<size_t, size_t> m_uses;
    std::map<size_t, std::vector<ListedItems::iterator>> m_places;
    std::set<size_t> m_unused;
};

/// Passes as PeepholeOptimiser::optimise() makes them, over a linked list: each looks only at the places whose windows
/// hold something that changed since the place was last looked at, and finds there what a pass over the whole list
/// would find, since a rule's choice depends on the three items from its place on (a terminating operation's also on
/// whether a Tag follows).
class PassesWhereChanged
{
public:
    explicit PassesWhereChanged(AssemblyItems& _items, TagUses* _tagUses = nullptr)
        : m_tagUses(_tagUses)
    {
        for (AssemblyItem& item : _items)
        {
            m_changed.push_back(m_items.insert(m_items.end(), ListedItem{std::move(item), true, 0, m_items.size() << 32}));
            if (m_tagUses)
                m_tagUses->add(m_changed.back());
        }
        // The list holds the items now: the vector's memory goes until moveTo() fills it again.
        AssemblyItems().swap(_items);
    }

    /// Passes until one is not accepted or @a _maxPasses were. @returns the number of accepted passes.
    size_t run(size_t _maxPasses);

    /// Removes the Tag items @a _tags. @returns whether there were any.
    bool eraseTags(std::vector<ListedItems::iterator> const& _tags);

    void moveTo(AssemblyItems& _items)
    {
        AssemblyItems items;
        items.reserve(m_items.size());
        for (ListedItem& item : m_items)
            items.push_back(std::move(item.item));
        _items = std::move(items);
    }

private:
    void markChanged(ListedItems::iterator _item)
    {
        if (!_item->changed)
        {
            _item->changed = true;
            m_changed.push_back(_item);
        }
    }
    /// Makes the rewrites of an accepted pass, in the order of the list, and marks what the next pass looks at.
    void applyRewrites(std::vector<Rewrite>& _rewrites);

    ListedItems m_items;
    /// The items whose windows the next pass looks at, in no particular order.
    std::vector<ListedItems::iterator> m_changed;
    size_t m_pass = 0;
    TagUses* m_tagUses;
};

size_t PassesWhereChanged::run(size_t _maxPasses)
{
    AssemblyItems window;
    AssemblyItems replacement;
    size_t passes = 0;
    while (passes < _maxPasses && !m_changed.empty())
    {
        size_t const pass = ++m_pass;
        // Only the places up to two items before a changed item are looked at again, and the scan passes the others
        // unchanged.
        std::vector<Rewrite> rewrites;
        std::ptrdiff_t itemsChange = 0;
        std::ptrdiff_t bytesChange = 0;
        std::ptrdiff_t popsChange = 0;
        auto const decideAt = [&](ListedItems::iterator _at)
        {
            if (_at->decidedIn == pass)
                return;
            fillWindow(m_items, _at, window);
            replacement.clear();
            OptimiserState state{window, 0, std::back_inserter(replacement)};
            applyRules(state);
            auto const end = std::next(_at, std::ptrdiff_t(state.i));
            for (auto it = _at; it != end; ++it)
                it->decidedIn = pass;
            // Only the identity takes a single item.
            if (state.i == 1)
                return;
            window.erase(window.begin() + std::ptrdiff_t(state.i), window.end());
            itemsChange += std::ptrdiff_t(replacement.size()) - std::ptrdiff_t(window.size());
            bytesChange += std::ptrdiff_t(byteSize(replacement)) - std::ptrdiff_t(byteSize(window));
            popsChange += std::ptrdiff_t(numberOfPops(replacement)) - std::ptrdiff_t(numberOfPops(window));
            rewrites.push_back({_at, end, replacement});
        };
        // The scan goes left to right, so the places are looked at in the order of the list.
        std::sort(m_changed.begin(), m_changed.end(),
                  [](ListedItems::iterator _a, ListedItems::iterator _b) { return _a->order < _b->order; });
        std::vector<ListedItems::iterator> places;
        for (auto const item : m_changed)
        {
            if (item != m_items.begin() && std::prev(item) != m_items.begin())
                places.push_back(std::prev(item, 2));
            if (item != m_items.begin())
                places.push_back(std::prev(item));
            places.push_back(item);
        }
        for (auto const place : places)
            decideAt(place);

        bool const accepted = itemsChange < 0 || (itemsChange == 0 && (bytesChange < 0 || popsChange > 0));
        // A pass that is not taken leaves the places to look at as they are: a later pass, after other changes,
        // finds the same there.
        if (!accepted)
            break;
        ++passes;
        for (auto const item : m_changed)
            item->changed = false;
        m_changed.clear();
        applyRewrites(rewrites);
    }
    return passes;
}

bool PassesWhereChanged::eraseTags(std::vector<ListedItems::iterator> const& _tags)
{
    if (_tags.empty())
        return false;
    std::set<ListedItem const*> erased;
    for (ListedItems::iterator tag : _tags)
        erased.insert(&*tag);
    std::erase_if(m_changed, [&](ListedItems::iterator _item) { return erased.count(&*_item); });
    std::vector<ListedItems::iterator> following;
    for (ListedItems::iterator tag : _tags)
    {
        auto next = std::next(tag);
        while (next != m_items.end() && erased.count(&*next))
            ++next;
        if (next != m_items.end())
            following.push_back(next);
    }
    for (ListedItems::iterator tag : _tags)
        m_items.erase(tag);
    // Where the list now ends, windows only became shorter.
    for (ListedItems::iterator item : following)
        markChanged(item);
    return true;
}

void PassesWhereChanged::applyRewrites(std::vector<Rewrite>& _rewrites)
{
    for (size_t k = 0; k < _rewrites.size(); ++k)
    {
        Rewrite& rewrite = _rewrites[k];
        // The replacement takes the places in the order of the items it replaces, and one more at the midpoint to the
        // next item where it is longer (which happens once for an item, as no rule makes again what it lengthened).
        std::vector<uint64_t> orders;
        for (auto it = rewrite.first; it != rewrite.end; ++it)
            orders.push_back(it->order);
        uint64_t const last = orders.back();
        uint64_t const next = rewrite.end == m_items.end() ? last + (uint64_t(1) << 32) : rewrite.end->order;
        while (orders.size() < rewrite.replacement.size())
            orders.push_back(orders.back() + (next - orders.back()) / 2);
        size_t placed = 0;
        for (AssemblyItem& item : rewrite.replacement)
        {
            auto const inserted = m_items.insert(rewrite.first, ListedItem{std::move(item), false, 0, orders[placed++]});
            markChanged(inserted);
            if (m_tagUses)
                m_tagUses->add(inserted);
        }
        if (m_tagUses)
            for (auto it = rewrite.first; it != rewrite.end; ++it)
                m_tagUses->remove(it);
        m_items.erase(rewrite.first, rewrite.end);
        // A rewrite that follows at once marks the place between the two itself. Where the list now ends, windows
        // only became shorter, and no rule takes a shorter window that it did not take before.
        if (rewrite.end != m_items.end() && (k + 1 == _rewrites.size() || _rewrites[k + 1].first != rewrite.end))
            markChanged(rewrite.end);
    }
}

} // namespace

size_t dev::zol::numberOfPops(AssemblyItems const& _items)
{
    return size_t(std::count_if(_items.begin(), _items.end(), isPop));
}

std::pair<size_t, AssemblyItems> PeepholeOptimiser::rewrite(AssemblyItems const& _items, size_t _index)
{
    AssemblyItems replacement;
    OptimiserState state{_items, _index, std::back_inserter(replacement)};
    applyRules(state);
    return {state.i - _index, std::move(replacement)};
}

bool PeepholeOptimiser::mayLengthen(AssemblyItem const& _item)
{
    return PeepholeRules::mayLengthen(_item);
}

bool PeepholeOptimiser::optimise()
{
    m_optimisedItems.clear();
    m_optimisedItems.reserve(m_items.size());
    OptimiserState state{m_items, 0, std::back_inserter(m_optimisedItems)};
    while (state.i < m_items.size())
        applyRules(state);

    bool const accepted = m_optimisedItems.size() < m_items.size() ||
                          (m_optimisedItems.size() == m_items.size() && (byteSize(m_optimisedItems) < byteSize(m_items) ||
                                                                         numberOfPops(m_optimisedItems) > numberOfPops(m_items)));
    if (!accepted)
        return false;
    std::swap(m_items, m_optimisedItems);
    m_optimisedItems.clear();
    return true;
}

size_t PeepholeOptimiser::optimiseRepeatedly(size_t _maxPasses)
{
    size_t passes = 0;
    for (; passes < std::min(_maxPasses, c_wholePasses); ++passes)
        if (!optimise())
            return passes;
    return passes < _maxPasses ? passes + optimiseWhereChanged(_maxPasses - passes) : passes;
}

size_t PeepholeOptimiser::optimiseWhereChanged(size_t _maxPasses)
{
    PassesWhereChanged passes(m_items);
    size_t const accepted = passes.run(_maxPasses);
    passes.moveTo(m_items);
    return accepted;
}

size_t PeepholeOptimiser::optimiseRounds(std::set<size_t> const& _tagsReferencedFromOutside, size_t _maxChanges, size_t* _rounds)
{
    size_t rounds = 0;
    size_t changes = JumpdestRemover(m_items).optimise(_tagsReferencedFromOutside) ? 1 : 0;
    TagUses tagUses;
    PassesWhereChanged passes(m_items, &tagUses);
    for (;; ++rounds)
    {
        changes += passes.run(_maxChanges - changes);
        if (changes == 0 || changes >= _maxChanges)
            break;
        changes = passes.eraseTags(tagUses.takeUnused(_tagsReferencedFromOutside)) ? 1 : 0;
    }
    passes.moveTo(m_items);
    if (_rounds)
        *_rounds = rounds;
    return changes;
}
