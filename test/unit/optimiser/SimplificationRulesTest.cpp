/*
 * Tests the rewriting of expressions by algebraic rules, from single folds up to whole programs
 * run on the machine. The Classes tests put expressions into one ExpressionClasses object and
 * compare class numbers: two expressions count as equal when find gives them the same number. The
 * first Patterns test matches single expressions through a shared table of bindings. The last one
 * builds code for a rule's pattern in two ways, as it stands and through ExpressionClasses and
 * CSECodeGenerator, runs both with the same call data and compares the tops of the stacks.
 */
#include "Items.h"

#include <liborvixasm/optimiser/ExpressionClasses.h>
#include <liborvixasm/optimiser/RuleList.h>
#include <liborvixasm/optimiser/SimplificationRules.h>

#include <test/machine/Machine.h>

#include <liborvixasm/optimiser/CommonSubexpressionEliminator.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/Exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;
using namespace dev::zol::test;

namespace
{

using I = Instruction;
using Id = ExpressionClasses::Id;

// Signed operations read this value as -1, which is why SLT of c_max and 1 gives 1 while LT gives
// 0.
u256 const c_max = ~u256(0);

struct FoldCase
{
    I op;
    /// The first argument is the operand on top of the stack.
    std::vector<u256> arguments;
    u256 result;
};

// The test framework makes a new fixture for each test, so class numbers and forced equalities of
// one test never reach another.
class Classes : public ::testing::Test
{
protected:
    Id constant(u256 const& _value) { return classes.find(push(_value)); }
    /// A value the rules know nothing about.
    Id unknown(unsigned _n) { return classes.find(AssemblyItem(UndefinedItem, u256(_n))); }
    Id apply(I _op, ExpressionClasses::Ids const& _arguments) { return classes.find(op(_op), _arguments); }

    ExpressionClasses classes;
};

} // namespace

TEST_F(Classes, constantFolding)
{
    // ADDMOD and MULMOD keep the full intermediate result: 2^256 + 1 modulo 10 is 7, where a sum
    // cut to 256 bits would give 1, and 2^257 modulo 2^256 - 1 is 2. SDIV rounds towards zero, so
    // -7 / 2 is -3, and SMOD takes the sign of the dividend. -2^255 / -1 does not fit and wraps to
    // -2^255. SIGNEXTEND of 383 (0x17f) from byte 0 drops the upper bits and finds the sign bit of
    // 0x7f clear, hence 127.
    std::vector<FoldCase> const cases{
        {I::ADD, {c_max, 2}, 1},
        {I::SUB, {3, 5}, c_max - 1},
        {I::MUL, {pow2(255), 2}, 0},
        {I::DIV, {7, 0}, 0},
        {I::DIV, {7, 2}, 3},
        {I::SDIV, {7, 0}, 0},
        {I::MOD, {7, 0}, 0},
        {I::SMOD, {7, 0}, 0},
        {I::ADDMOD, {1, 2, 0}, 0},
        {I::MULMOD, {1, 2, 0}, 0},
        {I::SDIV, {pow2(255), c_max}, pow2(255)},
        {I::SDIV, {u256(0) - 7, 2}, u256(0) - 3},
        {I::SMOD, {u256(0) - 7, 2}, c_max},
        {I::SMOD, {7, u256(0) - 2}, 1},
        {I::EXP, {0, 0}, 1},
        {I::EXP, {2, 255}, pow2(255)},
        {I::EXP, {2, 256}, 0},
        {I::EXP, {3, 5}, 243},
        {I::NOT, {0}, c_max},
        {I::BYTE, {31, 258}, 2},
        {I::BYTE, {30, 258}, 1},
        {I::BYTE, {32, 258}, 0},
        {I::SIGNEXTEND, {0, 255}, c_max},
        {I::SIGNEXTEND, {0, 383}, 127},
        {I::SIGNEXTEND, {31, 0x1234}, 0x1234},
        {I::SIGNEXTEND, {c_max, 0x80}, 0x80},
        {I::SHL, {255, 1}, pow2(255)},
        {I::SHL, {1, pow2(255)}, 0},
        {I::SHL, {256, 1}, 0},
        {I::SHR, {255, pow2(255)}, 1},
        {I::SHR, {256, c_max}, 0},
        {I::ADDMOD, {c_max, 2, 10}, 7},
        {I::MULMOD, {pow2(255), 4, c_max}, 2},
        {I::LT, {c_max, 1}, 0},
        {I::SLT, {c_max, 1}, 1},
        {I::GT, {c_max, 1}, 1},
        {I::SGT, {c_max, 1}, 0},
        {I::EQ, {4, 4}, 1},
        {I::ISZERO, {0}, 1},
        {I::ISZERO, {9}, 0},
        {I::AND, {6, 3}, 2},
        {I::OR, {6, 3}, 7},
        {I::XOR, {6, 3}, 5},
    };
    for (auto const& c : cases)
    {
        ExpressionClasses::Ids arguments;
        for (auto const& value : c.arguments)
            arguments.push_back(constant(value));
        // A null result means that the class has no known constant; ASSERT_TRUE leaves the test
        // then, before the pointer is read.
        u256 const* result = classes.knownConstant(apply(c.op, arguments));
        ASSERT_TRUE(result) << instructionInfo(c.op).name;
        EXPECT_EQ(*result, c.result) << instructionInfo(c.op).name;
    }
    // SAR stays unfolded even with two constant operands.
    EXPECT_FALSE(classes.knownConstant(apply(I::SAR, {constant(1), constant(2)})));
}

TEST_F(Classes, simplificationWithUnknowns)
{
    Id const x = unknown(1);
    Id const y = unknown(2);
    // The negated constant wraps modulo 2^256: x - 5 and x + (2^256 - 5) are the same value and
    // share one class.
    EXPECT_EQ(apply(I::SUB, {x, constant(5)}), apply(I::ADD, {x, constant(u256(0) - 5)}));
    EXPECT_EQ(apply(I::MUL, {x, constant(c_max)}), apply(I::SUB, {constant(0), x}));
    EXPECT_EQ(apply(I::EQ, {x, constant(0)}), apply(I::ISZERO, {x}));
    EXPECT_EQ(apply(I::ISZERO, {apply(I::XOR, {x, y})}), apply(I::EQ, {x, y}));
    EXPECT_EQ(apply(I::ADD, {apply(I::ADD, {x, constant(3)}), constant(4)}), apply(I::ADD, {x, constant(7)}));
    // The two constants are brought together across the unknown: 2^128 * 2^128 is 2^256, which is
    // 0 in 256 bits, and so the whole product is 0.
    EXPECT_TRUE(classes.knownZero(apply(I::MUL, {apply(I::MUL, {constant(pow2(128)), x}), constant(pow2(128))})));
    // LT yields 0 or 1, so negating it twice changes nothing. A sum may be 2, which a double
    // ISZERO turns into 1, so that pair must not be dropped.
    EXPECT_EQ(apply(I::ISZERO, {apply(I::ISZERO, {apply(I::LT, {x, y})})}), apply(I::LT, {x, y}));
    Id const sum = apply(I::ADD, {x, y});
    EXPECT_NE(apply(I::ISZERO, {apply(I::ISZERO, {sum})}), sum);
    EXPECT_EQ(apply(I::ISZERO, {apply(I::ISZERO, {apply(I::ISZERO, {x})})}), apply(I::ISZERO, {x}));
    EXPECT_EQ(apply(I::XOR, {x, apply(I::XOR, {y, x})}), y);
    EXPECT_EQ(apply(I::OR, {x, apply(I::AND, {y, x})}), x);
    EXPECT_EQ(apply(I::AND, {x, constant(c_max)}), x);
    EXPECT_TRUE(classes.knownZero(apply(I::SUB, {x, x})));
    EXPECT_EQ(*classes.knownConstant(apply(I::OR, {apply(I::NOT, {x}), x})), c_max);
    EXPECT_EQ(apply(I::NOT, {apply(I::NOT, {x})}), x);
    // A remainder by a power of two is a mask; by another number it stays.
    EXPECT_EQ(apply(I::MOD, {x, constant(256)}), apply(I::AND, {x, constant(255)}));
    EXPECT_EQ(apply(I::MOD, {x, constant(pow2(255))}), apply(I::AND, {x, constant(pow2(255) - 1)}));
    EXPECT_TRUE(classes.knownZero(apply(I::MOD, {x, constant(1)})));
    Id const byThree = apply(I::MOD, {x, constant(3)});
    EXPECT_EQ(classes.representative(byThree).item->instruction(), I::MOD);
    // This holds for x = 0 as well, because MOD by zero yields 0.
    EXPECT_TRUE(classes.knownZero(apply(I::MOD, {x, x})));
    // The sum of a and b folds only when both are constants.
    EXPECT_EQ(apply(I::SUB, {apply(I::ADD, {x, constant(3)}), y}), apply(I::ADD, {apply(I::SUB, {x, y}), constant(3)}));
}

TEST_F(Classes, classesOfExpressions)
{
    Id const a = unknown(5);
    Id const b = unknown(3);
    EXPECT_EQ(apply(I::ADD, {a, b}), apply(I::ADD, {b, a}));
    EXPECT_NE(apply(I::SUB, {a, b}), apply(I::SUB, {b, a}));
    // The remaining gas changes as code runs, so two uses of GAS must not share a class; the size
    // of the call data is fixed for the whole execution.
    EXPECT_NE(apply(I::GAS, {}), apply(I::GAS, {}));
    EXPECT_EQ(apply(I::CALLDATASIZE, {}), apply(I::CALLDATASIZE, {}));
    // The same slot read under the sequence numbers 4 and 6 gives two classes, as a write may lie
    // between the reads.
    EXPECT_NE(classes.find(op(I::SLOAD), {a}, true, 4), classes.find(op(I::SLOAD), {a}, true, 6));
    EXPECT_FALSE(classes.knownToBeDifferent(a, a));
    // False means only that a difference is not proven: a and b are unknown and might be equal.
    EXPECT_FALSE(classes.knownToBeDifferent(a, b));
    EXPECT_TRUE(classes.knownToBeDifferent(constant(1), constant(0)));

    // The distance counts in both directions modulo 2^256, so -32 passes like 32, while -31 and 31
    // fail because two 32-byte words that close together share a byte.
    Id const zero = constant(0);
    for (auto const& [offset, expected] :
         std::vector<std::pair<u256, bool>>{{32, true}, {u256(0) - 32, true}, {31, false}, {0, false}, {u256(0) - 31, false}})
        EXPECT_EQ(classes.knownToBeDifferentBy32(constant(offset), zero), expected) << offset;
    EXPECT_FALSE(classes.knownToBeDifferentBy32(a, zero));

    Id const c = apply(I::CALLDATALOAD, {a});
    // Adding the push of 7 to the class of an existing load does not make the class a known
    // constant.
    classes.forceEqual(c, push(7), {});
    EXPECT_FALSE(classes.knownConstant(c));
    EXPECT_FALSE(classes.knownZero(c));

    // The load from b adds one class and the question whether it is non-zero adds another, so
    // asking can itself make size() grow.
    size_t const before = classes.size();
    EXPECT_FALSE(classes.knownNonZero(apply(I::CALLDATALOAD, {b})));
    EXPECT_EQ(classes.size(), before + 2);
    EXPECT_TRUE(classes.knownNonZero(constant(4)));

    EXPECT_NE(classes.newClass(SourceLocation()), classes.newClass(SourceLocation()));
}

TEST_F(Classes, rollBackToACheckpointAndReplaceAConstant)
{
    Id const selector = constant(0x1234);
    // The load joins the class of the constant, so the class keeps its known value and a later
    // search for the load finds it. This also creates the class of 0 before the checkpoint, which
    // the counts below rely on.
    classes.forceEqual(selector, op(I::CALLDATALOAD), {constant(0)});
    EXPECT_EQ(apply(I::CALLDATALOAD, {constant(0)}), selector);
    size_t const classesBefore = classes.size();

    // What is added after the checkpoint, classes and the expressions of old classes alike, is recorded and goes.
    classes.checkpoint();
    Id const sum = apply(I::ADD, {constant(5), unknown(1)});
    Id const three = constant(3);
    Id const folded = apply(I::EQ, {three, selector});
    EXPECT_TRUE(classes.knownZero(folded));
    // The pushes of 5 and 3, the unknown, the sum, and the comparison in the class of 0.
    auto const& added = classes.expressionsSinceCheckpoint();
    // Five expressions but only four new classes, since the comparison went into the old class of
    // 0. Rolling back therefore has to remove expressions as well as classes.
    ASSERT_EQ(added.size(), 5u);
    EXPECT_EQ(added.front()->id, classes.lookUp(push(5)));
    EXPECT_EQ(added.back()->id, folded);
    classes.rollBack();
    EXPECT_EQ(classes.size(), classesBefore);
    // lookUp only searches, whereas constant(5) would create the class again and hide whether it
    // had gone.
    EXPECT_EQ(classes.lookUp(push(5)), ExpressionClasses::c_noClass);
    EXPECT_EQ(classes.lookUp(op(I::EQ), {three, selector}), ExpressionClasses::c_noClass);
    // Made again, they get the same numbers.
    EXPECT_EQ(apply(I::ADD, {constant(5), unknown(1)}), sum);
    EXPECT_EQ(apply(I::EQ, {constant(3), selector}), folded);
    // The first rollBack used up the checkpoint, so a second one has nothing to return to.
    EXPECT_THROW(classes.rollBack(), OptimizerException);

    // The selector's class becomes the class of another constant; its other expressions stay with it.
    EXPECT_FALSE(classes.replaceConstant(selector, 5));
    EXPECT_FALSE(classes.replaceConstant(selector, 0));
    // Here 9 has no class yet; the refusal comes from the class, which holds no constant to
    // replace.
    EXPECT_FALSE(classes.replaceConstant(unknown(1), 9));
    EXPECT_TRUE(classes.replaceConstant(selector, 0x42));
    EXPECT_EQ(classes.lookUp(push(0x1234)), ExpressionClasses::c_noClass);
    EXPECT_EQ(constant(0x42), selector);
    EXPECT_EQ(*classes.knownConstant(selector), 0x42);
    EXPECT_EQ(apply(I::CALLDATALOAD, {constant(0)}), selector);
    // 0x1234 now gets a new class, so comparing it with the selector, which stands for 0x42, folds
    // to 0.
    EXPECT_TRUE(classes.knownZero(apply(I::EQ, {constant(0x1234), selector})));
    EXPECT_FALSE(classes.knownZero(apply(I::EQ, {constant(0x42), selector})));
    classes.checkpoint();
    // 0x43 is still free, so it is the open checkpoint that makes this throw.
    EXPECT_THROW(classes.replaceConstant(selector, 0x43), OptimizerException);
}

TEST(Patterns, matchingAndBindings)
{
    ExpressionClasses classes;
    Id const x = classes.find(AssemblyItem(UndefinedItem, u256(1)));
    Id const y = classes.find(AssemblyItem(UndefinedItem, u256(2)));
    Id const five = classes.find(push(5));
    // The table that patterns with a group number write to: a match stores the expression there,
    // and a later use of the same group must meet the same class. It has to be cleared between
    // matches, or old bindings would restrict the next one.
    MatchGroups groups{};
    Pattern anyPush(Push);
    anyPush.setMatchGroup(1, groups);
    Pattern anything;
    anything.setMatchGroup(4, groups);

    EXPECT_TRUE(anyPush.matches(classes.representative(five), classes));
    EXPECT_EQ(anyPush.d(), 5);
    groups.fill(nullptr);
    EXPECT_FALSE(Pattern(u256(0)).matches(classes.representative(five), classes));
    EXPECT_TRUE(Pattern(u256(5)).matches(classes.representative(five), classes));
    EXPECT_TRUE(Pattern().matches(classes.representative(x), classes));

    // One wildcard used twice asks for equal operands, so x - x matches and x - y does not.
    Pattern const sameTwice(I::SUB, {anything, anything});
    ExpressionClasses::Expression const subXX{ExpressionClasses::c_noClass, nullptr, {x, x}, 0};
    AssemblyItem const sub(I::SUB);
    // Works on a copy and fills in the item pointer; the expression does not own the item, so sub
    // has to outlive it.
    auto withItem = [&](ExpressionClasses::Expression _e)
    {
        _e.item = &sub;
        return _e;
    };
    EXPECT_TRUE(sameTwice.matches(withItem(subXX), classes));
    groups.fill(nullptr);
    EXPECT_FALSE(sameTwice.matches(withItem({ExpressionClasses::c_noClass, nullptr, {x, y}, 0}), classes));

    groups.fill(nullptr);
    // Without a binding there is no constant to return, so d() throws.
    EXPECT_THROW(anyPush.d(), OptimizerException);
    // The text shows "~" where the pattern fixes no constant, the group in square brackets and the
    // arguments in round ones.
    EXPECT_EQ(anyPush.toString(), "PUSH  ~[1]()");
    EXPECT_EQ(Pattern(I::ADD, {anything, 0u}).toString(), "ADD ~(ANY ~[4](), PUSH 0(), )");
}

TEST(Patterns, ruleListHasItsSize)
{
    // Pins the length of the list. The rules are only counted here, so the wildcards need no
    // groups.
    Pattern const any;
    EXPECT_EQ(simplificationRuleList(Pattern(Push), Pattern(Push), Pattern(Push), any, any).size(), 388u);
}

namespace
{

// Values on both sides of the limits of byte indexes (31, 32), shift widths (255, 256) and the
// signed range (2^255 - 1, 2^255).
std::vector<u256> const c_edgeValues{0,
                                     1,
                                     2,
                                     3,
                                     7,
                                     8,
                                     30,
                                     31,
                                     32,
                                     254,
                                     255,
                                     256,
                                     0xffff,
                                     u256(1) << 128,
                                     (u256(1) << 255) - 1,
                                     u256(1) << 255,
                                     ~u256(0) - 1,
                                     ~u256(0),
                                     u256("0x8c2a1f4e6b3d7a9058c1e2f3a4b5c6d7")};

/// An instance of a rule's pattern: values for its constant wildcards, call data words for X and Y, and its literal
/// constants. The leaves are made in a random order, so that the classes meet the operands of a commutative
/// operation in either order.
class PatternInstance
{
public:
    // Keeps a reference to the pattern, which must outlive the instance. The map needs a value for
    // each constant wildcard that the pattern uses, as a missing one makes at() throw.
    PatternInstance(Pattern const& _pattern, std::map<unsigned, u256> const& _constants, std::mt19937& _random)
        : m_pattern(_pattern)
    {
        collectLeaves(_pattern, _constants);
        std::shuffle(m_leaves.begin(), m_leaves.end(), _random);
    }

    /// The top of the stack after code that computes the pattern as it stands.
    u256 direct(bytes const& _calldata)
    {
        // m_height counts on from its last value and is not reset, so an instance serves one call
        // of this method.
        Assembly assembly;
        for (auto const& leaf : m_leaves)
            for (auto const& item : leafItems(leaf))
                append(assembly, item);
        emit(assembly, m_pattern);
        return run(assembly, _calldata);
    }

    /// The top of the stack after the code that the optimiser writes for the class of the pattern.
    u256 simplified(bytes const& _calldata)
    {
        ExpressionClasses classes;
        // Leaves enter the classes in their shuffled order before the tree is built, which decides
        // the numbers that commutative operands are met with.
        for (auto& leaf : m_leaves)
            leaf.id =
                leaf.word ? classes.find(op(I::CALLDATALOAD), {classes.find(push(*leaf.word))}) : classes.find(push(leaf.value));
        ExpressionClasses::Id const result = build(classes, m_pattern);
        Assembly assembly;
        // Starts from an empty stack and asks for the result alone, at height 1.
        for (auto const& item : CSECodeGenerator(classes, {}).generateCode(0, 0, {}, {{1, result}}))
            assembly.append(item);
        return run(assembly, _calldata);
    }

private:
    // Group 0 marks a literal of the pattern, groups 1 to 3 constant wildcards, and groups from 4
    // on words of call data. For the last, word holds the byte offset and value is unused.
    struct Leaf
    {
        unsigned group;
        u256 value;
        std::optional<unsigned> word;
        ExpressionClasses::Id id = ExpressionClasses::c_noClass;
    };

    void collectLeaves(Pattern const& _pattern, std::map<unsigned, u256> const& _constants)
    {
        if (_pattern.type() == Operation)
        {
            for (auto const& argument : _pattern.arguments())
                collectLeaves(argument, _constants);
            return;
        }
        // A wildcard that occurs twice becomes one leaf, so both places see the same value.
        if (std::any_of(m_leaves.begin(), m_leaves.end(), [&](Leaf const& _leaf) { return matches(_leaf, _pattern); }))
            return;
        // Group 4 reads the word at offset 0 and group 5 the one at 32, the two words that the
        // test fills.
        unsigned const group = _pattern.matchGroup();
        if (group >= 4)
            m_leaves.push_back({group, 0, (group - 4) * 32});
        else if (group)
            m_leaves.push_back({group, _constants.at(group), {}});
        else
            m_leaves.push_back({0, _pattern.toAssemblyItem(SourceLocation()).data(), {}});
    }

    static bool matches(Leaf const& _leaf, Pattern const& _pattern)
    {
        // Wildcards are compared by group alone, literals by value, so a wildcard that happens to
        // be 0 stays apart from a literal 0.
        if (_pattern.matchGroup())
            return _leaf.group == _pattern.matchGroup();
        return !_leaf.group && _leaf.value == _pattern.toAssemblyItem(SourceLocation()).data();
    }

    Leaf const& leaf(Pattern const& _pattern) const
    {
        // The constructor has collected a leaf for each place in the pattern, so the search
        // succeeds. It returns the element itself because emit works out its index from the
        // address.
        return *std::find_if(m_leaves.begin(), m_leaves.end(), [&](Leaf const& _leaf) { return matches(_leaf, _pattern); });
    }

    static AssemblyItems leafItems(Leaf const& _leaf)
    {
        // Either form leaves exactly one stack element, so the leaf with index i stands at height
        // i + 1.
        if (_leaf.word)
            return {push(*_leaf.word), op(I::CALLDATALOAD)};
        return {push(_leaf.value)};
    }

    /// Each leaf is pushed once at the start; the tree takes copies.
    void emit(Assembly& _assembly, Pattern const& _pattern)
    {
        if (_pattern.type() != Operation)
        {
            size_t const index = size_t(&leaf(_pattern) - m_leaves.data());
            // With two leaves and nothing above them, leaf 0 is DUP2 and leaf 1 is DUP1; one
            // intermediate value on top makes leaf 0 DUP3.
            append(_assembly, op(dupInstruction(unsigned(m_height - index))));
            return;
        }
        auto const arguments = _pattern.arguments();
        // Arguments go in reverse so that the first ends on top: for X - Y, Y is emitted, then X,
        // then SUB.
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            emit(_assembly, *it);
        append(_assembly, op(_pattern.instruction()));
    }

    ExpressionClasses::Id build(ExpressionClasses& _classes, Pattern const& _pattern) const
    {
        if (_pattern.type() != Operation)
            return leaf(_pattern).id;
        // Operands get their classes first, so find can simplify at each level from what is known
        // below it.
        ExpressionClasses::Ids arguments;
        for (auto const& argument : _pattern.arguments())
            arguments.push_back(build(_classes, argument));
        return _classes.find(op(_pattern.instruction()), arguments);
    }

    void append(Assembly& _assembly, AssemblyItem const& _item)
    {
        _assembly.append(_item);
        // The deposit is negative when an item takes more than it leaves, hence the signed sum:
        // ADD at height 3 leads to 2.
        m_height = size_t(int(m_height) + _item.deposit());
    }

    static u256 run(Assembly& _assembly, bytes const& _calldata)
    {
        _assembly.append(op(I::STOP));
        auto const result = dev::test::Machine(OrvixVersion::draventhal()).execute(_assembly.assemble().bytecode, _calldata);
        EXPECT_EQ(result.outcome, dev::test::Outcome::Stopped);
        // The last element of the result's stack is its top; the test for emptiness keeps back()
        // from being called on an empty stack.
        return result.stack.empty() ? u256(0) : result.stack.back();
    }

    Pattern const& m_pattern;
    std::vector<Leaf> m_leaves;
    size_t m_height = 0;
};

} // namespace

TEST(Patterns, everyRuleKeepsTheValueOnTheMachine)
{
    MatchGroups groups{};
    Pattern A(Push), B(Push), C(Push), X, Y;
    // PatternInstance reads these numbers: groups below 4 take constants from the map, 4 and 5
    // take words of call data.
    A.setMatchGroup(1, groups);
    B.setMatchGroup(2, groups);
    C.setMatchGroup(3, groups);
    X.setMatchGroup(4, groups);
    Y.setMatchGroup(5, groups);
    auto const rules = simplificationRuleList(A, B, C, X, Y);

    // A fixed seed makes a failure repeatable with the same standard library; shuffles and
    // distributions may draw differently in another.
    std::mt19937 random(388);
    auto const anyValue = [&]()
    { return c_edgeValues[std::uniform_int_distribution<size_t>(0, c_edgeValues.size() - 1)(random)]; };
    auto const check = [&](size_t _rule, std::map<unsigned, u256> const& _constants)
    {
        bytes calldata(64);
        toBigEndian(anyValue(), bytesRef(calldata.data(), 32));
        toBigEndian(anyValue(), bytesRef(calldata.data() + 32, 32));
        PatternInstance instance(rules[_rule].pattern, _constants, random);
        // Only the values are compared, whichever rules rewrote the pattern. The message counts
        // rules from 1, so index 0 appears as rule 1.
        EXPECT_EQ(instance.simplified(calldata), instance.direct(calldata))
            << "rule " << _rule + 1 << ": " << rules[_rule].pattern.toString();
    };
    // The folding rules (the first 24) on every pair of edge values, the others on random ones.
    for (size_t rule = 0; rule < 24; ++rule)
        for (u256 const& a : c_edgeValues)
            for (u256 const& b : c_edgeValues)
                check(rule, {{1, a}, {2, b}, {3, anyValue()}});
    // The split at 24 depends on the order of the list: a folding rule added at its front has to
    // move both bounds. With 388 rules this loop makes 364 * 12 = 4368 checks.
    for (size_t rule = 24; rule < rules.size(); ++rule)
        for (size_t trial = 0; trial < 12; ++trial)
            check(rule, {{1, anyValue()}, {2, anyValue()}, {3, anyValue()}});
}
