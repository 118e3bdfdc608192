#include <libcore/UTF8.h>

#include <cstdint>

namespace
{

/// The continuation bytes a lead byte starts, or -1 for a byte that starts no sequence.
int continuationBytes(uint8_t _lead)
{
    if (_lead < 0x80)
        return 0;
    if (_lead >= 0xC0 && _lead <= 0xDF)
        return 1;
    if (_lead >= 0xE0 && _lead <= 0xEF)
        return 2;
    if (_lead >= 0xF0 && _lead <= 0xF7)
        return 3;
    return -1;
}

/// The lead bytes that rule out overlong forms, surrogates and code points above U+10FFFF narrow the range
/// of the byte after them.
bool allowedSecondByte(uint8_t _lead, uint8_t _second)
{
    switch (_lead)
    {
    case 0xC0:
    case 0xC1:
    case 0xF5:
    case 0xF6:
    case 0xF7:
        return false;
    case 0xE0:
        return _second >= 0xA0;
    case 0xED:
        return _second < 0xA0;
    case 0xF0:
        return _second >= 0x90;
    case 0xF4:
        return _second < 0x90;
    default:
        return true;
    }
}

} // namespace

bool dev::validateUTF8(std::string const& _input, size_t& _invalidPosition)
{
    for (size_t i = 0; i < _input.size(); ++i)
    {
        uint8_t const lead = static_cast<uint8_t>(_input[i]);
        int const count = continuationBytes(lead);
        if (count == 0)
            continue;
        if (count < 0 || i + static_cast<size_t>(count) >= _input.size())
        {
            _invalidPosition = i;
            return false;
        }
        for (size_t k = 1; k <= static_cast<size_t>(count); ++k)
        {
            uint8_t const next = static_cast<uint8_t>(_input[i + k]);
            if ((next & 0xC0) != 0x80 || (k == 1 && !allowedSecondByte(lead, next)))
            {
                _invalidPosition = i + k;
                return false;
            }
        }
        i += static_cast<size_t>(count);
    }
    return true;
}

bool dev::validateUTF8(std::string const& _input)
{
    size_t ignored;
    return validateUTF8(_input, ignored);
}
