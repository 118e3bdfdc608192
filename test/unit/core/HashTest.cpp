#include <libcore/HivelHash.h>
#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

using namespace dev;

namespace
{

/// Bytes i % 251, so that no block repeats another.
std::string pattern(size_t _length)
{
    std::string ret(_length, 0);
    for (size_t i = 0; i < _length; ++i)
        ret[i] = static_cast<char>(i % 251);
    return ret;
}

std::string littleEndian64(uint64_t _value)
{
    std::string ret(8, 0);
    for (size_t i = 0; i < 8; ++i)
        ret[i] = static_cast<char>(_value >> (8 * i));
    return ret;
}

std::string raw(h256 const& _hash)
{
    return asString(_hash.asBytes());
}

/// A node of the content tree, restated from its definition: the covered length, then the content.
std::string node(uint64_t _coveredLength, std::string const& _content)
{
    return raw(keccak256(littleEndian64(_coveredLength) + _content));
}

} // namespace

TEST(Keccak, PublishedVectors)
{
    struct Case
    {
        std::string input;
        std::string digest;
    };
    std::vector<Case> const cases{
        {"", "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
        {"abc", "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
        {"The quick brown fox jumps over the lazy dog", "4d741b6f1eb29cb2a9b9911c82f56fa8d73b04959d3d9d222895df6c0b28aa15"},
        {"The quick brown fox jumps over the lazy dog.", "578951e24efd62a3d63a86f7cd19aaa53c898fe287d2552133220370240b572d"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(keccak256(c.input).hex(), c.digest) << '"' << c.input << '"';
}

TEST(Keccak, BlockBoundaries)
{
    // Computed by a separate bit-level implementation of the permutation that reproduces the vectors above.
    struct Case
    {
        size_t length;
        std::string digest;
    };
    std::vector<Case> const cases{
        {135, "cbdfd9dee5faad3818d6b06f95a219fd290b0e1706f6a82e5a595b9ce9faca62"}, // both padding bits in one byte
        {136, "7ce759f1ab7f9ce437719970c26b0a66ff11fe3e38e17df89cf5d29c7d7f807e"}, // a full block, then padding only
        {137, "ac73d4fae68b8453f764007c1a20ce95994187861f0c3227a3a8e99a73a3b1db"},
        {271, "27eceb59ebc3dc8a04a5b135be641591a7278540e4556a2ba9f408194e666ec3"},
        {272, "8e2476e65823b24d96ebe239f2c1534cdf763e689e2410c3b1cb0c74e6177bfc"},
        {1000, "af692982e84a5a9688359025660a7857cd28ee7c8d867cfa1677baf2e6d1f63b"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(keccak256(pattern(c.length)).hex(), c.digest) << c.length << " bytes";
}

TEST(Keccak, OverloadsAndOutputChecks)
{
    std::string const text = pattern(137);
    h256 const expected = keccak256(text);
    EXPECT_EQ(keccak256(asBytes(text)), expected);
    EXPECT_EQ(keccak256(bytesConstRef(&text)), expected);

    bytes output(32, 0xee);
    EXPECT_TRUE(keccak256(bytesConstRef(&text), bytesRef(&output)));
    EXPECT_EQ(output, expected.asBytes());

    bytes shortOutput(31, 0xee);
    EXPECT_FALSE(keccak256(bytesConstRef(&text), bytesRef(&shortOutput)));
    EXPECT_EQ(shortOutput, bytes(31, 0xee));

    uint8_t out[33];
    uint8_t const in[1] = {0};
    EXPECT_EQ(keccak::keccak256(out, 33, in, 1), -1);
    EXPECT_EQ(keccak::hash(nullptr, 32, in, 1, 136, 0x01), -1);
    EXPECT_EQ(keccak::hash(out, 32, nullptr, 1, 136, 0x01), -1);
    EXPECT_EQ(keccak::hash(out, 32, nullptr, 0, 136, 0x01), 0);
    EXPECT_EQ(keccak::hash(out, 32, in, 1, 200, 0x01), -1);
    // A short output is the front of the full digest.
    EXPECT_EQ(keccak::keccak256(out, 4, in, 1), 0);
    EXPECT_EQ(bytes(out, out + 4), keccak256(bytes{0}).ref().cropped(0, 4).toBytes());
}

TEST(Keccak, SqueezesMoreThanOneBlock)
{
    // With a rate of 8 bytes, 20 output bytes take three squeezes; a longer output starts with the shorter one.
    uint8_t longOut[20];
    uint8_t shortOut[8];
    uint8_t const in[3] = {1, 2, 3};
    ASSERT_EQ(keccak::hash(longOut, 20, in, 3, 8, 0x01), 0);
    ASSERT_EQ(keccak::hash(shortOut, 8, in, 3, 8, 0x01), 0);
    EXPECT_EQ(bytes(longOut, longOut + 8), bytes(shortOut, shortOut + 8));
    EXPECT_NE(bytes(longOut, longOut + 8), bytes(longOut + 8, longOut + 16));
}

TEST(HivelHash, TreeBoundaries)
{
    EXPECT_EQ(raw(hivelHash("")), node(0, ""));
    EXPECT_EQ(raw(hivelHash("a")), node(1, "a"));

    std::string const leaf = pattern(4096);
    EXPECT_EQ(raw(hivelHash(leaf)), node(4096, leaf));

    std::string const twoLeaves = pattern(4097);
    EXPECT_EQ(raw(hivelHash(twoLeaves)), node(4097, node(4096, twoLeaves.substr(0, 4096)) + node(1, twoLeaves.substr(4096))));

    // 128 leaves under one root, then one byte more needs a second level.
    std::string const full = pattern(4096 * 128);
    std::string leaves;
    for (size_t i = 0; i < 128; ++i)
        leaves += node(4096, full.substr(4096 * i, 4096));
    EXPECT_EQ(raw(hivelHash(full)), node(full.size(), leaves));

    std::string const overFull = full + "x";
    EXPECT_EQ(raw(hivelHash(overFull)), node(overFull.size(), node(full.size(), leaves) + node(1, "x")));
}
