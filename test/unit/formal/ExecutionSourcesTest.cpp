#include <libcorvel/formal/SMTChecker.h>

#include <libcorvel/interface/CompilerStack.h>
#include <libcorvel/interface/ReadCallback.h>

#include <libsource/Error.h>
#include <libsource/ErrorReporter.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace dev::corvel::test
{

// The checker only ever adds warnings: every program of the execution tests, with the pragma switched on, still
// passes the analysis, and the checker (with the driver's empty callback) neither fails nor reports an error.
TEST(SMTChecker, ExecutionSourcesStillCompileUnderThePragma)
{
    std::filesystem::path root = std::filesystem::path(CORVEL_TEST_SOURCE_DIR) / "execution";
    size_t checked = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (entry.path().extension() != ".cvl")
            continue;
        std::ifstream file(entry.path());
        std::stringstream content;
        content << file.rdbuf();
        std::string source = content.str().substr(0, content.str().find("\n// ----"));
        if (source.find("pragma corvel") == std::string::npos)
            source = "pragma corvel >=0.0;\n" + source;
        source = "pragma experimental SMTChecker;\n" + source;

        // A program the analysis refuses anyway is the execution tests' concern, not the checker's.
        CompilerStack plain;
        plain.addSource("a.cvl", source.substr(source.find('\n') + 1));
        if (!plain.parseAndAnalyze())
            continue;
        CompilerStack stack;
        stack.addSource("a.cvl", source);
        ASSERT_TRUE(stack.parseAndAnalyze()) << entry.path().filename();
        ErrorList errors;
        ErrorReporter reporter(errors);
        // The driver hands over its own, empty, read callback.
        SMTChecker checker(reporter, ReadCallback::Callback{});
        EXPECT_NO_THROW(checker.analyze(stack.ast("a.cvl"))) << entry.path().filename();
        for (auto const& error : errors)
            EXPECT_EQ(error->type(), Error::Warning) << entry.path().filename();
        ++checked;
    }
    EXPECT_GT(checked, 20u);
}

} // namespace dev::corvel::test
