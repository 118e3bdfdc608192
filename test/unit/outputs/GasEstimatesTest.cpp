#include <libcorvel/outputs/GasEstimates.h>
#include <libcorvel/outputs/GasEstimator.h>

#include <libcorvel/codegen/Compiler.h>
#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/ast/AST.h>

#include <test/machine/Machine.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
)";

/// One analysed source and its contract C compiled straight by the code generator.
struct Compiled
{
    explicit Compiled(OrvixVersion _revision)
        : revision(_revision)
        , compiler(_revision, false)
    {
        stack.setOrvixVersion(_revision);
        stack.addSource("a.cvl", c_source);
        if (!stack.parseAndAnalyze())
            throw runtime_error("analysis failed");
        for (auto const& node : stack.ast("a.cvl").nodes())
            if (auto const* found = dynamic_cast<ContractDefinition const*>(node.get()))
                contract = found;
        compiler.compileContract(*contract, {}, bytes());
    }

    FunctionDefinition const& function(string const& _name) const
    {
        for (FunctionDefinition const* function : contract->definedFunctions())
            if (function->name() == _name)
                return *function;
        throw runtime_error("no function " + _name);
    }

    size_t entryPoint(FunctionDefinition const& _function) const
    {
        zol::AssemblyItem const tag = compiler.functionEntryLabel(_function);
        if (tag.type() == zol::UndefinedItem)
            return 0;
        zol::AssemblyItems const& items = compiler.runtimeAssemblyItems();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].type() == zol::Tag && items[i].data() == tag.data())
                return i;
        return 0;
    }

    Json::Value estimates() const
    {
        return GasEstimates::generate(
            &compiler.assemblyItems(), &compiler.runtimeAssemblyItems(), compiler.runtimeObject().bytecode.size(), *contract,
            [&](FunctionDefinition const& _f) { return entryPoint(_f); }, revision);
    }

    OrvixVersion revision;
    CompilerStack stack;
    Compiler compiler;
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
        EXPECT_EQ(figure(creation["codeDepositCost"]), u256(200 * c.compiler.runtimeObject().bytecode.size()));
        // The creation code copies the runtime code with a size the symbolic state does not know as a number,
        // so the copy, and with it the total, is unbounded.
        EXPECT_EQ(creation["executionCost"].asString(), "infinite");
        EXPECT_EQ(creation["totalCost"].asString(), "infinite");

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

TEST(GasEstimates, FiguresBoundTheMachine)
{
    for (OrvixVersion revision : {OrvixVersion::quevarium(), OrvixVersion::draventhal()})
    {
        Compiled const c(revision);
        Json::Value const gas = c.estimates();
        SCOPED_TRACE(revision.name() + ": " + gas.toStyledString());

        dev::test::Machine machine(revision);
        zol::LinkerObject const object = c.compiler.assembledObject();
        dev::test::DeployResult const deployed = machine.deploy(object.bytecode);
        ASSERT_TRUE(deployed.identity);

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

TEST(GasEstimates, ParameterSlotLimitAndNoCode)
{
    Compiled const c(OrvixVersion::quevarium());
    GasEstimator const estimator(c.revision);
    // 17 slots: infinite before any metering, so even an entry that is no tag gives it.
    GasEstimator::GasConsumption const wide =
        estimator.functionalEstimation(c.compiler.runtimeAssemblyItems(), 1, c.function("wide"));
    EXPECT_TRUE(wide.isInfinite);
    EXPECT_TRUE(GasEstimates::generate(nullptr, nullptr, 0, *c.contract, {}, c.revision).isNull());
    EXPECT_EQ(GasEstimates::gasToJson(GasEstimator::GasConsumption(u256(0))).asString(), "0");
    EXPECT_EQ(GasEstimates::gasToJson(GasEstimator::GasConsumption::infinite()).asString(), "infinite");
}

TEST(GasEstimator, StructuralEstimationByStatement)
{
    Compiled const c(OrvixVersion::quevarium());
    vector<ASTNode const*> const roots{&c.stack.ast("a.cvl")};
    GasEstimator const estimator(c.revision);
    GasEstimator::ASTGasConsumptionSelfAccumulated const perNode =
        estimator.structuralEstimation(c.compiler.runtimeAssemblyItems(), roots);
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

    EXPECT_TRUE(estimator.structuralEstimation(c.compiler.runtimeAssemblyItems(), {}).empty());
}

} // namespace dev::corvel::test
