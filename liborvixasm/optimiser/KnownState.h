#pragma once

#include <liborvixasm/optimiser/ExpressionClasses.h>
#include <liborvixasm/optimiser/KnownStack.h>

#include <liborvixasm/AssemblyItem.h>

#include <libcore/Common.h>

#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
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

    /// The class that feeding the pushing item @a _item puts on the stack, found as feedItem finds it.
    Id pushedClass(AssemblyItem const& _item, bool _copyItem = false);

    /// Keeps only what this state and @a _other both know; the stacks are aligned at the top.
    void reduceToCommonKnowledge(KnownState const& _other, bool _combineSequenceNumbers);

    /// Storage, memory and the stack (aligned at the top) agree.
    bool operator==(KnownState const& _other) const;
    /// Every storage and memory word and every stack element (aligned at the top) that @a _other knows is known here
    /// with the same class. Joining @a _other into such a state leaves it equal to @a _other and makes no class.
    bool knowsAllOf(KnownState const& _other) const;
    /// The stack's height and elements agree, and so do storage and memory where asked.
    bool holdsTheSameStack(KnownState const& _other, bool _andStorage, bool _andMemory) const;
    /// All that the state holds besides its store of classes agrees: the stack's height and elements, storage,
    /// memory, the sequence number, the hashes and the limit of known words; and neither knows a tag union.
    bool holdsTheSame(KnownState const& _other) const;

    std::shared_ptr<KnownState> copy() const { return std::make_shared<KnownState>(*this); }

    /// The class of the element at absolute height @a _stackHeight, recording a placeholder when unseen.
    Id stackElement(int _stackHeight, SourceLocation const& _location);
    /// The class of the element at absolute height @a _stackHeight when it has been seen, else null; records nothing.
    Id const* knownStackElement(int _stackHeight) const { return m_stack.find(_stackHeight); }
    /// The element at @a _offset from the top: 0 is the top, -1 the element below it.
    Id relativeStackElement(int _offset, SourceLocation const& _location = SourceLocation())
    {
        return stackElement(m_stackHeight + _offset, _location);
    }

    /// The tag values the class may hold: a tag union's set, a pushed tag, or nothing.
    std::set<u256> tagsInExpression(Id _expressionId);
    /// The values of tagsInExpression in no particular order, without building a set: a return address can be one of
    /// thousands.
    std::vector<u256> tagListInExpression(Id _expressionId);
    /// Forgets every stack element whose class is a tag union, which no code can be generated from.
    void clearTagUnions();

    void reset()
    {
        resetStorage();
        resetMemory();
        resetStack();
    }
    /// Keeps at most @a _limit storage words and at most as many memory words: a state that knows that many and learns
    /// another forgets all that it knew of that area first. Each store is compared with every word known, so the
    /// limit bounds the work and the classes of one store; 0, the default, is no limit.
    void limitKnownWords(size_t _limit) { m_knownWordLimit = _limit; }

    void resetStorage() { m_storageContent.clear(); }
    void resetMemory() { m_memoryContent.clear(); }
    void resetStack()
    {
        m_stack.clear();
        m_stackHeight = 0;
    }

    /// Debug text of the state.
    std::ostream& stream(std::ostream& _out) const;

    int stackHeight() const { return m_stackHeight; }
    /// The known stack elements by height, built on each call.
    std::map<int, Id> stackElements() const;
    /// The height of the lowest known stack element, if any is known.
    std::optional<int> lowestKnownHeight() const { return m_stack.lowestHeight(); }
    unsigned sequenceNumber() const { return m_sequenceNumber; }
    std::map<Id, Id> const& storageContent() const { return m_storageContent; }
    std::map<Id, Id> const& memoryContent() const { return m_memoryContent; }
    ExpressionClasses& expressionClasses() const { return *m_expressionClasses; }

private:
    void setStackElement(int _stackHeight, Id _class);
    void swapStackElements(int _stackHeightA, int _stackHeightB, SourceLocation const& _location);
    StoreOperation storeInStorage(Id _slot, Id _value, SourceLocation const& _location);
    StoreOperation storeInMemory(Id _slot, Id _value, SourceLocation const& _location);
    Id loadFromStorage(Id _slot, SourceLocation const& _location);
    Id loadFromMemory(Id _slot, SourceLocation const& _location);
    Id applyKeccak256(Id _start, Id _length, SourceLocation const& _location);
    /// Makes room in @a _content for the word at @a _slot under the limit of known words.
    void makeRoomForWord(std::map<Id, Id>& _content, Id _slot) const;
    /// A set of tags as bits over the tags' numbers of first appearance, without trailing zero words: unions of many
    /// return addresses are made by the thousand, and as sets of 256-bit numbers they filled the memory.
    using TagBits = std::vector<uint64_t>;
    /// The tags the class may hold, as tagsInExpression, in bits.
    TagBits tagBits(Id _expressionId);
    /// The class that stands for one of the tags in @a _tags.
    Id tagUnion(TagBits _tags);

    int m_stackHeight = 0;
    /// Absolute heights: 1 is the first element pushed after the start; nothing lies above m_stackHeight.
    KnownStack m_stack;
    unsigned m_sequenceNumber = 1;
    std::map<Id, Id> m_storageContent;
    std::map<Id, Id> m_memoryContent;
    size_t m_knownWordLimit = 0;
    /// Keyed by the class of the length and the classes of the words read.
    using Keccak256Results = std::map<std::pair<Id, std::vector<Id>>, Id>;

    /// A state knows the tag unions that it made and that the states it was copied from made before the copy: each
    /// union is a node of a tree that the copies share, and a state knows the unions at its node and above. So copies
    /// that part share what they knew before, without a table of their own each.
    struct TagUnionNode
    {
        TagUnionNode const* parent;
        /// An ancestor reached in logarithmically many steps: the lift to a depth needs no table per node.
        TagUnionNode const* jump;
        unsigned depth;
        Id id;
        TagBits const* tags;
    };
    struct TagBitsHash
    {
        size_t operator()(TagBits const& _tags) const;
    };
    /// Only looked up, never walked in order: n calls nested in one another make n * n / 2 unions.
    struct TagUnions
    {
        std::deque<TagUnionNode> nodes;
        std::unordered_map<Id, TagUnionNode const*> nodeOfClass;
        /// The unions of one set, made on different ways, in the order made.
        std::unordered_map<TagBits, std::vector<TagUnionNode const*>, TagBitsHash> nodesOfSet;
        std::vector<u256> tagOfBit;
        std::map<u256, size_t> bitOfTag;
    };
    /// The union that this state knows as @a _class, or null.
    TagUnionNode const* knownTagUnion(Id _class) const;
    /// Some state made @a _class as a tag union.
    bool isTagUnion(Id _class) const { return m_tagUnions && m_tagUnions->nodeOfClass.count(_class); }
    bool knows(TagUnionNode const& _node) const;

    /// Only grows along a path and is shared by copies of the state until one of them adds to it.
    template<class T>
    static T& writable(std::shared_ptr<T>& _shared)
    {
        if (_shared.use_count() > 1)
            _shared = std::make_shared<T>(*_shared);
        return *_shared;
    }

    std::shared_ptr<Keccak256Results> m_keccak256Results = std::make_shared<Keccak256Results>();
    std::shared_ptr<ExpressionClasses> m_expressionClasses;
    /// Shared by every copy of the state and only appended to; null until the first union.
    std::shared_ptr<TagUnions> m_tagUnions;
    TagUnionNode const* m_tagUnionNode = nullptr;
};

} // namespace dev::zol
