#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dev::corvel
{

/// A revision of the Orvix machine. Newer revisions add instructions and change gas prices; the revisions are
/// totally ordered, so "available from revision R on" is a comparison.
class OrvixVersion
{
public:
    enum class Version : int32_t
    {
        marnwick = 0,
        pelvaRidge = 1,
        lornaFell = 2,
        quevarium = 3,
        draventhal = 4
    };

    constexpr OrvixVersion() = default;
    constexpr OrvixVersion(Version _version)
        : m_version(_version)
    {
    }

    static constexpr OrvixVersion marnwick() { return Version::marnwick; }
    static constexpr OrvixVersion pelvaRidge() { return Version::pelvaRidge; }
    static constexpr OrvixVersion lornaFell() { return Version::lornaFell; }
    static constexpr OrvixVersion quevarium() { return Version::quevarium; }
    static constexpr OrvixVersion draventhal() { return Version::draventhal; }

    /// The revision whose name is exactly `_name`; no case folding, trimming or aliases.
    static std::optional<OrvixVersion> fromString(std::string_view _name);

    /// "INVALID" for a number that names no revision.
    std::string name() const;

    constexpr bool supportsReturndata() const { return *this >= quevarium(); }
    constexpr bool hasStaticCall() const { return *this >= quevarium(); }
    constexpr bool hasBitwiseShifting() const { return *this >= draventhal(); }
    constexpr bool canOverchargeGasForCall() const { return *this >= pelvaRidge(); }

    constexpr bool operator==(OrvixVersion const&) const = default;
    constexpr std::strong_ordering operator<=>(OrvixVersion const&) const = default;

private:
    Version m_version = Version::quevarium;
};

} // namespace dev::corvel
