/*
 * Follows assembly items one after the other and records what is known of stack, storage and
 * memory as ids of expression classes. feedItem() reads the classes of the operands, lets the
 * store, load and hash helpers work on the two content maps, and places the class of the result at
 * its height. A sequence number that moves on with each recorded write separates earlier loads
 * from later ones. Where two states meet, reduceToCommonKnowledge() keeps what they share and
 * joins differing jump tags into unions. Ids are compared directly, so states can be merged or
 * compared only if their ids come from the same class store.
 */
#include <liborvixasm/optimiser/KnownState.h>

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/Instruction.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/FixedHash.h>
#include <libcore/Keccak256.h>

#include <bit>
#include <ostream>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// The 256-bit two's complement of a height.
u256 heightAsData(int _height)
{
    // The height is widened before it is negated, so that the lowest int does not overflow. A
    // height of -1 becomes 2^256 - 1.
    return _height >= 0 ? u256(_height) : u256(0) - u256(-int64_t(_height));
}

/// Keeps the entries of @a _this that @a _other maps the same way.
template<class Map>
void intersect(Map& _this, Map const& _other)
{
    for (auto it = _this.begin(); it != _this.end();)
    {
        auto const otherIt = _other.find(it->first);
        if (otherIt != _other.end() && otherIt->second == it->second)
            ++it;
        else
            it = _this.erase(it);
    }
}

} // namespace

KnownState::StoreOperation KnownState::feedItem(AssemblyItem const& _item, bool _copyItem)
{
    StoreOperation operation;
    // A tag moves nothing on the stack; the default operation stands for "no store to record", as
    // it does for a store that changes nothing.
    if (_item.type() == Tag)
        return operation;
    if (_item.type() != Operation)
    {
        assertOrThrow(_item.deposit() == 1, InvalidDeposit, "");
        setStackElement(m_stackHeight + 1, pushedClass(_item, _copyItem));
        ++m_stackHeight;
        return operation;
    }

    Instruction const instruction = _item.instruction();
    InstructionInfo const& info = instructionInfo(instruction);
    SourceLocation const& location = _item.location();
    int const deposit = _item.deposit();
    // DUP1 reads the element at the current height. DUP3 at height 10 reads 10 - 2 = 8, and the
    // copy goes to 11.
    if (SemanticInformation::isDupInstruction(_item))
        setStackElement(m_stackHeight + 1, stackElement(m_stackHeight - int(instruction) + int(Instruction::DUP1), location));
    else if (SemanticInformation::isSwapInstruction(_item))
        swapStackElements(m_stackHeight, m_stackHeight - 1 - int(instruction) + int(Instruction::SWAP1), location);
    else if (instruction != Instruction::POP)
    {
        // The operands are read before a result is placed, because the result can take the height
        // of one of them. arguments[0] is the top of the stack. POP skips this, since reading an
        // unknown element would create a class for it just to drop it; the cut at the end removes
        // its element.
        ExpressionClasses::Ids arguments(size_t(info.args));
        for (int i = 0; i < info.args; ++i)
            arguments[size_t(i)] = stackElement(m_stackHeight - i, location);
        switch (instruction)
        {
        case Instruction::SSTORE:
            operation = storeInStorage(arguments[0], arguments[1], location);
            break;
        case Instruction::SLOAD:
            setStackElement(m_stackHeight + deposit, loadFromStorage(arguments[0], location));
            break;
        case Instruction::MSTORE:
            operation = storeInMemory(arguments[0], arguments[1], location);
            break;
        case Instruction::MLOAD:
            setStackElement(m_stackHeight + deposit, loadFromMemory(arguments[0], location));
            break;
        case Instruction::KECCAK256:
            setStackElement(m_stackHeight + deposit, applyKeccak256(arguments[0], arguments[1], location));
            break;
        default:
        {
            // SSTORE and MSTORE are followed slot by slot. For another instruction that is
            // reported as writing, the slots it touches are not worked out, so the whole content
            // is forgotten.
            bool const invalidatesMemory = SemanticInformation::invalidatesMemory(instruction);
            bool const invalidatesStorage = SemanticInformation::invalidatesStorage(instruction);
            if (invalidatesMemory)
                resetMemory();
            if (invalidatesStorage)
                resetStorage();
            // The number moves on by two, as it does around a single store, so a later load is not
            // classed under the number of an earlier one.
            if (invalidatesMemory || invalidatesStorage)
                m_sequenceNumber += 2;
            assertOrThrow(info.ret <= 1, InvalidDeposit, "");
            // Two operands at heights 10 and 9 with one result give a deposit of -1, so the result
            // is placed at 9, over the second operand.
            if (info.ret == 1)
                setStackElement(m_stackHeight + deposit, m_expressionClasses->find(_item, arguments, _copyItem));
        }
        }
    }
    // Drops the operands above the new height. The result was placed at exactly that height, so it
    // stays.
    m_stack.eraseAbove(m_stackHeight + deposit);
    m_stackHeight += deposit;
    return operation;
}

KnownState::Id KnownState::pushedClass(AssemblyItem const& _item, bool _copyItem)
{
    // An item whose pushed value is known is classed as a plain constant, so that different kinds
    // of push items with one value meet in one class. The item made here is a temporary, which is
    // why a copy is asked for.
    if (u256 const* pushedValue = _item.pushedValue())
        return m_expressionClasses->find(AssemblyItem(*pushedValue), {}, true);
    return m_expressionClasses->find(_item, {}, _copyItem);
}

// Reduces this state to what holds in both. Elements are paired by their distance from the top, so
// the two heights may differ: with 10 here and 8 there, stackDiff is 2 and height 9 here pairs
// with 7 there.
void KnownState::reduceToCommonKnowledge(KnownState const& _other, bool _combineSequenceNumbers)
{
    int const stackDiff = m_stackHeight - _other.m_stackHeight;
    // The element at height h here pairs with the other's at h - stackDiff. Both lists are walked from the top; where
    // they reach the same node at the same height, everything below it is the same in both and stays as it is.
    struct Pair
    {
        int height;
        Id id;
        Id otherId;
    };
    std::vector<Pair> pairs;
    std::shared_ptr<KnownStack::Node const> shared;
    // The link that holds the current node, so that a shared rest is kept by its owner.
    std::shared_ptr<KnownStack::Node const> const* link = &m_stack.top();
    KnownStack::Node const* otherNode = _other.m_stack.top().get();
    while (*link && otherNode)
    {
        KnownStack::Node const* node = link->get();
        // The same node proves nothing when the heights differ, as it then lies at another
        // distance from the top in each stack.
        if (stackDiff == 0 && node == otherNode)
        {
            // This takes shared ownership of the rest, since assign() further down replaces the
            // list that link points into.
            shared = *link;
            break;
        }
        int const otherHeight = node->height - stackDiff;
        if (otherNode->height > otherHeight)
        {
            otherNode = otherNode->below.get();
            continue;
        }
        // An element known on one side alone gets no pair, and what has no pair is not placed
        // again, so it is forgotten.
        if (otherNode->height == otherHeight)
        {
            pairs.push_back({node->height, node->id, otherNode->id});
            otherNode = otherNode->below.get();
        }
        link = &node->below;
    }
    // Elements are kept, joined or forgotten from the lowest up, the order in which joins number their unions.
    std::vector<KnownStack::Element> kept;
    // The result takes the lower of the two heights. With 10 here and 8 there, elements move down
    // by 2, so 9 becomes 7; with 8 here and 10 there they stay where they are. A shared rest
    // exists only for a difference of 0, so its heights never need a shift.
    int const shift = std::max(stackDiff, 0);
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair)
    {
        Id id = pair->id;
        if (pair->otherId != pair->id)
        {
            // Different classes can be joined only when both stand for jump tags; otherwise the
            // element is forgotten. Both sets are read through this state's own table, also that
            // of the other state's class.
            TagBits tags = tagBits(pair->id);
            TagBits const otherTags = tagBits(pair->otherId);
            if (tags.empty() || otherTags.empty())
                continue;
            // A set is only as long as its highest bit needs. {2} joined with {0, 1} is first
            // widened to {2, 0} and then becomes {2, 1}, which is bits 1 and 64.
            if (tags.size() < otherTags.size())
                tags.resize(otherTags.size(), 0);
            for (size_t word = 0; word < otherTags.size(); ++word)
                tags[word] |= otherTags[word];
            id = tagUnion(std::move(tags));
        }
        kept.push_back({pair->height - shift, id, isTagUnion(id)});
    }
    m_stack.assign(std::move(shared), kept);
    if (stackDiff > 0)
        m_stackHeight = _other.m_stackHeight;
    intersect(m_storageContent, _other.m_storageContent);
    intersect(m_memoryContent, _other.m_memoryContent);
    // With the larger number, what is stored or loaded from here on is not numbered below what
    // either state has reached.
    if (_combineSequenceNumbers)
        m_sequenceNumber = std::max(m_sequenceNumber, _other.m_sequenceNumber);
}

// Compares the contents and the stacks as seen from the top. The height itself does not count:
// states of heights 10 and 8 are equal if 9 here holds the class of 7 there, and so on down.
// Sequence numbers are not compared either.
bool KnownState::operator==(KnownState const& _other) const
{
    if (m_storageContent != _other.m_storageContent || m_memoryContent != _other.m_memoryContent)
        return false;
    // Pairs taken from the top agree with pairs taken from the bottom exactly when both stacks know as many elements.
    int const stackDiff = m_stackHeight - _other.m_stackHeight;
    KnownStack::Node const* a = m_stack.top().get();
    KnownStack::Node const* b = _other.m_stack.top().get();
    for (; a && b; a = a->below.get(), b = b->below.get())
    {
        if (stackDiff == 0 && a == b)
            return true;
        if (a->height - b->height != stackDiff || a->id != b->id)
            return false;
    }
    return !a && !b;
}

// This state may know more than the other: its extra elements and entries are passed over, while
// each one of the other state needs the same class here. With heights 10 here and 8 there, the
// element at 7 there is looked for at 9 here.
bool KnownState::knowsAllOf(KnownState const& _other) const
{
    auto const includes = [](std::map<Id, Id> const& _content, std::map<Id, Id> const& _part)
    {
        // A larger part cannot be contained, which spares the lookups.
        if (_part.size() > _content.size())
            return false;
        for (auto const& [slot, value] : _part)
            if (auto const it = _content.find(slot); it == _content.end() || it->second != value)
                return false;
        return true;
    };
    if (!includes(m_storageContent, _other.m_storageContent) || !includes(m_memoryContent, _other.m_memoryContent))
        return false;
    int const stackDiff = m_stackHeight - _other.m_stackHeight;
    KnownStack::Node const* a = m_stack.top().get();
    for (KnownStack::Node const* b = _other.m_stack.top().get(); b; b = b->below.get())
    {
        if (stackDiff == 0 && a == b)
            return true;
        while (a && a->height > b->height + stackDiff)
            a = a->below.get();
        if (!a || a->height != b->height + stackDiff || a->id != b->id)
            return false;
        a = a->below.get();
    }
    return true;
}

// Unlike operator==, this asks for equal absolute heights, and storage and memory count only if
// the caller wants them to.
bool KnownState::holdsTheSameStack(KnownState const& _other, bool _andStorage, bool _andMemory) const
{
    if (m_stackHeight != _other.m_stackHeight || (_andStorage && m_storageContent != _other.m_storageContent) ||
        (_andMemory && m_memoryContent != _other.m_memoryContent))
        return false;
    KnownStack::Node const* a = m_stack.top().get();
    KnownStack::Node const* b = _other.m_stack.top().get();
    for (; a && b; a = a->below.get(), b = b->below.get())
    {
        if (a == b)
            return true;
        if (a->height != b->height || a->id != b->id)
            return false;
    }
    return !a && !b;
}

// The strictest of the comparisons. A state that has a tag union table is never the same as
// another here: which unions it knows depends on m_tagUnionNode, which is not compared. The cheap
// tests come before the walks over the maps and stacks.
bool KnownState::holdsTheSame(KnownState const& _other) const
{
    return !m_tagUnions && !_other.m_tagUnions && m_stackHeight == _other.m_stackHeight &&
           m_sequenceNumber == _other.m_sequenceNumber && m_knownWordLimit == _other.m_knownWordLimit &&
           *m_keccak256Results == *_other.m_keccak256Results && *this == _other;
}

std::map<int, KnownState::Id> KnownState::stackElements() const
{
    std::map<int, Id> elements;
    // The elements come lowest first, so each belongs at the end of the map and the hint spares
    // the search.
    for (auto const& [height, id] : m_stack.elements())
        elements.emplace_hint(elements.end(), height, id);
    return elements;
}

KnownState::Id KnownState::stackElement(int _stackHeight, SourceLocation const& _location)
{
    if (Id const* known = m_stack.find(_stackHeight))
        return *known;
    // Unseen elements are placeholders named by their height, equal in every state that shares the store.
    Id const id = m_expressionClasses->find(AssemblyItem(UndefinedItem, heightAsData(_stackHeight), _location));
    // Reading an unknown element thus changes the state: the height counts as known from here on,
    // also in comparisons.
    m_stack.set(_stackHeight, id, false);
    return id;
}

std::set<u256> KnownState::tagsInExpression(Id _expressionId)
{
    if (TagUnionNode const* known = knownTagUnion(_expressionId))
    {
        std::set<u256> tags;
        TagBits const& bits = *known->tags;
        for (size_t word = 0; word < bits.size(); ++word)
            for (size_t bit = 0; bit < 64; ++bit)
                if ((bits[word] >> bit) & 1)
                    tags.insert(m_tagUnions->tagOfBit[word * 64 + bit]);
        return tags;
    }
    AssemblyItem const* item = m_expressionClasses->representative(_expressionId).item;
    if (item && item->type() == PushTag)
        return {item->data()};
    return {};
}

// Lists the tags by bit number, which is the order in which the table first met them and not the
// order of their values. rest &= rest - 1 clears the lowest set bit: binary 1010 gives bit 1,
// becomes 1000 and gives bit 3.
std::vector<u256> KnownState::tagListInExpression(Id _expressionId)
{
    if (TagUnionNode const* known = knownTagUnion(_expressionId))
    {
        std::vector<u256> tags;
        TagBits const& bits = *known->tags;
        for (size_t word = 0; word < bits.size(); ++word)
            for (uint64_t rest = bits[word]; rest; rest &= rest - 1)
                tags.push_back(m_tagUnions->tagOfBit[word * 64 + size_t(std::countr_zero(rest))]);
        return tags;
    }
    AssemblyItem const* item = m_expressionClasses->representative(_expressionId).item;
    if (item && item->type() == PushTag)
        return {item->data()};
    return {};
}

// Gives an empty set for a class that is neither a known union nor a pushed tag, which callers
// take as "not a tag". Asking for a pushed tag creates the table if there is none and gives a new
// tag the next free bit.
KnownState::TagBits KnownState::tagBits(Id _expressionId)
{
    if (TagUnionNode const* known = knownTagUnion(_expressionId))
        return *known->tags;
    AssemblyItem const* item = m_expressionClasses->representative(_expressionId).item;
    if (!item || item->type() != PushTag)
        return {};
    if (!m_tagUnions)
        m_tagUnions = std::make_shared<TagUnions>();
    auto const [it, isNew] = m_tagUnions->bitOfTag.try_emplace(item->data(), m_tagUnions->tagOfBit.size());
    if (isNew)
        m_tagUnions->tagOfBit.push_back(item->data());
    // Bit 70 needs 70 / 64 + 1 = 2 words and is bit 6 of the second. The last word is therefore
    // never zero, and joining keeps it so; equal sets are equal vectors, which tagUnion() needs to
    // find a set again.
    TagBits bits(it->second / 64 + 1, 0);
    bits.back() = uint64_t(1) << (it->second % 64);
    return bits;
}

void KnownState::clearTagUnions()
{
    // Only the nodes above the highest one without a union below it are looked at and made again.
    std::vector<std::shared_ptr<KnownStack::Node const>> nodes;
    std::shared_ptr<KnownStack::Node const> base = m_stack.top();
    for (; base && base->tagUnionAtOrBelow; base = base->below)
        nodes.push_back(base);
    // Without a union the list is left alone and stays shared.
    if (nodes.empty())
        return;
    std::vector<KnownStack::Element> kept;
    // The nodes were gathered from the top down, but assign() wants the lowest first. Elements
    // that lie over a union without being one are placed again at their old heights.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
        if (!knownTagUnion((*node)->id))
            kept.push_back({(*node)->height, (*node)->id, (*node)->isTagUnion});
    m_stack.assign(std::move(base), kept);
}

void KnownState::setStackElement(int _stackHeight, Id _class)
{
    // The flag is stored with the element, so that clearTagUnions() can see from a node whether a
    // union lies further down.
    m_stack.set(_stackHeight, _class, isTagUnion(_class));
}

void KnownState::swapStackElements(int _stackHeightA, int _stackHeightB, SourceLocation const& _location)
{
    assertOrThrow(_stackHeightA != _stackHeightB, OptimizerException, "Swap on same stack elements.");
    // Both classes are read before either is written, or the second write would put back what the
    // first one placed.
    Id const a = stackElement(_stackHeightA, _location);
    Id const b = stackElement(_stackHeightB, _location);
    setStackElement(_stackHeightA, b);
    setStackElement(_stackHeightB, a);
}

// Records a write and forgets what it may have changed. An entry stays if its slot is known to
// differ from the written one, or if it holds the value being written: should both slots be the
// same, it still reads that value.
KnownState::StoreOperation KnownState::storeInStorage(Id _slot, Id _value, SourceLocation const& _location)
{
    auto const known = m_storageContent.find(_slot);
    if (known != m_storageContent.end() && known->second == _value)
        return StoreOperation();
    // Raising the number before and after gives the store a number of its own: loads before it run
    // under 4, the store under 5, loads after it under 6.
    ++m_sequenceNumber;
    makeRoomForWord(m_storageContent, _slot);
    // The difference is asked of every entry, also of one that keeps its value: the classes the question creates
    // take part in the numbering that orders operands.
    for (auto it = m_storageContent.begin(); it != m_storageContent.end();)
        if (m_expressionClasses->knownToBeDifferent(it->first, _slot) || it->second == _value)
            ++it;
        else
            it = m_storageContent.erase(it);
    Id const id =
        m_expressionClasses->find(AssemblyItem(Instruction::SSTORE, _location), {_slot, _value}, true, m_sequenceNumber);
    m_storageContent[_slot] = _value;
    // Built before the second raise, so that it carries the number under which the store was
    // classed.
    StoreOperation const operation{StoreOperation::Storage, _slot, m_sequenceNumber, id};
    ++m_sequenceNumber;
    return operation;
}

// Works like storeInStorage(), but slots are byte offsets of 32-byte words, so different offsets
// can still overlap. After a write at 0, an entry at 16 shares 16 bytes with it and has to go,
// while one at 32 shares none and stays.
KnownState::StoreOperation KnownState::storeInMemory(Id _slot, Id _value, SourceLocation const& _location)
{
    auto const known = m_memoryContent.find(_slot);
    if (known != m_memoryContent.end() && known->second == _value)
        return StoreOperation();
    ++m_sequenceNumber;
    makeRoomForWord(m_memoryContent, _slot);
    // An entry holding the same value is not kept: an overlapping write changes part of its word.
    for (auto it = m_memoryContent.begin(); it != m_memoryContent.end();)
        if (m_expressionClasses->knownToBeDifferentBy32(it->first, _slot))
            ++it;
        else
            it = m_memoryContent.erase(it);
    Id const id =
        m_expressionClasses->find(AssemblyItem(Instruction::MSTORE, _location), {_slot, _value}, true, m_sequenceNumber);
    m_memoryContent[_slot] = _value;
    StoreOperation const operation{StoreOperation::Memory, _slot, m_sequenceNumber, id};
    ++m_sequenceNumber;
    return operation;
}

// A slot that is known gives the class last stored or loaded there. Otherwise the load is classed
// under the current number and remembered, so that a second load gives the same class until the
// entry is dropped. Loading does not raise the number.
KnownState::Id KnownState::loadFromStorage(Id _slot, SourceLocation const& _location)
{
    auto const known = m_storageContent.find(_slot);
    if (known != m_storageContent.end())
        return known->second;
    Id const id = m_expressionClasses->find(AssemblyItem(Instruction::SLOAD, _location), {_slot}, true, m_sequenceNumber);
    makeRoomForWord(m_storageContent, _slot);
    return m_storageContent[_slot] = id;
}

// applyKeccak256() reads its words through here as well, so hashing also adds entries to the known
// memory.
KnownState::Id KnownState::loadFromMemory(Id _slot, SourceLocation const& _location)
{
    auto const known = m_memoryContent.find(_slot);
    if (known != m_memoryContent.end())
        return known->second;
    Id const id = m_expressionClasses->find(AssemblyItem(Instruction::MLOAD, _location), {_slot}, true, m_sequenceNumber);
    makeRoomForWord(m_memoryContent, _slot);
    return m_memoryContent[_slot] = id;
}

// Has to run before a new slot is entered. A limit of 0 means no limit. At the limit the whole
// content goes, which costs knowledge but makes nothing wrong. With a limit of 2 and slots a and b
// known, writing b again keeps both, while writing c leaves c alone.
void KnownState::makeRoomForWord(std::map<Id, Id>& _content, Id _slot) const
{
    if (m_knownWordLimit > 0 && _content.size() >= m_knownWordLimit && !_content.count(_slot))
        _content.clear();
}

KnownState::Id KnownState::applyKeccak256(Id _start, Id _length, SourceLocation const& _location)
{
    AssemblyItem const keccak(Instruction::KECCAK256, _location);
    u256 const* length = m_expressionClasses->knownConstant(_length);
    // Up to four words are followed one by one. A longer or unknown length is classed by start,
    // length and sequence number, so its class is tied to the writes recorded so far.
    if (!length || *length > 128)
        return m_expressionClasses->find(keccak, {_start, _length}, true, m_sequenceNumber);
    unsigned const byteCount = unsigned(*length);

    std::vector<Id> words;
    // A length of 40 reads the words at start + 0 and start + 32, although just 8 bytes of the
    // second are hashed. A length of 0 reads none.
    for (unsigned i = 0; i < byteCount; i += 32)
    {
        Id const offset = m_expressionClasses->find(AssemblyItem(Instruction::ADD, _location),
                                                    {_start, m_expressionClasses->find(AssemblyItem(u256(i)))});
        words.push_back(loadFromMemory(offset, _location));
    }
    // The length is part of the key: the same words hashed over different lengths give different values.
    auto key = std::make_pair(_length, std::move(words));
    // The start is not part of the key: equal words of equal length hash alike wherever they lie
    // in memory, and also after later writes.
    auto const known = m_keccak256Results->find(key);
    if (known != m_keccak256Results->end())
        return known->second;

    bytes data;
    bool allKnown = true;
    for (Id word : key.second)
        if (u256 const* value = m_expressionClasses->knownConstant(word))
            data += toBigEndian(*value);
        else
        {
            allKnown = false;
            break;
        }
    Id result;
    if (allKnown)
    {
        // Cuts the whole words to the hashed length, so 64 bytes become 40 for a length of 40. For
        // a length of 0 the data is empty, and the result is the hash of no bytes.
        data.resize(byteCount);
        result = m_expressionClasses->find(AssemblyItem(u256(keccak256(data)), _location));
    }
    else
        result = m_expressionClasses->find(keccak, {_start, _length}, true, m_sequenceNumber);
    // The key is moved away only here, as the loop above still reads its words.
    writable(m_keccak256Results).emplace(std::move(key), result);
    return result;
}

size_t KnownState::TagBitsHash::operator()(TagBits const& _tags) const
{
    // The upper half of each word is folded onto the lower, so that bits 32 to 63 count even where
    // size_t has 32 bits.
    size_t h = _tags.size();
    for (uint64_t word : _tags)
        h = h * 1000003 ^ size_t(word ^ (word >> 32));
    return h;
}

// Gives the class of a tag set. One set can have several nodes, made by states that went different
// ways, and only one on this state's own chain is reused; otherwise a new class is made and the
// chain grows by a node.
KnownState::Id KnownState::tagUnion(TagBits _tags)
{
    if (!m_tagUnions)
        m_tagUnions = std::make_shared<TagUnions>();
    auto& [tags, nodes] = *m_tagUnions->nodesOfSet.try_emplace(std::move(_tags)).first;
    for (TagUnionNode const* node : nodes)
        if (knows(*node))
            return node->id;

    Id const id = m_expressionClasses->newClass(SourceLocation());
    TagUnionNode const* parent = m_tagUnionNode;
    // The jump of a node skips as far as its parent's jump did twice, which keeps every lift logarithmic.
    TagUnionNode const* jump = parent;
    // At depth 3 the parent 2 jumps to 1 and 1 jumps to 0; both jumps span 1, so 3 jumps to 0. The
    // nodes of depths 0 to 7 jump to 0, 0, 1, 0, 3, 4, 3, 0.
    if (parent && parent->jump && parent->jump->jump &&
        parent->depth - parent->jump->depth == parent->jump->depth - parent->jump->jump->depth)
        jump = parent->jump->jump;
    // Other nodes and both lookup tables point to this node, and it points to the key of its set.
    // Neither may move or be removed while the table is in use.
    TagUnionNode const& node =
        m_tagUnions->nodes.emplace_back(TagUnionNode{parent, jump, parent ? parent->depth + 1 : 0, id, &tags});
    // The first node has no parent and jumps to itself, so knows() can follow jumps without a test
    // for null.
    if (!node.jump)
        m_tagUnions->nodes.back().jump = &node;
    nodes.push_back(&node);
    m_tagUnions->nodeOfClass.emplace(id, &node);
    m_tagUnionNode = &node;
    return id;
}

// The table can hold unions made by other states, so finding the class is not enough: its node
// must also lie on this state's chain.
KnownState::TagUnionNode const* KnownState::knownTagUnion(Id _class) const
{
    if (!m_tagUnions)
        return nullptr;
    auto const it = m_tagUnions->nodeOfClass.find(_class);
    return it != m_tagUnions->nodeOfClass.end() && knows(*it->second) ? it->second : nullptr;
}

// Tells whether the node is this state's latest one or an ancestor of it. A node deeper than the
// latest cannot be.
bool KnownState::knows(TagUnionNode const& _node) const
{
    TagUnionNode const* node = m_tagUnionNode;
    if (!node || node->depth < _node.depth)
        return false;
    // Takes the jump unless it goes too far up, and one step to the parent otherwise. From depth 7
    // to 2, the jump to 0 is too far, so it goes to 6, jumps to 3 and steps to 2. A chain has one
    // node at each depth, so a single comparison then decides.
    while (node->depth > _node.depth)
        node = node->jump->depth >= _node.depth ? node->jump : node->parent;
    return node == &_node;
}

std::ostream& KnownState::stream(std::ostream& _out) const
{
    auto streamExpressionClass = [this](std::ostream& _out, Id _id)
    {
        auto const& expression = m_expressionClasses->representative(_id);
        _out << "  " << std::dec << _id << ": ";
        if (!expression.item)
            _out << " no item";
        else if (expression.item->type() == UndefinedItem)
            _out << " unknown " << expression.item->data();
        else
            _out << *expression.item;
        // A sequence number of 0 is left out of the output.
        if (expression.sequenceNumber)
            _out << "@" << std::dec << expression.sequenceNumber;
        _out << "(";
        for (Id argument : expression.arguments)
            _out << std::dec << argument << ",";
        _out << ")" << std::endl;
    };

    _out << "=== State ===" << std::endl;
    _out << "Stack height: " << std::dec << m_stackHeight << std::endl;
    _out << "Equivalence classes: " << std::endl;
    // Prints the whole class store, not just what this state refers to, so that the argument ids
    // printed in brackets can be looked up.
    for (Id eqClass = 0; eqClass < m_expressionClasses->size(); ++eqClass)
        streamExpressionClass(_out, eqClass);

    _out << "Stack: " << std::endl;
    for (auto const& [height, id] : m_stack.elements())
    {
        _out << "  " << std::dec << height << ": ";
        streamExpressionClass(_out, id);
    }
    _out << "Storage: " << std::endl;
    // streamExpressionClass() ends its own line, so a slot and its value come out on two lines.
    for (auto const& [slot, value] : m_storageContent)
    {
        _out << "  ";
        streamExpressionClass(_out, slot);
        _out << ": ";
        streamExpressionClass(_out, value);
    }
    _out << "Memory: " << std::endl;
    for (auto const& [slot, value] : m_memoryContent)
    {
        _out << "  ";
        streamExpressionClass(_out, slot);
        _out << ": ";
        streamExpressionClass(_out, value);
    }
    return _out;
}
