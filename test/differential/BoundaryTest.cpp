// Runs the boundary cases on the test machine and compares each call or deployment with the model: the
// returned bytes, whether it succeeded, was refused with REVERT or failed otherwise, and the storage after it.
#include <test/differential/Boundary.h>
#include <test/differential/Compile.h>

#include <test/machine/Machine.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <functional>
#include <iostream>
#include <variant>

namespace dev::test::differential
{

namespace
{

// Indexed by the number of the case's kind, so the order here has to follow that enumeration.
char const* const c_kindNames[] = {"call", "constructor", "assignment", "lengths"};
// Indexed by the number of the outcome's kind; reordering either side would mislabel the printed
// results.
char const* const c_outcomeNames[] = {"returned", "reverted", "failed", "executed INVALID"};

std::string describe(BoundaryOutcome const& _outcome)
{
    std::string text = std::string(c_outcomeNames[int(_outcome.kind)]) + " 0x" + toHex(_outcome.output) + "\n      storage:";
    for (auto const& [slot, value] : _outcome.storage)
        text += "\n        0x" + toHex(toBigEndian(slot)) + ": 0x" + toHex(toBigEndian(value));
    return text;
}

/// Whether the machine's outcome is the one the model allows: a failure of open kind is any failure.
bool allows(BoundaryOutcome const& _expected, BoundaryOutcome const& _actual)
{
    // Storage and output have to match exactly whatever the kind, so even a failure of open kind
    // is a mismatch if it returns other bytes than the model expects.
    if (_expected.storage != _actual.storage || _expected.output != _actual.output)
        return false;
    // The leniency runs one way: an expected Failure accepts Revert, Invalid or Failure, but an
    // expected Revert or Invalid accepts only itself.
    if (_expected.kind == BoundaryOutcome::Kind::Failure)
        return _actual.kind != BoundaryOutcome::Kind::Success;
    return _expected.kind == _actual.kind;
}

// Puts a machine result into the model's form so that both can be compared field by field.
// `_keepOutput` is false for deployments.
BoundaryOutcome observe(dev::test::CallResult const& _result, std::map<u256, u256> _storage, bool _keepOutput)
{
    BoundaryOutcome outcome;
    // Success is tested first, then the two failures the model can name; whatever remains becomes
    // the open Failure.
    outcome.kind = _result.success()                                           ? BoundaryOutcome::Kind::Success
                   : _result.outcome == dev::test::Outcome::Reverted           ? BoundaryOutcome::Kind::Revert
                   : _result.outcome == dev::test::Outcome::InvalidInstruction ? BoundaryOutcome::Kind::Invalid
                                                                               : BoundaryOutcome::Kind::Failure;
    // The output of a successful deployment is dropped and stays empty for the comparison, while a
    // refused one keeps its revert data, which is compared.
    if (_keepOutput || !_result.success())
        outcome.output = _result.output;
    outcome.storage = std::move(_storage);
    return outcome;
}

// The first four bytes of the signature's Keccak-256 hash, which call data starts with to choose
// the function.
bytes selector(std::string const& _signature)
{
    h256 const hash = keccak256(_signature);
    return bytes(hash.data(), hash.data() + 4);
}

// Gives one outcome per input, in the order of the inputs, which `compare` relies on to pair them
// with the model's by index. A string means that the case never got as far as outcomes.
std::variant<std::vector<BoundaryOutcome>, std::string> machineRun(BoundaryCase const& _case, corvel::OrvixVersion _revision,
                                                                   bool _optimise)
{
    auto compiled = compileForMachine(boundarySource(_case), _revision, _optimise);
    if (auto const* complaint = std::get_if<std::string>(&compiled))
        return *complaint;
    bytes const code = std::get<bytes>(std::move(compiled));
    std::vector<BoundaryOutcome> outcomes;
    if (_case.kind == BoundaryCase::Kind::Constructor)
    {
        for (bytes const& input : _case.inputs)
        {
            // Each constructor input gets a new machine, so no storage or account from an earlier
            // deployment can show up in this outcome.
            dev::test::Machine machine(_revision);
            // Constructor arguments travel directly behind the creation code.
            dev::test::DeployResult const deployed = machine.deploy(code + input);
            std::map<u256, u256> storage;
            // A deployment that fails yields no identity to look up, so its storage is reported as
            // empty.
            if (deployed.identity)
                storage = machine.accounts().at(*deployed.identity).storage;
            outcomes.push_back(observe(deployed, std::move(storage), false));
        }
        return outcomes;
    }
    // The other kinds share one deployed contract across all inputs. Storage written by one call
    // is still there for the next, so the order of the inputs matters and dropping one can change
    // later outcomes.
    dev::test::Machine machine(_revision);
    dev::test::DeployResult const deployed = machine.deploy(code);
    // Here the inputs go to calls, so a failed deployment ends the whole case as a complaint
    // instead of counting as an outcome.
    if (!deployed.identity)
        return std::string("the deployment failed");
    bytes const prefix = selector(boundarySignature(_case));
    for (bytes const& input : _case.inputs)
    {
        dev::test::CallResult const result = machine.call(*deployed.identity, prefix + input);
        // The storage is captured after each call, before the next one can change it.
        outcomes.push_back(observe(result, machine.accounts().at(*deployed.identity).storage, true));
    }
    return outcomes;
}

/// The differences between the model and the machine, or the compiler's complaint; empty when they agree.
std::string compare(BoundaryCase const& _case, corvel::OrvixVersion _revision, bool _optimise)
{
    std::vector<BoundaryOutcome> const expected = boundaryModel(_case);
    auto const actual = machineRun(_case, _revision, _optimise);
    // A complaint is returned as a difference too, so callers that must tell it from a real
    // mismatch search the text.
    if (auto const* text = std::get_if<std::string>(&actual))
        return "  " + *text + "\n";
    std::string differences;
    for (size_t i = 0; i < expected.size(); ++i)
        if (!allows(expected[i], std::get<0>(actual)[i]))
            differences += "  input " + std::to_string(i + 1) + ": 0x" + toHex(_case.inputs[i]) + "\n    expected " +
                           describe(expected[i]) + "\n    actual   " + describe(std::get<0>(actual)[i]) + "\n";
    return differences;
}

/// Drops each item of the list while the case still disagrees.
template<class T>
void shrinkList(std::vector<T>& _list, std::function<bool()> const& _disagrees, size_t _keep)
{
    // Walking backwards keeps the lower indices valid after an erase. With three items and `_keep`
    // 1, dropping items 2 and 1 leaves one item, and the loop stops before trying item 0.
    for (size_t i = _list.size(); i-- > 0 && _list.size() > _keep;)
    {
        T const dropped = _list[i];
        _list.erase(_list.begin() + long(i));
        // `_list` is part of the case that `_disagrees` examines, so the check sees the shortened
        // list; an item whose loss hides the disagreement returns to its old place.
        if (!_disagrees())
            _list.insert(_list.begin() + long(i), dropped);
    }
}

/// A smaller case with a disagreement, found by dropping inputs, uses and writes.
BoundaryCase shrink(BoundaryCase _case, corvel::OrvixVersion _revision)
{
    // Captures `_case` by reference, so each call judges the case as the list shrinking has left
    // it.
    auto const disagrees = [&]()
    {
        std::string const differences = compare(_case, _revision, false);
        // A reduced case that the compiler refuses also gives a non-empty text; accepting it would
        // shrink towards an invalid program instead of the mismatch.
        return !differences.empty() && differences.find("compilation failed") == std::string::npos;
    };
    // Trials run unoptimised, so a case that disagrees only when optimised comes back unchanged.
    if (!disagrees())
        return _case;
    // Inputs go first, which leaves fewer runs for each later trial. One input and one use always
    // stay, whereas the writes may all go.
    shrinkList(_case.inputs, disagrees, 1);
    shrinkList(_case.uses, disagrees, 1);
    shrinkList(_case.writes, disagrees, 0);
    return _case;
}

} // namespace

bool checkBoundaryCase(std::uint64_t _seed, BoundaryTally& _tally)
{
    BoundaryCase const generated = generateBoundaryCase(_seed);
    corvel::OrvixVersion const revision = revisionFor(_seed);
    ++_tally.cases[int(generated.kind)];
    bool matches = true;
    for (bool optimise : {false, true})
    {
        std::string const differences = compare(generated, revision, optimise);
        // The compiler's complaint arrives as a difference, so this has to be looked for before
        // the text is treated as a mismatch.
        if (differences.find("Stack too deep") != std::string::npos)
        {
            ++_tally.tooDeep;
            return true;
        }
        if (differences.empty())
            continue;
        // The source and the shrunk case are printed only for the first setting that disagrees; a
        // second one adds just its differences.
        if (matches)
        {
            std::cout << "Mismatch for boundary case " << _seed << " (" << c_kindNames[int(generated.kind)] << ") on "
                      << revision.name() << ":\n"
                      << boundarySource(generated);
            BoundaryCase const smaller = shrink(generated, revision);
            // Inputs are compared as well as source, since shrinking may have removed nothing but
            // inputs.
            if (boundarySource(smaller) != boundarySource(generated) || smaller.inputs != generated.inputs)
                std::cout << "Shrunk, unoptimised:\n" << boundarySource(smaller) << compare(smaller, revision, false);
        }
        std::cout << (optimise ? "optimised" : "unoptimised") << ":\n" << differences;
        matches = false;
    }
    // Counts the case once, even if both settings disagree.
    if (!matches)
        ++_tally.mismatches[int(generated.kind)];
    // Counts the model's expectation for each input, not the machine's answer; an expected Invalid
    // falls under failures.
    for (BoundaryOutcome const& outcome : boundaryModel(generated))
        ++(outcome.kind == BoundaryOutcome::Kind::Success  ? _tally.successes
           : outcome.kind == BoundaryOutcome::Kind::Revert ? _tally.reverts
                                                           : _tally.failures);
    return matches;
}

} // namespace dev::test::differential
