/*
 * Prices assembly items one at a time against a symbolic state and moves that state on past each
 * priced item. estimateMax sends pushes and tags to a flat price and operations to operationGas,
 * which takes a fixed price where there is one and otherwise looks up operand classes on the
 * state's stack. Amounts are summed in a type that sticks at infinite, which also stands for a
 * needed operand that is not a known constant. Memory charges depend on m_largestMemoryAccess,
 * which carries over from item to item, so items must be fed in execution order. stateFreeGas
 * shares fixedPrice with operationGas, which keeps the two in agreement on fixed prices.
 */
#include <liborvixasm/gas/GasMeter.h>

#include <liborvixasm/Exceptions.h>
#include <liborvixasm/GasCosts.h>
#include <liborvixasm/SemanticInformation.h>

#include <libcore/Assertions.h>

#include <ostream>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

bigint const& maxU256()
{
    // Held as bigint because the intermediate 2^256 needs 257 bits and would not fit a u256.
    static bigint const value = (bigint(1) << 256) - 1;
    return value;
}

/// An exact amount, infinite when it does not fit 256 bits.
GasMeter::GasConsumption consumption(bigint const& _amount)
{
    // Must come before the conversion, which would otherwise cut the amount to its low 256 bits
    // and turn a huge cost into a small one.
    if (_amount > maxU256())
        return GasMeter::GasConsumption::infinite();
    return GasMeter::GasConsumption(u256(_amount));
}

/// The price of memory up to @a _end bytes.
bigint memoryCost(bigint const& _end)
{
    // Rounds up to whole words: an end of 32 gives 1 word, 33 gives 2 and 0 gives 0. With bigint
    // the square below cannot overflow.
    bigint const words = (_end + 31) / 32;
    return words * GasCosts::memoryGas + words * words / GasCosts::quadCoeffDiv;
}

// Both fixedPrice and the default case of operationGas ask this, so an instruction listed here
// gets no state-free price and an infinite estimate.
bool isVerification(Instruction _instruction)
{
    switch (_instruction)
    {
    case Instruction::VERIFY_SIG_ECC:
    case Instruction::VERIFY_SIG_RSA:
    case Instruction::VERIFY_COMMITMENT:
    case Instruction::VERIFY_BALANCE:
    case Instruction::VERIFY_RANGE:
        return true;
    default:
        return false;
    }
}

/// The price of @a _instruction when it is the same in every state and revision; nothing for the instructions that
/// operationGas prices case by case, from the state or the revision, and for those without a fixed price.
std::optional<unsigned> fixedPrice(Instruction _instruction)
{
    switch (_instruction)
    {
    // Every case of operationGas.
    case Instruction::SSTORE:
    case Instruction::SLOAD:
    case Instruction::RETURN:
    case Instruction::REVERT:
    case Instruction::MLOAD:
    case Instruction::MSTORE:
    case Instruction::MSTORE8:
    case Instruction::KECCAK256:
    case Instruction::CALLDATACOPY:
    case Instruction::CODECOPY:
    case Instruction::RETURNDATACOPY:
    case Instruction::EXTCODESIZE:
    case Instruction::EXTCODECOPY:
    case Instruction::BALANCE:
    case Instruction::LOG0:
    case Instruction::LOG1:
    case Instruction::LOG2:
    case Instruction::LOG3:
    case Instruction::LOG4:
    case Instruction::CALL:
    case Instruction::CALLCODE:
    case Instruction::DELEGATECALL:
    case Instruction::STATICCALL:
    case Instruction::CREATE:
    case Instruction::CREATE2:
    case Instruction::SELFDESTRUCT:
    case Instruction::EXP:
        return std::nullopt;
    // Answered before the tier lookup, as runGas prices it apart from its tier too.
    case Instruction::JUMPDEST:
        return GasMeter::runGas(_instruction);
    default:
        break;
    }
    // These tiers have no entry in runGas, which would raise for them; returning nothing keeps
    // stateFreeGas from throwing on such an item.
    switch (instructionInfo(_instruction).gasPriceTier)
    {
    case Tier::ExtCode:
    case Tier::Balance:
    case Tier::Special:
    case Tier::Invalid:
        return std::nullopt;
    default:
        break;
    }
    if (isVerification(_instruction))
        return std::nullopt;
    return GasMeter::runGas(_instruction);
}

} // namespace

// Infinite absorbs whatever is added to it, so a running total never becomes finite again.
// infinite() also resets the value to 0, which makes two infinite amounts compare as equal under
// operator<.
GasMeter::GasConsumption& GasMeter::GasConsumption::operator+=(GasConsumption const& _other)
{
    if (_other.isInfinite && !isInfinite)
        *this = infinite();
    if (isInfinite)
        return *this;
    // Unsigned 256-bit addition wraps exactly when the true sum does not fit, which is when it turns infinite.
    u256 const sum = value + _other.value;
    // For example, 2^256 - 1 plus 1 wraps to 0, which is below the old value.
    if (sum < value)
        return *this = infinite();
    value = sum;
    return *this;
}

std::ostream& dev::zol::operator<<(std::ostream& _out, GasMeter::GasConsumption const& _consumption)
{
    if (_consumption.isInfinite)
        return _out << "[???]";
    // std::dec stays set on the stream after this call.
    return _out << std::dec << _consumption.value;
}

unsigned GasMeter::runGas(Instruction _instruction)
{
    if (_instruction == Instruction::JUMPDEST)
        return GasCosts::jumpdestGas;
    InstructionInfo const& info = instructionInfo(_instruction);
    switch (info.gasPriceTier)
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
    default:
        break;
    }
    // Reached for the tiers without a flat price; the return after it only completes the function,
    // since the assertion raises.
    assertOrThrow(false, OptimizerException, "Invalid gas tier for instruction " + info.name);
    return 0;
}

// Tests the item kinds in the same order as estimateMax, so both give the same amount wherever
// this one returns a value.
std::optional<unsigned> GasMeter::stateFreeGas(AssemblyItem const& _item)
{
    if (SemanticInformation::isPushItem(_item))
        return runGas(Instruction::PUSH1);
    if (_item.type() == Tag)
        return runGas(Instruction::JUMPDEST);
    if (_item.type() != Operation)
        return std::nullopt;
    return fixedPrice(_item.instruction());
}

GasMeter::GasConsumption GasMeter::estimateMax(AssemblyItem const& _item, bool _includeExternalCosts)
{
    GasConsumption gas;
    if (SemanticInformation::isPushItem(_item))
        gas = runGas(Instruction::PUSH1);
    else if (_item.type() == Tag)
        gas = runGas(Instruction::JUMPDEST);
    else if (_item.type() == Operation)
        gas = operationGas(_item, _includeExternalCosts);
    else
        // An item of no known kind has no stack effect the state could follow.
        return GasConsumption::infinite();
    // Must follow the pricing: operationGas reads the operands from the stack as it is before the
    // item, and feeding the item changes that stack.
    m_state->feedItem(_item, false);
    return gas;
}

GasMeter::GasConsumption GasMeter::operationGas(AssemblyItem const& _item, bool _includeExternalCosts)
{
    ExpressionClasses& classes = m_state->expressionClasses();
    Instruction const instruction = _item.instruction();
    // Whatever has a fixed price is priced by it here too, so that no case below can be taken for state-free.
    if (std::optional<unsigned> const price = fixedPrice(instruction))
        return GasConsumption(*price);
    GasConsumption gas;
    switch (instruction)
    {
    case Instruction::SSTORE:
    {
        // Offset 0 is the top of the stack and negative offsets go down from it, here and in the
        // cases below.
        Id const slot = m_state->relativeStackElement(0);
        Id const value = m_state->relativeStackElement(-1);
        auto const& storage = m_state->storageContent();
        auto const known = storage.find(slot);
        // The reset price needs proof: either the new value is known to be zero, or the slot is
        // recorded with a content known to be nonzero. A slot missing from the recorded storage
        // counts as unknown and takes the set price.
        if (classes.knownZero(value) || (known != storage.end() && classes.knownNonZero(known->second)))
            gas = GasCosts::sstoreResetGas;
        else
            gas = GasCosts::sstoreSetGas;
        break;
    }
    case Instruction::SLOAD:
        gas = GasCosts::sloadGas(m_orvixVersion);
        break;
    case Instruction::RETURN:
    case Instruction::REVERT:
        gas = runGas(instruction);
        gas += memoryGas(0, -1);
        break;
    case Instruction::MLOAD:
    case Instruction::MSTORE:
    case Instruction::MSTORE8:
    {
        gas = runGas(instruction);
        unsigned const width = instruction == Instruction::MSTORE8 ? 1 : 32;
        // Both may create classes: the offset's first, so that the numbering does not depend on the compiler.
        Id const offset = m_state->relativeStackElement(0);
        // The width goes in as a constant class, so these instructions share the area computation
        // with those that take their size from the stack.
        gas += memoryGasOfArea(offset, classes.find(AssemblyItem(u256(width))));
        break;
    }
    case Instruction::KECCAK256:
        gas = GasCosts::keccak256Gas;
        gas += wordGas(GasCosts::keccak256WordGas, m_state->relativeStackElement(-1));
        gas += memoryGas(0, -1);
        break;
    case Instruction::CALLDATACOPY:
    case Instruction::CODECOPY:
    case Instruction::RETURNDATACOPY:
        gas = runGas(instruction);
        // The source offset at -1 plays no part in the price; the destination is at 0 and the size
        // at -2.
        gas += memoryGas(0, -2);
        gas += wordGas(GasCosts::copyGas, m_state->relativeStackElement(-2));
        break;
    case Instruction::EXTCODESIZE:
        gas = GasCosts::extCodeGas(m_orvixVersion);
        break;
    case Instruction::EXTCODECOPY:
        gas = GasCosts::extCodeGas(m_orvixVersion);
        // The account address is on top, so destination and size sit one place lower than in the
        // other copy instructions.
        gas += memoryGas(-1, -3);
        gas += wordGas(GasCosts::copyGas, m_state->relativeStackElement(-3));
        break;
    case Instruction::BALANCE:
        gas = GasCosts::balanceGas(m_orvixVersion);
        break;
    case Instruction::LOG0:
    case Instruction::LOG1:
    case Instruction::LOG2:
    case Instruction::LOG3:
    case Instruction::LOG4:
    {
        // Relies on the LOG opcodes being consecutive: LOG3 minus LOG0 gives 3 topics.
        unsigned const topics = unsigned(instruction) - unsigned(Instruction::LOG0);
        gas = GasCosts::logGas + GasCosts::logTopicGas * topics;
        gas += memoryGas(0, -1);
        // Data is charged per byte, not per word, so an unknown size leaves no finite amount.
        if (u256 const* size = classes.knownConstant(m_state->relativeStackElement(-1)))
            gas += consumption(bigint(GasCosts::logDataGas) * bigint(*size));
        else
            gas = GasConsumption::infinite();
        break;
    }
    case Instruction::CALL:
    case Instruction::CALLCODE:
    case Instruction::DELEGATECALL:
    case Instruction::STATICCALL:
    {
        // The callee's cost cannot be known here, so the operands are not looked at and the memory
        // mark stays where it was.
        if (_includeExternalCosts)
        {
            gas = GasConsumption::infinite();
            break;
        }
        gas = GasCosts::callGas(m_orvixVersion);
        // The gas handed to the callee counts in full as spent, hence an unknown amount makes the
        // total infinite.
        if (u256 const* callGas = classes.knownConstant(m_state->relativeStackElement(0)))
            gas += *callGas;
        else
            gas = GasConsumption::infinite();
        if (instruction == Instruction::CALL)
            gas += GasCosts::callNewAccountGas;
        bool const transfersValue = instruction == Instruction::CALL || instruction == Instruction::CALLCODE;
        // Charged unless the value is proven zero; an unknown value counts as a transfer.
        if (transfersValue && !classes.knownZero(m_state->relativeStackElement(-2)))
            gas += GasCosts::callValueTransferGas;
        // Shifts the memory operands past the value: CALL has its input area at -3 and -4 and its
        // output area at -5 and -6, while STATICCALL has them at -2, -3 and -4, -5.
        int const valueSize = transfersValue ? 1 : 0;
        // Stack: gas to [value] inOffset inSize outOffset outSize; the input area is charged first.
        gas += memoryGas(-2 - valueSize, -3 - valueSize);
        gas += memoryGas(-4 - valueSize, -5 - valueSize);
        break;
    }
    case Instruction::CREATE:
    case Instruction::CREATE2:
        if (_includeExternalCosts)
        {
            gas = GasConsumption::infinite();
            break;
        }
        gas = GasCosts::createGas;
        gas += memoryGas(-1, -2);
        break;
    case Instruction::SELFDESTRUCT:
        gas = GasCosts::selfdestructGas(m_orvixVersion);
        gas += GasCosts::callNewAccountGas;
        break;
    case Instruction::EXP:
    {
        gas = GasCosts::expGas;
        unsigned exponentBytes = 32;
        // Counts the bytes of the exponent: 255 has its top bit at 7 and gives 1, 256 has it at 8
        // and gives 2. Zero is split off because msb needs a set bit. An unknown exponent keeps
        // the full 32 bytes.
        if (u256 const* exponent = classes.knownConstant(m_state->relativeStackElement(-1)))
            exponentBytes = *exponent == 0 ? 0 : unsigned(boost::multiprecision::msb(*exponent)) / 8 + 1;
        gas += GasCosts::expByteGas(m_orvixVersion) * exponentBytes;
        break;
    }
    default:
        // The verification instructions have no fixed price.
        if (isVerification(instruction))
            gas = GasConsumption::infinite();
        else
            gas = runGas(instruction);
        break;
    }
    return gas;
}

GasMeter::GasConsumption GasMeter::wordGas(u256 const& _multiplier, Id _sizeClass)
{
    u256 const* size = m_state->expressionClasses().knownConstant(_sizeClass);
    if (!size)
        return GasConsumption::infinite();
    // Rounds up to whole words, so 33 bytes cost two multipliers and an empty area costs nothing.
    // The product is formed in bigint and checked for size afterwards.
    return consumption(bigint(_multiplier) * ((bigint(*size) + 31) / 32));
}

GasMeter::GasConsumption GasMeter::memoryGas(Id _position)
{
    u256 const* position = m_state->expressionClasses().knownConstant(_position);
    if (!position)
        return GasConsumption::infinite();
    return memoryGasUpTo(*position);
}

GasMeter::GasConsumption GasMeter::memoryGas(int _stackPosOffset, int _stackPosSize)
{
    Id const size = m_state->relativeStackElement(_stackPosSize);
    // An empty area touches no memory, so it is free even at an unknown or huge offset and leaves
    // the memory mark alone.
    if (m_state->expressionClasses().knownZero(size))
        return GasConsumption(0u);
    return memoryGasOfArea(m_state->relativeStackElement(_stackPosOffset), size);
}

GasMeter::GasConsumption GasMeter::memoryGasOfArea(Id _offset, Id _size)
{
    ExpressionClasses& classes = m_state->expressionClasses();
    // Looked up on both paths, although only the path without two constants uses it; since a
    // lookup may create a class, skipping it would change the numbering of later ones.
    Id const end = classes.find(AssemblyItem(Instruction::ADD), {_offset, _size});
    u256 const* offset = classes.knownConstant(_offset);
    u256 const* size = classes.knownConstant(_size);
    // The machine does not wrap the end of an area: one beyond 2^256 - 1 cannot be paid.
    if (offset && size)
        return memoryGasUpTo(bigint(*offset) + bigint(*size));
    return memoryGas(end);
}

// The one place that moves m_largestMemoryAccess, and only upwards, so a second access to the same
// area is free. This is why the output area of a call pays just for what exceeds its input area.
GasMeter::GasConsumption GasMeter::memoryGasUpTo(bigint const& _end)
{
    if (_end > maxU256())
        return GasConsumption::infinite();
    if (_end < bigint(m_largestMemoryAccess))
        return GasConsumption(0u);
    bigint const previous(m_largestMemoryAccess);
    m_largestMemoryAccess = u256(_end);
    // Charges the difference of two totals, so successive growths add up to the price of the final
    // size. The mark is kept in bytes: going from 33 to 64 costs nothing, as both are 2 words.
    return consumption(memoryCost(_end) - memoryCost(previous));
}
