#include <libcore/Keccak256.h>

#include <array>
#include <bit>
#include <utility>

namespace
{

constexpr size_t c_lanes = 25;
constexpr size_t c_stateBytes = 8 * c_lanes;
constexpr size_t c_rounds = 24;
constexpr size_t c_keccak256Rate = 136;
constexpr uint8_t c_keccakDomain = 0x01;

/// The round constants, taken from the degree-8 linear feedback shift register (x^8 + x^6 + x^5 + x^4 + 1)
/// that defines them: round i sets bit 2^j - 1 from the register's output number 7i + j.
constexpr std::array<uint64_t, c_rounds> makeRoundConstants()
{
    std::array<uint64_t, c_rounds> constants{};
    uint8_t lfsr = 1;
    for (size_t round = 0; round < c_rounds; ++round)
        for (unsigned j = 0; j < 7; ++j)
        {
            if (lfsr & 1)
                constants[round] |= uint64_t(1) << ((1u << j) - 1);
            lfsr = static_cast<uint8_t>((lfsr << 1) ^ ((lfsr & 0x80) ? 0x71 : 0));
        }
    return constants;
}

/// Rotation offsets by lane index x + 5y: lane (1, 0) starts a walk (x, y) -> (y, 2x + 3y) whose t-th step
/// rotates by (t + 1)(t + 2) / 2.
constexpr std::array<unsigned, c_lanes> makeRotations()
{
    std::array<unsigned, c_lanes> rotations{};
    unsigned x = 1;
    unsigned y = 0;
    for (unsigned t = 0; t < 24; ++t)
    {
        rotations[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
        unsigned const nextY = (2 * x + 3 * y) % 5;
        x = y;
        y = nextY;
    }
    return rotations;
}

constexpr auto c_roundConstants = makeRoundConstants();
constexpr auto c_rotations = makeRotations();

using State = std::array<uint64_t, c_lanes>;

/// Calls @a _body with std::integral_constant<size_t, 0>, ..., <N - 1>, so that every lane index and rotation in the
/// permutation is a constant and the compiler can keep the lanes in registers.
template<size_t N, typename Body>
void unrolled(Body&& _body)
{
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (_body(std::integral_constant<size_t, I>{}), ...);
    }
    (std::make_index_sequence<N>{});
}

void permute(State& _a)
{
    for (uint64_t roundConstant : c_roundConstants)
    {
        uint64_t c[5];
        unrolled<5>([&](auto x) { c[x] = _a[x] ^ _a[x + 5] ^ _a[x + 10] ^ _a[x + 15] ^ _a[x + 20]; });
        unrolled<5>(
            [&](auto x)
            {
                uint64_t const d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
                unrolled<5>([&](auto y) { _a[x + 5 * y] ^= d; });
            });
        // Rho and pi: lane (x, y) moves to (y, 2x + 3y).
        State b;
        unrolled<c_lanes>(
            [&](auto i)
            {
                constexpr size_t x = decltype(i)::value % 5;
                constexpr size_t y = decltype(i)::value / 5;
                b[y + 5 * ((2 * x + 3 * y) % 5)] = std::rotl(_a[i], static_cast<int>(c_rotations[i]));
            });
        unrolled<c_lanes>(
            [&](auto i)
            {
                constexpr size_t x = decltype(i)::value % 5;
                constexpr size_t row = decltype(i)::value - x;
                _a[i] = b[i] ^ (~b[(x + 1) % 5 + row] & b[(x + 2) % 5 + row]);
            });
        _a[0] ^= roundConstant;
    }
}

/// Lanes are little-endian.
void xorByte(State& _state, size_t _position, uint8_t _value)
{
    _state[_position / 8] ^= uint64_t(_value) << (8 * (_position % 8));
}

uint8_t stateByte(State const& _state, size_t _position)
{
    return static_cast<uint8_t>(_state[_position / 8] >> (8 * (_position % 8)));
}

void absorbBlock(State& _state, uint8_t const* _in, size_t _rate)
{
    size_t i = 0;
    for (; i + 8 <= _rate; i += 8)
    {
        uint64_t lane = 0;
        for (size_t k = 0; k < 8; ++k)
            lane |= uint64_t(_in[i + k]) << (8 * k);
        _state[i / 8] ^= lane;
    }
    for (; i < _rate; ++i)
        xorByte(_state, i, _in[i]);
}

} // namespace

int dev::keccak::hash(uint8_t* _out, size_t _outLength, uint8_t const* _in, size_t _inLength, size_t _rate, uint8_t _domain)
{
    // A rate of zero would never consume input.
    if (!_out || (!_in && _inLength) || _rate == 0 || _rate >= c_stateBytes)
        return -1;
    State state{};
    for (; _inLength >= _rate; _in += _rate, _inLength -= _rate)
    {
        absorbBlock(state, _in, _rate);
        permute(state);
    }
    xorByte(state, _inLength, _domain);
    xorByte(state, _rate - 1, 0x80);
    for (size_t i = 0; i < _inLength; ++i)
        xorByte(state, i, _in[i]);
    permute(state);
    for (; _outLength >= _rate; _out += _rate, _outLength -= _rate)
    {
        for (size_t i = 0; i < _rate; ++i)
            _out[i] = stateByte(state, i);
        permute(state);
    }
    for (size_t i = 0; i < _outLength; ++i)
        _out[i] = stateByte(state, i);
    // Volatile, so that the clearing is not dropped as a dead store.
    volatile uint64_t* lanes = state.data();
    for (size_t i = 0; i < c_lanes; ++i)
        lanes[i] = 0;
    return 0;
}

int dev::keccak::keccak256(uint8_t* _out, size_t _outLength, uint8_t const* _in, size_t _inLength)
{
    if (_outLength > 32)
        return -1;
    return hash(_out, _outLength, _in, _inLength, c_keccak256Rate, c_keccakDomain);
}

dev::h256 dev::keccak256(bytesConstRef _input)
{
    h256 ret;
    keccak::keccak256(ret.data(), 32, _input.data(), _input.size());
    return ret;
}

bool dev::keccak256(bytesConstRef _input, bytesRef _output)
{
    if (_output.size() != 32)
        return false;
    keccak::keccak256(_output.data(), 32, _input.data(), _input.size());
    return true;
}
