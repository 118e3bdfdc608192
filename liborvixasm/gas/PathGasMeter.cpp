#include <liborvixasm/gas/PathGasMeter.h>

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <set>
#include <vector>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// The dispatcher's test of one selector: DUP1, PUSH selector, EQ, PUSH tag, JUMPI, or, as the optimiser leaves the
/// first, PUSH selector, DUP2, EQ, PUSH tag, JUMPI. The function of the i-th selector is reached through the i - 1
/// tests before it, so these runs are most of what a contract of many public functions prices.
constexpr size_t c_selectorTestLength = 5;

bool isInstruction(AssemblyItem const& _item, Instruction _instruction)
{
    return _item.type() == Operation && _item.instruction() == _instruction;
}

/// The offset of the selector's push in the selector test at @a _index, or nothing when no test is there.
std::optional<uint64_t> selectorPushOffset(AssemblyItems const& _items, uint64_t _index)
{
    if (_index > _items.size() || _items.size() - _index < c_selectorTestLength)
        return std::nullopt;
    AssemblyItem const* test = &_items[_index];
    if (!isInstruction(test[2], Instruction::EQ) || test[3].type() != PushTag || !isInstruction(test[4], Instruction::JUMPI))
        return std::nullopt;
    if (isInstruction(test[0], Instruction::DUP1) && test[1].type() == Push)
        return 1;
    if (test[0].type() == Push && isInstruction(test[1], Instruction::DUP2))
        return 0;
    return std::nullopt;
}

bool isSelectorTest(AssemblyItems const& _items, uint64_t _index)
{
    return selectorPushOffset(_items, _index).has_value();
}

/// The gas meter prices the items of a selector test by their tiers alone, a push as PUSH1, DUP2 as DUP1.
unsigned selectorTestGas()
{
    return GasMeter::runGas(Instruction::DUP1) + 2 * GasMeter::runGas(Instruction::PUSH1) + GasMeter::runGas(Instruction::EQ) +
           GasMeter::runGas(Instruction::JUMPI);
}

} // namespace

PathGasMeter::PathGasMeter(AssemblyItems const& _items, OrvixVersion _orvixVersion)
    : m_items(_items)
    , m_orvixVersion(_orvixVersion)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].type() == Tag)
            m_tagPositions.emplace_back(m_items[i].data(), i);
    // Of a tag placed twice, a jump goes to the last place; the entry points of the gas estimates name the first
    // (CompilerStackOutputs.cpp). The assembler refuses such code ("Duplicate tag position"), so the two never
    // disagree on code that can run; only item lists made by hand, as the tests make them, place a tag twice.
    std::sort(m_tagPositions.begin(), m_tagPositions.end());
}

struct PathGasMeter::StackValue
{
    enum class Kind
    {
        Given,
        Tag,
        Unknown
    };
    Kind kind = Kind::Unknown;
    /// For Given: the depth of the element when the stretch began, 0 for the top.
    size_t depth = 0;
    /// For Tag: the tag.
    u256 tag;
};

enum class PathGasMeter::StretchEnd
{
    /// At a jump to a given element, Stretch::exitDepth.
    LeavesThroughGiven,
    /// At a jump to no tag, at the end of the items or at a loop.
    Ends,
    /// At an item whose price the state may play a part in, or a jump to an unknown element.
    NotStateFree,
    /// Stretches within stretches deeper than c_maxStretchDepth; settled once the deepest is priced on its own.
    TooDeep
};

struct PathGasMeter::PathPart
{
    GasMeter::GasConsumption gas;
    size_t steps = 0;
    size_t jumps = 0;
    IndexSet visitedTagIndices;
};

struct PathGasMeter::Stretch
{
    StretchEnd end = StretchEnd::Ends;
    PathPart part;
    /// The elements given that the stretch took off the stack or read, from the top; what it left above the rest,
    /// from the bottom.
    size_t taken = 0;
    std::vector<StackValue> left;
    /// For LeavesThroughGiven: the depth of the element whose tag it jumps to, among the elements given.
    size_t exitDepth = 0;
};

/// The stack as a stretch changes it. The elements below the ones it pushed are the ones it was given, Given at
/// their depth in a stretch, Unknown at the start of a question.
class PathGasMeter::StackPicture
{
public:
    explicit StackPicture(StackValue::Kind _below)
        : m_below(_below)
    {
    }
    void push(StackValue _value) { m_values.push_back(std::move(_value)); }
    StackValue pop()
    {
        reach(0);
        StackValue value = std::move(m_values.back());
        m_values.pop_back();
        return value;
    }
    StackValue& at(size_t _depth)
    {
        reach(_depth);
        return m_values[m_values.size() - 1 - _depth];
    }
    size_t taken() const { return m_taken; }
    std::vector<StackValue> values() const { return {m_values.begin(), m_values.end()}; }

private:
    void reach(size_t _depth)
    {
        while (m_values.size() <= _depth)
            m_values.push_front(StackValue{m_below, m_taken++, {}});
    }

    StackValue::Kind m_below;
    std::deque<StackValue> m_values;
    size_t m_taken = 0;
};

PathGasMeter::~PathGasMeter() = default;

GasMeter::GasConsumption PathGasMeter::estimateMaxOfFunction(uint64_t _entry, unsigned _parameterSlots, u256 const& _returnTag)
{
    // A stretch deeper than c_maxStretchDepth is priced on its own first, from the deepest up; the tries are bounded
    // for stretches that go on, too deep, without end.
    size_t tries = m_items.size() / c_maxStretchDepth + 2;
    if (_entry < m_items.size() && m_items[_entry].type() == Tag)
        while (tries > 0)
        {
            StackPicture stack(StackValue::Kind::Unknown);
            stack.push(StackValue{StackValue::Kind::Tag, 0, _returnTag});
            for (unsigned i = 0; i < _parameterSlots; ++i)
                stack.push(StackValue{});
            PathPart path;
            size_t exitDepth = 0;
            StretchEnd const end = followStretches(_entry, stack, path, exitDepth, 0);
            if (end == StretchEnd::Ends)
            {
                // The search takes one path at the start and one at each jump.
                if (path.steps > c_maxSteps || path.jumps >= c_maxPaths)
                    return GasMeter::GasConsumption::infinite();
                return path.gas;
            }
            if (end != StretchEnd::TooDeep)
                break;
            Stretch const* deepest = nullptr;
            while (tries > 0 && stretchFrom(m_tooDeepAt, 0, deepest) == StretchEnd::TooDeep)
                --tries;
            --tries;
        }

    ++m_functionSearchesMade;
    auto state = std::make_shared<KnownState>();
    state->feedItem(AssemblyItem(PushTag, _returnTag), true);
    if (_parameterSlots > 0)
        state->feedItem(AssemblyItem(swapInstruction(_parameterSlots)), true);
    return estimateMax(_entry, state);
}

PathGasMeter::StretchEnd PathGasMeter::stretchFrom(uint64_t _index, unsigned _depth, Stretch const*& _stretch)
{
    if (auto const known = m_stretches.find(_index); known != m_stretches.end())
    {
        // A stretch being priced that the path reached again, a loop or a function calling itself, is left to the
        // search as one that is not state-free.
        if (known->second.state != KnownStretch::State::Priced)
            return StretchEnd::NotStateFree;
        _stretch = known->second.stretch.get();
        return _stretch->end;
    }
    if (_depth > c_maxStretchDepth)
    {
        m_tooDeepAt = _index;
        return StretchEnd::TooDeep;
    }
    KnownStretch& known = m_stretches[_index];
    auto stretch = std::make_unique<Stretch>();
    StackPicture stack(StackValue::Kind::Given);
    stretch->end = followStateFree(_index, stack, stretch->part, stretch->exitDepth, _depth);
    if (stretch->end == StretchEnd::TooDeep)
    {
        m_stretches.erase(_index);
        return StretchEnd::TooDeep;
    }
    if (stretch->end == StretchEnd::NotStateFree)
    {
        known.state = KnownStretch::State::NotStateFree;
        return StretchEnd::NotStateFree;
    }
    stretch->taken = stack.taken();
    stretch->left = stack.values();
    _stretch = stretch.get();
    known.state = KnownStretch::State::Priced;
    known.stretch = std::move(stretch);
    return _stretch->end;
}

PathGasMeter::StretchEnd PathGasMeter::followStateFree(uint64_t _index, StackPicture& _stack, PathPart& _part, size_t& _exitDepth,
                                                       unsigned _depth)
{
    // As followPath walks, item by item.
    for (uint64_t index = _index; index < m_items.size(); ++index)
    {
        if (_part.gas.isInfinite)
            return StretchEnd::Ends;
        AssemblyItem const& item = m_items[index];
        if (item.type() == Tag || item == AssemblyItem(Instruction::JUMPDEST))
            if (!_part.visitedTagIndices.insert(index))
            {
                _part.gas = GasMeter::GasConsumption::infinite();
                return StretchEnd::Ends;
            }
        std::optional<unsigned> const gas = GasMeter::stateFreeGas(item);
        if (!gas)
            return StretchEnd::NotStateFree;
        ++_part.steps;
        ++m_stretchItemsPriced;
        _part.gas += *gas;
        if (item.type() != Operation)
        {
            if (item.type() != Tag)
                _stack.push(item.type() == PushTag ? StackValue{StackValue::Kind::Tag, 0, item.data()} : StackValue{});
            continue;
        }
        Instruction const instruction = item.instruction();
        if (item == AssemblyItem(Instruction::JUMP))
        {
            ++_part.jumps;
            StackValue const target = _stack.pop();
            if (target.kind == StackValue::Kind::Given)
            {
                _exitDepth = target.depth;
                return StretchEnd::LeavesThroughGiven;
            }
            if (target.kind == StackValue::Kind::Unknown)
                return StretchEnd::NotStateFree;
            return followStretches(tagPosition(target.tag), _stack, _part, _exitDepth, _depth);
        }
        if (SemanticInformation::altersControlFlow(item))
            return StretchEnd::NotStateFree;
        if (SemanticInformation::isDupInstruction(item))
            _stack.push(StackValue(_stack.at(size_t(instruction) - size_t(Instruction::DUP1))));
        else if (SemanticInformation::isSwapInstruction(item))
            std::swap(_stack.at(0), _stack.at(size_t(instruction) - size_t(Instruction::SWAP1) + 1));
        else
        {
            InstructionInfo const& info = instructionInfo(instruction);
            for (int i = 0; i < info.args; ++i)
                _stack.pop();
            for (int i = 0; i < info.ret; ++i)
                _stack.push(StackValue{});
        }
    }
    return StretchEnd::Ends;
}

PathGasMeter::StretchEnd PathGasMeter::followStretches(uint64_t _index, StackPicture& _stack, PathPart& _part, size_t& _exitDepth,
                                                       unsigned _depth)
{
    for (uint64_t index = _index;;)
    {
        if (index >= m_items.size() || _part.gas.isInfinite)
            return StretchEnd::Ends;
        Stretch const* stretch = nullptr;
        StretchEnd const end = stretchFrom(index, _depth + 1, stretch);
        if (end == StretchEnd::NotStateFree || end == StretchEnd::TooDeep)
            return end;
        if (_part.visitedTagIndices.intersects(stretch->part.visitedTagIndices))
        {
            _part.gas = GasMeter::GasConsumption::infinite();
            return StretchEnd::Ends;
        }
        _part.visitedTagIndices.unite(stretch->part.visitedTagIndices);
        _part.gas += stretch->part.gas;
        _part.steps += stretch->part.steps;
        _part.jumps += stretch->part.jumps;
        if (end == StretchEnd::Ends)
            return StretchEnd::Ends;

        StackValue const target = _stack.at(stretch->exitDepth);
        std::vector<StackValue> left;
        for (StackValue const& value : stretch->left)
            left.push_back(value.kind == StackValue::Kind::Given ? _stack.at(value.depth) : value);
        for (size_t i = 0; i < stretch->taken; ++i)
            _stack.pop();
        for (StackValue& value : left)
            _stack.push(std::move(value));

        if (target.kind == StackValue::Kind::Given)
        {
            _exitDepth = target.depth;
            return StretchEnd::LeavesThroughGiven;
        }
        if (target.kind == StackValue::Kind::Unknown)
            return StretchEnd::NotStateFree;
        index = tagPosition(target.tag);
    }
}

bool PathGasMeter::passUntakenSelectorTest(uint64_t _index, KnownState& _state, GasMeter::GasConsumption& _gas)
{
    std::optional<uint64_t> const pushOffset = selectorPushOffset(m_items, _index);
    if (!pushOffset || m_stepsTaken + c_selectorTestLength > c_maxSteps)
        return false;
    // The five prices added at once overflow exactly when adding them one by one does at some item; such a sum is
    // left to the walk, which stops at that item.
    GasMeter::GasConsumption gas = _gas;
    gas += selectorTestGas();
    if (gas.isInfinite)
        return false;

    // The guard "one step" of estimateMaxOfCalls. Fed one by one, the five leave the stack as it was (the copy of
    // the top and the push are replaced by the comparison, which JUMPI pops with the tag), and touch neither storage,
    // nor memory, nor the sequence number. They reach the classes only through the look-ups below, made in the order
    // that feeding and the walk make them. Every one is of a deterministic expression, which a look-up records when
    // it is new: a walk that takes over after an early return asks them again, finds them and creates nothing.
    ExpressionClasses& classes = _state.expressionClasses();
    AssemblyItem const& push = m_items[_index + *pushOffset];
    AssemblyItem const& duplicate = m_items[_index + 1 - *pushOffset];
    ExpressionClasses::Id top = ExpressionClasses::c_noClass;
    ExpressionClasses::Id selector = ExpressionClasses::c_noClass;
    // The copy reads the top as it was before the push, which records a placeholder for an unseen element.
    if (*pushOffset == 1)
    {
        top = _state.relativeStackElement(0, duplicate.location());
        selector = _state.pushedClass(push);
    }
    else
    {
        selector = _state.pushedClass(push);
        top = _state.relativeStackElement(0, duplicate.location());
    }
    // EQ's operands in stack order, the top first; they are sorted, so either order of the two finds the same.
    ExpressionClasses::Id const condition = classes.find(m_items[_index + 2], {selector, top}, false);
    if (!classes.knownZero(condition))
        return false;
    _state.pushedClass(m_items[_index + 3]);
    // JUMPI with a condition known to be zero: no tag is asked for, and the walk asks whether the branch stops.
    if (classes.knownNonZero(condition))
        return false;

    _gas = gas;
    m_stepsTaken += c_selectorTestLength;
    return true;
}

uint64_t PathGasMeter::tagPosition(u256 const& _tag) const
{
    auto const next = std::upper_bound(m_tagPositions.begin(), m_tagPositions.end(), _tag,
                                       [](u256 const& _value, auto const& _entry) { return _value < _entry.first; });
    if (next == m_tagPositions.begin() || std::prev(next)->first != _tag)
        return m_items.size();
    return std::prev(next)->second;
}

GasMeter::GasConsumption PathGasMeter::estimateMax(uint64_t _startIndex, std::shared_ptr<KnownState> const& _state)
{
    // From the largest index down, a path that reaches a join with more gas than the one priced there before prices
    // the rest of the code again: n branches in a row whose taken side lies before their join cost n cubed. Its
    // figure stands wherever it finishes. Past the bound, the paths are taken in ascending order instead, and every
    // path that reaches a jump destination, by a jump or by falling through, joins the one waiting there: the
    // larger gas and memory, the knowledge both share (the join of two return addresses names both, so a function
    // called from two places returns to both). Code without loops is then priced about once, and no path is dropped
    // for its gas, whose knowledge would have made the code after it dearer.
    if (auto const gas = search(_startIndex, _state, Search::LargestIndexFirstDroppingCheaper))
        return *gas;
    return search(_startIndex, _state, Search::SmallestIndexFirstJoining).value_or(GasMeter::GasConsumption::infinite());
}

struct PathGasMeter::DispatchWalk
{
    std::shared_ptr<ExpressionClasses> classes;
    /// The class of the pushed selector, bound to the selector of the call asked about.
    ExpressionClasses::Id selectorClass = ExpressionClasses::c_noClass;
    /// The state as prepared, where a second search starts.
    std::shared_ptr<KnownState> prepared;
    /// The first path, standing before a selector test, and the items priced on it.
    GasPath path;
    size_t steps = 0;

    /// The walk at the first selector test, which a call's own walk must make again: the expressions added up to
    /// there in order, the selector's own at selectorEntry, the number of classes, and the path and its steps.
    std::vector<ExpressionClasses::Expression> preambleExpressions;
    size_t selectorEntry = 0;
    size_t preambleClasses = 0;
    GasPath preamblePath;
    size_t preambleSteps = 0;
};

std::vector<GasMeter::GasConsumption> PathGasMeter::estimateMaxOfCalls(std::vector<u256> const& _selectors,
                                                                       CallPreparation const& _prepare)
{
    std::vector<GasMeter::GasConsumption> figures;
    std::unique_ptr<DispatchWalk> walk;
    // A call's walk reaches no selector test when the code before the tests branches or ends there, or when the
    // first test is the call's own in a form of its own (the optimiser tests a selector of 0 with ISZERO). After two
    // such calls in a row the rest are asked one by one, so that they do not walk up to the tests twice in vain.
    size_t walksInVain = 0;
    for (u256 const& selector : _selectors)
    {
        std::optional<GasMeter::GasConsumption> gas;
        if (walksInVain < 2)
        {
            gas = estimateMaxOfCall(walk, selector, _prepare);
            walksInVain = gas ? 0 : walksInVain + 1;
        }
        if (!gas)
        {
            auto state = std::make_shared<KnownState>();
            _prepare(*state, selector);
            gas = estimateMax(0, state);
        }
        figures.push_back(*gas);
    }
    return figures;
}

std::optional<GasMeter::GasConsumption> PathGasMeter::estimateMaxOfCall(std::unique_ptr<DispatchWalk>& _walk,
                                                                        u256 const& _selector, CallPreparation const& _prepare)
{
    // The call's own walk up to the first test is made in any case: the code before the tests may read the selector
    // in any way, and only that walk shows whether it reads this one as it read the selector the shared walk was
    // made for. When it does not, it takes the shared walk's place, for this call and the next.
    std::unique_ptr<DispatchWalk> own = walkToSelectorTests(_selector, _prepare);
    if (!own)
    {
        _walk.reset();
        return std::nullopt;
    }
    if (_walk && standsWhereWalkStood(*_walk, _selector, *own))
        bindSelector(*_walk, _selector);
    else
    {
        _walk = std::move(own);
        ++m_dispatchWalksMade;
    }
    passSelectorTests(*_walk, _selector);
    return searchFromWalk(*_walk);
}

std::unique_ptr<PathGasMeter::DispatchWalk> PathGasMeter::walkToSelectorTests(u256 const& _selector,
                                                                              CallPreparation const& _prepare)
{
    auto walk = std::make_unique<DispatchWalk>();
    walk->classes = std::make_shared<ExpressionClasses>();
    walk->classes->checkpoint();
    walk->prepared = std::make_shared<KnownState>(walk->classes);
    _prepare(*walk->prepared, _selector);
    walk->selectorClass = walk->classes->lookUp(AssemblyItem(_selector));
    if (walk->selectorClass == ExpressionClasses::c_noClass)
        return nullptr;

    // Where search stands when it has queued its first path at the first item and taken it off again.
    m_queue.clear();
    m_highestGas.clear();
    m_stepsTaken = 0;
    arrive(0, GasMeter::GasConsumption());
    walk->path.state = walk->prepared->copy();
    walk->path.state->limitKnownWords(GasMeter::c_maxKnownWords);
    if (!followPathToSelectorTest(walk->path) || !m_queue.empty())
        return nullptr;
    walk->steps = m_stepsTaken;

    for (ExpressionClasses::Expression const* expression : walk->classes->expressionsSinceCheckpoint())
        walk->preambleExpressions.push_back(*expression);
    AssemblyItem const* selectorItem = walk->classes->representative(walk->selectorClass).item;
    auto const selectorEntry =
        std::find_if(walk->preambleExpressions.begin(), walk->preambleExpressions.end(),
                     [&](ExpressionClasses::Expression const& _expression) { return _expression.item == selectorItem; });
    if (selectorEntry == walk->preambleExpressions.end())
        return nullptr;
    walk->selectorEntry = size_t(selectorEntry - walk->preambleExpressions.begin());
    walk->preambleClasses = walk->classes->size();
    walk->preamblePath = walk->path;
    walk->preamblePath.state = walk->path.state->copy();
    walk->preambleSteps = walk->steps;
    return walk;
}

bool PathGasMeter::standsWhereWalkStood(DispatchWalk const& _walk, u256 const& _selector, DispatchWalk const& _own)
{
    // The guards "binding" and "preamble" of estimateMaxOfCalls, asked of the walk as bindSelector would leave it.
    ExpressionClasses const& classes = *_walk.classes;
    ExpressionClasses::Expression const& selector = classes.representative(_walk.selectorClass);
    if (!selector.item || selector.item->type() != Push ||
        classes.lookUp(AssemblyItem(_selector)) != ExpressionClasses::c_noClass)
        return false;
    AssemblyItem const bound(_selector, selector.item->location());
    auto asBound = [&](ExpressionClasses::Expression _expression)
    {
        if (_expression.id == _walk.selectorClass && _expression.item == selector.item)
            _expression.item = &bound;
        return _expression;
    };

    if (_own.selectorClass != _walk.selectorClass || _own.preambleClasses != _walk.preambleClasses ||
        _own.steps != _walk.preambleSteps)
        return false;
    auto sameExpression = [](ExpressionClasses::Expression const& _a, ExpressionClasses::Expression const& _b)
    { return _a.id == _b.id && bool(_a.item) == bool(_b.item) && (!_a.item || _a == _b); };
    if (!std::equal(_own.preambleExpressions.begin(), _own.preambleExpressions.end(), _walk.preambleExpressions.begin(),
                    _walk.preambleExpressions.end(),
                    [&](ExpressionClasses::Expression const& _a, ExpressionClasses::Expression const& _b)
                    { return sameExpression(_a, asBound(_b)); }))
        return false;
    for (ExpressionClasses::Id id = 0; id < _walk.preambleClasses; ++id)
        if (!sameExpression(_own.classes->representative(id), asBound(classes.representative(id))))
            return false;
    GasPath const& ownPath = _own.path;
    GasPath const& sharedPath = _walk.preamblePath;
    return ownPath.index == sharedPath.index && ownPath.gas.isInfinite == sharedPath.gas.isInfinite &&
           ownPath.gas.value == sharedPath.gas.value && ownPath.largestMemoryAccess == sharedPath.largestMemoryAccess &&
           ownPath.visitedTagIndices == sharedPath.visitedTagIndices && ownPath.state->holdsTheSame(*sharedPath.state) &&
           _own.prepared->holdsTheSame(*_walk.prepared);
}

void PathGasMeter::bindSelector(DispatchWalk& _walk, u256 const& _selector)
{
    bool const replaced = _walk.classes->replaceConstant(_walk.selectorClass, _selector);
    assertOrThrow(replaced, OptimizerException, "The selector's class of the walk could not be bound.");
    _walk.preambleExpressions[_walk.selectorEntry].item = _walk.classes->representative(_walk.selectorClass).item;
}

void PathGasMeter::passSelectorTests(DispatchWalk& _walk, u256 const& _selector)
{
    ExpressionClasses& classes = *_walk.classes;
    KnownState& state = *_walk.path.state;
    m_stepsTaken = _walk.steps;
    for (uint64_t index = _walk.path.index;; index += c_selectorTestLength)
    {
        std::optional<uint64_t> const pushOffset = selectorPushOffset(m_items, index);
        if (!pushOffset || m_items[index + *pushOffset].data() == _selector)
            return;
        // The guard "tests passed" of estimateMaxOfCalls: a test is tried only on the selector's class as a known top.
        ExpressionClasses::Id const* top = state.knownStackElement(state.stackHeight());
        if (!top || *top != _walk.selectorClass)
            return;
        classes.checkpoint();
        GasMeter::GasConsumption gas = _walk.path.gas;
        bool passed = passUntakenSelectorTest(index, state, gas);
        // A test passed here stays in the walk of every later call: it must have compared the selector's class with
        // its own constant, another class, and added nothing to the selector's class.
        if (passed)
        {
            u256 const& tested = m_items[index + *pushOffset].data();
            ExpressionClasses::Id const testedClass = classes.lookUp(AssemblyItem(tested));
            u256 const* constant = testedClass == ExpressionClasses::c_noClass ? nullptr : classes.knownConstant(testedClass);
            auto const& added = classes.expressionsSinceCheckpoint();
            passed = testedClass != _walk.selectorClass && constant && *constant == tested &&
                     std::none_of(added.begin(), added.end(),
                                  [&](ExpressionClasses::Expression const* _expression)
                                  { return _expression->id == _walk.selectorClass; });
        }
        if (!passed)
        {
            classes.rollBack();
            m_stepsTaken = _walk.steps;
            return;
        }
        _walk.path.index = index + c_selectorTestLength;
        _walk.path.gas = gas;
        _walk.steps = m_stepsTaken;
        ++m_selectorTestsPassedByWalks;
    }
}

GasMeter::GasConsumption PathGasMeter::searchFromWalk(DispatchWalk& _walk)
{
    _walk.classes->checkpoint();
    // Where search stands when its first path has come this far.
    m_queue.clear();
    m_highestGas.clear();
    m_stepsTaken = _walk.steps;
    arrive(0, GasMeter::GasConsumption());
    GasPath path = _walk.path;
    path.state = _walk.path.state->copy();
    GasMeter::GasConsumption const pathGas = followPath(path, Search::LargestIndexFirstDroppingCheaper);

    std::optional<GasMeter::GasConsumption> gas;
    if (m_stepsTaken <= c_maxSteps)
        gas = continueSearch(Search::LargestIndexFirstDroppingCheaper, 1, std::max(GasMeter::GasConsumption(), pathGas));
    if (!gas)
        gas = search(0, _walk.prepared, Search::SmallestIndexFirstJoining).value_or(GasMeter::GasConsumption::infinite());
    _walk.classes->rollBack();
    return *gas;
}

std::optional<GasMeter::GasConsumption> PathGasMeter::search(uint64_t _startIndex, std::shared_ptr<KnownState> const& _state,
                                                             Search _search)
{
    m_queue.clear();
    m_highestGas.clear();
    m_stepsTaken = 0;

    auto path = std::make_unique<GasPath>();
    path->index = _startIndex;
    path->state = _state->copy();
    path->state->limitKnownWords(GasMeter::c_maxKnownWords);
    queue(std::move(path), _search);
    return continueSearch(_search, 0, GasMeter::GasConsumption());
}

std::optional<GasMeter::GasConsumption> PathGasMeter::continueSearch(Search _search, size_t _pathsTaken,
                                                                     GasMeter::GasConsumption _gas)
{
    // Equally priced branches are all followed, so the number of paths can grow exponentially: give up after a bound.
    for (size_t pathsTaken = _pathsTaken; !m_queue.empty() && !_gas.isInfinite; ++pathsTaken)
    {
        if (pathsTaken == c_maxPaths)
            return GasMeter::GasConsumption::infinite();
        GasMeter::GasConsumption const pathGas = followNextPath(_search);
        if (m_stepsTaken > c_maxSteps)
            return std::nullopt;
        if (_gas < pathGas)
            _gas = pathGas;
    }
    return _gas;
}

void PathGasMeter::queue(std::unique_ptr<GasPath>&& _newPath, Search _search)
{
    if (_search == Search::SmallestIndexFirstJoining)
    {
        auto const waiting = m_queue.find(_newPath->index);
        if (waiting == m_queue.end())
            m_queue.emplace(_newPath->index, std::move(_newPath));
        else
            join(*waiting->second, *_newPath);
    }
    else if (arrive(_newPath->index, _newPath->gas))
        m_queue[_newPath->index] = std::move(_newPath);
}

void PathGasMeter::join(GasPath& _waiting, GasPath const& _arriving)
{
    if (_waiting.gas < _arriving.gas)
        _waiting.gas = _arriving.gas;
    _waiting.largestMemoryAccess = std::max(_waiting.largestMemoryAccess, _arriving.largestMemoryAccess);
    _waiting.state->reduceToCommonKnowledge(*_arriving.state, true);
    _waiting.visitedTagIndices.unite(_arriving.visitedTagIndices);
}

bool PathGasMeter::arrive(uint64_t _index, GasMeter::GasConsumption const& _gas)
{
    auto const [highest, first] = m_highestGas.try_emplace(_index, _gas);
    if (first)
        return true;
    if (_gas < highest->second)
        return false;
    highest->second = _gas;
    return true;
}

GasMeter::GasConsumption PathGasMeter::followNextPath(Search _search)
{
    assertOrThrow(!m_queue.empty(), OptimizerException, "");
    auto const next = _search == Search::LargestIndexFirstDroppingCheaper ? std::prev(m_queue.end()) : m_queue.begin();
    std::unique_ptr<GasPath> path = std::move(next->second);
    m_queue.erase(next);
    if (path->index >= m_items.size() || (path->index > 0 && m_items.at(path->index).type() != Tag))
        return path->gas;
    return followPath(*path, _search);
}

GasMeter::GasConsumption PathGasMeter::followPath(GasPath& _path, Search _search)
{
    return walkPath(_path, _search, Pause::Never).gas;
}

bool PathGasMeter::followPathToSelectorTest(GasPath& _path)
{
    return walkPath(_path, Search::LargestIndexFirstDroppingCheaper, Pause::AtSelectorTest).paused;
}

PathGasMeter::WalkedPath PathGasMeter::walkPath(GasPath& _path, Search _search, Pause _pause)
{
    std::shared_ptr<KnownState> const state = _path.state;
    GasMeter meter(state, m_orvixVersion, _path.largestMemoryAccess);
    ExpressionClasses& classes = state->expressionClasses();
    GasMeter::GasConsumption gas = _path.gas;
    uint64_t index = _path.index;

    for (; index < m_items.size() && !gas.isInfinite; ++index)
    {
        if (_pause == Pause::AtSelectorTest && isSelectorTest(m_items, index))
        {
            _path.index = index;
            _path.gas = gas;
            _path.largestMemoryAccess = meter.largestMemoryAccess();
            return {gas, true};
        }
        if (passUntakenSelectorTest(index, *state, gas))
        {
            index += c_selectorTestLength - 1;
            continue;
        }
        if (++m_stepsTaken > c_maxSteps)
            return {GasMeter::GasConsumption::infinite()};
        std::set<u256> jumpTags;
        bool branchStops = false;
        AssemblyItem const& item = m_items.at(index);
        if (item.type() == Tag || item == AssemblyItem(Instruction::JUMPDEST))
        {
            // Falling through to a destination where a path waits joins that path, which goes on for both.
            if (_search == Search::SmallestIndexFirstJoining && index != _path.index)
                if (auto const waiting = m_queue.find(index); waiting != m_queue.end())
                {
                    _path.index = index;
                    _path.gas = gas;
                    _path.largestMemoryAccess = meter.largestMemoryAccess();
                    join(*waiting->second, _path);
                    return {gas};
                }
            // A destination passed twice on one path is a loop.
            if (!_path.visitedTagIndices.insert(index))
                return {GasMeter::GasConsumption::infinite()};
        }
        else if (item == AssemblyItem(Instruction::JUMP))
        {
            branchStops = true;
            jumpTags = state->tagsInExpression(state->relativeStackElement(0));
            if (jumpTags.empty())
                return {GasMeter::GasConsumption::infinite()};
        }
        else if (item == AssemblyItem(Instruction::JUMPI))
        {
            ExpressionClasses::Id const condition = state->relativeStackElement(-1);
            if (!classes.knownZero(condition))
            {
                jumpTags = state->tagsInExpression(state->relativeStackElement(0));
                if (jumpTags.empty())
                    return {GasMeter::GasConsumption::infinite()};
            }
            branchStops = classes.knownNonZero(condition);
        }
        else if (SemanticInformation::altersControlFlow(item))
            branchStops = true;

        gas += meter.estimateMax(item, true);

        for (auto it = jumpTags.begin(); it != jumpTags.end(); ++it)
        {
            auto newPath = std::make_unique<GasPath>();
            newPath->index = tagPosition(*it);
            newPath->gas = gas;
            newPath->largestMemoryAccess = meter.largestMemoryAccess();
            // A path that stops here hands its state and its visited tags to the last of its successors.
            if (branchStops && std::next(it) == jumpTags.end())
            {
                newPath->state = state;
                newPath->visitedTagIndices = std::move(_path.visitedTagIndices);
            }
            else
            {
                newPath->state = state->copy();
                newPath->visitedTagIndices = _path.visitedTagIndices;
            }
            queue(std::move(newPath), _search);
        }
        if (branchStops)
            break;
    }
    return {gas};
}
