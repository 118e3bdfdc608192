/*
 * Turns the classes of a chunk, its writes and the wanted stack layout into a list of assembly
 * items. First addDependencies() collects, from the last writes and the target stack, which class
 * needs which; then generateClassElement() emits the sequenced classes in rising order; last, the
 * target heights are filled from the bottom up and leftovers are popped. m_stack (height to
 * class), m_classPositions (class to heights) and m_stackHeight model the stack after the items
 * emitted so far and have to change in step. A class with an entry in m_classPositions counts as
 * generated, even when its set of heights is empty.
 */
#include <liborvixasm/optimiser/CommonSubexpressionEliminator.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Common.h>

#include <algorithm>
#include <iterator>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

CSECodeGenerator::CSECodeGenerator(ExpressionClasses& _expressionClasses, StoreOperations const& _storeOperations)
    : m_expressionClasses(_expressionClasses)
{
    // The writes to one place must arrive in rising sequence order: back() is later taken as the
    // last write, and addDependencies() searches the list by bisection.
    for (auto const& operation : _storeOperations)
        m_storeOperations[{operation.target, operation.slot}].push_back(operation);
}

// The dependency tables, positions and generated items are not cleared here, so one object serves
// one call. Heights are absolute and may start anywhere; only their distance from m_stackHeight
// selects a DUP or SWAP.
AssemblyItems CSECodeGenerator::generateCode(unsigned _initialSequenceNumber, int _initialStackHeight,
                                             std::map<int, Id> const& _initialStack,
                                             std::map<int, Id> const& _targetStackContents)
{
    m_stackHeight = _initialStackHeight;
    m_stack = _initialStack;
    m_targetStack = _targetStackContents;
    // This has to precede addDependencies(), which stops at a class that has positions: what is on
    // the stack already needs no code and no arguments.
    for (auto const& [height, id] : m_stack)
        positions(id).insert(height);

    // Only the last write to a place is needed unless a load depends on an earlier one.
    for (auto const& [place, operations] : m_storeOperations)
        addDependencies(operations.back().expression);
    for (auto const& [height, id] : m_targetStack)
    {
        m_targetClasses.insert(id);
        addDependencies(id);
    }
    // Counts, for each class, the uses still to come, so that canBeRemoved() need not walk them. A
    // class x used twice by one sum gives two pairs: m_usersToGenerate[x] and the entry for that
    // pair both become 2, and positions() takes both off when the sum is generated.
    for (auto const& [argument, user] : m_neededBy)
    {
        ++m_neededPairs[{argument, user}];
        if (!m_classPositions.count(user))
        {
            ++m_usersToGenerate[argument];
            m_argumentsOfUngenerated.insert({user, argument});
        }
    }

    // Loads and writes appear in the order of their sequence numbers.
    std::set<std::pair<unsigned, Id>> sequencedExpressions;
    for (auto const& [argument, user] : m_neededBy)
        for (Id id : {argument, user})
        {
            // Number 0 marks a class without a fixed order; it is generated when another class or
            // the target stack asks for it.
            unsigned const sequenceNumber = m_expressionClasses.representative(id).sequenceNumber;
            if (sequenceNumber == 0)
                continue;
            // A value fixed before the chunk cannot be regenerated.
            assertOrThrow(sequenceNumber >= _initialSequenceNumber, StackTooDeepException, "");
            sequencedExpressions.insert({sequenceNumber, id});
        }
    for (auto const& [sequenceNumber, id] : sequencedExpressions)
        if (!m_classPositions.count(id))
            generateClassElement(id, true);

    // Heights are visited from the lowest up, so those below the current one that have a target
    // already hold it and must not be disturbed.
    for (auto const& [height, id] : m_targetStack)
    {
        auto const current = m_stack.find(height);
        if (current != m_stack.end() && current->second == id)
            continue;
        generateClassElement(id);
        assertOrThrow(!positions(id).empty(), OptimizerException, "");
        if (positions(id).count(height))
            continue;
        AssemblyItem const* item = m_expressionClasses.representative(id).item;
        SourceLocation const location = item ? item->location() : SourceLocation();
        int const position = classElementPosition(id);
        // A copy below this height may be in its final place, so it is duplicated; one above is
        // still loose and can be moved. With the stack at height 2, the value at 1 and the target
        // at 3, DUP2 puts the copy at 3 and the swap below has nothing to do.
        if (position < height)
            appendDup(position, location);
        else
            appendOrRemoveSwap(position, location);
        appendOrRemoveSwap(height, location);
    }

    while (removeStackTopIfPossible())
    {
    }

    // Without a target, everything from the lowest initial entry up must be gone: initial heights
    // 3 to 5 give a final height of 2. With neither map filled, the height must be unchanged.
    int finalHeight = _initialStackHeight;
    if (!m_targetStack.empty())
        finalHeight = m_targetStack.rbegin()->first;
    else if (!_initialStack.empty())
        finalHeight = _initialStack.begin()->first - 1;
    assertOrThrow(finalHeight == m_stackHeight, OptimizerException, "Incorrect final stack height.");
    return m_generatedItems;
}

// Records in m_neededBy what _c needs, depth first: its arguments and, for a load, the earlier
// writes it may read. A class that has a user already, or is on the stack, is not walked again.
void CSECodeGenerator::addDependencies(Id _c)
{
    // A class with many users is a key of many pairs: counting them would make each visit cost as much as all of
    // its uses.
    if (m_classPositions.count(_c) || m_neededBy.find(_c) != m_neededBy.end())
        return;
    // Taken by value, because find() further down, here or in a nested call, may add classes while
    // this expression is still in use.
    ExpressionClasses::Expression const expression = m_expressionClasses.representative(_c);
    assertOrThrow(expression.item, OptimizerException, "");
    assertOrThrow(expression.item->type() != UndefinedItem, ItemNotAvailableException,
                  "Undefined item requested but not available.");
    for (Id argument : expression.arguments)
    {
        addDependencies(argument);
        m_neededBy.insert({argument, _c});
    }
    if (expression.item->type() != Operation)
        return;
    Instruction const instruction = expression.item->instruction();
    if (instruction != Instruction::SLOAD && instruction != Instruction::MLOAD && instruction != Instruction::KECCAK256)
        return;

    // A load depends on the latest earlier write that may touch what it reads.
    auto const target = instruction == Instruction::SLOAD ? StoreOperation::Storage : StoreOperation::Memory;
    Id const placeRead = expression.arguments.at(0);
    for (auto const& [place, operations] : m_storeOperations)
    {
        if (place.first != target)
            continue;
        Id const slot = place.second;
        // The first write of the place comes after the load, so none of them can affect it.
        if (operations.front().sequenceNumber > expression.sequenceNumber)
            continue;
        // The latest write before the load: the writes of a place are in the order of their sequence numbers.
        auto const later = std::partition_point(operations.begin(), operations.end(),
                                                [&](StoreOperation const& _operation)
                                                { return _operation.sequenceNumber < expression.sequenceNumber; });
        // For writes numbered 2, 5 and 9 and a load numbered 7, the search stops at 9 and the
        // write before it, 5, is taken. The search stops at the first write only if that has the
        // load's own number, and then that write is used.
        Id const latest = later == operations.begin() ? later->expression : std::prev(later)->expression;
        // A write that another load needs already is generated, and before this load, as the sequence numbers order
        // them. Comparing the places would only make classes that no generated item refers to, one for each load and
        // place: the square of the chunk's length.
        if (m_neededBy.find(latest) != m_neededBy.end())
            continue;
        if (instruction == Instruction::SLOAD && m_expressionClasses.knownToBeDifferent(slot, placeRead))
            continue;
        // Memory is addressed by bytes and a word covers 32 of them, so different offsets are not
        // enough: they must be at least 32 apart. Storage slots, above, only have to differ.
        if (instruction == Instruction::MLOAD && m_expressionClasses.knownToBeDifferentBy32(slot, placeRead))
            continue;
        if (instruction == Instruction::KECCAK256)
        {
            Id const length = expression.arguments.at(1);
            // The distance from the start of the hashed range to the write, slot minus start. If
            // it is not a known constant, the write is kept as a dependency unless the length is
            // known to be zero.
            Id const offsetToStart =
                m_expressionClasses.find(AssemblyItem(Instruction::SUB, expression.item->location()), {slot, placeRead});
            u256 const* offset = m_expressionClasses.knownConstant(offsetToStart);
            u256 const* lengthValue = m_expressionClasses.knownConstant(length);
            if (lengthValue && *lengthValue == 0)
                continue;
            if (offset)
            {
                // Read as signed, so that a write before the range is negative. For a range of 64
                // bytes from 64, a write at 32 gives -32 and ends where the range starts, and one
                // at 128 gives 64 and starts where it ends: both are skipped. A write at 96 gives
                // 32 and counts.
                s256 const signedOffset = u2s(*offset);
                if (signedOffset <= -32)
                    continue;
                if (lengthValue && signedOffset >= 0 && *offset >= *lengthValue)
                    continue;
            }
        }
        // The pair also brings the write into the sequenced pass of generateCode(), which would
        // otherwise not see a write that a later one to the same place replaces.
        addDependencies(latest);
        m_neededBy.insert({latest, _c});
    }
}

// Emits the code for _c, arguments first, unless it exists already. A class with a sequence number
// is refused unless _allowSequenced is set, since emitting it on demand could move it past another
// load or write.
void CSECodeGenerator::generateClassElement(Id _c, bool _allowSequenced)
{
    // Positions and m_stack change together, so checking the highest stack entry covers every recorded position.
    assertOrThrow(m_stack.empty() || m_stack.rbegin()->first <= m_stackHeight, OptimizerException, "");
    removeStackTopIfPossible();
    if (auto const known = m_classPositions.find(_c); known != m_classPositions.end())
    {
        // An empty set means that the value was used up, or that the operation never left one;
        // neither can be fetched again.
        assertOrThrow(!known->second.empty(), OptimizerException, "Element already removed but still needed.");
        return;
    }
    ExpressionClasses::Expression const& expression = m_expressionClasses.representative(_c);
    assertOrThrow(_allowSequenced || expression.sequenceNumber == 0, OptimizerException,
                  "Sequence constrained operation requested out of sequence.");
    assertOrThrow(expression.item, OptimizerException, "Non-generated expression without item.");
    assertOrThrow(expression.item->type() != UndefinedItem, OptimizerException, "Undefined item requested but not available.");
    ExpressionClasses::Ids const& arguments = expression.arguments;
    // Generated last to first, so that argument 0 tends to end up on top, where the instruction
    // expects it.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
        generateClassElement(*it);

    // Bring the arguments to the top, argument 0 on top.
    SourceLocation const& location = expression.item->location();
    // Each operand is moved if this is its last use and duplicated otherwise. Positions are looked
    // up afresh for each step, because every swap or DUP can shift them.
    if (arguments.size() == 1)
    {
        if (canBeRemoved(arguments[0], _c))
            appendOrRemoveSwap(classElementPosition(arguments[0]), location);
        else
            appendDup(classElementPosition(arguments[0]), location);
    }
    else if (arguments.size() == 2)
    {
        // With argument 1 at height 1, argument 0 at 2 and both removable, the first swap emits
        // SWAP1, the second cancels it and the third does nothing, so operands already in order
        // cost no code.
        if (canBeRemoved(arguments[1], _c))
        {
            appendOrRemoveSwap(classElementPosition(arguments[1]), location);
            if (arguments[0] == arguments[1])
                appendDup(m_stackHeight, location);
            else if (canBeRemoved(arguments[0], _c))
            {
                appendOrRemoveSwap(m_stackHeight - 1, location);
                appendOrRemoveSwap(classElementPosition(arguments[0]), location);
            }
            else
                appendDup(classElementPosition(arguments[0]), location);
        }
        else if (arguments[0] == arguments[1])
        {
            appendDup(classElementPosition(arguments[0]), location);
            appendDup(m_stackHeight, location);
        }
        else if (canBeRemoved(arguments[0], _c))
        {
            // Argument 0 must move before argument 1 is copied; the copy then lies above it, and
            // the last swap restores the order.
            appendOrRemoveSwap(classElementPosition(arguments[0]), location);
            appendDup(classElementPosition(arguments[1]), location);
            appendOrRemoveSwap(m_stackHeight - 1, location);
        }
        else
        {
            appendDup(classElementPosition(arguments[1]), location);
            appendDup(classElementPosition(arguments[0]), location);
        }
    }
    else
        assertOrThrow(arguments.empty(), OptimizerException, "Opcodes with more than two arguments not implemented yet.");

    // Argument i must lie i places below the top. This is checked before the step for commutative
    // operands, which may leave them in the other order.
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        auto const it = m_stack.find(m_stackHeight - int(i));
        assertOrThrow(it != m_stack.end() && it->second == arguments[i], OptimizerException, "Expected arguments not present.");
    }

    // The order of commutative operands does not matter.
    while (SemanticInformation::isCommutativeOperation(*expression.item) && !m_generatedItems.empty() &&
           m_generatedItems.back() == AssemblyItem(Instruction::SWAP1))
        appendOrRemoveSwap(m_stackHeight - 1, location);

    // The operands leave the model while m_stackHeight still points at argument 0; appendItem()
    // then changes the height. For a two-operand instruction at height 5, heights 5 and 4 are
    // erased and the result lands at 4.
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        int const position = m_stackHeight - int(i);
        positions(m_stack[position]).erase(position);
        m_stack.erase(position);
    }

    appendItem(*expression.item);
    if (expression.item->type() != Operation || instructionInfo(expression.item->instruction()).ret == 1)
    {
        m_stack[m_stackHeight] = _c;
        positions(_c).insert(m_stackHeight);
    }
    else
    {
        assertOrThrow(instructionInfo(expression.item->instruction()).ret == 0, OptimizerException,
                      "Invalid number of return values.");
        // Creates the empty entry that marks the operation as done and releases its arguments in
        // the use counts.
        positions(_c);
    }
}

int CSECodeGenerator::classElementPosition(Id _c) const
{
    auto const it = m_classPositions.find(_c);
    assertOrThrow(it != m_classPositions.end() && !it->second.empty(), OptimizerException,
                  "Element requested but is not present.");
    // The highest copy is nearest the top, which gives the smallest DUP or SWAP number.
    return *it->second.rbegin();
}

// Tells whether the copy of _element at _fromPosition (its highest one by default) may be used up
// in making _result, or popped if _result is c_noClass.
bool CSECodeGenerator::canBeRemoved(Id _element, Id _result, int _fromPosition)
{
    if (_fromPosition == c_invalidPosition)
        _fromPosition = classElementPosition(_element);

    bool const haveCopy = m_classPositions.at(_element).size() > 1;
    // A class of the target stack must keep a copy to the end, so one may go only if another
    // exists and this one is not at a height where the target wants it.
    if (m_targetClasses.count(_element))
    {
        auto const target = m_targetStack.find(_fromPosition);
        return haveCopy && (target == m_targetStack.end() || target->second != _element);
    }
    if (!haveCopy)
    {
        // Whether another user of the element is still to be generated: a value stored many times has as many
        // users, so they are counted as they are generated instead of looked at on every question.
        auto const pending = m_usersToGenerate.find(_element);
        size_t others = pending == m_usersToGenerate.end() ? 0 : pending->second;
        // The uses by _result itself are no reason to keep the element: with 3 uses pending, 2 of
        // them by _result, 1 remains and the element stays. Once _result is generated, positions()
        // has taken its uses off already, and subtracting them again would wrap around.
        if (others > 0 && _result != ExpressionClasses::c_noClass && !m_classPositions.count(_result))
        {
            auto const pairs = m_neededPairs.find({_element, _result});
            others -= pairs == m_neededPairs.end() ? 0 : pairs->second;
        }
        if (others > 0)
            return false;
    }
    return true;
}

// The way to reach a class's heights while code is generated: the first call for a class marks it
// as generated and lowers the pending uses of its arguments. Adding an entry to m_classPositions
// directly would leave those counts too high and keep dead values on the stack.
std::set<int>& CSECodeGenerator::positions(Id _c)
{
    auto const [entry, added] = m_classPositions.try_emplace(_c);
    if (added)
    {
        auto const [from, to] = m_argumentsOfUngenerated.equal_range(_c);
        for (auto it = from; it != to; ++it)
            --m_usersToGenerate[it->second];
        m_argumentsOfUngenerated.erase(from, to);
    }
    return entry->second;
}

// Pops at most one value; generateCode() repeats it at the end, until the top is a value that must
// stay.
bool CSECodeGenerator::removeStackTopIfPossible()
{
    if (m_stack.empty())
        return false;
    auto const top = m_stack.find(m_stackHeight);
    assertOrThrow(top != m_stack.end(), OptimizerException, "");
    Id const id = top->second;
    if (!canBeRemoved(id, ExpressionClasses::c_noClass, m_stackHeight))
        return false;
    // The model is updated first, since appendItem() lowers m_stackHeight.
    positions(id).erase(m_stackHeight);
    m_stack.erase(m_stackHeight);
    appendItem(AssemblyItem(Instruction::POP));
    return true;
}

void CSECodeGenerator::appendDup(int _fromPosition, SourceLocation const& _location)
{
    assertOrThrow(_fromPosition != c_invalidPosition, OptimizerException, "");
    // At height 5, copying from 3 gives DUP3, and copying the top itself gives DUP1. DUP16 is the
    // limit, so the source may lie at most 15 below the top.
    int const instructionNum = 1 + m_stackHeight - _fromPosition;
    assertOrThrow(instructionNum <= 16, StackTooDeepException, "Stack too deep, try removing local variables.");
    assertOrThrow(instructionNum >= 1, OptimizerException, "Invalid stack access.");
    appendItem(AssemblyItem(dupInstruction(unsigned(instructionNum)), _location));
    Id const id = m_stack[_fromPosition];
    // m_stackHeight is the new top by now, because appendItem() has counted the DUP.
    m_stack[m_stackHeight] = id;
    positions(id).insert(m_stackHeight);
}

void CSECodeGenerator::appendOrRemoveSwap(int _fromPosition, SourceLocation const& _location)
{
    assertOrThrow(_fromPosition != c_invalidPosition, OptimizerException, "");
    if (_fromPosition == m_stackHeight)
        return;
    // At height 5, swapping with 3 gives SWAP2. The reach is 16 below the top, one further than
    // that of a DUP.
    int const instructionNum = m_stackHeight - _fromPosition;
    assertOrThrow(instructionNum <= 16, StackTooDeepException, "Stack too deep, try removing local variables.");
    assertOrThrow(instructionNum >= 1, OptimizerException, "Invalid stack access.");
    appendItem(AssemblyItem(swapInstruction(unsigned(instructionNum)), _location));

    Id& top = m_stack[m_stackHeight];
    Id& other = m_stack[_fromPosition];
    // For two copies of one class the model stays as it is. Both references would name the same
    // set, and the updates would lose a height: {3, 5} would end as {5}.
    if (top != other)
    {
        auto& topPositions = positions(top);
        topPositions.erase(m_stackHeight);
        topPositions.insert(_fromPosition);
        auto& otherPositions = positions(other);
        otherPositions.erase(_fromPosition);
        otherPositions.insert(m_stackHeight);
        std::swap(top, other);
    }
    // Two equal swaps in a row cancel; the model, swapped twice, is already right.
    size_t const count = m_generatedItems.size();
    if (count >= 2 && SemanticInformation::isSwapInstruction(m_generatedItems.back()) &&
        m_generatedItems[count - 2] == m_generatedItems.back())
    {
        m_generatedItems.pop_back();
        m_generatedItems.pop_back();
    }
}

// Adjusts the height only; the caller has to bring m_stack and the positions in line with the
// item.
void CSECodeGenerator::appendItem(AssemblyItem const& _item)
{
    m_generatedItems.push_back(_item);
    m_stackHeight += _item.deposit();
}
