#include <libcore/StringUtils.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace
{

/// Three rows of the optimal string alignment table, indexed by row modulo 3. Only the cells within `_band` of
/// the diagonal are computed; the others read as `_band + 1`, which is enough to tell whether the distance is
/// at most `_band`, since no alignment that leaves the band costs less than that. Returns the distance when it
/// is at most `_band`, else a larger number.
size_t bandedDistance(std::string const& _a, std::string const& _b, size_t _band)
{
    size_t const m = _a.size();
    size_t const n = _b.size();
    size_t const outside = _band == std::numeric_limits<size_t>::max() ? _band : _band + 1;
    std::array<std::vector<size_t>, 3> rows;
    for (auto& row : rows)
        row.assign(n + 1, outside);
    for (size_t j = 0; j <= std::min(n, _band); ++j)
        rows[0][j] = j;
    for (size_t i = 1; i <= m; ++i)
    {
        auto& row = rows[i % 3];
        auto const& previous = rows[(i + 2) % 3];
        auto const& beforePrevious = rows[(i + 1) % 3];
        size_t const low = i > _band ? i - _band : 1;
        size_t const high = std::min(n, i + std::min(_band, n));
        if (i > _band && i - _band > n)
            return outside;
        // The cells beside the band may hold values of the row three back.
        row[low - 1] = low == 1 ? std::min(i, outside) : outside;
        if (high < n)
            row[high + 1] = outside;
        for (size_t j = low; j <= high; ++j)
        {
            size_t cost = std::min(previous[j], row[j - 1]) + 1;
            cost = std::min(cost, previous[j - 1] + (_a[i - 1] == _b[j - 1] ? 0 : 1));
            if (i >= 2 && j >= 2 && _a[i - 1] == _b[j - 2] && _a[i - 2] == _b[j - 1])
                cost = std::min(cost, beforePrevious[j - 2] + 1);
            row[j] = std::min(cost, outside);
        }
    }
    return rows[m % 3][n];
}

} // namespace

size_t dev::stringDistance(std::string const& _a, std::string const& _b)
{
    return bandedDistance(_a, _b, std::max(_a.size(), _b.size()));
}

bool dev::stringWithinDistance(std::string const& _a, std::string const& _b, size_t _maxDistance)
{
    if (_a == _b)
        return true;
    size_t const lengthDifference = _a.size() > _b.size() ? _a.size() - _b.size() : _b.size() - _a.size();
    if (lengthDifference > _maxDistance)
        return false;
    size_t const distance = bandedDistance(_a, _b, _maxDistance);
    return distance <= _maxDistance && distance < _a.size() && distance < _b.size();
}

std::string dev::quotedAlternativesList(std::vector<std::string> const& _suggestions)
{
    std::string ret;
    for (size_t i = 0; i < _suggestions.size(); ++i)
    {
        if (i > 0)
            ret += i + 1 == _suggestions.size() ? " or " : ", ";
        ret += "\"" + _suggestions[i] + "\"";
    }
    return ret;
}
