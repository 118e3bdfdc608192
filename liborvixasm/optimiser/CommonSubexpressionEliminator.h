#pragma once

#include <liborvixasm/optimiser/ExpressionClasses.h>
#include <liborvixasm/optimiser/KnownState.h>

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/Exceptions.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace dev::zol
{

/// Rewrites one straight-line chunk: the chunk runs symbolically, then fresh code turns the start stack into the end
/// stack and performs the needed writes in order. The item that ended the chunk is kept, or replaced when the state
/// decides a conditional jump or a return of zero bytes.
class CommonSubexpressionEliminator
{
public:
    using Id = ExpressionClasses::Id;
    using StoreOperation = KnownState::StoreOperation;

    explicit CommonSubexpressionEliminator(KnownState const& _state)
        : m_initialState(_state)
        , m_state(_state)
    {
    }

    /// What the eliminator knows after the items fed so far, before the end of its first chunk; the states share
    /// their expression classes with the eliminator.
    struct Progress
    {
        KnownState initialState;
        KnownState state;
        std::vector<StoreOperation> storeOperations;
    };
    /// Goes on from where an eliminator stood when its progress was taken: the state after some items is a function of
    /// those items alone, so feeding the rest gives what feeding all of them from the start would give.
    explicit CommonSubexpressionEliminator(Progress _progress)
        : m_initialState(std::move(_progress.initialState))
        , m_state(std::move(_progress.state))
        , m_storeOperations(std::move(_progress.storeOperations))
    {
    }
    Progress progress() const
    {
        assertOrThrow(!m_breakingItem && !m_pendingBreakingItem, OptimizerException, "");
        return {m_initialState, m_state, m_storeOperations};
    }

    /// Feeds items up to and including the first one that ends a chunk. @returns the iterator past it, or @a _end.
    template<class AssemblyItemIterator>
    AssemblyItemIterator feedItems(AssemblyItemIterator _iterator, AssemblyItemIterator _end, bool _msizeImportant);
    /// Feeds items none of which ends a chunk, each copied into the store, so that the state stays valid after the
    /// items are gone.
    template<class AssemblyItemIterator>
    void feedCopies(AssemblyItemIterator _iterator, AssemblyItemIterator _end)
    {
        assertOrThrow(!m_breakingItem && !m_pendingBreakingItem, OptimizerException, "");
        for (; _iterator != _end; ++_iterator)
            feedItem(*_iterator, true);
    }

    /// The replacement of everything fed, the breaking item included.
    AssemblyItems getOptimisedItems();

private:
    void feedItem(AssemblyItem const& _item, bool _copyItem = false);
    void optimiseBreakingItem();
    /// Moves on to the state after the previous chunk's breaking item, made only when another chunk follows.
    void startNextChunk();

    KnownState m_initialState;
    KnownState m_state;
    std::vector<StoreOperation> m_storeOperations;
    AssemblyItem const* m_breakingItem = nullptr;
    /// Set by getOptimisedItems: the item that ended the last chunk, still to be fed before the next one.
    std::optional<AssemblyItem const*> m_pendingBreakingItem;
};

/// Writes the items that turn the initial stack into the target stack and perform the given writes in the order of
/// their sequence numbers, computing each needed class once.
class CSECodeGenerator
{
public:
    using StoreOperation = KnownState::StoreOperation;
    using StoreOperations = std::vector<StoreOperation>;
    using Id = ExpressionClasses::Id;

    /// The position argument that asks for the element's own position.
    static constexpr int c_invalidPosition = -0x7fffffff;

    CSECodeGenerator(ExpressionClasses& _expressionClasses, StoreOperations const& _storeOperations);

    AssemblyItems generateCode(unsigned _initialSequenceNumber, int _initialStackHeight, std::map<int, Id> const& _initialStack,
                               std::map<int, Id> const& _targetStackContents);

private:
    void addDependencies(Id _c);
    void generateClassElement(Id _c, bool _allowSequenced = false);
    /// The highest position of a copy of @a _c on the stack.
    int classElementPosition(Id _c) const;
    bool canBeRemoved(Id _element, Id _result = ExpressionClasses::c_noClass, int _fromPosition = c_invalidPosition);
    bool removeStackTopIfPossible();
    void appendDup(int _fromPosition, SourceLocation const& _location);
    void appendOrRemoveSwap(int _fromPosition, SourceLocation const& _location);
    void appendItem(AssemblyItem const& _item);
    /// The positions of @a _c, made empty when it has none yet: from then on it counts as generated.
    std::set<int>& positions(Id _c);

    AssemblyItems m_generatedItems;
    int m_stackHeight = 0;
    std::multimap<Id, Id> m_neededBy;
    /// How often each (argument, user) pair occurs in m_neededBy.
    std::map<std::pair<Id, Id>, size_t> m_neededPairs;
    /// For each class, the pairs of m_neededBy that name it and whose user is not generated yet.
    std::map<Id, size_t> m_usersToGenerate;
    /// The arguments of each user not generated yet, one for each pair.
    std::multimap<Id, Id> m_argumentsOfUngenerated;
    std::map<int, Id> m_stack;
    std::map<Id, std::set<int>> m_classPositions;
    ExpressionClasses& m_expressionClasses;
    std::map<std::pair<StoreOperation::Target, Id>, StoreOperations> m_storeOperations;
    std::set<Id> m_targetClasses;
    std::map<int, Id> m_targetStack;
};

template<class AssemblyItemIterator>
AssemblyItemIterator CommonSubexpressionEliminator::feedItems(AssemblyItemIterator _iterator, AssemblyItemIterator _end,
                                                              bool _msizeImportant)
{
    assertOrThrow(!m_breakingItem, OptimizerException, "Invalid use of CommonSubexpressionEliminator.");
    startNextChunk();
    for (; _iterator != _end && !SemanticInformation::breaksCSEAnalysisBlock(*_iterator, _msizeImportant); ++_iterator)
        feedItem(*_iterator);
    if (_iterator != _end)
        m_breakingItem = &(*_iterator++);
    return _iterator;
}

} // namespace dev::zol
