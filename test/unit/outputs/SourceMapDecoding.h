// Reading compiled bytecode the way a consumer of source maps does: instruction by instruction.
#pragma once

#include <libcore/Common.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dev::corvel::test
{

/// The offset of every instruction in the code bytes before @a _end, each push with its immediate bytes; fails
/// unless the last instruction ends exactly at @a _end.
inline std::vector<size_t> instructionOffsets(bytes const& _code, size_t _end)
{
    std::vector<size_t> offsets;
    size_t position = 0;
    while (position < _end)
    {
        offsets.push_back(position);
        uint8_t const opcode = _code[position];
        bool const isPush = 0x60 <= opcode && opcode <= 0x7f;
        position += 1 + (isPush ? opcode - 0x5f : 0);
    }
    EXPECT_EQ(position, _end);
    return offsets;
}

/// Where the instructions of a runtime code end: they are followed by a zero byte and the metadata tail, whose
/// last two bytes give the length of the rest of it.
inline size_t runtimeCodeEnd(bytes const& _runtime)
{
    size_t const tail = 2 + (size_t(_runtime[_runtime.size() - 2]) << 8 | _runtime.back());
    return _runtime.size() - tail - 1;
}

} // namespace dev::corvel::test
