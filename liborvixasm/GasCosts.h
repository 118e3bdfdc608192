/*
 * Gives gas prices as compile-time constants, and as small functions where the price depends on
 * the Orvix version. Each function compares with one version at which its price changes: that
 * version and those ordered after it get the new price, earlier ones the old. Everything is
 * inline, so many source files can include the header without duplicate definitions.
 */
#pragma once

#include <liborvixasm/OrvixVersion.h>

#include <cstdint>

/// The price list of the Orvix machine.
namespace dev::zol::GasCosts
{

inline constexpr uint32_t stackLimit = 1024;
inline constexpr uint32_t tier0Gas = 0;
inline constexpr uint32_t tier1Gas = 2;
inline constexpr uint32_t tier2Gas = 3;
inline constexpr uint32_t tier3Gas = 5;
inline constexpr uint32_t tier4Gas = 8;
inline constexpr uint32_t tier5Gas = 10;
inline constexpr uint32_t tier6Gas = 20;
/// The ExtCode tier is priced by `extCodeGas`, so this slot is unused.
inline constexpr uint32_t tier7Gas = 0;
inline constexpr uint32_t expGas = 10;
inline constexpr uint32_t keccak256Gas = 30;
inline constexpr uint32_t keccak256WordGas = 6;
inline constexpr uint32_t sstoreSetGas = 20000;
inline constexpr uint32_t sstoreResetGas = 5000;
inline constexpr uint32_t sstoreRefundGas = 15000;
inline constexpr uint32_t jumpdestGas = 1;
inline constexpr uint32_t logGas = 375;
inline constexpr uint32_t logDataGas = 8;
inline constexpr uint32_t logTopicGas = 375;
inline constexpr uint32_t createGas = 32000;
inline constexpr uint32_t callStipend = 2300;
inline constexpr uint32_t callValueTransferGas = 9000;
inline constexpr uint32_t callNewAccountGas = 25000;
inline constexpr uint32_t selfdestructRefundGas = 24000;
inline constexpr uint32_t memoryGas = 3;
inline constexpr uint32_t quadCoeffDiv = 512;
inline constexpr uint32_t createDataGas = 200;
inline constexpr uint32_t txGas = 21000;
inline constexpr uint32_t txCreateGas = 53000;
inline constexpr uint32_t txDataZeroGas = 4;
inline constexpr uint32_t txDataNonZeroGas = 68;
inline constexpr uint32_t copyGas = 3;

// The bound is inclusive: pelvaRidge itself already gives 700, a version ordered before it 40.
inline constexpr uint32_t callGas(corvel::OrvixVersion _version)
{
    return _version >= corvel::OrvixVersion::pelvaRidge() ? 700 : 40;
}
inline constexpr uint32_t extCodeGas(corvel::OrvixVersion _version)
{
    return _version >= corvel::OrvixVersion::pelvaRidge() ? 700 : 20;
}
inline constexpr uint32_t balanceGas(corvel::OrvixVersion _version)
{
    return _version >= corvel::OrvixVersion::pelvaRidge() ? 400 : 20;
}
inline constexpr uint32_t sloadGas(corvel::OrvixVersion _version)
{
    return _version >= corvel::OrvixVersion::pelvaRidge() ? 200 : 50;
}
// Zero before pelvaRidge, so a caller must not take a zero from here for a missing price.
inline constexpr uint32_t selfdestructGas(corvel::OrvixVersion _version)
{
    return _version >= corvel::OrvixVersion::pelvaRidge() ? 5000 : 0;
}
// The turning point is lornaFell, not pelvaRidge as in the five functions above, so this price
// changes independently of theirs.
inline constexpr uint32_t expByteGas(corvel::OrvixVersion _version)
{
    return _version >= corvel::OrvixVersion::lornaFell() ? 50 : 10;
}

} // namespace dev::zol::GasCosts
