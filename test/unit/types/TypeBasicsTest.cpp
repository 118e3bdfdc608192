/*
 * Checks the elementary types: the names they are parsed from, the sizes and widths they allow,
 * their built-in members, the values of literals and the identifiers made from them. Types come
 * from the parser of elementary names, from the fixtures' short descriptions or directly from
 * constructors. Comparing two type pointers tests for the same object, while comparing the
 * dereferenced types tests their own notion of equality, and the tests use both on purpose.
 */
#include "TypeFixtures.h"

#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <gtest/gtest.h>

#include <optional>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

TEST(TypeBasics, elementaryTypeNames)
{
    struct Case
    {
        char const* text;
        char const* name;
    };
    // Short names stand for a full width: "uint" is uint256, "byte" is bytes1 and "fixed" is
    // fixed128x18. Without a location "bytes" becomes a storage pointer, and a location after a
    // value type, as in "uint memory", has no effect.
    Case const cases[] = {
        {"uint", "uint256"},
        {"int", "int256"},
        {"int8", "int8"},
        {"identity", "identity"},
        {"byte", "bytes1"},
        {"bytes32", "bytes32"},
        {"bool", "bool"},
        {"fixed", "fixed128x18"},
        {"ufixed", "ufixed128x18"},
        {"ufixed8x80", "ufixed8x80"},
        {"string memory", "string memory"},
        {"bytes", "bytes storage pointer"},
        {"bytes memory", "bytes memory"},
        {"uint memory", "uint256"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(nameOf(Type::fromElementaryTypeName(c.text)), c.name);
    }
    auto string = std::dynamic_pointer_cast<ArrayType const>(Type::fromElementaryTypeName("string memory"));
    // Fatal, as the cast gives null for anything but an array and the lines below dereference it.
    ASSERT_TRUE(string);
    EXPECT_TRUE(string->isPointer());
    EXPECT_TRUE(string->isString());
    // Compares addresses: asking for the same name twice has to return one shared object.
    EXPECT_EQ(Type::fromElementaryTypeName("uint8"), Type::fromElementaryTypeName("uint8"));
}

TEST(TypeBasics, constructionChecks)
{
    // Integer widths are multiples of 8 from 8 to 256, so 0, 7 and 264 each break the rule in a
    // different way.
    EXPECT_THROW(IntegerType(0), InternalCompilerError);
    EXPECT_THROW(IntegerType(7), InternalCompilerError);
    EXPECT_THROW(IntegerType(264), InternalCompilerError);
    // 160 is a multiple of 8 within the range, but is refused together with the Identity modifier.
    EXPECT_THROW(IntegerType(160, IntegerType::Modifier::Identity), InternalCompilerError);
    // 80 is the highest number of decimals: 81 throws here, and 80 is accepted further down.
    EXPECT_THROW(FixedPointType(8, 81), InternalCompilerError);
    EXPECT_THROW(FixedPointType(4, 1), InternalCompilerError);
    EXPECT_THROW(FixedBytesType(0), InternalCompilerError);
    EXPECT_THROW(FixedBytesType(33), InternalCompilerError);
    // The provider must refuse the same sizes as the constructors and not hand out a type for
    // them.
    EXPECT_THROW(TypeProvider::integer(12, IntegerType::Modifier::Signed), InternalCompilerError);
    EXPECT_THROW(TypeProvider::fixedBytes(40), InternalCompilerError);
    EXPECT_NO_THROW(FixedPointType(256, 80));
    EXPECT_EQ(functionKindText(FunctionKind::PropertyGetListCount), "property_get_list_count");
    EXPECT_EQ(functionKindText(FunctionKind::GasLeft), "gasleft");
    // A kind without a text has to throw rather than yield an empty or arbitrary string.
    EXPECT_THROW(functionKindText(static_cast<FunctionKind>(57)), InternalCompilerError);
}

TEST(TypeBasics, valueTypeNamesAndSizes)
{
    struct Case
    {
        char const* type;
        char const* richIdentifier;
        unsigned unpadded;
        unsigned storageBytes;
    };
    Case const cases[] = {
        {"uint256", "t_uint256", 32, 32},   {"int8", "t_int8", 1, 1},
        {"identity", "t_identity", 32, 32}, {"fixed128x18", "t_fixed128x18", 16, 16},
        {"ufixed8x1", "t_ufixed8x1", 1, 1}, {"bytes4", "t_bytes4", 4, 4},
        {"bool", "t_bool", 1, 1},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.type);
        TypePointer t = type(c.type);
        EXPECT_EQ(t->richIdentifier(), c.richIdentifier);
        EXPECT_EQ(t->calldataEncodedSize(false), c.unpadded);
        // Padding brings every one of these types to a full 32-byte word, whatever its own width.
        EXPECT_EQ(t->calldataEncodedSize(true), 32u);
        EXPECT_EQ(t->storageBytes(), c.storageBytes);
        EXPECT_TRUE(t->isValueType());
        // Same object, not just an equal type: these value types encode as themselves and appear
        // unchanged in interfaces.
        EXPECT_EQ(t->encodingType(), t);
        EXPECT_EQ(t->interfaceType(false), t);
    }
    FixedPointType fixed(8, 1, FixedPointType::Modifier::Signed);
    // Eight signed bits hold -128 to 127, and one decimal makes that -12.8 to 12.7. The integer
    // limits drop the fraction towards zero, hence 12 and -12.
    EXPECT_EQ(fixed.maxIntegerValue(), 12);
    EXPECT_EQ(fixed.minIntegerValue(), -12);
    // The integer type keeps the width and the sign and drops only the decimals.
    EXPECT_EQ(nameOf(fixed.asIntegerType()), "int8");
    EXPECT_EQ(nameOf(FixedPointType(64, 3).asIntegerType()), "uint64");
}

TEST(TypeBasics, identityMembers)
{
    TypePointer identity = type("identity");
    MemberList const& members = identity->members(nullptr);
    // The list is built once and kept by the type, so repeated calls return the same object.
    EXPECT_EQ(&members, &identity->members(nullptr));
    struct Expected
    {
        char const* name;
        // Empty for a member that is not a function, such as "balance".
        std::optional<FunctionType::Kind> kind;
        char const* text;
    };
    Expected const expected[] = {
        {"balance", std::nullopt, "uint256"},
        {"call", FunctionType::Kind::BareCall, "function () payable returns (bool)"},
        {"callcode", FunctionType::Kind::BareCallCode, "function () payable returns (bool)"},
        {"delegatecall", FunctionType::Kind::BareDelegateCall, "function () returns (bool)"},
        {"send", FunctionType::Kind::Send, "function (uint256) returns (bool)"},
        {"transfer", FunctionType::Kind::Transfer, "function (uint256)"},
    };
    // Fatal, because the loop indexes `expected` by the member's position and would run past its
    // end if there were more members. The order of the table matters for the same reason.
    ASSERT_EQ(members.size(), std::size(expected));
    size_t i = 0;
    for (auto const& member : members)
    {
        SCOPED_TRACE(member.name);
        EXPECT_EQ(member.name, expected[i].name);
        EXPECT_EQ(member.declaration, nullptr);
        EXPECT_EQ(member.type->toString(), expected[i].text);
        auto function = std::dynamic_pointer_cast<FunctionType const>(member.type);
        EXPECT_EQ(function ? std::optional(function->kind()) : std::nullopt, expected[i].kind);
        if (function)
        {
            // Index 0 is "balance", which is no function and never gets here, so this is true for
            // the three call variants and false for "send" and "transfer".
            EXPECT_EQ(function->takesArbitraryParameters(), i <= 3);
        }
        ++i;
    }
    EXPECT_EQ(type("uint256")->members(nullptr).size(), 0u);
    EXPECT_EQ(nameOf(type("bytes4")->memberType("length")), "uint8");
}

TEST(TypeBasics, literalValues)
{
    // 64 hex digits, 32 bytes, in mixed case.
    std::string const digits = "aBcDeF0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789";
    Literal identityLiteral(SourceLocation(), Token::Number, std::make_shared<ASTString>("0x" + digits));
    EXPECT_EQ(type("identity")->literalValue(&identityLiteral), u256("0x" + digits));
    // The receiving type decides what a literal may be: the text accepted as an identity above is
    // refused by uint256, and identity in turn refuses the decimal 12.
    EXPECT_THROW(type("uint256")->literalValue(&identityLiteral), InternalCompilerError);
    EXPECT_THROW(type("identity")->literalValue(nullptr), InternalCompilerError);
    Literal decimal(SourceLocation(), Token::Number, std::make_shared<ASTString>("12"));
    EXPECT_THROW(type("identity")->literalValue(&decimal), InternalCompilerError);

    Literal trueLiteral(SourceLocation(), Token::TrueLiteral, std::make_shared<ASTString>("true"));
    Literal falseLiteral(SourceLocation(), Token::FalseLiteral, std::make_shared<ASTString>("false"));
    EXPECT_EQ(Type::forLiteral(trueLiteral)->literalValue(&trueLiteral), 1);
    EXPECT_EQ(Type::forLiteral(falseLiteral)->literalValue(&falseLiteral), 0);
    EXPECT_THROW(type("bool")->literalValue(&decimal), InternalCompilerError);
    EXPECT_THROW(type("bool")->literalValue(nullptr), InternalCompilerError);
    EXPECT_THROW(type("bytes4")->literalValue(&decimal), InternalCompilerError);
    EXPECT_THROW(type("s:a")->literalValue(nullptr), InternalCompilerError);

    Literal string(SourceLocation(), Token::StringLiteral, std::make_shared<ASTString>("abc"));
    EXPECT_EQ(nameOf(Type::forLiteral(string)), "literal_string \"abc\"");
    Literal identifier(SourceLocation(), Token::Identifier, std::make_shared<ASTString>("x"));
    // A token that is no literal gives null instead of an exception, so callers have to check the
    // result.
    EXPECT_EQ(Type::forLiteral(identifier), nullptr);
}

TEST(TypeBasics, stringLiterals)
{
    // The text itself does not appear in the identifier; a fixed run of 64 hex digits stands in
    // for it.
    EXPECT_EQ(type("s:abc")->richIdentifier(),
              "t_stringliteral_4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
    // The literal is split because a hex escape takes in all hex digits that follow, and "c" is
    // one. The byte 0xff cannot occur in UTF-8, and its position is counted from 0 after "a" and
    // "b".
    EXPECT_EQ(type("s:ab\xff"
                   "c")
                  ->toString(),
              "literal_string (contains invalid UTF-8 sequence at position 2)");
    // Each call of `type` creates a new object here, so the types are dereferenced to compare
    // their texts instead of their addresses.
    EXPECT_TRUE(*type("s:abc") == *type("s:abc"));
    EXPECT_FALSE(*type("s:abc") == *type("s:abd"));
    EXPECT_EQ(nameOf(type("s:abc")->mobileType()), "string memory");
    EXPECT_EQ(type("s:abc")->sizeOnStack(), 0u);
    EXPECT_FALSE(type("s:abc")->canBeStored());
}

TEST(TypeBasics, identifierLists)
{
    EXPECT_EQ(identifierList(TypePointers{}), "()");
    // A missing type keeps its place between the commas, so lists that differ only in a gap get
    // different identifiers.
    EXPECT_EQ(identifierList(TypePointers{type("uint8"), nullptr, type("bool")}), "(t_uint8,,t_bool)");
    EXPECT_EQ(identifierList(type("identity")), "(t_identity)");
    EXPECT_EQ(identifierList(type("uint8"), type("bytes2")), "(t_uint8,t_bytes2)");
    EXPECT_EQ(richIdentifierOf(nullptr), "");
}
