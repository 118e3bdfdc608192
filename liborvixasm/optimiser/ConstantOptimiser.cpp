/*
 * Replaces large pushed constants with other code where the gas estimate is lower.
 * optimiseConstants counts equal pushes and prices each value of at least 0x100 in three ways:
 * pushed as it is, copied from data in the code, or computed by arithmetic. The winning routines
 * are collected by value, and replaceConstants then swaps them in during a single pass. The search
 * for arithmetic runs in the constructor of ComputeMethod, where findRepresentation calls itself
 * on ever smaller parts, and checked results go into a cache shared by the whole process.
 */
#include <liborvixasm/optimiser/ConstantOptimiser.h>

#include <liborvixasm/gas/GasMeter.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/Exceptions.h>
#include <liborvixasm/GasCosts.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <algorithm>
#include <tuple>

using namespace dev;
using namespace dev::corvel;
using namespace dev::zol;

namespace
{

/// The searches of the compute method, by constant and by every input of their prices (the revision enters only
/// through the price of an exponent byte): creation code, runtime code and clones ask for the same constants again.
using RoutineKey = std::tuple<u256, bool, size_t, size_t, uint32_t>;
// A hit skips the search and the check, so any new input that can change a price has to become
// part of the key.
std::map<RoutineKey, AssemblyItems>& computedRoutines()
{
    static std::map<RoutineKey, AssemblyItems> s_routines;
    return s_routines;
}

} // namespace

unsigned ConstantOptimisationMethod::optimiseConstants(bool _isCreation, size_t _runs, OrvixVersion _orvixVersion,
                                                       Assembly& _assembly, AssemblyItems& _items)
{
    // The count becomes the multiplicity in Params, which lets the prices depend on how often a
    // constant is pushed.
    std::map<AssemblyItem, size_t> pushes;
    for (auto const& item : _items)
        if (item.type() == Push)
            ++pushes[item];

    unsigned optimisations = 0;
    std::map<u256, AssemblyItems> pendingReplacements;
    for (auto const& [item, count] : pushes)
    {
        u256 const& value = item.data();
        if (value < 0x100)
            continue;
        Params const params{_isCreation, _runs, count, _orvixVersion};
        LiteralMethod const literal(params, value);
        CodeCopyMethod const codeCopy(params, value);
        ComputeMethod const compute(params, value);
        bigint const literalGas = literal.gasNeeded();
        bigint const copyGas = codeCopy.gasNeeded();
        bigint const computeGas = compute.gasNeeded();
        AssemblyItems replacement;
        // The literal wins every tie, and computing wins a tie with copying: prices of 100, 90 and
        // 90 for literal, copy and compute select compute.
        if (copyGas < literalGas && copyGas < computeGas)
            replacement = codeCopy.execute(_assembly);
        else if (computeGas < literalGas && computeGas <= copyGas)
            replacement = compute.execute(_assembly);
        else
            continue;
        // Counts distinct constants, not the pushes replaced.
        ++optimisations;
        pendingReplacements[value] = std::move(replacement);
    }
    if (!pendingReplacements.empty())
        replaceConstants(_items, pendingReplacements);
    return optimisations;
}

// Creation code is paid for as transaction data, here with each byte taken as nonzero, while
// runtime code pays the deposit price for each byte.
bigint ConstantOptimisationMethod::codeByteGas() const
{
    return m_params.isCreation ? GasCosts::txDataNonZeroGas : GasCosts::createDataGas;
}

bigint ConstantOptimisationMethod::dataGas(bytes const& _data) const
{
    if (!m_params.isCreation)
        return bigint(GasCosts::createDataGas) * dataSize();
    // Zero bytes are cheaper in transaction data, so 0x010000 costs one nonzero and two zero
    // bytes.
    bigint gas = 0;
    for (auto byte : _data)
        gas += byte ? GasCosts::txDataNonZeroGas : GasCosts::txDataZeroGas;
    return gas;
}

bigint ConstantOptimisationMethod::dataGas() const
{
    return dataGas(toCompactBigEndian(m_value, 1));
}

// Zero still counts as one byte, matching the minimum length that dataGas asks of
// toCompactBigEndian.
size_t ConstantOptimisationMethod::dataSize() const
{
    return std::max<size_t>(1, dev::bytesRequired(m_value));
}

bigint ConstantOptimisationMethod::simpleRunGas(AssemblyItems const& _items)
{
    bigint gas = 0;
    for (auto const& item : _items)
        if (item.type() == Push)
            gas += GasMeter::runGas(Instruction::PUSH1);
        else if (item.type() == Operation)
            gas += item.instruction() == Instruction::EXP ? GasCosts::expGas : GasMeter::runGas(item.instruction());
    return gas;
}

size_t ConstantOptimisationMethod::bytesRequired(AssemblyItems const& _items)
{
    return dev::zol::bytesRequired(_items, 3);
}

// Builds a new list in one pass, so pushes inside an inserted routine are never looked up
// themselves. Items without a replacement are moved over in their old order.
void ConstantOptimisationMethod::replaceConstants(AssemblyItems& _items, std::map<u256, AssemblyItems> const& _replacements)
{
    AssemblyItems replaced;
    replaced.reserve(_items.size());
    for (auto& item : _items)
    {
        if (item.type() == Push)
            if (auto const it = _replacements.find(item.data()); it != _replacements.end())
            {
                replaced.insert(replaced.end(), it->second.begin(), it->second.end());
                continue;
            }
        replaced.push_back(std::move(item));
    }
    _items = std::move(replaced);
}

// The repeated bytes are one for the opcode and then those of the value itself.
bigint LiteralMethod::gasNeeded() const
{
    return combineGas(simpleRunGas({AssemblyItem(Instruction::PUSH1)}), codeByteGas() + dataGas(), 0);
}

AssemblyItems const& CodeCopyMethod::copyRoutine()
{
    // Stack afterwards, top last: 0 | 0 0 | 0 m | 0 m 32 | 0 m 32 offset | 0 m 32 offset 0 | 0 m (word copied to 0) |
    // 0 m 0 | 0 m v | v m 0 | v (word 0 restored)
    static AssemblyItems const routine{
        AssemblyItem(u256(0)),
        AssemblyItem(Instruction::DUP1),
        AssemblyItem(Instruction::MLOAD),
        AssemblyItem(u256(32)),
        AssemblyItem(PushData, u256(1) << 16),
        AssemblyItem(Instruction::DUP4),
        AssemblyItem(Instruction::CODECOPY),
        AssemblyItem(Instruction::DUP2),
        AssemblyItem(Instruction::MLOAD),
        AssemblyItem(Instruction::SWAP2),
        AssemblyItem(Instruction::MSTORE),
    };
    return routine;
}

// Prices the routine with its placeholder offset, so comparing methods adds no data to the
// assembly.
bigint CodeCopyMethod::gasNeeded() const
{
    return combineGas(simpleRunGas(copyRoutine()) + GasCosts::copyGas, bigint(bytesRequired(copyRoutine())) * codeByteGas(),
                      dataGas(toBigEndian(m_value)));
}

AssemblyItems CodeCopyMethod::execute(Assembly& _assembly) const
{
    AssemblyItems routine = copyRoutine();
    // Index 4 is the PushData placeholder in copyRoutine, and has to follow it if the routine
    // changes. The data is the full 32-byte word, because CODECOPY fetches 32 bytes.
    routine[4] = _assembly.newData(toBigEndian(m_value));
    return routine;
}

ComputeMethod::ComputeMethod(Params const& _params, u256 const& _value)
    : ConstantOptimisationMethod(_params, _value)
{
    RoutineKey const key{_value, _params.isCreation, _params.runs, _params.multiplicity,
                         GasCosts::expByteGas(_params.orvixVersion)};
    auto& cache = computedRoutines();
    if (auto const known = cache.find(key); known != cache.end())
    {
        m_routine = known->second;
        return;
    }
    // Calls gasNeeded on the way, which works here because the base class has already set the
    // parameters. Only a routine that passes the check reaches the cache.
    m_routine = findRepresentation(m_value);
    assertOrThrow(checkRepresentation(m_value, m_routine), OptimizerException, "Invalid constant expression created.");
    cache.emplace(key, m_routine);
}

// Returns the cheapest routine found that leaves _value on the stack. The plain push is the
// starting candidate, so there is a result even when m_maxSteps is used up.
AssemblyItems ComputeMethod::findRepresentation(u256 const& _value)
{
    if (_value < 0x10000)
        return {AssemblyItem(_value)};
    // Cannot recurse back and forth, since the complement is taken only when it needs fewer bytes.
    // A word with all bits set becomes a push of 0 and NOT.
    if (dev::bytesRequired(u256(~_value)) < dev::bytesRequired(_value))
    {
        AssemblyItems routine = findRepresentation(~_value);
        routine.push_back(AssemblyItem(Instruction::NOT));
        return routine;
    }

    AssemblyItems best{AssemblyItem(_value)};
    bigint bestGas = gasNeeded(best);
    // Looks for _value = upperPart * 2**bits + lowerPart, with a small and possibly negative
    // lowerPart. For 2**64 - 1 the first split is at bit 64, which is clear above eight set bits.
    for (unsigned bits = 255; bits > 8 && m_maxSteps > 0; --bits)
    {
        // Split only where the bit differs from each of the eight bits below it.
        bool const top = boost::multiprecision::bit_test(_value, bits);
        bool isSplit = true;
        for (unsigned below = bits - 8; below < bits && isSplit; ++below)
            isSplit = boost::multiprecision::bit_test(_value, below) != top;
        if (!isSplit)
            continue;

        u256 const powerOfTwo = u256(1) << bits;
        u256 upperPart = _value >> bits;
        bigint lowerPart = bigint(_value & (powerOfTwo - 1));
        // Rounds up when the next multiple is nearer. For 2**64 - 1 at bit 64, upperPart goes from
        // 0 to 1 and lowerPart becomes -1, giving the routine 1, 64, 2, EXP, SUB.
        if (bigint(powerOfTwo) - lowerPart < lowerPart)
        {
            lowerPart -= bigint(powerOfTwo);
            ++upperPart;
        }
        if (upperPart == 0)
            continue;
        // Drops a remainder that is not clearly smaller than the power. 0x2ff0000 at bit 24 leaves
        // -0x10000, exactly the limit, and is skipped; bit 16 then splits it into 0x2ff with no
        // remainder.
        if (abs(lowerPart) >= bigint(powerOfTwo >> 8))
            continue;

        AssemblyItems newRoutine;
        // The lower part goes deepest because SUB subtracts the second element from the top one.
        if (lowerPart != 0)
            newRoutine = findRepresentation(u256(abs(lowerPart)));
        // EXP takes its base from the top, so the exponent is pushed before the 2.
        newRoutine.push_back(AssemblyItem(u256(bits)));
        newRoutine.push_back(AssemblyItem(u256(2)));
        newRoutine.push_back(AssemblyItem(Instruction::EXP));
        if (upperPart != 1)
        {
            AssemblyItems const upper = findRepresentation(upperPart);
            newRoutine.insert(newRoutine.end(), upper.begin(), upper.end());
            newRoutine.push_back(AssemblyItem(Instruction::MUL));
        }
        if (lowerPart > 0)
            newRoutine.push_back(AssemblyItem(Instruction::ADD));
        else if (lowerPart < 0)
            newRoutine.push_back(AssemblyItem(Instruction::SUB));

        // The recursive calls above spend from the same budget and may have brought it to zero
        // already.
        if (m_maxSteps > 0)
            --m_maxSteps;
        bigint const newGas = gasNeeded(newRoutine);
        if (newGas < bestGas)
        {
            bestGas = newGas;
            best = std::move(newRoutine);
        }
    }
    return best;
}

// Runs the routine on a small stack machine and accepts it only if _value is the single element
// left. Any item that findRepresentation does not produce makes it fail.
bool ComputeMethod::checkRepresentation(u256 const& _value, AssemblyItems const& _routine) const
{
    std::vector<u256> stack;
    for (auto const& item : _routine)
    {
        if (item.type() == Push)
        {
            stack.push_back(item.data());
            continue;
        }
        if (item.type() != Operation || stack.empty() || stack.size() < size_t(item.arguments()))
            return false;
        u256 const top = stack.back();
        switch (item.instruction())
        {
        case Instruction::ADD:
            stack[stack.size() - 2] = top + stack[stack.size() - 2];
            break;
        case Instruction::MUL:
            stack[stack.size() - 2] = top * stack[stack.size() - 2];
            break;
        case Instruction::SUB:
            stack[stack.size() - 2] = top - stack[stack.size() - 2];
            break;
        case Instruction::EXP:
            // Keeps the exponent within the range of bit positions before it is narrowed to
            // unsigned.
            if (stack[stack.size() - 2] > 255)
                return false;
            stack[stack.size() - 2] = boost::multiprecision::pow(top, unsigned(stack[stack.size() - 2]));
            break;
        case Instruction::NOT:
            stack.back() = ~top;
            break;
        default:
            return false;
        }
        // Two-operand instructions wrote their result below the top, so a deposit of -1 drops the
        // old top and exposes it. NOT has a deposit of 0 and works in place.
        stack.resize(size_t(int(stack.size()) + item.deposit()));
    }
    return stack.size() == 1 && stack.front() == _value;
}

bigint ComputeMethod::gasNeeded(AssemblyItems const& _routine) const
{
    auto const exps = std::count(_routine.begin(), _routine.end(), AssemblyItem(Instruction::EXP));
    return combineGas(simpleRunGas(_routine) + bigint(exps) * (GasCosts::expGas + GasCosts::expByteGas(m_params.orvixVersion)),
                      bigint(bytesRequired(_routine)) * codeByteGas(), 0);
}
