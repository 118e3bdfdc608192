#include <libcorvel/parsing/DocStringParser.h>

#include <libsource/ErrorReporter.h>

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace dev::corvel
{
namespace
{

/// (tag name, parameter name, content) in the parser's order.
using Tags = std::vector<std::tuple<std::string, std::string, std::string>>;

struct DocCase
{
    std::string text;
    Tags tags;
    std::string error = {};
};

TEST(DocStringParser, splitsTags)
{
    std::vector<DocCase> const cases{
        {"Sends money.", {{"notice", "", "Sends money."}}},
        {"@notice first\nsecond", {{"notice", "", "first second"}}},
        {"@notice first\n  second", {{"notice", "", "first  second"}}},
        {"@param amount the amount\n@return nothing", {{"param", "amount", "the amount"}, {"return", "", "nothing"}}},
        {"@param to the\nreceiver", {{"param", "to", "the receiver"}}},
        {"@dev one\n@author me\n@dev two", {{"author", "", "me"}, {"dev", "", "one"}, {"dev", "", "two"}}},
        {"Does it.\n@title\tT", {{"notice", "", "Does it."}, {"title", "", "T"}}},
        // An "@" in mid-line starts a tag and drops the words before it.
        {"@notice write to\nme@example.org now", {{"example.org", "", "now"}, {"notice", "", "write to"}}},
        // An "@" before a blank continues the tag before it.
        {"@dev a\n@ b", {{"dev", "", "a b"}}},
        {"@ alone", {{"", "", "alone"}}},
        // A tag name that ends its line takes the next line.
        {"@dev\n@return x", {{"dev", "", "@return x"}}},
        {"", {}},
        {"@author", {}, "End of tag @author not found"},
        {"@notice ok\n@param", {{"notice", "", "ok"}}, "End of tag @param not found"},
        {"@param ", {}, "No param name given"},
        {"@param x \n@dev more", {}, "No description given for param x"},
        // A line feed ends the parameter's name.
        {"@param x\ndescription", {}, "No description given for param x"},
    };
    for (DocCase const& c : cases)
    {
        ErrorList errors;
        ErrorReporter reporter(errors);
        DocStringParser parser;
        EXPECT_EQ(parser.parse(c.text, reporter), c.error.empty()) << c.text;
        Tags tags;
        for (auto const& [name, tag] : parser.tags())
            tags.emplace_back(name, tag.paramName, tag.content);
        EXPECT_EQ(tags, c.tags) << c.text;
        if (c.error.empty())
            EXPECT_TRUE(errors.empty()) << c.text;
        else
        {
            ASSERT_EQ(errors.size(), 1u) << c.text;
            EXPECT_EQ(errors[0]->type(), Error::DocstringParsingError);
            EXPECT_EQ(*errors[0]->comment(), c.error);
        }
    }
}

} // namespace
} // namespace dev::corvel
