#include <libcore/CommonData.h>
#include <libcore/FixedHash.h>

#include <gtest/gtest.h>

#include <iomanip>
#include <limits>

using namespace dev;

TEST(CommonData, FromHex)
{
    struct Case
    {
        std::string text;
        bytes expected;
    };
    std::vector<Case> const cases{
        {"", {}},
        {"0x", {}},
        {"0", {0}},
        {"0xabc", {0x0a, 0xbc}},
        {"ABC", {0x0a, 0xbc}},
        {"0x0aBc", {0x0a, 0xbc}},
        {"ff00", {0xff, 0x00}},
        {"0X12", {}}, // upper-case X is no prefix but a bad digit
        {"abz", {}},  // fails after a byte was decoded
        {"z", {}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(fromHex(c.text), c.expected) << c.text;

    EXPECT_THROW(fromHex("abz", WhenError::ThrowOnError), BadHexCharacter);
    EXPECT_THROW(fromHex("0X12", WhenError::ThrowOnError), BadHexCharacter);
    EXPECT_EQ(fromHex("0x0102", WhenError::ThrowOnError), (bytes{1, 2}));
    EXPECT_EQ(fromHex('F'), 15);
    EXPECT_EQ(fromHex('g'), -1);
}

TEST(CommonData, ToHex)
{
    EXPECT_EQ(toHex(bytes{0x05, 0xab}), "05ab");
    EXPECT_EQ(toHex(bytes{0x05, 0xab}, 1, HexPrefix::AddPrefix), "0x5ab");
    EXPECT_EQ(toHex(bytes{0x15, 0x05}, 1), "1505");
    EXPECT_EQ(toHex(bytes{}), "");
    EXPECT_EQ(toHex(bytes{}, 2, HexPrefix::AddPrefix), "0x");
    EXPECT_EQ(toHex(std::string("\x01\xff", 2)), "01ff");
    EXPECT_EQ(toHex(u256(0x1234)), std::string(60, '0') + "1234");
    EXPECT_EQ(toHex(u256(1), HexPrefix::AddPrefix), "0x" + std::string(63, '0') + "1");
}

TEST(CommonData, NumberText)
{
    u256 const max = std::numeric_limits<u256>::max();
    struct Case
    {
        u256 value;
        std::string compactHex;
        std::string formatted;
    };
    std::vector<Case> const cases{
        {0, "0x0", "0"},
        {10, "0xA", "10"},
        {255, "0xFF", "255"},
        {256, "0x100", "256"},
        {0x1000000, "0x1000000", "16777216"},
        {0x1000001, "0x1000001", "0x01000001"},
        {0xabcdef12, "0xABCDEF12", "0xabcdef12"},
        {max, "0x" + std::string(64, 'F'), "0x" + std::string(64, 'f')},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(toCompactHexWithPrefix(c.value), c.compactHex) << c.value;
        EXPECT_EQ(formatNumber(c.value), c.formatted) << c.value;
        EXPECT_EQ(formatNumber(bigint(c.value)), c.formatted) << c.value;
    }
    EXPECT_EQ(formatNumber(bigint(-0x1000001)), "-0x01000001");
    EXPECT_EQ(formatNumber(bigint(-5)), "-5");
    EXPECT_EQ(formatNumber(bigint(1) << 264), "0x01" + std::string(66, '0'));
    EXPECT_EQ(toString(u256(1) << 100), "1267650600228229401496703205376");
}

TEST(CommonData, BigEndian)
{
    struct Case
    {
        u256 value;
        unsigned required;
        bytes compact;
    };
    std::vector<Case> const cases{
        {0, 0, {}},
        {1, 1, {1}},
        {255, 1, {0xff}},
        {256, 2, {1, 0}},
        {0x123456, 3, {0x12, 0x34, 0x56}},
        {u256(1) << 255, 32,
         []
         {
             bytes b(32, 0);
             b[0] = 0x80;
             return b;
         }()},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(bytesRequired(c.value), c.required) << c.value;
        EXPECT_EQ(bytesRequired(bigint(c.value)), c.required) << c.value;
        EXPECT_EQ(toCompactBigEndian(c.value), c.compact) << c.value;
        EXPECT_EQ(toCompactBigEndian(bigint(c.value)), c.compact) << c.value;
        EXPECT_EQ(fromBigEndian<u256>(c.compact), c.value) << c.value;
        bytes const full = toBigEndian(c.value);
        ASSERT_EQ(full.size(), 32u);
        EXPECT_EQ(fromBigEndian<u256>(full), c.value);
        EXPECT_EQ(bytes(full.end() - static_cast<ptrdiff_t>(c.required), full.end()), c.compact);
    }
    EXPECT_EQ(bytesRequired(uint32_t(0)), 0u);
    EXPECT_EQ(bytesRequired(uint32_t(0x1000000)), 4u);
    EXPECT_EQ(bytesRequired(uint64_t(0xff)), 1u);
    EXPECT_EQ(bytesRequired(std::numeric_limits<uint64_t>::max()), 8u);
    EXPECT_EQ(bytesRequired(bigint(1) << 256), 33u);
    EXPECT_THROW(bytesRequired(bigint(-2)), corvel::InternalCompilerError);

    EXPECT_EQ(toCompactBigEndian(u256(0), 1), bytes{0});
    EXPECT_EQ(toCompactBigEndian(u256(5), 3), (bytes{0, 0, 5}));
    EXPECT_EQ(toCompactBigEndian(uint64_t(0x0102), 0), (bytes{1, 2}));

    // A too small output keeps the low bytes; a wider input than the number keeps the low 256 bits.
    bytes two(2);
    toBigEndian(u256(0x123456), two);
    EXPECT_EQ(two, (bytes{0x34, 0x56}));
    toBigEndian(bigint(-2), two);
    EXPECT_EQ(two, (bytes{0xff, 0xfe}));
    toBigEndian(uint64_t(0xabcdef), two);
    EXPECT_EQ(two, (bytes{0xcd, 0xef}));
    bytes wide(33, 0);
    wide[0] = 0xff;
    wide[32] = 7;
    EXPECT_EQ(fromBigEndian<u256>(wide), 7);
    EXPECT_EQ(fromBigEndian<bigint>(wide), (bigint(0xff) << 256) + 7);
    EXPECT_EQ(fromBigEndian<uint32_t>(bytes{1, 2, 3, 4}), 0x01020304u);
}

TEST(CommonData, SignedConversions)
{
    u256 const max = std::numeric_limits<u256>::max();
    EXPECT_EQ(u2s(max), -1);
    EXPECT_EQ(u2s(u256(1) << 255), -(s256(1) << 255));
    EXPECT_EQ(u2s((u256(1) << 255) - 1), (s256(1) << 255) - 1);
    EXPECT_EQ(s2u(s256(-1)), max);
    EXPECT_EQ(s2u(-(s256(1) << 255)), u256(1) << 255);
    EXPECT_EQ(s2u(s256(1) << 255), u256(1) << 255);
    EXPECT_EQ(s2u(s256(42)), 42);
}

TEST(CommonData, Views)
{
    bytes const data{1, 2, 3, 4};
    bytesConstRef const view(&data);
    EXPECT_EQ(view.cropped(2).toBytes(), (bytes{3, 4}));
    EXPECT_EQ(view.cropped(4).size(), 0u);
    EXPECT_EQ(view.cropped(5).data(), nullptr);
    EXPECT_EQ(view.cropped(1, 3).toBytes(), (bytes{2, 3, 4}));
    EXPECT_EQ(view.cropped(2, 3).data(), nullptr); // not shortened
    EXPECT_EQ(bytesConstRef().cropped(0).size(), 0u);
    EXPECT_EQ(view[3], 4);
    EXPECT_THROW(view[4], corvel::InternalCompilerError);
    EXPECT_THROW(bytesConstRef()[0], corvel::InternalCompilerError);
    std::string const text = "hi";
    EXPECT_EQ(bytesConstRef(&text).toBytes(), (bytes{'h', 'i'}));
    EXPECT_EQ(asString(asBytes(text)), text);
}

TEST(CommonData, Collections)
{
    std::vector<int> a{1, 2};
    std::vector<int> const b{3};
    a += b;
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3}));
    a += a;
    EXPECT_EQ(a, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    a += std::vector<int>{4};
    EXPECT_EQ(a.back(), 4);
    EXPECT_EQ(b + b, (std::vector<int>{3, 3}));
    std::vector<int> c{5, 6};
    EXPECT_EQ(std::move(c) + std::move(c), (std::vector<int>{5, 6, 5, 6}));
    std::set<int> s{1};
    s += std::set<int>{1, 2};
    EXPECT_EQ(s, (std::set<int>{1, 2}));
    EXPECT_TRUE(contains(s, 2));
    EXPECT_FALSE(contains(b, 4));
    EXPECT_TRUE(contains(std::string("abc"), 'b'));
}

TEST(FixedHash, Construction)
{
    bytes twenty(20);
    for (size_t i = 0; i < 20; ++i)
        twenty[i] = static_cast<uint8_t>(i + 1);

    h256 const right(twenty, h256::RightAligned);
    EXPECT_EQ(right.hex(), std::string(24, '0') + toHex(twenty));
    h256 const left(twenty, h256::LeftAligned);
    EXPECT_EQ(left.hex(), toHex(twenty) + std::string(24, '0'));
    EXPECT_EQ(h256(twenty, h256::ZeroUnlessExact), h256());
    EXPECT_EQ(h256(twenty), h256());

    bytes forty(40, 0xaa);
    forty[39] = 0x01;
    EXPECT_EQ(h256(forty, h256::RightAligned)[31], 0x01);
    EXPECT_EQ(h256(forty, h256::LeftAligned)[31], 0xaa);

    EXPECT_EQ(h256("0x" + std::string(63, '0') + "2"), h256(u256(2)));
    EXPECT_EQ(h256("0x12", h256::HexText, h256::LeftAligned)[0], 0x12);
    EXPECT_THROW(h256(std::string(64, 'g')), BadHexCharacter);
    EXPECT_EQ(h256("abc", h256::RawBytes, h256::LeftAligned)[2], 'c');
    EXPECT_EQ(u256(h256(u256(0xabcdef))), 0xabcdef);

    h256 hash;
    for (unsigned i = 0; i < 32; ++i)
        hash[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(h32(hash).hex(), "00010203");
    EXPECT_EQ(h32(hash, h32::LeftAligned).hex(), "00010203");
    EXPECT_EQ(h32(hash, h32::RightAligned).hex(), "1c1d1e1f");
    EXPECT_EQ(uint32_t(h32(hash, h32::RightAligned)), 0x1c1d1e1fu);
}

TEST(FixedHash, FromHexDigits)
{
    std::string const digits = std::string(60, '0') + "aB0c";
    EXPECT_EQ(h256::fromHexDigits(digits), h256(u256(0xab0c)));
    EXPECT_EQ(h32::fromHexDigits("1c1D1e1f"), h32(bytes{0x1c, 0x1d, 0x1e, 0x1f}));
    // The text constructor skips a prefix and zeroes a decoding of the wrong length; these give nothing.
    for (std::string const& bad : {"0x" + digits, "0x" + digits.substr(2), "0x0x" + digits.substr(4), digits.substr(1),
                                   digits + "0", digits.substr(0, 63) + "g", digits.substr(0, 62) + " 1", std::string()})
        EXPECT_EQ(h256::fromHexDigits(bad), std::nullopt) << bad;
}

TEST(FixedHash, OrderAndBits)
{
    h256 small(u256(0xff));
    h256 large(u256(0x100));
    EXPECT_LT(small, large);
    EXPECT_FALSE(large < small);
    EXPECT_NE(small, large);

    EXPECT_EQ(h256().firstBitSet(), 256u);
    h256 one;
    one[0] = 0x01;
    EXPECT_EQ(one.firstBitSet(), 7u);
    EXPECT_EQ(h256(u256(1)).firstBitSet(), 255u);
    EXPECT_EQ(h256(u256(1) << 255).firstBitSet(), 0u);

    std::ostringstream out;
    out << std::hex << std::uppercase << 10 << ' ' << h256(u256(0xab)) << ' ' << 11;
    EXPECT_EQ(out.str(), "A " + std::string(62, '0') + "ab B");
    // A width meant for the next value stays for it.
    std::ostringstream padded;
    padded << std::setfill('*') << std::setw(3) << h256() << 7;
    EXPECT_EQ(padded.str(), std::string(64, '0') + "**7");
    EXPECT_EQ(toString(h256(u256(0xab))), std::string(62, '0') + "ab");
}
