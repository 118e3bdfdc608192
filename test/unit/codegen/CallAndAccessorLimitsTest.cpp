// What calls, getters and events refuse while compiling: limits of the stack and encodings not supported.

#include <libcorvel/codegen/Compiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/interface/CompilerStack.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dev::corvel::test
{
namespace
{

// How one attempt to compile ended, as plain strings that tests can compare. The kind may also be
// "analysis failed", for a source that never reached code generation, so a mistake in a test's
// source does not pass for a refusal.
struct Outcome
{
    /// "compiled", "CompilerError" or "UnimplementedFeatureError".
    std::string kind;
    // The comment attached to the error; empty when it carries none or when nothing was thrown.
    std::string message;
    /// The source text at the error's location.
    std::string place;
};

/// Compiles every contract of the source that can be deployed, its last one last.
Outcome compile(std::string const& _source)
{
    // Error offsets count from the start of this extended string, so the place must be cut out of
    // `source` and not out of `_source`.
    std::string const source = "pragma corvel >=0.0;\n" + _source;
    CompilerStack stack;
    stack.addSource("test.cvl", source);
    if (!stack.parseAndAnalyze())
        return {"analysis failed", "", ""};
    // Generic because the two handlers below pass different exception types. The place stays empty
    // if the error has no location or its start is negative; otherwise start and end form a
    // half-open range, so their difference is the length.
    auto describe = [&](auto const& _error, std::string _kind)
    {
        Outcome outcome{std::move(_kind), _error.comment() ? *_error.comment() : "", ""};
        if (SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(_error))
            if (location->start >= 0)
                outcome.place = source.substr(size_t(location->start), size_t(location->end - location->start));
        return outcome;
    };
    // An exception that matches neither handler leaves this function and fails the calling test,
    // which keeps internal errors apart from the expected refusals.
    try
    {
        CompilerContext::CompiledContracts compiled;
        // Owns the assemblies that `compiled` points to. Holding each compiler by unique_ptr keeps
        // its address fixed while the vector grows; storing them by value would leave those
        // pointers dangling.
        std::vector<std::unique_ptr<Compiler>> compilers;
        // Contracts are compiled in source order and each is registered afterwards, so one that
        // needs another's code finds it if that one stands earlier. Contracts with abstract
        // functions, like the interfaces in the tests below, are skipped.
        for (auto const& node : stack.ast("test.cvl").nodes())
            if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get());
                contract && contract->annotation().abstractFunctions.empty())
            {
                compilers.push_back(std::make_unique<Compiler>());
                compilers.back()->compileContract(*contract, compiled, bytes());
                compiled[contract] = &compilers.back()->assembly();
            }
    }
    catch (CompilerError const& _error)
    {
        return describe(_error, "CompilerError");
    }
    catch (UnimplementedFeatureError const& _error)
    {
        return describe(_error, "UnimplementedFeatureError");
    }
    return {"compiled", "", ""};
}

// A contract whose public struct gives a getter with one return value per member. A count of 2
// yields "contract C { struct S { uint m0; uint m1; } S public s; }".
std::string structWithMembers(unsigned _count)
{
    std::string members;
    for (unsigned i = 0; i < _count; ++i)
        members += "uint m" + std::to_string(i) + "; ";
    return "contract C { struct S { " + members + "} S public s; }";
}

TEST(CallAndAccessorLimits, getterReturnSlots)
{
    // The version-1 return packer reaches one slot past the values, so fourteen is the most a getter returns;
    // beyond that the packer or the getter itself refuses.
    EXPECT_EQ(compile(structWithMembers(14)).kind, "compiled");
    // Several counts above the limit are tried because different code may refuse them with
    // different wording; the prefix test with rfind at position 0 accepts whatever follows "Stack
    // too deep".
    for (unsigned members : {15u, 16u, 17u})
    {
        Outcome const outcome = compile(structWithMembers(members));
        EXPECT_EQ(outcome.kind, "CompilerError") << members;
        EXPECT_EQ(outcome.message.rfind("Stack too deep", 0), 0u) << members << ": " << outcome.message;
    }
}

TEST(CallAndAccessorLimits, getterOfMappingWithDynamicKey)
{
    // The public variable alone asks for a getter, so no function is needed to reach the refusal.
    Outcome const outcome = compile("contract C { mapping(string => uint) public m; }");
    EXPECT_EQ(outcome.kind, "UnimplementedFeatureError");
    EXPECT_EQ(outcome.message, "Accessors for mapping with dynamically-sized keys not yet implemented.");
}

TEST(CallAndAccessorLimits, bareCallArgumentsBeyondTheStackReach)
{
    // The values are parameters first and are then copied as call arguments, so each takes a slot
    // twice. Two arguments give f(identity a, uint x0, uint x1) with the call
    // a.call(bytes4(0x11223344), x0, x1).
    auto source = [](unsigned _arguments)
    {
        std::string parameters;
        std::string arguments;
        for (unsigned i = 0; i < _arguments; ++i)
        {
            parameters += ", uint x" + std::to_string(i);
            arguments += ", x" + std::to_string(i);
        }
        return "contract C { function f(identity a" + parameters + ") public returns (bool) { return a.call(bytes4(0x11223344)" +
               arguments + "); } }";
    };
    EXPECT_EQ(compile(source(8)).kind, "compiled");
    // With sixteen values the parameters alone fill 17 slots, one more than DUP16 reaches. The
    // counts 8 and 16 lie on either side of the limit without fixing where exactly it is.
    Outcome const outcome = compile(source(16));
    EXPECT_EQ(outcome.kind, "CompilerError");
    EXPECT_EQ(outcome.message, "Stack too deep, try removing local variables.");
}

/// The `_count` items `_pattern` gives with "#" replaced by 0, 1, ..., joined by `_separator`.
std::string items(unsigned _count, std::string const& _pattern, std::string const& _separator = ", ")
{
    // Three items of "uint a#" give "uint a0, uint a1, uint a2". A pattern without "#" is repeated
    // as it stands, a second "#" in a pattern would stay, and a count of zero gives an empty
    // string.
    std::string list;
    for (unsigned i = 0; i < _count; ++i)
    {
        std::string item = _pattern;
        if (size_t const hash = item.find('#'); hash != std::string::npos)
            item.replace(hash, 1, std::to_string(i));
        list += (i ? _separator : "") + item;
    }
    return list;
}

TEST(CallAndAccessorLimits, versionTwoRoutinesBeyondTheStackReach)
{
    // A tuple routine keeps its start below every value, so one slot more than the tuple holds is out of reach:
    // the construct that asked for the routine is named, one item fewer compiles.
    struct Case
    {
        // Shown when an expectation fails, to tell which row of the table it came from.
        std::string construct;
        // The smallest count that is refused; the loop below also requires that one fewer
        // compiles, so a changed limit in either direction fails the test.
        unsigned tooMany;
        std::function<std::string(unsigned)> source;
        /// The source text the error points at.
        std::function<std::string(unsigned)> place;
    };
    // Returns a builder that runs after this call has ended, so it must capture by copy: the head
    // and body arrive as references to temporaries. The "parameters" row uses it for both source
    // and place, which keeps the two texts identical.
    auto function = [](std::string const& _head, std::string const& _body = "{}")
    { return [=](unsigned _n) { return "function f(" + items(_n, _head) + ") public pure " + _body; }; };
    // The limit does not follow from the number of slots alone: abi.encode takes twelve one-slot
    // values but refuses six external functions, which fill twelve slots as well.
    std::vector<Case> const cases{
        {"abi.encode", 13,
         [](unsigned _n) {
             // The one parameter x is repeated, so the argument list grows while the function's
             // own parameters stay the same.
             return "contract C { function f(uint x) public pure returns (bytes) { return abi.encode(" + items(_n, "x") +
                    "); } }";
         },
         [](unsigned _n) { return "abi.encode(" + items(_n, "x") + ")"; }},
        {"abi.encode of external functions, two slots each", 6,
         [](unsigned _n) {
             return "contract C { function f() public view returns (bytes) { return abi.encode(" + items(_n, "this.f") + "); } }";
         },
         [](unsigned _n) { return "abi.encode(" + items(_n, "this.f") + ")"; }},
        {"event", 13,
         [](unsigned _n) {
             return "contract C { event E(" + items(_n, "uint") + "); function f(uint x) public { emit E(" + items(_n, "x") +
                    "); } }";
         },
         [](unsigned _n) { return "E(" + items(_n, "x") + ")"; }},
        {"return values", 13,
         [](unsigned _n) { return "contract C { function f() public pure returns (" + items(_n, "uint") + ") {} }"; },
         [](unsigned _n) { return "function f() public pure returns (" + items(_n, "uint") + ") {}"; }},
        {"getter", 13, [](unsigned _n) { return "contract C { struct S { " + items(_n, "uint m#;", " ") + " } S public s; }"; },
         [](unsigned) { return std::string("S public s"); }},
        {"parameters", 12, [=](unsigned _n) { return "contract C { " + function("uint a#")(_n) + " }"; }, function("uint a#")},
        {"call-data array parameters, two slots each", 6,
         [](unsigned _n) { return "contract C { function f(" + items(_n, "uint[] a#") + ") external pure {} }"; },
         [](unsigned _n) { return "function f(" + items(_n, "uint[] a#") + ") external pure {}"; }},
        {"constructor parameters", 12,
         [](unsigned _n) { return "contract C { constructor(" + items(_n, "uint a#") + ") public {} }"; },
         [](unsigned _n) { return "constructor(" + items(_n, "uint a#") + ") public {}"; }},
        {"external call arguments", 13,
         [](unsigned _n)
         {
             return "interface I { function g(" + items(_n, "uint") +
                    ") external; } contract C { function f(I i, uint x) public { i.g(" + items(_n, "x") + "); } }";
         },
         [](unsigned _n) { return "i.g(" + items(_n, "x") + ")"; }},
        {"external call results", 12,
         [](unsigned _n)
         {
             // The results are not used, yet all of them have to be decoded onto the stack. The
             // call's text does not depend on the count, which is why the place ignores its
             // argument.
             return "interface I { function g() external returns (" + items(_n, "uint") +
                    "); } contract C { function f(I i) public { i.g(); } }";
         },
         [](unsigned) { return std::string("i.g()"); }},
    };
    for (Case const& c : cases)
    {
        std::string const header = "pragma experimental ABIEncoderV2; ";
        EXPECT_EQ(compile(header + c.source(c.tooMany - 1)).kind, "compiled") << c.construct;
        Outcome const outcome = compile(header + c.source(c.tooMany));
        EXPECT_EQ(outcome.kind, "CompilerError") << c.construct;
        EXPECT_EQ(outcome.message, "Stack too deep, try removing local variables.") << c.construct;
        // Comparing the whole text catches an error that is raised correctly but points at the
        // enclosing function or contract.
        EXPECT_EQ(outcome.place, c.place(c.tooMany)) << c.construct;
    }
}

TEST(CallAndAccessorLimits, encodingsWithoutEncoder)
{
    // The version-2 coder keeps call-data arrays in place, addressed by position and length: what it cannot
    // address that way is refused while compiling, never emitted as a half-copied head.
    struct Case
    {
        std::string source;
        std::string message;
    };
    // The first source is refused for its parameter type although the body is empty. In the second
    // the static array is accepted as a parameter, and the refusal comes from encoding it for the
    // event.
    std::vector<Case> const cases{
        {"pragma experimental ABIEncoderV2; contract C { function f(bytes[] a) external {} }",
         "Nested arrays not yet implemented."},
        {"pragma experimental ABIEncoderV2; contract C { event E(uint[2] a); "
         "function f(uint[2] a) external { emit E(a); } }",
         "Only byte arrays can be encoded from calldata currently."},
    };
    for (Case const& c : cases)
    {
        Outcome const outcome = compile(c.source);
        // This kind separates a missing feature from a stack limit, which the tests above expect
        // as a CompilerError.
        EXPECT_EQ(outcome.kind, "UnimplementedFeatureError") << c.source;
        EXPECT_EQ(outcome.message, c.message) << c.source;
    }
}

} // namespace
} // namespace dev::corvel::test
