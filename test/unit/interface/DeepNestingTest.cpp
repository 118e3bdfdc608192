/*
 * Builds Corvel sources that nest one construct up to the deepest level the compiler accepts, and
 * beyond it, and checks that the former compile to their outputs while the latter are refused with
 * an ordinary error. The sources are plain text put together by small string builders. The
 * parser's limit is found by search, whereas the limit of 1024 nested structs is written into the
 * tests. Full compilations run on a helper thread of fixed stack size, so runaway recursion ends
 * the run instead of failing one check. Where the command line's path is compiled in, it runs as a
 * child process and its diagnostics are checked too.
 */
#include <libcorvel/interface/CompilerStack.h>
#include <libcorvel/interface/StandardCompiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/outputs/ASTJsonConverter.h>
#include <libcorvel/outputs/ASTPrinter.h>
#include <libcorvel/outputs/GasEstimator.h>
#include <libcorvel/outputs/SourceMaps.h>

#include <libsource/Error.h>
#include <libsource/ParserBase.h>

#include <liborvixasm/Instruction.h>

#include <libcore/JSON.h>

#include <boost/exception/diagnostic_information.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace std;

namespace dev::corvel::test
{

namespace
{

#if defined(__SANITIZE_ADDRESS__)
#define CORVEL_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The query has an #if of its own because a
// preprocessor without that macro could not parse the call.
#define CORVEL_TEST_ADDRESS_SANITIZER 1
#endif
#endif

/// What the compiler gets from the system: the main thread of a process runs on the default 8 MiB stack. The
/// address sanitizer's guard zones make every frame several times larger, so a sanitized build, which checks the
/// same depth for memory faults, gets four times as much; the plain build checks the 8 MiB.
#ifdef CORVEL_TEST_ADDRESS_SANITIZER
size_t const c_stackSize = 4 * 8 * 1024 * 1024;
#else
size_t const c_stackSize = 8 * 1024 * 1024;
#endif

/// Runs `_work` on a thread of its own whose stack is `c_stackSize`: an overflow ends the test binary.
void onUsualStack(function<void()> const& _work)
{
    pthread_attr_t attributes;
    // The ASSERT macros return from the enclosing function, which must therefore return void; the
    // caller carries on after a failure here.
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, c_stackSize), 0);
    // A lambda without captures converts to the plain function pointer pthread_create wants, so
    // the work itself travels through the void pointer.
    auto const body = [](void* _argument) -> void*
    {
        (*static_cast<function<void()> const*>(_argument))();
        return nullptr;
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<function<void()>*>(&_work)), 0);
    // Joining before the return keeps `_work`, and whatever it captures by reference, alive for as
    // long as the thread runs. Callers rely on this when they capture their locals with [&].
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

string repeated(string const& _text, size_t _times)
{
    string result;
    result.reserve(_text.size() * _times);
    for (size_t i = 0; i < _times; ++i)
        result += _text;
    return result;
}

/// A contract whose body `n` nests one construct `n` times.
struct Nesting
{
    char const* name;
    function<string(size_t)> source;
};

string inFunction(string const& _body)
{
    // The declared names are the ones the nestings use: `a` for numbers, `b` for conditions, `i`
    // for the signed operand of unary minus and `g` for calls. Renaming one here breaks the
    // entries that mention it.
    return "pragma corvel >=0.0;\n"
           "contract C {\n"
           "    uint a; bool b; int i;\n"
           "    function g(uint _v) internal pure returns (uint) { return _v; }\n"
           "    function f() public returns (uint x) {\n        " +
           _body +
           "\n    }\n"
           "}\n";
}

string inContract(string const& _member)
{
    return "pragma corvel >=0.0;\ncontract C {\n    " + _member + "\n    function f() public pure {}\n}\n";
}

// With n = 2 the binary entry gives "x = a + a + a;" and the conditional one "x = b ? a : b ? a :
// a;". Unary minus is repeated with a space after it, since two adjacent minus signs would be read
// as a decrement. Entries must stay valid code at any depth, because the deepest accepted one is
// compiled in full and not just parsed.
vector<Nesting> const c_nestings{
    {"binary operators", [](size_t n) { return inFunction("x = a" + repeated(" + a", n) + ";"); }},
    {"parentheses", [](size_t n) { return inFunction("x = " + repeated("(", n) + "a" + repeated(")", n) + ";"); }},
    {"negations", [](size_t n) { return inFunction("b = " + repeated("!", n) + "b;"); }},
    {"bitwise complements", [](size_t n) { return inFunction("x = " + repeated("~", n) + "a;"); }},
    {"unary minus", [](size_t n) { return inFunction("i = " + repeated("- ", n) + "i;"); }},
    {"conditionals", [](size_t n) { return inFunction("x = " + repeated("b ? a : ", n) + "a;"); }},
    {"assignments", [](size_t n) { return inFunction("x = " + repeated("a = ", n) + "a;"); }},
    {"internal calls", [](size_t n) { return inFunction("x = " + repeated("g(", n) + "a" + repeated(")", n) + ";"); }},
    {"blocks", [](size_t n) { return inFunction(repeated("{ ", n) + "x = a;" + repeated(" }", n)); }},
    {"if statements", [](size_t n) { return inFunction(repeated("if (b) ", n) + "x = a;"); }},
    {"while loops", [](size_t n) { return inFunction(repeated("while (b) ", n) + "break;"); }},
    {"array types", [](size_t n) { return inContract("uint" + repeated("[]", n) + " s;"); }},
    {"mapping types", [](size_t n) { return inContract(repeated("mapping(uint => ", n) + "uint" + repeated(")", n) + " m;"); }},
};

bool parses(string const& _source)
{
    // A new stack for each attempt keeps the errors of a refused depth out of the next one.
    CompilerStack compiler;
    compiler.addSource("deep.cvl", _source);
    return compiler.parse();
}

/// The deepest accepted nesting: parsing is refused from the next level on.
size_t deepestAccepted(Nesting const& _nesting)
{
    // Bisection between a depth taken as accepted and one taken as refused; neither starting bound
    // is itself tried. It relies on refusal being monotonic: once a depth is refused, all greater
    // ones are. If the parser's limit were 1200, the bounds would start at 1 and 1201 and the
    // first depth tried would be 601.
    size_t accepted = 1;
    size_t refused = ParserBase::c_maxRecursionDepth + 1;
    while (refused - accepted > 1)
    {
        // While the bounds differ by more than one, the middle lies strictly between them, so each
        // round narrows the range and the loop ends with neighbours.
        size_t const middle = (accepted + refused) / 2;
        (parses(_nesting.source(middle)) ? accepted : refused) = middle;
    }
    return accepted;
}

vector<string> errorTexts(CompilerStack const& _compiler)
{
    vector<string> texts;
    for (auto const& error : _compiler.errors())
        if (error->type() != Error::Warning)
            texts.push_back(error->typeName() + ": " + (error->comment() ? *error->comment() : string()));
    return texts;
}

/// Every output the command line and the JSON interface can give, written into one text so that none is skipped.
string allOutputs(CompilerStack const& _compiler, string const& _source)
{
    // Call this only after a successful compile: the assembly items are dereferenced below without
    // a check.
    ostringstream out;
    // The key must be the name under which the source was added, as must the one passed to ast()
    // below.
    zol::StringMap const sources{{"deep.cvl", _source}};
    map<string, unsigned> const indices = _compiler.sourceIndices();
    SourceUnit const& ast = _compiler.ast("deep.cvl");
    out << jsonCompactPrint(ASTJsonConverter(true, indices).toJson(ast));
    out << jsonCompactPrint(ASTJsonConverter(false, indices).toJson(ast));
    string const contract = _compiler.lastContractName();
    vector<ASTNode const*> const roots{&ast};
    GasEstimator estimator{OrvixVersion()};
    // The estimate is made for the runtime items, then broken down to statements, and the printer
    // shows the source tree with those figures. Both estimator steps get the same roots.
    ASTPrinter(ast, _source,
               GasEstimator::breakToStatementLevel(
                   estimator.structuralEstimation(*_compiler.runtimeAssemblyItems(contract), roots), roots))
        .print(out);
    out << _compiler.assemblyString(contract, sources) << jsonCompactPrint(_compiler.assemblyJSON(contract, sources));
    out << _compiler.object(contract).toHex() << _compiler.runtimeObject(contract).toHex()
        << _compiler.cloneObject(contract).toHex() << disassemble(_compiler.object(contract).bytecode);
    out << computeSourceMapping(*_compiler.assemblyItems(contract), indices)
        << computeSourceMapping(*_compiler.runtimeAssemblyItems(contract), indices);
    out << jsonCompactPrint(_compiler.contractABI(contract)) << jsonCompactPrint(_compiler.lumadocUser(contract))
        << jsonCompactPrint(_compiler.lumadocDev(contract)) << jsonCompactPrint(_compiler.methodIdentifiers(contract))
        << _compiler.metadata(contract);
    out << jsonCompactPrint(_compiler.gasEstimates(contract));
    return out.str();
}

/// Compiles the source unoptimised and optimised, each on the usual stack, and asks for every output.
void expectCompilesWithEveryOutput(string const& _source)
{
    // Each setting gets a new thread and a new compiler, so the second run starts with an empty
    // stack and no state from the first.
    for (bool optimise : {false, true})
        onUsualStack(
            [&]
            {
                // Google Test keeps traces per thread, so this one has to be set inside the work
                // to appear with its failures.
                SCOPED_TRACE(optimise ? "optimised" : "unoptimised");
                // An exception that left the thread's function would terminate the process, so
                // compiler exceptions are turned into test failures here.
                try
                {
                    CompilerStack compiler;
                    compiler.addSource("deep.cvl", _source);
                    compiler.setOptimiserSettings(optimise);
                    // On failure this leaves only the lambda; the run with the other setting still
                    // takes place.
                    ASSERT_TRUE(compiler.compile()) << ::testing::PrintToString(errorTexts(compiler));
                    // The content is not compared with anything. What counts is that producing it
                    // neither throws nor overflows the stack.
                    EXPECT_FALSE(allOutputs(compiler, _source).empty());
                }
                catch (Exception const& _exception)
                {
                    ADD_FAILURE() << boost::diagnostic_information(_exception);
                }
            });
}

/// How each struct of a chain holds the one before it.
enum class Holding
{
    InPlace,
    /// In turn through a dynamic array, a mapping, a static array and in place.
    ThroughContainers
};

// Level 0 holds a plain uint and ends the chain. With containers the level modulo 4 picks the
// form: level 5 gives 1, hence "struct S5 { mapping(uint => S4) a; }". The tests also search
// sources for this exact text, so its spacing matters.
string structText(size_t _level, Holding _holding)
{
    string held = "uint";
    if (_level > 0)
    {
        string const previous = "S" + to_string(_level - 1);
        vector<string> const containers{previous + "[]", "mapping(uint => " + previous + ")", previous + "[2]", previous};
        held = _holding == Holding::InPlace ? previous : containers[_level % 4];
    }
    return "struct S" + to_string(_level) + " { " + held + " a; }";
}

/// Structs S0 to S`_top`, each holding the one before it, and a state variable of the outermost one. Without a
/// version pragma, so that every compilation also gives a warning.
string chainSource(size_t _top, Holding _holding, bool _outermostFirst, string const& _functions = "")
{
    // Both ends are included, so `_top` = 1023 makes 1024 structs. Each takes one line indented by
    // four spaces, which the expected line and column numbers depend on.
    vector<string> structs;
    for (size_t level = 0; level <= _top; ++level)
        structs.push_back("    " + structText(level, _holding) + "\n");
    if (_outermostFirst)
        reverse(structs.begin(), structs.end());
    string source = "contract C {\n";
    for (string const& text : structs)
        source += text;
    return source + "    S" + to_string(_top) + " s;\n" + _functions + "}\n";
}

/// Structs R0 to R`_count - 1` in a ring, each holding the next one in a dynamic array.
string ringSource(size_t _count)
{
    // For a count of 3, R0 holds R1[], R1 holds R2[] and R2 holds R0[]; the modulo closes the
    // ring. The dynamic arrays are what allow it, since a struct containing itself in place would
    // have no finite size.
    string source = "contract C {\n";
    for (size_t i = 0; i < _count; ++i)
        source += "    struct R" + to_string(i) + " { R" + to_string((i + 1) % _count) + "[] a; }\n";
    return source + "    R0 s;\n}\n";
}

struct CommandLineRun
{
    /// The exit status, or 128 and the signal that ended the process.
    int status = -1;
    string out;
    string err;
};

/// Runs the command line in `_directory`, as a user would, on a main stack of `c_stackSize`.
CommandLineRun runCommandLine(vector<string> const& _arguments, filesystem::path const& _directory)
{
    // The status stays -1 when no command line is compiled in, when fork fails or when the child
    // cannot be waited for.
    CommandLineRun run;
#ifdef CORVEL_COMMAND_LINE
    // Files take any amount of output without a reader, so the parent can first wait for the child
    // and then read; a full pipe would block both.
    filesystem::path const out = _directory / "stdout";
    filesystem::path const err = _directory / "stderr";
    pid_t const child = fork();
    if (child == 0)
    {
        // The limit is changed in the child alone and survives execv, so the new program's main
        // stack gets it while the test process keeps its own.
        rlimit stack{};
        getrlimit(RLIMIT_STACK, &stack);
        // A soft limit above the hard one would be rejected, so the hard limit caps the request.
        stack.rlim_cur = min<rlim_t>(c_stackSize, stack.rlim_max);
        // The pointers refer to strings that stay alive up to execv, and the list must end in a
        // null pointer. A relative program path would be resolved against `_directory`, because
        // chdir comes first.
        vector<char*> argv{const_cast<char*>(CORVEL_COMMAND_LINE)};
        for (string const& argument : _arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // Standard input is empty, so a program that reads it meets the end at once instead of
        // waiting.
        int const input = open("/dev/null", O_RDONLY);
        int const output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int const error = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (setrlimit(RLIMIT_STACK, &stack) == 0 && chdir(_directory.c_str()) == 0 && input >= 0 && output >= 0 && error >= 0 &&
            dup2(input, 0) >= 0 && dup2(output, 1) >= 0 && dup2(error, 2) >= 0)
            execv(argv[0], argv.data());
        // Reached only if a preparation step or execv failed, as a successful execv does not
        // return. Using _exit skips the exit handlers and buffered output inherited from the test
        // process.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return run;
    // An exit with 1 gives 1; an end by signal 11, the usual sign of a stack overflow, gives 128 +
    // 11 = 139.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    auto const read = [](filesystem::path const& _path)
    {
        ifstream file(_path, ios::binary);
        return string(istreambuf_iterator<char>(file), istreambuf_iterator<char>());
    };
    run.out = read(out);
    run.err = read(err);
#else
    (void)_arguments;
    (void)_directory;
#endif
    return run;
}

/// A fresh folder, removed with the object.
class ScratchDirectory
{
public:
    ScratchDirectory()
    {
        // mkdtemp writes the final name into the buffer, which is why the string is not const. On
        // failure the path stays empty; users test for that, and the destructor then removes
        // nothing.
        string pattern = (filesystem::temp_directory_path() / "deep-nesting-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchDirectory()
    {
        if (!m_path.empty())
            filesystem::remove_all(m_path);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    ScratchDirectory(ScratchDirectory const&) = delete;
    ScratchDirectory& operator=(ScratchDirectory const&) = delete;
    filesystem::path const& path() const { return m_path; }

private:
    filesystem::path m_path;
};

/// How the front ends show a diagnostic at a place that is one whole line after its indentation.
string excerptOf(string const& _indentation, string const& _text)
{
    // The two carets count towards the width: "struct S0 { uint a; }" has 21 characters and gets
    // 19 dashes between them. The text needs at least two characters, or the subtraction wraps
    // around.
    return _indentation + _text + "\n" + _indentation + "^" + string(_text.size() - 2, '-') + "^\n";
}

} // namespace

TEST(DeepNesting, theDeepestAcceptedNestingCompilesWithEveryOutput)
{
    for (Nesting const& nesting : c_nestings)
    {
        SCOPED_TRACE(nesting.name);
        size_t const depth = deepestAccepted(nesting);
        // Far below the limit the construct would not be the one that stops the parser.
        EXPECT_GT(depth, 100u);
        {
            // One level more must give exactly the recursion error. Any other message would mean
            // the search had stopped at a different obstacle, such as a syntax error.
            CompilerStack compiler;
            compiler.addSource("deep.cvl", nesting.source(depth + 1));
            EXPECT_FALSE(compiler.parse());
            ASSERT_EQ(compiler.errors().size(), 1u);
            EXPECT_EQ(*compiler.errors()[0]->comment(), "Maximum recursion depth reached during parsing.");
        }

        expectCompilesWithEveryOutput(nesting.source(depth));
    }
}

} // namespace dev::corvel::test

namespace dev::corvel::test
{

TEST(DeepNesting, structChainsTooDeepAreRefusedAtTheStructPastTheLimitByBothFrontEnds)
{
    // S80000 is the outermost struct; counted from it, S78976 is the 1025th, the first beyond the limit of 1024.
    size_t const top = 80000;
    size_t const reported = top - 1024;
    struct Chain
    {
        char const* name;
        Holding holding;
        bool outermostFirst;
    };
    for (Chain const& chain :
         {Chain{"in place, innermost first", Holding::InPlace, false}, Chain{"in place, outermost first", Holding::InPlace, true},
          Chain{"through arrays and mappings", Holding::ThroughContainers, false}})
    {
        SCOPED_TRACE(chain.name);
        string const source = chainSource(top, chain.holding, chain.outermostFirst);
        string const text = structText(reported, chain.holding);
        // The search includes indentation and line end to match a whole line, and adding 4 moves
        // to the struct itself. If nothing is found, npos + 4 wraps around, so the check below
        // compares with that same sum.
        size_t const start = source.find("    " + text + "\n") + 4;
        ASSERT_NE(start, string::npos + 4);
        size_t const line = static_cast<size_t>(count(source.begin(), source.begin() + static_cast<ptrdiff_t>(start), '\n')) + 1;

        onUsualStack(
            [&]
            {
                Json::Value request;
                request["language"] = "Corvel";
                request["sources"]["chain.cvl"]["content"] = source;
                request["settings"]["outputSelection"]["*"]["*"].append("abi");
                Json::Value const answer = StandardCompiler().compile(request);
                Json::Value const& errors = answer["errors"];
                // The exact count is asserted before indexing, and it also shows that the error is
                // reported once and not again for each deeper struct.
                ASSERT_EQ(errors.size(), 2u) << jsonCompactPrint(errors);
                EXPECT_EQ(errors[0]["severity"].asString(), "warning");
                // Searching backwards from position 0 can match only at the start, so this tests
                // for a prefix and leaves the rest of the message open.
                EXPECT_EQ(errors[0]["message"].asString().rfind("Source file does not specify required compiler version!", 0),
                          0u);
                EXPECT_EQ(errors[1]["type"].asString(), "TypeError");
                EXPECT_EQ(errors[1]["message"].asString(), "Struct definitions are nested too deeply.");
                EXPECT_EQ(errors[1]["sourceLocation"]["file"].asString(), "chain.cvl");
                EXPECT_EQ(errors[1]["sourceLocation"]["start"].asUInt64(), start);
                EXPECT_EQ(errors[1]["sourceLocation"]["end"].asUInt64(), start + text.size());
            });

#ifdef CORVEL_COMMAND_LINE
        ScratchDirectory const directory;
        ASSERT_FALSE(directory.path().empty());
        // The temporary stream is closed at the end of this statement, so the source is completely
        // written before the command line reads it.
        ofstream(directory.path() / "chain.cvl", ios::binary) << source;
        CommandLineRun const run = runCommandLine({"--abi", "chain.cvl"}, directory.path());
        EXPECT_EQ(run.status, 1) << run.err.substr(0, 2000);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("chain.cvl:1:1: Warning: Source file does not specify required compiler version!"), string::npos)
            << run.err.substr(0, 2000);
        // Column 5 follows from the four spaces of indentation, with columns counted from 1. The
        // excerpt repeats the struct's line and underlines it from end to end.
        EXPECT_NE(run.err.find("chain.cvl:" + to_string(line) + ":5: Error: Struct definitions are nested too deeply.\n" +
                               excerptOf("    ", text)),
                  string::npos)
            << run.err.substr(0, 2000);
#endif
    }
}

TEST(DeepNesting, theDeepestAcceptedStructNestingCompilesWithEveryOutput)
{
    // 1024 structs nested one in the other are accepted, in either order and through any containers; one more is not.
    struct Chain
    {
        char const* name;
        string source;
        string tooDeep;
    };
    // The struct named in these functions must be the outermost one of the chains below, whose
    // `_top` is 1023. They add whole-struct copies and deletion to what has to be compiled.
    string const copies = "    function copy() public { S1023 memory m = s; s = m; delete s; }\n";
    string const reads = "    function read() public view { S1023 memory m = s; }\n    function clear() public { delete s; }\n";
    // chainSource takes the highest index, so 1023 stands for 1024 structs and 1024 for one too
    // many; ringSource takes the count itself, hence 1024 and 1025.
    vector<Chain> const chains{
        {"in place, innermost first", chainSource(1023, Holding::InPlace, false, copies),
         chainSource(1024, Holding::InPlace, false)},
        {"in place, outermost first", chainSource(1023, Holding::InPlace, true, copies),
         chainSource(1024, Holding::InPlace, true)},
        {"through arrays and mappings", chainSource(1023, Holding::ThroughContainers, false, reads),
         chainSource(1024, Holding::ThroughContainers, false)},
        {"a ring through dynamic arrays", ringSource(1024), ringSource(1025)},
    };
    for (Chain const& chain : chains)
    {
        SCOPED_TRACE(chain.name);
        expectCompilesWithEveryOutput(chain.source);
        // Refusing must not exhaust the stack either, so the chain that is too deep gets the same
        // thread.
        onUsualStack(
            [&]
            {
                CompilerStack compiler;
                compiler.addSource("deep.cvl", chain.tooDeep);
                EXPECT_FALSE(compiler.compile());
                EXPECT_EQ(errorTexts(compiler), vector<string>{"TypeError: Struct definitions are nested too deeply."});
            });
    }
}

} // namespace dev::corvel::test
