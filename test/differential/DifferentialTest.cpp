// Compiles random programs unoptimised and optimised, runs each twice on the test machine and compares the
// results, the failures and the storage with those of the model. The programs mix integers of every width and
// sign, byte strings, conversions, shifts, loops and branches, helper calls, and packed structs and arrays that
// are copied between storage and memory. Most seeds use the default revision, some the oldest or the newest.
//
//     differential-test [COUNT [SEED]]     programs SEED, SEED + 1, ... (default 300 programs from seed 1)
//     differential-test --boundary [COUNT [SEED]]
//                                          the boundary cases of those seeds instead (see Boundary.h)
//
// A mismatch prints the seed, the program, the model's expectation and the machine's answer, and a smaller
// program with the same disagreement when dropping statements finds one; the exit status is then 1.

#include <test/differential/Boundary.h>
#include <test/differential/Compile.h>
#include <test/differential/Generator.h>
#include <test/differential/Model.h>

#include <libcorvel/interface/CompilerStack.h>

#include <test/machine/Machine.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <variant>

using namespace dev;
using namespace dev::test::differential;

namespace
{

std::string const c_sourceName = "input.cvl";

struct Observation
{
    bool success = false;
    bytes output;
    std::map<u256, u256> storage;

    bool operator==(Observation const&) const = default;
};

std::string describe(Observation const& _observation)
{
    std::ostringstream text;
    text << (_observation.success ? "returned " : "failed with ") << "0x" << toHex(_observation.output) << "\n    storage:";
    for (auto const& [slot, value] : _observation.storage)
        text << "\n      0x" << toHex(toBigEndian(slot)) << ": 0x" << toHex(toBigEndian(value));
    return text.str();
}

bytes encode(std::vector<bigint> const& _values)
{
    bytes data;
    bigint const modulus = bigint(1) << 256;
    for (bigint const& value : _values)
        data += toBigEndian(u256((value % modulus + modulus) % modulus));
    return data;
}

struct Run
{
    std::vector<std::vector<bigint>> arguments;
    std::vector<Observation> expected;
};

/// The model's view of two calls of `f`, or nothing when the program runs too long for it.
std::optional<Run> modelRun(Program const& _program, std::uint64_t _seed)
{
    std::mt19937_64 random(_seed * 7919 + 17);
    Run run;
    Model model(_program);
    for (unsigned call = 0; call < 2; ++call)
    {
        std::vector<bigint> arguments;
        for (unsigned i = 0; i < 3; ++i)
        {
            bigint value = random() % 4 == 0 ? bigint(random() % 5) : bigint(random());
            for (unsigned word = 0; word < 3 && random() % 2 == 0; ++word)
                value = (value << 64) | bigint(random());
            // The second argument is the signed one.
            arguments.push_back(i == 1 && random() % 2 == 0 ? -value : value);
        }
        try
        {
            ModelResult const result = model.call(arguments);
            run.expected.push_back({result.success, result.success ? encode(result.values) : bytes{}, model.storage()});
        }
        catch (ModelExhausted const&)
        {
            return std::nullopt;
        }
        run.arguments.push_back(arguments);
    }
    return run;
}

bytes callData(std::vector<bigint> const& _arguments)
{
    h256 const hash = keccak256(std::string("f(uint256,int256,uint256)"));
    return bytes(hash.data(), hash.data() + 4) + encode(_arguments);
}

/// The machine's view of the same calls, or the compiler's complaint.
std::variant<std::vector<Observation>, std::string>
machineRun(std::string const& _source, Run const& _run, corvel::OrvixVersion _revision, bool _optimise, unsigned _runs = 200)
{
    auto compiled = compileForMachine(_source, _revision, _optimise, _runs);
    if (auto const* complaint = std::get_if<std::string>(&compiled))
        return *complaint;
    dev::test::Machine machine(_revision);
    dev::test::DeployResult const deployed = machine.deploy(std::get<bytes>(compiled));
    if (!deployed.identity)
        return std::string("the deployment failed");
    std::vector<Observation> observations;
    for (std::vector<bigint> const& arguments : _run.arguments)
    {
        dev::test::CallResult const result = machine.call(*deployed.identity, callData(arguments));
        observations.push_back({result.success(), result.output, machine.accounts().at(*deployed.identity).storage});
    }
    return observations;
}

/// Whether the machine disagrees with the model on the program, unoptimised, with a compiler that accepts it.
bool disagrees(Program const& _program, std::uint64_t _seed, corvel::OrvixVersion _revision)
{
    // A dropped declaration leaves a program that the compiler refuses and that the model cannot run.
    corvel::CompilerStack stack;
    stack.addSource(c_sourceName, toSource(_program));
    stack.setOrvixVersion(_revision);
    if (!stack.parseAndAnalyze())
        return false;
    std::optional<Run> const run = modelRun(_program, _seed);
    if (!run)
        return false;
    auto const actual = machineRun(toSource(_program), *run, _revision, false);
    auto const* observations = std::get_if<std::vector<Observation>>(&actual);
    return observations && *observations != run->expected;
}

/// Drops each statement of the list, and then of the lists inside it, while the program still disagrees.
void shrinkList(std::vector<StatementPtr>& _list, std::function<bool()> const& _disagrees)
{
    for (size_t i = _list.size(); i-- > 0;)
    {
        StatementPtr const dropped = _list[i];
        _list.erase(_list.begin() + long(i));
        if (!_disagrees())
            _list.insert(_list.begin() + long(i), dropped);
    }
    for (StatementPtr& statement : _list)
    {
        auto copy = std::make_shared<Statement>(*statement);
        statement = copy;
        shrinkList(copy->body, _disagrees);
        shrinkList(copy->otherwise, _disagrees);
    }
}

/// A smaller program with the same disagreement, found by dropping statements.
Program shrink(Program _program, std::uint64_t _seed, corvel::OrvixVersion _revision)
{
    if (!disagrees(_program, _seed, _revision))
        return _program;
    auto const stillDisagrees = [&]() { return disagrees(_program, _seed, _revision); };
    for (Function& function : _program.functions)
        shrinkList(function.body, stillDisagrees);
    return _program;
}

struct Tally
{
    unsigned mismatches = 0;
    unsigned tooLong = 0;
    unsigned tooDeep = 0;
    unsigned successfulCalls = 0;
};

/// The optimiser is tuned for a number of runs now and then other than the default, which changes how it
/// writes constants.
unsigned runsFor(std::uint64_t _seed)
{
    return _seed % 5 == 1 ? 1 : _seed % 5 == 2 ? 100000 : 200;
}

/// Checks one program; prints and returns false on a mismatch. Programs that the model finds too long or that
/// need more stack than the machine reaches are counted apart.
bool check(std::uint64_t _seed, Tally& _tally)
{
    Program const program = generateProgram(_seed);
    std::optional<Run> const run = modelRun(program, _seed);
    if (!run)
    {
        ++_tally.tooLong;
        return true;
    }
    std::string const source = toSource(program);
    corvel::OrvixVersion const revision = revisionFor(_seed);
    bool matches = true;
    for (bool optimise : {false, true})
    {
        auto const actual = machineRun(source, *run, revision, optimise, runsFor(_seed));
        std::string complaint;
        if (auto const* text = std::get_if<std::string>(&actual))
        {
            if (text->find("Stack too deep") != std::string::npos)
            {
                ++_tally.tooDeep;
                return true;
            }
            complaint = "  " + *text + "\n";
        }
        else
            for (size_t call = 0; call < run->expected.size(); ++call)
                if (std::get<0>(actual)[call] != run->expected[call])
                    complaint += "  call " + std::to_string(call + 1) + " with " + toHex(encode(run->arguments[call])) +
                                 "\n    expected " + describe(run->expected[call]) + "\n    actual   " +
                                 describe(std::get<0>(actual)[call]) + "\n";
        if (complaint.empty())
            continue;
        if (matches)
        {
            std::cout << "Mismatch for seed " << _seed << " on " << revision.name() << ":\n" << source;
            Program const smaller = shrink(program, _seed, revision);
            if (auto const smallerRun = modelRun(smaller, _seed); smallerRun && toSource(smaller) != source)
            {
                std::cout << "Shrunk, unoptimised:\n" << toSource(smaller);
                auto const actual = machineRun(toSource(smaller), *smallerRun, revision, false);
                for (size_t call = 0; call < smallerRun->expected.size(); ++call)
                    std::cout << "  call " << call + 1 << "\n    expected " << describe(smallerRun->expected[call])
                              << "\n    actual   " << describe(std::get<0>(actual)[call]) << "\n";
            }
        }
        std::cout << (optimise ? "optimised (" + std::to_string(runsFor(_seed)) + " runs)" : "unoptimised") << ":\n" << complaint;
        matches = false;
    }
    for (Observation const& expected : run->expected)
        _tally.successfulCalls += expected.success ? 1 : 0;
    return matches;
}

} // namespace

int main(int _argc, char** _argv)
{
    std::vector<std::string> arguments(_argv + 1, _argv + _argc);
    bool const boundary = !arguments.empty() && arguments.front() == "--boundary";
    if (boundary)
        arguments.erase(arguments.begin());
    if (arguments.size() > 2)
    {
        std::cerr << "Usage: differential-test [--boundary] [COUNT [SEED]]\n";
        return 2;
    }
    unsigned long const count = arguments.size() > 0 ? std::stoul(arguments[0]) : 300;
    std::uint64_t const start = arguments.size() > 1 ? std::stoull(arguments[1]) : 1;
    if (boundary)
    {
        BoundaryTally tally;
        for (std::uint64_t seed = start; seed < start + count; ++seed)
            checkBoundaryCase(seed, tally);
        unsigned const mismatches = tally.mismatches[0] + tally.mismatches[1] + tally.mismatches[2] + tally.mismatches[3];
        std::cout << count << " boundary cases from seed " << start << " (" << tally.cases[0] << " calls, " << tally.cases[1]
                  << " constructors, " << tally.cases[2] << " assignments, " << tally.cases[3] << " lengths): " << mismatches
                  << " mismatches (" << tally.mismatches[0] << " calls, " << tally.mismatches[1] << " constructors, "
                  << tally.mismatches[2] << " assignments, " << tally.mismatches[3] << " lengths); skipped " << tally.tooDeep
                  << " as too deep for the stack; the model expected " << tally.successes << " successes, " << tally.reverts
                  << " refusals and " << tally.failures << " other failures\n";
        return mismatches == 0 ? 0 : 1;
    }
    Tally tally;
    for (std::uint64_t seed = start; seed < start + count; ++seed)
        if (!check(seed, tally))
            ++tally.mismatches;
    std::cout << count << " programs from seed " << start << ": " << tally.mismatches << " mismatches; skipped " << tally.tooLong
              << " as too long for the model and " << tally.tooDeep << " as too deep for the stack; " << tally.successfulCalls
              << " of the calls succeeded\n";
    return tally.mismatches == 0 ? 0 : 1;
}
