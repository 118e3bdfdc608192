#include <liborvixasm/OrvixVersion.h>

#include <array>

namespace dev::corvel
{
namespace
{

/// Indexed by revision number.
constexpr std::array<char const*, 5> c_names{"marnwick", "pelvaRidge", "lornaFell", "quevarium", "draventhal"};

} // namespace

std::optional<OrvixVersion> OrvixVersion::fromString(std::string_view _name)
{
    for (size_t i = 0; i < c_names.size(); ++i)
        if (_name == c_names[i])
            return OrvixVersion(static_cast<Version>(i));
    return std::nullopt;
}

std::string OrvixVersion::name() const
{
    auto const number = static_cast<int32_t>(m_version);
    if (number < 0 || static_cast<size_t>(number) >= c_names.size())
        return "INVALID";
    return c_names[static_cast<size_t>(number)];
}

} // namespace dev::corvel
