/*
 * Describes the opcodes of the Orvix machine and decodes bytecode with that description. Single
 * opcodes come from a list of rows and the numbered ones from four families; buildTable merges
 * both into one table with an entry for each byte value. The lookups, the two public maps and the
 * PUSH, DUP, SWAP and LOG constructors rest on this data. eachInstruction uses the table to find
 * how many immediate bytes follow an opcode, and disassemble turns what it reports into text. The
 * table is built on first use and not changed afterwards.
 */
#include <liborvixasm/Instruction.h>

#include <libcore/Assertions.h>

#include <array>
#include <sstream>

namespace dev::corvel
{
namespace
{

/// An opcode outside the four numbered families; none of them has immediate bytes.
struct Row
{
    Instruction instruction;
    char const* name;
    int args;
    int ret;
    // Also set for reading memory, as with MLOAD and KECCAK256, but not for SLOAD or BALANCE, so
    // false does not mean that the result depends on the arguments alone.
    bool sideEffects;
    Tier tier;
};

// The order of the rows has no effect, as each is stored under its opcode. A repeated opcode
// raises no error: the later row replaces the earlier, and a family member replaces either.
constexpr std::array c_rows{
    Row{Instruction::STOP, "STOP", 0, 0, true, Tier::Zero},
    Row{Instruction::ADD, "ADD", 2, 1, false, Tier::VeryLow},
    Row{Instruction::MUL, "MUL", 2, 1, false, Tier::Low},
    Row{Instruction::SUB, "SUB", 2, 1, false, Tier::VeryLow},
    Row{Instruction::DIV, "DIV", 2, 1, false, Tier::Low},
    Row{Instruction::SDIV, "SDIV", 2, 1, false, Tier::Low},
    Row{Instruction::MOD, "MOD", 2, 1, false, Tier::Low},
    Row{Instruction::SMOD, "SMOD", 2, 1, false, Tier::Low},
    Row{Instruction::ADDMOD, "ADDMOD", 3, 1, false, Tier::Mid},
    Row{Instruction::MULMOD, "MULMOD", 3, 1, false, Tier::Mid},
    Row{Instruction::EXP, "EXP", 2, 1, false, Tier::Special},
    Row{Instruction::SIGNEXTEND, "SIGNEXTEND", 2, 1, false, Tier::Low},
    Row{Instruction::LT, "LT", 2, 1, false, Tier::VeryLow},
    Row{Instruction::GT, "GT", 2, 1, false, Tier::VeryLow},
    Row{Instruction::SLT, "SLT", 2, 1, false, Tier::VeryLow},
    Row{Instruction::SGT, "SGT", 2, 1, false, Tier::VeryLow},
    Row{Instruction::EQ, "EQ", 2, 1, false, Tier::VeryLow},
    Row{Instruction::ISZERO, "ISZERO", 1, 1, false, Tier::VeryLow},
    Row{Instruction::AND, "AND", 2, 1, false, Tier::VeryLow},
    Row{Instruction::OR, "OR", 2, 1, false, Tier::VeryLow},
    Row{Instruction::XOR, "XOR", 2, 1, false, Tier::VeryLow},
    Row{Instruction::NOT, "NOT", 1, 1, false, Tier::VeryLow},
    Row{Instruction::BYTE, "BYTE", 2, 1, false, Tier::VeryLow},
    Row{Instruction::SHL, "SHL", 2, 1, false, Tier::VeryLow},
    Row{Instruction::SHR, "SHR", 2, 1, false, Tier::VeryLow},
    Row{Instruction::SAR, "SAR", 2, 1, false, Tier::VeryLow},
    Row{Instruction::KECCAK256, "KECCAK256", 2, 1, true, Tier::Special},
    Row{Instruction::VERIFY_SIG_ECC, "VERIFY_SIG_ECC", 2, 1, true, Tier::Special},
    Row{Instruction::VERIFY_SIG_RSA, "VERIFY_SIG_RSA", 2, 1, true, Tier::Special},
    Row{Instruction::VERIFY_COMMITMENT, "VERIFY_COMMITMENT", 2, 1, true, Tier::Special},
    Row{Instruction::VERIFY_BALANCE, "VERIFY_BALANCE", 1, 1, true, Tier::Special},
    Row{Instruction::VERIFY_RANGE, "VERIFY_RANGE", 2, 1, true, Tier::Special},
    Row{Instruction::IDENTITY, "IDENTITY", 0, 1, false, Tier::Base},
    Row{Instruction::BALANCE, "BALANCE", 1, 1, false, Tier::Balance},
    Row{Instruction::ORIGIN, "ORIGIN", 0, 1, false, Tier::Base},
    Row{Instruction::CALLER, "CALLER", 0, 1, false, Tier::Base},
    Row{Instruction::CALLVALUE, "CALLVALUE", 0, 1, false, Tier::Base},
    Row{Instruction::CALLDATALOAD, "CALLDATALOAD", 1, 1, false, Tier::VeryLow},
    Row{Instruction::CALLDATASIZE, "CALLDATASIZE", 0, 1, false, Tier::Base},
    Row{Instruction::CALLDATACOPY, "CALLDATACOPY", 3, 0, true, Tier::VeryLow},
    Row{Instruction::CODESIZE, "CODESIZE", 0, 1, false, Tier::Base},
    Row{Instruction::CODECOPY, "CODECOPY", 3, 0, true, Tier::VeryLow},
    Row{Instruction::GASPRICE, "GASPRICE", 0, 1, false, Tier::Base},
    Row{Instruction::EXTCODESIZE, "EXTCODESIZE", 1, 1, false, Tier::ExtCode},
    Row{Instruction::EXTCODECOPY, "EXTCODECOPY", 4, 0, true, Tier::ExtCode},
    Row{Instruction::RETURNDATASIZE, "RETURNDATASIZE", 0, 1, false, Tier::Base},
    Row{Instruction::RETURNDATACOPY, "RETURNDATACOPY", 3, 0, true, Tier::VeryLow},
    Row{Instruction::TXHASH, "TXHASH", 0, 1, false, Tier::Base},
    Row{Instruction::BLOCKHASH, "BLOCKHASH", 1, 1, false, Tier::Ext},
    Row{Instruction::COINBASE, "COINBASE", 0, 1, false, Tier::Base},
    Row{Instruction::TIMESTAMP, "TIMESTAMP", 0, 1, false, Tier::Base},
    Row{Instruction::NUMBER, "NUMBER", 0, 1, false, Tier::Base},
    Row{Instruction::DIFFICULTY, "DIFFICULTY", 0, 1, false, Tier::Base},
    Row{Instruction::GASLIMIT, "GASLIMIT", 0, 1, false, Tier::Base},
    Row{Instruction::POP, "POP", 1, 0, false, Tier::Base},
    Row{Instruction::MLOAD, "MLOAD", 1, 1, true, Tier::VeryLow},
    Row{Instruction::MSTORE, "MSTORE", 2, 0, true, Tier::VeryLow},
    Row{Instruction::MSTORE8, "MSTORE8", 2, 0, true, Tier::VeryLow},
    Row{Instruction::SLOAD, "SLOAD", 1, 1, false, Tier::Special},
    Row{Instruction::SSTORE, "SSTORE", 2, 0, true, Tier::Special},
    Row{Instruction::JUMP, "JUMP", 1, 0, true, Tier::Mid},
    Row{Instruction::JUMPI, "JUMPI", 2, 0, true, Tier::High},
    Row{Instruction::PC, "PC", 0, 1, false, Tier::Base},
    Row{Instruction::MSIZE, "MSIZE", 0, 1, false, Tier::Base},
    Row{Instruction::GAS, "GAS", 0, 1, false, Tier::Base},
    Row{Instruction::JUMPDEST, "JUMPDEST", 0, 0, true, Tier::Special},
    Row{Instruction::CREATE, "CREATE", 3, 1, true, Tier::Special},
    Row{Instruction::CALL, "CALL", 7, 1, true, Tier::Special},
    Row{Instruction::CALLCODE, "CALLCODE", 7, 1, true, Tier::Special},
    Row{Instruction::RETURN, "RETURN", 2, 0, true, Tier::Zero},
    Row{Instruction::DELEGATECALL, "DELEGATECALL", 6, 1, true, Tier::Special},
    Row{Instruction::STATICCALL, "STATICCALL", 6, 1, true, Tier::Special},
    Row{Instruction::CREATE2, "CREATE2", 4, 1, true, Tier::Special},
    Row{Instruction::REVERT, "REVERT", 2, 0, true, Tier::Zero},
    Row{Instruction::INVALID, "INVALID", 0, 0, true, Tier::Zero},
    Row{Instruction::SELFDESTRUCT, "SELFDESTRUCT", 1, 0, true, Tier::Special},
};

/// A numbered family: member n, from `first` to `last`, is opcode `opcode0 + n`; the counts that grow with n
/// are the base plus n. PUSHn has n immediate bytes.
struct Family
{
    char const* prefix;
    unsigned first;
    unsigned last;
    // The opcode that member 0 would have, even where the family starts at 1: PUSH1 is 0x5f + 1 =
    // 0x60.
    unsigned opcode0;
    bool immediates;
    int args;
    bool argsGrow;
    int ret;
    bool retGrow;
    bool sideEffects;
    Tier tier;
};

constexpr Family c_push{"PUSH", 1, 32, 0x5f, true, 0, false, 1, false, false, Tier::VeryLow};
// DUPn takes n values and puts back n + 1, so DUP2 has 2 and 3. The base 0x7f is itself the opcode
// of PUSH32, so a DUP0 let through would be a push.
constexpr Family c_dup{"DUP", 1, 16, 0x7f, false, 0, true, 1, true, false, Tier::VeryLow};
constexpr Family c_swap{"SWAP", 1, 16, 0x8f, false, 1, true, 1, true, false, Tier::VeryLow};
constexpr Family c_log{"LOG", 0, 4, 0xa0, false, 2, true, 0, false, true, Tier::Special};
constexpr std::array c_families{c_push, c_dup, c_swap, c_log};

struct Table
{
    std::array<InstructionInfo, 256> info;
    // The braces make all entries false at first; buildTable declares its Table without an
    // initialiser and sets only the assigned ones.
    std::array<bool, 256> valid{};
};

Table buildTable()
{
    Table table;
    // Each byte value gets a placeholder first, so that a lookup finds a usable entry for whatever
    // byte the code contains. An unassigned opcode keeps it, with no arguments, results or
    // immediate bytes.
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        table.info[opcode] = {"<INVALID_INSTRUCTION: " + std::to_string(opcode) + ">", 0, 0, 0, false, Tier::Invalid};
    auto set = [&](unsigned _opcode, InstructionInfo _info)
    {
        table.info[_opcode] = std::move(_info);
        table.valid[_opcode] = true;
    };
    for (Row const& row : c_rows)
        set(static_cast<uint8_t>(row.instruction), {row.name, 0, row.args, row.ret, row.sideEffects, row.tier});
    for (Family const& family : c_families)
        for (unsigned n = family.first; n <= family.last; ++n)
        {
            // For PUSH3 the count goes to the immediate bytes and args stays 0; for LOG3 it goes
            // to args, 2 + 3 = 5, and there are no immediate bytes.
            int const count = static_cast<int>(n);
            int const args = family.args + (family.argsGrow ? count : 0);
            int const ret = family.ret + (family.retGrow ? count : 0);
            set(family.opcode0 + n,
                {family.prefix + std::to_string(n), family.immediates ? count : 0, args, ret, family.sideEffects, family.tier});
        }
    return table;
}

Table const& table()
{
    // Built on the first call and once only, even with several threads. A plain global could still
    // be unset when an initialiser in another source file asks for an instruction.
    static Table const instance = buildTable();
    return instance;
}

std::map<Instruction, InstructionInfo> buildInfoMap()
{
    std::map<Instruction, InstructionInfo> result;
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        if (table().valid[opcode])
            result.emplace(static_cast<Instruction>(opcode), table().info[opcode]);
    return result;
}

std::map<std::string, Instruction> buildNameMap()
{
    std::map<std::string, Instruction> result;
    for (unsigned opcode = 0; opcode < 256; ++opcode)
        if (table().valid[opcode])
            result.emplace(table().info[opcode].name, static_cast<Instruction>(opcode));
    return result;
}

Instruction familyMember(Family const& _family, unsigned _number)
{
    // Both ends are allowed. Without this check a number out of range would yield an opcode of the
    // neighbouring family: DUP17 would be 0x7f + 17 = 0x90, which is SWAP1.
    if (_number < _family.first || _number > _family.last)
        CORVEL_THROW(InvalidOpcode() << errinfo_comment(std::string("Invalid ") + _family.prefix + " instruction requested (" +
                                                        std::to_string(_number) + ")."));
    return static_cast<Instruction>(_family.opcode0 + _number);
}

} // namespace

// Filled during static initialisation, so initialisers in other source files may run before these
// two maps exist, whereas instructionInfo builds its table on demand.
std::map<std::string, Instruction> const c_instructions = buildNameMap();
std::map<Instruction, InstructionInfo> const c_instructionInfo = buildInfoMap();

// An unknown opcode yields the placeholder, not an exception; isValidInstruction tells the two
// apart. The cast to one byte keeps the index within the 256 entries, and the reference stays good
// until the program ends.
InstructionInfo const& instructionInfo(Instruction _instruction)
{
    return table().info[static_cast<uint8_t>(_instruction)];
}

bool isValidInstruction(Instruction _instruction)
{
    // INVALID counts as valid, because it has a row of its own.
    return table().valid[static_cast<uint8_t>(_instruction)];
}

Instruction pushInstruction(unsigned _number)
{
    return familyMember(c_push, _number);
}

Instruction dupInstruction(unsigned _number)
{
    return familyMember(c_dup, _number);
}

Instruction swapInstruction(unsigned _number)
{
    return familyMember(c_swap, _number);
}

Instruction logInstruction(unsigned _number)
{
    return familyMember(c_log, _number);
}

// Reads from front to back and takes every byte outside an immediate for an opcode, so data stored
// after the code is decoded as instructions too. Unassigned bytes are reported as well, with value
// 0. Empty code makes no call.
void eachInstruction(bytes const& _code, std::function<void(Instruction, u256 const&)> const& _onInstruction)
{
    for (size_t position = 0; position < _code.size(); ++position)
    {
        auto const instruction = static_cast<Instruction>(_code[position]);
        u256 value = 0;
        for (int i = 0; i < instructionInfo(instruction).additional; ++i)
        {
            // Immediate bytes are big-endian: 61 12 34 is PUSH2 with 0x1234.
            value <<= 8;
            // Code may end inside an immediate. The missing bytes count as zeros on the right, so
            // 61 12 gives 0x1200, and position is then at the end or beyond it, which stops the
            // outer loop.
            if (++position < _code.size())
                value |= _code[position];
        }
        _onInstruction(instruction, value);
    }
}

std::string disassemble(bytes const& _code)
{
    std::stringstream result;
    eachInstruction(_code,
                    [&](Instruction _instruction, u256 const& _value)
                    {
                        if (!isValidInstruction(_instruction))
                            result << "0x" << std::hex << static_cast<unsigned>(_instruction) << std::dec << " ";
                        else
                        {
                            InstructionInfo const& info = instructionInfo(_instruction);
                            result << info.name << " ";
                            // The bytes 61 01 2a print as "PUSH2 0x12A ": leading zeros are lost,
                            // and the width shows only in the name. Base and letter case are reset
                            // because one stream serves the whole run.
                            if (info.additional)
                                result << "0x" << std::hex << std::uppercase << _value << std::nouppercase << std::dec << " ";
                        }
                    });
    return result.str();
}

} // namespace dev::corvel
