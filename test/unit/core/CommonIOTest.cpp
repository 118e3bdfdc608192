#include <libcore/CommonData.h>
#include <libcore/CommonIO.h>
#include <libcore/Exceptions.h>
#include <libcore/JSON.h>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace dev;
namespace fs = boost::filesystem;

namespace
{

/// A fresh directory that is the current one while the test runs.
class TemporaryDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        m_path = fs::canonical(fs::temp_directory_path()) / fs::unique_path("corvel-core-%%%%%%%%");
        fs::create_directories(m_path);
        fs::current_path(m_path);
    }
    void TearDown() override
    {
        fs::current_path(m_previous);
        fs::remove_all(m_path);
    }

    std::string fileError(std::function<void()> const& _action)
    {
        try
        {
            _action();
        }
        catch (FileError const& _error)
        {
            return _error.comment() ? *_error.comment() : "<no comment>";
        }
        return "<nothing raised>";
    }

    fs::path m_previous;
    fs::path m_path;
};

using Files = TemporaryDirectory;

} // namespace

TEST_F(Files, ReadAndWrite)
{
    std::string const data("line\n\0binary\xff", 13);
    writeFile("plain", data);
    EXPECT_EQ(readFileAsString("plain"), data);
    EXPECT_EQ(fs::status("plain").permissions(), fs::owner_read | fs::owner_write);

    writeFile("new/deeper/file", bytes{1, 2});
    EXPECT_EQ(readFileAsString("new/deeper/file"), std::string("\x01\x02"));
    EXPECT_EQ(fs::status("new/deeper").permissions(), fs::owner_all);

    writeFile("plain", std::string("short"), true);
    EXPECT_EQ(readFileAsString("plain"), "short");
    // Only the target remains of the rename.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_path), fs::directory_iterator()), 2);

    writeFile("empty", std::string());
    EXPECT_EQ(readFileAsString("empty"), "");
}

TEST_F(Files, Failures)
{
    EXPECT_EQ(fileError([] { readFileAsString("missing"); }), "Could not read file: missing");
    fs::create_directory("directory");
    EXPECT_EQ(fileError([] { readFileAsString("directory"); }), "Could not read file: directory");

    writeFile("regular", std::string("x"));
    EXPECT_EQ(fileError([] { writeFile("regular/below", std::string("y")); }), "Could not write to file: regular/below");
    EXPECT_EQ(fileError([] { writeFile("directory", std::string("y")); }), "Could not write to file: directory");
    EXPECT_EQ(readFileAsString("regular"), "x");
    // A full device takes the data into the stream's buffer; only flushing shows that it was lost.
    if (fs::exists("/dev/full"))
    {
        EXPECT_EQ(fileError([] { writeFile("/dev/full", std::string("small")); }), "Could not write to file: /dev/full");
    }
}

TEST_F(Files, StandardInput)
{
    std::string const input = "first\nsecond\n";
    writeFile("input", input);
    ASSERT_NE(std::freopen("input", "r", stdin), nullptr);
    EXPECT_EQ(readStandardInput(), input + "\n");

    writeFile("none", std::string());
    ASSERT_NE(std::freopen("none", "r", stdin), nullptr);
    EXPECT_EQ(readStandardInput(), "\n");

    writeFile("unterminated", std::string("a\nb"));
    ASSERT_NE(std::freopen("unterminated", "r", stdin), nullptr);
    EXPECT_EQ(readStandardInput(), "a\nb\n");

    ASSERT_NE(std::freopen(".", "r", stdin), nullptr);
    EXPECT_EQ(fileError([] { readStandardInput(); }), "Could not read file: <stdin>");
}

TEST_F(Files, WeaklyCanonicalPaths)
{
    fs::create_directories("allowed/sub");
    fs::create_directory_symlink(m_path / "allowed/sub", "allowed/link");
    EXPECT_EQ(weaklyCanonicalFilesystemPath("allowed/./sub/../sub"), m_path / "allowed/sub");
    EXPECT_EQ(weaklyCanonicalFilesystemPath("allowed/link/x"), m_path / "allowed/sub/x");
    // Past the first missing component nothing is folded or resolved.
    EXPECT_EQ(weaklyCanonicalFilesystemPath("allowed/none/../link"), m_path / "allowed/none/../link");
    EXPECT_EQ(weaklyCanonicalFilesystemPath("none/a"), m_path / "none/a");
    EXPECT_EQ(weaklyCanonicalFilesystemPath(m_path / "allowed/link"), m_path / "allowed/sub");
}

TEST(JSON, Printing)
{
    Json::Value value(Json::objectValue);
    value["b"] = 1;
    value["a"]["inner"] = Json::Value(Json::arrayValue);
    value["a"]["inner"].append("\xc3\xa9");
    EXPECT_EQ(jsonCompactPrint(value), "{\"a\":{\"inner\":[\"\\u00e9\"]},\"b\":1}");
    std::string const pretty = jsonPrettyPrint(value);
    EXPECT_EQ(pretty.substr(0, 2), "{\n");
    EXPECT_NE(pretty.find("\n  \"a\" :"), std::string::npos) << pretty;
    EXPECT_NE(pretty.find("\n    \"inner\" :"), std::string::npos) << pretty;
    EXPECT_NE(pretty.find("\n  \"b\" : 1\n}"), std::string::npos) << pretty;
    EXPECT_EQ(pretty.find('\t'), std::string::npos) << pretty;
}

TEST(JSON, StrictParsing)
{
    Json::Value value;
    EXPECT_TRUE(jsonParseStrict("{\"a\": [1, 2]}", value));
    EXPECT_EQ(value["a"][1].asInt(), 2);

    for (char const* bad : {"{\"a\": 1} // note", "{\"a\": 1} {}", "{\"a\": 1, \"a\": 2}", "1", "{\"a\": 1,}", "{'a': 1}"})
    {
        std::string errors;
        EXPECT_FALSE(jsonParseStrict(bad, value, &errors)) << bad;
        EXPECT_FALSE(errors.empty()) << bad;
    }
    EXPECT_FALSE(jsonParseStrict("[", value));
}
