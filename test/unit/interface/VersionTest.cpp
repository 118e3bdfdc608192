/*
 * Pins the compiler's version texts and their eight-byte form. The first test reads the built-in
 * constants, so it changes with each release, while the other two feed literal texts to
 * binaryVersion and check the bytes or the exception.
 */
#include <libcorvel/interface/Version.h>

#include <libcorvel/analysis/SemVerHandler.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <string>

using namespace std;

namespace dev::corvel::test
{

TEST(Version, ReleaseBuildWithFixedCommitTag)
{
    EXPECT_EQ(string(VersionNumber), "0.4.24");
    // A release: no pre-release part, so parsing gives no pre-release warning.
    EXPECT_FALSE(SemVerVersion(VersionString).isPrerelease());
    ASSERT_TRUE(VersionStringStrict.starts_with("0.4.24+commit."));
    // Eight characters follow the prefix, one for each hex digit of a four-byte commit.
    EXPECT_EQ(VersionStringStrict.size(), string("0.4.24+commit.").size() + 8);
    // The full form adds only the platform: "." and the operating system, then "." and the compiler.
    ASSERT_TRUE(VersionString.starts_with(VersionStringStrict + "."));
    EXPECT_NE(VersionString.find('.', VersionStringStrict.size() + 1), string::npos);

    // A zero byte, then major, minor and patch in one byte each, then the commit.
    bytes const binary = binaryVersion();
    ASSERT_EQ(binary.size(), 8u);
    EXPECT_EQ(bytes(binary.begin(), binary.begin() + 4), (bytes{0, 0, 4, 24}));
}

TEST(Version, BinaryVersionOfVersionTexts)
{
    struct Case
    {
        char const* text;
        bytes expected;
    };
    // Numbers keep their low byte, so 256 becomes 0 and 300 becomes 44. The first commit found
    // counts, whatever follows it.
    Case const cases[] = {
        {"0.4.24+commit.0a1b2c3d.Linux.g++", {0, 0, 4, 24, 0x0a, 0x1b, 0x2c, 0x3d}},
        {"1.256.300-develop.2026.1.5+commit.ffffffff", {0, 1, 0, 44, 0xff, 0xff, 0xff, 0xff}},
        {"0.1.2-x+commit.12345678commit.abcdefab", {0, 0, 1, 2, 0x12, 0x34, 0x56, 0x78}},
        {"0.0.1-commit.cafebabe", {0, 0, 0, 1, 0xca, 0xfe, 0xba, 0xbe}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(binaryVersion(c.text), c.expected) << c.text;
}

TEST(Version, BinaryVersionRefusesOtherShapes)
{
    // Seven hex digits, a non-hex digit, a missing patch number or a stray space are enough for
    // refusal.
    for (char const* text : {"0.4.24", "0.4.24+build", "0.4.24+commit.1234567", "0.4.24+commit.1234567g",
                             "a.4.24+commit.12345678", "0.4+commit.12345678", "0.4.24 +commit.12345678", ""})
        EXPECT_THROW(binaryVersion(text), InternalCompilerError) << text;
}

} // namespace dev::corvel::test
