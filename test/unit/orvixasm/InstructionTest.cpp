/*
 * Pins the opcode table, the disassembler, the order of the revisions and the gas prices that
 * depend on them. Expected values sit in arrays that loops walk through, with the failing row
 * named by a trace or streamed text. The table is checked as full single records, then as a pair
 * of tables that must agree, then over all 256 byte values. The disassembly tests rely on the same
 * names, and the revision tests fix the order that the feature and price thresholds follow.
 */
#include "Helpers.h"

#include <liborvixasm/GasCosts.h>
#include <liborvixasm/Instruction.h>
#include <liborvixasm/OrvixVersion.h>

#include <array>

namespace dev::corvel
{
namespace
{

using test::commentOf;
using test::hexBytes;

TEST(InstructionTable, SpotChecks)
{
    struct Row
    {
        Instruction instruction;
        unsigned opcode;
        char const* name;
        // Count of immediate bytes that follow the opcode in the code: 1 for PUSH1, 32 for PUSH32,
        // 0 for the other rows.
        int additional;
        // Stack items the instruction needs, not the net change. DUP16 reaches 16 deep and leaves
        // 17, a net gain of one; SWAP16 needs 17 and leaves 17.
        int args;
        int ret;
        bool sideEffects;
        Tier tier;
    };
    std::array const rows{
        Row{Instruction::STOP, 0x00, "STOP", 0, 0, 0, true, Tier::Zero},
        Row{Instruction::ADDMOD, 0x08, "ADDMOD", 0, 3, 1, false, Tier::Mid},
        Row{Instruction::EXP, 0x0a, "EXP", 0, 2, 1, false, Tier::Special},
        Row{Instruction::SAR, 0x1d, "SAR", 0, 2, 1, false, Tier::VeryLow},
        Row{Instruction::KECCAK256, 0x20, "KECCAK256", 0, 2, 1, true, Tier::Special},
        Row{Instruction::VERIFY_BALANCE, 0x24, "VERIFY_BALANCE", 0, 1, 1, true, Tier::Special},
        Row{Instruction::VERIFY_RANGE, 0x25, "VERIFY_RANGE", 0, 2, 1, true, Tier::Special},
        Row{Instruction::IDENTITY, 0x30, "IDENTITY", 0, 0, 1, false, Tier::Base},
        Row{Instruction::BALANCE, 0x31, "BALANCE", 0, 1, 1, false, Tier::Balance},
        Row{Instruction::EXTCODECOPY, 0x3c, "EXTCODECOPY", 0, 4, 0, true, Tier::ExtCode},
        Row{Instruction::TXHASH, 0x3f, "TXHASH", 0, 0, 1, false, Tier::Base},
        Row{Instruction::BLOCKHASH, 0x40, "BLOCKHASH", 0, 1, 1, false, Tier::Ext},
        Row{Instruction::POP, 0x50, "POP", 0, 1, 0, false, Tier::Base},
        Row{Instruction::MLOAD, 0x51, "MLOAD", 0, 1, 1, true, Tier::VeryLow},
        Row{Instruction::SLOAD, 0x54, "SLOAD", 0, 1, 1, false, Tier::Special},
        Row{Instruction::JUMPI, 0x57, "JUMPI", 0, 2, 0, true, Tier::High},
        Row{Instruction::JUMPDEST, 0x5b, "JUMPDEST", 0, 0, 0, true, Tier::Special},
        Row{Instruction::PUSH1, 0x60, "PUSH1", 1, 0, 1, false, Tier::VeryLow},
        Row{Instruction::PUSH32, 0x7f, "PUSH32", 32, 0, 1, false, Tier::VeryLow},
        Row{Instruction::DUP1, 0x80, "DUP1", 0, 1, 2, false, Tier::VeryLow},
        Row{Instruction::DUP16, 0x8f, "DUP16", 0, 16, 17, false, Tier::VeryLow},
        Row{Instruction::SWAP1, 0x90, "SWAP1", 0, 2, 2, false, Tier::VeryLow},
        Row{Instruction::SWAP16, 0x9f, "SWAP16", 0, 17, 17, false, Tier::VeryLow},
        Row{Instruction::LOG0, 0xa0, "LOG0", 0, 2, 0, true, Tier::Special},
        Row{Instruction::LOG4, 0xa4, "LOG4", 0, 6, 0, true, Tier::Special},
        Row{Instruction::CALL, 0xf1, "CALL", 0, 7, 1, true, Tier::Special},
        Row{Instruction::DELEGATECALL, 0xf4, "DELEGATECALL", 0, 6, 1, true, Tier::Special},
        Row{Instruction::STATICCALL, 0xfa, "STATICCALL", 0, 6, 1, true, Tier::Special},
        Row{Instruction::CREATE2, 0xfb, "CREATE2", 0, 4, 1, true, Tier::Special},
        Row{Instruction::REVERT, 0xfd, "REVERT", 0, 2, 0, true, Tier::Zero},
        Row{Instruction::INVALID, 0xfe, "INVALID", 0, 0, 0, true, Tier::Zero},
        Row{Instruction::SELFDESTRUCT, 0xff, "SELFDESTRUCT", 0, 1, 0, true, Tier::Special},
    };
    for (Row const& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<unsigned>(row.instruction), row.opcode);
        EXPECT_TRUE(isValidInstruction(row.instruction));
        InstructionInfo const& info = instructionInfo(row.instruction);
        EXPECT_EQ(info.name, row.name);
        EXPECT_EQ(info.additional, row.additional);
        EXPECT_EQ(info.args, row.args);
        EXPECT_EQ(info.ret, row.ret);
        EXPECT_EQ(info.sideEffects, row.sideEffects);
        EXPECT_EQ(info.gasPriceTier, row.tier);
        // ASSERT ends the whole test here, since at() below would throw for a missing name.
        ASSERT_TRUE(c_instructions.count(row.name));
        EXPECT_EQ(c_instructions.at(row.name), row.instruction);
        EXPECT_EQ(c_instructionInfo.at(row.instruction).name, row.name);
    }
}

// Each record's name must map back to its own opcode, so no two opcodes can share a name. With
// equal sizes, that makes the two tables exact inverses.
TEST(InstructionTable, BothTablesHoldTheSame145OpcodesWithTheDocumentedTiers)
{
    ASSERT_EQ(c_instructions.size(), 145u);
    ASSERT_EQ(c_instructionInfo.size(), 145u);
    // One counter per tier, indexed by the enum's numeric value and zeroed by the braces. The
    // expected counts add up to 145, so a new opcode changes a count and both sizes, while a
    // change of tier alters two counts.
    std::array<unsigned, 11> perTier{};
    for (auto const& [instruction, info] : c_instructionInfo)
    {
        ASSERT_TRUE(c_instructions.count(info.name)) << info.name;
        EXPECT_EQ(c_instructions.at(info.name), instruction) << info.name;
        ++perTier[static_cast<unsigned>(info.gasPriceTier)];
    }
    // Zero, Base, VeryLow, Low, Mid, High, Ext, ExtCode, Balance, Special, Invalid.
    EXPECT_EQ(perTier, (std::array<unsigned, 11>{4, 18, 87, 6, 3, 1, 1, 2, 1, 22, 0}));
    EXPECT_FALSE(c_instructions.count("add"));
}

TEST(InstructionTable, ExactlyTheUndefinedBytesHaveNoRecord)
{
    // Inclusive ranges of first and last byte. Their lengths are 4, 2, 10, 10, 4, 75, 5 and 1,
    // which add up to 111, and 256 - 111 leaves the 145 defined opcodes.
    std::array<std::pair<unsigned, unsigned>, 8> const undefined{
        {{0x0c, 0x0f}, {0x1e, 0x1f}, {0x26, 0x2f}, {0x46, 0x4f}, {0x5c, 0x5f}, {0xa5, 0xef}, {0xf5, 0xf9}, {0xfc, 0xfc}}};
    unsigned undefinedCount = 0;
    for (unsigned opcode = 0; opcode < 256; ++opcode)
    {
        bool const isUndefined =
            std::any_of(undefined.begin(), undefined.end(),
                        [&](auto const& _range) { return _range.first <= opcode && opcode <= _range.second; });
        undefinedCount += isUndefined;
        auto const instruction = static_cast<Instruction>(opcode);
        EXPECT_EQ(isValidInstruction(instruction), !isUndefined) << opcode;
        if (isUndefined)
        {
            // An undefined byte still yields a record instead of an exception: no operands, no
            // side effects, the Invalid tier and a name made from the byte in decimal, so 0xb0
            // becomes 176.
            InstructionInfo const& info = instructionInfo(instruction);
            EXPECT_EQ(info.name, "<INVALID_INSTRUCTION: " + std::to_string(opcode) + ">");
            EXPECT_EQ(info.additional + info.args + info.ret, 0);
            EXPECT_FALSE(info.sideEffects);
            EXPECT_EQ(info.gasPriceTier, Tier::Invalid);
        }
    }
    EXPECT_EQ(undefinedCount, 111u);
    EXPECT_EQ(instructionInfo(static_cast<Instruction>(0xb0)).name, "<INVALID_INSTRUCTION: 176>");
}

// PUSH, DUP and SWAP count from 1 while LOG counts from 0. A number just outside a family throws
// instead of running into the neighbouring opcodes.
TEST(InstructionTable, FamilyConstructorsAndRangeTests)
{
    EXPECT_EQ(pushInstruction(1), Instruction::PUSH1);
    EXPECT_EQ(pushInstruction(32), Instruction::PUSH32);
    EXPECT_EQ(dupInstruction(16), Instruction::DUP16);
    EXPECT_EQ(swapInstruction(1), Instruction::SWAP1);
    EXPECT_EQ(logInstruction(0), Instruction::LOG0);
    EXPECT_EQ(logInstruction(4), Instruction::LOG4);

    // Unchecked offsets would give wrong but plausible bytes: DUP 17 would land on 0x90, which is
    // SWAP1, and SWAP 0 on 0x8f, which is DUP16.
    EXPECT_EQ(commentOf<InvalidOpcode>([] { pushInstruction(0); }), "Invalid PUSH instruction requested (0).");
    EXPECT_EQ(commentOf<InvalidOpcode>([] { pushInstruction(33); }), "Invalid PUSH instruction requested (33).");
    EXPECT_EQ(commentOf<InvalidOpcode>([] { dupInstruction(17); }), "Invalid DUP instruction requested (17).");
    EXPECT_EQ(commentOf<InvalidOpcode>([] { swapInstruction(0); }), "Invalid SWAP instruction requested (0).");
    EXPECT_EQ(commentOf<InvalidOpcode>([] { logInstruction(5); }), "Invalid LOG instruction requested (5).");
    EXPECT_STREQ(InvalidOpcode().what(), "InvalidOpcode");

    EXPECT_FALSE(isPushInstruction(static_cast<Instruction>(0x5f)));
    EXPECT_TRUE(isPushInstruction(Instruction::PUSH32));
    EXPECT_FALSE(isPushInstruction(Instruction::DUP1));
    EXPECT_TRUE(isDupInstruction(Instruction::DUP16));
    EXPECT_FALSE(isDupInstruction(Instruction::SWAP1));
    EXPECT_TRUE(isSwapInstruction(Instruction::SWAP16));
    EXPECT_FALSE(isSwapInstruction(Instruction::LOG0));
}

// Each instruction is followed by a space. Push values are upper-case hex without leading zeros;
// undefined bytes are lower-case and also unpadded, so 0x0c reads 0xc. An undefined byte takes no
// operand, and decoding resumes at the next byte. In 6080604052, the bytes 0x80 and 0x40 are
// operands and are not decoded as opcodes. Code that ends inside a push is filled with zero bytes
// on the right, so 61ff gives 0xFF00 and not 0xFF.
TEST(Disassembly, Listings)
{
    std::array<std::pair<char const*, char const*>, 9> const cases{{
        {"6080604052", "PUSH1 0x80 PUSH1 0x40 MSTORE "},
        {"60ab0c", "PUSH1 0xAB 0xc "},
        {"30", "IDENTITY "},
        {"60", "PUSH1 0x0 "},
        {"61ff", "PUSH2 0xFF00 "},
        {"7f0000000000000000000000000000000000000000000000000000000000000001", "PUSH32 0x1 "},
        {"7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff01",
         "PUSH32 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF ADD "},
        {"b0fc5b", "0xb0 0xfc JUMPDEST "},
        {"", ""},
    }};
    for (auto const& [code, listing] : cases)
        EXPECT_EQ(disassemble(hexBytes(code)), listing) << code;
}

TEST(Disassembly, EachInstructionJoinsPushesWithTheirValues)
{
    std::vector<std::pair<Instruction, u256>> seen;
    // 01 is ADD; 61 takes 01 02 as its value, so that inner 01 is not visited as a second ADD; fe
    // is INVALID; the last 61 has one byte left and gets 0xff00. Instructions without an operand
    // report the value 0.
    eachInstruction(hexBytes("01610102fe61ff"),
                    [&](Instruction _instruction, u256 const& _value) { seen.emplace_back(_instruction, _value); });
    std::vector<std::pair<Instruction, u256>> const expected{
        {Instruction::ADD, 0}, {Instruction::PUSH2, 0x0102}, {Instruction::INVALID, 0}, {Instruction::PUSH2, 0xff00}};
    EXPECT_EQ(seen, expected);
}

TEST(OrvixVersion, NamesAndOrder)
{
    std::array const all{OrvixVersion::marnwick(), OrvixVersion::pelvaRidge(), OrvixVersion::lornaFell(),
                         OrvixVersion::quevarium(), OrvixVersion::draventhal()};
    std::array<char const*, 5> const names{"marnwick", "pelvaRidge", "lornaFell", "quevarium", "draventhal"};
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i].name(), names[i]);
        EXPECT_EQ(OrvixVersion::fromString(names[i]), all[i]);
        if (i > 0)
        {
            EXPECT_LT(all[i - 1], all[i]);
            EXPECT_FALSE(all[i] <= all[i - 1]);
        }
    }
    // A default-constructed version is quevarium, so it has return data and static calls but not
    // the shifts that start with draventhal.
    OrvixVersion const standard;
    EXPECT_EQ(standard.name(), "quevarium");
    EXPECT_GE(standard, OrvixVersion::lornaFell());
    EXPECT_LT(standard, OrvixVersion::draventhal());

    // fromString wants an exact match: case and leading blanks count. INVALID is what name() gives
    // for an unknown value, yet it does not parse back to a version.
    for (char const* rejected : {"Quevarium", "", " quevarium", "INVALID"})
        EXPECT_FALSE(OrvixVersion::fromString(rejected).has_value()) << rejected;
    EXPECT_EQ(OrvixVersion(static_cast<OrvixVersion::Version>(7)).name(), "INVALID");
}

// Features only accumulate: once a column turns true, it stays true for the later revisions. The
// gas overcharge starts at pelvaRidge, return data and static calls at quevarium, and shifts at
// draventhal.
TEST(OrvixVersion, FeaturesByRevision)
{
    struct Row
    {
        OrvixVersion version;
        bool returndata;
        bool staticCall;
        bool shifts;
        bool overchargeGas;
    };
    std::array const rows{
        Row{OrvixVersion::marnwick(), false, false, false, false}, Row{OrvixVersion::pelvaRidge(), false, false, false, true},
        Row{OrvixVersion::lornaFell(), false, false, false, true}, Row{OrvixVersion::quevarium(), true, true, false, true},
        Row{OrvixVersion::draventhal(), true, true, true, true},
    };
    for (Row const& row : rows)
    {
        SCOPED_TRACE(row.version.name());
        EXPECT_EQ(row.version.supportsReturndata(), row.returndata);
        EXPECT_EQ(row.version.hasStaticCall(), row.staticCall);
        EXPECT_EQ(row.version.hasBitwiseShifting(), row.shifts);
        EXPECT_EQ(row.version.canOverchargeGasForCall(), row.overchargeGas);
    }
}

TEST(GasCosts, RevisionDependentPrices)
{
    using namespace zol::GasCosts;
    struct Row
    {
        char const* name;
        uint32_t (*price)(OrvixVersion);
        // Last revision with the old price; threshold is its direct successor, so the two checks
        // pin the exact step. For expByteGas that is 10 at pelvaRidge and 50 at lornaFell, one
        // revision later than the other five rows.
        OrvixVersion lastBefore;
        uint32_t before;
        OrvixVersion threshold;
        uint32_t from;
    };
    std::array const rows{
        Row{"callGas", callGas, OrvixVersion::marnwick(), 40, OrvixVersion::pelvaRidge(), 700},
        Row{"extCodeGas", extCodeGas, OrvixVersion::marnwick(), 20, OrvixVersion::pelvaRidge(), 700},
        Row{"balanceGas", balanceGas, OrvixVersion::marnwick(), 20, OrvixVersion::pelvaRidge(), 400},
        Row{"sloadGas", sloadGas, OrvixVersion::marnwick(), 50, OrvixVersion::pelvaRidge(), 200},
        Row{"selfdestructGas", selfdestructGas, OrvixVersion::marnwick(), 0, OrvixVersion::pelvaRidge(), 5000},
        Row{"expByteGas", expByteGas, OrvixVersion::pelvaRidge(), 10, OrvixVersion::lornaFell(), 50},
    };
    for (Row const& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.price(row.lastBefore), row.before);
        EXPECT_EQ(row.price(row.threshold), row.from);
        EXPECT_EQ(row.price(OrvixVersion::draventhal()), row.from);
    }
}

} // namespace
} // namespace dev::corvel
