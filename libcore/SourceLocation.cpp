/*
 * Compares, orders and prints source ranges and shortens a diagnostic's list of further places,
 * with source names compared by their text and not by pointer, so that separate copies of one name
 * still match.
 */
#include <libcore/SourceLocation.h>

#include <ostream>
#include <tuple>

namespace dev
{

bool SourceLocation::contains(SourceLocation const& _other) const
{
    if (isEmpty() || _other.isEmpty())
        return false;
    if (bool(sourceName) != bool(_other.sourceName))
        return false;
    if (sourceName && *sourceName != *_other.sourceName)
        return false;
    // The ends may coincide: [3,9) contains [3,9) and [5,9), but not [5,10).
    return start <= _other.start && _other.end <= end;
}

bool SourceLocation::operator==(SourceLocation const& _other) const
{
    if (start != _other.start || end != _other.end)
        return false;
    if (!sourceName || !_other.sourceName)
        return !sourceName && !_other.sourceName;
    return *sourceName == *_other.sourceName;
}

bool SourceLocation::operator<(SourceLocation const& _other) const
{
    // At least one name is missing here, so the flags stand in for the names; false sorts before
    // true, and the offsets decide only when both are missing.
    if (!sourceName || !_other.sourceName)
        return std::make_tuple(bool(sourceName), start, end) < std::make_tuple(bool(_other.sourceName), _other.start, _other.end);
    return std::tie(*sourceName, start, end) < std::tie(*_other.sourceName, _other.start, _other.end);
}

std::ostream& operator<<(std::ostream& _out, SourceLocation const& _location)
{
    if (_location.isEmpty())
        return _out << "NO_LOCATION_SPECIFIED";
    if (_location.sourceName)
        _out << *_location.sourceName;
    return _out << "[" << _location.start << "," << _location.end << ")";
}

namespace corvel
{

void SecondarySourceLocation::limitSize(std::string& _message)
{
    if (infos.size() <= c_maxInfos)
        return;
    // The count has to be read before the resize: 40 places give "from 40 to the first 32".
    _message +=
        " Truncated from " + std::to_string(infos.size()) + " to the first " + std::to_string(c_maxInfos) + " occurrences.";
    infos.resize(c_maxInfos);
}

} // namespace corvel
} // namespace dev
