/*
 * Checks a template renderer: plain value tags, sections repeated for each row of a list, the
 * errors raised for bad parameters, and a very long template. Templates are rendered either by the
 * static replace with ready maps or by chained calls that set one parameter each before render.
 * Error cases run through a helper that turns the exception into its message, so they compare as
 * plain strings.
 */
#include <libcore/Exceptions.h>
#include <libcore/Whiskers.h>

#include <gtest/gtest.h>

using namespace dev;

namespace
{

// The two bracketed results tell an exception without a comment from no exception at all, and
// neither equals an expected message. Other exception types are not caught here and fail the test.
std::string whiskersError(std::function<void()> const& _action)
{
    try
    {
        _action();
    }
    catch (WhiskersError const& _error)
    {
        return _error.comment() ? *_error.comment() : "<no comment>";
    }
    return "<nothing raised>";
}

} // namespace

TEST(Whiskers, Values)
{
    struct Case
    {
        std::string text;
        std::string rendered;
    };
    // The value of y is itself "<z>", for which no value is set; a second pass over inserted text
    // would raise an error instead of giving "1<z>". Blanks and line feeds may be part of a tag
    // name.
    std::vector<Case> const cases{
        {"no tags at all", "no tags at all"},
        {"a <x> b <x>", "a 1 b 1"},
        {"<x><y>", "1<z>"},                 // inserted text is not expanded again
        {"<a/b> <#c> <x", "<a/b> <#c> <x"}, // no value tag, no section without its closing tag
        {"</x> <x>", "</x> 1"},             // a closing tag outside a section stays
        {"<two words\n>!", "yes!"},
        {"", ""},
    };
    Whiskers::StringMap const values{{"x", "1"}, {"y", "<z>"}, {"two words\n", "yes"}};
    for (auto const& c : cases)
        EXPECT_EQ(Whiskers::replace(c.text, values), c.rendered) << c.text;
    EXPECT_EQ(Whiskers("<x>-<y>")("x", "a")("y", "b").render(), "a-b");
}

TEST(Whiskers, Lists)
{
    Whiskers::StringListMap const lists{
        {"rows", {{{"v", "1"}}, {{"v", "2"}}}},
        {"none", {}},
    };
    Whiskers::StringMap const values{{"o", "O"}};
    // The body is rendered once per row and also sees the outer values: the first row gives "1O,",
    // the second "2O,".
    EXPECT_EQ(Whiskers::replace("[<#rows><v><o>,</rows>]", values, lists), "[1O,2O,]");
    EXPECT_EQ(Whiskers::replace("[<#none>x</none>]", values, lists), "[]");
    // Line feeds next to the section tags belong to the body, so each row brings its own pair.
    EXPECT_EQ(Whiskers::replace("<#rows>\n<v>\n</rows>", values, lists), "\n1\n\n2\n");
    // The body ends at the first closing tag of its name; the second one is plain text.
    EXPECT_EQ(Whiskers::replace("<#rows><v></rows></rows>", values, lists), "12</rows>");
    EXPECT_EQ(Whiskers("<#l>(<a>)</l>")("l", std::vector<Whiskers::StringMap>{{{"a", "x"}}, {{"a", "y"}}}).render(), "(x)(y)");
}

TEST(Whiskers, Errors)
{
    EXPECT_EQ(whiskersError([] { Whiskers::replace("a <missing> b", {}); }),
              "Value for tag missing not provided.\nTemplate:\na <missing> b");
    // A "<" inside a name is part of it.
    EXPECT_EQ(whiskersError([] { Whiskers::replace("<<x>", {{"x", "1"}}); }), "Value for tag <x not provided.\nTemplate:\n<<x>");
    Whiskers::StringListMap const lists{{"rows", {{{"v", "1"}}}}, {"inner", {{}}}};
    // The message quotes only the section's body, not the whole template.
    EXPECT_EQ(whiskersError([&] { Whiskers::replace("<#rows> <w> </rows>", {}, lists); }),
              "Value for tag w not provided.\nTemplate:\n <w> ");
    EXPECT_EQ(whiskersError([] { Whiskers::replace("<#l></l>", {}); }), "List parameter l not set.");
    // Lists do not reach into a section's body: "inner" is set for the outer template, yet is
    // reported as not set.
    EXPECT_EQ(whiskersError([&] { Whiskers::replace("<#rows><#inner></inner></rows>", {}, lists); }),
              "List parameter inner not set.");
    // A row key equal to an outer value name is an error rather than a shadowing, even though the
    // empty body uses neither.
    EXPECT_EQ(whiskersError([&] { Whiskers::replace("<#rows></rows>", {{"v", "outer"}}, lists); }), "Parameter collision");
    EXPECT_EQ(whiskersError([] { Whiskers::joinMaps({{"a", "1"}}, {{"a", "2"}}); }), "Parameter collision");
    EXPECT_EQ(Whiskers::joinMaps({{"a", "1"}}, {{"b", "2"}}), (Whiskers::StringMap{{"a", "1"}, {"b", "2"}}));

    // These errors arise while a parameter is set, without any call to render. The message tells
    // whether the name was taken by the same kind of parameter or by the other kind.
    EXPECT_EQ(whiskersError([] { Whiskers("")("x", "1")("x", "2"); }), "x already set.");
    EXPECT_EQ(whiskersError([] { Whiskers("")("x", std::vector<Whiskers::StringMap>{})("x", "2"); }),
              "x already set as list parameter.");
    EXPECT_EQ(whiskersError([] { Whiskers("")("x", "1")("x", std::vector<Whiskers::StringMap>{}); }),
              "x already set as value parameter.");
    EXPECT_EQ(
        whiskersError([] { Whiskers("")("x", std::vector<Whiskers::StringMap>{})("x", std::vector<Whiskers::StringMap>{}); }),
        "x already set.");
}

TEST(Whiskers, LongTemplatesNeedNoStack)
{
    // Builds 100000 sections side by side, 1.2 million characters in all. A matcher that recursed
    // once per section or character could run out of stack here.
    std::string text;
    std::string expected;
    for (int i = 0; i < 100000; ++i)
    {
        text += "<#r>a<v></r>";
        expected += "ab";
    }
    EXPECT_EQ(Whiskers::replace(text, {}, {{"r", {{{"v", "b"}}}}}), expected);
}
