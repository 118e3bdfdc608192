/*
 * Checks, row by row from tables, which type an operator yields and which operand combinations are
 * refused. The fixtures' `type` turns each row's texts into types, the operator is applied, and
 * `nameOf` turns the outcome into a name, with "null" as the name of a refused operation. The
 * shift test asks for a plain yes or no instead. Rows are independent of each other, so they can
 * be added or reordered freely.
 */
#include "TypeFixtures.h"

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

// The operator is asked of the left type with the right one as argument. Mirrored pairs therefore
// need rows of their own, such as uint8 + 300 and 300 + uint8, which both give uint16.
struct BinaryCase
{
    // A text after "c:" is a number constant, so its value counts: uint8 + 1 stays uint8, while
    // uint8 + 300 needs uint16.
    char const* left;
    Token::Value op;
    char const* right;
    // For comparisons this is the type both operands are compared in, not the type of the outcome:
    // uint8 == uint8 expects uint8, not bool.
    char const* result;
};

// clang-format off
BinaryCase const c_binary[] = {
    {"uint8", Token::Add, "uint8", "uint8"},
    {"uint8", Token::Add, "uint16", "uint16"},
    {"uint16", Token::Mul, "uint8", "uint16"},
    {"int8", Token::Add, "uint8", "null"},
    {"uint8", Token::And, "uint8", "null"},
    {"uint8", Token::Equal, "uint8", "uint8"},
    {"uint8", Token::Add, "bool", "null"},
    {"uint8", Token::Add, "bytes1", "null"},
    {"identity", Token::Equal, "identity", "identity"},
    {"identity", Token::LessThan, "uint8", "identity"},
    {"uint8", Token::LessThan, "identity", "identity"},
    {"identity", Token::Add, "identity", "null"},
    {"identity", Token::BitAnd, "uint256", "null"},
    {"identity", Token::SHL, "c:1", "null"},
    {"uint8", Token::SHL, "identity", "null"},
    {"int8", Token::Exp, "int8", "null"},
    {"uint8", Token::Exp, "uint8", "uint8"},
    {"uint8", Token::SHL, "uint256", "uint8"},
    {"int8", Token::SAR, "uint8", "int8"},
    {"uint8", Token::SHR, "uint8", "null"},
    {"uint8", Token::SHL, "c:-1", "null"},
    {"uint8", Token::SHL, "c:0.5", "null"},
    {"uint8", Token::SHL, "c:3", "uint8"},
    {"uint8", Token::Add, "c:1", "uint8"},
    {"uint8", Token::Add, "c:300", "uint16"},
    {"uint8", Token::Add, "c:-1", "null"},
    {"uint8", Token::Add, "fixed128x18", "fixed128x18"},
    {"uint8", Token::Exp, "fixed128x18", "null"},
    {"c:1", Token::Add, "uint8", "uint8"},
    {"c:300", Token::Add, "uint8", "uint16"},
    {"c:-1", Token::Add, "uint8", "null"},
    {"c:2", Token::Exp, "int8", "null"},
    {"c:1", Token::LessThan, "c:2", "uint8"},
    {"c:-1", Token::LessThan, "c:1", "null"},
    {"c:1", Token::Add, "bytes1", "null"},
    {"fixed128x18", Token::Add, "fixed128x18", "fixed128x18"},
    {"fixed128x18", Token::LessThan, "fixed128x18", "fixed128x18"},
    {"fixed128x18", Token::BitAnd, "fixed128x18", "null"},
    {"fixed128x18", Token::Exp, "fixed128x18", "null"},
    {"fixed128x18", Token::Or, "fixed128x18", "null"},
    {"fixed128x18", Token::Mul, "c:0.5", "fixed128x18"},
    {"bytes2", Token::BitOr, "bytes4", "bytes4"},
    {"bytes2", Token::Equal, "bytes4", "bytes4"},
    {"bytes4", Token::Mul, "bytes4", "null"},
    {"bytes4", Token::SHL, "c:3", "bytes4"},
    {"bytes4", Token::SHR, "c:3", "null"},
    {"bytes4", Token::SHL, "identity", "null"},
    {"bytes4", Token::SAR, "uint8", "bytes4"},
    {"bytes1", Token::BitAnd, "c:0x12", "bytes1"},
    {"bytes1", Token::BitAnd, "c:0x123", "null"},
    {"bytes4", Token::Equal, "c:0x12", "bytes4"},
    {"bool", Token::And, "bool", "bool"},
    {"bool", Token::Equal, "bool", "bool"},
    {"bool", Token::LessThan, "bool", "bool"},
    {"bool", Token::Add, "bool", "null"},
    {"bool", Token::Equal, "uint8", "null"},
    {"s:a", Token::Equal, "s:a", "null"},
    {"uint256[] memory", Token::Equal, "uint256[] memory", "null"},
    {"bytes memory", Token::Add, "bytes memory", "null"},
};

// The result follows from the operand's type, and for constants from the value too: negating 5
// gives the constant -5.
struct UnaryCase
{
    char const* operand;
    Token::Value op;
    // An allowed `delete` yields no value, which is written as the empty tuple, "tuple()"; "null"
    // means that the operator is refused.
    char const* result;
};

// For arrays, `delete` depends on the location: memory arrays and storage references accept it,
// calldata arrays and storage pointers do not. Constants are folded, so ~0 becomes -1 and ~(-1)
// becomes 0, but 0.5 has no complement.
UnaryCase const c_unary[] = {
    {"uint8", Token::Sub, "uint8"},
    {"uint8", Token::BitNot, "uint8"},
    {"uint8", Token::Inc, "uint8"},
    {"uint8", Token::Not, "null"},
    {"uint8", Token::Delete, "tuple()"},
    {"identity", Token::Sub, "null"},
    {"identity", Token::BitNot, "null"},
    {"identity", Token::Inc, "null"},
    {"identity", Token::Delete, "tuple()"},
    {"fixed128x18", Token::Sub, "fixed128x18"},
    {"fixed128x18", Token::BitNot, "null"},
    {"fixed128x18", Token::Delete, "tuple()"},
    {"bytes8", Token::BitNot, "bytes8"},
    {"bytes8", Token::Sub, "null"},
    {"bytes8", Token::Not, "null"},
    {"bytes8", Token::Delete, "tuple()"},
    {"bool", Token::Not, "bool"},
    {"bool", Token::Sub, "null"},
    {"bool", Token::Delete, "tuple()"},
    {"c:0", Token::BitNot, "int_const -1"},
    {"c:-1", Token::BitNot, "int_const 0"},
    {"c:0.5", Token::BitNot, "null"},
    {"c:5", Token::Sub, "int_const -5"},
    {"c:0.5", Token::Add, "rational_const 1 / 2"},
    {"c:1", Token::Inc, "null"},
    {"c:1", Token::Not, "null"},
    {"c:1", Token::Delete, "null"},
    {"s:a", Token::Delete, "null"},
    {"uint256[] calldata", Token::Delete, "null"},
    {"uint256[] memory", Token::Delete, "tuple()"},
    {"uint256[] storage ref", Token::Delete, "tuple()"},
    {"uint256[] storage pointer", Token::Delete, "null"},
    {"uint256[] memory", Token::Sub, "null"},
};
// clang-format on

} // namespace

TEST(Operators, binaryOperatorResult)
{
    for (BinaryCase const& c : c_binary)
    {
        // All rows share one expectation, so the trace is what names the failing row. The first
        // operand must be a std::string, since two character pointers cannot be added.
        SCOPED_TRACE(std::string(c.left) + " " + Token::toString(c.op) + " " + c.right);
        // The left type is dereferenced unchecked, so each left text must name a valid type. Only
        // the result may be null.
        EXPECT_EQ(nameOf(type(c.left)->binaryOperatorResult(c.op, type(c.right))), c.result);
    }
}

TEST(Operators, unaryOperatorResult)
{
    for (UnaryCase const& c : c_unary)
    {
        SCOPED_TRACE(std::string(Token::toString(c.op)) + " " + c.operand);
        EXPECT_EQ(nameOf(type(c.operand)->unaryOperatorResult(c.op)), c.result);
    }
}

// The check takes just the operator and the type of the amount; the shifted value plays no part.
TEST(Operators, shiftAmounts)
{
    // 64 hex digits f make 2^256 - 1, the largest amount accepted; the next constant, 2^256, is
    // refused. The two rows pin the bound from both sides.
    std::string const maxWord = "c:0x" + std::string(64, 'f');
    std::string const twoTo256 = "c:0x1" + std::string(64, '0');
    struct Case
    {
        Token::Value op;
        // Owned text, because two of the amounts are put together at run time.
        std::string amount;
        bool valid;
    };
    // A negative amount is refused only where the value is known: the constant -1 fails, while the
    // type int8 passes although it can hold negative numbers. SHR is refused even with amounts
    // that SHL and SAR accept.
    Case const cases[] = {
        {Token::SHR, "uint8", false}, {Token::SHR, "c:1", false},    {Token::SHL, "identity", false},
        {Token::SHL, "int8", true},   {Token::SAR, "uint256", true}, {Token::SHL, "c:-1", false},
        {Token::SHL, "c:0.5", false}, {Token::SHL, twoTo256, false}, {Token::SHL, "c:0", true},
        {Token::SAR, "c:3", true},    {Token::SHL, maxWord, true},   {Token::SHL, "bytes1", false},
        {Token::SHL, "bool", false},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(std::string(Token::toString(c.op)) + " " + c.amount);
        EXPECT_EQ(isValidShiftAndAmountType(c.op, *type(c.amount)), c.valid);
    }
}
