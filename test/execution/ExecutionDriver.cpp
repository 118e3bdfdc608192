// Compiles one source file, deploys its last contract on the test machine and checks the calls listed at its foot:
//
//     contract C { function f(uint8 a) public pure returns (uint8) { return a + 1; } }
//     // ----
//     // f(uint8): 1 -> 2
//     // f(uint8): 255 -> 0
//
// A call line is "signature[, N pim]: arguments -> results"; without arguments the colon is left out, and the
// empty signature "()" sends the arguments without a selector. Arguments and results are comma-separated
// 32-byte words: decimal numbers (negative ones in two's complement), 0x-prefixed hexadecimal numbers,
// `true` and `false`, "text" for the text's bytes left-aligned and padded with zeros to a multiple of 32 bytes,
// and hex"0a0b" for exactly the bytes given, unpadded.
// The result FAILURE expects the call to fail without return data, INVALID more narrowly to end on the invalid
// instruction (not to run out of gas, say), and OUT OF GAS to run out of gas. Further lines:
//
//     // constructor(uint256), 2 pim: 7      the deployment (first line only; FAILURE, INVALID or OUT OF GAS after
//                                            "->" expects it to fail)
//     // slot 0x01: 5                         storage slot of the contract after the calls above it
//     // revision >= quevarium                the oldest revision the case suits (first lines only)
//     // both coders                          runs the case once more with the version-2 coder (first lines only)
//
// What the call just above hands to the machine, each list complete and in order once one line of its kind is given:
//
//     // log TOPIC, TOPIC: DATA                a log of the call ("// log: DATA" without topics), data as words
//     // verify 0x24: 5                        a verification instruction by opcode, its stack arguments top first
//     // verify 0x21 data: WORDS               the same, checking the memory area that the instruction reads
//     // precompile 22: WORDS                  a call of the precompiled contract at that identity, its input
//
// and "// answer 22: WORDS" (before the calls) makes that precompiled contract return the words.
//
// Every case runs unoptimised and optimised, on the oldest revision it suits, the default and the newest, and under
// each coder it asks for. Libraries of the source are deployed first and linked into the contracts.

#include <libcorvel/codegen/Compiler.h>
#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/ast/AST.h>

#include <libsource/Error.h>
#include <libsource/SourceReferenceFormatter.h>

#include <test/machine/Machine.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <boost/exception/diagnostic_information.hpp>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

using namespace dev;
using namespace dev::corvel;

namespace
{

std::string const c_separator = "// ----";
std::string const c_sourceName = "input.cvl";
std::string const c_versionPragma = "pragma corvel >=0.0;\n";
std::string const c_coderV2Pragma = "pragma experimental ABIEncoderV2;\n";
/// The results that expect a failure to end in one way, and that way.
std::pair<std::string_view, dev::test::Outcome> const c_failureEndings[] = {
    {"INVALID", dev::test::Outcome::InvalidInstruction},
    {"OUT OF GAS", dev::test::Outcome::OutOfGas},
};

std::string endingName(dev::test::Outcome _outcome)
{
    for (auto const& [name, outcome] : c_failureEndings)
        if (outcome == _outcome)
            return std::string(name);
    return "outcome " + std::to_string(int(_outcome));
}

struct Call
{
    unsigned line = 0;
    std::string text;
    std::string signature;
    u256 value;
    bytes arguments;
    bool expectFailure = false;
    /// The way a failure must end, where the expectation names one.
    std::optional<dev::test::Outcome> failureOutcome;
    bytes expectedOutput;
    /// A storage check instead of a call.
    std::optional<std::pair<u256, u256>> slot;
    std::optional<std::vector<std::pair<std::vector<u256>, bytes>>> logs;
    /// Opcode, whether the memory area is checked, and the expected arguments or area.
    std::optional<std::vector<std::tuple<unsigned, bool, bytes>>> verifications;
    std::optional<std::vector<std::pair<u256, bytes>>> precompileCalls;
};

struct TestCase
{
    std::string source;
    OrvixVersion oldestRevision = OrvixVersion::marnwick();
    /// Whether the case also runs with the version-2 coder; its source then leaves the coder to the driver.
    bool bothCoders = false;
    std::optional<Call> constructor;
    std::vector<Call> calls;
    std::map<u256, bytes> precompileAnswers;
};

std::string trim(std::string const& _text)
{
    size_t const start = _text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return {};
    size_t const end = _text.find_last_not_of(" \t\r");
    return _text.substr(start, end - start + 1);
}

/// Splits at commas outside quotes.
std::vector<std::string> splitList(std::string const& _text)
{
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    for (char c : _text)
    {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
        {
            items.push_back(trim(current));
            current.clear();
        }
        else
            current += c;
    }
    if (!trim(current).empty() || !items.empty())
        items.push_back(trim(current));
    return items;
}

u256 parseNumber(std::string const& _text)
{
    if (_text.rfind('-', 0) == 0)
        return u256(0) - u256(_text.substr(1));
    return u256(_text);
}

bytes parseWords(std::string const& _text)
{
    bytes result;
    for (std::string const& item : splitList(_text))
    {
        if (item.empty())
            throw std::runtime_error("empty value");
        if (item.rfind("hex\"", 0) == 0)
        {
            if (item.size() < 5 || item.back() != '"')
                throw std::runtime_error("unterminated hex: " + item);
            result += fromHex(item.substr(4, item.size() - 5), WhenError::ThrowOnError);
        }
        else if (item.front() == '"')
        {
            if (item.size() < 2 || item.back() != '"')
                throw std::runtime_error("unterminated text: " + item);
            bytes text = asBytes(item.substr(1, item.size() - 2));
            text.resize((text.size() + 31) / 32 * 32);
            result += text;
        }
        else if (item == "true" || item == "false")
            result += toBigEndian(u256(item == "true" ? 1 : 0));
        else
            result += toBigEndian(parseNumber(item));
    }
    return result;
}

/// "signature[, N pim][: arguments] -> results"
Call parseCall(std::string const& _text, unsigned _line)
{
    Call call;
    call.line = _line;
    call.text = _text;
    size_t const arrow = _text.find("->");
    std::string head = trim(_text.substr(0, arrow));
    std::string const results = arrow == std::string::npos ? std::string() : trim(_text.substr(arrow + 2));
    // The signature ends at the parenthesis that closes its first one, so tuple parameters stay in it.
    size_t closing = std::string::npos;
    int depth = 0;
    for (size_t i = head.find('('); i < head.size() && closing == std::string::npos; ++i)
        if (head[i] == '(')
            ++depth;
        else if (head[i] == ')' && --depth == 0)
            closing = i;
    if (closing == std::string::npos)
        throw std::runtime_error("no signature");
    call.signature = trim(head.substr(0, closing + 1));
    std::string rest = trim(head.substr(closing + 1));
    if (rest.rfind(',', 0) == 0)
    {
        size_t const colon = rest.find(':');
        std::string value = trim(rest.substr(1, colon == std::string::npos ? std::string::npos : colon - 1));
        if (value.size() < 4 || value.substr(value.size() - 3) != "pim")
            throw std::runtime_error("value must be given in pim");
        call.value = parseNumber(trim(value.substr(0, value.size() - 3)));
        rest = colon == std::string::npos ? std::string() : rest.substr(colon);
    }
    if (rest.rfind(':', 0) == 0)
        call.arguments = parseWords(trim(rest.substr(1)));
    else if (!rest.empty())
        throw std::runtime_error("unexpected text: " + rest);
    if (results == "FAILURE")
        call.expectFailure = true;
    for (auto const& [name, outcome] : c_failureEndings)
        if (results == name)
        {
            call.expectFailure = true;
            call.failureOutcome = outcome;
        }
    if (!call.expectFailure)
        call.expectedOutput = parseWords(results);
    return call;
}

std::vector<u256> parseWordList(std::string const& _text)
{
    bytes const data = parseWords(_text);
    std::vector<u256> words;
    for (size_t i = 0; i < data.size(); i += 32)
        words.push_back(fromBigEndian<u256>(bytesConstRef(data.data() + i, 32)));
    return words;
}

/// A log, verification, precompiled call or answer line; false for any other line.
bool parseMachineExpectation(std::string const& _text, unsigned _line, TestCase& _case)
{
    size_t const colon = _text.find(':');
    std::string const head = trim(_text.substr(0, colon));
    std::string const body = colon == std::string::npos ? std::string() : trim(_text.substr(colon + 1));
    bool const isLog = head == "log" || head.rfind("log ", 0) == 0;
    bool const isVerify = head.rfind("verify ", 0) == 0;
    bool const isPrecompile = head.rfind("precompile ", 0) == 0;
    bool const isAnswer = head.rfind("answer ", 0) == 0;
    if (!isLog && !isVerify && !isPrecompile && !isAnswer)
        return false;
    if (colon == std::string::npos)
        throw std::runtime_error("line " + std::to_string(_line) + ": expectation without colon");
    if (isAnswer)
    {
        _case.precompileAnswers[parseNumber(trim(head.substr(7)))] = parseWords(body);
        return true;
    }
    if (_case.calls.empty() || _case.calls.back().slot)
        throw std::runtime_error("line " + std::to_string(_line) + ": expectation without a call above it");
    Call& call = _case.calls.back();
    if (isLog)
    {
        std::string const topics = trim(head.substr(3));
        if (!call.logs)
            call.logs.emplace();
        call.logs->emplace_back(topics.empty() ? std::vector<u256>{} : parseWordList(topics),
                                body.empty() ? bytes{} : parseWords(body));
    }
    else if (isVerify)
    {
        std::string opcode = trim(head.substr(7));
        bool const data = opcode.size() > 5 && opcode.substr(opcode.size() - 5) == " data";
        if (data)
            opcode = trim(opcode.substr(0, opcode.size() - 5));
        if (!call.verifications)
            call.verifications.emplace();
        call.verifications->emplace_back(unsigned(parseNumber(opcode)), data, body.empty() ? bytes{} : parseWords(body));
    }
    else
    {
        if (!call.precompileCalls)
            call.precompileCalls.emplace();
        call.precompileCalls->emplace_back(parseNumber(trim(head.substr(11))), body.empty() ? bytes{} : parseWords(body));
    }
    return true;
}

TestCase readTestCase(std::string const& _path)
{
    std::ifstream file(_path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + _path);
    TestCase testCase;
    std::string line;
    bool inExpectations = false;
    unsigned lineNumber = 0;
    while (std::getline(file, line))
    {
        ++lineNumber;
        if (!inExpectations)
        {
            if (trim(line) == c_separator)
                inExpectations = true;
            else
                testCase.source += line + "\n";
            continue;
        }
        std::string text = trim(line);
        if (text.rfind("//", 0) != 0)
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": expectations start with //");
        text = trim(text.substr(2));
        if (text.empty())
            continue;
        if (text.rfind("revision >=", 0) == 0)
        {
            auto revision = OrvixVersion::fromString(trim(text.substr(11)));
            if (!revision)
                throw std::runtime_error("line " + std::to_string(lineNumber) + ": unknown revision");
            testCase.oldestRevision = *revision;
        }
        else if (text == "both coders")
        {
            if (testCase.source.find("ABIEncoderV2") != std::string::npos)
                throw std::runtime_error("line " + std::to_string(lineNumber) + ": the source chooses its coder");
            testCase.bothCoders = true;
        }
        else if (text.rfind("slot ", 0) == 0)
        {
            size_t const colon = text.find(':');
            if (colon == std::string::npos)
                throw std::runtime_error("line " + std::to_string(lineNumber) + ": slot without value");
            Call check;
            check.line = lineNumber;
            check.text = text;
            check.slot = std::make_pair(parseNumber(trim(text.substr(5, colon - 5))), parseNumber(trim(text.substr(colon + 1))));
            testCase.calls.push_back(check);
        }
        else if (parseMachineExpectation(text, lineNumber, testCase))
            continue;
        else
        {
            Call call = parseCall(text, lineNumber);
            if (call.signature.rfind("constructor(", 0) == 0)
            {
                if (testCase.constructor || !testCase.calls.empty())
                    throw std::runtime_error("line " + std::to_string(lineNumber) + ": constructor must come first");
                testCase.constructor = call;
            }
            else
                testCase.calls.push_back(call);
        }
    }
    if (!inExpectations)
        throw std::runtime_error("no \"" + c_separator + "\" line");
    if (testCase.source.find("pragma corvel") == std::string::npos)
        testCase.source = c_versionPragma + testCase.source;
    return testCase;
}

bytes selectorOf(std::string const& _signature)
{
    if (_signature == "()")
        return {};
    h256 const hash = keccak256(_signature);
    return bytes(hash.data(), hash.data() + 4);
}

std::string hexOf(bytes const& _data)
{
    return _data.empty() ? "(empty)" : "0x" + toHex(_data);
}

/// Contracts in source order, each after the contracts it needs.
void orderContracts(ContractDefinition const& _contract, std::set<ContractDefinition const*>& _seen,
                    std::vector<ContractDefinition const*>& _order)
{
    if (!_seen.insert(&_contract).second)
        return;
    for (ContractDefinition const* dependency : _contract.annotation().contractDependencies)
        orderContracts(*dependency, _seen, _order);
    _order.push_back(&_contract);
}

bytes wordsOf(std::vector<u256> const& _words)
{
    bytes result;
    for (u256 const& word : _words)
        result += toBigEndian(word);
    return result;
}

void checkMachineExpectations(Call const& _call, dev::test::CallResult const& _result, dev::test::Hooks const& _hooks,
                              size_t _verificationsBefore, size_t _precompileCallsBefore, std::string const& _where,
                              std::vector<std::string>& _failures)
{
    if (_call.logs)
    {
        bool same = _call.logs->size() == _result.logs.size();
        for (size_t i = 0; same && i < _result.logs.size(); ++i)
            same = _result.logs[i].topics == (*_call.logs)[i].first && _result.logs[i].data == (*_call.logs)[i].second;
        if (!same)
        {
            std::string actual;
            for (dev::test::LogEntry const& log : _result.logs)
                actual += " [topics " + hexOf(wordsOf(log.topics)) + ", data " + hexOf(log.data) + "]";
            _failures.push_back(_where + "logged" + (actual.empty() ? std::string(" nothing") : actual));
        }
    }
    if (_call.verifications)
    {
        std::vector<dev::test::VerificationCall> const actual(_hooks.verifications.begin() + long(_verificationsBefore),
                                                              _hooks.verifications.end());
        bool same = actual.size() == _call.verifications->size();
        for (size_t i = 0; same && i < actual.size(); ++i)
        {
            auto const& [opcode, data, expected] = (*_call.verifications)[i];
            same =
                unsigned(actual[i].instruction) == opcode && (data ? actual[i].data : wordsOf(actual[i].arguments)) == expected;
        }
        if (!same)
        {
            std::string text;
            for (dev::test::VerificationCall const& verification : actual)
                text += " [" + std::to_string(unsigned(verification.instruction)) + ": arguments " +
                        hexOf(wordsOf(verification.arguments)) + ", data " + hexOf(verification.data) + "]";
            _failures.push_back(_where + "verified" + (text.empty() ? std::string(" nothing") : text));
        }
    }
    if (_call.precompileCalls)
    {
        std::vector<dev::test::PrecompileCall> const actual(_hooks.precompileCalls.begin() + long(_precompileCallsBefore),
                                                            _hooks.precompileCalls.end());
        bool same = actual.size() == _call.precompileCalls->size();
        for (size_t i = 0; same && i < actual.size(); ++i)
            same =
                actual[i].identity == (*_call.precompileCalls)[i].first && actual[i].input == (*_call.precompileCalls)[i].second;
        if (!same)
        {
            std::string text;
            for (dev::test::PrecompileCall const& precompile : actual)
                text += " [" + hexOf(toBigEndian(precompile.identity)) + ": " + hexOf(precompile.input) + "]";
            _failures.push_back(_where + "called" + (text.empty() ? std::string(" no precompiled contract") : text));
        }
    }
}

/// One run of the case: returns the failures, one per line.
std::vector<std::string> runCase(TestCase const& _case, std::string const& _source, OrvixVersion _revision, bool _optimise)
{
    std::vector<std::string> failures;
    CompilerStack stack;
    // Adding a source resets the revision, so it is set afterwards.
    stack.addSource(c_sourceName, _source);
    stack.setOrvixVersion(_revision);
    if (!stack.parseAndAnalyze())
    {
        for (auto const& error : stack.errors())
            failures.push_back(SourceReferenceFormatter::formatExceptionInformation(
                *error, error->type() == Error::Warning ? "Warning" : "Error",
                [&](std::string const& _name) -> Scanner const& { return stack.scanner(_name); }));
        return failures;
    }

    std::vector<ContractDefinition const*> contracts;
    std::set<ContractDefinition const*> seen;
    for (auto const& node : stack.ast(c_sourceName).nodes())
        if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
            orderContracts(*contract, seen, contracts);
    ContractDefinition const* target = nullptr;
    for (auto const& node : stack.ast(c_sourceName).nodes())
        if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
            target = contract;
    if (!target)
        return {"the source defines no contract"};

    dev::test::Machine machine(_revision);
    if (!_case.precompileAnswers.empty())
        machine.hooks().precompile = [&](dev::test::PrecompileCall const& _call)
        {
            dev::test::PrecompileAnswer answer;
            auto const found = _case.precompileAnswers.find(_call.identity);
            if (found != _case.precompileAnswers.end())
                answer.output = found->second;
            return answer;
        };
    std::map<ContractDefinition const*, std::unique_ptr<Compiler>> compilers;
    CompilerContext::CompiledContracts compiled;
    std::map<std::string, h256> libraries;
    for (ContractDefinition const* contract : contracts)
    {
        if (contract->contractKind() == ContractDefinition::ContractKind::Interface ||
            !contract->annotation().abstractFunctions.empty())
            continue;
        auto compiler = std::make_unique<Compiler>(_revision, _optimise);
        compiler->compileContract(*contract, compiled, bytes());
        compiled[contract] = &compiler->assembly();
        if (contract->isLibrary())
        {
            zol::LinkerObject object = compiler->assembledObject();
            object.link(libraries);
            dev::test::DeployResult const deployed = machine.deploy(object.bytecode);
            if (!deployed.identity)
                return {"library " + contract->name() + " does not deploy"};
            libraries[contract->fullyQualifiedName()] = h256(*deployed.identity);
        }
        compilers[contract] = std::move(compiler);
    }
    if (!compilers.count(target))
        return {"the last contract is abstract"};

    zol::LinkerObject object = compilers.at(target)->assembledObject();
    object.link(libraries);
    if (!object.linkReferences.empty())
        return {"unlinked library references remain"};
    bytes creationCode = object.bytecode;
    u256 deployValue;
    bool deployMustFail = false;
    if (_case.constructor)
    {
        creationCode += _case.constructor->arguments;
        deployValue = _case.constructor->value;
        deployMustFail = _case.constructor->expectFailure;
    }
    dev::test::DeployResult const deployed = machine.deploy(creationCode, deployValue);
    if (deployMustFail)
    {
        if (deployed.success())
            failures.push_back("the deployment succeeded, but FAILURE was expected");
        else if (_case.constructor->failureOutcome && deployed.outcome != *_case.constructor->failureOutcome)
            failures.push_back("the deployment failed (outcome " + std::to_string(int(deployed.outcome)) + "), but " +
                               endingName(*_case.constructor->failureOutcome) + " was expected");
        return failures;
    }
    if (!deployed.identity)
        return {"the deployment failed (outcome " + std::to_string(int(deployed.outcome)) + ")"};

    for (Call const& call : _case.calls)
    {
        std::string const where = "line " + std::to_string(call.line) + " (" + call.text + "): ";
        if (call.slot)
        {
            u256 const actual = machine.storage(*deployed.identity, call.slot->first);
            if (actual != call.slot->second)
                failures.push_back(where + "slot holds " + hexOf(toBigEndian(actual)));
            continue;
        }
        size_t const verificationsBefore = machine.hooks().verifications.size();
        size_t const precompileCallsBefore = machine.hooks().precompileCalls.size();
        dev::test::CallResult const result =
            machine.call(*deployed.identity, selectorOf(call.signature) + call.arguments, call.value);
        checkMachineExpectations(call, result, machine.hooks(), verificationsBefore, precompileCallsBefore, where, failures);
        if (call.expectFailure)
        {
            if (result.success())
                failures.push_back(where + "succeeded with " + hexOf(result.output));
            else if (!result.output.empty())
                failures.push_back(where + "failed with data " + hexOf(result.output));
            else if (call.failureOutcome && result.outcome != *call.failureOutcome)
                failures.push_back(where + "failed (outcome " + std::to_string(int(result.outcome)) + ")");
        }
        else if (!result.success())
            failures.push_back(where + "failed (outcome " + std::to_string(int(result.outcome)) + ", data " +
                               hexOf(result.output) + ")");
        else if (result.output != call.expectedOutput)
            failures.push_back(where + "returned " + hexOf(result.output));
    }
    return failures;
}

} // namespace

int main(int _argc, char** _argv)
{
    if (_argc != 2)
    {
        std::cerr << "Usage: execution-driver CASE.cvl\n";
        return 2;
    }
    TestCase testCase;
    try
    {
        testCase = readTestCase(_argv[1]);
    }
    catch (std::exception const& _error)
    {
        std::cerr << _argv[1] << ": " << _error.what() << "\n";
        return 2;
    }

    std::vector<OrvixVersion> revisions{testCase.oldestRevision};
    for (OrvixVersion revision : {OrvixVersion{}, OrvixVersion::draventhal()})
        if (revision > revisions.back())
            revisions.push_back(revision);

    // The name of each coder the case runs under (empty for the default one) and the source that chooses it.
    std::vector<std::pair<std::string, std::string>> coders{{"", testCase.source}};
    if (testCase.bothCoders)
        coders.emplace_back(", version-2 coder", c_coderV2Pragma + testCase.source);

    bool passed = true;
    for (auto const& [coder, source] : coders)
        for (OrvixVersion revision : revisions)
            for (bool optimise : {false, true})
            {
                std::vector<std::string> failures;
                try
                {
                    failures = runCase(testCase, source, revision, optimise);
                }
                catch (...)
                {
                    failures.push_back("compilation failed: " + boost::current_exception_diagnostic_information());
                }
                if (!failures.empty())
                {
                    passed = false;
                    std::cerr << revision.name() << (optimise ? ", optimised" : "") << coder << ":\n";
                    for (std::string const& failure : failures)
                        std::cerr << "  " << failure << "\n";
                }
            }
    return passed ? 0 : 1;
}
