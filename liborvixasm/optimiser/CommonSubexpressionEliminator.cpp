#include <liborvixasm/optimiser/CommonSubexpressionEliminator.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Common.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

void CommonSubexpressionEliminator::feedItem(AssemblyItem const& _item, bool _copyItem)
{
    StoreOperation const operation = m_state.feedItem(_item, _copyItem);
    if (operation.isValid())
        m_storeOperations.push_back(operation);
}

void CommonSubexpressionEliminator::startNextChunk()
{
    if (!m_pendingBreakingItem)
        return;
    if (AssemblyItem const* item = *m_pendingBreakingItem)
        m_state.feedItem(*item, false);
    m_initialState = m_state;
    m_pendingBreakingItem.reset();
}

void CommonSubexpressionEliminator::optimizeBreakingItem()
{
    if (!m_breakingItem)
        return;
    ExpressionClasses& classes = m_state.expressionClasses();
    SourceLocation const location = m_breakingItem->location();
    AssemblyItem::JumpType const jumpType = m_breakingItem->getJumpType();
    if (*m_breakingItem == AssemblyItem(Instruction::JUMPI))
    {
        // Stack: condition destination
        Id const condition = m_state.stackElement(m_state.stackHeight() - 1, location);
        if (classes.knownNonZero(condition))
        {
            feedItem(AssemblyItem(Instruction::SWAP1, location), true);
            feedItem(AssemblyItem(Instruction::POP, location), true);
            AssemblyItem jump(Instruction::JUMP, location);
            jump.setJumpType(jumpType);
            m_breakingItem = classes.storeItem(jump);
        }
        else if (classes.knownZero(condition))
        {
            feedItem(AssemblyItem(Instruction::POP, location), true);
            feedItem(AssemblyItem(Instruction::POP, location), true);
            m_breakingItem = nullptr;
        }
    }
    else if (*m_breakingItem == AssemblyItem(Instruction::RETURN))
    {
        // Stack: size offset
        Id const size = m_state.stackElement(m_state.stackHeight() - 1, location);
        if (classes.knownZero(size))
        {
            feedItem(AssemblyItem(Instruction::POP, location), true);
            feedItem(AssemblyItem(Instruction::POP, location), true);
            m_breakingItem = classes.storeItem(AssemblyItem(Instruction::STOP, location));
        }
    }
}

AssemblyItems CommonSubexpressionEliminator::getOptimizedItems()
{
    optimizeBreakingItem();

    // The state for a following chunk (after the breaking item) is made only if one follows.
    ScopeGuard const nextChunk(
        [&]()
        {
            m_pendingBreakingItem = m_breakingItem;
            m_breakingItem = nullptr;
            m_storeOperations.clear();
        });

    int minHeight = m_state.stackHeight() + 1;
    if (!m_state.stackElements().empty())
        minHeight = std::min(minHeight, m_state.stackElements().begin()->first);

    std::map<int, Id> initialStack;
    for (int height = minHeight; height <= m_initialState.stackHeight(); ++height)
        initialStack[height] = m_initialState.stackElement(height, SourceLocation());
    std::map<int, Id> targetStack;
    for (int height = minHeight; height <= m_state.stackHeight(); ++height)
        targetStack[height] = m_state.stackElement(height, SourceLocation());

    AssemblyItems items =
        CSECodeGenerator(m_state.expressionClasses(), m_storeOperations)
            .generateCode(m_initialState.sequenceNumber(), m_initialState.stackHeight(), initialStack, targetStack);
    if (m_breakingItem)
        items.push_back(*m_breakingItem);
    return items;
}
