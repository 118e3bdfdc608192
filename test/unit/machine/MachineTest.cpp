/*
 * Runs small hand-assembled programs on the test machine and compares outcome, stack, memory,
 * storage, logs and gas with values worked out by hand. The helpers at the top turn lists of
 * numbers, instructions and tags into code, wrap code for deployment and predict the identity of a
 * created contract. Early tests execute bare code, where one machine can keep storage from one run
 * to the next; later ones deploy contracts and call them, directly or from each other. Case tables
 * build a new machine for each row, so no row sees the state of another.
 */
#include <test/machine/Machine.h>

#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <variant>

using dev::bytes;
// The byte concatenations below find their operators through these; clang-tidy does not count an operator's use.
using dev::operator+;  // NOLINT(misc-unused-using-decls)
using dev::operator+=; // NOLINT(misc-unused-using-decls)
using dev::u256;
using dev::corvel::Instruction;
using dev::corvel::OrvixVersion;
using namespace dev::test;

namespace
{

u256 const c_max = ~u256(0);
// Only the top bit is set, which makes this the most negative word when read as signed.
u256 const c_min = u256(1) << 255;

/// -_value as a word.
u256 minus(unsigned _value)
{
    // Two's complement without leaving the word: minus(1) is c_max and minus(5) is c_max - 4. The
    // argument must be at least 1, because _value - 1 is computed as a plain unsigned and would
    // wrap at zero.
    return c_max - (_value - 1);
}

/// A jump destination, and a one-byte push of its position.
struct Tag
{
    unsigned id;
};
struct TagRef
{
    // The id of the Tag meant, which may come later in the list. The position is pushed as a
    // single byte, so the tag has to lie below offset 256.
    unsigned id;
};
/// A value is pushed with the narrowest push; bytes are taken as they are.
using Item = std::variant<u256, Instruction, Tag, TagRef, bytes>;

// Lays the items out twice, because a reference may come before its tag. In the first pass such a
// reference looks up an id not yet in the map and writes 0 as a placeholder; by the second pass
// the map is filled and the same two bytes get the real position. Plain integers in an item list
// become words, so writing 0 means a push of zero and not a raw byte.
bytes assemble(std::vector<Item> const& _items)
{
    std::map<unsigned, std::size_t> tags;
    bytes code;
    // The first pass places the tags; every reference is two bytes wide in both passes.
    for (int pass = 0; pass < 2; ++pass)
    {
        // The second pass has to start from offset zero again, otherwise the tags would move by
        // the length of the first.
        code.clear();
        for (Item const& item : _items)
        {
            if (auto const* value = std::get_if<u256>(&item))
            {
                bytes word = dev::toBigEndian(*value);
                std::size_t skip = 0;
                // Stopping at 31 keeps one byte even for zero, which is therefore pushed as 0x60
                // 0x00.
                while (skip < 31 && word[skip] == 0)
                    ++skip;
                // The opcode grows with the bytes left: 32 skips 31 and gives 0x60, 256 skips 30
                // and gives 0x61 followed by 0x01 0x00, and a word with a non-zero top byte gives
                // 0x7f.
                code.push_back(static_cast<std::uint8_t>(0x5f + 32 - skip));
                code.insert(code.end(), word.begin() + static_cast<std::ptrdiff_t>(skip), word.end());
            }
            else if (auto const* instruction = std::get_if<Instruction>(&item))
                code.push_back(static_cast<std::uint8_t>(*instruction));
            else if (auto const* tag = std::get_if<Tag>(&item))
            {
                // Taken before the byte is appended, so the position is that of the JUMPDEST
                // itself.
                tags[tag->id] = code.size();
                code.push_back(static_cast<std::uint8_t>(Instruction::JUMPDEST));
            }
            else if (auto const* ref = std::get_if<TagRef>(&item))
                code.insert(code.end(),
                            {static_cast<std::uint8_t>(Instruction::PUSH1), static_cast<std::uint8_t>(tags[ref->id])});
            else
                code += std::get<bytes>(item);
        }
    }
    return code;
}

bytes word(u256 const& _value)
{
    return dev::toBigEndian(_value);
}

/// Creation code that returns `_runtime`, which follows it.
bytes creationFor(bytes const& _runtime)
{
    // The size is pushed twice and the code offset 12 is fixed, so the prefix is 12 bytes long
    // only while the size fits a one-byte push. A runtime of 256 bytes or more would need two
    // bytes each time and start at 14, which the check on the length reports.
    u256 const size = _runtime.size();
    bytes code = assemble({size, 12, 0, Instruction::CODECOPY, size, 0, Instruction::RETURN});
    EXPECT_EQ(code.size(), 12u);
    code += _runtime;
    return code;
}

u256 expectedIdentity(u256 const& _creator, std::uint64_t _nonce)
{
    // Both parts are full 32-byte words, 64 bytes in all, and the hash is used whole rather than
    // cut down to a shorter address. The nonce is the creator's value before the creation.
    bytes preimage = word(_creator) + word(_nonce);
    return u256(dev::keccak256(preimage));
}

/// Stores the first call data word in slot 0; a non-zero one is logged under topic 0xaa and returned,
/// a zero one reverts with the two bytes 0xdead.
bytes storeAndEcho()
{
    // The store comes before the test for zero, so the reverting path has already written slot 0
    // and a caller can see whether that write is undone. The stored word stays on the stack
    // through the conditional jump and is what MSTORE then puts at 0. On the zero path it is
    // simply left there. 0xdead is stored as a word at 0, so its two bytes are at 30 and 31, the
    // area that REVERT returns.
    return assemble({0,
                     Instruction::CALLDATALOAD,
                     Instruction::DUP1,
                     0,
                     Instruction::SSTORE,
                     Instruction::DUP1,
                     Instruction::ISZERO,
                     TagRef{1},
                     Instruction::JUMPI,
                     0,
                     Instruction::MSTORE,
                     0xaa,
                     32,
                     0,
                     Instruction::LOG1,
                     32,
                     0,
                     Instruction::RETURN,
                     Tag{1},
                     0xdead,
                     0,
                     Instruction::MSTORE,
                     2,
                     30,
                     Instruction::REVERT});
}

struct OperationCase
{
    Instruction instruction;
    /// First argument (the top of the stack) first.
    std::vector<u256> arguments;
    // The one word that must be left on the stack.
    u256 expected;
};

TEST(Machine, wordOperations)
{
    // The rows sit on the edges of each rule. Division and remainder by zero give 0; signed
    // division rounds toward zero, so -7 / 2 is -3, and the signed remainder takes the sign of the
    // dividend. SAR rounds down instead, so -3 shifted by one is -2. ADDMOD and MULMOD must not
    // wrap before reducing: c_max + 1 modulo 10 is 6, the last digit of 2^256, where a wrapped sum
    // would give 0. BYTE counts from the most significant byte, SIGNEXTEND from the least
    // significant.
    std::vector<OperationCase> const cases{
        {Instruction::ADD, {c_max, 1}, 0},
        {Instruction::ADD, {c_max, c_max}, c_max - 1},
        {Instruction::SUB, {5, 3}, 2},
        {Instruction::SUB, {0, 1}, c_max},
        {Instruction::MUL, {u256(1) << 128, u256(1) << 128}, 0},
        {Instruction::MUL, {c_max, c_max}, 1},
        {Instruction::DIV, {7, 2}, 3},
        {Instruction::DIV, {7, 0}, 0},
        {Instruction::DIV, {c_max, u256(1) << 128}, (u256(1) << 128) - 1},
        {Instruction::SDIV, {c_min, minus(1)}, c_min},
        {Instruction::SDIV, {minus(7), 2}, minus(3)},
        {Instruction::SDIV, {7, minus(2)}, minus(3)},
        {Instruction::SDIV, {minus(7), minus(2)}, 3},
        {Instruction::SDIV, {5, 0}, 0},
        {Instruction::MOD, {10, 3}, 1},
        {Instruction::MOD, {10, 0}, 0},
        {Instruction::MOD, {c_max, c_min}, c_min - 1},
        {Instruction::SMOD, {minus(7), 2}, minus(1)},
        {Instruction::SMOD, {7, minus(2)}, 1},
        {Instruction::SMOD, {minus(8), 3}, minus(2)},
        {Instruction::SMOD, {c_min, minus(1)}, 0},
        {Instruction::SMOD, {5, 0}, 0},
        {Instruction::ADDMOD, {c_max, 2, 3}, 2},
        {Instruction::ADDMOD, {c_max, 1, 10}, 6},
        {Instruction::ADDMOD, {c_max, c_max, c_max}, 0},
        {Instruction::ADDMOD, {1, 2, 0}, 0},
        {Instruction::MULMOD, {c_max, c_max, 12}, 9},
        {Instruction::MULMOD, {u256(1) << 128, u256(1) << 128, 7}, 2},
        {Instruction::MULMOD, {c_max, c_max, c_max}, 0},
        {Instruction::MULMOD, {5, 6, 0}, 0},
        {Instruction::EXP, {2, 255}, c_min},
        {Instruction::EXP, {2, 256}, 0},
        {Instruction::EXP, {0, 0}, 1},
        {Instruction::EXP, {3, 5}, 243},
        {Instruction::EXP, {c_max, 2}, 1},
        {Instruction::EXP, {c_max, 3}, c_max},
        {Instruction::EXP, {10, 77}, u256("100000000000000000000000000000000000000000000000000000000000000000000000000000")},
        {Instruction::SIGNEXTEND, {0, 0xff}, c_max},
        {Instruction::SIGNEXTEND, {0, 0x7f}, 0x7f},
        {Instruction::SIGNEXTEND, {0, 0x17f}, 0x7f},
        {Instruction::SIGNEXTEND, {1, 0x8000}, c_max - 0x7fff},
        {Instruction::SIGNEXTEND, {30, u256(1) << 247}, c_max - ((u256(1) << 247) - 1)},
        {Instruction::SIGNEXTEND, {31, 0x80}, 0x80},
        {Instruction::SIGNEXTEND, {c_min, 0xff}, 0xff},
        {Instruction::LT, {0, c_max}, 1},
        {Instruction::LT, {c_max, 0}, 0},
        {Instruction::LT, {5, 5}, 0},
        {Instruction::GT, {c_max, 0}, 1},
        {Instruction::SLT, {c_max, 0}, 1},
        {Instruction::SLT, {0, c_max}, 0},
        {Instruction::SLT, {c_min, c_max}, 1},
        {Instruction::SLT, {5, 5}, 0},
        {Instruction::SGT, {0, c_min}, 1},
        {Instruction::SGT, {c_min, c_max}, 0},
        {Instruction::EQ, {c_max, c_max}, 1},
        {Instruction::EQ, {c_max, 0}, 0},
        {Instruction::ISZERO, {0}, 1},
        {Instruction::ISZERO, {c_min}, 0},
        {Instruction::AND, {0xf0, 0x3c}, 0x30},
        {Instruction::OR, {0xf0, 0x0f}, 0xff},
        {Instruction::XOR, {c_max, 1}, c_max - 1},
        {Instruction::NOT, {0}, c_max},
        {Instruction::BYTE, {0, c_min + 0x11}, 0x80},
        {Instruction::BYTE, {31, 0x1234}, 0x34},
        {Instruction::BYTE, {30, 0x1234}, 0x12},
        {Instruction::BYTE, {32, c_max}, 0},
        {Instruction::BYTE, {c_max, c_max}, 0},
        {Instruction::SHL, {0, 5}, 5},
        {Instruction::SHL, {1, c_max}, c_max - 1},
        {Instruction::SHL, {255, 1}, c_min},
        {Instruction::SHL, {256, 1}, 0},
        {Instruction::SHL, {c_max, 1}, 0},
        {Instruction::SHR, {4, 0xff}, 0x0f},
        {Instruction::SHR, {255, c_min}, 1},
        {Instruction::SHR, {256, c_max}, 0},
        {Instruction::SHR, {u256(1) << 128, c_max}, 0},
        {Instruction::SAR, {4, 0x100}, 0x10},
        {Instruction::SAR, {254, c_min - 1}, 1},
        {Instruction::SAR, {300, c_min - 1}, 0},
        {Instruction::SAR, {1, c_min}, c_min + (u256(1) << 254)},
        {Instruction::SAR, {255, c_min}, c_max},
        {Instruction::SAR, {256, minus(1)}, c_max},
        {Instruction::SAR, {c_max, minus(5)}, c_max},
        {Instruction::SAR, {4, minus(16)}, minus(1)},
        {Instruction::SAR, {1, minus(3)}, minus(2)},
    };
    for (auto const& c : cases)
    {
        // Pushed from last to first, so that the first argument ends on top: {5, 3} for SUB pushes
        // 3, then 5, and yields 5 - 3.
        std::vector<Item> program(c.arguments.rbegin(), c.arguments.rend());
        program.emplace_back(c.instruction);
        // The shifts in the table need this revision; on an earlier one they would halt instead of
        // computing.
        Machine machine(OrvixVersion::draventhal());
        ExecutionResult const result = machine.execute(assemble(program));
        std::string const name = dev::corvel::instructionInfo(c.instruction).name;
        ASSERT_EQ(result.outcome, Outcome::Stopped) << name;
        // Comparing the whole stack also proves that the arguments were consumed and nothing else
        // was left.
        EXPECT_EQ(result.stack, std::vector<u256>{c.expected}) << name << " of " << c.arguments.front();
    }
}

TEST(Machine, pushesAndEnvironment)
{
    Machine machine;
    // A value that fills the whole word, so losing high bits on the way to the stack would show.
    u256 const txHash = c_max - 0x1234;
    machine.environment().txHash = txHash;
    machine.environment().number = 77;
    // The last push lacks one of its two bytes, which reads as zero.
    bytes const code = assemble({Instruction::IDENTITY, Instruction::CALLER, Instruction::ORIGIN, Instruction::CALLVALUE,
                                 Instruction::CALLDATASIZE, 0, Instruction::CALLDATALOAD, Instruction::TXHASH,
                                 Instruction::NUMBER, Instruction::CODESIZE, Instruction::PC, bytes{0x61, 0x12}});
    // One byte of call data: loading a word from 0 puts it in the most significant position and
    // fills the rest with zeros.
    ExecutionResult const result = machine.execute(code, bytes{0xab});
    ASSERT_EQ(result.outcome, Outcome::Stopped);
    // Bottom of the stack first, in program order. The call data push takes two bytes, so PC
    // stands at offset 11 and pushes that, and the code ends after the two raw bytes at 14. The
    // unfinished push gives 0x12 followed by a zero byte, 0x1200.
    std::vector<u256> const expected{Machine::executionIdentity(),
                                     Machine::defaultSender(),
                                     Machine::defaultSender(),
                                     0,
                                     1,
                                     u256(0xab) << 248,
                                     txHash,
                                     77,
                                     14,
                                     11,
                                     0x1200};
    EXPECT_EQ(result.stack, expected);
}

struct GasCase
{
    std::string name;
    OrvixVersion revision;
    std::vector<Item> program;
    // The gas expected for the entire program, the pushes of the arguments included.
    std::uint64_t gas;
};

TEST(Machine, gasPrices)
{
    // The sums list the pushes first at 3 each, then the instruction, then memory. Memory of w
    // words costs 3w + w*w/512 in total: a store at 0x7fe0 ends at 32768 bytes, or 1024 words,
    // hence 3072 + 2048. Growing later costs only the difference, so going from one word to three
    // adds 6. LOG2 pays 375 three times, once for itself and once per topic, plus 8 for each of
    // its ten bytes.
    std::vector<GasCase> const cases{
        {"first memory word", OrvixVersion::quevarium(), {1, 0, Instruction::MSTORE}, 3 + 3 + 3 + 3},
        {"memory up to 32 KiB", OrvixVersion::quevarium(), {1, 0x7fe0, Instruction::MSTORE}, 3 + 3 + 3 + 3072 + 2048},
        {"unaligned load touches two words", OrvixVersion::quevarium(), {1, Instruction::MLOAD}, 3 + 3 + 6},
        {"second expansion pays the difference",
         OrvixVersion::quevarium(),
         {1, 0, Instruction::MSTORE, 1, 64, Instruction::MSTORE},
         12 + 3 + 3 + 3 + 6},
        {"empty area touches nothing", OrvixVersion::quevarium(), {0, c_max, Instruction::RETURN}, 3 + 3},
        {"keccak of two words", OrvixVersion::quevarium(), {64, 0, Instruction::KECCAK256}, 3 + 3 + 30 + 12 + 6},
        {"exp of a zero exponent", OrvixVersion::quevarium(), {0, 2, Instruction::EXP}, 3 + 3 + 10},
        {"exp of a two-byte exponent", OrvixVersion::quevarium(), {256, 2, Instruction::EXP}, 3 + 3 + 10 + 100},
        {"exp before lornaFell", OrvixVersion::pelvaRidge(), {256, 2, Instruction::EXP}, 3 + 3 + 10 + 20},
        {"sload on marnwick", OrvixVersion::marnwick(), {0, Instruction::SLOAD}, 3 + 50},
        {"sload on quevarium", OrvixVersion::quevarium(), {0, Instruction::SLOAD}, 3 + 200},
        {"balance on marnwick", OrvixVersion::marnwick(), {0, Instruction::BALANCE}, 3 + 20},
        {"balance on quevarium", OrvixVersion::quevarium(), {0, Instruction::BALANCE}, 3 + 400},
        {"sstore into an empty slot", OrvixVersion::quevarium(), {1, 0, Instruction::SSTORE}, 3 + 3 + 20000},
        {"log2 of ten bytes", OrvixVersion::quevarium(), {7, 8, 10, 0, Instruction::LOG2}, 12 + 1125 + 80 + 3},
        {"jump to a jumpdest", OrvixVersion::quevarium(), {TagRef{0}, Instruction::JUMP, Tag{0}}, 3 + 8 + 1},
        {"call of a missing account", OrvixVersion::quevarium(), {0, 0, 0, 0, 0, 0x55, 0, Instruction::CALL}, 21 + 700},
        {"call of a missing account on marnwick",
         OrvixVersion::marnwick(),
         {0, 0, 0, 0, 0, 0x55, 0, Instruction::CALL},
         21 + 40 + 25000},
        // The callee gets the 2300 stipend on top of the gas passed; unused, it comes back to the caller.
        {"call with value",
         OrvixVersion::quevarium(),
         {0, 0, 0, 0, 1, 0x55, 0, Instruction::CALL},
         21 + 700 + 9000 + 25000 - 2300},
        {"verification costs only its memory", OrvixVersion::quevarium(), {3, 0, Instruction::VERIFY_SIG_ECC}, 3 + 3 + 3},
    };
    for (auto const& c : cases)
    {
        Machine machine(c.revision);
        // Enough for the row that sends a value of 1; without a balance that call could not
        // transfer anything.
        machine.account(Machine::executionIdentity()).balance = 10;
        ExecutionResult const result = machine.execute(assemble(c.program));
        // Checked through success() and not against Stopped, since one row ends in RETURN.
        EXPECT_TRUE(result.success()) << c.name;
        EXPECT_EQ(result.gasUsed, c.gas) << c.name;
    }
}

/// The price of one instruction whose arguments are all zero, from the price list; empty when the revision
/// does not have the instruction. Memory areas of size zero cost nothing, the fixed words of MLOAD, MSTORE and
/// MSTORE8 their first memory word, and the calls reach an account that does not exist.
std::optional<std::uint64_t> zeroArgumentPrice(Instruction _instruction, OrvixVersion _revision)
{
    // The revision from which the storage read, balance, external code and call prices below are
    // the higher ones. It does not govern EXP, whose price per exponent byte changes later, at
    // lornaFell, and does not matter for a zero exponent.
    bool const fromPelvaRidge = _revision >= OrvixVersion::pelvaRidge();
    switch (_instruction)
    {
    case Instruction::SHL:
    case Instruction::SHR:
    case Instruction::SAR:
        // The shifts exist only from this revision on, so before it there is no price to compare.
        if (_revision < OrvixVersion::draventhal())
            return std::nullopt;
        return 3;
    case Instruction::RETURNDATASIZE:
    case Instruction::RETURNDATACOPY:
    case Instruction::STATICCALL:
        if (_revision < OrvixVersion::quevarium())
            return std::nullopt;
        return _instruction == Instruction::RETURNDATASIZE ? 2 : _instruction == Instruction::RETURNDATACOPY ? 3 : 700;
    // No revision in the test runs these two: CREATE2 is refused even on draventhal, and INVALID
    // halts by definition.
    case Instruction::CREATE2:
    case Instruction::INVALID:
        return std::nullopt;
    case Instruction::EXP:
        return 10;
    // Hashing an empty area costs the base price alone; the 6 per word and the memory come only
    // with data.
    case Instruction::KECCAK256:
        return 30;
    case Instruction::VERIFY_SIG_ECC:
    case Instruction::VERIFY_SIG_RSA:
    case Instruction::VERIFY_COMMITMENT:
    case Instruction::VERIFY_BALANCE:
    case Instruction::VERIFY_RANGE:
        return 0;
    case Instruction::SLOAD:
        return fromPelvaRidge ? 200 : 50;
    // Writing zero to an empty slot changes nothing and takes the lower price; 20000 is due only
    // when an empty slot becomes non-zero.
    case Instruction::SSTORE:
        return 5000;
    case Instruction::JUMPDEST:
        return 1;
    case Instruction::MLOAD:
    case Instruction::MSTORE:
    case Instruction::MSTORE8:
        return 3 + 3;
    case Instruction::CREATE:
        return 32000;
    // Before pelvaRidge, calling an account that does not exist costs another 25000 even without
    // value. Later that part is due only when value is sent, as the rows of gasPrices show, so a
    // zero-value call pays 700.
    case Instruction::CALL:
        return fromPelvaRidge ? 700 : 40 + 25000;
    // These two run the other code in the caller's own account, so the 25000 for a missing account
    // does not arise.
    case Instruction::CALLCODE:
    case Instruction::DELEGATECALL:
        return fromPelvaRidge ? 700 : 40;
    // The price without the 25000 for a new beneficiary, which the selfdestruct test meets when a
    // balance is moved.
    case Instruction::SELFDESTRUCT:
        return fromPelvaRidge ? 5000 : 0;
    default:
        break;
    }
    // One share of 375 for the log and one for each topic: LOG0 gives 375, LOG4 gives 1875. The
    // arithmetic relies on the five opcodes being consecutive.
    if (_instruction >= Instruction::LOG0 && _instruction <= Instruction::LOG4)
        return 375 * (1 + static_cast<unsigned>(_instruction) - static_cast<unsigned>(Instruction::LOG0));
    // What remains is priced by its tier in the instruction table. Instructions whose price
    // follows a rule of its own must be handled above, because the tier alone does not give their
    // number.
    switch (dev::corvel::instructionInfo(_instruction).gasPriceTier)
    {
    case dev::corvel::Tier::Zero:
        return 0;
    case dev::corvel::Tier::Base:
        return 2;
    case dev::corvel::Tier::VeryLow:
        return 3;
    case dev::corvel::Tier::Low:
        return 5;
    case dev::corvel::Tier::Mid:
        return 8;
    case dev::corvel::Tier::High:
        return 10;
    case dev::corvel::Tier::Ext:
        return 20;
    case dev::corvel::Tier::ExtCode:
        return fromPelvaRidge ? 700 : 20;
    case dev::corvel::Tier::Balance:
        return fromPelvaRidge ? 400 : 20;
    // A new instruction in a tier not listed here makes the test fail with its name instead of
    // being compared with a made-up price.
    default:
        ADD_FAILURE() << "no price for " << dev::corvel::instructionInfo(_instruction).name;
        return 0;
    }
}

/// Every instruction on every revision, after pushes of zero for its arguments: the outcome, the gas and the
/// number of values it leaves.
TEST(Machine, everyInstructionWithZeroArguments)
{
    for (auto revision : {OrvixVersion::marnwick(), OrvixVersion::pelvaRidge(), OrvixVersion::lornaFell(),
                          OrvixVersion::quevarium(), OrvixVersion::draventhal()})
        for (auto const& [instruction, info] : dev::corvel::c_instructionInfo)
        {
            // Carries both instruction and revision, because one failure among the many
            // combinations could not be placed otherwise.
            std::string const name = info.name + " on " + revision.name();
            // A jump of zero has no destination: this one lands on a JUMPDEST right after it.
            bool const isJump = instruction == Instruction::JUMP;
            // The push takes offsets 0 and 1 and the JUMP offset 2, so the added JUMPDEST is at 3.
            // JUMPI needs no such help: its condition is zero too, so it falls through. A PUSH
            // instruction stands at the end of the code without its data, which reads as zero.
            std::vector<Item> program(static_cast<std::size_t>(info.args), u256(isJump ? 3 : 0));
            program.emplace_back(instruction);
            if (isJump)
                program.emplace_back(Instruction::JUMPDEST);
            Machine machine(revision);
            ExecutionResult const result = machine.execute(assemble(program), {}, 1'000'000);

            std::optional<std::uint64_t> const price = zeroArgumentPrice(instruction, revision);
            // An instruction the revision lacks must halt the run and take the whole gas limit. A
            // revert would give the unused gas back, so it is ruled out separately.
            if (!price)
            {
                EXPECT_FALSE(result.success()) << name;
                EXPECT_NE(result.outcome, Outcome::Reverted) << name;
                EXPECT_EQ(result.gasUsed, 1'000'000u) << name;
                continue;
            }
            // Self-destruction counts as an ordinary stop, like running off the end of the code.
            Outcome const expected = instruction == Instruction::REVERT   ? Outcome::Reverted
                                     : instruction == Instruction::RETURN ? Outcome::Returned
                                                                          : Outcome::Stopped;
            EXPECT_EQ(result.outcome, expected) << name;
            // Each argument costs a push of 3, and the landing JUMPDEST of the jump costs 1.
            std::uint64_t const consumed = 3u * static_cast<unsigned>(info.args) + *price + (isJump ? 1 : 0);
            // Self-destruction earns 24000 back, paid out up to half of the consumption.
            std::uint64_t const refund = instruction == Instruction::SELFDESTRUCT ? consumed / 2 : 0;
            // With the cap, self-destruction on pelvaRidge consumes 5003, gets 2501 back and
            // reports 2502. On marnwick only the push of 3 is consumed, 1 comes back and 2 remain.
            EXPECT_EQ(result.gasUsed, consumed - refund) << name;
            // Holds because the arguments are all the stack contained: DUP and SWAP count the
            // items they reach down to as arguments and put them back as results.
            EXPECT_EQ(result.stack.size(), static_cast<std::size_t>(info.ret)) << name;
        }
}

TEST(Machine, environmentCopiesAndStackShuffles)
{
    Machine machine;
    Environment& environment = machine.environment();
    // Distinct values for each field, so that an instruction reading the wrong one cannot pass by
    // chance.
    environment.coinbase = c_max - 1;
    environment.timestamp = 12345;
    environment.difficulty = 777;
    environment.gasLimit = 8'000'000;
    environment.gasPrice = 42;
    environment.number = 1000;
    // An account other than the running one, to tell its balance and code from those of the
    // executing contract.
    u256 const other = c_max - 5;
    machine.account(other).balance = 99;
    machine.account(other).code = {0x11, 0x22, 0x33, 0x44, 0x55};
    // Succeeds for whichever precompiled contract is asked and always returns five bytes. The
    // program gives the call an output area of size zero, so these bytes can reach memory only
    // through RETURNDATACOPY.
    machine.hooks().precompile = [](PrecompileCall const&) { return PrecompileAnswer{true, {1, 2, 3, 4, 5}}; };

    std::vector<Item> program{Instruction::GAS, Instruction::COINBASE, Instruction::TIMESTAMP, Instruction::DIFFICULTY,
                              Instruction::GASLIMIT, Instruction::GASPRICE,
                              // The 256 blocks before the current one have a hash: 744 to 999.
                              999, Instruction::BLOCKHASH, 744, Instruction::BLOCKHASH, 743, Instruction::BLOCKHASH, 1000,
                              Instruction::BLOCKHASH, other, Instruction::BALANCE, other, Instruction::EXTCODESIZE,
                              // Six bytes of the other code from its second one, two past its end.
                              6, 1, 0, other, Instruction::EXTCODECOPY,
                              // Three bytes of the call data from its second one, one past its end.
                              3, 1, 32, Instruction::CALLDATACOPY, 2, 0, 64, Instruction::CODECOPY,
                              // The precompiled contract's five bytes; three of them from the second.
                              0, 0, 0, 0, 2, Instruction::GAS, Instruction::STATICCALL, Instruction::RETURNDATASIZE, 3, 1, 96,
                              Instruction::RETURNDATACOPY};
    // SWAP16 reaches the seventeenth item, so fewer values would let it touch the results pushed
    // before.
    for (unsigned i = 1; i <= 17; ++i)
        program.emplace_back(u256(i));
    // 1 ... 17 becomes 17 2 ... 16 1, and then the sixteenth from the top, 2, is copied.
    program.emplace_back(Instruction::SWAP16);
    // After the swap the top is 1, followed by 16, 15 and so on downwards, which puts 2 in the
    // sixteenth place.
    program.emplace_back(Instruction::DUP16);
    ExecutionResult const result = machine.execute(assemble(program), {0xa1, 0xa2, 0xa3}, 50'000);
    ASSERT_EQ(result.outcome, Outcome::Stopped);

    // GAS runs first and reports what is left after paying its own 2. Block 743 is 257 blocks back
    // and 1000 is the current one, so both give zero. After them come balance 99, code size 5, the
    // success flag 1, the return data size 5, and the 17 that the swap moved to the bottom of its
    // range.
    std::vector<u256> expected{
        50'000 - 2, c_max - 1, 12345, 777, 8'000'000, 42, u256(dev::keccak256(word(999))), u256(dev::keccak256(word(744))), 0,
        0,          99,        5,     1,   5,         17};
    for (unsigned i = 2; i <= 16; ++i)
        expected.push_back(i);
    expected.push_back(1);
    expected.push_back(2);
    EXPECT_EQ(result.stack, expected);

    // Four words, one for each copy. Starting from zeros makes the checks cover the padding too:
    // bytes read past the end of the other code or of the call data must come out as zero.
    bytes expectedMemory(128, 0);
    for (std::size_t i = 0; i < 4; ++i)
        expectedMemory[i] = static_cast<std::uint8_t>(0x22 + 0x11 * i);
    expectedMemory[32] = 0xa2;
    expectedMemory[33] = 0xa3;
    // The first two bytes of the running program itself, which CODECOPY took from offset 0.
    // Changing the start of the program changes them.
    expectedMemory[64] = static_cast<std::uint8_t>(Instruction::GAS);
    expectedMemory[65] = static_cast<std::uint8_t>(Instruction::COINBASE);
    expectedMemory[96] = 2;
    expectedMemory[97] = 3;
    expectedMemory[98] = 4;
    EXPECT_EQ(result.memory, expectedMemory);
}

TEST(Machine, memory)
{
    Machine machine;
    // A load at offset 1 reaches byte 32, the first of the second word. Memory grows by whole
    // words, so MSIZE says 64 although nothing was written.
    ExecutionResult result = machine.execute(assemble({1, Instruction::MLOAD, Instruction::POP, Instruction::MSIZE}));
    EXPECT_EQ(result.stack, std::vector<u256>{64});

    // MSTORE8 keeps only the low byte of 0xabcd, 0xcd. MSTORE writes a full word with the most
    // significant byte first, so the 0x1122 stored at 32 ends up in bytes 62 and 63.
    result = machine.execute(assemble({0xabcd, 3, Instruction::MSTORE8, 0x1122, 32, Instruction::MSTORE}));
    bytes expected(64, 0);
    expected[3] = 0xcd;
    expected[62] = 0x11;
    expected[63] = 0x22;
    EXPECT_EQ(result.memory, expected);
}

TEST(Machine, storageAndRefund)
{
    Machine machine;
    ExecutionResult result = machine.execute(assemble({42, 7, Instruction::SSTORE, 7, Instruction::SLOAD}));
    EXPECT_EQ(result.stack, std::vector<u256>{42});
    EXPECT_EQ(result.storage, (std::map<u256, u256>{{7, 42}}));
    EXPECT_EQ(result.gasUsed, 3 + 3 + 20000 + 3 + 200u);

    // Clearing costs 5006 and earns 15000 back, of which at most half the consumption is paid out.
    result = machine.execute(assemble({0, 7, Instruction::SSTORE}));
    // A slot set to zero disappears from the map; it is not kept with a zero value.
    EXPECT_TRUE(result.storage.empty());
    EXPECT_EQ(result.gasUsed, 5006u - 2503u);
}

TEST(Machine, outOfGasRollsBack)
{
    // Needs 3 + 3 + 20000 gas, so the first limit is one short and the second exact.
    bytes const code = assemble({1, 0, Instruction::SSTORE});
    Machine machine;
    ExecutionResult result = machine.execute(code, {}, 20005);
    EXPECT_EQ(result.outcome, Outcome::OutOfGas);
    // Running out costs the entire limit, although the store itself never took effect.
    EXPECT_EQ(result.gasUsed, 20005u);
    EXPECT_TRUE(result.storage.empty());
    result = machine.execute(code, {}, 20006);
    EXPECT_EQ(result.outcome, Outcome::Stopped);
    EXPECT_EQ(result.storage, (std::map<u256, u256>{{0, 1}}));
}

struct HaltCase
{
    std::string name;
    OrvixVersion revision;
    std::vector<Item> program;
    // Tells the reasons for a halt apart: a byte with no meaning is InvalidInstruction, while a
    // known instruction that the revision lacks is NotInRevision.
    Outcome outcome;
};

TEST(Machine, haltsAndRevisions)
{
    // One push more than the 1024 items the stack may hold. At 3 gas each the limit of 100000 is
    // far away, so the overflow is what stops the program.
    std::vector<Item> tooDeep(1025, u256(1));
    // In the push data row, offset 1 does hold 0x5b, the byte of JUMPDEST, but as the data of a
    // push, so it is no valid target. A store at c_max has no outcome of its own: its memory price
    // is beyond any limit and it ends as OutOfGas. RETURNDATACOPY fails for a single byte because
    // no call was made and the return data is empty. Several instructions appear on both sides of
    // the revision that brings them in.
    std::vector<HaltCase> const cases{
        {"stack underflow", OrvixVersion::quevarium(), {1, Instruction::ADD}, Outcome::StackUnderflow},
        {"stack overflow", OrvixVersion::quevarium(), tooDeep, Outcome::StackOverflow},
        {"jump into push data", OrvixVersion::quevarium(), {0x5b, 1, Instruction::JUMP}, Outcome::BadJump},
        {"jump past the code", OrvixVersion::quevarium(), {100, Instruction::JUMP}, Outcome::BadJump},
        {"undefined byte", OrvixVersion::quevarium(), {bytes{0x0c}}, Outcome::InvalidInstruction},
        {"INVALID", OrvixVersion::quevarium(), {Instruction::INVALID}, Outcome::InvalidInstruction},
        {"memory beyond reach", OrvixVersion::quevarium(), {1, c_max, Instruction::MSTORE}, Outcome::OutOfGas},
        {"return data beyond its end",
         OrvixVersion::quevarium(),
         {1, 0, 0, Instruction::RETURNDATACOPY},
         Outcome::ReturnDataOutOfBounds},
        {"SHL before draventhal", OrvixVersion::quevarium(), {1, 1, Instruction::SHL}, Outcome::NotInRevision},
        {"SHL on draventhal", OrvixVersion::draventhal(), {1, 1, Instruction::SHL}, Outcome::Stopped},
        {"SAR on marnwick", OrvixVersion::marnwick(), {1, 1, Instruction::SAR}, Outcome::NotInRevision},
        {"RETURNDATASIZE on lornaFell", OrvixVersion::lornaFell(), {Instruction::RETURNDATASIZE}, Outcome::NotInRevision},
        {"RETURNDATASIZE on quevarium", OrvixVersion::quevarium(), {Instruction::RETURNDATASIZE}, Outcome::Stopped},
        {"STATICCALL on lornaFell",
         OrvixVersion::lornaFell(),
         {0, 0, 0, 0, 0x55, 0, Instruction::STATICCALL},
         Outcome::NotInRevision},
        {"STATICCALL on quevarium", OrvixVersion::quevarium(), {0, 0, 0, 0, 0x55, 0, Instruction::STATICCALL}, Outcome::Stopped},
        {"CREATE2 on draventhal", OrvixVersion::draventhal(), {0, 0, 0, 0, Instruction::CREATE2}, Outcome::NotInRevision},
    };
    for (auto const& c : cases)
    {
        Machine machine(c.revision);
        ExecutionResult const result = machine.execute(assemble(c.program), {}, 100000);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // No row reverts, so a failure here is one that uses up the limit. The rows that succeed
        // are checked for their outcome only.
        if (!result.success())
        {
            EXPECT_EQ(result.gasUsed, 100000u) << c.name;
        }
    }
}

TEST(Machine, logs)
{
    Machine machine;
    // LOG2 takes offset 30 and size 2 from the top, then its topics, so 8, pushed after 9, is the
    // first topic. The two bytes at 30 are the low end of the word 0x1122 stored at 0. LOG0 with
    // size zero still records an entry, with no topics and no data.
    ExecutionResult const result =
        machine.execute(assemble({0x1122, 0, Instruction::MSTORE, 0, 0, Instruction::LOG0, 9, 8, 2, 30, Instruction::LOG2}));
    std::vector<LogEntry> const expected{{Machine::executionIdentity(), {}, {}},
                                         {Machine::executionIdentity(), {8, 9}, {0x11, 0x22}}};
    EXPECT_EQ(result.logs, expected);
}

TEST(Machine, deployAndCall)
{
    Machine machine;
    u256 const sender = Machine::defaultSender();
    bytes const runtime = storeAndEcho();
    // The creation gas below is worked out from this length, so a change to the program shows up
    // here first.
    ASSERT_EQ(runtime.size(), 39u);

    DeployResult const deployed = machine.deploy(creationFor(runtime));
    ASSERT_TRUE(deployed.success());
    // Stops the test when no identity came back, which makes the dereference that follows valid.
    ASSERT_EQ(deployed.identity, expectedIdentity(sender, 0));
    u256 const contract = *deployed.identity;
    EXPECT_EQ(deployed.output, runtime);
    EXPECT_EQ(machine.accounts().at(contract).code, runtime);
    // Three pushes, the copy with two words of memory and of copying, two pushes, and 200 for each byte kept.
    EXPECT_EQ(deployed.gasUsed, 9 + 15 + 6 + 200 * 39u);

    CallResult result = machine.call(contract, word(5));
    EXPECT_EQ(result.outcome, Outcome::Returned);
    EXPECT_EQ(result.output, word(5));
    // The figure holds no base charge for a transaction: 20000 for filling the empty slot, 1006
    // for the log (twice 375, and 8 for each of 32 bytes), 10 for the conditional jump, 42 for
    // fourteen instructions at 3, and 3 for one word of memory.
    EXPECT_EQ(result.gasUsed, 21061u);
    EXPECT_EQ(result.logs, (std::vector<LogEntry>{{contract, {0xaa}, word(5)}}));
    EXPECT_EQ(machine.storage(contract, 0), 5);

    result = machine.call(contract, word(0));
    EXPECT_EQ(result.outcome, Outcome::Reverted);
    EXPECT_EQ(result.output, (bytes{0xde, 0xad}));
    EXPECT_TRUE(result.logs.empty());
    // The contract wrote 0 to the slot before reverting, so the 5 of the earlier call shows that
    // the write was undone.
    EXPECT_EQ(machine.storage(contract, 0), 5);

    DeployResult const funded = machine.deploy(creationFor(runtime), 1000);
    // The nonce is 1, not 3: the two calls in between did not count, only the first deployment
    // did.
    ASSERT_EQ(funded.identity, expectedIdentity(sender, 1));
    EXPECT_EQ(machine.balance(*funded.identity), 1000);
    // The sender starts with 2^200, and gas is not taken from its balance; only the value sent is
    // missing.
    EXPECT_EQ(machine.balance(sender), (u256(1) << 200) - 1000);

    // Twice the starting balance, so the call is turned down for lack of funds.
    EXPECT_EQ(machine.call(contract, word(5), u256(1) << 201).outcome, Outcome::InsufficientBalance);
}

TEST(Machine, failedDeploymentLeavesNoAccount)
{
    Machine machine;
    u256 const sender = Machine::defaultSender();
    // The creation code itself reverts, with two zero bytes as its output.
    DeployResult const failed = machine.deploy(assemble({2, 0, Instruction::REVERT}));
    EXPECT_EQ(failed.outcome, Outcome::Reverted);
    EXPECT_FALSE(failed.identity);
    // Looks for the identity that a success would have had, to make sure that not even an empty
    // account is left behind.
    EXPECT_FALSE(machine.accounts().count(expectedIdentity(sender, 0)));
    EXPECT_EQ(machine.accounts().at(sender).nonce, 1u);
    // The failed attempt has used nonce 0, so the next deployment gets the identity for nonce 1.
    EXPECT_EQ(machine.deploy(creationFor(storeAndEcho())).identity, expectedIdentity(sender, 1));
}

TEST(Machine, createFromContract)
{
    Machine machine;
    // Creates a contract from the call data and stores its identity in slot 0.
    bytes const factoryCode = assemble({Instruction::CALLDATASIZE, 0, 0, Instruction::CALLDATACOPY, Instruction::CALLDATASIZE, 0,
                                        0, Instruction::CREATE, 0, Instruction::SSTORE});
    // The call data is copied to memory at 0, and CREATE then takes value 0, offset 0 and the same
    // size from the top of the stack. What it pushes, an identity or zero, goes straight to slot
    // 0.
    u256 const factory = *machine.deploy(creationFor(factoryCode)).identity;

    ASSERT_TRUE(machine.call(factory, creationFor(storeAndEcho())).success());
    // The creator in the hash is the factory, not the sender of the call, and a new contract's own
    // nonce starts at 0.
    u256 const child = expectedIdentity(factory, 0);
    EXPECT_EQ(machine.storage(factory, 0), child);
    EXPECT_EQ(machine.accounts().at(child).code, storeAndEcho());
    EXPECT_TRUE(machine.call(child, word(3)).success());
    EXPECT_EQ(machine.storage(child, 0), 3);

    // A failing creation pushes zero, and still uses up a nonce.
    ASSERT_TRUE(machine.call(factory, assemble({0, 0, Instruction::REVERT})).success());
    EXPECT_EQ(machine.storage(factory, 0), 0);
    ASSERT_TRUE(machine.call(factory, creationFor(storeAndEcho())).success());
    // The first creation took nonce 0 and the failed one took 1, which leaves 2.
    EXPECT_EQ(machine.storage(factory, 0), expectedIdentity(factory, 2));
}

struct NestedCase
{
    std::string name;
    // The call instruction under test; it also decides whether the program pushes a value
    // argument.
    Instruction kind;
    u256 argument;
    // Ends the caller after it has stored its results: STOP keeps them, INVALID throws them away.
    Instruction last;
    // The outcome of the outer call. A failure of the inner one shows only in the caller's
    // storage.
    Outcome outcome;
    /// Of the calling contract and of the called one; `callee` stands for the called contract's identity.
    std::map<u256, u256> callerStorage;
    std::map<u256, u256> calleeStorage;
    /// Logs by the callee (true) or the caller (false), each of one word: the argument.
    std::vector<bool> logs;
};

TEST(Machine, nestedCalls)
{
    // The two bytes of the revert data land at the start of the output area, so a word loaded from
    // there has them at its most significant end.
    u256 const dead = u256(0xdead) << 240;
    // Zeros leave no slot, so a missing key stands for a result of 0. The reverting callee thus
    // gives no slot 1 for its flag, while slot 2 holds its two bytes of data. In the static call
    // the callee's store is forbidden: flag, size and output are zero, and the caller's storage
    // stays empty. DELEGATECALL and CALLCODE run the callee's code on the caller, so slot 0 and
    // the log belong to the caller. The failing caller also takes down the callee's finished store
    // and log.
    std::vector<NestedCase> const cases{
        {"call", Instruction::CALL, 7, Instruction::STOP, Outcome::Stopped, {{1, 1}, {2, 32}, {3, 7}}, {{0, 7}}, {true}},
        {"reverting callee", Instruction::CALL, 0, Instruction::STOP, Outcome::Stopped, {{2, 2}, {3, dead}}, {}, {}},
        {"failing caller", Instruction::CALL, 7, Instruction::INVALID, Outcome::InvalidInstruction, {}, {}, {}},
        {"static call of a store", Instruction::STATICCALL, 7, Instruction::STOP, Outcome::Stopped, {}, {}, {}},
        {"delegatecall",
         Instruction::DELEGATECALL,
         7,
         Instruction::STOP,
         Outcome::Stopped,
         {{0, 7}, {1, 1}, {2, 32}, {3, 7}},
         {},
         {false}},
        {"callcode",
         Instruction::CALLCODE,
         7,
         Instruction::STOP,
         Outcome::Stopped,
         {{0, 7}, {1, 1}, {2, 32}, {3, 7}},
         {},
         {false}},
    };
    for (auto const& c : cases)
    {
        Machine machine;
        u256 const callee = *machine.deploy(creationFor(storeAndEcho())).identity;
        // Forwards its first call data word to the callee and stores the success flag, the size of the returned
        // data and the first word of the output area in slots 1 to 3.
        std::vector<Item> program{0, Instruction::CALLDATALOAD, 0, Instruction::MSTORE, 32, 32, 32, 0};
        // CALL and CALLCODE take a value between the target and the input area; the other two have
        // no such argument, and an extra push would shift the rest.
        if (c.kind == Instruction::CALL || c.kind == Instruction::CALLCODE)
            program.emplace_back(u256(0));
        for (Item const& item :
             std::vector<Item>{callee, Instruction::GAS, c.kind, 1, Instruction::SSTORE, Instruction::RETURNDATASIZE, 2,
                               Instruction::SSTORE, 32, Instruction::MLOAD, 3, Instruction::SSTORE, c.last})
            program.push_back(item);
        u256 const caller = *machine.deploy(creationFor(assemble(program))).identity;

        CallResult const result = machine.call(caller, word(c.argument));
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(machine.accounts().at(caller).storage, c.callerStorage) << c.name;
        EXPECT_EQ(machine.accounts().at(callee).storage, c.calleeStorage) << c.name;
        // The argument is at once the data logged and the word passed in, so the expected entries
        // can be built from the flags alone.
        std::vector<LogEntry> expectedLogs;
        for (bool byCallee : c.logs)
            expectedLogs.push_back({byCallee ? callee : caller, {0xaa}, word(c.argument)});
        EXPECT_EQ(result.logs, expectedLogs) << c.name;
    }
}

TEST(Machine, selfdestruct)
{
    Machine machine;
    machine.account(Machine::executionIdentity()).balance = 10;
    // The INVALID behind it would turn the outcome into a failure, so a plain stop proves that
    // self-destruction ends the run.
    ExecutionResult const result = machine.execute(assemble({0x99, Instruction::SELFDESTRUCT, Instruction::INVALID}));
    EXPECT_EQ(result.outcome, Outcome::Stopped);
    EXPECT_EQ(machine.balance(0x99), 10);
    // The account is gone from the map altogether, not merely emptied.
    EXPECT_FALSE(machine.accounts().count(Machine::executionIdentity()));
    // 5000 and 25000 for a beneficiary that did not exist; the refund of 24000 is capped at half of the 30003.
    EXPECT_EQ(result.gasUsed, 30003u - 15001u);
}

TEST(Machine, hooks)
{
    Machine machine;
    // The range check answers with a number that is neither 0 nor 1, which shows that the hook's
    // word reaches the stack unchanged.
    machine.hooks().verify = [](VerificationCall const& _call)
    { return _call.instruction == Instruction::VERIFY_RANGE ? u256(0x99) : u256(1); };
    // Both calls get the same two bytes, but only the contract at 2 reports success.
    machine.hooks().precompile = [](PrecompileCall const& _call) { return PrecompileAnswer{_call.identity == 2, {0x01, 0x02}}; };
    // Three bytes at 29; the signature check reads them; a range check of 5 and 9 (9 on top); the precompiled
    // contract at 2 receives them and answers into the word at 64; a call of the one at 3 fails.
    bytes const code = assemble({0x112233,
                                 0,
                                 Instruction::MSTORE,
                                 3,
                                 29,
                                 Instruction::VERIFY_SIG_ECC,
                                 5,
                                 9,
                                 Instruction::VERIFY_RANGE,
                                 2,
                                 64,
                                 3,
                                 29,
                                 0,
                                 2,
                                 Instruction::GAS,
                                 Instruction::CALL,
                                 64,
                                 Instruction::MLOAD,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 3,
                                 Instruction::GAS,
                                 Instruction::CALL});
    ExecutionResult const result = machine.execute(code);
    ASSERT_TRUE(result.success());
    // From the bottom: the signature check, the range check, the flag of the first call, its
    // answer loaded as a word, and the flag of the failed call. The answer fills only the first
    // two bytes of the word at 64, hence the shift by 240.
    EXPECT_EQ(result.stack, (std::vector<u256>{1, 0x99, 1, u256(0x0102) << 240, 0}));

    // The hooks keep a record of what they were asked, in order, with arguments listed from the
    // top of the stack: 29 was pushed after 3 and comes first.
    auto const& verifications = machine.hooks().verifications;
    ASSERT_EQ(verifications.size(), 2u);
    EXPECT_EQ(verifications[0].instruction, Instruction::VERIFY_SIG_ECC);
    EXPECT_EQ(verifications[0].arguments, (std::vector<u256>{29, 3}));
    // The bytes at 29 to 31, the low end of the word 0x112233 stored at 0.
    EXPECT_EQ(verifications[0].data, (bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(verifications[1].instruction, Instruction::VERIFY_RANGE);
    EXPECT_EQ(verifications[1].arguments, (std::vector<u256>{9, 5}));
    auto const& calls = machine.hooks().precompileCalls;
    // The failed call is recorded like the successful one, and its input is empty because its area
    // had size zero.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].identity, 2);
    EXPECT_EQ(calls[0].input, (bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(calls[1].identity, 3);
    EXPECT_TRUE(calls[1].input.empty());
}

} // namespace
