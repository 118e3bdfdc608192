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

#include <algorithm>
#include <unordered_map>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// A straight-line chunk is at most this long, so that the recursion of the code generator over chains of dependent
/// values stays shallow.
constexpr size_t c_maxChunkLength = 2000;

/// A round whose peephole passes and other changes reach this many is taken to loop for ever.
constexpr unsigned c_maxPeepholePasses = 64000;

/// The chunks whose regenerated code was not shorter. The result depends only on the items (by equality) and on
/// whether MSIZE occurs, so such a chunk need not be analysed again.
class RejectedChunks
{
public:
    bool contains(AssemblyItems::const_iterator _begin, AssemblyItems::const_iterator _end, bool _usesMSize) const
    {
        auto const [from, to] = m_chunks.equal_range(hash(_begin, _end, _usesMSize));
        for (auto it = from; it != to; ++it)
            if (it->second.first == _usesMSize && std::equal(_begin, _end, it->second.second.begin(), it->second.second.end()))
                return true;
        return false;
    }
    void insert(AssemblyItems::const_iterator _begin, AssemblyItems::const_iterator _end, bool _usesMSize)
    {
        m_chunks.emplace(hash(_begin, _end, _usesMSize), std::make_pair(_usesMSize, AssemblyItems(_begin, _end)));
    }

private:
    static size_t hash(AssemblyItems::const_iterator _begin, AssemblyItems::const_iterator _end, bool _usesMSize)
    {
        size_t h = _usesMSize;
        for (auto it = _begin; it != _end; ++it)
            h = h * 1000003 ^ hashItem(*it);
        return h;
    }

    std::unordered_multimap<size_t, std::pair<bool, AssemblyItems>> m_chunks;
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
unsigned eliminateCommonSubexpressions(AssemblyItems& _items, RejectedChunks& _rejectedChunks)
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
        // A chunk of one item never becomes shorter.
        if (end - chunkStart == 1 || _rejectedChunks.contains(chunkStart, end, usesMSize))
        {
            optimisedItems.insert(optimisedItems.end(), chunkStart, end);
            iter = end;
            continue;
        }

        KnownState emptyState;
        CommonSubexpressionEliminator eliminator(emptyState);
        iter = eliminator.feedItems(iter, limit, usesMSize);
        bool shouldReplace = false;
        AssemblyItems optimisedChunk;
        try
        {
            optimisedChunk = eliminator.getOptimisedItems();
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
            _rejectedChunks.insert(chunkStart, iter, usesMSize);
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
    // A dead chain of jumps is removed at the end of a round instead of one link a round, and the code comes out the
    // same: a link equals no other block and touches no other code, and a peephole pass that changes anything is taken
    // whether or not it also cuts dead code. That holds unless a rule may lengthen code at some item (ADDMOD or
    // MULMOD before POP becomes three POPs), so where such an item occurs the rounds keep their pace.
    bool const removeDeadChains = _settings.runJumpdestRemover && _settings.runPeephole &&
                                  std::none_of(m_items.begin(), m_items.end(), PeepholeOptimiser::mayLengthen);
    for (unsigned count = 1; count > 0;)
    {
        count = 0;

        // Without deduplication and common subexpressions, the rounds run over a list kept linked.
        bool const linked = !_settings.runDeduplicate && !_settings.runCSE && _settings.runJumpdestRemover;
        if (linked && _settings.runPeephole)
            count = unsigned(PeepholeOptimiser(m_items).optimiseRounds(_tagsReferencedFromOutside, c_maxPeepholePasses));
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
            count += eliminateCommonSubexpressions(m_items, rejectedChunks);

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
