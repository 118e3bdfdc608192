/*
 * Builds a list of algebraic rewrites for 256-bit machine expressions, each a pattern paired with
 * an action that produces the replacement. The five patterns passed in are expected to share one
 * set of bindings: a successful match fills it, and the action, run afterwards, reads constants
 * from it through d() or places X and Y in the result. Among rules with the same root opcode an
 * earlier one wins, so folding of constants comes first, then neutral and absorbing values, and
 * regrouping of nested operations comes late. The two division helpers serve the folding rules,
 * which must rule out a zero divisor before calling them.
 */
#pragma once

#include <liborvixasm/optimiser/SimplificationRule.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Common.h>

#include <boost/multiprecision/integer.hpp>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace dev::corvel
{

/// The quotient truncated towards zero; @a _b must not be 0.
template<class T>
T divWorkaround(T const& _a, T const& _b)
{
    // The division runs on unbounded integers and only the finished quotient is converted to T: -7
    // / 2 gives -3.
    return T(bigint(_a) / bigint(_b));
}

/// The remainder with the sign of @a _a; @a _b must not be 0.
template<class T>
T modWorkaround(T const& _a, T const& _b)
{
    // Matches divWorkaround, so that quotient * _b + remainder gives back _a: -7 % 2 is -1, and -3
    // * 2 - 1 is -7.
    return T(bigint(_a) % bigint(_b));
}

/// The algebra of the optimiser, in the order in which rules of one root opcode are tried. @a A, @a B and @a C match
/// any constant, @a X and @a Y anything; each is in a match group of its own. Constant folding follows the machine's
/// 256-bit arithmetic: results wrap, division and remainder by zero give 0, signed operations read two's complement.
template<class Pattern>
// NOLINTNEXTLINE(readability-function-size): a table, one rule a line
std::vector<SimplificationRule<Pattern>> simplificationRuleList(Pattern A, Pattern B, Pattern C, Pattern X, Pattern Y)
{
    using I = Instruction;
    // 2^256 - 1, which reads as -1 in two's complement: neutral for AND, absorbing for OR, and a
    // negation as a factor of MUL.
    u256 const allOnes = ~u256(0);
    std::vector<SimplificationRule<Pattern>> rules;
    // The action is only stored here, since d() has nothing to read before a match. Actions
    // outlive this call, so they capture by value; their copies of A, B, C, X and Y still refer to
    // the shared bindings.
    auto add = [&](Pattern _pattern, std::function<Pattern()> _action) {
        rules.push_back({std::move(_pattern), std::move(_action)});
    };

    // Folding of operations on constants.
    add({I::ADD, {A, B}}, [=]() -> Pattern { return A.d() + B.d(); });
    add({I::MUL, {A, B}}, [=]() -> Pattern { return A.d() * B.d(); });
    add({I::SUB, {A, B}}, [=]() -> Pattern { return A.d() - B.d(); });
    add({I::DIV, {A, B}}, [=]() -> Pattern { return B.d() == 0 ? u256(0) : divWorkaround(A.d(), B.d()); });
    // With A = 2^256 - 6, read as -6, and B = 2, the quotient is -3 and s2u turns it into 2^256 -
    // 3.
    add({I::SDIV, {A, B}}, [=]() -> Pattern { return B.d() == 0 ? u256(0) : s2u(divWorkaround(u2s(A.d()), u2s(B.d()))); });
    add({I::MOD, {A, B}}, [=]() -> Pattern { return B.d() == 0 ? u256(0) : modWorkaround(A.d(), B.d()); });
    add({I::SMOD, {A, B}}, [=]() -> Pattern { return B.d() == 0 ? u256(0) : s2u(modWorkaround(u2s(A.d()), u2s(B.d()))); });
    // Reducing modulo 2^256 during the exponentiation keeps the intermediate numbers small. The
    // modulus itself does not fit in u256, hence bigint.
    add({I::EXP, {A, B}},
        [=]() -> Pattern { return u256(boost::multiprecision::powm(bigint(A.d()), bigint(B.d()), bigint(1) << 256)); });
    add({I::NOT, {A}}, [=]() -> Pattern { return ~A.d(); });
    add({I::LT, {A, B}}, [=]() -> Pattern { return A.d() < B.d() ? u256(1) : u256(0); });
    add({I::GT, {A, B}}, [=]() -> Pattern { return A.d() > B.d() ? u256(1) : u256(0); });
    // The signed reading changes the order: allOnes is -1 here and so less than 0, while LT sees
    // the largest value.
    add({I::SLT, {A, B}}, [=]() -> Pattern { return u2s(A.d()) < u2s(B.d()) ? u256(1) : u256(0); });
    add({I::SGT, {A, B}}, [=]() -> Pattern { return u2s(A.d()) > u2s(B.d()) ? u256(1) : u256(0); });
    add({I::EQ, {A, B}}, [=]() -> Pattern { return A.d() == B.d() ? u256(1) : u256(0); });
    add({I::ISZERO, {A}}, [=]() -> Pattern { return A.d() == 0 ? u256(1) : u256(0); });
    add({I::AND, {A, B}}, [=]() -> Pattern { return A.d() & B.d(); });
    add({I::OR, {A, B}}, [=]() -> Pattern { return A.d() | B.d(); });
    add({I::XOR, {A, B}}, [=]() -> Pattern { return A.d() ^ B.d(); });
    // Byte 0 is the most significant one. For A = 30 and B = 0x1234 the shift is 8 bits and the
    // result 0x12. The test for 32 comes first because 31 - A would wrap below zero.
    add({I::BYTE, {A, B}},
        [=]() -> Pattern { return A.d() >= 32 ? u256(0) : (B.d() >> unsigned(8 * (31 - A.d()))) & u256(0xff); });
    // The sum must not wrap before the remainder is taken: allOnes + 1 modulo 3 is 2^256 modulo 3,
    // which is 1, while a wrapped sum would give 0.
    add({I::ADDMOD, {A, B, C}},
        [=]() -> Pattern { return C.d() == 0 ? u256(0) : u256((bigint(A.d()) + bigint(B.d())) % bigint(C.d())); });
    // The product can need 512 bits, so it too is formed without wrapping.
    add({I::MULMOD, {A, B, C}},
        [=]() -> Pattern { return C.d() == 0 ? u256(0) : u256((bigint(A.d()) * bigint(B.d())) % bigint(C.d())); });
    add({I::SIGNEXTEND, {A, B}},
        [=]() -> Pattern
        {
            // With the sign in byte 31 or beyond there are no higher bits to fill. Returning here
            // also keeps the conversion to unsigned below from cutting off a large A.
            if (A.d() >= 31)
                return B.d();
            // A counts bytes from the least significant. For A = 0 the sign is bit 7 and the mask
            // 0x7f, so B = 0xff becomes allOnes, while B = 0x17f, with bit 7 clear, becomes 0x7f.
            unsigned const testBit = unsigned(A.d()) * 8 + 7;
            u256 const mask = (u256(1) << testBit) - 1;
            return boost::multiprecision::bit_test(B.d(), testBit) ? B.d() | ~mask : B.d() & mask;
        });
    add({I::SHL, {A, B}},
        [=]() -> Pattern
        {
            // The first operand is the shift amount. It is tested as a u256, before the conversion
            // to unsigned could turn a huge amount into a small one.
            if (A.d() > 255)
                return u256(0);
            // Bits pushed past position 255 are masked away: 2^255 + 1 shifted by 1 is 2^256 + 2,
            // which leaves 2.
            return u256((bigint(B.d()) << unsigned(A.d())) & ((bigint(1) << 256) - 1));
        });
    add({I::SHR, {A, B}}, [=]() -> Pattern { return A.d() > 255 ? u256(0) : B.d() >> unsigned(A.d()); });

    // One constant operand: neutral and absorbing values.
    add({I::ADD, {X, 0}}, [=]() -> Pattern { return X; });
    // Patterns match arguments by position, so a commutative operation needs a rule for each
    // order. SUB gets only the form above, as 0 - X is not X.
    add({I::ADD, {0, X}}, [=]() -> Pattern { return X; });
    add({I::SUB, {X, 0}}, [=]() -> Pattern { return X; });
    add({I::MUL, {X, 0}}, [=]() -> Pattern { return u256(0); });
    add({I::MUL, {0, X}}, [=]() -> Pattern { return u256(0); });
    add({I::MUL, {X, 1}}, [=]() -> Pattern { return X; });
    add({I::MUL, {1, X}}, [=]() -> Pattern { return X; });
    // Modulo 2^256 a factor of 2^256 - 1 negates: 5 * (2^256 - 1) wraps to 2^256 - 5, which is 0 -
    // 5.
    add({I::MUL, {X, allOnes}}, [=]() -> Pattern { return {I::SUB, {0, X}}; });
    add({I::MUL, {allOnes, X}}, [=]() -> Pattern { return {I::SUB, {0, X}}; });
    add({I::DIV, {X, 0}}, [=]() -> Pattern { return u256(0); });
    // Holds for X = 0 as well, because division by zero gives 0.
    add({I::DIV, {0, X}}, [=]() -> Pattern { return u256(0); });
    add({I::DIV, {X, 1}}, [=]() -> Pattern { return X; });
    add({I::SDIV, {X, 0}}, [=]() -> Pattern { return u256(0); });
    add({I::SDIV, {0, X}}, [=]() -> Pattern { return u256(0); });
    add({I::SDIV, {X, 1}}, [=]() -> Pattern { return X; });
    add({I::AND, {X, allOnes}}, [=]() -> Pattern { return X; });
    add({I::AND, {allOnes, X}}, [=]() -> Pattern { return X; });
    add({I::AND, {X, 0}}, [=]() -> Pattern { return u256(0); });
    add({I::AND, {0, X}}, [=]() -> Pattern { return u256(0); });
    add({I::OR, {X, 0}}, [=]() -> Pattern { return X; });
    add({I::OR, {0, X}}, [=]() -> Pattern { return X; });
    add({I::OR, {X, allOnes}}, [=]() -> Pattern { return allOnes; });
    add({I::OR, {allOnes, X}}, [=]() -> Pattern { return allOnes; });
    add({I::XOR, {X, 0}}, [=]() -> Pattern { return X; });
    add({I::XOR, {0, X}}, [=]() -> Pattern { return X; });
    add({I::MOD, {X, 0}}, [=]() -> Pattern { return u256(0); });
    add({I::MOD, {0, X}}, [=]() -> Pattern { return u256(0); });
    add({I::EQ, {X, 0}}, [=]() -> Pattern { return {I::ISZERO, {X}}; });
    add({I::EQ, {0, X}}, [=]() -> Pattern { return {I::ISZERO, {X}}; });

    // Repeated operands, double NOT, cancellation, absorption and complements.
    add({I::AND, {X, X}}, [=]() -> Pattern { return X; });
    // The second X matches only an argument of the same class as the one the first X has bound.
    add({I::OR, {X, X}}, [=]() -> Pattern { return X; });
    add({I::XOR, {X, X}}, [=]() -> Pattern { return u256(0); });
    add({I::SUB, {X, X}}, [=]() -> Pattern { return u256(0); });
    add({I::EQ, {X, X}}, [=]() -> Pattern { return u256(1); });
    add({I::LT, {X, X}}, [=]() -> Pattern { return u256(0); });
    add({I::SLT, {X, X}}, [=]() -> Pattern { return u256(0); });
    add({I::GT, {X, X}}, [=]() -> Pattern { return u256(0); });
    add({I::SGT, {X, X}}, [=]() -> Pattern { return u256(0); });
    // Correct for X = 0 too, where the remainder is defined as 0. DIV has no such rule, since X /
    // X is 1 except at zero, where it is 0.
    add({I::MOD, {X, X}}, [=]() -> Pattern { return u256(0); });
    add({I::NOT, {{I::NOT, {X}}}}, [=]() -> Pattern { return X; });
    // Four rules cover the placements of X in the outer and inner XOR. With X = 6 and Y = 3: 6 ^
    // (6 ^ 3) = 6 ^ 5 = 3.
    add({I::XOR, {X, {I::XOR, {X, Y}}}}, [=]() -> Pattern { return Y; });
    add({I::XOR, {X, {I::XOR, {Y, X}}}}, [=]() -> Pattern { return Y; });
    add({I::XOR, {{I::XOR, {X, Y}}, X}}, [=]() -> Pattern { return Y; });
    add({I::XOR, {{I::XOR, {Y, X}}, X}}, [=]() -> Pattern { return Y; });
    // X & Y has no bit that X lacks, so the OR adds nothing: for X = 6 and Y = 3, 6 | 2 is 6.
    add({I::OR, {X, {I::AND, {X, Y}}}}, [=]() -> Pattern { return X; });
    add({I::OR, {X, {I::AND, {Y, X}}}}, [=]() -> Pattern { return X; });
    add({I::OR, {{I::AND, {X, Y}}, X}}, [=]() -> Pattern { return X; });
    add({I::OR, {{I::AND, {Y, X}}, X}}, [=]() -> Pattern { return X; });
    // The dual case: X | Y contains all bits of X, so 6 & (6 | 3) = 6 & 7 = 6.
    add({I::AND, {X, {I::OR, {X, Y}}}}, [=]() -> Pattern { return X; });
    add({I::AND, {X, {I::OR, {Y, X}}}}, [=]() -> Pattern { return X; });
    add({I::AND, {{I::OR, {X, Y}}, X}}, [=]() -> Pattern { return X; });
    add({I::AND, {{I::OR, {Y, X}}, X}}, [=]() -> Pattern { return X; });
    add({I::AND, {X, {I::NOT, {X}}}}, [=]() -> Pattern { return u256(0); });
    add({I::AND, {{I::NOT, {X}}, X}}, [=]() -> Pattern { return u256(0); });
    add({I::OR, {X, {I::NOT, {X}}}}, [=]() -> Pattern { return allOnes; });
    add({I::OR, {{I::NOT, {X}}, X}}, [=]() -> Pattern { return allOnes; });

    // A remainder by a power of two is a mask: 256 rules with literal divisors.
    for (unsigned i = 0; i < 256; ++i)
    {
        // For i = 3 the divisor is 8 and the mask 7: 13 % 8 and 13 & 7 are both 5. For i = 0 the
        // mask is 0, which covers X % 1. Keep these rules adjacent and in ascending order: the
        // Rules constructor looks for that run, and the search uses the exponent as an offset into
        // it.
        u256 const divisor = u256(1) << i;
        add({I::MOD, {X, divisor}}, [=]() -> Pattern { return {I::AND, {X, divisor - 1}}; });
    }

    // Double ISZERO of a comparison.
    for (auto const op : {I::EQ, I::LT, I::SLT, I::GT, I::SGT})
        add({I::ISZERO, {{I::ISZERO, {{op, {X, Y}}}}}}, [=]() -> Pattern { return {op, {X, Y}}; });

    // For an arbitrary X two ISZEROs cannot be dropped, as they turn 5 into 1. The comparisons
    // above already yield 0 or 1, so there the pair changes nothing.
    add({I::ISZERO, {{I::ISZERO, {{I::ISZERO, {X}}}}}}, [=]() -> Pattern { return {I::ISZERO, {X}}; });
    // The XOR is zero exactly when both operands are equal.
    add({I::ISZERO, {{I::XOR, {X, Y}}}}, [=]() -> Pattern { return {I::EQ, {X, Y}}; });

    // Associativity: gather the constants of nested operations of one kind.
    std::array<std::pair<I, std::function<u256(u256 const&, u256 const&)>>, 5> const associative{{
        {I::ADD, std::plus<u256>()},
        {I::MUL, std::multiplies<u256>()},
        {I::AND, std::bit_and<u256>()},
        {I::OR, std::bit_or<u256>()},
        {I::XOR, std::bit_xor<u256>()},
    }};
    // Each operation here is commutative as well as associative, so the constant may stand on
    // either side of the inner operation.
    for (auto const& [op, fold] : associative)
        for (Pattern const& inner : {Pattern{op, {X, A}}, Pattern{op, {A, X}}})
        {
            // Structured bindings cannot be captured by a lambda in C++17, so plain copies are
            // made for the actions.
            auto const f = fold;
            auto const opx = op;
            // Must come before the next rule, whose Y also matches a constant: (X + 3) + 4 becomes
            // X + 7 here, but there it would become (X + 4) + 3 and match again.
            add({op, {inner, B}}, [=]() -> Pattern { return {opx, {X, f(A.d(), B.d())}}; });
            // Moves the constant outwards, (X + 3) + Y to (X + Y) + 3, where a rule for an
            // enclosing operation can reach it.
            add({op, {inner, Y}}, [=]() -> Pattern { return {opx, {{opx, {X, Y}}, A}}; });
            add({op, {B, inner}}, [=]() -> Pattern { return {opx, {X, f(A.d(), B.d())}}; });
            add({op, {Y, inner}}, [=]() -> Pattern { return {opx, {{opx, {Y, X}}, A}}; });
        }

    // Subtraction forms.
    add({I::SUB, {X, A}}, [=]() -> Pattern { return {I::ADD, {X, u256(0) - A.d()}}; });
    add({I::SUB, {{I::ADD, {X, A}}, Y}}, [=]() -> Pattern { return {I::ADD, {{I::SUB, {X, Y}}, A}}; });
    add({I::SUB, {{I::ADD, {A, X}}, Y}}, [=]() -> Pattern { return {I::ADD, {{I::SUB, {X, Y}}, A}}; });
    // Subtracting the sum subtracts its constant, so it is negated: 10 - (4 + 3) becomes (10 - 4)
    // + (-3), which is 3.
    add({I::SUB, {X, {I::ADD, {Y, A}}}}, [=]() -> Pattern { return {I::ADD, {{I::SUB, {X, Y}}, u256(0) - A.d()}}; });
    add({I::SUB, {X, {I::ADD, {A, Y}}}}, [=]() -> Pattern { return {I::ADD, {{I::SUB, {X, Y}}, u256(0) - A.d()}}; });

    return rules;
}

} // namespace dev::corvel
