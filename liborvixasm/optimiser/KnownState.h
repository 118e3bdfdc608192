#pragma once

#include <liborvixasm/optimiser/ExpressionClasses.h>

#include <liborvixasm/AssemblyItem.h>

#include <libcore/Common.h>

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace dev::zol
{

/// What is known about stack, storage and memory after a run of items, in terms of expression classes. Copies share
/// the class store and nothing else.
class KnownState
{
public:
    using Id = ExpressionClasses::Id;

    /// One storage or memory write.
    struct StoreOperation
    {
        enum Target
        {
            Invalid,
            Memory,
            Storage
        };

        bool isValid() const { return target != Invalid; }

        Target target = Invalid;
        Id slot = ExpressionClasses::c_noClass;
        unsigned sequenceNumber = unsigned(-1);
        /// The class of the SSTORE or MSTORE expression itself.
        Id expression = ExpressionClasses::c_noClass;
    };

    explicit KnownState(std::shared_ptr<ExpressionClasses> _expressionClasses = std::make_shared<ExpressionClasses>())
        : m_expressionClasses(std::move(_expressionClasses))
    {
    }

    /// Feeds one item; @returns the write it performs, or an invalid record. Callers that read a stable item list pass
    /// @a _copyItem false.
    StoreOperation feedItem(AssemblyItem const& _item, bool _copyItem = false);

    /// Keeps only what this state and @a _other both know; the stacks are aligned at the top.
    void reduceToCommonKnowledge(KnownState const& _other, bool _combineSequenceNumbers);

    /// Storage, memory and the stack (aligned at the top) agree.
    bool operator==(KnownState const& _other) const;

    std::shared_ptr<KnownState> copy() const { return std::make_shared<KnownState>(*this); }

    /// The class of the element at absolute height @a _stackHeight, recording a placeholder when unseen.
    Id stackElement(int _stackHeight, SourceLocation const& _location);
    /// The element at @a _offset from the top: 0 is the top, -1 the element below it.
    Id relativeStackElement(int _offset, SourceLocation const& _location = SourceLocation())
    {
        return stackElement(m_stackHeight + _offset, _location);
    }

    /// The tag values the class may hold: a tag union's set, a pushed tag, or nothing.
    std::set<u256> tagsInExpression(Id _expressionId);
    /// Forgets every stack element whose class is a tag union, which no code can be generated from.
    void clearTagUnions();

    void reset()
    {
        resetStorage();
        resetMemory();
        resetStack();
    }
    void resetStorage() { m_storageContent.clear(); }
    void resetMemory() { m_memoryContent.clear(); }
    void resetStack()
    {
        m_stackElements.clear();
        m_stackHeight = 0;
    }

    /// Debug text of the state.
    std::ostream& stream(std::ostream& _out) const;

    int stackHeight() const { return m_stackHeight; }
    std::map<int, Id> const& stackElements() const { return m_stackElements; }
    unsigned sequenceNumber() const { return m_sequenceNumber; }
    std::map<Id, Id> const& storageContent() const { return m_storageContent; }
    ExpressionClasses& expressionClasses() const { return *m_expressionClasses; }

private:
    void setStackElement(int _stackHeight, Id _class);
    void swapStackElements(int _stackHeightA, int _stackHeightB, SourceLocation const& _location);
    StoreOperation storeInStorage(Id _slot, Id _value, SourceLocation const& _location);
    StoreOperation storeInMemory(Id _slot, Id _value, SourceLocation const& _location);
    Id loadFromStorage(Id _slot, SourceLocation const& _location);
    Id loadFromMemory(Id _slot, SourceLocation const& _location);
    Id applyKeccak256(Id _start, Id _length, SourceLocation const& _location);
    /// The class that stands for one of the tags in @a _tags.
    Id tagUnion(std::set<u256> _tags);

    int m_stackHeight = 0;
    /// Absolute heights: 1 is the first element pushed after the start; nothing lies above m_stackHeight.
    std::map<int, Id> m_stackElements;
    unsigned m_sequenceNumber = 1;
    std::map<Id, Id> m_storageContent;
    std::map<Id, Id> m_memoryContent;
    /// Keyed by the class of the length and the classes of the words read.
    using Keccak256Results = std::map<std::pair<Id, std::vector<Id>>, Id>;
    struct TagUnions
    {
        std::map<Id, std::set<u256>> byId;
        std::map<std::set<u256>, Id> bySet;
    };

    /// The two only grow along a path and are shared by copies of the state until one of them adds to them.
    template<class T>
    static T& writable(std::shared_ptr<T>& _shared)
    {
        if (_shared.use_count() > 1)
            _shared = std::make_shared<T>(*_shared);
        return *_shared;
    }

    std::shared_ptr<Keccak256Results> m_keccak256Results = std::make_shared<Keccak256Results>();
    std::shared_ptr<ExpressionClasses> m_expressionClasses;
    std::shared_ptr<TagUnions> m_tagUnions = std::make_shared<TagUnions>();
};

} // namespace dev::zol
