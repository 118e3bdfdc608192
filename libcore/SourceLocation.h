#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dev
{

/// A range of a source text. Copies share the name; the offsets are -1 when unset.
struct SourceLocation
{
    SourceLocation() = default;
    SourceLocation(int32_t _start, int32_t _end, std::shared_ptr<std::string const> _sourceName)
        : start(_start)
        , end(_end)
        , sourceName(std::move(_sourceName))
    {
    }

    /// The name does not matter: a location without offsets points nowhere.
    bool isEmpty() const { return start == -1 && end == -1; }

    /// False when either is empty or when the names differ (a missing name differs from any present one).
    bool contains(SourceLocation const& _other) const;

    bool operator==(SourceLocation const& _other) const;
    bool operator!=(SourceLocation const& _other) const { return !(*this == _other); }
    /// Locations without a name come first; among named ones the name decides before the offsets.
    bool operator<(SourceLocation const& _other) const;

    int32_t start = -1;
    int32_t end = -1;
    std::shared_ptr<std::string const> sourceName;
};

/// "NO_LOCATION_SPECIFIED" for an empty location, else "name[start,end)"; a missing name prints as empty.
std::ostream& operator<<(std::ostream& _out, SourceLocation const& _location);

namespace corvel
{

/// Further places of a diagnostic, each with its own message, in the order they were added.
class SecondarySourceLocation
{
public:
    static constexpr size_t c_maxInfos = 32;

    SecondarySourceLocation& append(std::string const& _message, SourceLocation const& _location)
    {
        infos.emplace_back(_message, _location);
        return *this;
    }
    /// Keeps the first 32 places and says so at the end of `_message` when there were more.
    void limitSize(std::string& _message);

    std::vector<std::pair<std::string, SourceLocation>> infos;
};

} // namespace corvel
} // namespace dev
