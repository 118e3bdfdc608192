#pragma once

#include <liborvixasm/optimiser/ExpressionClasses.h>
#include <liborvixasm/optimiser/SimplificationRule.h>

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/Instruction.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace dev::zol
{

class Pattern;

/// The bindings of match groups 1 to 5 during one match; index 0 is unused.
using MatchGroups = std::array<ExpressionClasses::Expression const*, 6>;

/// The rule set of the simplification rules, filed in buckets by the opcode at the root of each rule's pattern.
class Rules
{
public:
    Rules();
    Rules(Rules const&) = delete;
    Rules& operator=(Rules const&) = delete;

    void addRules(std::vector<corvel::SimplificationRule<Pattern>> const& _rules);
    void addRule(corvel::SimplificationRule<Pattern> const& _rule);

    /// The first rule of the expression's opcode whose pattern matches, with its bindings in place until the next search;
    /// null when none does.
    corvel::SimplificationRule<Pattern> const* findFirstMatch(ExpressionClasses::Expression const& _expression,
                                                              ExpressionClasses const& _classes);

    void resetMatchGroups() { m_matchGroups.fill(nullptr); }

private:
    /// Where the run of remainder-by-a-power-of-two rules starts in the MOD bucket. At most one of them can match a
    /// given divisor, so that one is found from the divisor instead of trying all.
    size_t m_modPowerOfTwoStart = size_t(-1);
    MatchGroups m_matchGroups{};
    std::array<std::vector<corvel::SimplificationRule<Pattern>>, 256> m_rules;
};

/// The shape of an expression: an operation with argument patterns, a specific constant, any item of a kind, or
/// anything; a pattern with a match group binds the class it meets.
class Pattern
{
public:
    using Expression = ExpressionClasses::Expression;
    using Id = ExpressionClasses::Id;

    /// Any item of @a _type; with UndefinedItem, anything.
    Pattern(AssemblyItemType _type = UndefinedItem)
        : m_type(_type)
    {
    }
    /// A push of exactly @a _value.
    Pattern(u256 const& _value)
        : m_type(Push)
        , m_requireDataMatch(true)
        , m_data(std::make_shared<u256>(_value))
    {
    }
    Pattern(unsigned _value)
        : Pattern(u256(_value))
    {
    }
    Pattern(corvel::Instruction _instruction, std::vector<Pattern> const& _arguments = {})
        : m_type(Operation)
        , m_instruction(_instruction)
        , m_arguments(_arguments)
    {
    }

    void setMatchGroup(unsigned _group, MatchGroups& _matchGroups);
    unsigned matchGroup() const { return m_matchGroup; }
    AssemblyItemType type() const { return m_type; }
    corvel::Instruction instruction() const;
    std::vector<Pattern> arguments() const { return m_arguments; }
    /// The arguments without a copy.
    std::vector<Pattern> const& argumentList() const { return m_arguments; }

    bool matches(Expression const& _expression, ExpressionClasses const& _classes) const;

    /// The value of the constant bound to this pattern's group.
    u256 const& d() const { return matchGroupValue().item->data(); }
    /// The class bound to this pattern's group.
    Id id() const { return matchGroupValue().id; }

    AssemblyItem toAssemblyItem(SourceLocation const& _location) const;
    std::string toString() const;

private:
    friend class Rules;

    bool matchesBaseItem(AssemblyItem const* _item) const;
    Expression const& matchGroupValue() const;

    AssemblyItemType m_type;
    bool m_requireDataMatch = false;
    corvel::Instruction m_instruction = corvel::Instruction::STOP;
    std::shared_ptr<u256> m_data;
    std::vector<Pattern> m_arguments;
    unsigned m_matchGroup = 0;
    MatchGroups* m_matchGroups = nullptr;
};

/// A replacement pattern turned into references to existing classes and new items, built while the bindings of the
/// match are in place.
struct ExpressionTemplate
{
    using Expression = ExpressionClasses::Expression;
    using Id = ExpressionClasses::Id;

    ExpressionTemplate(Pattern const& _pattern, SourceLocation const& _location);
    std::string toString() const;

    bool hasId = false;
    Id id = Id(-1);
    AssemblyItem item{UndefinedItem, u256(0)};
    std::vector<ExpressionTemplate> arguments;
};

} // namespace dev::zol
