/*
 * Gives symbolic values class numbers, so that equal deterministic expressions share one Id, which
 * is also an index into the representatives. A request orders commutative operands, looks for a
 * recorded expression, then tries the simplification rules, and makes a class only when both fail;
 * what a rule builds goes through the same path again. Records point to items, so an item must
 * live as long as the expressions that use it. Comparisons of two values try the records alone
 * first, and fall back to the full path when these give no answer.
 */
#include <liborvixasm/optimiser/ExpressionClasses.h>

#include <liborvixasm/optimiser/ItemHash.h>
#include <liborvixasm/optimiser/SimplificationRules.h>

#include <liborvixasm/Exceptions.h>

#include <libcore/Assertions.h>
#include <liborvixasm/SemanticInformation.h>

#include <algorithm>
#include <sstream>
#include <tuple>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// The one rule set of the process, built on first use.
Rules& rules()
{
    static Rules s_rules;
    return s_rules;
}

AssemblyItem const& pushZeroItem()
{
    static AssemblyItem const item(u256(0));
    return item;
}

} // namespace

bool ExpressionClasses::Expression::operator<(Expression const& _other) const
{
    assertOrThrow(item && _other.item, OptimizerException, "");
    if (item->type() != _other.item->type())
        return item->type() < _other.item->type();
    if (item->type() == Operation)
    {
        auto const a = item->instruction();
        auto const b = _other.item->instruction();
        return std::tie(a, arguments, sequenceNumber) < std::tie(b, _other.arguments, _other.sequenceNumber);
    }
    return std::tie(item->data(), arguments, sequenceNumber) <
           std::tie(_other.item->data(), _other.arguments, _other.sequenceNumber);
}

bool ExpressionClasses::Expression::operator==(Expression const& _other) const
{
    assertOrThrow(item && _other.item, OptimizerException, "");
    if (item->type() != _other.item->type() || sequenceNumber != _other.sequenceNumber || arguments != _other.arguments)
        return false;
    if (item->type() == Operation)
        return item->instruction() == _other.item->instruction();
    return item->data() == _other.item->data();
}

// Agrees with operator==, as it mixes in the kind, opcode or data, sequence number and arguments
// but not the id. Argument order counts, so commutative operands must be sorted before any look-up
// or insertion.
size_t ExpressionClasses::ExpressionHash::operator()(Expression const& _expression) const
{
    size_t h = hashItem(*_expression.item) * 1000003 + _expression.sequenceNumber;
    for (Id argument : _expression.arguments)
        h = h * 1000003 ^ argument;
    return h;
}

ExpressionClasses::Id ExpressionClasses::find(AssemblyItem const& _item, Ids const& _arguments, bool _copyItem,
                                              unsigned _sequenceNumber)
{
    Expression expression{c_noClass, &_item, _arguments, _sequenceNumber};
    // Operands {7, 3} and {3, 7} of an ADD both become {3, 7} and so meet in one record.
    if (SemanticInformation::isCommutativeOperation(_item))
        std::sort(expression.arguments.begin(), expression.arguments.end());

    // An item that is not deterministic skips the look-up, and tryToSimplify refuses such an
    // operation, so two equal requests get two classes.
    if (SemanticInformation::isDeterministic(_item))
    {
        auto const it = m_expressions.find(expression);
        if (it != m_expressions.end())
            return it->id;
    }

    // Copied only after the look-up missed, so repeated requests store nothing. It must happen
    // before the expression is recorded, because the record keeps this pointer beyond the life of
    // the caller's item.
    if (_copyItem)
        expression.item = storeItem(_item);

    // Simplifying can call find again and add classes, so the number of a new class is taken from
    // size() only afterwards. c_noClass is the largest Id and fails the comparison.
    Id const simplified = tryToSimplify(expression);
    if (simplified < size())
        expression.id = simplified;
    else
    {
        expression.id = Id(size());
        m_representatives.push_back(expression);
    }
    // The unsimplified form is recorded too, under the class it was reduced to, so the next equal
    // request is answered without matching rules.
    record(expression);
    return expression.id;
}

void ExpressionClasses::forceEqual(Id _class, AssemblyItem const& _item, Ids const& _arguments, bool _copyItem)
{
    // Stays set for the life of the store, even across a rollback, and sends later comparisons
    // through find.
    m_forcedEqual = true;
    Expression expression{_class, &_item, _arguments, 0};
    if (SemanticInformation::isCommutativeOperation(_item))
        std::sort(expression.arguments.begin(), expression.arguments.end());
    if (_copyItem)
        expression.item = storeItem(_item);
    // If an equal expression is recorded already, it keeps its earlier class.
    record(expression);
}

ExpressionClasses::Id ExpressionClasses::newClass(SourceLocation const& _location)
{
    Expression expression;
    expression.id = Id(size());
    // The data keeps every new class apart from the placeholders of unseen stack elements, whose data is a height.
    expression.item = storeItem(AssemblyItem(UndefinedItem, (u256(1) << 255) + expression.id, _location));
    m_representatives.push_back(expression);
    record(expression);
    return expression.id;
}

ExpressionClasses::Id ExpressionClasses::lookUp(AssemblyItem const& _item, Ids const& _arguments) const
{
    Expression expression{c_noClass, &_item, _arguments, 0};
    if (SemanticInformation::isCommutativeOperation(_item))
        std::sort(expression.arguments.begin(), expression.arguments.end());
    // The probe has sequence number 0, so loads, stores and hashes recorded with a position are
    // not found here.
    auto const it = m_expressions.find(expression);
    return it == m_expressions.end() ? c_noClass : it->id;
}

void ExpressionClasses::checkpoint()
{
    m_checkpointHolds = true;
    m_classesAtCheckpoint = m_representatives.size();
    m_itemsAtCheckpoint = m_storedItems.size();
    // Drops only the notes: what an earlier checkpoint listed stays in the store and can no longer
    // be rolled back.
    m_added.clear();
}

void ExpressionClasses::rollBack()
{
    assertOrThrow(m_checkpointHolds, OptimizerException, "No checkpoint to go back to.");
    // The items the expressions point to are still stored while they are erased.
    for (Expression const* expression : m_added)
        m_expressions.erase(m_expressions.find(*expression));
    // The pointers dangle once their expressions are erased.
    m_added.clear();
    // Cutting a deque at its end leaves references to the remaining elements valid, which keeps
    // older representatives and items usable.
    m_representatives.erase(m_representatives.begin() + std::ptrdiff_t(m_classesAtCheckpoint), m_representatives.end());
    m_storedItems.erase(m_storedItems.begin() + std::ptrdiff_t(m_itemsAtCheckpoint), m_storedItems.end());
    m_checkpointHolds = false;
}

bool ExpressionClasses::replaceConstant(Id _class, u256 const& _value)
{
    assertOrThrow(!m_checkpointHolds, OptimizerException, "A rollback could not restore the old constant.");
    Expression& representative = m_representatives.at(_class);
    if (!representative.item || representative.item->type() != Push)
        return false;
    AssemblyItem const pushed(_value, representative.item->location());
    // The current value of the class is itself a recorded push, so asking for the same value again
    // also ends here.
    if (lookUp(pushed) != c_noClass)
        return false;
    // The entry is found by the old constant, which is part of its hash, so it has to be erased
    // before the representative gets its new item.
    auto const entry = m_expressions.find(representative);
    assertOrThrow(entry != m_expressions.end() && entry->id == _class, OptimizerException, "");
    m_expressions.erase(entry);
    m_constantReplaced = true;
    representative.item = storeItem(pushed);
    record(representative);
    return true;
}

void ExpressionClasses::record(Expression const& _expression)
{
    // The set keeps its elements in place when it rehashes, so their addresses can be noted. An
    // expression that was already present is not noted, or a rollback would erase a record older
    // than the checkpoint.
    auto const [recorded, added] = m_expressions.insert(_expression);
    if (added && m_checkpointHolds)
        m_added.push_back(&*recorded);
}

bool ExpressionClasses::knownZero(Id _c) const
{
    AssemblyItem const* item = representative(_c).item;
    return item && *item == pushZeroItem();
}

bool ExpressionClasses::knownNonZero(Id _c)
{
    // For a constant 5, ISZERO folds to the class of 0 and the answer is true. False means only
    // that the rules could not tell.
    return knownZero(find(AssemblyItem(Instruction::ISZERO), {_c}));
}

u256 const* ExpressionClasses::knownConstant(Id _c) const
{
    AssemblyItem const* item = representative(_c).item;
    if (!item || item->type() != Push)
        return nullptr;
    return &item->data();
}

bool ExpressionClasses::knownToBeDifferent(Id _a, Id _b)
{
    if (answersFromRecords())
        if (Id const difference = recordedDifference(_a, _b); difference != c_noClass)
        {
            if (Id const isZero = recordedIsZero(difference); isZero != c_noClass)
                return knownZero(isZero);
            return knownNonZero(difference);
        }
    return knownNonZero(find(AssemblyItem(Instruction::SUB), {_a, _b}));
}

bool ExpressionClasses::knownToBeDifferentBy32(Id _a, Id _b)
{
    Id difference = answersFromRecords() ? recordedDifference(_a, _b) : c_noClass;
    if (difference == c_noClass)
        difference = find(AssemblyItem(Instruction::SUB), {_a, _b});
    u256 const* value = knownConstant(difference);
    // The sum wraps modulo 2^256, so one comparison covers both signs: a difference of 32 gives 63
    // and -32 gives 2^256 - 1, both above 62, while 31 gives 62 and -31 gives 0.
    return value && *value + 31 > 62;
}

// An expression left unrecorded changes nothing: asked again, the rules take the same steps over the same
// representatives to the same classes, which all exist. What follows retraces the rules that find would apply, in
// their order in the rule list, and stops wherever they would make a class or where another rule could match. An
// expression recorded already needs no look-up of its own: it was recorded by the same steps.
ExpressionClasses::Id ExpressionClasses::recordedDifference(Id _a, Id _b) const
{
    u256 const* a = knownConstant(_a);
    u256 const* b = knownConstant(_b);
    // The first rule folds two constants.
    if (a && b)
        return lookUpConstant(*a - *b);
    // Before the rules for a sum minus a value come those for a constant subtrahend and for equal operands.
    if (b || _a == _b)
        return c_noClass;
    // With _a as x + 64 and x - _b recorded as the constant 32, the steps below look up the push
    // of 96 and return its class.
    Expression const& minuend = representative(_a);
    if (!minuend.item || minuend.item->type() != Operation || minuend.item->instruction() != Instruction::ADD ||
        minuend.arguments.size() != 2)
        return c_noClass;
    // (X + A) - Y, tried before (A + X) - Y, becomes (X - Y) + A.
    bool const constantSecond = knownConstant(minuend.arguments[1]);
    if (!constantSecond && !knownConstant(minuend.arguments[0]))
        return c_noClass;
    Id const rest = minuend.arguments[constantSecond ? 0 : 1];
    Id const addend = minuend.arguments[constantSecond ? 1 : 0];
    // A difference not recorded yet may be recorded by the next comparison, so only one found is kept.
    if (m_lastInnerKey != std::make_pair(rest, _b))
    {
        Id const inner = lookUpOperation(Instruction::SUB, rest, _b);
        if (inner == c_noClass)
            return c_noClass;
        // Callers come here only while no checkpoint holds, so the remembered class cannot be
        // taken away by a later rollback.
        m_lastInnerKey = {rest, _b};
        m_lastInner = inner;
    }
    // The first rule for ADD folds two constants.
    u256 const* innerValue = knownConstant(m_lastInner);
    // A difference that is not constant is left to find, since other rules for ADD might apply to
    // it.
    return innerValue ? lookUpConstant(*innerValue + *knownConstant(addend)) : c_noClass;
}

ExpressionClasses::Id ExpressionClasses::recordedIsZero(Id _c) const
{
    u256 const* value = knownConstant(_c);
    if (!value)
        return lookUpOperation(Instruction::ISZERO, _c);
    // The first rule for ISZERO folds a constant.
    Id& result = *value == 0 ? m_one : m_zero;
    // A failed look-up leaves c_noClass in the cache, so the constant is looked for again next
    // time.
    if (result == c_noClass)
        result = lookUpConstant(*value == 0 ? u256(1) : u256(0));
    return result;
}

ExpressionClasses::Id ExpressionClasses::lookUpOperation(Instruction _instruction, Id _a, Id _b) const
{
    // The items outlive every store; only their opcode takes part in the look-up.
    static AssemblyItem const sub(Instruction::SUB);
    static AssemblyItem const add(Instruction::ADD);
    static AssemblyItem const isZero(Instruction::ISZERO);
    m_probe.item = _instruction == Instruction::SUB ? &sub : _instruction == Instruction::ADD ? &add : &isZero;
    // Any opcode other than SUB and ADD selects the ISZERO item above, so this stops a call with
    // an unsupported one.
    assertOrThrow(*m_probe.item == AssemblyItem(_instruction), OptimizerException, "");
    // Clearing keeps the vector's capacity for the next probe.
    m_probe.arguments.clear();
    m_probe.arguments.push_back(_a);
    if (_b != c_noClass)
        m_probe.arguments.push_back(_b);
    if (SemanticInformation::isCommutativeOperation(*m_probe.item))
        std::sort(m_probe.arguments.begin(), m_probe.arguments.end());
    auto const it = m_expressions.find(m_probe);
    return it == m_expressions.end() ? c_noClass : it->id;
}

ExpressionClasses::Id ExpressionClasses::lookUpConstant(u256 const& _value) const
{
    return lookUp(AssemblyItem(_value));
}

AssemblyItem const* ExpressionClasses::storeItem(AssemblyItem const& _item)
{
    // Appending to a deque does not move its elements, so addresses returned earlier stay valid.
    m_storedItems.push_back(_item);
    return &m_storedItems.back();
}

std::string ExpressionClasses::fullDAGToString(Id _id) const
{
    std::ostringstream s;
    auto const& expression = representative(_id);
    s << std::dec << _id << ":";
    if (expression.item)
    {
        s << *expression.item << "(";
        // A class reached by several paths is printed in full each time, so the text can be much
        // longer than the number of classes suggests.
        for (Id argument : expression.arguments)
            s << fullDAGToString(argument) << ",";
        s << ")";
    }
    else
        s << " UNIQUE";
    return s.str();
}

ExpressionClasses::Id ExpressionClasses::rebuildExpression(ExpressionTemplate const& _template)
{
    // This part of the template already stands for an existing class, which ends the recursion.
    if (_template.hasId)
        return _template.id;
    Ids arguments;
    arguments.reserve(_template.arguments.size());
    // Arguments are resolved first because find takes classes; each inner expression may be
    // simplified on its own.
    for (auto const& argument : _template.arguments)
        arguments.push_back(rebuildExpression(argument));
    // The item is copied because the template is a local of tryToSimplify and is gone after the
    // rebuild.
    return find(_template.item, arguments, true, 0);
}

ExpressionClasses::Id ExpressionClasses::tryToSimplify(Expression const& _expression)
{
    if (!_expression.item || _expression.item->type() != Operation || !SemanticInformation::isDeterministic(*_expression.item))
        return c_noClass;
    auto const* rule = rules().findFirstMatch(_expression, *this);
    if (!rule)
        return c_noClass;
    // The template is complete before the rebuild starts, as the rebuild calls find, which matches
    // further expressions against the same rule set. A rule whose result kept matching rules
    // without getting simpler would make this recursion endless.
    ExpressionTemplate const replacement(rule->action(), _expression.item->location());
    return rebuildExpression(replacement);
}
