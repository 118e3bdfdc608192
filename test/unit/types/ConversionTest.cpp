/*
 * Checks conversions between types from tables of type names. A row gives two types as text and
 * the expected answers; the loops turn the text into types with `type`, ask the question and
 * compare, with the pair put into the failure message. Rows do not depend on each other, so
 * covering a new case means adding a row.
 */
#include "TypeFixtures.h"

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

// One row of the table. A name starting with "c:" is a numeric constant and one starting with "s:"
// a string literal. The two flags are independent: uint256[2] in memory converts implicitly to a
// uint256[] storage reference, but not explicitly.
struct Conversion
{
    // Not owned: the text must live as long as the table, as literals and the two constants below
    // do.
    char const* source;
    char const* target;
    bool implicit;
    // The underscore is there because `explicit` is a C++ keyword.
    bool explicit_;
};

// The largest value of 256 bits. Both strings must stay above the table, which stores their
// c_str() pointers: objects in one file are initialised in the order they are defined.
std::string const c_maxWord = "c:0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
// One more than c_maxWord and therefore too big for uint256, even by explicit conversion.
std::string const c_twoTo256 = "c:0x10000000000000000000000000000000000000000000000000000000000000000";

// clang-format off
Conversion const c_conversions[] = {
    // integers and identity
    {"uint8", "uint8", true, true},
    {"uint8", "uint16", true, true},
    {"uint8", "int16", true, true},
    {"uint8", "int8", false, true},
    {"uint8", "identity", true, true},
    {"uint16", "uint8", false, true},
    {"int8", "int16", true, true},
    {"int8", "uint256", false, true},
    {"int8", "identity", false, true},
    {"int8", "fixed8x1", false, true},
    {"int8", "fixed16x1", true, true},
    {"uint8", "fixed8x1", false, true},
    {"uint8", "ufixed8x0", true, true},
    {"uint256", "identity", true, true},
    {"int256", "identity", false, true},
    {"identity", "identity", true, true},
    {"identity", "uint256", false, true},
    {"identity", "uint8", false, true},
    {"identity", "bytes32", false, true},
    {"identity", "fixed128x18", false, true},
    {"identity", "bool", false, false},
    {"uint8", "bool", false, false},
    {"uint8", "bytes1", false, true},
    {"uint256", "string memory", false, false},
    // fixed point
    {"fixed128x18", "fixed256x18", true, true},
    {"fixed128x18", "fixed128x17", false, true},
    {"ufixed128x18", "fixed128x18", false, true},
    {"fixed128x18", "uint256", false, true},
    {"fixed128x18", "int8", false, true},
    {"fixed128x18", "identity", false, false},
    {"fixed128x18", "bytes16", false, false},
    // fixed bytes
    {"bytes1", "bytes32", true, true},
    {"bytes32", "bytes1", false, true},
    {"bytes32", "identity", false, true},
    {"bytes32", "uint8", false, true},
    {"bytes32", "fixed128x18", false, true},
    {"bytes32", "bool", false, false},
    {"bytes1", "bytes memory", false, false},
    {"bool", "bool", true, true},
    {"bool", "uint8", false, false},
    // constants
    {"c:255", "uint8", true, true},
    {"c:256", "uint8", false, true},
    {"c:-128", "int8", true, true},
    {"c:-129", "int8", false, true},
    {"c:-1", "uint256", false, true},
    {"c:-1", "identity", false, true},
    {"c:0", "identity", true, true},
    {"c:0", "int8", true, true},
    {"c:0.5", "uint256", false, true},
    {"c:0.5", "ufixed8x1", true, true},
    {"c:0.5", "identity", false, false},
    {"c:1.5", "bytes1", false, false},
    {c_maxWord.c_str(), "identity", true, true},
    {c_maxWord.c_str(), "uint256", true, true},
    {c_maxWord.c_str(), "int256", false, true},
    {c_twoTo256.c_str(), "uint256", false, false},
    {c_twoTo256.c_str(), "identity", false, false},
    {"c:0x012", "bytes1", true, true},
    {"c:0x123", "bytes1", false, true},
    {"c:0x123", "bytes2", true, true},
    {"c:-1", "bytes1", true, true},
    {"c:1", "bool", false, false},
    {"c:1", "c:1", false, false},
    // string literals
    {"s:abcdefghijklmnopqrstuvwxyz012345", "bytes32", true, true},
    {"s:abcdefghijklmnopqrstuvwxyz012345", "bytes31", false, false},
    {"s:", "bytes1", true, true},
    {"s:abc", "string memory", true, true},
    {"s:abc", "bytes calldata", true, true},
    {"s:abc", "string storage ref", true, true},
    {"s:abc", "string storage pointer", false, false},
    {"s:ab\xff", "bytes memory", true, true},
    {"s:ab\xff", "string memory", false, false},
    {"s:abc", "uint256", false, false},
    {"s:abc", "uint256[] memory", false, false},
    // arrays
    {"uint256[2] memory", "uint256[2] memory", true, true},
    {"uint256[2] memory", "uint256[] memory", false, false},
    {"uint256[2] memory", "uint256[3] memory", false, false},
    {"uint256[2] memory", "uint256[] storage ref", true, false},
    {"uint256[2] memory", "uint256[3] storage ref", true, false},
    {"uint256[2] memory", "uint256[1] storage ref", false, false},
    {"uint256[2] memory", "uint256[2] storage pointer", false, false},
    {"uint8[] memory", "uint256[] memory", false, false},
    {"uint8[] memory", "uint256[] storage ref", true, false},
    // An explicit conversion emits no copy, so it needs the elements to be equal.
    {"uint8[] storage ref", "uint256[] storage ref", true, false},
    {"uint256[] storage pointer", "uint256[] storage ref", true, true},
    {"uint256[] storage ref", "uint256[] storage pointer", true, true},
    {"uint256[] memory", "uint256[] calldata", false, false},
    {"uint256[] calldata", "uint256[] calldata", true, true},
    {"uint256[] calldata", "uint256[] memory", true, true},
    {"uint256[2][] memory", "uint256[2][] memory", true, true},
    {"bytes memory", "string memory", false, true},
    {"string memory", "bytes memory", false, true},
    {"bytes memory", "string storage pointer", false, false},
    {"bytes memory", "uint8[] memory", false, false},
    {"bytes1[] memory", "bytes memory", false, false},
};
// clang-format on

} // namespace

// Implicit conversion needs a target that holds every source value. A uint8 fits int16 but not
// int8; an int8 does not fit fixed8x1, whose 8 bits with one decimal end at 12.7, but does fit
// fixed16x1. Constants go by value: 0x012 is 0x12 and fits bytes1, 0x123 needs bytes2. The
// 32-character literal fits bytes32 and not bytes31, and the one with the byte 0xff is no valid
// UTF-8, so it converts to bytes but not to string.
TEST(Conversions, implicitAndExplicit)
{
    for (Conversion const& conversion : c_conversions)
    {
        SCOPED_TRACE(std::string(conversion.source) + " -> " + conversion.target);
        TypePointer source = type(conversion.source);
        TypePointer target = type(conversion.target);
        // Guards the dereferences below. A failure leaves the whole test, so the rows after a bad
        // type name are not run.
        ASSERT_TRUE(source && target);
        EXPECT_EQ(source->isImplicitlyConvertibleTo(*target), conversion.implicit);
        // Checked apart from the implicit answer, because neither follows from the other: copying
        // into a storage reference may convert elements or lengthen a fixed array, which an
        // explicit conversion may not.
        EXPECT_EQ(source->isExplicitlyConvertibleTo(*target), conversion.explicit_);
    }
}

// The common type is the one both operands can convert to, and there may be none.
TEST(Conversions, commonType)
{
    struct Case
    {
        char const* a;
        char const* b;
        // The name of the expected type, or "null" where the two have no common type.
        char const* common;
    };
    // For constants a type that holds them is found first: 1 fits uint8 and 300 needs uint16,
    // hence uint16; -1 needs int8, which also holds 1. Between int8 and uint8 neither converts to
    // the other, so the result is null. The first pairs appear in both orders, as the order must
    // not matter.
    Case const cases[] = {
        {"uint8", "uint16", "uint16"},     {"uint16", "uint8", "uint16"},     {"int8", "uint8", "null"},
        {"uint8", "identity", "identity"}, {"identity", "uint8", "identity"}, {"c:1", "c:300", "uint16"},
        {"c:-1", "c:1", "int8"},           {"c:1", "uint8", "uint8"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + ", " + c.b);
        EXPECT_EQ(nameOf(Type::commonType(type(c.a), type(c.b))), c.common);
    }
    // A missing type on either side gives a null result instead of a crash.
    EXPECT_EQ(Type::commonType(type("uint8"), nullptr), nullptr);
    EXPECT_EQ(Type::commonType(nullptr, type("uint8")), nullptr);
}
