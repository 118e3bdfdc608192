#include <libcore/Assertions.h>
#include <libcore/SourceLocation.h>

#include <gtest/gtest.h>

#include <sstream>

using namespace dev;
using namespace dev::corvel;

namespace
{

template<class E, class F>
E caught(F _raise)
{
    try
    {
        _raise();
    }
    catch (E const& _exception)
    {
        return _exception;
    }
    ADD_FAILURE() << "nothing raised";
    return E();
}

void failingCheck(int)
{
    internalAssert(false, "");
}

SourceLocation at(int _start, int _end, std::string const* _name)
{
    return SourceLocation(_start, _end, _name ? std::make_shared<std::string const>(*_name) : nullptr);
}

} // namespace

TEST(Exceptions, WhatAndComment)
{
    std::string const std_text = std::exception().what();
    EXPECT_STREQ(FatalError().what(), std_text.c_str());
    EXPECT_EQ(FatalError().comment(), nullptr);

    InternalCompilerError empty;
    empty << errinfo_comment("");
    EXPECT_STREQ(empty.what(), "");
    ASSERT_NE(empty.comment(), nullptr);

    FileError file;
    file << errinfo_comment("Could not write to file: x");
    EXPECT_STREQ(file.what(), "FileError");
    EXPECT_EQ(*file.comment(), "Could not write to file: x");
    EXPECT_STREQ(BadHexCharacter().what(), "BadHexCharacter");

    CompilerError twice;
    twice << errinfo_comment("first") << errinfo_comment("second");
    EXPECT_STREQ(twice.what(), "second");
    EXPECT_EQ(twice.lineInfo(), ":");
}

TEST(Exceptions, Assertions)
{
    int evaluations = 0;
    internalAssert(++evaluations == 1, "never");
    EXPECT_EQ(evaluations, 1);

    auto const internal = caught<InternalCompilerError>([] { failingCheck(0); });
    EXPECT_STREQ(internal.what(), "");
    ASSERT_NE(internal.comment(), nullptr);
    EXPECT_NE(internal.lineInfo().find("ExceptionsTest.cpp:"), std::string::npos);
    ASSERT_NE(boost::get_error_info<boost::throw_function>(internal), nullptr);
    // The full signature, with its return type.
    EXPECT_NE(std::string(*boost::get_error_info<boost::throw_function>(internal)).find("void {anonymous}::failingCheck(int)"),
              std::string::npos);

    auto const unimplemented = caught<UnimplementedFeatureError>([] { unimplementedAssert(1 + 1 == 3, "not yet"); });
    EXPECT_STREQ(unimplemented.what(), "not yet");

    auto const identity = caught<InvalidIdentity>([] { assertOrThrow(false, InvalidIdentity, ""); });
    EXPECT_STREQ(identity.what(), "InvalidIdentity");
    ASSERT_NE(identity.comment(), nullptr);
    EXPECT_EQ(*identity.comment(), "");

    // Raised exceptions can be captured and rethrown.
    std::exception_ptr captured;
    try
    {
        assertOrThrow(false, Exception, "kept");
    }
    catch (...)
    {
        captured = std::current_exception();
    }
    EXPECT_THROW(std::rethrow_exception(captured), Exception);
}

TEST(SourceLocation, EqualityAndOrder)
{
    std::string const a = "a";
    std::string const b = "b";
    EXPECT_TRUE(SourceLocation().isEmpty());
    EXPECT_TRUE(at(-1, -1, &a).isEmpty());
    EXPECT_FALSE(at(-1, 0, nullptr).isEmpty());

    EXPECT_EQ(at(1, 2, &a), at(1, 2, &a));
    EXPECT_NE(at(1, 2, &a), at(1, 2, &b));
    EXPECT_NE(at(1, 2, &a), at(1, 2, nullptr));
    EXPECT_EQ(at(1, 2, nullptr), at(1, 2, nullptr));
    EXPECT_NE(at(1, 2, nullptr), at(1, 3, nullptr));

    EXPECT_LT(at(100, 200, nullptr), at(0, 1, &a));
    EXPECT_FALSE(at(0, 1, &a) < at(100, 200, nullptr));
    EXPECT_LT(at(1, 2, nullptr), at(1, 3, nullptr));
    EXPECT_LT(at(5, 6, &a), at(0, 1, &b));
    EXPECT_LT(at(0, 1, &a), at(0, 2, &a));
    EXPECT_FALSE(at(0, 1, &a) < at(0, 1, &a));
}

TEST(SourceLocation, Contains)
{
    std::string const a = "a";
    std::string const b = "b";
    EXPECT_TRUE(at(0, 10, &a).contains(at(2, 10, &a)));
    EXPECT_TRUE(at(0, 10, nullptr).contains(at(2, 3, nullptr)));
    EXPECT_FALSE(at(0, 10, &a).contains(at(2, 11, &a)));
    EXPECT_FALSE(at(0, 10, &a).contains(at(2, 3, &b)));
    EXPECT_FALSE(at(0, 10, &a).contains(at(2, 3, nullptr)));
    EXPECT_FALSE(at(0, 10, nullptr).contains(at(2, 3, &a)));
    EXPECT_FALSE(at(-1, -1, &a).contains(at(-1, -1, &a)));
}

TEST(SourceLocation, Printing)
{
    std::string const name = "file.cv";
    std::ostringstream out;
    out << SourceLocation() << ' ' << at(3, 7, &name) << ' ' << at(3, 7, nullptr);
    EXPECT_EQ(out.str(), "NO_LOCATION_SPECIFIED file.cv[3,7) [3,7)");
}

TEST(SourceLocation, SecondaryLimit)
{
    SecondarySourceLocation secondary;
    for (int i = 0; i < 32; ++i)
        secondary.append("m" + std::to_string(i), at(i, i + 1, nullptr));
    std::string message = "Text.";
    secondary.limitSize(message);
    EXPECT_EQ(message, "Text.");
    EXPECT_EQ(secondary.infos.size(), 32u);

    secondary.append("last", SourceLocation()).append("after", SourceLocation());
    secondary.limitSize(message);
    EXPECT_EQ(message, "Text. Truncated from 34 to the first 32 occurrences.");
    ASSERT_EQ(secondary.infos.size(), 32u);
    EXPECT_EQ(secondary.infos.back().first, "m31");
}
