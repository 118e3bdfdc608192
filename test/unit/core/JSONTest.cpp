#include <libcore/JSON.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dev;

namespace
{

Json::Value object(std::vector<std::pair<std::string, Json::Value>> const& _members)
{
    Json::Value result(Json::objectValue);
    for (auto const& [key, value] : _members)
        result[key] = value;
    return result;
}

Json::Value array(std::vector<Json::Value> const& _elements)
{
    Json::Value result(Json::arrayValue);
    for (auto const& element : _elements)
        result.append(element);
    return result;
}

} // namespace

TEST(JSON, CompactText)
{
    // Compact text enters the metadata hash, so every byte counts: members sorted by key, no spaces, non-ASCII and
    // control characters escaped.
    Json::Value holes(Json::arrayValue);
    holes[2] = 7;
    Json::Value const deep = array({array({array({object({{"k", array({})}})})})});
    struct Case
    {
        Json::Value value;
        std::string text;
    };
    std::vector<Case> const cases{
        {Json::Value(), "null"},
        {Json::Value(Json::objectValue), "{}"},
        {Json::Value(Json::arrayValue), "[]"},
        {object({{"b", 1}, {"a", array({true, false, Json::Value()})}, {"", "x"}}),
         "{\"\":\"x\",\"a\":[true,false,null],\"b\":1}"},
        {array({Json::Value::Int64(-5), Json::Value::UInt64(18446744073709551615u), 0}), "[-5,18446744073709551615,0]"},
        {Json::Value(0.5), "0.5"},
        {array({"plain /:;~", "q\"b\\s", "\n\t\r\b\f", std::string("\x01\x1f\x7f", 3), std::string("a\0b", 3)}),
         "[\"plain /:;~\",\"q\\\"b\\\\s\",\"\\n\\t\\r\\b\\f\",\"\\u0001\\u001f\x7f\",\"a\\u0000b\"]"},
        {Json::Value("\xC3\xA9\xE2\x82\xAC"), "\"\\u00e9\\u20ac\""},
        {Json::Value("\xF0\x9F\x98\x80"), "\"\\ud83d\\ude00\""},
        {object({{"key \"quoted\"\n", Json::Value(Json::objectValue)}}), "{\"key \\\"quoted\\\"\\n\":{}}"},
        {holes, "[null,null,7]"},
        {deep, "[[[{\"k\":[]}]]]"},
    };
    for (auto const& [value, text] : cases)
        EXPECT_EQ(jsonCompactPrint(value), text);
}

TEST(JSON, CompactTextReadsBack)
{
    Json::Value const value = object({{"sources", object({{"a/b.cvl", object({{"id", 0}})}})},
                                      {"list", array({"x", 1, Json::Value::Int64(-1), "\xE2\x82\xAC"})}});
    Json::Value read;
    ASSERT_TRUE(jsonParseStrict(jsonCompactPrint(value), read));
    EXPECT_EQ(read, value);
}
