#include <libcorvel/outputs/GasEstimates.h>
#include <libcorvel/outputs/GasEstimator.h>

#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <test/machine/Machine.h>
#include <test/unit/outputs/SourceMapDecoding.h>

#include <liborvixasm/optimiser/KnownState.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace std;

namespace dev::corvel::test
{

namespace
{

char const* const c_source = R"(pragma corvel >=0.0;
contract C {
    uint x;
    function set(uint v) public { x = v; }
    function get() public view returns (uint) { return x; }
    function pick(uint a) public { if (a > 1) { x = a; } else {} }
    function sum(uint n) public pure returns (uint s) { for (uint i = 0; i < n; i++) s += i; }
    function scaled(uint a) public pure returns (uint) { return times(a, 3); }
    function times(uint a, uint b) internal pure returns (uint) { return a * b; }
    function unused(uint a) private pure returns (uint) { return a; }
    function wide(uint a1, uint a2, uint a3, uint a4, uint a5, uint a6, uint a7, uint a8, uint a9, uint a10,
        uint a11, uint a12, uint a13, uint a14, uint a15, uint a16, uint a17) internal pure {}
    function () external payable { if (msg.value > 1) x = 1; }
}
contract Child is C { function own() internal {} function more() public {} }
contract Looping { uint x; constructor(uint n) public { for (uint i = 0; i < n; i++) x += i; } }
contract Abstract { function f() public; }
)";

/// The source compiled by the driver, and its contract C.
struct Compiled
{
    explicit Compiled(OrvixVersion _revision, bool _optimise = false)
        : revision(_revision)
    {
        stack.addSource("a.cvl", c_source);
        stack.setOrvixVersion(_revision);
        stack.setOptimiserSettings(_optimise);
        if (!stack.compile())
            throw runtime_error("compilation failed");
        contract = &stack.contractDefinition(c_name);
    }

    FunctionDefinition const& function(string const& _name) const
    {
        for (FunctionDefinition const* function : contract->definedFunctions())
            if (function->name() == _name)
                return *function;
        throw runtime_error("no function " + _name);
    }

    zol::AssemblyItems const& runtimeItems() const { return *stack.runtimeAssemblyItems(c_name); }
    Json::Value estimates() const { return stack.gasEstimates(c_name); }

    static constexpr char const* c_name = "a.cvl:C";
    OrvixVersion revision;
    CompilerStack stack;
    ContractDefinition const* contract = nullptr;
};

u256 figure(Json::Value const& _value)
{
    if (!_value.isString() || _value.asString() == "infinite")
        throw runtime_error("not a finite figure: " + _value.toStyledString());
    return u256(_value.asString());
}

bytes callData(string const& _signature, bytes const& _arguments = {})
{
    h256 const hash = keccak256(_signature);
    bytes data;
    for (unsigned i = 0; i < 4; ++i)
        data.push_back(hash[i]);
    data.insert(data.end(), _arguments.begin(), _arguments.end());
    return data;
}

/// The signatures that the gas estimates ask about for @a _contract, in the order of the dispatcher's tests, and
/// "INVALID" for the fallback.
vector<string> externalQuestions(ContractDefinition const& _contract)
{
    vector<string> signatures;
    for (auto const& [selector, functionType] : _contract.interfaceFunctions())
        signatures.push_back(functionType->externalSignature());
    if (_contract.fallbackFunction())
        signatures.emplace_back("INVALID");
    return signatures;
}

/// The figure of @a _function entered at @a _entry as the search gives it with a meter of its own, from the state
/// that the estimator gives a function's entry (the return address is a tag that no item carries).
GasEstimator::GasConsumption walkedInternalFigure(zol::AssemblyItems const& _items, size_t _entry,
                                                  FunctionDefinition const& _function, OrvixVersion _revision)
{
    unsigned const slots = CompilerUtils::sizeOnStack(_function.parameters());
    if (slots > 16)
        return GasEstimator::GasConsumption::infinite();
    auto state = make_shared<zol::KnownState>();
    state->feedItem(zol::AssemblyItem(zol::PushTag, ~u256(15)), true);
    if (slots > 0)
        state->feedItem(zol::AssemblyItem(swapInstruction(slots)), true);
    return zol::PathGasMeter(_items, _revision).estimateMax(_entry, state);
}

/// Every execution case and example, as one source each.
vector<filesystem::path> everyRunnableSource()
{
    vector<filesystem::path> sources;
    filesystem::path const tests(CORVEL_TEST_SOURCE_DIR);
    for (filesystem::path const& folder : {tests / "execution", tests.parent_path() / "examples"})
        for (auto const& entry : filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".cvl")
                sources.push_back(entry.path());
    sort(sources.begin(), sources.end());
    return sources;
}

} // namespace

TEST(GasEstimates, DocumentLayoutAndInfiniteFigures)
{
    for (OrvixVersion revision : {OrvixVersion::quevarium(), OrvixVersion::draventhal()})
    {
        Compiled const c(revision);
        Json::Value const gas = c.estimates();
        SCOPED_TRACE(revision.name() + ": " + gas.toStyledString());

        vector<string> const topMembers{"creation", "external", "internal"};
        EXPECT_EQ(gas.getMemberNames(), topMembers);
        Json::Value const& creation = gas["creation"];
        u256 const deposit = 200 * c.stack.runtimeObject(c.c_name).bytecode.size();
        EXPECT_EQ(figure(creation["codeDepositCost"]), deposit);
        // The creation code was assembled, so the size of the runtime code that it copies and returns is known.
        EXPECT_EQ(figure(creation["totalCost"]), figure(creation["executionCost"]) + deposit);

        // The fallback's empty key sorts first; getters and functions are keyed by external signature.
        vector<string> const externals{"", "get()", "pick(uint256)", "scaled(uint256)", "set(uint256)", "sum(uint256)"};
        EXPECT_EQ(gas["external"].getMemberNames(), externals);
        // Finite figures for the other functions show that the selector facts hold: without them every
        // dispatch branch, the loop among them, would be followed.
        EXPECT_EQ(gas["external"]["sum(uint256)"].asString(), "infinite");
        for (string const key : {"", "get()", "scaled(uint256)", "set(uint256)"})
            EXPECT_GT(figure(gas["external"][key]), 0) << key;

        vector<string> const internals{"times(uint256,uint256)", "unused(uint256)",
                                       "wide(uint256,uint256,uint256,uint256,uint256,uint256,uint256,uint256,"
                                       "uint256,uint256,uint256,uint256,uint256,uint256,uint256,uint256,uint256)"};
        EXPECT_EQ(gas["internal"].getMemberNames(), internals);
        EXPECT_GT(figure(gas["internal"]["times(uint256,uint256)"]), 0);
        // Never entered in the runtime code.
        EXPECT_EQ(gas["internal"]["unused(uint256)"].asString(), "infinite");
    }
}

TEST(GasEstimates, SharedMeterGivesEachQuestionsFigure)
{
    // The document asks one meter about every function, the public ones along one walk through the dispatcher; a
    // meter of its own for each question gives the same figures. The selector is read with a shift from draventhal
    // on, with a division before.
    for (auto const& [revision, optimise] : {pair{OrvixVersion::quevarium(), false}, pair{OrvixVersion::quevarium(), true},
                                             pair{OrvixVersion::draventhal(), false}, pair{OrvixVersion::draventhal(), true}})
    {
        Compiled const c(revision, optimise);
        Json::Value const gas = c.estimates();
        SCOPED_TRACE(revision.name() + (optimise ? " optimised: " : ": ") + gas.toStyledString());
        GasEstimator const estimator(c.revision);
        for (string const& signature : gas["external"].getMemberNames())
            EXPECT_EQ(gas["external"][signature], GasEstimates::gasToJson(estimator.functionalEstimation(
                                                      c.runtimeItems(), signature.empty() ? "INVALID" : signature)))
                << signature;
        // "unused" has no code, so no entry: infinite.
        for (auto const& [name, key] : {pair{"times", "times(uint256,uint256)"}, pair{"unused", "unused(uint256)"}})
        {
            FunctionDefinition const& function = c.function(name);
            size_t const entry = c.stack.functionEntryPoint(c.c_name, function);
            Json::Value const expected =
                entry == 0 ? Json::Value("infinite")
                           : GasEstimates::gasToJson(estimator.functionalEstimation(c.runtimeItems(), entry, function));
            EXPECT_EQ(gas["internal"][key], expected) << name;
        }
    }
}

TEST(GasEstimates, FiguresBoundTheMachine)
{
    for (auto const& [revision, optimise] :
         {pair{OrvixVersion::quevarium(), false}, pair{OrvixVersion::draventhal(), false}, pair{OrvixVersion::quevarium(), true}})
    {
        Compiled const c(revision, optimise);
        Json::Value const gas = c.estimates();
        SCOPED_TRACE(revision.name() + (optimise ? " optimised: " : ": ") + gas.toStyledString());

        dev::test::Machine machine(revision);
        dev::test::DeployResult const deployed = machine.deploy(c.stack.object(c.c_name).bytecode);
        ASSERT_TRUE(deployed.success());
        ASSERT_TRUE(deployed.identity);
        // The machine's figure holds the deposit of the code that the creation returned.
        u256 const deposit = 200 * deployed.output.size();
        EXPECT_EQ(figure(gas["creation"]["codeDepositCost"]), deposit);
        EXPECT_LE(u256(deployed.gasUsed), figure(gas["creation"]["totalCost"]));
        EXPECT_LE(u256(deployed.gasUsed) - deposit, figure(gas["creation"]["executionCost"]));

        struct Run
        {
            string key;
            bytes data;
            u256 value;
        };
        vector<Run> const runs{
            {"set(uint256)", callData("set(uint256)", toBigEndian(u256(7))), 0},
            {"set(uint256)", callData("set(uint256)", toBigEndian(u256(9))), 0},
            {"get()", callData("get()"), 0},
            {"scaled(uint256)", callData("scaled(uint256)", toBigEndian(u256(5))), 0},
            {"", bytes{}, 5},
            {"", callData("nothing()"), 0},
        };
        for (Run const& run : runs)
        {
            dev::test::CallResult const result = machine.call(*deployed.identity, run.data, run.value);
            EXPECT_TRUE(result.success()) << run.key;
            EXPECT_LE(u256(result.gasUsed), figure(gas["external"][run.key])) << run.key;
        }
    }
}

TEST(GasEstimates, InternalFigureBoundsTheMachine)
{
    for (bool optimise : {false, true})
    {
        SCOPED_TRACE(optimise ? "optimised" : "unoptimised");
        Compiled const c(OrvixVersion::quevarium(), optimise);
        u256 const estimate = figure(c.estimates()["internal"]["times(uint256,uint256)"]);

        // Items and instructions correspond one to one, so the entry tag's index gives the function's offset.
        bytes const& runtime = c.stack.runtimeObject(c.c_name).bytecode;
        size_t const codeEnd = runtimeCodeEnd(runtime);
        vector<size_t> const offsets = instructionOffsets(runtime, codeEnd);
        size_t const entry = offsets.at(c.stack.functionEntryPoint(c.c_name, c.function("times")));
        ASSERT_EQ(runtime[entry], uint8_t(Instruction::JUMPDEST));
        // The first four bytes are overwritten by a jump; an instruction must begin behind them.
        ASSERT_TRUE(count(offsets.begin(), offsets.end(), 4));

        // The code, entered through a jump to a caller appended behind it, which pushes its return address and
        // the arguments 6 and 7 and jumps to the target; the return address holds a STOP.
        auto const run = [&](size_t _target)
        {
            size_t const caller = codeEnd;
            size_t const returnAddress = caller + 12;
            bytes code(runtime.begin(), runtime.begin() + ptrdiff_t(codeEnd));
            bytes const entryJump{0x61, uint8_t(caller >> 8), uint8_t(caller), uint8_t(Instruction::JUMP)};
            copy(entryJump.begin(), entryJump.end(), code.begin());
            bytes const callerCode{uint8_t(Instruction::JUMPDEST),
                                   0x61,
                                   uint8_t(returnAddress >> 8),
                                   uint8_t(returnAddress),
                                   0x60,
                                   6,
                                   0x60,
                                   7,
                                   0x61,
                                   uint8_t(_target >> 8),
                                   uint8_t(_target),
                                   uint8_t(Instruction::JUMP),
                                   uint8_t(Instruction::JUMPDEST),
                                   uint8_t(Instruction::STOP)};
            code += callerCode;
            dev::test::Machine machine(c.revision);
            return machine.execute(code);
        };
        dev::test::ExecutionResult const called = run(entry);
        dev::test::ExecutionResult const skipped = run(codeEnd + 12);
        ASSERT_TRUE(called.success());
        ASSERT_TRUE(skipped.success());
        EXPECT_EQ(called.stack, vector<u256>{42});
        ASSERT_GT(called.gasUsed, skipped.gasUsed);
        EXPECT_LE(u256(called.gasUsed - skipped.gasUsed), estimate);
    }
}

TEST(GasEstimates, ParameterSlotLimitAndNoCode)
{
    Compiled const c(OrvixVersion::quevarium());
    GasEstimator const estimator(c.revision);
    // 17 slots: infinite before any metering, so even an entry that is no tag gives it.
    GasEstimator::GasConsumption const wide = estimator.functionalEstimation(c.runtimeItems(), 1, c.function("wide"));
    EXPECT_TRUE(wide.isInfinite);
    EXPECT_TRUE(GasEstimates::generate(nullptr, nullptr, 0, *c.contract, {}, c.revision).isNull());
    // The driver produced no code for it: null, not an empty document.
    EXPECT_TRUE(c.stack.gasEstimates("a.cvl:Abstract").isNull());
    EXPECT_EQ(GasEstimates::gasToJson(GasEstimator::GasConsumption(u256(0))).asString(), "0");
    EXPECT_EQ(GasEstimates::gasToJson(GasEstimator::GasConsumption::infinite()).asString(), "infinite");
}

TEST(GasEstimates, InheritedFunctionsAndUnboundedCreation)
{
    Compiled const c(OrvixVersion::quevarium());

    // Public functions of the base are called on the child; its internal ones belong to the base alone.
    Json::Value const child = c.stack.gasEstimates("a.cvl:Child");
    SCOPED_TRACE(child.toStyledString());
    vector<string> const externals{"", "get()", "more()", "pick(uint256)", "scaled(uint256)", "set(uint256)", "sum(uint256)"};
    EXPECT_EQ(child["external"].getMemberNames(), externals);
    EXPECT_EQ(child["internal"].getMemberNames(), vector<string>{"own()"});

    // A loop in the constructor leaves the execution, and with it the total, unbounded; the deposit is not.
    Json::Value const looping = c.stack.gasEstimates("a.cvl:Looping");
    EXPECT_EQ(looping["creation"]["executionCost"].asString(), "infinite");
    EXPECT_EQ(looping["creation"]["totalCost"].asString(), "infinite");
    EXPECT_EQ(figure(looping["creation"]["codeDepositCost"]), 200 * c.stack.runtimeObject("a.cvl:Looping").bytecode.size());
    EXPECT_EQ(looping.getMemberNames(), vector<string>{"creation"});
}

TEST(GasEstimator, StructuralEstimationByStatement)
{
    Compiled const c(OrvixVersion::quevarium());
    vector<ASTNode const*> const roots{&c.stack.ast("a.cvl")};
    GasEstimator const estimator(c.revision);
    GasEstimator::ASTGasConsumptionSelfAccumulated const perNode = estimator.structuralEstimation(c.runtimeItems(), roots);
    GasEstimator::ASTGasConsumption const statements = GasEstimator::breakToStatementLevel(perNode, roots);

    for (auto const& [node, gas] : perNode)
        EXPECT_FALSE(gas[1] < gas[0]);

    FunctionDefinition const& set = c.function("set");
    Statement const& assignment = *set.body().statements().front();
    ASSERT_TRUE(statements.count(&assignment));
    EXPECT_FALSE(statements.at(&assignment).isInfinite);
    // The store of a new value costs at least 5000.
    EXPECT_GE(statements.at(&assignment).value, 5000);
    // Nodes that hold statements are replaced by what they hold.
    EXPECT_FALSE(statements.count(&set));
    EXPECT_FALSE(statements.count(&set.body()));
    EXPECT_FALSE(statements.count(c.contract));
    // Statement-free parts directly under a statement-holding node do enter.
    EXPECT_TRUE(statements.count(&set.parameterList()));

    // Of an if statement: its condition and the innermost statements of its branches, where an empty block
    // counts as a statement with nothing inside.
    auto const& branch = dynamic_cast<IfStatement const&>(*c.function("pick").body().statements().front());
    auto const& trueBlock = dynamic_cast<Block const&>(branch.trueStatement());
    EXPECT_FALSE(statements.count(&branch));
    EXPECT_FALSE(statements.count(&trueBlock));
    EXPECT_TRUE(statements.count(&branch.condition()));
    EXPECT_TRUE(statements.count(trueBlock.statements().front().get()));
    EXPECT_TRUE(statements.count(branch.falseStatement()));
    // The comparison's gas reaches the condition's total.
    EXPECT_GT(statements.at(&branch.condition()).value, 0);

    EXPECT_TRUE(estimator.structuralEstimation(c.runtimeItems(), {}).empty());
}

TEST(GasEstimates, ManyPublicFunctionsMakeOneWalk)
{
    // Asked one by one, n public functions walk n squared over 2 selector tests; shared, one walk passes them all.
    // A change that makes the calls fall back to walks of their own keeps the figures and loses only the speed,
    // which no other test sees.
    string source = "pragma corvel >=0.0;\ncontract Many {\n    uint x;\n";
    for (int i = 0; i < 60; ++i)
        source +=
            "    function f" + to_string(i) + "(uint a) public returns (uint) { x = a + " + to_string(i) + "; return x; }\n";
    source += "    function () external { x = 1; }\n}\n";
    for (auto const& [revision, optimise] : {pair{OrvixVersion::quevarium(), false}, pair{OrvixVersion::quevarium(), true},
                                             pair{OrvixVersion::draventhal(), false}, pair{OrvixVersion::draventhal(), true}})
    {
        SCOPED_TRACE(revision.name() + (optimise ? " optimised" : ""));
        CompilerStack stack;
        stack.addSource("many.cvl", source);
        stack.setOrvixVersion(revision);
        stack.setOptimiserSettings(optimise);
        ASSERT_TRUE(stack.compile());
        vector<string> const signatures = externalQuestions(stack.contractDefinition("many.cvl:Many"));
        ASSERT_EQ(signatures.size(), 61u);
        GasEstimator const estimator(revision);
        zol::PathGasMeter meter = estimator.pathGasMeter(*stack.runtimeAssemblyItems("many.cvl:Many"));
        vector<GasEstimator::GasConsumption> const figures = estimator.functionalEstimations(meter, signatures);
        EXPECT_EQ(meter.dispatchWalksMade(), 1u);
        // The walk moves over each of the 60 tests once, for the calls after it, the fallback's last; calls that each
        // priced the tests before their own would leave it at none and take n squared over 2 steps.
        EXPECT_EQ(meter.selectorTestsPassedByWalks(), 60u);
        for (size_t i = 0; i < signatures.size(); ++i)
            EXPECT_FALSE(figures[i].isInfinite) << signatures[i];
    }
}

TEST(GasEstimates, SharedMeterGivesEveryContractsFiguresOneByOne)
{
    // Every contract of every execution case and example, optimised and not: the figures of the public functions and
    // the fallback from the shared walk, and those of the internal functions from the meter that prices each stretch
    // once, are the ones that a meter of its own for each question gives.
    size_t contracts = 0;
    size_t internals = 0;
    for (filesystem::path const& path : everyRunnableSource())
    {
        ifstream file(path);
        stringstream text;
        text << file.rdbuf();
        for (bool optimise : {false, true})
        {
            SCOPED_TRACE(path.string() + (optimise ? " optimised" : ""));
            CompilerStack stack;
            stack.addSource("a.cvl", text.str());
            stack.setOptimiserSettings(optimise);
            // A case written for a later revision may not compile on the default one.
            if (!stack.compile())
                continue;
            for (string const& name : stack.contractNames())
            {
                zol::AssemblyItems const* items = stack.runtimeAssemblyItems(name);
                if (!items)
                    continue;
                ++contracts;
                vector<string> const signatures = externalQuestions(stack.contractDefinition(name));
                GasEstimator const estimator(OrvixVersion{});
                zol::PathGasMeter meter = estimator.pathGasMeter(*items);
                vector<GasEstimator::GasConsumption> const shared = estimator.functionalEstimations(meter, signatures);
                ASSERT_EQ(shared.size(), signatures.size()) << name;
                for (size_t i = 0; i < signatures.size(); ++i)
                    EXPECT_EQ(GasEstimates::gasToJson(shared[i]),
                              GasEstimates::gasToJson(estimator.functionalEstimation(*items, signatures[i])))
                        << name << " " << signatures[i];
                for (FunctionDefinition const* function : stack.contractDefinition(name).definedFunctions())
                    if (size_t const entry = stack.functionEntryPoint(name, *function))
                    {
                        ++internals;
                        EXPECT_EQ(GasEstimates::gasToJson(estimator.functionalEstimation(meter, entry, *function)),
                                  GasEstimates::gasToJson(walkedInternalFigure(*items, entry, *function, OrvixVersion{})))
                            << name << " " << function->name();
                    }
            }
        }
    }
    // The folders were found and most of their cases compiled.
    EXPECT_GT(contracts, 150u);
    EXPECT_GT(internals, 500u);
}

TEST(GasEstimates, ChainOfInternalCalls)
{
    // f_i returns f_(i-1)(x + 1): each figure is the one before it and 49 more (the call 27, the return 22), from
    // f0's 28, however long the chain; one meter prices every function's code once for all of them.
    string source = "pragma corvel >=0.0;\ncontract Chain {\n"
                    "    function f0(uint x) internal pure returns (uint) { return x; }\n";
    size_t const length = 40;
    for (size_t i = 1; i < length; ++i)
        source += "    function f" + to_string(i) + "(uint x) internal pure returns (uint) { return f" + to_string(i - 1) +
                  "(x + 1); }\n";
    source += "    function run(uint x) public pure returns (uint) { return f" + to_string(length - 1) + "(x); }\n}\n";
    CompilerStack stack;
    stack.addSource("chain.cvl", source);
    ASSERT_TRUE(stack.compile());
    Json::Value const gas = stack.gasEstimates("chain.cvl:Chain");
    zol::AssemblyItems const& items = *stack.runtimeAssemblyItems("chain.cvl:Chain");
    for (FunctionDefinition const* function : stack.contractDefinition("chain.cvl:Chain").definedFunctions())
    {
        if (function->name() == "run")
            continue;
        size_t const i = stoul(function->name().substr(1));
        size_t const entry = stack.functionEntryPoint("chain.cvl:Chain", *function);
        ASSERT_NE(entry, 0u);
        Json::Value const& figure = gas["internal"][function->name() + "(uint256)"];
        EXPECT_EQ(figure.asString(), to_string(28 + 49 * i)) << i;
        EXPECT_EQ(figure, GasEstimates::gasToJson(walkedInternalFigure(items, entry, *function, OrvixVersion{}))) << i;
    }
}

} // namespace dev::corvel::test
