// The execution of one transaction: message calls, creations and the frames that run code.
#pragma once

#include <test/machine/Machine.h>
#include <test/machine/Word.h>

#include <set>

namespace dev::test
{

/// A message to run code with: whose identity and storage the code acts on, who sent it and what it carries.
struct Message
{
    u256 self;
    u256 caller;
    /// What CALLVALUE pushes.
    u256 value;
    /// False for DELEGATECALL and CALLCODE, which move no value.
    bool transfersValue = true;
    bytes input;
    std::uint64_t gas = 0;
    /// 0 for the frame of the transaction.
    unsigned depth = 0;
    bool isStatic = false;
};

struct FrameResult
{
    Outcome outcome = Outcome::Stopped;
    bytes output;
    std::uint64_t gasLeft = 0;
    std::vector<Word> stack;
    bytes memory;

    bool success() const { return outcome == Outcome::Stopped || outcome == Outcome::Returned; }
};

class Executor
{
public:
    Executor(std::map<u256, Account>& _world, corvel::OrvixVersion _revision, Environment const& _environment, Hooks& _hooks,
             u256 const& _origin);

    /// Moves the value, runs the code of `_codeAccount` (or its hook, for a precompiled contract) and rolls
    /// everything back unless it succeeds. The caller has checked the sender's balance.
    FrameResult call(Message const& _message, u256 const& _codeAccount);
    /// The same with the given code.
    FrameResult callWithCode(Message const& _message, bytes const& _code);
    /// Creates a contract from `_message.caller` with the message's value and gas, running `_initCode`.
    /// Sets `_identity` to the new identity, whatever the outcome.
    FrameResult create(Message _message, bytes const& _initCode, u256& _identity);

    /// Deletes the accounts that destroyed themselves; the transaction succeeded.
    void finish();
    std::uint64_t refund() const { return m_refund; }
    std::vector<LogEntry> const& logs() const { return m_logs; }

private:
    friend class Frame;

    struct Snapshot
    {
        std::map<u256, Account> world;
        std::size_t logCount;
        std::uint64_t refund;
        std::set<u256> destructed;
    };
    Snapshot snapshot() const;
    void restore(Snapshot _snapshot);
    template<class Run>
    FrameResult withRollback(Message const& _message, Run _run);
    FrameResult runPrecompile(Message const& _message, u256 const& _identity);

    bool exists(u256 const& _identity) const;
    u256 balance(u256 const& _identity) const;

    std::map<u256, Account>& m_world;
    corvel::OrvixVersion m_revision;
    Environment const& m_environment;
    Hooks& m_hooks;
    u256 m_origin;
    std::vector<LogEntry> m_logs;
    std::uint64_t m_refund = 0;
    std::set<u256> m_destructed;
};

/// Runs code for a message until it halts.
FrameResult runFrame(Executor& _executor, Message const& _message, bytes const& _code);

u256 toU256(Word const& _word);
Word toWord(u256 const& _value);
/// keccak256(creator || nonce), both as 32-byte big-endian words.
u256 createdIdentity(u256 const& _creator, std::uint64_t _nonce);

} // namespace dev::test
