/*
 * These tests fix how words become tokens and what the token table says about each of them: text,
 * name, precedence and group. Several of them walk ranges of the token enumeration, so they depend
 * on its order as the predicates under test do, and a token inserted at the wrong place shows up
 * here. The last test covers the type-name token, which combines a token with its sizes and
 * refuses combinations that name no type. Bad arguments are expected to raise an internal compiler
 * error.
 */
#include <libsource/Token.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

namespace dev::corvel
{
namespace
{

using T = Token;

// A word with the classification expected for it. A word that looks like a sized type but has a
// bad size is no error; it falls back to an identifier with both sizes 0.
struct WordCase
{
    std::string word;
    Token::Value token;
    // First size, in bits for integers and fixed-point types, where the table accepts multiples of
    // 8 up to 256, and in bytes for bytesM, from 1 to 32. Leading zeros are accepted: int08 gives
    // 8. The row uint3000000000 has a number too large for a signed 32-bit integer, so reading it
    // must fail without wrapping to some accepted size.
    unsigned m;
    // Second size, used by the fixed-point types alone and at most 80: fixed8x80 is a type and
    // fixed8x81 an identifier. A valid second size of 0, as in ufixed8x0, looks the same here as
    // having none.
    unsigned n;
};

// clang-format off
WordCase const c_words[]{
    {"uint256", T::UIntM, 256, 0}, {"int8", T::IntM, 8, 0}, {"int08", T::IntM, 8, 0}, {"uint8", T::UIntM, 8, 0},
    {"uint0", T::Identifier, 0, 0}, {"uint7", T::Identifier, 0, 0}, {"int264", T::Identifier, 0, 0},
    {"bytes0", T::Identifier, 0, 0}, {"bytes33", T::Identifier, 0, 0}, {"bytes32", T::BytesM, 32, 0},
    {"bytes1", T::BytesM, 1, 0}, {"bytes1x", T::Identifier, 0, 0},
    {"fixed128x18", T::FixedMxN, 128, 18}, {"ufixed8x0", T::UFixedMxN, 8, 0}, {"fixed8x80", T::FixedMxN, 8, 80},
    {"fixed8x81", T::Identifier, 0, 0}, {"fixed128x", T::Identifier, 0, 0}, {"fixed128X18", T::Identifier, 0, 0},
    {"fixed0x8", T::Identifier, 0, 0}, {"fixed12x8", T::Identifier, 0, 0}, {"fixed264x8", T::Identifier, 0, 0},
    {"fixed128x1a", T::Identifier, 0, 0}, {"fixed128", T::Identifier, 0, 0},
    {"uint3000000000", T::Identifier, 0, 0}, {"uint256abc", T::Identifier, 0, 0}, {"abc1", T::Identifier, 0, 0},
    {"byte1", T::Identifier, 0, 0}, {"string8", T::Identifier, 0, 0}, {"bool8", T::Identifier, 0, 0},
    {"identity1", T::Identifier, 0, 0},
    {"int", T::Int, 0, 0}, {"identity", T::Identity, 0, 0}, {"fixed", T::Fixed, 0, 0}, {"intM", T::Identifier, 0, 0},
    {"null", T::NullLiteral, 0, 0}, {"Contract", T::Identifier, 0, 0}, {"true", T::TrueLiteral, 0, 0},
    {"quarn", T::SubQuarn, 0, 0}, {"years", T::SubYear, 0, 0}, {"typeof", T::TypeOf, 0, 0},
    {"ILLEGAL", T::Identifier, 0, 0}, {"EOS", T::Identifier, 0, 0},
};
// clang-format on

TEST(Token, classifiesWords)
{
    // Token and sizes are compared together as one tuple, so a rejected word that still leaves a
    // size behind fails as well.
    for (WordCase const& c : c_words)
        EXPECT_EQ(Token::fromIdentifierOrKeyword(c.word), std::make_tuple(c.token, c.m, c.n)) << c.word;
}

TEST(Token, keywordsAreExactlyTheKeywordGroups)
{
    int keywords = 0;
    for (int i = 0; i < Token::NUM_TOKENS; ++i)
    {
        auto const token = static_cast<Token::Value>(i);
        char const* text = Token::toString(token);
        // A token counts as a keyword if its text, looked up by name, leads back to it. Tokens
        // without fixed text give a null pointer, which has to be ruled out before the lookup.
        // Operators do have text, but the lookup must not return them.
        bool const isKeyword = text && Token::keywordByName(text) == token;
        // The groups written as a range of the enumeration, two single literals and the reserved
        // words. A keyword placed outside them, or another token placed inside, makes the two
        // answers differ.
        bool const inKeywordGroup = (T::Delete <= token && token <= T::UFixed) || token == T::TrueLiteral ||
                                    token == T::FalseLiteral || Token::isReservedKeyword(token);
        EXPECT_EQ(isKeyword, inKeywordGroup) << Token::name(token);
        keywords += isKeyword;
    }
    // The comparison above would also hold if a keyword were missing from the enumeration
    // altogether; the total catches that. It has to be changed together with the keyword list.
    EXPECT_EQ(keywords, 80);
}

TEST(Token, namesTextsAndPrecedences)
{
    // Tokens whose text varies have no fixed text, and friendlyName falls back to the token's name
    // for them. For an operator such as AssignShr it gives the text instead.
    EXPECT_EQ(Token::toString(T::Number), nullptr);
    EXPECT_EQ(Token::friendlyName(T::Number), "Number");
    EXPECT_EQ(Token::friendlyName(T::Identifier), "Identifier");
    EXPECT_EQ(Token::friendlyName(T::Illegal), "ILLEGAL");
    EXPECT_EQ(Token::friendlyName(T::AssignShr), ">>>=");
    // These functions return character pointers, so the string form of the check is needed to
    // compare the text and not the addresses.
    EXPECT_STREQ(Token::name(T::UFixedMxN), "UFixedMxN");
    EXPECT_STREQ(Token::toString(T::SubPim), "pim");
    for (Token::Value t : {T::TypesEnd, T::Number, T::StringLiteral, T::CommentLiteral, T::Identifier, T::Whitespace})
        EXPECT_EQ(Token::toString(t), nullptr) << Token::name(t);

    // A higher number binds more tightly, from the comma at 1 to the power operator at 14. One
    // token is picked from most levels, often the last of its group, where a wrong range end would
    // show.
    EXPECT_EQ(Token::precedence(T::Comma), 1);
    EXPECT_EQ(Token::precedence(T::AssignMod), 2);
    EXPECT_EQ(Token::precedence(T::Conditional), 3);
    EXPECT_EQ(Token::precedence(T::Or), 4);
    EXPECT_EQ(Token::precedence(T::NotEqual), 6);
    EXPECT_EQ(Token::precedence(T::GreaterThanOrEqual), 7);
    EXPECT_EQ(Token::precedence(T::BitAnd), 10);
    EXPECT_EQ(Token::precedence(T::SHR), 11);
    EXPECT_EQ(Token::precedence(T::Sub), 12);
    EXPECT_EQ(Token::precedence(T::Mod), 13);
    EXPECT_EQ(Token::precedence(T::Exp), 14);
    // 0 means that the token is not an operator between two operands.
    EXPECT_EQ(Token::precedence(T::Not), 0);
    EXPECT_EQ(Token::precedence(T::Arrow), 0);

    // NUM_TOKENS is one past the last token and so the first value outside the table; the lookups
    // must refuse it instead of reading beyond the end.
    EXPECT_THROW(Token::name(T::NUM_TOKENS), InternalCompilerError);
    EXPECT_THROW(Token::toString(static_cast<Token::Value>(200)), InternalCompilerError);
}

TEST(Token, compoundAssignmentsMapToTheirOperators)
{
    // "x op= y" is "x = x op y": the operator's text is the assignment's without its '='.
    for (int i = T::AssignBitOr; i <= T::AssignMod; ++i)
    {
        // The loop relies on the compound assignments being consecutive in the enumeration, from
        // AssignBitOr to AssignMod.
        auto const assignment = static_cast<Token::Value>(i);
        std::string const text = Token::toString(assignment);
        // For ">>>=" the first three characters remain, and the mapped operator's text must be
        // ">>>". The right side is a string object, so characters are compared and not pointers.
        EXPECT_EQ(Token::toString(Token::AssignmentToBinaryOp(assignment)), text.substr(0, text.size() - 1));
    }
    EXPECT_EQ(Token::AssignmentToBinaryOp(T::AssignShr), T::SHR);
    // The plain assignment lies just outside the range and has no operator to map to, so it is
    // refused like a token that is no assignment.
    EXPECT_THROW(Token::AssignmentToBinaryOp(T::Assign), InternalCompilerError);
    EXPECT_THROW(Token::AssignmentToBinaryOp(T::Add), InternalCompilerError);
}

TEST(Token, predicatesCoverTheirGroups)
{
    EXPECT_TRUE(Token::isElementaryTypeName(T::Identity));
    EXPECT_TRUE(Token::isElementaryTypeName(T::UFixedMxN));
    // TypesEnd closes the range of type names and is not itself a type.
    EXPECT_FALSE(Token::isElementaryTypeName(T::TypesEnd));
    EXPECT_TRUE(Token::isUnaryOp(T::Delete));
    EXPECT_TRUE(Token::isUnaryOp(T::Sub));
    EXPECT_FALSE(Token::isUnaryOp(T::Mul));
    // The comma counts as a binary operator here, while == does not: comparisons form a group of
    // their own, so code that wants both has to ask both predicates.
    EXPECT_TRUE(Token::isBinaryOp(T::Comma));
    EXPECT_FALSE(Token::isBinaryOp(T::Equal));
    EXPECT_TRUE(Token::isCompareOp(T::Equal));
    EXPECT_TRUE(Token::isCommutativeOp(T::NotEqual));
    EXPECT_FALSE(Token::isCommutativeOp(T::Sub));
    EXPECT_TRUE(Token::isBitOp(T::BitNot));
    // Shifts are kept apart from the bit operators and have their own predicate.
    EXPECT_FALSE(Token::isBitOp(T::SHL));
    EXPECT_TRUE(Token::isBooleanOp(T::Not));
    EXPECT_TRUE(Token::isShiftOp(T::SAR));
    EXPECT_TRUE(Token::isArithmeticOp(T::Exp));
    EXPECT_FALSE(Token::isArithmeticOp(T::BitAnd));
    EXPECT_TRUE(Token::isVisibilitySpecifier(T::External));
    // External is a visibility for functions but not for variables, so the second predicate is
    // narrower than the first.
    EXPECT_FALSE(Token::isVariableVisibilitySpecifier(T::External));
    EXPECT_TRUE(Token::isStateMutabilitySpecifier(T::Constant));
    EXPECT_TRUE(Token::isLocationSpecifier(T::Storage));
    EXPECT_TRUE(Token::isQuarnSubdenomination(T::SubQuarn));
    EXPECT_FALSE(Token::isQuarnSubdenomination(T::SubSecond));
    EXPECT_TRUE(Token::isTimeSubdenomination(T::SubSecond));
    EXPECT_TRUE(Token::isReservedKeyword(T::Abstract));
    EXPECT_TRUE(Token::isReservedKeyword(T::TypeOf));
    // Illegal belongs to no keyword group and serves as a check beyond the end of the reserved
    // words.
    EXPECT_FALSE(Token::isReservedKeyword(T::Illegal));
}

TEST(ElementaryTypeNameToken, rendersAndChecksItsSizes)
{
    ElementaryTypeNameToken const fixed(T::UFixedMxN, 128, 18);
    EXPECT_EQ(fixed.toString(), "ufixed128x18");
    // With true the sizes are replaced by their letters, which gives one name for the whole
    // family.
    EXPECT_EQ(fixed.toString(true), "ufixedMxN");
    // A type without a size in its name prints none, even though its stored sizes are 0.
    EXPECT_EQ(ElementaryTypeNameToken(T::Int, 0, 0).toString(), "int");
    EXPECT_EQ(ElementaryTypeNameToken(T::BytesM, 32, 0).toString(), "bytes32");
    EXPECT_EQ(ElementaryTypeNameToken(T::IntM, 256, 0).toString(), "int256");
    EXPECT_EQ(fixed.firstNumber(), 128u);
    EXPECT_EQ(fixed.secondNumber(), 18u);

    // Builds a token and returns the message of the internal error, or a fixed text if none is
    // thrown, so each refused combination fits on one line below.
    auto const failure = [](Token::Value _token, unsigned _m, unsigned _n) -> std::string
    {
        try
        {
            ElementaryTypeNameToken(_token, _m, _n);
        }
        catch (InternalCompilerError const& _error)
        {
            return _error.what();
        }
        return "no failure";
    };
    // An identifier has no fixed text, so the message ends after the colon, while `if` is named.
    EXPECT_EQ(failure(T::Identifier, 0, 0), "Expected elementary type name: ");
    EXPECT_EQ(failure(T::If, 0, 0), "Expected elementary type name: if");
    EXPECT_EQ(failure(T::BytesM, 33, 0), "No elementary type bytes33.");
    EXPECT_EQ(failure(T::BytesM, 1, 1), "There should not be a second size argument to type bytesM.");
    // The message puts the number after the general name, which still ends in M; hence uintM7 and
    // not uint7.
    EXPECT_EQ(failure(T::UIntM, 7, 0), "No elementary type uintM7.");
    EXPECT_EQ(failure(T::IntM, 8, 1), "There should not be a second size argument to type intM.");
    // The first size, 128, is valid here, so the refusal comes from the second, which is one above
    // the limit of 80.
    EXPECT_EQ(failure(T::FixedMxN, 128, 81), "No elementary type fixedMxN128x81.");
    EXPECT_EQ(failure(T::UFixedMxN, 0, 0), "No elementary type ufixedMxN0x0.");
    // Sizes are checked only for the tokens that carry them in their name. For plain uint, 7 and 3
    // pass without a failure.
    EXPECT_EQ(failure(T::UInt, 7, 3), "no failure");
}

} // namespace
} // namespace dev::corvel
