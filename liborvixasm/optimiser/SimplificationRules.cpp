/*
 * Finds the first rewrite that applies to an expression and turns its replacement into a form
 * ready for use. Rules files the rule list by root opcode, and Pattern compares a rule with an
 * expression recursively, following each argument to the representative of its class. Matching
 * writes bindings into an array owned by Rules, to which the patterns hold pointers. The action of
 * the found rule and the ExpressionTemplate built from its result both read that array, so both
 * must be done before the next search clears it.
 */
#include <liborvixasm/optimiser/SimplificationRules.h>

#include <liborvixasm/optimiser/RuleList.h>

#include <liborvixasm/Exceptions.h>

#include <libcore/Assertions.h>

#include <sstream>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// The exponent of @a _value when it is a power of two, else -1.
int powerOfTwoExponent(u256 const& _value)
{
    // _value & (_value - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 is 8. Zero would
    // pass that test, so it is excluded first; it has no highest bit for msb to find.
    if (_value == 0 || (_value & (_value - 1)) != 0)
        return -1;
    return int(boost::multiprecision::msb(_value));
}

} // namespace

Rules::Rules()
{
    Pattern A(Push);
    Pattern B(Push);
    Pattern C(Push);
    Pattern X;
    Pattern Y;
    // Groups must be set before the rule list is built, because the rules hold copies of these
    // patterns. The copies keep the address of m_matchGroups, which ties them to this object.
    A.setMatchGroup(1, m_matchGroups);
    B.setMatchGroup(2, m_matchGroups);
    C.setMatchGroup(3, m_matchGroups);
    X.setMatchGroup(4, m_matchGroups);
    Y.setMatchGroup(5, m_matchGroups);
    addRules(simplificationRuleList(A, B, C, X, Y));

    // Find the run MOD(X, 2^0) ... MOD(X, 2^255) in the MOD bucket.
    auto const& modRules = m_rules[uint8_t(Instruction::MOD)];
    // Stops at the first complete run. If there is none, the start stays at size_t(-1), which no
    // index in the search equals, and the MOD rules are then tried one by one.
    for (size_t start = 0; start + 256 <= modRules.size() && m_modPowerOfTwoStart == size_t(-1); ++start)
    {
        bool isRun = true;
        for (size_t i = 0; i < 256 && isRun; ++i)
        {
            auto const& arguments = modRules[start + i].pattern.argumentList();
            // Group 4 is X. m_requireDataMatch is tested before m_data is dereferenced, since only
            // patterns for a specific constant are given data.
            isRun = arguments.size() == 2 && arguments[0].type() == UndefinedItem && arguments[0].matchGroup() == 4 &&
                    arguments[0].argumentList().empty() && arguments[1].m_requireDataMatch &&
                    *arguments[1].m_data == (u256(1) << i);
        }
        if (isRun)
            m_modPowerOfTwoStart = start;
    }
}

void Rules::addRules(std::vector<SimplificationRule<Pattern>> const& _rules)
{
    for (auto const& rule : _rules)
        addRule(rule);
}

void Rules::addRule(SimplificationRule<Pattern> const& _rule)
{
    // A pattern whose root is not an operation throws in instruction(). Appending leaves the
    // positions of earlier rules alone, so m_modPowerOfTwoStart stays valid.
    m_rules[uint8_t(_rule.pattern.instruction())].push_back(_rule);
}

SimplificationRule<Pattern> const* Rules::findFirstMatch(ExpressionClasses::Expression const& _expression,
                                                         ExpressionClasses const& _classes)
{
    resetMatchGroups();
    assertOrThrow(_expression.item, OptimizerException, "");
    auto const& bucket = m_rules[uint8_t(_expression.item->instruction())];
    for (size_t i = 0; i < bucket.size(); ++i)
    {
        if (i == m_modPowerOfTwoStart && _expression.item->instruction() == Instruction::MOD && _expression.arguments.size() == 2)
        {
            // Only the rule of the divisor's exponent can match; try it alone and skip the rest of the run.
            AssemblyItem const* divisor = _classes.representative(_expression.arguments[1]).item;
            // Each rule of the run demands a literal power of two, so for any other divisor the
            // whole run is passed over.
            if (divisor && divisor->type() == Push)
                if (int const exponent = powerOfTwoExponent(divisor->data()); exponent >= 0)
                {
                    // For X % 8 the exponent is 3, so the rule at start + 3 is tried.
                    auto const& rule = bucket[i + size_t(exponent)];
                    if (rule.pattern.matches(_expression, _classes))
                        return &rule;
                    resetMatchGroups();
                }
            // Together with the loop's own increment this moves on by 256, to the first rule after
            // the run.
            i += 255;
            continue;
        }
        // The pointer leads into the bucket's vector, so adding a rule of the same opcode may
        // invalidate it.
        if (bucket[i].pattern.matches(_expression, _classes))
            return &bucket[i];
        // A failed match may have bound some groups before the mismatch; left in place, they would
        // constrain the next rule.
        resetMatchGroups();
    }
    return nullptr;
}

void Pattern::setMatchGroup(unsigned _group, MatchGroups& _matchGroups)
{
    assertOrThrow(_group < _matchGroups.size(), OptimizerException, "");
    m_matchGroup = _group;
    m_matchGroups = &_matchGroups;
}

Instruction Pattern::instruction() const
{
    assertOrThrow(m_type == Operation, OptimizerException, "");
    return m_instruction;
}

bool Pattern::matchesBaseItem(AssemblyItem const* _item) const
{
    if (m_type == UndefinedItem)
        return true;
    // A missing item is acceptable only to a pattern that matches anything.
    if (!_item || _item->type() != m_type)
        return false;
    if (m_type == Operation)
        return m_instruction == _item->instruction();
    return !m_requireDataMatch || _item->data() == *m_data;
}

bool Pattern::matches(Expression const& _expression, ExpressionClasses const& _classes) const
{
    if (!matchesBaseItem(_expression.item))
        return false;
    if (m_matchGroup)
    {
        // The first occurrence of a group binds the expression; later ones must have the same
        // class id. Only a pointer is stored, so the expression has to outlive the use of the
        // bindings.
        auto& bound = (*m_matchGroups)[m_matchGroup];
        if (!bound)
            bound = &_expression;
        else if (bound->id != _expression.id)
            return false;
    }
    // A pattern without arguments says nothing about those of the expression. A differing argument
    // count for the same opcode is treated as an error, not as a mismatch.
    if (!m_arguments.empty())
    {
        assertOrThrow(_expression.arguments.size() == m_arguments.size(), OptimizerException, "");
        for (size_t i = 0; i < m_arguments.size(); ++i)
            if (!m_arguments[i].matches(_classes.representative(_expression.arguments[i]), _classes))
                return false;
    }
    return true;
}

Pattern::Expression const& Pattern::matchGroupValue() const
{
    // Throws when the group was never bound, for instance if an action runs without a preceding
    // match.
    assertOrThrow(m_matchGroup > 0 && m_matchGroups && (*m_matchGroups)[m_matchGroup], OptimizerException, "");
    return *(*m_matchGroups)[m_matchGroup];
}

AssemblyItem Pattern::toAssemblyItem(SourceLocation const& _location) const
{
    if (m_type == Operation)
        return AssemblyItem(m_instruction, _location);
    // A constant needs its value here. Placeholders such as X carry no data and have to go through
    // their match group instead.
    assertOrThrow(m_data, OptimizerException, "");
    return AssemblyItem(m_type, *m_data, _location);
}

std::string Pattern::toString() const
{
    std::ostringstream s;
    switch (m_type)
    {
    case Operation:
        s << instructionInfo(m_instruction).name;
        break;
    case Push:
        s << "PUSH ";
        if (m_data)
            s << std::hex << *m_data << std::dec;
        break;
    case UndefinedItem:
        s << "ANY";
        break;
    default:
        s << "t=" << std::dec << int(m_type);
        if (m_data)
            s << " d=" << std::hex << *m_data << std::dec;
        else
            s << " d: nullptr";
        break;
    }
    if (!m_requireDataMatch)
        s << " ~";
    if (m_matchGroup)
        s << "[" << std::dec << m_matchGroup << "]";
    s << "(";
    for (auto const& argument : m_arguments)
        s << argument.toString() << ", ";
    s << ")";
    return s.str();
}

ExpressionTemplate::ExpressionTemplate(Pattern const& _pattern, SourceLocation const& _location)
{
    // A bound pattern becomes a reference to its existing class, anything else a new item. For
    // ADD(X, 7) that is a new ADD whose arguments are the id of X and a new push of 7.
    if (_pattern.matchGroup())
    {
        hasId = true;
        id = _pattern.id();
    }
    else
        item = _pattern.toAssemblyItem(_location);
    for (auto const& argument : _pattern.argumentList())
        arguments.emplace_back(argument, _location);
}

std::string ExpressionTemplate::toString() const
{
    std::ostringstream s;
    if (hasId)
        s << id;
    else
        s << item;
    s << "(";
    for (auto const& argument : arguments)
        s << argument.toString();
    s << ")";
    return s.str();
}
