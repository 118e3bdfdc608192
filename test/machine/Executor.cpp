/*
 * Runs message calls and creations against a shared map of accounts and undoes the effects of
 * those that fail. Calls and creations go through `withRollback`, which takes a snapshot, moves
 * the value and hands over to `runFrame`. The running frame comes back into `call` and `create`
 * for nested messages, so snapshots nest as the frames do. What is recorded in `m_hooks` lies
 * outside the snapshot and survives a rollback. `finish` belongs after the outermost message, as
 * destroyed accounts stay in the world until then.
 */
#include <test/machine/Executor.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>
#include <liborvixasm/GasCosts.h>

namespace dev::test
{

u256 toU256(Word const& _word)
{
    bytes bigEndian(32);
    wordToBigEndian(_word, bigEndian.data());
    return fromBigEndian<u256>(bigEndian);
}

Word toWord(u256 const& _value)
{
    return wordFromBigEndian(toBigEndian(_value).data());
}

u256 createdIdentity(u256 const& _creator, std::uint64_t _nonce)
{
    bytes preimage = toBigEndian(_creator);
    bytes nonce = toBigEndian(u256(_nonce));
    preimage.insert(preimage.end(), nonce.begin(), nonce.end());
    return u256(keccak256(preimage));
}

Executor::Executor(std::map<u256, Account>& _world, corvel::OrvixVersion _revision, Environment const& _environment,
                   Hooks& _hooks, u256 const& _origin)
    : m_world(_world)
    , m_revision(_revision)
    , m_environment(_environment)
    , m_hooks(_hooks)
    , m_origin(_origin)
{
}

Executor::Snapshot Executor::snapshot() const
{
    // Logs are only appended while code runs, so their count is enough to cut them back; the
    // accounts are copied whole.
    return {m_world, m_logs.size(), m_refund, m_destructed};
}

void Executor::restore(Snapshot _snapshot)
{
    m_world = std::move(_snapshot.world);
    m_logs.resize(_snapshot.logCount);
    m_refund = _snapshot.refund;
    m_destructed = std::move(_snapshot.destructed);
}

template<class Run>
FrameResult Executor::withRollback(Message const& _message, Run _run)
{
    // Taken before the value moves, so a failure returns the value as well.
    Snapshot before = snapshot();
    if (_message.transfersValue && _message.value != 0)
    {
        // The balances are unsigned, so this relies on the balance check made before the call.
        // When caller and self are the same account, the two lines cancel out.
        m_world[_message.caller].balance -= _message.value;
        m_world[_message.self].balance += _message.value;
    }
    FrameResult result = _run();
    if (!result.success())
        restore(std::move(before));
    return result;
}

FrameResult Executor::call(Message const& _message, u256 const& _codeAccount)
{
    return withRollback(_message,
                        [&]
                        {
                            if (Machine::isPrecompile(_codeAccount))
                                return runPrecompile(_message, _codeAccount);
                            auto account = m_world.find(_codeAccount);
                            // A copy: the frame's code must outlive any restore of the world during nested calls.
                            bytes const code = account == m_world.end() ? bytes{} : account->second.code;
                            return runFrame(*this, _message, code);
                        });
}

FrameResult Executor::callWithCode(Message const& _message, bytes const& _code)
{
    return withRollback(_message, [&] { return runFrame(*this, _message, _code); });
}

FrameResult Executor::runPrecompile(Message const& _message, u256 const& _identity)
{
    PrecompileCall const request{_identity, _message.input};
    m_hooks.precompileCalls.push_back(request);
    PrecompileAnswer const answer = m_hooks.precompile ? m_hooks.precompile(request) : PrecompileAnswer{};
    if (!answer.success)
        return {Outcome::PrecompileFailure, {}, 0, {}, {}};
    // Success hands all the gas back, while the failure above keeps all of it.
    return {Outcome::Returned, answer.output, _message.gas, {}, {}};
}

FrameResult Executor::create(Message _message, bytes const& _initCode, u256& _identity)
{
    Account& creator = m_world[_message.caller];
    _identity = createdIdentity(_message.caller, creator.nonce);
    // Raised before `withRollback` takes its snapshot, so a failed creation still uses up its
    // identity: after a failure at nonce 4, the next attempt derives from 5.
    ++creator.nonce;
    if (auto existing = m_world.find(_identity);
        existing != m_world.end() && (!existing->second.code.empty() || existing->second.nonce != 0))
        return {Outcome::IdentityCollision, {}, 0, {}, {}};

    _message.self = _identity;
    _message.input.clear();
    _message.transfersValue = true;
    return withRollback(_message,
                        [&]
                        {
                            // Without a value to move, nothing has added the account yet; it must
                            // exist while its init code runs.
                            m_world[_identity];
                            FrameResult result = runFrame(*this, _message, _initCode);
                            if (!result.success())
                                return result;
                            std::uint64_t const depositGas = std::uint64_t(zol::GasCosts::createDataGas) * result.output.size();
                            // This failure is returned from inside the rollback, so the init
                            // code's own changes are undone too.
                            if (depositGas > result.gasLeft)
                                return FrameResult{Outcome::OutOfGas, {}, 0, {}, {}};
                            result.gasLeft -= depositGas;
                            m_world[_identity].code = result.output;
                            return result;
                        });
}

void Executor::finish()
{
    // Whatever was credited to such an account after it destroyed itself is erased with it.
    for (u256 const& identity : m_destructed)
        m_world.erase(identity);
    m_destructed.clear();
}

bool Executor::exists(u256 const& _identity) const
{
    return Machine::isPrecompile(_identity) || m_world.count(_identity);
}

u256 Executor::balance(u256 const& _identity) const
{
    // `find` adds nothing; `operator[]` would create an account that `exists` then reports.
    auto account = m_world.find(_identity);
    return account == m_world.end() ? u256(0) : account->second.balance;
}

} // namespace dev::test
