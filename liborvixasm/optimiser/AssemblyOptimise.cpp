#include <liborvixasm/optimiser/BlockDeduplicator.h>
#include <liborvixasm/optimiser/CommonSubexpressionEliminator.h>
#include <liborvixasm/optimiser/ConstantOptimiser.h>
#include <liborvixasm/optimiser/ItemHash.h>
#include <liborvixasm/optimiser/JumpdestRemover.h>
#include <liborvixasm/optimiser/PeepholeOptimiser.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/Exceptions.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <libcore/Common.h>

#include <algorithm>
#include <optional>
#include <unordered_map>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// A straight-line chunk is at most this long, so that the recursion of the code generator over chains of dependent
/// values stays shallow.
constexpr size_t c_maxChunkLength = 2000;

/// The rounds after which the dead code that later rounds would remove a block a round goes at once. The code that
/// comes out may differ from what the rounds would make, as they see that code while it goes: the deduplicator may
/// keep a dead block in place of an equal live one, and the common subexpressions of a run that grows as it goes are
/// looked for at each length. Few sources need this many rounds.
constexpr unsigned c_roundsBeforeDeadCodeGoesAtOnce = 32;

/// A round whose peephole passes and other changes reach this many is taken to loop for ever.
constexpr unsigned c_maxPeepholePasses = 64000;

/// The chunks whose regenerated code was not shorter. The result depends only on the items (by equality) and on
/// whether MSIZE occurs, so such a chunk need not be analysed again. A chunk not met in a round is forgotten: a run
/// that grows by a block a round would otherwise leave every one of its beginnings here.
class RejectedChunks
{
public:
    /// Whether the chunk is known, noting that it was met in round @a _round.
    bool contains(AssemblyItems::const_iterator _begin, AssemblyItems::const_iterator _end, bool _usesMSize, unsigned _round)
    {
        auto const [from, to] = m_chunks.equal_range(hash(_begin, _end, _usesMSize));
        for (auto it = from; it != to; ++it)
            if (it->second.usesMSize == _usesMSize && std::equal(_begin, _end, it->second.items.begin(), it->second.items.end()))
            {
                it->second.round = _round;
                return true;
            }
        return false;
    }
    void insert(AssemblyItems::const_iterator _begin, AssemblyItems::const_iterator _end, bool _usesMSize, unsigned _round)
    {
        m_chunks.emplace(hash(_begin, _end, _usesMSize), Chunk{_usesMSize, AssemblyItems(_begin, _end), _round});
    }
    /// Forgets the chunks not met in round @a _round.
    void forgetBefore(unsigned _round)
    {
        std::erase_if(m_chunks, [&](auto const& _chunk) { return _chunk.second.round < _round; });
    }

private:
    struct Chunk
    {
        bool usesMSize;
        AssemblyItems items;
        unsigned round;
    };

    static size_t hash(AssemblyItems::const_iterator _begin, AssemblyItems::const_iterator _end, bool _usesMSize)
    {
        size_t h = _usesMSize;
        for (auto it = _begin; it != _end; ++it)
            h = h * 1000003 ^ hashItem(*it);
        return h;
    }

    std::unordered_multimap<size_t, Chunk> m_chunks;
};

/// What the eliminator knew just before the tag that closes a chunk, kept for a round. When the tag goes (nothing
/// jumps to it any more), the chunk of the next round is the same items followed by the code after the tag, and its
/// analysis goes on from the knowledge kept instead of from the start. A chain of blocks that join one a round is then
/// analysed once, not once for each of its beginnings.
class ChunkProgress
{
public:
    using Iterator = AssemblyItems::const_iterator;
    using Progress = CommonSubexpressionEliminator::Progress;

    /// Knowledge is kept only for at least this many items, which key it.
    static constexpr size_t c_minLength = 16;

    /// Takes out the knowledge kept for the longest items that begin [_begin, _end).
    std::optional<std::pair<size_t, Progress>> take(Iterator _begin, Iterator _end, bool _usesMSize)
    {
        if (size_t(_end - _begin) < c_minLength)
            return std::nullopt;
        auto const [from, to] = m_entries.equal_range(key(_begin, _usesMSize));
        auto best = to;
        for (auto it = from; it != to; ++it)
            if (it->second.usesMSize == _usesMSize && it->second.items.size() <= size_t(_end - _begin) &&
                (best == to || it->second.items.size() > best->second.items.size()) &&
                std::equal(it->second.items.begin(), it->second.items.end(), _begin, sameItem))
                best = it;
        if (best == to)
            return std::nullopt;
        std::pair<size_t, Progress> taken{best->second.items.size(), std::move(best->second.progress)};
        m_entries.erase(best);
        return taken;
    }

    void keep(Iterator _begin, Iterator _end, bool _usesMSize, Progress _progress, unsigned _round)
    {
        m_entries.emplace(key(_begin, _usesMSize), Entry{_usesMSize, AssemblyItems(_begin, _end), std::move(_progress), _round});
    }

    /// Keeps the knowledge for exactly the items [_begin, _end), if there is any, for another round.
    void renew(Iterator _begin, Iterator _end, bool _usesMSize, unsigned _round)
    {
        if (size_t(_end - _begin) < c_minLength)
            return;
        auto const [from, to] = m_entries.equal_range(key(_begin, _usesMSize));
        for (auto it = from; it != to; ++it)
            if (it->second.usesMSize == _usesMSize &&
                std::equal(it->second.items.begin(), it->second.items.end(), _begin, _end, sameItem))
                it->second.round = _round;
    }

    /// Forgets what was neither kept nor renewed in round @a _round.
    void forgetBefore(unsigned _round)
    {
        std::erase_if(m_entries, [&](auto const& _entry) { return _entry.second.round < _round; });
    }

private:
    struct Entry
    {
        bool usesMSize;
        AssemblyItems items;
        Progress progress;
        unsigned round;
    };

    static size_t key(Iterator _begin, bool _usesMSize)
    {
        size_t h = _usesMSize;
        for (auto it = _begin; it != _begin + std::ptrdiff_t(c_minLength); ++it)
            h = h * 1000003 ^ hashItem(*it);
        return h;
    }

    /// Equal in everything the eliminator keeps of an item, its location and jump type among them: items that are only
    /// equal as instructions would leave their own locations in the classes.
    static bool sameItem(AssemblyItem const& _a, AssemblyItem const& _b)
    {
        u256 const* a = _a.pushedValue();
        u256 const* b = _b.pushedValue();
        return _a == _b && _a.getJumpType() == _b.getJumpType() && _a.location() == _b.location() && (a && b ? *a == *b : a == b);
    }

    std::unordered_multimap<size_t, Entry> m_entries;
};

/// The end of the chunk that starts at @a _begin: past its breaking item, or after the longest run allowed.
AssemblyItems::const_iterator chunkEnd(AssemblyItems::const_iterator _begin, AssemblyItems::const_iterator _limit,
                                       bool _usesMSize)
{
    auto it = _begin;
    while (it != _limit && !SemanticInformation::breaksCSEAnalysisBlock(*it, _usesMSize))
        ++it;
    return it == _limit ? it : it + 1;
}

/// One round of common-subexpression elimination: each chunk whose regenerated code is shorter is replaced, and the
/// items are replaced only when the whole became shorter. @returns the number of changes, one for each chunk replaced
/// and one for the items.
unsigned eliminateCommonSubexpressions(AssemblyItems& _items, RejectedChunks& _rejectedChunks, ChunkProgress& _progress,
                                       unsigned _round)
{
    unsigned count = 0;
    bool const usesMSize = std::find(_items.begin(), _items.end(), AssemblyItem(Instruction::MSIZE)) != _items.end();
    AssemblyItems optimisedItems;
    optimisedItems.reserve(_items.size());
    auto iter = _items.cbegin();
    while (iter != _items.cend())
    {
        auto const chunkStart = iter;
        auto const limit =
            size_t(_items.cend() - iter) > c_maxChunkLength ? iter + std::ptrdiff_t(c_maxChunkLength) : _items.cend();
        auto const end = chunkEnd(chunkStart, limit, usesMSize);
        // Where a tag ends the chunk, the knowledge before it is kept for the next round.
        bool const endsInTag = size_t(end - chunkStart) > ChunkProgress::c_minLength && (end - 1)->type() == Tag;
        auto const keepAt = endsInTag ? end - 1 : chunkStart;
        // A chunk of one item never becomes shorter.
        if (end - chunkStart == 1 || _rejectedChunks.contains(chunkStart, end, usesMSize, _round))
        {
            if (endsInTag)
                _progress.renew(chunkStart, keepAt, usesMSize, _round);
            optimisedItems.insert(optimisedItems.end(), chunkStart, end);
            iter = end;
            continue;
        }

        auto const fedEnd = SemanticInformation::breaksCSEAnalysisBlock(*(end - 1), usesMSize) ? end - 1 : end;
        std::optional<CommonSubexpressionEliminator> eliminator;
        auto fedFrom = chunkStart;
        if (auto resumed = _progress.take(chunkStart, endsInTag ? keepAt : fedEnd, usesMSize))
        {
            eliminator.emplace(std::move(resumed->second));
            fedFrom += std::ptrdiff_t(resumed->first);
        }
        else
            eliminator.emplace(KnownState());
        // The knowledge kept must not see the rest of the chunk, nor what the code generation asks: all that is
        // taken back when the chunk is done.
        ExpressionClasses* classesToRollBack = nullptr;
        if (endsInTag)
        {
            eliminator->feedCopies(fedFrom, keepAt);
            fedFrom = keepAt;
            CommonSubexpressionEliminator::Progress progress = eliminator->progress();
            classesToRollBack = &progress.state.expressionClasses();
            _progress.keep(chunkStart, keepAt, usesMSize, std::move(progress), _round);
            classesToRollBack->checkpoint();
        }
        ScopeGuard const rollBack(
            [&]()
            {
                if (classesToRollBack)
                    classesToRollBack->rollBack();
            });
        iter = eliminator->feedItems(fedFrom, limit, usesMSize);
        bool shouldReplace = false;
        AssemblyItems optimisedChunk;
        try
        {
            optimisedChunk = eliminator->getOptimisedItems();
            shouldReplace = optimisedChunk.size() < size_t(iter - chunkStart);
        }
        catch (StackTooDeepException const&)
        {
        }
        catch (ItemNotAvailableException const&)
        {
        }
        if (shouldReplace)
        {
            ++count;
            optimisedItems.insert(optimisedItems.end(), optimisedChunk.begin(), optimisedChunk.end());
        }
        else
        {
            _rejectedChunks.insert(chunkStart, iter, usesMSize, _round);
            optimisedItems.insert(optimisedItems.end(), chunkStart, iter);
        }
    }
    if (optimisedItems.size() < _items.size())
    {
        _items = std::move(optimisedItems);
        ++count;
    }
    return count;
}

/// The tag that @a _tag ends up as when the replacements are followed to their end.
u256 finalReplacement(std::map<u256, u256> const& _replacements, u256 _tag)
{
    // Replacements point to earlier tags, so the chain ends; the bound guards against a cycle all the same.
    for (size_t steps = 0; steps <= _replacements.size(); ++steps)
    {
        auto const it = _replacements.find(_tag);
        if (it == _replacements.end() || it->second == _tag)
            break;
        _tag = it->second;
    }
    return _tag;
}

} // namespace

Assembly& Assembly::optimise(bool _enable, OrvixVersion _version, bool _isCreation, size_t _runs)
{
    OptimiserSettings settings;
    settings.isCreation = _isCreation;
    settings.runJumpdestRemover = true;
    settings.runPeephole = true;
    settings.runDeduplicate = _enable;
    settings.runCSE = _enable;
    settings.runConstantOptimiser = _enable;
    settings.orvixVersion = _version;
    settings.expectedExecutionsPerDeployment = _runs;
    return optimise(settings);
}

Assembly& Assembly::optimise(OptimiserSettings const& _settings)
{
    optimiseInternal(_settings, {});
    return *this;
}

std::map<u256, u256> Assembly::optimiseInternal(OptimiserSettings const& _settings, std::set<size_t> _tagsReferencedFromOutside)
{
    for (size_t subId = 0; subId < m_subs.size(); ++subId)
    {
        // An assembled sub-assembly is shared with another creator that embedded it already; optimising it again
        // would make its source map, listing and gas figures describe other code than its bytecode.
        if (!m_subs[subId]->m_assembledObject.bytecode.empty())
            continue;
        OptimiserSettings settings = _settings;
        settings.isCreation = false;
        std::map<u256, u256> const subReplacements =
            m_subs[subId]->optimiseInternal(settings, JumpdestRemover::referencedTags(m_items, subId));
        BlockDeduplicator::applyTagReplacement(m_items, subReplacements, subId);
    }

    std::map<u256, u256> tagReplacements;
    RejectedChunks rejectedChunks;
    ChunkProgress chunkProgress;
    unsigned round = 0;
    // A dead chain of jumps is removed at the end of a round instead of one link a round, and the code comes out the
    // same: a link equals no other block and touches no other code, and a peephole pass that changes anything is taken
    // whether or not it also cuts dead code. That holds unless a rule may lengthen code at some item (ADDMOD or
    // MULMOD before POP becomes three POPs), so where such an item occurs the rounds keep their pace. The same holds
    // for the dead code that goes at once after many rounds: the rounds would remove it all only where every pass
    // that cuts it is taken.
    bool const removeDeadChains = _settings.runJumpdestRemover && _settings.runPeephole &&
                                  std::none_of(m_items.begin(), m_items.end(), PeepholeOptimiser::mayLengthen);
    for (unsigned count = 1; count > 0;)
    {
        count = 0;

        // Without deduplication and common subexpressions, the rounds run over a list kept linked.
        bool const linked = !_settings.runDeduplicate && !_settings.runCSE && _settings.runJumpdestRemover;
        if (linked && _settings.runPeephole)
            count = unsigned(PeepholeOptimiser(m_items).optimiseRounds(_tagsReferencedFromOutside, c_maxPeepholePasses));
        else if (removeDeadChains && round >= c_roundsBeforeDeadCodeGoesAtOnce)
            count += JumpdestRemover(m_items).removeDeadCode(_tagsReferencedFromOutside) ? 1 : 0;
        else if (_settings.runJumpdestRemover && JumpdestRemover(m_items).optimise(_tagsReferencedFromOutside))
            ++count;

        if (_settings.runPeephole)
        {
            count += linked ? 0 : unsigned(PeepholeOptimiser(m_items).optimiseRepeatedly(c_maxPeepholePasses - count));
            assertOrThrow(count < c_maxPeepholePasses, OptimizerException, "Peephole optimizer seems to be stuck.");
        }

        if (_settings.runDeduplicate)
        {
            BlockDeduplicator deduplicator(m_items);
            if (deduplicator.deduplicate())
            {
                for (auto const& replacement : deduplicator.replacedTags())
                    tagReplacements.insert(replacement);
                // The parent pushes the surviving tags after it applies the replacements, so those are the tags to
                // keep from now on.
                std::set<size_t> referencedFromOutside;
                for (size_t tag : _tagsReferencedFromOutside)
                    referencedFromOutside.insert(size_t(finalReplacement(tagReplacements, tag)));
                _tagsReferencedFromOutside = std::move(referencedFromOutside);
                ++count;
            }
        }

        if (_settings.runCSE)
        {
            count += eliminateCommonSubexpressions(m_items, rejectedChunks, chunkProgress, round);
            rejectedChunks.forgetBefore(round);
            chunkProgress.forgetBefore(round);
        }
        ++round;

        if (removeDeadChains && JumpdestRemover(m_items).removeDeadJumpChains(_tagsReferencedFromOutside))
            ++count;
    }

    if (_settings.runConstantOptimiser)
        ConstantOptimisationMethod::optimiseConstants(_settings.isCreation,
                                                      _settings.isCreation ? 1 : _settings.expectedExecutionsPerDeployment,
                                                      _settings.orvixVersion, *this, m_items);

    std::map<u256, u256> finalReplacements;
    for (auto const& [tag, replacement] : tagReplacements)
        finalReplacements.emplace(tag, finalReplacement(tagReplacements, replacement));
    return finalReplacements;
}
