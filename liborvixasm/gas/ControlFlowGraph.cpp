#include <liborvixasm/gas/ControlFlowGraph.h>

#include <liborvixasm/gas/GasMeter.h>

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <array>
#include <deque>
#include <set>
#include <unordered_map>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

BlockId::BlockId(u256 const& _id)
    : m_id(unsigned(_id & u256(0xffffffff)))
{
    assertOrThrow(_id < initial().m_id, OptimizerException, "Tag number too large.");
}

BasicBlocks ControlFlowGraph::optimisedBlocks()
{
    if (m_items.empty())
        return {};
    findLargestTag();
    splitBlocks();
    resolveNextLinks();
    removeUnusedBlocks();
    setPrevLinks();
    gatherKnowledge();
    return rebuildCode();
}

void ControlFlowGraph::findLargestTag()
{
    m_maxBlockId = 0;
    for (auto const& item : m_items)
        if (item.type() == Tag || item.type() == PushTag)
            m_maxBlockId = std::max(m_maxBlockId, BlockId(item.data()).value());
}

BlockId ControlFlowGraph::generateNewId()
{
    BlockId const id(++m_maxBlockId);
    assertOrThrow(id < BlockId::initial(), OptimizerException, "Out of block IDs.");
    return id;
}

void ControlFlowGraph::splitBlocks()
{
    m_blocks.clear();
    BlockId id = BlockId::initial();
    m_blocks[id].begin = 0;
    for (unsigned index = 0; index < m_items.size(); ++index)
    {
        AssemblyItem const& item = m_items[index];
        if (item.type() == Tag)
        {
            if (id)
                m_blocks[id].end = index;
            id = BlockId::invalid();
        }
        if (!id)
        {
            id = item.type() == Tag ? BlockId(item.data()) : generateNewId();
            m_blocks[id].begin = index;
        }
        if (item.type() == PushTag)
            m_blocks[id].tagsPushed.push_back(BlockId(item.data()));
        if (SemanticInformation::altersControlFlow(item))
        {
            BasicBlock& block = m_blocks[id];
            block.end = index + 1;
            if (item == AssemblyItem(Instruction::JUMP))
                block.endKind = BasicBlock::EndKind::Jump;
            else if (item == AssemblyItem(Instruction::JUMPI))
                block.endKind = BasicBlock::EndKind::ConditionalJump;
            else
                block.endKind = BasicBlock::EndKind::Terminal;
            id = BlockId::invalid();
        }
    }
    if (id)
    {
        BasicBlock& block = m_blocks[id];
        block.end = unsigned(m_items.size());
        if (block.endKind == BasicBlock::EndKind::FallThrough)
            block.endKind = BasicBlock::EndKind::Terminal;
    }
}

void ControlFlowGraph::resolveNextLinks()
{
    std::map<unsigned, BlockId> blockByBeginPosition;
    for (auto const& [id, block] : m_blocks)
        if (block.begin != block.end)
            blockByBeginPosition[block.begin] = id;
    for (auto& [id, block] : m_blocks)
        if (block.endKind == BasicBlock::EndKind::ConditionalJump || block.endKind == BasicBlock::EndKind::FallThrough)
        {
            auto const next = blockByBeginPosition.find(block.end);
            assertOrThrow(next != blockByBeginPosition.end(), OptimizerException, "Successor block not found.");
            block.successor = next->second;
        }
}

void ControlFlowGraph::removeUnusedBlocks()
{
    std::vector<BlockId> blocksToProcess{BlockId::initial()};
    std::set<BlockId> neededBlocks{BlockId::initial()};
    while (!blocksToProcess.empty())
    {
        BasicBlock const& block = m_blocks.at(blocksToProcess.back());
        blocksToProcess.pop_back();
        for (BlockId tag : block.tagsPushed)
            if (!neededBlocks.count(tag) && m_blocks.count(tag))
            {
                neededBlocks.insert(tag);
                blocksToProcess.push_back(tag);
            }
        if (block.successor && !neededBlocks.count(block.successor))
        {
            neededBlocks.insert(block.successor);
            blocksToProcess.push_back(block.successor);
        }
    }
    for (auto it = m_blocks.begin(); it != m_blocks.end();)
        if (neededBlocks.count(it->first))
            ++it;
        else
            it = m_blocks.erase(it);
}

void ControlFlowGraph::setPrevLinks()
{
    for (auto& [id, block] : m_blocks)
        if (block.endKind == BasicBlock::EndKind::ConditionalJump || block.endKind == BasicBlock::EndKind::FallThrough)
        {
            BasicBlock& next = m_blocks.at(block.successor);
            assertOrThrow(!next.predecessor, OptimizerException, "Successor already has predecessor.");
            next.predecessor = id;
        }

    // The fall-through links form chains. Knowing the tail of each chain's head makes the loop test of a fold constant
    // work instead of a walk along the chain.
    std::map<BlockId, BlockId> tailOfHead;
    std::map<BlockId, BlockId> headOfTail;
    for (auto const& [id, block] : m_blocks)
        if (!block.predecessor)
        {
            BlockId tail = id;
            for (auto it = m_blocks.find(tail); it != m_blocks.end() && it->second.successor;
                 it = m_blocks.find(it->second.successor))
                tail = it->second.successor;
            tailOfHead[id] = tail;
            headOfTail[tail] = id;
        }

    // Fold a jump into a fall-through where its target has no other way in.
    for (auto& [id, block] : m_blocks)
    {
        if (block.endKind != BasicBlock::EndKind::Jump || block.end - block.begin < 2)
            continue;
        AssemblyItem const& push = m_items.at(block.end - 2);
        if (push.type() != PushTag)
            continue;
        BlockId const nextId(push.data());
        auto const next = m_blocks.find(nextId);
        if (next == m_blocks.end() || next->second.predecessor)
            continue;
        // The target heads a chain and this block, which has no successor, ends one: the jump closes a loop exactly
        // when both are the same chain.
        BlockId const tail = tailOfHead.at(nextId);
        if (tail == id)
            continue;
        BlockId const head = headOfTail.at(id);
        tailOfHead[head] = tail;
        headOfTail[tail] = head;
        tailOfHead.erase(nextId);
        headOfTail.erase(id);

        next->second.predecessor = id;
        block.successor = nextId;
        block.end -= 2;
        assertOrThrow(!block.tagsPushed.empty() && block.tagsPushed.back() == nextId, OptimizerException,
                      "Last pushed tag not at end of pushed list.");
        block.tagsPushed.pop_back();
        block.endKind = BasicBlock::EndKind::FallThrough;
    }
}

namespace
{

/// The sets of blocks on the ways to blocks, as persistent search trees (treaps ordered by block, each node's
/// priority a hash of its block): extending a way copies the nodes on one path of its tree and shares the rest, and
/// asking if a way passed a block walks one path. Copying a set at every block made long paths quadratic; a tree of
/// the ways themselves, asked by looking at every node made for a block, made a block entered n times cost n at
/// each entry.
class SeenBlocks
{
public:
    /// A set: the index of its tree's root, 0 for the empty set.
    using Way = uint32_t;

    /// The way @a _way extended by @a _block.
    Way extend(Way _way, BlockId _block) { return contains(_way, _block) ? _way : insert(_way, _block); }

    bool contains(Way _way, BlockId _block) const
    {
        while (_way && m_nodes[_way].block != _block)
            _way = _block < m_nodes[_way].block ? m_nodes[_way].left : m_nodes[_way].right;
        return _way;
    }

private:
    /// Indices instead of pointers and no stored priority keep a node at twelve bytes: a long path copies about
    /// twice the logarithm of its length in nodes at each block.
    struct Node
    {
        BlockId block;
        Way left;
        Way right;
    };

    static uint32_t priorityOf(BlockId _block)
    {
        uint32_t x = _block.value() * 0x9e3779b1u;
        x ^= x >> 15;
        x *= 0x85ebca6bu;
        return x ^ (x >> 13);
    }

    Way make(BlockId _block, Way _left, Way _right)
    {
        m_nodes.push_back(Node{_block, _left, _right});
        return Way(m_nodes.size() - 1);
    }

    /// @a _tree, which does not hold @a _block, with it.
    Way insert(Way _tree, BlockId _block)
    {
        if (!_tree || priorityOf(_block) > priorityOf(m_nodes[_tree].block))
        {
            auto const [below, above] = split(_tree, _block);
            return make(_block, below, above);
        }
        Node const node = m_nodes[_tree];
        if (_block < node.block)
            return make(node.block, insert(node.left, _block), node.right);
        return make(node.block, node.left, insert(node.right, _block));
    }

    /// The blocks of @a _tree below and above @a _block, which it does not hold.
    std::pair<Way, Way> split(Way _tree, BlockId _block)
    {
        if (!_tree)
            return {0, 0};
        Node const node = m_nodes[_tree];
        if (node.block < _block)
        {
            auto const [below, above] = split(node.right, _block);
            return {make(node.block, node.left, below), above};
        }
        auto const [below, above] = split(node.left, _block);
        return {below, make(node.block, above, node.right)};
    }

    /// Node 0 stands for no node.
    std::deque<Node> m_nodes{Node{}};
};

} // namespace

void ControlFlowGraph::gatherKnowledge()
{
    // A function called from n places jumps back to every return address known so far each time its entry knowledge
    // shrinks: n * n / 2 records, nearly all of which bring nothing new. Three things keep them cheap without changing
    // what is learnt or in which order:
    // - the records of one jump are one entry that hands its targets out from the end, the largest tag first, as
    //   separate records pushed in ascending order would come off the list;
    // - a record whose state knows all that the block's entry knows is dropped before its state is copied or joined,
    //   as the join would leave the entry as it is and make no class;
    // - the states that one block hands on at its jumps, as long as they hold the same stack and the same storage and
    //   memory, form a group; once a state of a group has been found to know all of a block's entry, every state of
    //   the group does, until that entry changes, and the group's records for the block are passed over at once. An
    //   entry that knows no storage word asks nothing of storage, so the states are also grouped by their stack and
    //   memory alone, and likewise without memory, and by the stack alone.
    using Groups = std::array<unsigned, 4>;
    struct WorkQueueItem
    {
        BlockId blockId;
        std::shared_ptr<KnownState> state;
        SeenBlocks::Way blocksSeen;
        /// The further targets of a jump, in ascending order, handed out from the end before `blockId`.
        std::unique_ptr<std::vector<BlockId>> moreTargets;
        /// The groups of the state, 0 for none: by everything, by all but storage, by all but memory, by the stack.
        Groups groups;
    };

    // The groups whose states are known to know all of a block's entry; none for most blocks.
    std::unordered_map<unsigned, Groups> knowingGroups;
    knowingGroups.reserve(m_blocks.size());
    auto const knownToKnow = [&](BlockId _block, Groups const& _groups)
    {
        auto const it = knowingGroups.find(_block.value());
        if (it == knowingGroups.end())
            return false;
        for (size_t level = 0; level < _groups.size(); ++level)
            if (_groups[level] && it->second[level] == _groups[level])
                return true;
        return false;
    };
    auto const setKnowingGroups = [&](BlockId _block, Groups const& _groups, KnownState const& _entry)
    {
        bool const withoutStorage = _entry.storageContent().empty();
        bool const withoutMemory = _entry.memoryContent().empty();
        Groups const knowing{_groups[0], withoutStorage ? _groups[1] : 0, withoutMemory ? _groups[2] : 0,
                             withoutStorage && withoutMemory ? _groups[3] : 0};
        if (knowing != Groups{})
            knowingGroups[_block.value()] = knowing;
    };
    // The last state handed on at the jump of a block, and its groups.
    std::map<BlockId, std::pair<std::shared_ptr<KnownState const>, Groups>> lastAtJump;
    unsigned groupCount = 0;

    SeenBlocks seenBlocks;
    auto const emptyState = std::make_shared<KnownState>();
    emptyState->limitKnownWords(GasMeter::c_maxKnownWords);
    bool unknownJumpEncountered = false;
    std::vector<WorkQueueItem> workQueue;
    workQueue.push_back({BlockId::initial(), emptyState->copy(), 0, nullptr, {}});
    while (!workQueue.empty())
    {
        WorkQueueItem item;
        if (WorkQueueItem& top = workQueue.back(); top.moreTargets)
        {
            std::vector<BlockId>& more = *top.moreTargets;
            while (!more.empty() && knownToKnow(more.back(), top.groups))
                more.pop_back();
            bool const handedOut = !more.empty();
            if (handedOut)
            {
                item = {more.back(), top.state, top.blocksSeen, nullptr, top.groups};
                more.pop_back();
            }
            if (more.empty())
                top.moreTargets.reset();
            if (!handedOut)
                continue;
        }
        else
        {
            item = std::move(top);
            workQueue.pop_back();
        }
        assertOrThrow(item.blockId, OptimizerException, "");
        auto const found = m_blocks.find(item.blockId);
        if (found == m_blocks.end())
            continue;
        BasicBlock& block = found->second;
        if (block.entryState && m_joinKnowledge)
        {
            if (knownToKnow(item.blockId, item.groups))
                continue;
            if (item.state->knowsAllOf(*block.entryState))
            {
                setKnowingGroups(item.blockId, item.groups, *block.entryState);
                continue;
            }
        }
        if (item.state.use_count() > 1)
            item.state = item.state->copy();
        KnownState& state = *item.state;
        if (block.entryState)
        {
            if (!m_joinKnowledge)
                state.reset();
            state.reduceToCommonKnowledge(*block.entryState, !seenBlocks.contains(item.blocksSeen, item.blockId));
            if (state == *block.entryState)
                continue;
        }
        block.entryState = state.copy();
        knowingGroups.erase(item.blockId.value());

        unsigned pc = block.begin;
        for (; pc < block.end && !SemanticInformation::altersControlFlow(m_items.at(pc)); ++pc)
            state.feedItem(m_items.at(pc));

        SeenBlocks::Way const blocksSeen = seenBlocks.extend(item.blocksSeen, item.blockId);
        if (block.endKind == BasicBlock::EndKind::Jump || block.endKind == BasicBlock::EndKind::ConditionalJump)
        {
            assertOrThrow(block.begin <= pc && pc + 1 == block.end, OptimizerException, "");
            std::vector<BlockId> targets;
            for (u256 const& tag : state.tagListInExpression(state.stackElement(state.stackHeight(), SourceLocation())))
                targets.emplace_back(tag);
            // Block numbers are below 2^32 - 2, so they sort as the tags do.
            std::sort(targets.begin(), targets.end());
            state.feedItem(m_items.at(pc++));
            if (targets.empty())
            {
                // An unknown target can be any block that starts with a tag.
                if (!unknownJumpEncountered)
                {
                    unknownJumpEncountered = true;
                    for (auto const& [id, candidate] : m_blocks)
                        if (candidate.begin < candidate.end && m_items.at(candidate.begin).type() == Tag)
                            workQueue.push_back({id, emptyState->copy(), 0, nullptr, {}});
                }
            }
            else
            {
                // The records of all targets share one copy; each takes its own when it comes off the list.
                BlockId const first = targets.front();
                std::unique_ptr<std::vector<BlockId>> more;
                if (targets.size() > 1)
                    more = std::make_unique<std::vector<BlockId>>(std::next(targets.begin()), targets.end());
                std::shared_ptr<KnownState> atJump = state.copy();
                Groups groups{};
                if (m_joinKnowledge)
                {
                    auto& [last, lastGroups] = lastAtJump[item.blockId];
                    for (size_t level = 0; level < groups.size(); ++level)
                        if (!last || !last->holdsTheSameStack(*atJump, !(level & 1), !(level & 2)))
                            lastGroups[level] = ++groupCount;
                    last = atJump;
                    groups = lastGroups;
                }
                workQueue.push_back({first, std::move(atJump), blocksSeen, std::move(more), groups});
            }
        }
        else if (block.begin <= pc && pc < block.end)
            state.feedItem(m_items.at(pc++));
        assertOrThrow(block.end <= block.begin || pc == block.end, OptimizerException, "");

        block.exitState = item.state;
        if (block.endKind == BasicBlock::EndKind::FallThrough || block.endKind == BasicBlock::EndKind::ConditionalJump)
            workQueue.push_back({block.successor, item.state->copy(), blocksSeen, nullptr, {}});
    }

    for (auto it = m_blocks.begin(); it != m_blocks.end();)
        if (it->second.entryState)
            ++it;
        else
            it = m_blocks.erase(it);
}

BasicBlocks ControlFlowGraph::rebuildCode()
{
    std::map<BlockId, unsigned> pushes;
    for (auto const& [id, block] : m_blocks)
        for (BlockId ref : block.tagsPushed)
            if (m_blocks.count(ref))
                ++pushes[ref];

    std::set<BlockId> blocksToAdd;
    for (auto const& [id, block] : m_blocks)
        blocksToAdd.insert(id);

    BasicBlocks blockList;
    for (BlockId blockId = BlockId::initial(); blockId; blockId = blocksToAdd.empty() ? BlockId::invalid() : *blocksToAdd.begin())
    {
        bool previousHandedOver = blockId == BlockId::initial();
        // A predecessor that was never reached is gone: the chain starts after it.
        for (size_t steps = 0; steps < m_blocks.size(); ++steps)
        {
            BlockId const predecessor = m_blocks.at(blockId).predecessor;
            if (!predecessor || !m_blocks.count(predecessor))
                break;
            blockId = predecessor;
        }
        while (blockId)
        {
            auto const found = m_blocks.find(blockId);
            if (found == m_blocks.end())
                break;
            BasicBlock& block = found->second;
            blocksToAdd.erase(blockId);
            blockId = block.successor;
            if (block.begin == block.end)
                continue;
            // The tag is needed only as a jump destination.
            if (previousHandedOver && !pushes[found->first] && m_items.at(block.begin).type() == Tag)
                ++block.begin;
            if (block.begin < block.end)
            {
                blockList.push_back(block);
                block.entryState->clearTagUnions();
                block.exitState->clearTagUnions();
            }
            previousHandedOver = block.endKind == BasicBlock::EndKind::FallThrough;
        }
    }
    return blockList;
}
