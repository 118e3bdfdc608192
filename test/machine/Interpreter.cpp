/*
 * Interprets the code of one message, instruction by instruction, with its own stack, memory and
 * gas. `runFrame` builds a `Frame`, whose `run` repeats `step`; `step` makes the checks common to
 * all instructions, charges the tier price and lets `dispatch` pick the handler. A handler ends
 * the frame normally through `halt`, which keeps the remaining gas, or throws `Halt`, which
 * forfeits it. Accounts, logs, refunds and hook records live in the shared `Executor`, through
 * which calls and creations start nested frames.
 */
#include <test/machine/Executor.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>
#include <liborvixasm/GasCosts.h>

#include <algorithm>
#include <array>

namespace dev::test
{

using corvel::Instruction;
using corvel::OrvixVersion;
namespace GasCosts = zol::GasCosts;

namespace
{

/// Thrown inside a frame for an exceptional halt; the frame's own loop catches it.
struct Halt
{
    Outcome outcome;
};

/// The instructions that exist only from some revision on; every other one exists in all of them. CREATE2 is
/// in none: the machine reads it as an invalid instruction under every revision.
struct Availability
{
    Instruction instruction;
    bool (*available)(OrvixVersion);
};
constexpr std::array c_availability{
    Availability{Instruction::SHL, [](OrvixVersion _v) { return _v.hasBitwiseShifting(); }},
    Availability{Instruction::SHR, [](OrvixVersion _v) { return _v.hasBitwiseShifting(); }},
    Availability{Instruction::SAR, [](OrvixVersion _v) { return _v.hasBitwiseShifting(); }},
    Availability{Instruction::RETURNDATASIZE, [](OrvixVersion _v) { return _v.supportsReturndata(); }},
    Availability{Instruction::RETURNDATACOPY, [](OrvixVersion _v) { return _v.supportsReturndata(); }},
    Availability{Instruction::STATICCALL, [](OrvixVersion _v) { return _v.hasStaticCall(); }},
    Availability{Instruction::CREATE2, [](OrvixVersion) { return false; }},
};

bool availableIn(Instruction _instruction, OrvixVersion _revision)
{
    // An instruction that is not in the table counts as available, so one tied to a revision needs
    // an entry here.
    for (auto const& entry : c_availability)
        if (entry.instruction == _instruction)
            return entry.available(_revision);
    return true;
}

/// The price of a tier; the Special tier is priced by each instruction of it.
std::uint64_t tierPrice(corvel::Tier _tier, OrvixVersion _revision)
{
    using corvel::Tier;
    switch (_tier)
    {
    case Tier::Zero:
        return GasCosts::tier0Gas;
    case Tier::Base:
        return GasCosts::tier1Gas;
    case Tier::VeryLow:
        return GasCosts::tier2Gas;
    case Tier::Low:
        return GasCosts::tier3Gas;
    case Tier::Mid:
        return GasCosts::tier4Gas;
    case Tier::High:
        return GasCosts::tier5Gas;
    case Tier::Ext:
        return GasCosts::tier6Gas;
    case Tier::ExtCode:
        return GasCosts::extCodeGas(_revision);
    case Tier::Balance:
        return GasCosts::balanceGas(_revision);
    // Zero here means that the handler must charge for itself, as `exp` and `sstore` do.
    case Tier::Special:
    case Tier::Invalid:
        break;
    }
    return 0;
}

std::uint64_t wordCount(std::uint64_t _bytes)
{
    // Rounds up: 0 bytes give 0 words, 32 give 1 and 33 give 2. The addition cannot wrap for the
    // sizes passed in, which come from areas below `c_memoryBound`.
    return (_bytes + 31) / 32;
}

// The total price of a memory of this many words, not of an extension; `area` charges the
// difference between two totals.
std::uint64_t memoryCost(std::uint64_t _words)
{
    return GasCosts::memoryGas * _words + _words * _words / GasCosts::quadCoeffDiv;
}

/// Memory ends below this; reaching it would cost more than 3 * 10^13 gas, so refusing it as out of gas changes
/// no outcome a test can afford, and the square of the word count stays far inside 64 bits.
constexpr std::uint64_t c_memoryBound = std::uint64_t(1) << 32;

// A frame at depth 1023 can still start one at 1024, whose own calls and creations then push 0
// without running.
constexpr unsigned c_maxDepth = 1024;

std::uint8_t opcode(Instruction _instruction)
{
    return static_cast<std::uint8_t>(_instruction);
}

/// Bytes [offset, offset + size) of the source, zero where they lie beyond its end.
bytes paddedSlice(bytes const& _source, Word const& _offset, std::uint64_t _size)
{
    bytes slice(_size, 0);
    // An offset at or past the end must leave here, because the subtraction below would wrap. With
    // a source of 3 bytes, offset 2 and size 4, one byte is copied and three stay zero.
    if (!_offset.fitsUint64() || _offset.low64() >= _source.size())
        return slice;
    std::uint64_t const start = _offset.low64();
    std::uint64_t const available = std::min<std::uint64_t>(_size, _source.size() - start);
    std::copy_n(_source.begin() + static_cast<std::ptrdiff_t>(start), available, slice.begin());
    return slice;
}

} // namespace

/// One running piece of code: its stack, memory, gas and position.
class Frame
{
public:
    Frame(Executor& _executor, Message const& _message, bytes const& _code);
    FrameResult run();

private:
    /// A memory area whose end is known to lie below `c_memoryBound`.
    struct Area
    {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
    };

    void step();
    void dispatch(Instruction _instruction);
    /// Arithmetic, comparison, bits, hashing and verification: the opcodes below 0x30.
    void compute(Instruction _instruction);
    /// The message, the code, the accounts and the block: the opcodes from 0x30 to 0x4f.
    void readEnvironment(Instruction _instruction);
    /// Stack, memory, storage, jumps, calls and the end of the frame: the opcodes from 0x50.
    void changeState(Instruction _instruction);

    Word pop();
    void push(Word const& _word);
    void charge(std::uint64_t _gas);
    void halt(Outcome _outcome, bytes _output = {});
    void requireNonStatic() const;
    /// Validates the area and pays for the memory it reaches; an empty area touches nothing.
    Area area(Word const& _offset, Word const& _size);
    bytes read(Area _area) const;
    void write(Area _area, bytes const& _data);
    void jump(Word const& _destination);

    void binary(Word (*_operation)(Word const&, Word const&));
    void exp();
    void keccak256();
    void verifyArea(Instruction _instruction);
    void verifyWords(Instruction _instruction, unsigned _count);
    void copy(bytes const& _source);
    void extCodeCopy();
    void returnDataCopy();
    void blockHash();
    void mstore(bool _singleByte);
    void sload();
    void sstore();
    void pushImmediate(unsigned _size);
    void log(unsigned _topics);
    void messageCall(Instruction _kind);
    void create();
    void selfdestruct();
    void returnOrRevert(Outcome _outcome);

    Executor& m_executor;
    // Held by reference, like the code below, so both must outlive the frame.
    Message const& m_message;
    bytes const& m_code;
    OrvixVersion m_revision;
    // One flag for each byte of the code, filled once by the constructor and consulted by `jump`.
    std::vector<bool> m_jumpdests;
    std::vector<Word> m_stack;
    // Grows only in `area`, in whole words, so its size is a multiple of 32.
    bytes m_memory;
    std::uint64_t m_gas;
    std::size_t m_pc = 0;
    // Where `step` goes on after the current instruction. Jumps change this and leave `m_pc`
    // alone, which `PC` and `pushImmediate` still need.
    std::size_t m_nextPc = 0;
    // The output of the latest call, or of a creation that reverted; each new attempt clears it
    // first.
    bytes m_returnData;
    bool m_halted = false;
    Outcome m_outcome = Outcome::Stopped;
    bytes m_output;
};

FrameResult runFrame(Executor& _executor, Message const& _message, bytes const& _code)
{
    return Frame(_executor, _message, _code).run();
}

Frame::Frame(Executor& _executor, Message const& _message, bytes const& _code)
    : m_executor(_executor)
    , m_message(_message)
    , m_code(_code)
    , m_revision(_executor.m_revision)
    , m_jumpdests(_code.size(), false)
    , m_gas(_message.gas)
{
    // A JUMPDEST byte inside the immediate data of a push is no destination.
    for (std::size_t pc = 0; pc < _code.size(); ++pc)
    {
        auto const instruction = static_cast<Instruction>(_code[pc]);
        if (instruction == Instruction::JUMPDEST)
            m_jumpdests[pc] = true;
        else if (instruction >= Instruction::PUSH1 && instruction <= Instruction::PUSH32)
            pc += opcode(instruction) - opcode(Instruction::PUSH1) + 1;
    }
}

FrameResult Frame::run()
{
    try
    {
        while (!m_halted)
            step();
    }
    catch (Halt const& _halt)
    {
        // An exceptional halt reports no output and no gas, yet hands over stack and memory as
        // they stood. Operands the failing handler had already popped are missing from that stack.
        return {_halt.outcome, {}, 0, std::move(m_stack), std::move(m_memory)};
    }
    return {m_outcome, std::move(m_output), m_gas, std::move(m_stack), std::move(m_memory)};
}

void Frame::step()
{
    // Running off the end of the code is a normal stop, as if STOP followed.
    if (m_pc >= m_code.size())
    {
        halt(Outcome::Stopped);
        return;
    }
    auto const instruction = static_cast<Instruction>(m_code[m_pc]);
    if (!corvel::isValidInstruction(instruction) || instruction == Instruction::INVALID)
        throw Halt{Outcome::InvalidInstruction};
    if (!availableIn(instruction, m_revision))
        throw Halt{Outcome::NotInRevision};
    corvel::InstructionInfo const& info = corvel::instructionInfo(instruction);
    // This lets handlers pop their operands, and DUP and SWAP index into the stack, without checks
    // of their own. It must also come before the next test, whose subtraction would wrap on a
    // shorter stack.
    if (m_stack.size() < static_cast<std::size_t>(info.args))
        throw Halt{Outcome::StackUnderflow};
    // Compares the size after the instruction, so a full stack still accepts one that pops at
    // least as many words as it pushes.
    if (m_stack.size() - static_cast<std::size_t>(info.args) + static_cast<std::size_t>(info.ret) > GasCosts::stackLimit)
        throw Halt{Outcome::StackOverflow};
    charge(tierPrice(info.gasPriceTier, m_revision));
    // Set before `dispatch`, so that a jump can replace it. For PUSH3, with three immediate bytes,
    // it is `m_pc` + 4.
    m_nextPc = m_pc + 1 + static_cast<std::size_t>(info.additional);
    dispatch(instruction);
    m_pc = m_nextPc;
}

// Takes out the numbered families first, turning the distance from the first member into a count,
// and then splits the rest by opcode value. The families must go first, since their opcodes would
// otherwise fall to `changeState`, which has no case for them.
void Frame::dispatch(Instruction _instruction)
{
    std::uint8_t const byte = opcode(_instruction);
    if (_instruction >= Instruction::PUSH1 && _instruction <= Instruction::PUSH32)
        return pushImmediate(byte - opcode(Instruction::PUSH1) + 1u);
    if (_instruction >= Instruction::DUP1 && _instruction <= Instruction::DUP16)
    {
        // DUP1 copies the top at size - 1, and DUP3 the item at size - 3.
        Word const copied = m_stack[m_stack.size() - (byte - opcode(Instruction::DUP1) + 1u)];
        return push(copied);
    }
    if (_instruction >= Instruction::SWAP1 && _instruction <= Instruction::SWAP16)
        return std::swap(m_stack.back(), m_stack[m_stack.size() - 2 - (byte - opcode(Instruction::SWAP1))]);
    if (_instruction >= Instruction::LOG0 && _instruction <= Instruction::LOG4)
        return log(byte - opcode(Instruction::LOG0));

    if (byte < opcode(Instruction::IDENTITY))
        return compute(_instruction);
    if (byte < opcode(Instruction::POP))
        return readEnvironment(_instruction);
    return changeState(_instruction);
}

void Frame::compute(Instruction _instruction)
{
    switch (_instruction)
    {
    case Instruction::STOP:
        return halt(Outcome::Stopped);
    case Instruction::ADD:
        return binary(add);
    case Instruction::MUL:
        return binary(mul);
    case Instruction::SUB:
        return binary(sub);
    case Instruction::DIV:
        return binary(div);
    case Instruction::SDIV:
        return binary(sdiv);
    case Instruction::MOD:
        return binary(mod);
    case Instruction::SMOD:
        return binary(smod);
    case Instruction::ADDMOD:
    case Instruction::MULMOD:
    {
        // Popped in separate statements because the order matters and C++ leaves the evaluation
        // order of function arguments open.
        Word const a = pop();
        Word const b = pop();
        Word const modulus = pop();
        return push(_instruction == Instruction::ADDMOD ? addmod(a, b, modulus) : mulmod(a, b, modulus));
    }
    case Instruction::EXP:
        return exp();
    case Instruction::SIGNEXTEND:
        return binary(signExtend);
    case Instruction::LT:
        return binary([](Word const& _a, Word const& _b) { return Word(lt(_a, _b)); });
    case Instruction::GT:
        // Greater-than is less-than with the operands exchanged; SGT does the same with the signed
        // comparison.
        return binary([](Word const& _a, Word const& _b) { return Word(lt(_b, _a)); });
    case Instruction::SLT:
        return binary([](Word const& _a, Word const& _b) { return Word(slt(_a, _b)); });
    case Instruction::SGT:
        return binary([](Word const& _a, Word const& _b) { return Word(slt(_b, _a)); });
    case Instruction::EQ:
        return binary([](Word const& _a, Word const& _b) { return Word(_a == _b); });
    case Instruction::ISZERO:
        return push(Word(pop().isZero()));
    case Instruction::AND:
        return binary(bitAnd);
    case Instruction::OR:
        return binary(bitOr);
    case Instruction::XOR:
        return binary(bitXor);
    case Instruction::NOT:
        return push(bitNot(pop()));
    case Instruction::BYTE:
        return binary(byteAt);
    case Instruction::SHL:
        return binary(shl);
    case Instruction::SHR:
        return binary(shr);
    case Instruction::SAR:
        return binary(sar);
    case Instruction::KECCAK256:
        return keccak256();
    case Instruction::VERIFY_SIG_ECC:
    case Instruction::VERIFY_SIG_RSA:
    case Instruction::VERIFY_COMMITMENT:
        return verifyArea(_instruction);
    case Instruction::VERIFY_BALANCE:
        return verifyWords(_instruction, 1);
    case Instruction::VERIFY_RANGE:
        return verifyWords(_instruction, 2);
    default:
        throw Halt{Outcome::InvalidInstruction};
    }
}

void Frame::readEnvironment(Instruction _instruction)
{
    Message const& message = m_message;
    Environment const& environment = m_executor.m_environment;
    switch (_instruction)
    {
    case Instruction::IDENTITY:
        return push(toWord(message.self));
    case Instruction::BALANCE:
        return push(toWord(m_executor.balance(toU256(pop()))));
    case Instruction::ORIGIN:
        return push(toWord(m_executor.m_origin));
    case Instruction::CALLER:
        return push(toWord(message.caller));
    case Instruction::CALLVALUE:
        return push(toWord(message.value));
    case Instruction::CALLDATALOAD:
        // Input past its end reads as zeros: with 4 bytes of input, a load at 0 gives those 4
        // bytes followed by 28 zeros.
        return push(wordFromBigEndian(paddedSlice(message.input, pop(), 32).data()));
    case Instruction::CALLDATASIZE:
        return push(message.input.size());
    case Instruction::CALLDATACOPY:
        return copy(message.input);
    case Instruction::CODESIZE:
        return push(m_code.size());
    case Instruction::CODECOPY:
        return copy(m_code);
    case Instruction::GASPRICE:
        return push(toWord(environment.gasPrice));
    case Instruction::EXTCODESIZE:
    {
        auto account = m_executor.m_world.find(toU256(pop()));
        // An unknown account reads as having no code, and asking does not add it to the world.
        return push(account == m_executor.m_world.end() ? 0 : account->second.code.size());
    }
    case Instruction::EXTCODECOPY:
        return extCodeCopy();
    case Instruction::RETURNDATASIZE:
        return push(m_returnData.size());
    case Instruction::RETURNDATACOPY:
        return returnDataCopy();
    case Instruction::TXHASH:
        return push(toWord(environment.txHash));
    case Instruction::BLOCKHASH:
        return blockHash();
    case Instruction::COINBASE:
        return push(toWord(environment.coinbase));
    case Instruction::TIMESTAMP:
        return push(toWord(environment.timestamp));
    case Instruction::NUMBER:
        return push(toWord(environment.number));
    case Instruction::DIFFICULTY:
        return push(toWord(environment.difficulty));
    case Instruction::GASLIMIT:
        return push(toWord(environment.gasLimit));
    default:
        throw Halt{Outcome::InvalidInstruction};
    }
}

void Frame::changeState(Instruction _instruction)
{
    switch (_instruction)
    {
    case Instruction::POP:
        pop();
        return;
    case Instruction::MLOAD:
    {
        // The area comes first, because growing the memory can move it; the pointer below is taken
        // afterwards.
        Area const word = area(pop(), 32);
        return push(wordFromBigEndian(m_memory.data() + word.offset));
    }
    case Instruction::MSTORE:
        return mstore(false);
    case Instruction::MSTORE8:
        return mstore(true);
    case Instruction::SLOAD:
        return sload();
    case Instruction::SSTORE:
        return sstore();
    case Instruction::JUMP:
        return jump(pop());
    case Instruction::JUMPI:
    {
        Word const destination = pop();
        // The condition is popped either way, but the destination is checked only when the jump is
        // taken, so a bad one does no harm with a zero condition.
        if (!pop().isZero())
            jump(destination);
        return;
    }
    case Instruction::PC:
        return push(m_pc);
    case Instruction::MSIZE:
        return push(m_memory.size());
    case Instruction::GAS:
        // The tier price has already been taken in `step`, so the pushed amount is what remains
        // after this instruction.
        return push(m_gas);
    case Instruction::JUMPDEST:
        return charge(GasCosts::jumpdestGas);
    case Instruction::CREATE:
        return create();
    case Instruction::CALL:
    case Instruction::CALLCODE:
    case Instruction::DELEGATECALL:
    case Instruction::STATICCALL:
        return messageCall(_instruction);
    case Instruction::RETURN:
        return returnOrRevert(Outcome::Returned);
    case Instruction::REVERT:
        return returnOrRevert(Outcome::Reverted);
    case Instruction::SELFDESTRUCT:
        return selfdestruct();
    default:
        // Only CREATE2 and INVALID are left, and `step` refuses both.
        throw Halt{Outcome::InvalidInstruction};
    }
}

Word Frame::pop()
{
    // Needs a non-empty stack, which the argument count checked in `step` provides.
    Word top = m_stack.back();
    m_stack.pop_back();
    return top;
}

void Frame::push(Word const& _word)
{
    m_stack.push_back(_word);
}

void Frame::charge(std::uint64_t _gas)
{
    // Compared before subtracting, as the unsigned gas would wrap instead of going negative.
    if (_gas > m_gas)
        throw Halt{Outcome::OutOfGas};
    m_gas -= _gas;
}

// Ends the frame in an orderly way: the loop in `run` stops after this instruction and returns the
// output with the gas that is left. Reverting also comes this way, unlike the exceptional halts
// thrown as `Halt`.
void Frame::halt(Outcome _outcome, bytes _output)
{
    m_halted = true;
    m_outcome = _outcome;
    m_output = std::move(_output);
}

void Frame::requireNonStatic() const
{
    if (m_message.isStatic)
        throw Halt{Outcome::StaticStateChange};
}

Frame::Area Frame::area(Word const& _offset, Word const& _size)
{
    // Comes before the bounds, so an empty area is accepted at an offset of any size and costs
    // nothing.
    if (_size.isZero())
        return {};
    // The size is compared with the room left after the offset, so no sum is formed that could
    // overflow. Once this passes, offset + size lies below 2^32.
    if (!_offset.fitsUint64() || !_size.fitsUint64() || _offset.low64() >= c_memoryBound ||
        _size.low64() >= c_memoryBound - _offset.low64())
        throw Halt{Outcome::OutOfGas};
    Area const result{_offset.low64(), _size.low64()};
    std::uint64_t const words = wordCount(result.offset + result.size);
    std::uint64_t const oldWords = m_memory.size() / 32;
    if (words > oldWords)
    {
        // Paid before the memory grows, so an extension the frame cannot afford is never
        // allocated. Offset 30 with size 4 ends at 34 and needs 2 words: an empty memory pays
        // `memoryCost(2)` and becomes 64 bytes long.
        charge(memoryCost(words) - memoryCost(oldWords));
        m_memory.resize(words * 32, 0);
    }
    return result;
}

// Takes only areas that `area` returned, since it relies on the memory already reaching their end.
bytes Frame::read(Area _area) const
{
    auto const begin = m_memory.begin() + static_cast<std::ptrdiff_t>(_area.offset);
    return bytes(begin, begin + static_cast<std::ptrdiff_t>(_area.size));
}

void Frame::write(Area _area, bytes const& _data)
{
    // Copies no more than the shorter of the two: 4 bytes of data written to an area of 32 leave
    // the other 28 as they were. The copy instructions pad their data beforehand, so theirs fill
    // the whole area.
    std::copy_n(_data.begin(), std::min<std::uint64_t>(_area.size, _data.size()),
                m_memory.begin() + static_cast<std::ptrdiff_t>(_area.offset));
}

void Frame::jump(Word const& _destination)
{
    // The tests run from left to right, so the flags are indexed only with a position inside the
    // code.
    if (!_destination.fitsUint64() || _destination.low64() >= m_code.size() || !m_jumpdests[_destination.low64()])
        throw Halt{Outcome::BadJump};
    m_nextPc = _destination.low64();
}

void Frame::binary(Word (*_operation)(Word const&, Word const&))
{
    // The top of the stack becomes the first operand, so SUB computes top minus next.
    Word const a = pop();
    Word const b = pop();
    push(_operation(a, b));
}

void Frame::exp()
{
    Word const base = pop();
    Word const exponent = pop();
    charge(GasCosts::expGas + std::uint64_t(GasCosts::expByteGas(m_revision)) * exponent.byteLength());
    // Qualified, because plain `exp` names the member function here.
    push(dev::test::exp(base, exponent));
}

void Frame::keccak256()
{
    Word const offset = pop();
    Word const size = pop();
    charge(GasCosts::keccak256Gas);
    Area const data = area(offset, size);
    // Charged for each word begun, on top of the base price and any memory growth: 33 bytes pay
    // for two words.
    charge(GasCosts::keccak256WordGas * wordCount(data.size));
    push(toWord(u256(dev::keccak256(read(data)))));
}

void Frame::verifyArea(Instruction _instruction)
{
    Word const start = pop();
    Word const size = pop();
    Area const data = area(start, size);
    // Records the two operands as they came from the stack along with the bytes they select, so a
    // hook sees both.
    VerificationCall const use{_instruction, {toU256(start), toU256(size)}, read(data)};
    m_executor.m_hooks.verifications.push_back(use);
    // The use is recorded whether or not a hook is set; without one the answer is 0.
    push(m_executor.m_hooks.verify ? toWord(m_executor.m_hooks.verify(use)) : Word(0));
}

void Frame::verifyWords(Instruction _instruction, unsigned _count)
{
    VerificationCall use{_instruction, {}, {}};
    for (unsigned i = 0; i < _count; ++i)
        use.arguments.push_back(toU256(pop()));
    m_executor.m_hooks.verifications.push_back(use);
    push(m_executor.m_hooks.verify ? toWord(m_executor.m_hooks.verify(use)) : Word(0));
}

void Frame::copy(bytes const& _source)
{
    // Stack: memoryOffset sourceOffset size
    Word const memoryOffset = pop();
    Word const sourceOffset = pop();
    Word const size = pop();
    Area const target = area(memoryOffset, size);
    charge(GasCosts::copyGas * wordCount(target.size));
    // Data beyond the end of the source arrives as zeros, so the target is filled completely.
    write(target, paddedSlice(_source, sourceOffset, target.size));
}

void Frame::extCodeCopy()
{
    // The account is popped here, which leaves the stack as `copy` expects it for the other three
    // operands.
    auto account = m_executor.m_world.find(toU256(pop()));
    copy(account == m_executor.m_world.end() ? bytes{} : account->second.code);
}

void Frame::returnDataCopy()
{
    Word const memoryOffset = pop();
    Word const dataOffset = pop();
    Word const size = pop();
    Word const end = add(dataOffset, size);
    // The first test catches a sum that wrapped around. Unlike the other copies, this one never
    // pads: with 32 bytes of return data, offset 16 and size 16 pass, size 17 halts, and so does
    // offset 33 with size 0.
    if (lt(end, dataOffset) || lt(Word(m_returnData.size()), end))
        throw Halt{Outcome::ReturnDataOutOfBounds};
    Area const target = area(memoryOffset, size);
    charge(GasCosts::copyGas * wordCount(target.size));
    write(target, paddedSlice(m_returnData, dataOffset, target.size));
}

void Frame::blockHash()
{
    // The hashes of the 256 blocks before the current one; a hash of the number stands in for each.
    u256 const number = toU256(pop());
    u256 const current = m_executor.m_environment.number;
    // The first comparison keeps the subtraction from wrapping. At block 300, the numbers 44 to
    // 299 get a hash, while 43 and 300 give 0.
    if (number < current && current - number <= 256)
        push(toWord(u256(dev::keccak256(toBigEndian(number)))));
    else
        push(0);
}

void Frame::mstore(bool _singleByte)
{
    Word const offset = pop();
    Word const value = pop();
    Area const target = area(offset, _singleByte ? 1 : 32);
    if (_singleByte)
        m_memory[target.offset] = static_cast<std::uint8_t>(value.limbs[0]);
    else
        wordToBigEndian(value, m_memory.data() + target.offset);
}

void Frame::sload()
{
    charge(GasCosts::sloadGas(m_revision));
    u256 const slot = toU256(pop());
    auto const& storage = m_executor.m_world[m_message.self].storage;
    auto value = storage.find(slot);
    // A slot that is not in the map reads as zero, which matches `sstore` erasing slots set to
    // zero.
    push(value == storage.end() ? Word(0) : toWord(value->second));
}

void Frame::sstore()
{
    requireNonStatic();
    u256 const slot = toU256(pop());
    u256 const value = toU256(pop());
    auto& storage = m_executor.m_world[m_message.self].storage;
    auto found = storage.find(slot);
    u256 const current = found == storage.end() ? u256(0) : found->second;
    // Only a change from zero to non-zero pays the set price. Going from 5 to 7, from 5 to 0 and
    // from 0 to 0 all pay the reset price, and 5 to 0 also earns the refund.
    charge(current == 0 && value != 0 ? GasCosts::sstoreSetGas : GasCosts::sstoreResetGas);
    if (current != 0 && value == 0)
        m_executor.m_refund += GasCosts::sstoreRefundGas;
    if (value == 0)
        storage.erase(slot);
    else
        storage[slot] = value;
}

void Frame::pushImmediate(unsigned _size)
{
    // Immediate bytes past the end of the code read as zero.
    std::array<std::uint8_t, 32> bigEndian{};
    for (unsigned i = 0; i < _size; ++i)
        if (m_pc + 1 + i < m_code.size())
            bigEndian[32 - _size + i] = m_code[m_pc + 1 + i];
    push(wordFromBigEndian(bigEndian.data()));
}

void Frame::log(unsigned _topics)
{
    // Stack: offset size topic1 ... topicN
    requireNonStatic();
    Word const offset = pop();
    Word const size = pop();
    LogEntry entry{m_message.self, {}, {}};
    for (unsigned i = 0; i < _topics; ++i)
        entry.topics.push_back(toU256(pop()));
    charge(GasCosts::logGas + std::uint64_t(GasCosts::logTopicGas) * _topics);
    Area const data = area(offset, size);
    // Log data is priced by the byte, not by the word as in the copies.
    charge(GasCosts::logDataGas * data.size);
    entry.data = read(data);
    // Appended last, after the charges have passed. If this frame or an enclosing one fails,
    // `Executor::restore` cuts the entry off again.
    m_executor.m_logs.push_back(std::move(entry));
}

// Works in a fixed order: pop the operands, pay the price and the memory, split off the callee's
// gas, then run the message through `Executor::call`. The amount that can be passed on is measured
// after those charges, so moving one of them changes what the callee receives.
void Frame::messageCall(Instruction _kind)
{
    // Stack: gas to [value] inOffset inSize outOffset outSize; CALL and CALLCODE carry the value.
    bool const carriesValue = _kind == Instruction::CALL || _kind == Instruction::CALLCODE;
    Word const requestedGas = pop();
    u256 const target = toU256(pop());
    u256 const value = carriesValue ? toU256(pop()) : u256(0);
    Word const inOffset = pop();
    Word const inSize = pop();
    Word const outOffset = pop();
    Word const outSize = pop();

    // CALLCODE with a value is let through in a static frame, since it leaves the value where it
    // is.
    if (_kind == Instruction::CALL && value != 0)
        requireNonStatic();
    std::uint64_t price = GasCosts::callGas(m_revision);
    if (value != 0)
        price += GasCosts::callValueTransferGas;
    // Before pelvaRidge any call to a missing account pays for creating it, later only one that brings value.
    if (_kind == Instruction::CALL && !m_executor.exists(target) && (value != 0 || m_revision < OrvixVersion::pelvaRidge()))
        price += GasCosts::callNewAccountGas;
    charge(price);
    Area const input = area(inOffset, inSize);
    // The output area is paid for before the call, so the answer can be written afterwards without
    // a further charge.
    Area const output = area(outOffset, outSize);

    std::uint64_t given = 0;
    if (m_revision.canOverchargeGasForCall())
    {
        // All but a 64th of what is left, whatever more was asked for.
        std::uint64_t const cap = m_gas - m_gas / 64;
        given = requestedGas.fitsUint64() ? std::min(requestedGas.low64(), cap) : cap;
    }
    else if (!requestedGas.fitsUint64() || requestedGas.low64() > m_gas)
        throw Halt{Outcome::OutOfGas};
    else
        given = requestedGas.low64();
    m_gas -= given;
    if (value != 0)
        given += GasCosts::callStipend;

    m_returnData.clear();
    // `Executor::call` subtracts the value without a check, so a balance that is too small has to
    // be caught here.
    if (m_message.depth >= c_maxDepth || (value != 0 && m_executor.balance(m_message.self) < value))
    {
        // Nothing ran, so all of the callee's gas comes back, the stipend included; only the price
        // and the memory stay paid.
        m_gas += given;
        return push(0);
    }

    Message message;
    message.input = read(input);
    message.gas = given;
    message.depth = m_message.depth + 1;
    // Once set, the static flag passes down to all nested calls.
    message.isStatic = m_message.isStatic || _kind == Instruction::STATICCALL;
    switch (_kind)
    {
    case Instruction::CALLCODE:
        // The target's code on this account's storage; the value stays with this account.
        message.self = m_message.self;
        message.caller = m_message.self;
        message.value = value;
        message.transfersValue = false;
        break;
    case Instruction::DELEGATECALL:
        message.self = m_message.self;
        // The code runs as if this frame's own message had reached it, so caller and value are
        // handed on unchanged.
        message.caller = m_message.caller;
        message.value = m_message.value;
        message.transfersValue = false;
        break;
    // CALL and STATICCALL act on the target itself; for STATICCALL the value is 0.
    default:
        message.self = target;
        message.caller = m_message.self;
        message.value = value;
        break;
    }
    FrameResult result = m_executor.call(message, target);
    // An exceptional halt brings back no gas, a revert brings back what it had left.
    m_gas += result.gasLeft;
    m_returnData = std::move(result.output);
    // Also done for a revert, whose output can carry a reason. An answer shorter than the area
    // leaves the rest of it untouched, and a longer one is cut, though `m_returnData` keeps it
    // whole.
    write(output, m_returnData);
    push(Word(result.success()));
}

void Frame::create()
{
    // Stack: value offset size
    requireNonStatic();
    u256 const value = toU256(pop());
    Word const offset = pop();
    Word const size = pop();
    charge(GasCosts::createGas);
    bytes const initCode = read(area(offset, size));

    m_returnData.clear();
    // Leaves before any gas is split off and before `Executor::create` raises the nonce, so
    // neither is spent.
    if (m_message.depth >= c_maxDepth || m_executor.balance(m_message.self) < value)
        return push(0);
    // Under the 64th rule the creator keeps a part; otherwise the init code receives everything
    // that is left.
    std::uint64_t const given = m_revision.canOverchargeGasForCall() ? m_gas - m_gas / 64 : m_gas;
    m_gas -= given;
    // `self` stays unset, as `Executor::create` fills it in. The static flag can stay false
    // because a static frame never gets this far.
    Message message;
    message.caller = m_message.self;
    message.value = value;
    message.gas = given;
    message.depth = m_message.depth + 1;
    u256 identity;
    FrameResult result = m_executor.create(message, initCode, identity);
    m_gas += result.gasLeft;
    // After a success the output is the new account's code, which is not offered as return data.
    if (result.outcome == Outcome::Reverted)
        m_returnData = std::move(result.output);
    push(result.success() ? toWord(identity) : Word(0));
}

void Frame::selfdestruct()
{
    requireNonStatic();
    u256 const beneficiary = toU256(pop());
    u256 const balance = m_executor.balance(m_message.self);
    std::uint64_t price = GasCosts::selfdestructGas(m_revision);
    // Only a balance that really moves to a missing account pays for creating it.
    if (balance != 0 && !m_executor.exists(beneficiary))
        price += GasCosts::callNewAccountGas;
    charge(price);
    // `insert` reports whether the account is new to the set, so destroying it repeatedly earns
    // the refund once.
    if (m_executor.m_destructed.insert(m_message.self).second)
        m_executor.m_refund += GasCosts::selfdestructRefundGas;
    // Credited before the account is emptied: an account that names itself burns its balance.
    m_executor.m_world[beneficiary].balance += balance;
    m_executor.m_world[m_message.self].balance = 0;
    halt(Outcome::Stopped);
}

void Frame::returnOrRevert(Outcome _outcome)
{
    Word const offset = pop();
    Word const size = pop();
    // Reading the output can itself grow the memory, so a frame short of gas ends as out of gas
    // instead of returning or reverting.
    halt(_outcome, read(area(offset, size)));
}

} // namespace dev::test
