#pragma once

#include <liborvixasm/optimiser/KnownState.h>

#include <liborvixasm/AssemblyItem.h>

#include <libcore/Common.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace dev::zol
{

/// The name of a block: a tag number, a generated number, the initial block or none.
class BlockId
{
public:
    BlockId() = default;
    explicit BlockId(unsigned _id)
        : m_id(_id)
    {
    }
    /// Keeps the low 32 bits; raises "Tag number too large." from the initial block's number on.
    explicit BlockId(u256 const& _id);
    static BlockId initial() { return BlockId(unsigned(-2)); }
    static BlockId invalid() { return BlockId(unsigned(-1)); }

    bool operator==(BlockId const& _other) const { return m_id == _other.m_id; }
    bool operator!=(BlockId const& _other) const { return m_id != _other.m_id; }
    bool operator<(BlockId const& _other) const { return m_id < _other.m_id; }
    explicit operator bool() const { return *this != invalid(); }

    unsigned value() const { return m_id; }

private:
    unsigned m_id = unsigned(-1);
};

/// A range of items with the knowledge at its entry and exit.
struct BasicBlock
{
    enum class EndKind
    {
        Jump,
        ConditionalJump,
        /// Ends with another control-flow-altering item, or is the last block of the list.
        Terminal,
        FallThrough
    };

    unsigned begin = 0;
    unsigned end = 0;
    /// One entry per PushTag item of the block, in item order.
    std::vector<BlockId> tagsPushed;
    /// The block that control falls into; after a conditional jump the side not taken.
    BlockId successor;
    /// The one block that falls into this one.
    BlockId predecessor;
    EndKind endKind = EndKind::FallThrough;
    std::shared_ptr<KnownState> entryState;
    std::shared_ptr<KnownState> exitState;
};

using BasicBlocks = std::vector<BasicBlock>;

/// Cuts an item list into basic blocks, drops the unreachable ones, folds jumps into fall-throughs where the target has
/// no other way in, and runs the symbolic state over every path through the blocks.
class ControlFlowGraph
{
public:
    /// With @a _joinKnowledge false, a block reached a second time restarts from nothing.
    ControlFlowGraph(AssemblyItems const& _items, bool _joinKnowledge = true)
        : m_items(_items)
        , m_joinKnowledge(_joinKnowledge)
    {
    }

    /// The blocks in code order; to be called once.
    BasicBlocks optimisedBlocks();

private:
    void findLargestTag();
    void splitBlocks();
    void resolveNextLinks();
    void removeUnusedBlocks();
    void setPrevLinks();
    void gatherKnowledge();
    BasicBlocks rebuildCode();
    BlockId generateNewId();

    unsigned m_maxBlockId = 0;
    AssemblyItems const& m_items;
    bool m_joinKnowledge;
    std::map<BlockId, BasicBlock> m_blocks;
};

} // namespace dev::zol
