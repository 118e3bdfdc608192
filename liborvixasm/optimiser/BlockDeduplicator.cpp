#include <liborvixasm/optimiser/BlockDeduplicator.h>
#include <liborvixasm/optimiser/ItemHash.h>

#include <liborvixasm/SemanticInformation.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

constexpr size_t c_ownSubId = std::numeric_limits<size_t>::max();
constexpr uint64_t c_hashBase = 1000003;

/// Stands for a push of the block's own tag, so that two loops back to their own starts compare equal.
AssemblyItem const& selfMarker()
{
    static AssemblyItem const marker(PushTag, u256(0) - 4);
    return marker;
}

/// The items of the block that starts at the Tag @a _index, with its own tag push read as the self marker.
class Block
{
public:
    Block(AssemblyItems const& _items, size_t _index)
        : m_ownPush(_items[_index].pushTag())
        , m_first(_items.begin() + std::ptrdiff_t(_index))
        , m_end(_items.end())
    {
        // The block's own Tag and those right after it are no part of its content.
        BlockDeduplicator::BlockIterator it(m_first, m_end);
        ++it;
        m_first = it.it;
    }
    Block(Block const&) = delete;

    BlockDeduplicator::BlockIterator begin() const
    {
        return BlockDeduplicator::BlockIterator(m_first, m_end, &m_ownPush, &selfMarker());
    }
    BlockDeduplicator::BlockIterator end() const { return BlockDeduplicator::BlockIterator(m_end, m_end); }

    bool operator==(Block const& _other) const
    {
        auto a = begin();
        auto b = _other.begin();
        for (; a != end() && b != _other.end(); ++a, ++b)
            if (*a != *b)
                return false;
        return a == end() && b == _other.end();
    }

private:
    AssemblyItem m_ownPush;
    AssemblyItems::const_iterator m_first;
    AssemblyItems::const_iterator m_end;
};

/// The hash of the block at each Tag (other entries are unused), in time linear in the items although the blocks
/// before one control-flow change share their ends: a block hashes to the sum of its items' hashes times powers of a
/// constant by their places, so each one's follows from the next item's, and the pushes of its own tag are corrected
/// afterwards. Blocks that hash alike are compared item by item.
std::vector<uint64_t> blockHashes(AssemblyItems const& _items)
{
    constexpr uint64_t base = c_hashBase;
    size_t const size = _items.size();
    std::vector<uint64_t> powers(size + 1, 1);
    for (size_t i = 1; i <= size; ++i)
        powers[i] = powers[i - 1] * base;

    // Backwards: the hash of the items from i to the end of its block, the place of that end, and how many items
    // that are not Tags come before each index.
    std::vector<uint64_t> hashes(size, 0);
    std::vector<size_t> blockEnds(size, size);
    uint64_t hash = 0;
    size_t blockEnd = size;
    for (size_t i = size; i-- > 0;)
    {
        AssemblyItem const& item = _items[i];
        if (item.type() == Tag)
        {
            hashes[i] = hash;
            blockEnds[i] = blockEnd;
            continue;
        }
        if (SemanticInformation::endsReachableCode(item))
        {
            hash = 0;
            blockEnd = i;
        }
        hash = hashItem(item) + base * hash;
    }
    std::vector<size_t> itemsBefore(size + 1, 0);
    std::map<u256, std::vector<size_t>> pushes;
    for (size_t i = 0; i < size; ++i)
    {
        itemsBefore[i + 1] = itemsBefore[i] + (_items[i].type() == Tag ? 0 : 1);
        if (_items[i].type() == PushTag)
            pushes[_items[i].data()].push_back(i);
    }

    uint64_t const marker = hashItem(selfMarker());
    for (size_t i = 0; i < size; ++i)
    {
        if (_items[i].type() != Tag)
            continue;
        auto const ownPushes = pushes.find(_items[i].data());
        if (ownPushes == pushes.end())
            continue;
        uint64_t const ownPush = hashItem(_items[i].pushTag());
        auto const first = std::lower_bound(ownPushes->second.begin(), ownPushes->second.end(), i);
        for (auto it = first; it != ownPushes->second.end() && *it <= blockEnds[i]; ++it)
            hashes[i] += (marker - ownPush) * powers[itemsBefore[*it] - itemsBefore[i]];
    }
    return hashes;
}

/// A PushTag item that a rewrite changed, and the tag it pushed before.
struct ChangedPush
{
    size_t index;
    size_t oldTag;
};

/// The blocks of the list's tags sorted into classes of equal blocks (by hash, then item by item), kept up to date
/// while the PushTag items change and nothing else does.
class BlockClasses
{
public:
    explicit BlockClasses(AssemblyItems& _items);

    /// Sorts every block into its class and maps the tag of each block that is not the first of its class onto the
    /// first one.
    void classifyAll(std::map<u256, u256>& _replacements);
    /// Does what classifyAll() does, after the rewrite of @a _changed.
    void reclassify(std::vector<ChangedPush> const& _changed, std::map<u256, u256>& _replacements);

    /// Rewrites every PushTag of the list's own tags through the replacements, each once.
    std::vector<ChangedPush> applyAll(std::map<u256, u256> const& _replacements);
    /// Does what applyAll() does, given that the call before rewrote every PushTag whose tag was mapped then.
    std::vector<ChangedPush> applyChanged(std::map<u256, u256> const& _replacements);

private:
    /// Maps the tag of the block at @a _tagIndex onto the first tag of its class, if that is another one.
    void classify(size_t _tagIndex, std::map<u256, u256>& _replacements);
    /// The hash of @a _item at @a _index as the block of the Tag at @a _tagIndex reads it, times its power.
    uint64_t termOf(size_t _tagIndex, size_t _index, AssemblyItem const& _item) const;
    std::vector<ChangedPush> rewrite(std::set<size_t> const& _tags, std::map<u256, u256> const& _replacements);
    /// Makes what the rounds after the first need, once one is needed.
    void prepareLaterRounds();

    AssemblyItems& m_items;
    /// Indices of the Tag items, in list order.
    std::vector<size_t> m_tags;
    /// Whether some tag is placed twice: its blocks then write the same replacement, and only the order of
    /// classifyAll() gives the last word to the right one.
    bool m_tagPlacedTwice = false;
    std::vector<uint64_t> m_hashes;
    /// The Tags of each hash, in list order.
    std::unordered_map<uint64_t, std::vector<size_t>> m_classes;
    std::vector<uint64_t> m_powers;
    /// For each index, how many items that are not Tags come before it.
    std::vector<size_t> m_itemsBefore;
    /// For each index, the index after the last item before it that ends reachable code: the blocks of the Tags
    /// from there up to the index hold its item.
    std::vector<size_t> m_blockStarts;
    /// The places of the PushTag items of each of the list's own tags.
    std::unordered_map<size_t, std::vector<size_t>> m_pushes;
    /// The tags whose replacement the last classification set or that the last rewrite gave PushTag items.
    std::set<size_t> m_touchedTags;
};

BlockClasses::BlockClasses(AssemblyItems& _items)
    : m_items(_items)
    , m_hashes(_items.size(), 0)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].type() == Tag)
            m_tags.push_back(i);
}

void BlockClasses::prepareLaterRounds()
{
    if (!m_powers.empty())
        return;
    std::set<u256> placed;
    for (size_t tag : m_tags)
        m_tagPlacedTwice = m_tagPlacedTwice || !placed.insert(m_items[tag].data()).second;
    m_powers.assign(m_items.size() + 1, 1);
    m_itemsBefore.assign(m_items.size() + 1, 0);
    m_blockStarts.assign(m_items.size(), 0);
    size_t blockStart = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        AssemblyItem const& item = m_items[i];
        m_powers[i + 1] = m_powers[i] * c_hashBase;
        m_itemsBefore[i + 1] = m_itemsBefore[i] + (item.type() == Tag ? 0 : 1);
        m_blockStarts[i] = blockStart;
        if (item.type() != Tag && SemanticInformation::endsReachableCode(item))
            blockStart = i + 1;
        else if (item.type() == PushTag)
        {
            auto const [subId, tag] = item.splitForeignPushTag();
            if (subId == c_ownSubId)
                m_pushes[tag].push_back(i);
        }
    }
}

void BlockClasses::classifyAll(std::map<u256, u256>& _replacements)
{
    std::vector<uint64_t> const hashes = blockHashes(m_items);
    m_classes.clear();
    for (size_t tag : m_tags)
    {
        m_hashes[tag] = hashes[tag];
        m_classes[hashes[tag]].push_back(tag);
    }
    for (size_t tag : m_tags)
        classify(tag, _replacements);
}

void BlockClasses::reclassify(std::vector<ChangedPush> const& _changed, std::map<u256, u256>& _replacements)
{
    prepareLaterRounds();
    if (m_tagPlacedTwice)
        return classifyAll(_replacements);

    // Each block that holds a changed item: the work is bounded by what classifyAll() costs.
    std::map<size_t, uint64_t> newHashes;
    size_t work = 0;
    for (ChangedPush const& push : _changed)
    {
        AssemblyItem const& now = m_items[push.index];
        AssemblyItem before = now;
        before.setPushTagSubIdAndTag(c_ownSubId, push.oldTag);
        for (auto it = std::lower_bound(m_tags.begin(), m_tags.end(), m_blockStarts[push.index]);
             it != m_tags.end() && *it < push.index; ++it)
        {
            if (++work > m_items.size())
                return classifyAll(_replacements);
            uint64_t& hash = newHashes.emplace(*it, m_hashes[*it]).first->second;
            hash += termOf(*it, push.index, now) - termOf(*it, push.index, before);
        }
    }

    std::set<uint64_t> touchedClasses;
    for (auto const& [tag, hash] : newHashes)
    {
        touchedClasses.insert(m_hashes[tag]);
        touchedClasses.insert(hash);
        std::vector<size_t>& oldClass = m_classes[m_hashes[tag]];
        oldClass.erase(std::lower_bound(oldClass.begin(), oldClass.end(), tag));
        m_hashes[tag] = hash;
        std::vector<size_t>& newClass = m_classes[hash];
        newClass.insert(std::lower_bound(newClass.begin(), newClass.end(), tag), tag);
    }
    // The first block of a class changes only where a block joined or left it.
    std::set<size_t> toClassify;
    for (uint64_t hash : touchedClasses)
    {
        std::vector<size_t> const& members = m_classes[hash];
        work += members.size();
        if (work > m_items.size())
            return classifyAll(_replacements);
        toClassify.insert(members.begin(), members.end());
    }
    for (size_t tag : toClassify)
        classify(tag, _replacements);
}

void BlockClasses::classify(size_t _tagIndex, std::map<u256, u256>& _replacements)
{
    std::optional<Block> block;
    for (size_t other : m_classes.at(m_hashes[_tagIndex]))
    {
        if (other == _tagIndex)
            return;
        if (!block)
            block.emplace(m_items, _tagIndex);
        if (Block(m_items, other) == *block)
        {
            _replacements[m_items[_tagIndex].data()] = m_items[other].data();
            m_touchedTags.insert(size_t(m_items[_tagIndex].data()));
            return;
        }
    }
}

uint64_t BlockClasses::termOf(size_t _tagIndex, size_t _index, AssemblyItem const& _item) const
{
    bool const ownPush = _item.type() == PushTag && _item.data() == m_items[_tagIndex].data();
    return hashItem(ownPush ? selfMarker() : _item) * m_powers[m_itemsBefore[_index] - m_itemsBefore[_tagIndex]];
}

std::vector<ChangedPush> BlockClasses::applyAll(std::map<u256, u256> const& _replacements)
{
    m_touchedTags.clear();
    std::vector<ChangedPush> changed;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].type() == PushTag)
        {
            auto const [subId, tag] = m_items[i].splitForeignPushTag();
            auto const replacement = _replacements.find(tag);
            // A tag mapped to itself (only two Tag items of one number can cause it) is no change.
            if (subId != c_ownSubId || replacement == _replacements.end() || replacement->second == tag)
                continue;
            m_items[i].setPushTagSubIdAndTag(subId, size_t(replacement->second));
            changed.push_back({i, tag});
            m_touchedTags.insert(size_t(replacement->second));
        }
    return changed;
}

std::vector<ChangedPush> BlockClasses::applyChanged(std::map<u256, u256> const& _replacements)
{
    std::set<size_t> tags;
    tags.swap(m_touchedTags);
    return rewrite(tags, _replacements);
}

std::vector<ChangedPush> BlockClasses::rewrite(std::set<size_t> const& _tags, std::map<u256, u256> const& _replacements)
{
    // Which items change is decided before any changes, so that each item is rewritten once.
    std::vector<std::pair<size_t, size_t>> moves;
    for (size_t tag : _tags)
    {
        auto const replacement = _replacements.find(tag);
        auto const pushes = m_pushes.find(tag);
        // A tag mapped to itself (only two Tag items of one number can cause it) is no change.
        if (replacement != _replacements.end() && replacement->second != tag && pushes != m_pushes.end() &&
            !pushes->second.empty())
            moves.emplace_back(tag, size_t(replacement->second));
    }
    std::vector<ChangedPush> changed;
    for (auto const& [from, to] : moves)
    {
        std::vector<size_t> pushes;
        pushes.swap(m_pushes[from]);
        for (size_t index : pushes)
        {
            m_items[index].setPushTagSubIdAndTag(c_ownSubId, to);
            changed.push_back({index, from});
        }
        std::vector<size_t>& targetPushes = m_pushes[to];
        targetPushes.insert(targetPushes.end(), pushes.begin(), pushes.end());
        m_touchedTags.insert(to);
    }
    return changed;
}

} // namespace

BlockDeduplicator::BlockIterator& BlockDeduplicator::BlockIterator::operator++()
{
    if (it == end)
        return *this;
    if (SemanticInformation::endsReachableCode(*it))
        it = end;
    else
    {
        ++it;
        while (it != end && it->type() == Tag)
            ++it;
    }
    return *this;
}

AssemblyItem const& BlockDeduplicator::BlockIterator::operator*() const
{
    if (replaceItem && replaceWith && *it == *replaceItem)
        return *replaceWith;
    return *it;
}

bool BlockDeduplicator::deduplicate()
{
    for (auto const& item : m_items)
        if ((item.type() == Tag || item.type() == PushTag) && item.data() == selfMarker().data())
            return false;

    // Every tag maps to the first tag, in list order, whose block is equal; the map is applied and the blocks are
    // compared again until no PushTag changes. Only the blocks that hold a rewritten PushTag change from one round to
    // the next, so a round looks again only at their classes, unless that costs as much as looking at everything.
    BlockClasses classes(m_items);
    classes.classifyAll(m_replacedTags);
    std::vector<ChangedPush> changed = classes.applyAll(m_replacedTags);
    size_t iterations = 0;
    for (; !changed.empty(); ++iterations)
    {
        classes.reclassify(changed, m_replacedTags);
        changed = classes.applyChanged(m_replacedTags);
    }
    return iterations > 0;
}

bool BlockDeduplicator::applyTagReplacement(AssemblyItems& _items, std::map<u256, u256> const& _replacements, size_t _subId)
{
    bool changed = false;
    for (auto& item : _items)
        if (item.type() == PushTag)
        {
            auto const [subId, tag] = item.splitForeignPushTag();
            if (subId != _subId)
                continue;
            auto const it = _replacements.find(tag);
            // A tag mapped to itself (only two Tag items of one number can cause it) is no change; counting it would
            // make deduplicate() loop for ever.
            if (it != _replacements.end() && it->second != tag)
            {
                item.setPushTagSubIdAndTag(subId, size_t(it->second));
                changed = true;
            }
        }
    return changed;
}
