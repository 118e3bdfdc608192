/*
 * These tests compare the scanner's token stream with hand-written tables and check its positions,
 * rewinding and behaviour on random bytes. The main test walks a table of sources and, at each
 * step, checks the current token, then the peeked one, then advances. Ranges are half-open byte
 * offsets into the source, so the tables also fix which characters each token takes in.
 * Construction or a reset makes the first token current, and the end token repeats once it is
 * reached.
 */
#include <libsource/Scanner.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace dev::corvel
{
namespace
{

// What the scanner must report while one token is current. The members with defaults come last so
// that a row can stop early; what is left out is still compared. {T::EOS, 0, 0} thus demands an
// empty literal, no comment and the sizes {0, 0}.
struct Expected
{
    Token::Value token;
    int start;
    int end;
    // The text of words, numbers and strings, with string escapes resolved. Illegal tokens in the
    // table have none, so half-read text is dropped, except in the row hex '00', where the word
    // hex is still reported.
    std::string literal = {};
    // The documentation text that rides on this token. For "/// a\n/// b\nx" it is "a\n b": the
    // blank after the first slashes is dropped, the one after the second is kept. In a block
    // comment the star and one blank at the start of a line are dropped, but a blank before the
    // closing star on the same line stays, as in "x ".
    std::string comment = {};
    // The numbers inside a sized type name: {128, 18} for fixed128x18 and {256, 0} for uint256. A
    // word such as uint7 is no type, so it comes out as an identifier with {0, 0}.
    std::pair<unsigned, unsigned> sizes = {0, 0};
};

// One source text with its complete token stream. Illegal input does not end the stream: the row
// goes on with whatever the rest of the text gives. "'\x4' x" is illegal from 0 to 3, then gives
// the number 4, and then the closing quote opens a new string that runs unterminated from 4 to 7.
struct ScanCase
{
    // A string object and not a character pointer, because one row contains a zero byte and passes
    // its length of 7 explicitly.
    std::string source;
    std::vector<Expected> tokens; ///< Up to and including the first `EOS`.
};

using T = Token;

// clang-format off
std::vector<ScanCase> const c_cases{
    {"", {{T::EOS, 0, 0}}},
    {"a\r\n\tb ", {{T::Identifier, 0, 1, "a"}, {T::Identifier, 4, 5, "b"}, {T::EOS, 6, 6}}},
    {"contract returns", {{T::Contract, 0, 8, "contract"}, {T::Returns, 9, 16, "returns"}, {T::EOS, 16, 16}}},

    // Comments; a documentation comment rides on the token after it.
    {"a/**/b", {{T::Identifier, 0, 1, "a"}, {T::Identifier, 5, 6, "b"}, {T::EOS, 6, 6}}},
    {"/** x */ a", {{T::Identifier, 9, 10, "a", "x "}, {T::EOS, 10, 10}}},
    {"/**\n * one\n * two\n */ f", {{T::Identifier, 22, 23, "f", "one\ntwo"}, {T::EOS, 23, 23}}},
    {"/// a\n/// b\nx", {{T::Identifier, 12, 13, "x", "a\n b"}, {T::EOS, 13, 13}}},
    {"/// a\n\n/// b\nx", {{T::Identifier, 13, 14, "x", "a\n b"}, {T::EOS, 14, 14}}},
    {"/// first\n/* plain */\n/** second */ x", {{T::Identifier, 36, 37, "x", "second "}, {T::EOS, 37, 37}}},
    {"// line\n/* block */ x // end", {{T::Identifier, 20, 21, "x"}, {T::EOS, 28, 28}}},
    {"a //", {{T::Identifier, 0, 1, "a"}, {T::EOS, 4, 4}}},
    {"a /*", {{T::Identifier, 0, 1, "a"}, {T::EOS, 4, 4}}},
    {"a /* x", {{T::Identifier, 0, 1, "a"}, {T::Illegal, 2, 6}, {T::EOS, 6, 6}}},
    {"/*/ x", {{T::Illegal, 0, 5}, {T::EOS, 5, 5}}},
    {"a/=b/c", {{T::Identifier, 0, 1, "a"}, {T::AssignDiv, 1, 3}, {T::Identifier, 3, 4, "b"}, {T::Div, 4, 5},
                {T::Identifier, 5, 6, "c"}, {T::EOS, 6, 6}}},
    // An empty `///` line ends at its own line feed: the code after it stays code.
    {"/// a\n///\n/// b\nx", {{T::Identifier, 16, 17, "x", "a\n\n b"}, {T::EOS, 17, 17}}},
    {"/// note\n///\nrequire(ok);", {{T::Identifier, 13, 20, "require", "note\n"}, {T::LParen, 20, 21},
                                      {T::Identifier, 21, 23, "ok"}, {T::RParen, 23, 24}, {T::Semicolon, 24, 25},
                                      {T::EOS, 25, 25}}},
    // An unterminated documentation comment is illegal up to the end instead of hiding the rest.
    {"contract A {} /** x \ncontract B {}", {{T::Contract, 0, 8, "contract"}, {T::Identifier, 9, 10, "A"},
                                              {T::LBrace, 11, 12}, {T::RBrace, 12, 13}, {T::Illegal, 14, 34},
                                              {T::EOS, 34, 34}}},
    {"/**", {{T::Illegal, 0, 3}, {T::EOS, 3, 3}}},
    // Only `/**/` is empty; `/** /` opens a documentation comment.
    {"/** / x = 1; /* */ y", {{T::Identifier, 19, 20, "y", "/ x = 1; /* "}, {T::EOS, 20, 20}}},
    // After a line's leading star only a blank is layout.
    {"/**\n *@param x y\n */ f", {{T::Identifier, 21, 22, "f", "@param x y"}, {T::EOS, 22, 22}}},
    {"/**\n\t* a\n\t*b\n*/ f", {{T::Identifier, 16, 17, "f", "a\nb"}, {T::EOS, 17, 17}}},

    // Strings and escapes.
    {"'a\\x41\\u00e9'", {{T::StringLiteral, 0, 13, "aA\xC3\xA9"}, {T::EOS, 13, 13}}},
    {"\"\\u0041\\u07ff\\uFFFF\"", {{T::StringLiteral, 0, 20, "A\xDF\xBF\xEF\xBF\xBF"}, {T::EOS, 20, 20}}},
    {"'\\q\\0\\\\\\'\"'", {{T::StringLiteral, 0, 11, "q0\\'\""}, {T::EOS, 11, 11}}},
    {"'\\b\\f\\n\\r\\t\\v'", {{T::StringLiteral, 0, 14, "\b\f\n\r\t\v"}, {T::EOS, 14, 14}}},
    {"'a\\\nb'", {{T::StringLiteral, 0, 6, "ab"}, {T::EOS, 6, 6}}},
    {"'ab\n", {{T::Illegal, 0, 3}, {T::EOS, 4, 4}}},
    {"'ab", {{T::Illegal, 0, 3}, {T::EOS, 3, 3}}},
    {"'\\x4' x", {{T::Illegal, 0, 3}, {T::Number, 3, 4, "4"}, {T::Illegal, 4, 7}, {T::EOS, 7, 7}}},
    {"'\\u12x'", {{T::Illegal, 0, 3}, {T::Illegal, 3, 5}, {T::Identifier, 5, 6, "x"}, {T::Illegal, 6, 7},
                  {T::EOS, 7, 7}}},
    {"'\\", {{T::Illegal, 0, 2}, {T::EOS, 2, 2}}},

    // Hex strings.
    {"hex'0aFF'", {{T::StringLiteral, 0, 9, "\x0A\xFF"}, {T::EOS, 9, 9}}},
    {"hex\"\"", {{T::StringLiteral, 0, 5, ""}, {T::EOS, 5, 5}}},
    {"hex'0'", {{T::Illegal, 0, 4}, {T::Number, 4, 5, "0"}, {T::Illegal, 5, 6}, {T::EOS, 6, 6}}},
    {"hex'0 a'", {{T::Illegal, 0, 4}, {T::Number, 4, 5, "0"}, {T::Identifier, 6, 7, "a"}, {T::Illegal, 7, 8},
                  {T::EOS, 8, 8}}},
    {"hex '00'", {{T::Illegal, 0, 3, "hex"}, {T::StringLiteral, 4, 8, "00"}, {T::EOS, 8, 8}}},

    // Numbers: the literal is the text as written.
    {"0 0.5 0e1 0X1f .5 1. 1.e5 1.5e-3 2E+10", {{T::Number, 0, 1, "0"}, {T::Number, 2, 5, "0.5"}, {T::Number, 6, 9, "0e1"},
                                              {T::Number, 10, 14, "0X1f"}, {T::Number, 15, 17, ".5"},
                                              {T::Number, 18, 20, "1."}, {T::Number, 21, 25, "1.e5"},
                                              {T::Number, 26, 32, "1.5e-3"}, {T::Number, 33, 38, "2E+10"},
                                              {T::EOS, 38, 38}}},
    // Exponents are decimal, with an optional sign and leading zeros.
    {"1e010 1e08 1e+5", {{T::Number, 0, 5, "1e010"}, {T::Number, 6, 10, "1e08"}, {T::Number, 11, 15, "1e+5"},
                         {T::EOS, 15, 15}}},
    {"1..2", {{T::Number, 0, 2, "1."}, {T::Number, 2, 4, ".2"}, {T::EOS, 4, 4}}},
    {"a.b", {{T::Identifier, 0, 1, "a"}, {T::Period, 1, 2}, {T::Identifier, 2, 3, "b"}, {T::EOS, 3, 3}}},
    {"0x", {{T::Illegal, 0, 2}, {T::EOS, 2, 2}}},
    {"01", {{T::Illegal, 0, 1}, {T::Number, 1, 2, "1"}, {T::EOS, 2, 2}}},
    {"00", {{T::Illegal, 0, 1}, {T::Number, 1, 2, "0"}, {T::EOS, 2, 2}}},
    {"1e;", {{T::Illegal, 0, 2}, {T::Semicolon, 2, 3}, {T::EOS, 3, 3}}},
    {"1e+", {{T::Illegal, 0, 3}, {T::EOS, 3, 3}}},
    {"5x", {{T::Illegal, 0, 1}, {T::Identifier, 1, 2, "x"}, {T::EOS, 2, 2}}},
    {"0x12g", {{T::Illegal, 0, 4}, {T::Identifier, 4, 5, "g"}, {T::EOS, 5, 5}}},
    {"2e5x", {{T::Illegal, 0, 3}, {T::Identifier, 3, 4, "x"}, {T::EOS, 4, 4}}},
    {"-1", {{T::Sub, 0, 1}, {T::Number, 1, 2, "1"}, {T::EOS, 2, 2}}},

    // Operators, longest match.
    {">>>=**==>", {{T::AssignShr, 0, 4}, {T::Exp, 4, 6}, {T::Equal, 6, 8}, {T::GreaterThan, 8, 9}, {T::EOS, 9, 9}}},
    {"**= =>", {{T::Exp, 0, 2}, {T::Assign, 2, 3}, {T::Arrow, 4, 6}, {T::EOS, 6, 6}}},
    {"<<= << <= < >>= >> >>> >= >", {{T::AssignShl, 0, 3}, {T::SHL, 4, 6}, {T::LessThanOrEqual, 7, 9},
                                    {T::LessThan, 10, 11}, {T::AssignSar, 12, 15}, {T::SAR, 16, 18},
                                    {T::SHR, 19, 22}, {T::GreaterThanOrEqual, 23, 25}, {T::GreaterThan, 26, 27},
                                    {T::EOS, 27, 27}}},
    {"&& &= & || |= | != ! ^= ^ %= %", {{T::And, 0, 2}, {T::AssignBitAnd, 3, 5}, {T::BitAnd, 6, 7}, {T::Or, 8, 10},
                                        {T::AssignBitOr, 11, 13}, {T::BitOr, 14, 15}, {T::NotEqual, 16, 18},
                                        {T::Not, 19, 20}, {T::AssignBitXor, 21, 23}, {T::BitXor, 24, 25},
                                        {T::AssignMod, 26, 28}, {T::Mod, 29, 30}, {T::EOS, 30, 30}}},
    {"++--+=-=*=+-*", {{T::Inc, 0, 2}, {T::Dec, 2, 4}, {T::AssignAdd, 4, 6}, {T::AssignSub, 6, 8},
                      {T::AssignMul, 8, 10}, {T::Add, 10, 11}, {T::Sub, 11, 12}, {T::Mul, 12, 13}, {T::EOS, 13, 13}}},
    {"()[]{}:;,?~", {{T::LParen, 0, 1}, {T::RParen, 1, 2}, {T::LBrack, 2, 3}, {T::RBrack, 3, 4}, {T::LBrace, 4, 5},
                     {T::RBrace, 5, 6}, {T::Colon, 6, 7}, {T::Semicolon, 7, 8}, {T::Comma, 8, 9},
                     {T::Conditional, 9, 10}, {T::BitNot, 10, 11}, {T::EOS, 11, 11}}},

    // Elementary type names carry their sizes.
    {"uint256 uint7 bytes32 fixed128x18 ufixed8x0 int identity", {
        {T::UIntM, 0, 7, "uint256", "", {256, 0}}, {T::Identifier, 8, 13, "uint7"},
        {T::BytesM, 14, 21, "bytes32", "", {32, 0}}, {T::FixedMxN, 22, 33, "fixed128x18", "", {128, 18}},
        {T::UFixedMxN, 34, 43, "ufixed8x0", "", {8, 0}}, {T::Int, 44, 47, "int"}, {T::Identity, 48, 56, "identity"},
        {T::EOS, 56, 56}}},
    {"$_a1 _", {{T::Identifier, 0, 4, "$_a1"}, {T::Identifier, 5, 6, "_"}, {T::EOS, 6, 6}}},

    // Characters that start no token; a byte-order mark is three of them.
    {std::string("a@#`\\\0b", 7), {{T::Identifier, 0, 1, "a"}, {T::Illegal, 1, 2}, {T::Illegal, 2, 3},
                                   {T::Illegal, 3, 4}, {T::Illegal, 4, 5}, {T::Illegal, 5, 6},
                                   {T::Identifier, 6, 7, "b"}, {T::EOS, 7, 7}}},
    {"\xEF\xBB\xBFx", {{T::Illegal, 0, 1}, {T::Illegal, 1, 2}, {T::Illegal, 2, 3}, {T::Identifier, 3, 4, "x"},
                       {T::EOS, 4, 4}}},
};
// clang-format on

TEST(Scanner, tokenSequences)
{
    for (ScanCase const& testCase : c_cases)
    {
        // This trace and the one inside the loop stay active until their blocks end, so a failing
        // check also prints the source and the index of the token.
        SCOPED_TRACE("source: " + testCase.source);
        // The first token is current as soon as the scanner exists, so the loop compares before it
        // calls next().
        Scanner scanner(CharStream(testCase.source), "s.cvl");
        for (size_t i = 0; i < testCase.tokens.size(); ++i)
        {
            Expected const& expected = testCase.tokens[i];
            SCOPED_TRACE("token " + std::to_string(i));
            // Names are compared so that a mismatch prints readable text. The check is an ASSERT
            // because after one wrong token the remaining entries would no longer line up with the
            // stream.
            ASSERT_EQ(Token::name(scanner.currentToken()), std::string(Token::name(expected.token)));
            EXPECT_EQ(scanner.currentLocation().start, expected.start);
            EXPECT_EQ(scanner.currentLocation().end, expected.end);
            EXPECT_EQ(scanner.currentLiteral(), expected.literal);
            EXPECT_EQ(scanner.currentCommentLiteral(), expected.comment);
            EXPECT_EQ(scanner.currentTokenInfo(), expected.sizes);
            // The last entry of a row has no successor to compare a peek with.
            if (i + 1 < testCase.tokens.size())
            {
                // The peek must leave the current token in place. If it moved the scanner, the
                // next() below would skip an entry and the following round would fail.
                EXPECT_EQ(scanner.peekNextToken(), testCase.tokens[i + 1].token);
            }
            // This also runs after the row's last entry, so the checks behind the loop see what
            // the scanner gives when it is asked to go on past the end.
            scanner.next();
        }
        // The end repeats, empty and at the end of the text.
        EXPECT_EQ(scanner.currentToken(), Token::EOS);
        EXPECT_EQ(scanner.currentLocation().start, int(testCase.source.size()));
        EXPECT_EQ(scanner.currentLocation().end, int(testCase.source.size()));
    }
}

TEST(Scanner, onlyTheLastDocumentationCommentBeforeATokenSurvives)
{
    // Two comments stand before `a`. The block comment replaces the line comment, in contrast to
    // consecutive /// lines, whose texts are joined.
    Scanner scanner(CharStream("/// one\n/** two */ a /** three */ b c"), "s.cvl");
    EXPECT_EQ(scanner.currentCommentLiteral(), "two ");
    scanner.next();
    EXPECT_EQ(scanner.currentCommentLiteral(), "three ");
    scanner.next();
    EXPECT_EQ(scanner.currentLiteral(), "c");
    // The text does not carry over: `c` has no comment of its own, so "three " must be gone.
    EXPECT_EQ(scanner.currentCommentLiteral(), "");
}

TEST(Scanner, resetRewindsAndKeepsTheName)
{
    Scanner scanner(CharStream("uint8 x"), "a.cvl");
    // Two steps pass uint8 and x and reach the end, so the rewind is tried from a scanner with
    // nothing left to read.
    scanner.next();
    scanner.next();
    EXPECT_EQ(scanner.currentToken(), Token::EOS);
    scanner.reset();
    EXPECT_EQ(scanner.currentToken(), Token::UIntM);
    // The name is put together from the token and its size 8, which shows that the sizes are set
    // again after the rewind and not just the token.
    EXPECT_EQ(scanner.currentElementaryTypeNameToken().toString(), "uint8");
    // The lookahead has to be refilled as well, or this peek would still see the end token from
    // before the reset.
    EXPECT_EQ(scanner.peekNextToken(), Token::Identifier);
    ASSERT_TRUE(scanner.sourceName());
    EXPECT_EQ(*scanner.sourceName(), "a.cvl");
    // Locations from the scanner carry offsets only.
    EXPECT_FALSE(scanner.currentLocation().sourceName);

    // This form replaces text and name together, and the first token of the new text is current at
    // once, without a call to next().
    scanner.reset(CharStream("b"), "b.cvl");
    EXPECT_EQ(scanner.currentLiteral(), "b");
    EXPECT_EQ(*scanner.sourceName(), "b.cvl");
    EXPECT_EQ(scanner.source(), "b");
}

TEST(Scanner, lineAndColumn)
{
    // In this text ab is at 0 and 1 with its line feed at 2, cd at 3 and 4 with its feed at 5, the
    // feed of the empty line is at 6, and ef is at 7 and 8. Lines and columns are both counted
    // from 0.
    Scanner scanner(CharStream("ab\ncd\n\nef"), "s.cvl");
    using LC = std::tuple<int, int>;
    EXPECT_EQ(scanner.translatePositionToLineColumn(0), LC(0, 0));
    EXPECT_EQ(scanner.translatePositionToLineColumn(2), LC(0, 2)); // the line feed ends line 0
    EXPECT_EQ(scanner.translatePositionToLineColumn(3), LC(1, 0));
    EXPECT_EQ(scanner.translatePositionToLineColumn(6), LC(2, 0));
    EXPECT_EQ(scanner.translatePositionToLineColumn(8), LC(3, 1));
    EXPECT_EQ(scanner.translatePositionToLineColumn(1000), LC(3, 2));
    // Offset 2 is the line feed, which belongs to the line it ends. The returned line leaves the
    // feed out.
    EXPECT_EQ(scanner.lineAtPosition(2), "ab");
    EXPECT_EQ(scanner.lineAtPosition(3), "cd");
    // Offset 6 is the feed of the empty line. Looking backwards for the start of the line must
    // stop behind the feed at 5, or cd would come back instead.
    EXPECT_EQ(scanner.lineAtPosition(6), "");
    EXPECT_EQ(scanner.lineAtPosition(1000), "ef");

    // At offset 0 the first line is shown, also when it is empty.
    Scanner leadingBlank(CharStream("\nx"), "s.cvl");
    EXPECT_EQ(leadingBlank.lineAtPosition(0), "");
    EXPECT_EQ(leadingBlank.lineAtPosition(1), "x");
}

TEST(Scanner, anyBytesGiveTokensInsideTheText)
{
    // Every token but the end consumes text, so the number of tokens bounds the work.
    std::mt19937 random(7);
    // Pieces that open or break comments, strings, escapes, numbers and hex literals, so that
    // random texts reach those paths often. The blank after \xff has to stay: a hex escape takes
    // in the hex digits that follow it, and the 9 would become part of it.
    static char const c_alphabet[] = "/*'\"\\\nx0e.+-hex\0\x80\xff 9uint8";
    // The length is given because the array holds a zero byte, at which construction from a plain
    // pointer would stop. The 1 subtracted is the terminator.
    std::string const alphabet(c_alphabet, sizeof(c_alphabet) - 1);
    // The generator starts from a fixed seed, so each run tries the same 2000 texts and a failure
    // can be repeated.
    for (int round = 0; round < 2000; ++round)
    {
        // Lengths run from 0 to 39. An empty text starts at the end token and skips the token
        // loop.
        std::string source(random() % 40, ' ');
        // About one character in four is an arbitrary byte, the others come from the alphabet.
        // Every position is overwritten, so the blanks above serve as length only.
        for (char& c : source)
            c = random() % 4 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        Scanner scanner(CharStream(source), "s.cvl");
        size_t count = 0;
        int previousEnd = 0;
        while (scanner.currentToken() != Token::EOS)
        {
            // Ends the test if the scanner hands out tokens without moving on, where the loop
            // would otherwise not finish. The count is raised before it is compared, so a text of
            // 3 bytes may give at most 3 tokens.
            ASSERT_LE(++count, source.size()) << source;
            // Equality is allowed because tokens may touch, as 5 and x do in 5x. A start before
            // the previous end would mean that tokens overlap or that the scanner went backwards.
            ASSERT_LE(previousEnd, scanner.currentLocation().start) << source;
            // Strictly less, since a token other than the end must hold at least one byte. The
            // limit on the count above depends on this.
            ASSERT_LT(scanner.currentLocation().start, scanner.currentLocation().end) << source;
            previousEnd = scanner.currentLocation().end;
            scanner.next();
        }
        ASSERT_LE(scanner.currentLocation().end, int(source.size())) << source;
    }
}

} // namespace
} // namespace dev::corvel
