/*
 * Drives CompilerStack through its stages: adding sources, parsing them together with their
 * imports, analysing and compiling. After each step the tests compare the state, the collected
 * errors and the source names. Steps taken at the wrong time return false, while accessors called
 * too early throw. Imports that are not among the added sources go through a read callback, which
 * the tests use both to supply files and to observe the path finally asked for.
 */
#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/ast/AST.h>

#include <libsource/Error.h>
#include <libsource/Scanner.h>

#include <libcore/Exceptions.h>

#include <test/unit/ExceptionComments.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace std;

namespace dev::corvel::test
{

using dev::test::commentOf;

namespace
{

// The constraint has no upper bound, so the sources need no change when the compiler's version
// rises.
string const c_pragma = "pragma corvel >=0.0;\n";

// Turns each error into "Type: comment", with empty text where there is no comment, so a null
// comment is never dereferenced. Callers compare the whole vector, so an unexpected extra warning
// fails a test as much as a missing one.
vector<string> messages(CompilerStack const& _compiler)
{
    vector<string> result;
    for (auto const& error : _compiler.errors())
        result.push_back(error->typeName() + ": " + (error->comment() ? *error->comment() : string()));
    return result;
}

/// The path under which an import written in `_importer` is asked of the read callback.
string requestedPath(vector<string> const& _remappings, string const& _importer, string const& _importPath)
{
    // The callback refuses each request, so parsing must fail, but by then the path has been
    // resolved and remapped and is recorded here.
    vector<string> requests;
    CompilerStack compiler(
        [&](string const& _path)
        {
            requests.push_back(_path);
            return ReadCallback::Result{false, "no"};
        });
    compiler.setRemappings(_remappings);
    compiler.addSource(_importer, c_pragma + "import \"" + _importPath + "\";");
    EXPECT_FALSE(compiler.parse());
    // A count other than one is returned as text such as "(0 requests)". It equals none of the
    // expected paths, so the case fails with a readable value, and front() is not called on an
    // empty vector.
    return requests.size() == 1 ? requests.front() : "(" + to_string(requests.size()) + " requests)";
}

} // namespace

// Walks one compiler from Empty to compiled and back, checking at each stage what is refused. The
// order of the statements matters, as each block relies on the state left by the one before.
TEST(CompilerStack, AccessorsNeedTheirState)
{
    CompilerStack compiler;
    EXPECT_EQ(compiler.state(), CompilerStack::Empty);
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.scanner("a.cvl"); }), "No sources set.");

    // The result tells whether the name was already present: false for b.cvl and the first a.cvl,
    // true for the second. The second text replaces the first, otherwise the unclosed contract
    // would make the parse below fail.
    EXPECT_FALSE(compiler.addSource("b.cvl", c_pragma + "contract B {}"));
    EXPECT_FALSE(compiler.addSource("a.cvl", "contract A {"));
    EXPECT_TRUE(compiler.addSource("a.cvl", c_pragma + "contract A {}"));
    EXPECT_EQ(compiler.state(), CompilerStack::SourcesSet);
    // Names and indices follow the sorted order, not the order of adding: b.cvl came first but has
    // index 1.
    EXPECT_EQ(compiler.sourceNames(), (vector<string>{"a.cvl", "b.cvl"}));
    EXPECT_EQ(compiler.sourceIndices(), (map<string, unsigned>{{"a.cvl", 0}, {"b.cvl", 1}}));
    EXPECT_EQ(*compiler.scanner("b.cvl").sourceName(), "b.cvl");
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.scanner("c.cvl"); }), "Given source file not found.");
    EXPECT_EQ(commentOf<CompilerError>([&] { compiler.ast("a.cvl"); }), "Parsing was not successful.");
    // Analysing before parsing is refused by returning false, unlike the accessors above, which
    // throw.
    EXPECT_FALSE(compiler.analyze());

    // The version may be set until parsing has succeeded; the same call after parse is an internal
    // error.
    compiler.setOrvixVersion(OrvixVersion());
    ASSERT_TRUE(compiler.parse());
    EXPECT_EQ(compiler.state(), CompilerStack::ParsingSuccessful);
    EXPECT_EQ(compiler.ast("a.cvl").annotation().path, "a.cvl");
    EXPECT_EQ(commentOf<InternalCompilerError>([&] { compiler.setOrvixVersion(OrvixVersion()); }),
              "Set Orvix version after parsing.");
    // Parsed sources are not parsed again. To parse anew, a source has to be added or the stack
    // reset.
    EXPECT_FALSE(compiler.parse());

    // compile does not parse again: it runs the analysis of the parsed sources.
    EXPECT_TRUE(compiler.compile());
    EXPECT_EQ(compiler.state(), CompilerStack::CompilationSuccessful);
    // analyze is refused once compilation is done, while compile may be repeated.
    EXPECT_FALSE(compiler.analyze());
    EXPECT_TRUE(compiler.compile());

    // The argument says whether sources are kept. Without them the state falls back to Empty, from
    // which compile returns false.
    compiler.reset(false);
    EXPECT_EQ(compiler.state(), CompilerStack::Empty);
    EXPECT_TRUE(compiler.sourceNames().empty());
    EXPECT_FALSE(compiler.compile());
    // Kept sources, even none, can be compiled: nothing in them fails.
    compiler.reset(true);
    EXPECT_EQ(compiler.state(), CompilerStack::SourcesSet);
    EXPECT_TRUE(compiler.compile());
}

TEST(CompilerStack, FailedStepsKeepTheState)
{
    CompilerStack compiler;
    // The undeclared x is no parser error, so the state moves on to ParsingSuccessful and stays
    // there when the analysis fails.
    compiler.addSource("a.cvl", c_pragma + "contract A { function f() public { x; } }");
    EXPECT_FALSE(compiler.compile());
    EXPECT_EQ(compiler.state(), CompilerStack::ParsingSuccessful);
    EXPECT_EQ(messages(compiler), (vector<string>{"DeclarationError: Undeclared identifier."}));
    // The errors of the failed analysis stand until a source is added.
    EXPECT_FALSE(compiler.compile());
    EXPECT_EQ(compiler.state(), CompilerStack::ParsingSuccessful);

    // Adding a source, even under a known name, discards the earlier errors and makes the stack
    // parse again. The deprecated empty struct gives a warning, which does not keep the analysis
    // from succeeding.
    compiler.addSource("a.cvl", c_pragma + "contract A { struct S {} }");
    EXPECT_TRUE(compiler.parseAndAnalyze());
    EXPECT_EQ(compiler.state(), CompilerStack::AnalysisSuccessful);
    EXPECT_EQ(messages(compiler), (vector<string>{"Warning: Defining empty structs is deprecated."}));

    // The state had reached AnalysisSuccessful. Adding the broken source sets it back, and the
    // failed parse leaves it at SourcesSet.
    compiler.addSource("a.cvl", c_pragma + "contract A {");
    EXPECT_FALSE(compiler.compile());
    EXPECT_EQ(compiler.state(), CompilerStack::SourcesSet);
}

// When several remappings fit, the longer context wins, then the longer prefix, then the later
// entry. So for dir/f.cvl importing a/b/c.cvl, "dir:a=x" beats ":a/b=y" despite its shorter
// prefix, and the result is x/b/c.cvl.
TEST(CompilerStack, ImportPathsAndRemappings)
{
    struct Case
    {
        // Written as context:prefix=target, where the context may be left out. The first "=" ends
        // the prefix, so "lib=a=b" has the target "a=b". The first colon before it ends the
        // context, so "x:y:lib=t" applies to importers starting with x and has the prefix "y:lib".
        // An entry without "=", such as "lib:target", changes nothing.
        vector<string> remappings;
        string importer;
        string importPath;
        string expected;
    };
    // Paths starting with "./" or "../" are resolved against the importer's directory; others are
    // taken as written, so "sub/../y.cvl" is not shortened. Going up from the top stays at the
    // top: "../x.cvl" in a.cvl is "x.cvl". A prefix is matched as plain text, not by path
    // component: "lib" also fits "library.cvl", and replacing it by "std" gives "stdrary.cvl".
    vector<Case> const cases{
        {{}, "dir/a.cvl", "./b.cvl", "dir/b.cvl"},
        {{}, "dir/a.cvl", "../c.cvl", "c.cvl"},
        {{}, "dir/a.cvl", "b.cvl", "b.cvl"},
        {{}, "dir/a.cvl", "/abs/x.cvl", "/abs/x.cvl"},
        {{}, "dir/a.cvl", "./x/../y.cvl", "dir/y.cvl"},
        {{}, "dir/a.cvl", "sub/../y.cvl", "sub/../y.cvl"},
        {{}, "a.cvl", "./b.cvl", "b.cvl"},
        {{}, "a.cvl", "../x.cvl", "x.cvl"},
        {{}, "/a.cvl", "./b.cvl", "/b.cvl"},
        {{}, "/a.cvl", "../b.cvl", "/b.cvl"},
        {{"lib=src/lib"}, "a.cvl", "lib/x.cvl", "src/lib/x.cvl"},
        {{"a/b.cvl:lib=other"}, "a/b.cvl", "lib/x.cvl", "other/x.cvl"},
        {{"a/b.cvl:lib=other"}, "c.cvl", "lib/x.cvl", "lib/x.cvl"},
        {{":lib=x"}, "c.cvl", "lib/q.cvl", "x/q.cvl"},
        {{"x:y:lib=t"}, "x.cvl", "y:lib/q.cvl", "t/q.cvl"},
        {{"lib=a=b"}, "c.cvl", "lib/q.cvl", "a=b/q.cvl"},
        {{"lib=a:b"}, "c.cvl", "lib/q.cvl", "a:b/q.cvl"},
        {{"=root/"}, "c.cvl", "q.cvl", "root/q.cvl"},
        {{"lib="}, "c.cvl", "lib/q.cvl", "/q.cvl"},
        {{"lib:target"}, "c.cvl", "lib/q.cvl", "lib/q.cvl"},
        {{":lib=std", "dir:lib=own"}, "dir/a.cvl", "lib/x.cvl", "own/x.cvl"},
        {{":lib=std", "dir:lib=own"}, "other.cvl", "lib/x.cvl", "std/x.cvl"},
        {{":lib=one", ":lib/sub=two"}, "a.cvl", "lib/sub/x.cvl", "two/x.cvl"},
        {{":lib/sub=two", ":lib=one"}, "a.cvl", "lib/sub/x.cvl", "two/x.cvl"},
        {{":lib=one", ":lib=uno"}, "a.cvl", "lib/x.cvl", "uno/x.cvl"},
        {{"dir:a=x", ":a/b=y"}, "dir/f.cvl", "a/b/c.cvl", "x/b/c.cvl"},
        {{":lib=std"}, "a.cvl", "mylib/x.cvl", "mylib/x.cvl"},
        {{":lib=std"}, "a.cvl", "library.cvl", "stdrary.cvl"},
        // Relative paths are resolved before remapping.
        {{"dir/lib=v"}, "dir/a.cvl", "./lib/x.cvl", "v/x.cvl"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(requestedPath(c.remappings, c.importer, c.importPath), c.expected) << c.importer << " imports " << c.importPath;
}

TEST(CompilerStack, RemappedImportsOverloadsAndDiamondInheritanceAreAccepted)
{
    // Serves just std/base.cvl, a path that no import spells out. It is reached through the
    // remapping of lib to std, and the other imports have to be found among the added sources.
    CompilerStack compiler(
        [](string const& _path)
        {
            if (_path == "std/base.cvl")
                return ReadCallback::Result{
                    true, c_pragma + "contract Base { function f(uint) public pure returns (uint) { return 1; } }\n"
                                     "library Lib { function g(uint x) public pure returns (uint) { return x; } }"};
            return ReadCallback::Result{false, "Not here."};
        });
    compiler.addSource("dir/left.cvl", c_pragma + "import \"lib/base.cvl\"; contract Left is Base {\n"
                                                  "function f(uint) public pure returns (uint) { return 2; }\n"
                                                  "function f(bool) public pure returns (uint) { return 3; } }");
    compiler.addSource("right.cvl", c_pragma + "import \"lib/base.cvl\" as B; contract Right is B.Base {}");
    // f(1) and f(true) pick different overloads by argument type, both from Left. The paths
    // "./left.cvl" and "../right.cvl" resolve to the names dir/left.cvl and right.cvl given above.
    compiler.addSource("dir/a.cvl", c_pragma + "import \"./left.cvl\"; import {Right as R} from \"../right.cvl\";\n"
                                               "contract A is Base, R, Left {\n"
                                               "function h() public pure returns (uint) { return f(1) + f(true) + Lib.g(4); } }");
    // May follow addSource, since imports are resolved during parsing.
    compiler.setRemappings({"lib=std"});
    ASSERT_TRUE(compiler.parseAndAnalyze()) << testing::PrintToString(messages(compiler));
    EXPECT_EQ(compiler.state(), CompilerStack::AnalysisSuccessful);
    EXPECT_TRUE(Error::containsOnlyWarnings(compiler.errors()));
    // The loaded file is listed under its remapped path, not under the lib/base.cvl that the
    // imports say.
    EXPECT_EQ(compiler.sourceNames(), (vector<string>{"dir/a.cvl", "dir/left.cvl", "right.cvl", "std/base.cvl"}));

    // Lib reaches dir/a.cvl through the whole-unit import of dir/left.cvl, whose own imports are bound first.
    // Base, written first, is the most basic; Left, written last, the most derived of the bases.
    vector<string> linearization;
    for (ASTPointer<ASTNode> const& node : compiler.ast("dir/a.cvl").nodes())
        if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
            for (ContractDefinition const* base : contract->annotation().linearizedBaseContracts)
                linearization.push_back(base->name());
    EXPECT_EQ(linearization, (vector<string>{"A", "Left", "Right", "Base"}));
}

TEST(CompilerStack, ImportsAreReadOnceAndParsed)
{
    map<string, int> requests;
    CompilerStack compiler(
        [&](string const& _path)
        {
            ++requests[_path];
            if (_path == "lib/l.cvl")
                return ReadCallback::Result{true, c_pragma + "contract L { struct S {} }"};
            return ReadCallback::Result{false, "Not here."};
        });
    // Neither entry alters a path here: the first has a context that fits no importer, the second
    // replaces lib/ by itself.
    compiler.setRemappings({"x:y=z", "lib/=lib/"});
    // The two sources spell the import differently, lib/l.cvl and ./lib/l.cvl, but both resolve to
    // the same name, so the second finds the file already loaded.
    compiler.addSource("a.cvl", c_pragma + "import \"lib/l.cvl\"; contract A is L {}");
    compiler.addSource("b.cvl",
                       c_pragma + "import \"./lib/l.cvl\"; import \"gone.cvl\"; import \"gone.cvl\"; contract B is L {}");
    ASSERT_FALSE(compiler.parse());
    // A file that loads is asked for once; one that fails is asked, and reported, at each import.
    EXPECT_EQ(requests, (map<string, int>{{"gone.cvl", 2}, {"lib/l.cvl", 1}}));
    EXPECT_EQ(compiler.sourceNames(), (vector<string>{"a.cvl", "b.cvl", "lib/l.cvl"}));
    EXPECT_EQ(messages(compiler), (vector<string>{"ParserError: Source \"gone.cvl\" not found: Not here.",
                                                  "ParserError: Source \"gone.cvl\" not found: Not here."}));
    EXPECT_EQ(compiler.state(), CompilerStack::SourcesSet);

    // A loaded file stays a source, also after another source is added.
    compiler.addSource("b.cvl", c_pragma + "import \"./lib/l.cvl\"; contract B is L {}");
    EXPECT_TRUE(compiler.parseAndAnalyze());
    EXPECT_EQ(requests["lib/l.cvl"], 1);
    // L is imported by two sources yet warned about once, and the earlier parser errors are gone.
    EXPECT_EQ(messages(compiler), (vector<string>{"Warning: Defining empty structs is deprecated."}));
}

TEST(CompilerStack, ImportOfASourceWithEmptyName)
{
    CompilerStack compiler;
    compiler.addSource("", c_pragma + "contract E {}");
    compiler.addSource("a.cvl", c_pragma + "import \"\"; contract A is E {}");
    EXPECT_TRUE(compiler.parseAndAnalyze()) << messages(compiler).size();
}

TEST(CompilerStack, WithoutCallbackImportsAreNotFound)
{
    CompilerStack compiler;
    compiler.addSource("a.cvl", c_pragma + "import \"x.cvl\";");
    EXPECT_FALSE(compiler.compile());
    // The part after "not found:" is the stack's own text when there is no callback; otherwise it
    // is the text the callback returned.
    EXPECT_EQ(messages(compiler), (vector<string>{"ParserError: Source \"x.cvl\" not found: File not supplied initially."}));
    EXPECT_EQ(compiler.state(), CompilerStack::SourcesSet);
}

TEST(CompilerStack, ManyMissingImportsEndParsingWithTheirErrors)
{
    string source = c_pragma;
    // More imports than the 256 errors asked for below. The exact number is left open; what counts
    // is that parse returns false instead of letting an exception out, and that the errors
    // collected so far are kept.
    for (int i = 0; i < 300; ++i)
        source += "import \"missing" + to_string(i) + ".cvl\";\n";
    CompilerStack compiler;
    compiler.addSource("a.cvl", source);
    EXPECT_FALSE(compiler.parse());
    EXPECT_GE(compiler.errors().size(), 256u);
    EXPECT_EQ(compiler.state(), CompilerStack::SourcesSet);
}

TEST(CompilerStack, LibrarySourcesAreAnalysedOnlyWhenImported)
{
    string const library = c_pragma + "contract L { struct S {} }";
    CompilerStack compiler;
    // The last argument marks the source as a library. Its empty struct would give a warning if
    // analysed, so the empty error list below shows that it was left out.
    compiler.addSource("l.cvl", library, true);
    compiler.addSource("a.cvl", c_pragma + "contract A {}");
    EXPECT_TRUE(compiler.parseAndAnalyze());
    EXPECT_TRUE(compiler.errors().empty());

    compiler.addSource("l.cvl", library, true);
    // The import brings the library into the analysis, which the struct's warning makes visible.
    compiler.addSource("a.cvl", c_pragma + "import \"l.cvl\"; contract A is L {}");
    EXPECT_TRUE(compiler.parseAndAnalyze());
    EXPECT_EQ(messages(compiler), (vector<string>{"Warning: Defining empty structs is deprecated."}));
}

// The two mistakes belong to different passes and different sources. A stray continue is a syntax
// error, the bool assigned to a uint a type error, and the first must not stop the search for the
// second.
TEST(CompilerStack, ErrorsOfSeveralPassesAndSourcesAreAllReported)
{
    CompilerStack compiler;
    compiler.addSource("a.cvl", c_pragma + "contract A { function f() public { continue; } }");
    compiler.addSource("b.cvl", c_pragma + "contract B { function f() public { uint x = true; x; } }");
    EXPECT_FALSE(compiler.parseAndAnalyze());
    vector<string> const found = messages(compiler);
    // Has to be an ASSERT, since the lines below index both entries.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], "SyntaxError: \"continue\" has to be in a \"for\" or \"while\" loop.");
    // The prefix alone is compared, which leaves the wording of the type error free.
    EXPECT_TRUE(found[1].starts_with("TypeError: ")) << found[1];
}

} // namespace dev::corvel::test
