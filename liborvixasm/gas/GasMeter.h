#pragma once

#include <liborvixasm/optimiser/KnownState.h>

#include <liborvixasm/AssemblyItem.h>
#include <liborvixasm/Instruction.h>
#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>

namespace dev::zol
{

/// An upper bound of the gas of single items, from what the symbolic state knows before each item; the item is then
/// fed into the state, so a run of items gets a running bound. An unknown that matters gives infinite.
class GasMeter
{
public:
    /// A gas amount that saturates to infinite.
    struct GasConsumption
    {
        GasConsumption(unsigned _value = 0, bool _infinite = false)
            : value(_value)
            , isInfinite(_infinite)
        {
        }
        GasConsumption(u256 _value, bool _infinite = false)
            : value(std::move(_value))
            , isInfinite(_infinite)
        {
        }
        static GasConsumption infinite() { return GasConsumption(0u, true); }

        GasConsumption& operator+=(GasConsumption const& _other);
        bool operator<(GasConsumption const& _other) const
        {
            if (isInfinite != _other.isInfinite)
                return !isInfinite;
            return value < _other.value;
        }

        u256 value;
        bool isInfinite;
    };

    /// @a _largestMemoryAccess is the memory end position already paid for.
    GasMeter(std::shared_ptr<KnownState> _state, corvel::OrvixVersion _orvixVersion, u256 _largestMemoryAccess = 0)
        : m_state(std::move(_state))
        , m_orvixVersion(_orvixVersion)
        , m_largestMemoryAccess(std::move(_largestMemoryAccess))
    {
    }

    /// The bound of @a _item against the state before it; the item is then fed into the state.
    GasConsumption estimateMax(AssemblyItem const& _item, bool _includeExternalCosts = true);

    u256 const& largestMemoryAccess() const { return m_largestMemoryAccess; }

    /// The storage words and the memory words that the states of the gas estimation know at most (see
    /// KnownState::limitKnownWords): long runs of stores are estimated in time that grows with their length.
    static constexpr size_t c_maxKnownWords = 64;

    /// The base price of the instruction's tier; raises for a tier without a fixed price.
    static unsigned runGas(corvel::Instruction _instruction);
    /// The bound estimateMax gives @a _item whatever the state knows, with external costs included; nothing for an
    /// item whose price may depend on the state (storage, memory, sizes, exponents, calls) or that has no price.
    static std::optional<unsigned> stateFreeGas(AssemblyItem const& _item);

private:
    using Id = ExpressionClasses::Id;

    GasConsumption operationGas(AssemblyItem const& _item, bool _includeExternalCosts);

    /// @a _multiplier per 32-byte word of the size class.
    GasConsumption wordGas(u256 const& _multiplier, Id _sizeClass);
    /// The charge for touching memory up to the position class.
    GasConsumption memoryGas(Id _position);
    /// The charge for the memory area given by the operands at the two stack offsets.
    GasConsumption memoryGas(int _stackPosOffset, int _stackPosSize);
    /// The charge for the area of @a _size bytes at @a _offset; with both constant the end is exact, not wrapped.
    GasConsumption memoryGasOfArea(Id _offset, Id _size);
    /// The charge for touching memory up to @a _end bytes.
    GasConsumption memoryGasUpTo(bigint const& _end);

    std::shared_ptr<KnownState> m_state;
    corvel::OrvixVersion m_orvixVersion;
    u256 m_largestMemoryAccess;
};

std::ostream& operator<<(std::ostream& _out, GasMeter::GasConsumption const& _consumption);

} // namespace dev::zol
