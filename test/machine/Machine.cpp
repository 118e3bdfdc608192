/*
 * Runs transactions one at a time against a map of accounts that outlives them. deploy, call and
 * execute share one path: each builds a new Executor over the accounts, revision, environment and
 * hooks, describes the run in a Message, and lets report turn the resulting frame into the
 * caller's result. deploy and call first check that the sender holds the value, and answer without
 * an Executor when it does not.
 */
#include <test/machine/Executor.h>

#include <libcore/Keccak256.h>

#include <algorithm>

namespace dev::test
{

namespace
{

/// The gas consumed, less the refund, which is capped at half of the consumption.
std::uint64_t chargedGas(std::uint64_t _given, FrameResult const& _result, std::uint64_t _refund)
{
    std::uint64_t const consumed = _given - _result.gasLeft;
    // The halving rounds down: with 100 given, 39 left and a refund of 50, 61 is consumed, the cap
    // is 30 and 31 is charged.
    return consumed - std::min(_refund, consumed / 2);
}

/// Fills the fields every transaction reports.
void report(CallResult& _result, Executor& _executor, FrameResult& _frame, std::uint64_t _gas)
{
    _result.outcome = _frame.outcome;
    // Moves the bytes out, so the caller must not read the frame's output afterwards.
    _result.output = std::move(_frame.output);
    if (_frame.success())
    {
        // Finishing comes before the refund and the logs are read. A failed run skips all three,
        // so it gets no refund and its logs stay empty.
        _executor.finish();
        _result.gasUsed = chargedGas(_gas, _frame, _executor.refund());
        _result.logs = _executor.logs();
    }
    else
        _result.gasUsed = _gas - _frame.gasLeft;
}

} // namespace

u256 Machine::defaultSender()
{
    static u256 const sender(keccak256(std::string("sender")));
    return sender;
}

u256 Machine::executionIdentity()
{
    static u256 const identity(keccak256(std::string("executed code")));
    return identity;
}

bool Machine::isPrecompile(u256 const& _identity)
{
    return (_identity >= 1 && _identity <= 3) || (_identity >= 10 && _identity <= 24);
}

Machine::Machine(corvel::OrvixVersion _revision)
    : m_revision(_revision)
{
    m_accounts[defaultSender()].balance = u256(1) << 200;
}

u256 Machine::balance(u256 const& _identity) const
{
    // Uses find because operator[] would add an empty account, which a query must not do.
    auto account = m_accounts.find(_identity);
    return account == m_accounts.end() ? u256(0) : account->second.balance;
}

u256 Machine::storage(u256 const& _identity, u256 const& _slot) const
{
    auto account = m_accounts.find(_identity);
    if (account == m_accounts.end())
        return 0;
    auto value = account->second.storage.find(_slot);
    return value == account->second.storage.end() ? u256(0) : value->second;
}

DeployResult Machine::deploy(bytes const& _creationCode, u256 const& _value, u256 const& _sender, std::uint64_t _gas)
{
    DeployResult result;
    // This early answer leaves gasUsed at 0 and the sender's nonce as it was.
    if (balance(_sender) < _value)
    {
        result.outcome = Outcome::InsufficientBalance;
        return result;
    }
    Executor executor(m_accounts, m_revision, m_environment, m_hooks, _sender);
    Message message;
    message.caller = _sender;
    message.value = _value;
    message.gas = _gas;
    u256 identity;
    FrameResult frame = executor.create(message, _creationCode, identity);
    // On failure the optional stays empty, whatever create left in the local variable.
    if (frame.success())
        result.identity = identity;
    report(result, executor, frame, _gas);
    return result;
}

CallResult Machine::call(u256 const& _to, bytes const& _calldata, u256 const& _value, u256 const& _sender, std::uint64_t _gas)
{
    CallResult result;
    if (balance(_sender) < _value)
    {
        result.outcome = Outcome::InsufficientBalance;
        return result;
    }
    Executor executor(m_accounts, m_revision, m_environment, m_hooks, _sender);
    Message message;
    message.self = _to;
    message.caller = _sender;
    message.value = _value;
    message.input = _calldata;
    message.gas = _gas;
    FrameResult frame = executor.call(message, _to);
    report(result, executor, frame, _gas);
    return result;
}

ExecutionResult Machine::execute(bytes const& _code, bytes const& _calldata, std::uint64_t _gas)
{
    ExecutionResult result;
    Executor executor(m_accounts, m_revision, m_environment, m_hooks, defaultSender());
    Message message;
    message.self = executionIdentity();
    message.caller = defaultSender();
    message.input = _calldata;
    message.gas = _gas;
    FrameResult frame = executor.callWithCode(message, _code);
    for (Word const& word : frame.stack)
        result.stack.push_back(toU256(word));
    result.memory = std::move(frame.memory);
    report(result, executor, frame, _gas);
    // Read after report, so that a successful run has been finished by then. An absent account
    // leaves the map empty.
    if (auto account = m_accounts.find(executionIdentity()); account != m_accounts.end())
        result.storage = account->second.storage;
    return result;
}

} // namespace dev::test
