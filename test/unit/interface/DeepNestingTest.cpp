#include <libcorvel/interface/CompilerStack.h>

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

#include <pthread.h>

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
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, c_stackSize), 0);
    auto const body = [](void* _argument) -> void*
    {
        (*static_cast<function<void()> const*>(_argument))();
        return nullptr;
    };
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<function<void()>*>(&_work)), 0);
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
    CompilerStack compiler;
    compiler.addSource("deep.cvl", _source);
    return compiler.parse();
}

/// The deepest accepted nesting: parsing is refused from the next level on.
size_t deepestAccepted(Nesting const& _nesting)
{
    size_t accepted = 1;
    size_t refused = ParserBase::c_maxRecursionDepth + 1;
    while (refused - accepted > 1)
    {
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
    ostringstream out;
    zol::StringMap const sources{{"deep.cvl", _source}};
    map<string, unsigned> const indices = _compiler.sourceIndices();
    SourceUnit const& ast = _compiler.ast("deep.cvl");
    out << jsonCompactPrint(ASTJsonConverter(true, indices).toJson(ast));
    out << jsonCompactPrint(ASTJsonConverter(false, indices).toJson(ast));
    string const contract = _compiler.lastContractName();
    vector<ASTNode const*> const roots{&ast};
    GasEstimator estimator{OrvixVersion()};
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
            CompilerStack compiler;
            compiler.addSource("deep.cvl", nesting.source(depth + 1));
            EXPECT_FALSE(compiler.parse());
            ASSERT_EQ(compiler.errors().size(), 1u);
            EXPECT_EQ(*compiler.errors()[0]->comment(), "Maximum recursion depth reached during parsing.");
        }

        string const source = nesting.source(depth);
        for (bool optimise : {false, true})
            onUsualStack(
                [&]
                {
                    SCOPED_TRACE(optimise ? "optimised" : "unoptimised");
                    try
                    {
                        CompilerStack compiler;
                        compiler.addSource("deep.cvl", source);
                        compiler.setOptimiserSettings(optimise);
                        ASSERT_TRUE(compiler.compile()) << ::testing::PrintToString(errorTexts(compiler));
                        EXPECT_FALSE(allOutputs(compiler, source).empty());
                    }
                    catch (Exception const& _exception)
                    {
                        ADD_FAILURE() << boost::diagnostic_information(_exception);
                    }
                });
    }
}

} // namespace dev::corvel::test
