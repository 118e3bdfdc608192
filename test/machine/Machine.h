// An interpreter of the Orvix machine for the tests: a world of accounts, message calls, creation and gas.
#pragma once

#include <libcore/Common.h>
#include <liborvixasm/Instruction.h>
#include <liborvixasm/OrvixVersion.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace dev::test
{

/// An account of the world state, named by a full 256-bit identity.
struct Account
{
    u256 balance;
    /// Counts the creations the account has made; the identity of the next one is derived from it.
    std::uint64_t nonce = 0;
    bytes code;
    /// Slots holding zero are absent, so that two equal storages compare equal.
    std::map<u256, u256> storage;

    bool operator==(Account const&) const = default;
};

struct LogEntry
{
    /// The account whose code logged.
    u256 identity;
    std::vector<u256> topics;
    bytes data;

    bool operator==(LogEntry const&) const = default;
};

/// How a run ended. Stopped and Returned are successes; Reverted and the exceptional halts after it roll
/// the run's changes back, and the exceptional halts also consume all the gas the run was given and return no data.
/// InsufficientBalance and IdentityCollision also end a transaction before any code runs.
enum class Outcome
{
    Stopped,
    Returned,
    Reverted,
    OutOfGas,
    StackUnderflow,
    StackOverflow,
    BadJump,
    InvalidInstruction,
    /// An instruction that the revision does not have.
    NotInRevision,
    /// A change of state inside a static call.
    StaticStateChange,
    ReturnDataOutOfBounds,
    /// A precompiled contract whose hook answered failure.
    PrecompileFailure,
    InsufficientBalance,
    IdentityCollision,
};

struct CallResult
{
    Outcome outcome = Outcome::Stopped;
    /// The returned or reverted bytes.
    bytes output;
    /// Gas consumed by the execution, less the refund (which is at most half of it). The base price of a
    /// transaction and of its data is not included.
    std::uint64_t gasUsed = 0;
    /// The logs of the transaction in order; empty when it failed.
    std::vector<LogEntry> logs;

    bool success() const { return outcome == Outcome::Stopped || outcome == Outcome::Returned; }
};

struct DeployResult : CallResult
{
    /// The new contract's identity, when the creation succeeded; `output` is then its code.
    std::optional<u256> identity;
};

struct ExecutionResult : CallResult
{
    /// The stack when the code halted, bottom first.
    std::vector<u256> stack;
    bytes memory;
    /// The storage of the executing account afterwards (unchanged when the run failed).
    std::map<u256, u256> storage;
};

/// A verification instruction as it ran: its stack arguments, first argument (the top of the stack) first,
/// and for the three that name a memory area (start on top, then size) the bytes of that area.
struct VerificationCall
{
    corvel::Instruction instruction;
    std::vector<u256> arguments;
    bytes data;
};

struct PrecompileCall
{
    u256 identity;
    bytes input;
};

struct PrecompileAnswer
{
    bool success = true;
    bytes output;
};

/// The machine's own computations that tests stand in for: the verification instructions and the precompiled
/// contracts. Every use is recorded, also those that a failure later rolled back. Neither costs gas beyond the
/// instruction's memory and the call's price.
struct Hooks
{
    /// What a verification instruction pushes; 0 when unset.
    std::function<u256(VerificationCall const&)> verify;
    /// The answer of a precompiled contract; success without output when unset.
    std::function<PrecompileAnswer(PrecompileCall const&)> precompile;
    std::vector<VerificationCall> verifications;
    std::vector<PrecompileCall> precompileCalls;
};

/// The values the block and transaction instructions push. ORIGIN is the sender of the transaction. BLOCKHASH
/// of one of the 256 blocks before `number` is keccak256 of that block's number as a 32-byte word, of any other 0.
struct Environment
{
    u256 gasPrice = 1;
    u256 coinbase = 0xc0;
    u256 timestamp = 1'600'000'000;
    u256 number = 1000;
    u256 difficulty = 131072;
    u256 gasLimit = 100'000'000;
    u256 txHash = 0x7a;
};

/// The world state of one revision of the machine, and transactions against it.
/// Each transaction is one message from an outside sender; when it fails, the world is as it was before.
class Machine
{
public:
    static constexpr std::uint64_t c_defaultGas = 100'000'000;

    /// The sender that tests need not name; it holds 2^200 from the start.
    static u256 defaultSender();
    /// The account whose code `execute` runs as.
    static u256 executionIdentity();
    /// The identities of the precompiled contracts: 1 to 3 and 10 to 24.
    static bool isPrecompile(u256 const& _identity);

    explicit Machine(corvel::OrvixVersion _revision = {});

    corvel::OrvixVersion revision() const { return m_revision; }
    std::map<u256, Account> const& accounts() const { return m_accounts; }
    /// The account, created empty when it does not exist, for a test to set up.
    Account& account(u256 const& _identity) { return m_accounts[_identity]; }
    u256 balance(u256 const& _identity) const;
    u256 storage(u256 const& _identity, u256 const& _slot) const;
    Environment& environment() { return m_environment; }
    Hooks& hooks() { return m_hooks; }

    /// Runs creation code from the sender; the code it returns becomes the new contract's.
    /// The identity is keccak256(sender identity || sender's nonce), both as 32-byte big-endian words, and the
    /// nonce grows with each creation whether it succeeds or not: deployments are reproducible from the world alone.
    DeployResult deploy(bytes const& _creationCode, u256 const& _value = 0, u256 const& _sender = defaultSender(),
                        std::uint64_t _gas = c_defaultGas);
    CallResult call(u256 const& _to, bytes const& _calldata, u256 const& _value = 0, u256 const& _sender = defaultSender(),
                    std::uint64_t _gas = c_defaultGas);
    /// Runs a bare byte sequence as the code of `executionIdentity`, called by `defaultSender` without value, and
    /// shows the stack and memory at the halt as well.
    ExecutionResult execute(bytes const& _code, bytes const& _calldata = {}, std::uint64_t _gas = c_defaultGas);

private:
    corvel::OrvixVersion m_revision;
    std::map<u256, Account> m_accounts;
    Environment m_environment;
    Hooks m_hooks;
};

} // namespace dev::test
