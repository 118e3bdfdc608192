#include <liborvixasm/optimiser/JumpdestRemover.h>

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <vector>

using namespace dev;
using namespace dev::zol;

namespace
{
constexpr size_t c_ownSubId = std::numeric_limits<size_t>::max();

/// How many PushTag items name each of the list's own tags, and where each tag is placed.
struct TagCounts
{
    std::map<size_t, size_t> uses;
    std::map<size_t, std::vector<size_t>> places;
};

TagCounts countTags(AssemblyItems const& _items)
{
    TagCounts counts;
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].type() == PushTag)
        {
            auto const [subId, tag] = _items[i].splitForeignPushTag();
            if (subId == c_ownSubId)
                ++counts.uses[tag];
        }
        else if (_items[i].type() == Tag)
        {
            auto const [subId, tag] = _items[i].splitForeignPushTag();
            assertOrThrow(subId == c_ownSubId, OptimizerException, "Sub-assembly tag used as label.");
            counts.places[tag].push_back(i);
        }
    return counts;
}

/// Removes the items marked in @a _removed, keeping the order of the others.
void eraseMarked(AssemblyItems& _items, std::vector<bool> const& _removed)
{
    size_t kept = 0;
    for (size_t i = 0; i < _items.size(); ++i)
        if (!_removed[i])
        {
            if (kept != i)
                _items[kept] = std::move(_items[i]);
            ++kept;
        }
    _items.erase(_items.begin() + std::ptrdiff_t(kept), _items.end());
}
} // namespace

bool JumpdestRemover::optimise(std::set<size_t> const& _tagsReferencedFromOutside)
{
    std::set<size_t> references = referencedTags(m_items, c_ownSubId);
    references.insert(_tagsReferencedFromOutside.begin(), _tagsReferencedFromOutside.end());

    size_t const initialSize = m_items.size();
    auto const kept =
        std::remove_if(m_items.begin(), m_items.end(),
                       [&](AssemblyItem const& _item)
                       {
                           if (_item.type() != Tag)
                               return false;
                           auto const [subId, tag] = _item.splitForeignPushTag();
                           assertOrThrow(subId == c_ownSubId, OptimizerException, "Sub-assembly tag used as label.");
                           return !references.count(tag);
                       });
    m_items.erase(kept, m_items.end());
    return m_items.size() != initialSize;
}

bool JumpdestRemover::removeDeadJumpChains(std::set<size_t> const& _tagsReferencedFromOutside)
{
    constexpr size_t placedTwice = std::numeric_limits<size_t>::max();
    TagCounts const counts = countTags(m_items);
    std::map<size_t, size_t> const& uses = counts.uses;
    std::map<size_t, size_t> positions;
    for (auto const& [tag, tagPlaces] : counts.places)
        positions.emplace(tag, tagPlaces.size() == 1 ? tagPlaces.front() : placedTwice);

    // The index of the Tag of @a _tag when the tag is placed once, right after an item that ends reachable code, and
    // named by exactly @a _expectedUses PushTag items of the list and none of the parent.
    auto const deadTag = [&](size_t _tag, size_t _expectedUses) -> std::optional<size_t>
    {
        auto const used = uses.find(_tag);
        auto const position = positions.find(_tag);
        if ((used == uses.end() ? 0 : used->second) != _expectedUses || _tagsReferencedFromOutside.count(_tag) ||
            position == positions.end() || position->second == placedTwice || position->second == 0 ||
            !SemanticInformation::endsReachableCode(m_items[position->second - 1]))
            return std::nullopt;
        return position->second;
    };
    // The tag that the link at @a _index jumps to, when the Tag there is followed by just `PUSH tag JUMP`.
    auto const linkTarget = [&](size_t _index) -> std::optional<size_t>
    {
        size_t const next = _index + 3;
        if (next > m_items.size() || (next < m_items.size() && m_items[next].type() != Tag))
            return std::nullopt;
        AssemblyItem const& push = m_items[_index + 1];
        if (push.type() != PushTag || m_items[_index + 2] != AssemblyItem(corvel::Instruction::JUMP))
            return std::nullopt;
        auto const [subId, tag] = push.splitForeignPushTag();
        if (subId != c_ownSubId)
            return std::nullopt;
        return tag;
    };

    std::vector<bool> removed(m_items.size(), false);
    bool changed = false;
    for (auto const& entry : positions)
    {
        std::vector<size_t> links;
        std::optional<size_t> link = deadTag(entry.first, 0);
        while (link && *link + 1 < m_items.size())
        {
            links.push_back(*link);
            std::optional<size_t> const target = linkTarget(*link);
            link = target ? deadTag(*target, 1) : std::nullopt;
        }
        if (!link)
            continue;
        // The chain ends with the list, so no code behind it becomes unreachable sooner than the rounds would find.
        removed[*link] = true;
        for (size_t start : links)
            removed[start] = removed[start + 1] = removed[start + 2] = true;
        changed = true;
    }
    if (!changed)
        return false;
    eraseMarked(m_items, removed);
    return true;
}

bool JumpdestRemover::removeDeadCode(std::set<size_t> const& _tagsReferencedFromOutside)
{
    constexpr size_t none = std::numeric_limits<size_t>::max();
    size_t const count = m_items.size();
    TagCounts counts = countTags(m_items);
    std::map<size_t, size_t>& uses = counts.uses;
    std::map<size_t, std::vector<size_t>> const& places = counts.places;

    // The rounds are followed on a list, linked over the items that stay, of the round in which each item goes; the
    // tags that become unnamed wait for their round in the order of the rounds.
    std::vector<size_t> previous(count), next(count), removedIn(count, none);
    for (size_t i = 0; i < count; ++i)
    {
        previous[i] = i == 0 ? none : i - 1;
        next[i] = i + 1 == count ? none : i + 1;
    }
    std::deque<std::pair<size_t, size_t>> unnamed;
    for (auto const& entry : places)
        if (!uses.count(entry.first) && !_tagsReferencedFromOutside.count(entry.first))
            unnamed.emplace_back(entry.first, 0);

    bool laterRounds = false;
    auto const remove = [&](size_t _i, size_t _round)
    {
        removedIn[_i] = _round;
        laterRounds = laterRounds || _round > 0;
        if (previous[_i] != none)
            next[previous[_i]] = next[_i];
        if (next[_i] != none)
            previous[next[_i]] = previous[_i];
    };
    auto const cutAfter = [&](size_t _i, size_t _round)
    {
        for (size_t j = next[_i]; j != none && m_items[j].type() != Tag; j = next[j])
        {
            remove(j, _round);
            if (m_items[j].type() != PushTag)
                continue;
            auto const [subId, tag] = m_items[j].splitForeignPushTag();
            if (subId == c_ownSubId && --uses[tag] == 0 && !_tagsReferencedFromOutside.count(tag) && places.count(tag))
                unnamed.emplace_back(tag, _round + 1);
        }
    };
    for (size_t i = 0; i < count; ++i)
        if (removedIn[i] == none && SemanticInformation::endsReachableCode(m_items[i]))
            cutAfter(i, 0);
    for (; !unnamed.empty(); unnamed.pop_front())
    {
        auto const [tag, round] = unnamed.front();
        for (size_t place : places.at(tag))
        {
            if (removedIn[place] != none)
                continue;
            size_t const before = previous[place];
            remove(place, round);
            if (before != none && SemanticInformation::endsReachableCode(m_items[before]))
                cutAfter(before, round);
        }
    }

    // Where no later round would remove anything, this one removes what optimise() removes: the tags unnamed now. The
    // code it cuts is left to the peephole step, whose passes then see what they always see.
    std::vector<bool> removed(count);
    for (size_t i = 0; i < count; ++i)
        removed[i] = removedIn[i] != none && (laterRounds || (removedIn[i] == 0 && m_items[i].type() == Tag));
    eraseMarked(m_items, removed);
    return m_items.size() != count;
}

std::set<size_t> JumpdestRemover::referencedTags(AssemblyItems const& _items, size_t _subId)
{
    std::set<size_t> tags;
    for (auto const& item : _items)
        if (item.type() == PushTag)
        {
            auto const [subId, tag] = item.splitForeignPushTag();
            if (subId == _subId)
                tags.insert(tag);
        }
    return tags;
}
