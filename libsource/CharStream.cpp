#include <libsource/CharStream.h>

#include <libcore/Assertions.h>

#include <algorithm>

namespace dev::corvel
{

char CharStream::advanceAndGet(size_t _chars)
{
    if (isPastEndOfInput())
        return '\0';
    // Never beyond the end, so that the range of the final token stays inside the text.
    m_position = std::min(m_position + _chars, m_source.size());
    return get();
}

char CharStream::rollback(size_t _amount)
{
    internalAssert(m_position >= _amount, "");
    m_position -= _amount;
    return get();
}

std::vector<size_t> const& CharStream::lineStarts() const
{
    if (m_lineStarts.empty())
    {
        m_lineStarts.push_back(0);
        for (size_t i = 0; i < m_source.size(); ++i)
            if (m_source[i] == '\n')
                m_lineStarts.push_back(i + 1);
    }
    return m_lineStarts;
}

std::tuple<int, int> CharStream::translatePositionToLineColumn(int _position) const
{
    size_t const position = std::min(static_cast<size_t>(std::max(_position, 0)), m_source.size());
    std::vector<size_t> const& starts = lineStarts();
    // The last line start at or before the position; starts[0] is 0, so there always is one.
    size_t const line = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
    return {static_cast<int>(line), static_cast<int>(position - starts[line])};
}

std::string CharStream::lineAtPosition(int _position) const
{
    size_t const line = static_cast<size_t>(std::get<0>(translatePositionToLineColumn(_position)));
    size_t const lineStart = lineStarts()[line];
    size_t const lineEnd = m_source.find('\n', lineStart);
    return m_source.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
}

} // namespace dev::corvel
