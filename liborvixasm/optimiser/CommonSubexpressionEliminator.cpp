/*
 * Regenerates each straight-line chunk of assembly from two symbolic states. Items go into m_state
 * as they are fed, and the writes they cause collect in m_storeOperations, while m_initialState
 * stays as the chunk began. getOptimisedItems settles the breaking item first, then hands both
 * stacks and the writes to CSECodeGenerator. The next feedItems call has startNextChunk run the
 * breaking item and take the result as the new start, so a chunk that reached a breaking item must
 * go through getOptimisedItems before more is fed.
 */
#include <liborvixasm/optimiser/CommonSubexpressionEliminator.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Common.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// The class of every height from @a _minHeight to the top of @a _state, with placeholders recorded for the unseen
/// ones from the lowest up.
std::map<int, ExpressionClasses::Id> stackFrom(KnownState& _state, int _minHeight)
{
    std::map<int, ExpressionClasses::Id> stack = _state.stackElements();
    stack.erase(stack.begin(), stack.lower_bound(_minHeight));
    for (int height = _minHeight; height <= _state.stackHeight(); ++height)
        if (!stack.count(height))
            stack[height] = _state.stackElement(height, SourceLocation());
    return stack;
}

} // namespace

void CommonSubexpressionEliminator::feedItem(AssemblyItem const& _item, bool _copyItem)
{
    StoreOperation const operation = m_state.feedItem(_item, _copyItem);
    if (operation.isValid())
        m_storeOperations.push_back(operation);
}

// An empty optional means that no chunk has been finished yet. A null pointer inside it means that
// the chunk ended without an item to run, and the start state still has to move on.
void CommonSubexpressionEliminator::startNextChunk()
{
    if (!m_pendingBreakingItem)
        return;
    // Fed to the state directly, since the item was already emitted and its write must not be
    // generated again.
    if (AssemblyItem const* item = *m_pendingBreakingItem)
        m_state.feedItem(*item, false);
    m_initialState = m_state;
    m_pendingBreakingItem.reset();
}

void CommonSubexpressionEliminator::optimiseBreakingItem()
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
            // The destination lies on top, so the swap brings up the condition to be dropped and
            // leaves the destination for JUMP.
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
            // The jump is never taken: with both operands popped, control falls through and no
            // item closes the chunk.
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

AssemblyItems CommonSubexpressionEliminator::getOptimisedItems()
{
    optimiseBreakingItem();

    // The state for a following chunk (after the breaking item) is made only if one follows.
    ScopeGuard const nextChunk(
        [&]()
        {
            // Runs on return, once the items have been built from the members cleared here.
            m_pendingBreakingItem = m_breakingItem;
            m_breakingItem = nullptr;
            m_storeOperations.clear();
        });

    // Both stacks must cover every height that either state touches. If two POPs take the height
    // from 0 to -2 and no height is known, minHeight is -1: the initial stack holds -1 and 0, the
    // target is empty.
    int minHeight = m_state.stackHeight() + 1;
    if (std::optional<int> const lowest = m_state.lowestKnownHeight())
        minHeight = std::min(minHeight, *lowest);

    std::map<int, Id> const initialStack = stackFrom(m_initialState, minHeight);
    std::map<int, Id> const targetStack = stackFrom(m_state, minHeight);

    AssemblyItems items =
        CSECodeGenerator(m_state.expressionClasses(), m_storeOperations)
            .generateCode(m_initialState.sequenceNumber(), m_initialState.stackHeight(), initialStack, targetStack);
    if (m_breakingItem)
        items.push_back(*m_breakingItem);
    return items;
}
