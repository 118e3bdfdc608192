#include <liborvixasm/gas/PathGasMeter.h>

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// The dispatcher's test of one selector: DUP1, PUSH selector, EQ, PUSH tag, JUMPI. The function of the i-th
/// selector is reached through the i - 1 tests before it, so these runs are most of what a contract of many public
/// functions prices.
constexpr size_t c_selectorTestLength = 5;

bool isInstruction(AssemblyItem const& _item, Instruction _instruction)
{
    return _item.type() == Operation && _item.instruction() == _instruction;
}

bool isSelectorTest(AssemblyItems const& _items, uint64_t _index)
{
    if (_items.size() - _index < c_selectorTestLength)
        return false;
    AssemblyItem const* test = &_items[_index];
    return isInstruction(test[0], Instruction::DUP1) && test[1].type() == Push && isInstruction(test[2], Instruction::EQ) &&
           test[3].type() == PushTag && isInstruction(test[4], Instruction::JUMPI);
}

/// The gas meter prices the items of a selector test by their tiers alone, a push as PUSH1.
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
    // Of a tag placed twice, the last place counts.
    std::sort(m_tagPositions.begin(), m_tagPositions.end());
}

bool PathGasMeter::passUntakenSelectorTest(uint64_t _index, KnownState& _state, GasMeter::GasConsumption& _gas)
{
    if (_index >= m_items.size() || !isSelectorTest(m_items, _index) || m_stepsTaken + c_selectorTestLength > c_maxSteps)
        return false;
    // The five prices added at once overflow exactly when adding them one by one does at some item; such a sum is
    // left to the walk, which stops at that item.
    GasMeter::GasConsumption gas = _gas;
    gas += selectorTestGas();
    if (gas.isInfinite)
        return false;

    // Fed one by one, the five leave the stack as it was (DUP1 and the push are replaced by the comparison, which
    // JUMPI pops with the tag), and touch neither storage, nor memory, nor the sequence number. They reach the
    // classes only through the look-ups below, made here in the order that feeding and the walk make them.
    // Every one is of a deterministic expression, which a look-up records when it is new: a walk that takes over
    // after an early return asks them again, finds them and creates nothing, so the classes stay as its own walk
    // would have made them.
    ExpressionClasses& classes = _state.expressionClasses();
    // DUP1 reads the top, which records a placeholder for an unseen element.
    ExpressionClasses::Id const top = _state.relativeStackElement(0, m_items[_index].location());
    ExpressionClasses::Id const selector = _state.pushedClass(m_items[_index + 1]);
    // EQ's operands in stack order, the top first.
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

    GasMeter::GasConsumption gas;
    // Equally priced branches are all followed, so the number of paths can grow exponentially: give up after a bound.
    for (size_t pathsTaken = 0; !m_queue.empty() && !gas.isInfinite; ++pathsTaken)
    {
        if (pathsTaken == c_maxPaths)
            return GasMeter::GasConsumption::infinite();
        GasMeter::GasConsumption const pathGas = followNextPath(_search);
        if (m_stepsTaken > c_maxSteps)
            return std::nullopt;
        if (gas < pathGas)
            gas = pathGas;
    }
    return gas;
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
    std::vector<uint64_t> visited;
    std::set_union(_waiting.visitedTagIndices.begin(), _waiting.visitedTagIndices.end(), _arriving.visitedTagIndices.begin(),
                   _arriving.visitedTagIndices.end(), std::back_inserter(visited));
    _waiting.visitedTagIndices = std::move(visited);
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

    std::shared_ptr<KnownState> const state = path->state;
    GasMeter meter(state, m_orvixVersion, path->largestMemoryAccess);
    ExpressionClasses& classes = state->expressionClasses();
    GasMeter::GasConsumption gas = path->gas;
    uint64_t index = path->index;
    if (index >= m_items.size() || (index > 0 && m_items.at(index).type() != Tag))
        return gas;

    for (; index < m_items.size() && !gas.isInfinite; ++index)
    {
        if (passUntakenSelectorTest(index, *state, gas))
        {
            index += c_selectorTestLength - 1;
            continue;
        }
        if (++m_stepsTaken > c_maxSteps)
            return GasMeter::GasConsumption::infinite();
        std::set<u256> jumpTags;
        bool branchStops = false;
        AssemblyItem const& item = m_items.at(index);
        if (item.type() == Tag || item == AssemblyItem(Instruction::JUMPDEST))
        {
            // Falling through to a destination where a path waits joins that path, which goes on for both.
            if (_search == Search::SmallestIndexFirstJoining && index != path->index)
                if (auto const waiting = m_queue.find(index); waiting != m_queue.end())
                {
                    path->index = index;
                    path->gas = gas;
                    path->largestMemoryAccess = meter.largestMemoryAccess();
                    join(*waiting->second, *path);
                    return gas;
                }
            // A destination passed twice on one path is a loop.
            auto& visited = path->visitedTagIndices;
            auto const position = std::lower_bound(visited.begin(), visited.end(), index);
            if (position != visited.end() && *position == index)
                return GasMeter::GasConsumption::infinite();
            visited.insert(position, index);
        }
        else if (item == AssemblyItem(Instruction::JUMP))
        {
            branchStops = true;
            jumpTags = state->tagsInExpression(state->relativeStackElement(0));
            if (jumpTags.empty())
                return GasMeter::GasConsumption::infinite();
        }
        else if (item == AssemblyItem(Instruction::JUMPI))
        {
            ExpressionClasses::Id const condition = state->relativeStackElement(-1);
            if (!classes.knownZero(condition))
            {
                jumpTags = state->tagsInExpression(state->relativeStackElement(0));
                if (jumpTags.empty())
                    return GasMeter::GasConsumption::infinite();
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
                newPath->visitedTagIndices = std::move(path->visitedTagIndices);
            }
            else
            {
                newPath->state = state->copy();
                newPath->visitedTagIndices = path->visitedTagIndices;
            }
            queue(std::move(newPath), _search);
        }
        if (branchStops)
            break;
    }
    return gas;
}
