// Whole contracts through the code generator: the limits that a program can reach, the layout of library and
// clone code, and the value check of creation code.

#include <libcorvel/codegen/Compiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/interface/CompilerStack.h>

#include <test/machine/Machine.h>

#include <libcore/CommonData.h>
#include <libcore/Exceptions.h>
#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace dev::corvel::test
{
namespace
{

/// Analyses the source and compiles its last contract, the others first.
class Compiled
{
public:
    explicit Compiled(std::string const& _source, bool _clone = false)
    {
        m_stack.addSource("test.cvl", "pragma corvel >=0.0;\n" + _source);
        if (!m_stack.parseAndAnalyze())
            throw std::runtime_error("source does not analyse");
        CompilerContext::CompiledContracts compiled;
        for (auto const& node : m_stack.ast("test.cvl").nodes())
            if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
            {
                m_last = contract;
                if (!contract->annotation().abstractFunctions.empty())
                    continue;
                m_compilers.push_back(std::make_unique<Compiler>());
                if (_clone && node == m_stack.ast("test.cvl").nodes().back())
                    m_compilers.back()->compileClone(*contract, compiled);
                else
                    m_compilers.back()->compileContract(*contract, compiled, bytes());
                compiled[contract] = &m_compilers.back()->assembly();
            }
    }

    Compiler const& last() const { return *m_compilers.back(); }
    ContractDefinition const& lastContract() const { return *m_last; }

private:
    CompilerStack m_stack;
    std::vector<std::unique_ptr<Compiler>> m_compilers;
    ContractDefinition const* m_last = nullptr;
};

struct Refusal
{
    std::string message;
    /// The source text at the error's location.
    std::string place;
};

/// The CompilerError that compiling the source raises.
Refusal refusal(std::string const& _source)
{
    std::string const source = "pragma corvel >=0.0;\n" + _source;
    try
    {
        Compiled compiled(_source);
    }
    catch (CompilerError const& _error)
    {
        Refusal result;
        result.message = _error.comment() ? *_error.comment() : "";
        if (SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(_error))
            if (location->start >= 0)
                result.place = source.substr(size_t(location->start), size_t(location->end - location->start));
        return result;
    }
    return {"(compiled)", ""};
}

std::string locals(unsigned _count)
{
    std::string text;
    for (unsigned i = 0; i < _count; ++i)
        text += "uint v" + std::to_string(i) + " = " + std::to_string(i) + "; ";
    return text;
}

TEST(ContractCompiler, frameOfSeventeenSlots)
{
    // Return address, three arguments, two return values and eleven locals make 17 slots. The body reaches no
    // deep slot, so only the frame itself can fail.
    auto source = [](unsigned _locals)
    {
        return "contract C { function f(uint a, uint b, uint c) public pure returns (uint x, uint y) { " + locals(_locals) +
               "x = 1; y = 2; } }";
    };
    EXPECT_EQ(refusal(source(11)).message, "(compiled)");
    Refusal const tooDeep = refusal(source(12));
    EXPECT_EQ(tooDeep.message, "Stack too deep, try removing local variables.");
    EXPECT_EQ(tooDeep.place.rfind("function f(", 0), 0u) << tooDeep.place;
}

TEST(ContractCompiler, functionsNamedOnlyInDeadCode)
{
    // Code after a return is compiled, and every function it names with it, even though the optimiser drops that
    // code later; a function that nothing names is not compiled. g's frame of 18 slots shows which is which.
    std::string g = "function g() internal pure { ";
    for (unsigned i = 0; i < 17; ++i)
        g += "uint v" + std::to_string(i) + "; ";
    g += "} ";
    EXPECT_EQ(refusal("contract C { function f() public pure { } " + g + "}").message, "(compiled)");
    for (std::string const named : {"g();", "function() internal pure p = g; p;", "assembly { pop(g) }"})
    {
        Refusal const tooDeep = refusal("contract C { function f() public pure { return; " + named + " } " + g + "}");
        EXPECT_EQ(tooDeep.message, "Stack too deep, try removing local variables.") << named;
        EXPECT_EQ(tooDeep.place.rfind("function g(", 0), 0u) << named << ": " << tooDeep.place;
    }
}

TEST(ContractCompiler, modifierExpansionsAreBounded)
{
    // Every modifier with two placeholders doubles the rest of the chain: ten give 1023 expansions, eleven 2047.
    auto source = [](unsigned _modifiers)
    {
        std::string text = "contract C { uint x; ";
        std::string list;
        for (unsigned i = 0; i < _modifiers; ++i)
        {
            text += "modifier m" + std::to_string(i) + "() { _; _; } ";
            list += " m" + std::to_string(i) + "()";
        }
        return text + "function f() public" + list + " { x++; } }";
    };
    EXPECT_EQ(refusal(source(10)).message, "(compiled)");
    Refusal const tooMany = refusal(source(11));
    EXPECT_EQ(tooMany.message, "Too many modifier expansions.");
    EXPECT_EQ(tooMany.place.rfind("function f()", 0), 0u) << tooMany.place;
}

TEST(ContractCompiler, calledFunctionWithoutBody)
{
    Refusal const missing = refusal("contract A { function f() public; } contract B is A { function f() public { super.f(); } }");
    EXPECT_EQ(missing.message, "Function is called but has no implementation.");
    EXPECT_EQ(missing.place, "function f() public;");
}

TEST(ContractCompiler, inlineAssemblyLimits)
{
    Refusal const underflow = refusal("contract C { function f() public { assembly { pop pop pop 1 1 1 } } }");
    EXPECT_EQ(underflow.message, "Stack underflow.");
    EXPECT_EQ(underflow.place, "assembly { pop pop pop 1 1 1 }");

    // In g, the frame holds the return address, then the locals; a variable declared first lies deepest. None
    // is written outside the block.
    auto source = [](unsigned _locals, std::string const& _block)
    {
        std::string text = "contract C { function g() public pure { uint target; ";
        for (unsigned i = 0; i < _locals; ++i)
            text += "uint v" + std::to_string(i) + "; ";
        return text + "assembly { " + _block + " } } }";
    };
    // target is 16 deep under 15 locals: read with DUP16; one more local puts it out of reach.
    EXPECT_EQ(refusal(source(15, "pop(target)")).message, "(compiled)");
    Refusal const read = refusal(source(16, "pop(target)"));
    EXPECT_EQ(read.message, "Stack too deep, try removing local variables.");
    EXPECT_EQ(read.place, "assembly { pop(target) }");
    // The write has the new value on top as well, so SWAP16 reaches target under 15 locals, not under 16.
    EXPECT_EQ(refusal(source(15, "target := 2")).message, "(compiled)");
    EXPECT_EQ(refusal(source(16, "target := 2")).message, "Stack too deep(17), try removing local variables.");
}

TEST(ContractCompiler, libraryCodeStartsWithTheCallCheck)
{
    Compiled const library("library L { function f() public pure returns (uint) { return 1; } }");
    zol::AssemblyItems const& runtime = library.last().runtimeAssemblyItems();
    ASSERT_GE(runtime.size(), 3u);
    EXPECT_EQ(runtime[0].type(), zol::PushDeployTimeIdentity);
    EXPECT_EQ(runtime[1], zol::AssemblyItem(Instruction::IDENTITY));
    EXPECT_EQ(runtime[2], zol::AssemblyItem(Instruction::EQ));
    bytes const runtimeCode = library.last().runtimeObject().bytecode;
    ASSERT_FALSE(runtimeCode.empty());
    EXPECT_EQ(runtimeCode[0], 0x7f);

    // Deployment writes the library's own identity over the placeholder.
    dev::test::Machine machine;
    dev::test::DeployResult const deployed = machine.deploy(library.last().assembledObject().bytecode);
    ASSERT_TRUE(deployed.identity);
    ASSERT_GE(deployed.output.size(), 33u);
    EXPECT_EQ(bytes(deployed.output.begin() + 1, deployed.output.begin() + 33), toBigEndian(*deployed.identity));
}

TEST(ContractCompiler, creationValueCheck)
{
    auto hasCallValue = [](std::string const& _source)
    {
        Compiled const compiled(_source);
        zol::AssemblyItems const& items = compiled.last().assemblyItems();
        return std::find(items.begin(), items.end(), zol::AssemblyItem(Instruction::CALLVALUE)) != items.end();
    };
    EXPECT_TRUE(hasCallValue("contract C {}"));
    EXPECT_FALSE(hasCallValue("contract C { constructor() public payable {} }"));
    EXPECT_TRUE(hasCallValue("contract A { constructor() public {} } contract C is A {}"));
    EXPECT_FALSE(hasCallValue("contract A { constructor() public payable {} } contract C is A {}"));
}

TEST(ContractCompiler, selectorIsLoadedOnlyWhenThereAreFunctions)
{
    auto loadsCallData = [](std::string const& _source)
    {
        Compiled const compiled(_source);
        zol::AssemblyItems const& items = compiled.last().runtimeAssemblyItems();
        return std::find(items.begin(), items.end(), zol::AssemblyItem(Instruction::CALLDATALOAD)) != items.end();
    };
    EXPECT_FALSE(loadsCallData("contract C { uint x; function () external { x = 1; } }"));
    EXPECT_TRUE(loadsCallData("contract C { function f() external {} }"));
}

TEST(ContractCompiler, metadataEndsTheRuntimeCode)
{
    // The constructor stores an internal function value, so the creation side adds g to the runtime code after
    // the metadata was appended.
    std::string const source = "pragma corvel >=0.0;\ncontract C { function() internal returns (uint) p; "
                               "function g() internal returns (uint) { return 7; } "
                               "constructor() public { p = g; } function f() public returns (uint) { return p(); } }";
    CompilerStack stack;
    stack.addSource("test.cvl", source);
    ASSERT_TRUE(stack.parseAndAnalyze());
    auto const* contract = dynamic_cast<ContractDefinition const*>(stack.ast("test.cvl").nodes().back().get());
    ASSERT_TRUE(contract);
    Compiler compiler;
    bytes const metadata{0xa1, 0x65, 0x63, 0x76, 0x6c};
    compiler.compileContract(*contract, {}, metadata);
    bytes const runtime = compiler.runtimeObject().bytecode;
    ASSERT_GE(runtime.size(), metadata.size());
    EXPECT_EQ(bytes(runtime.end() - std::ptrdiff_t(metadata.size()), runtime.end()), metadata);

    dev::test::Machine machine;
    dev::test::DeployResult const deployed = machine.deploy(compiler.assembledObject().bytecode);
    ASSERT_TRUE(deployed.identity);
    EXPECT_EQ(deployed.output, runtime);
    h256 const hash = keccak256(std::string("f()"));
    dev::test::CallResult const result = machine.call(*deployed.identity, bytes(hash.data(), hash.data() + 4));
    EXPECT_TRUE(result.success());
    EXPECT_EQ(result.output, toBigEndian(u256(7)));
}

TEST(ContractCompiler, cloneForwardsAndReturnsOneWord)
{
    Compiled const clone("contract C { function f() public {} }", true);
    zol::Assembly const& creation = clone.last().assembly();
    EXPECT_TRUE(creation.sub(0).items().empty()) << "the runtime side stays empty";
    dev::test::Machine machine;
    dev::test::DeployResult const deployed = machine.deploy(clone.last().assembledObject().bytecode);
    ASSERT_TRUE(deployed.identity);
    EXPECT_EQ(deployed.output, clone.last().runtimeObject().bytecode);
    // The callee holds no code, so the call succeeds and memory still holds the call data.
    bytes data(64, 0);
    data[30] = 0x12;
    data[31] = 0x34;
    data[63] = 0x56;
    dev::test::CallResult const result = machine.call(*deployed.identity, data);
    EXPECT_TRUE(result.success());
    EXPECT_EQ(result.output, toBigEndian(u256(0x1234)));
}

} // namespace
} // namespace dev::corvel::test
