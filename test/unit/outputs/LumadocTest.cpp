/*
 * Checks the user and developer documentation that the compiler builds from doc comments, by
 * analysing small sources and comparing both JSON documents with exact expected text.
 */
#include <libcorvel/interface/CompilerStack.h>

#include <libcore/JSON.h>

#include <json/json.h>

#include <gtest/gtest.h>

#include <string>

using namespace std;

namespace dev::corvel::test
{

TEST(Lumadoc, UserAndDeveloperDocumentation)
{
    struct Case
    {
        // Names the case in failure messages.
        char const* what;
        char const* source;
        // Both expectations are compact JSON with object keys in sorted order, so "author" stands
        // before "methods" and "title" last.
        char const* user;
        char const* dev;
    };
    // Repeated tags join with no separator: "Says hi." without a tag counts as a notice and gives
    // "Says hi.And more.", while a second text for param a replaces "first". Keys use canonical
    // types, so f(uint v) appears as f(uint256).
    Case const cases[] = {
        {"no comments", "contract C { function f() public {} }", "{\"methods\":{}}", "{\"methods\":{}}"},
        {"repeated tags joined, later param wins, contract notice and dev dropped",
         "/// @title One\n/// @title Two\n/// @author A\n/// @notice hidden\n/// @dev hidden\ncontract C {\n"
         "/// Says hi.\n/// @notice And more.\n/// @dev d1\n/// @dev d2\n/// @author X\n/// @return r\n"
         "/// @param a first\n/// @param a second\n/// @param b bee\n"
         "function f(uint a, uint b) public pure returns (uint) { return a + b; } }",
         "{\"methods\":{\"f(uint256,uint256)\":{\"notice\":\"Says hi.And more.\"}}}",
         "{\"author\":\"A\",\"methods\":{\"f(uint256,uint256)\":{\"author\":\"X\",\"details\":\"d1d2\","
         "\"params\":{\"a\":\"second\",\"b\":\"bee\"},\"return\":\"r\"}},\"title\":\"OneTwo\"}"},
        {"overloads apart; only params; accessors, constructors, events, internal functions and undocumented "
         "overrides left out",
         "contract B {\n/// @notice base\nfunction g() public {} }\ncontract C is B {\n/// @notice x\nuint public x;\n"
         "/// @notice c\nconstructor() public {}\n/// @notice e\nevent E();\n/// @notice i\nfunction i() internal {}\n"
         "function g() public {}\n/// @param v the v\nfunction f(uint v) public {}\n/// @notice none\nfunction f() public {} }",
         "{\"methods\":{\"f()\":{\"notice\":\"none\"}}}", "{\"methods\":{\"f(uint256)\":{\"params\":{\"v\":\"the v\"}}}}"},
    };
    for (Case const& c : cases)
    {
        // A new compiler for each case, as all of them reuse the source name a.cvl and the
        // contract name C.
        CompilerStack compiler;
        compiler.addSource("a.cvl", string("pragma corvel >=0.0;\n") + c.source);
        // A source that fails analysis ends the whole test, whereas a mismatch below lets the
        // later cases run.
        ASSERT_TRUE(compiler.parseAndAnalyze()) << c.what;
        EXPECT_EQ(jsonCompactPrint(compiler.lumadocUser("C")), c.user) << c.what;
        EXPECT_EQ(jsonCompactPrint(compiler.lumadocDev("C")), c.dev) << c.what;
    }
}

} // namespace dev::corvel::test
