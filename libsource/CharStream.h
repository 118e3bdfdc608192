#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

namespace dev::corvel
{

/// A source text with a read position. Reading at or past the end gives NUL.
class CharStream
{
public:
    CharStream() = default;
    explicit CharStream(std::string _source)
        : m_source(std::move(_source))
    {
    }

    size_t position() const { return m_position; }
    bool isPastEndOfInput(size_t _charsForward = 0) const { return m_position + _charsForward >= m_source.size(); }
    char get(size_t _charsForward = 0) const
    {
        size_t const at = m_position + _charsForward;
        return at < m_source.size() ? m_source[at] : '\0';
    }
    char advanceAndGet(size_t _chars = 1);
    /// Moves back by `_amount`, which must not pass the start.
    char rollback(size_t _amount);
    void reset() { m_position = 0; }

    std::string const& source() const { return m_source; }

    /// The line that holds `_position`, without its line feed; an offset at a line feed gives the line it ends.
    std::string lineAtPosition(int _position) const;
    /// 0-based line and column of `_position`, clamped to the end of the text.
    std::tuple<int, int> translatePositionToLineColumn(int _position) const;

private:
    /// Offsets one past each line feed, built on first use so that every diagnostic does not recount the text.
    std::vector<size_t> const& lineStarts() const;

    std::string m_source;
    size_t m_position = 0;
    mutable std::vector<size_t> m_lineStarts;
};

} // namespace dev::corvel
