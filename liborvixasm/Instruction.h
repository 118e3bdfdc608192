#pragma once

#include <liborvixasm/Exceptions.h>

#include <libcore/Common.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace dev::corvel
{

/// The opcodes of the Orvix machine.
enum class Instruction : uint8_t
{
    STOP = 0x00,
    ADD,
    MUL,
    SUB,
    DIV,
    SDIV,
    MOD,
    SMOD,
    ADDMOD,
    MULMOD,
    EXP,
    SIGNEXTEND,

    LT = 0x10,
    GT,
    SLT,
    SGT,
    EQ,
    ISZERO,
    AND,
    OR,
    XOR,
    NOT,
    BYTE,
    SHL,
    SHR,
    SAR,

    KECCAK256 = 0x20,
    VERIFY_SIG_ECC,
    VERIFY_SIG_RSA,
    VERIFY_COMMITMENT,
    VERIFY_BALANCE,
    VERIFY_RANGE,

    IDENTITY = 0x30,
    BALANCE,
    ORIGIN,
    CALLER,
    CALLVALUE,
    CALLDATALOAD,
    CALLDATASIZE,
    CALLDATACOPY,
    CODESIZE,
    CODECOPY,
    GASPRICE,
    EXTCODESIZE,
    EXTCODECOPY,
    RETURNDATASIZE,
    RETURNDATACOPY,
    TXHASH,

    BLOCKHASH = 0x40,
    COINBASE,
    TIMESTAMP,
    NUMBER,
    DIFFICULTY,
    GASLIMIT,

    POP = 0x50,
    MLOAD,
    MSTORE,
    MSTORE8,
    SLOAD,
    SSTORE,
    JUMP,
    JUMPI,
    PC,
    MSIZE,
    GAS,
    JUMPDEST,

    PUSH1 = 0x60,
    PUSH2 = 0x61,
    PUSH3 = 0x62,
    PUSH4 = 0x63,
    PUSH5 = 0x64,
    PUSH6 = 0x65,
    PUSH7 = 0x66,
    PUSH8 = 0x67,
    PUSH9 = 0x68,
    PUSH10 = 0x69,
    PUSH11 = 0x6a,
    PUSH12 = 0x6b,
    PUSH13 = 0x6c,
    PUSH14 = 0x6d,
    PUSH15 = 0x6e,
    PUSH16 = 0x6f,
    PUSH17 = 0x70,
    PUSH18 = 0x71,
    PUSH19 = 0x72,
    PUSH20 = 0x73,
    PUSH21 = 0x74,
    PUSH22 = 0x75,
    PUSH23 = 0x76,
    PUSH24 = 0x77,
    PUSH25 = 0x78,
    PUSH26 = 0x79,
    PUSH27 = 0x7a,
    PUSH28 = 0x7b,
    PUSH29 = 0x7c,
    PUSH30 = 0x7d,
    PUSH31 = 0x7e,
    PUSH32 = 0x7f,
    DUP1 = 0x80,
    DUP2 = 0x81,
    DUP3 = 0x82,
    DUP4 = 0x83,
    DUP5 = 0x84,
    DUP6 = 0x85,
    DUP7 = 0x86,
    DUP8 = 0x87,
    DUP9 = 0x88,
    DUP10 = 0x89,
    DUP11 = 0x8a,
    DUP12 = 0x8b,
    DUP13 = 0x8c,
    DUP14 = 0x8d,
    DUP15 = 0x8e,
    DUP16 = 0x8f,
    SWAP1 = 0x90,
    SWAP2 = 0x91,
    SWAP3 = 0x92,
    SWAP4 = 0x93,
    SWAP5 = 0x94,
    SWAP6 = 0x95,
    SWAP7 = 0x96,
    SWAP8 = 0x97,
    SWAP9 = 0x98,
    SWAP10 = 0x99,
    SWAP11 = 0x9a,
    SWAP12 = 0x9b,
    SWAP13 = 0x9c,
    SWAP14 = 0x9d,
    SWAP15 = 0x9e,
    SWAP16 = 0x9f,
    LOG0 = 0xa0,
    LOG1 = 0xa1,
    LOG2 = 0xa2,
    LOG3 = 0xa3,
    LOG4 = 0xa4,
    CREATE = 0xf0,
    CALL,
    CALLCODE,
    RETURN,
    DELEGATECALL,
    STATICCALL = 0xfa,
    CREATE2,
    REVERT = 0xfd,
    INVALID,
    SELFDESTRUCT
};

/// The gas class of an opcode. What a tier costs is the gas meter's and the price list's business.
enum class Tier : unsigned
{
    Zero = 0,
    Base,
    VeryLow,
    Low,
    Mid,
    High,
    Ext,
    ExtCode,
    Balance,
    Special,
    Invalid
};

struct InstructionInfo
{
    std::string name;
    /// Immediate bytes after the opcode byte: n for PUSHn, else 0.
    int additional;
    int args;
    int ret;
    /// Effects beyond replacing the arguments by the results.
    bool sideEffects;
    Tier gasPriceTier;
};

/// The 145 opcodes by mnemonic, in byte order of the names.
extern std::map<std::string, Instruction> const c_instructions;
/// The records of the 145 opcodes, in opcode order.
extern std::map<Instruction, InstructionInfo> const c_instructionInfo;

/// The opcode's record; a byte without one gets a record named "<INVALID_INSTRUCTION: n>" of tier Invalid.
InstructionInfo const& instructionInfo(Instruction _instruction);
bool isValidInstruction(Instruction _instruction);

/// These raise InvalidOpcode for a count outside the family.
Instruction pushInstruction(unsigned _number);
Instruction dupInstruction(unsigned _number);
Instruction swapInstruction(unsigned _number);
Instruction logInstruction(unsigned _number);

/// Range tests on the byte value alone.
inline bool isPushInstruction(Instruction _instruction)
{
    return Instruction::PUSH1 <= _instruction && _instruction <= Instruction::PUSH32;
}
inline bool isDupInstruction(Instruction _instruction)
{
    return Instruction::DUP1 <= _instruction && _instruction <= Instruction::DUP16;
}
inline bool isSwapInstruction(Instruction _instruction)
{
    return Instruction::SWAP1 <= _instruction && _instruction <= Instruction::SWAP16;
}

/// Calls `_onInstruction` for each opcode of `_code` with its immediate value (0 when it has none). Immediate
/// bytes past the end count as zero bytes.
void eachInstruction(bytes const& _code, std::function<void(Instruction, u256 const&)> const& _onInstruction);

/// One line: each opcode's name, each immediate value as "0x" and upper-case digits, each byte without a
/// record as "0x" and lower-case digits, every token followed by a blank.
std::string disassemble(bytes const& _code);

} // namespace dev::corvel
