// The generated coders run on the test machine: call data decoded and encoded again against bytes worked out by
// hand, malformed call data refused, and storage values encoded. Every case runs before and after the revision
// that brought shift instructions, since the shift routines differ there.
#include <test/unit/abi/ABIFixtures.h>

#include <test/machine/Machine.h>

#include <libcore/Keccak256.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;
using dev::test::Machine;
using dev::test::Outcome;

namespace
{

TypePointer uint(unsigned _bits)
{
    return TypeProvider::uint(_bits);
}

bytes words(std::vector<u256> const& _words)
{
    bytes result;
    for (u256 const& word : _words)
    {
        bytes encoded(32, 0);
        toBigEndian(word, encoded);
        result += encoded;
    }
    return result;
}

/// The text left-aligned in a word.
u256 leftAligned(std::string const& _text)
{
    u256 word;
    for (size_t i = 0; i < 32; ++i)
        word = (word << 8) + (i < _text.size() ? static_cast<uint8_t>(_text[i]) : 0);
    return word;
}

u256 const c_selector = u256(0x12345678) << 224;
u256 const c_allOnes = ~u256(0);

/// Call data of a selector and the given words, cut to `_size` bytes when given.
bytes callData(std::vector<u256> const& _words, std::optional<size_t> _size = std::nullopt)
{
    bytes data = words({c_selector});
    data.resize(4);
    data += words(_words);
    if (_size)
        data.resize(4 + *_size);
    return data;
}

std::string valueList(size_t _count, bool _reversed)
{
    std::string list;
    for (size_t i = 0; i < _count; ++i)
        list += (list.empty() ? "" : ", ") + std::string("value") + std::to_string(_reversed ? _count - 1 - i : i);
    return list;
}

/// A program that decodes the types from call data (after the selector), encodes them again at the free
/// memory and returns the encoding.
std::string roundTrip(TypePointers const& _types, OrvixVersion _revision)
{
    ABIFunctions abi(_revision);
    std::string const decoder = abi.tupleDecoder(_types);
    std::string const encoder = abi.tupleEncoder(_types, _types);
    size_t slots = 0;
    for (auto const& type : _types)
        slots += type->sizeOnStack();
    return "{" + abi.requestedFunctions() + "\nmstore(64, 128)\nlet " + valueList(slots, false) + " := " + decoder +
           "(4, calldatasize())\nlet headStart := mload(64)\nlet end := " + encoder + "(headStart, " + valueList(slots, true) +
           ")\nreturn(headStart, sub(end, headStart))\n}";
}

/// A program that encodes the values at the given storage slots (one slot per type) and returns the encoding.
std::string storageEncoding(TypePointers const& _given, TypePointers const& _targets, OrvixVersion _revision)
{
    ABIFunctions abi(_revision);
    std::string const encoder = abi.tupleEncoder(_given, _targets);
    std::string slots;
    for (size_t i = _given.size(); i > 0; --i)
        slots += ", " + std::to_string((i - 1) * 16);
    return "{" + abi.requestedFunctions() + "\nmstore(64, 128)\nlet headStart := mload(64)\nlet end := " + encoder +
           "(headStart" + slots + ")\nreturn(headStart, sub(end, headStart))\n}";
}

class ABIMachine : public ::testing::TestWithParam<OrvixVersion>
{
protected:
    dev::test::CallResult run(std::string const& _program, bytes const& _callData)
    {
        Machine machine(GetParam());
        machine.account(Machine::executionIdentity()).storage = storage;
        return machine.execute(assemble(_program, GetParam()), _callData);
    }

    std::map<u256, u256> storage;
};

TEST_P(ABIMachine, decodesAndEncodesByHand)
{
    Shapes shapes;
    TypePointers const types{uint(8),
                             TypeProvider::integer(16, IntegerType::Modifier::Signed),
                             TypeProvider::identity(),
                             memoryBytes(),
                             memoryBytes(true),
                             arrayOf(DataLocation::Memory, uint(256)),
                             structType(*shapes.plain, DataLocation::Memory)};
    u256 const identity = (u256(0xff) << 248) + 0xab;
    // Heads of seven words (0xe0 bytes), then "hello" at 0xe0, the empty string at 0x120, [1, 2] at 0x140 and the
    // struct at 0x1a0, whose bytes member lies 0x40 after the struct's own start.
    std::vector<u256> const tails = {5, leftAligned("hello"), 0, 2, 1, 2, 0x40, 2, leftAligned("xy")};
    std::vector<u256> input = {0x112, 0xfffe, identity, 0xe0, 0x120, 0x140, 0x1a0};
    input.insert(input.end(), tails.begin(), tails.begin() + 6);
    input.push_back(0x10007);
    input.insert(input.end(), tails.begin() + 6, tails.end());
    // Narrow values come back clean: the uint8 masked, the int16 sign-extended, the struct's uint16 masked.
    std::vector<u256> expected = {0x12, c_allOnes - 1, identity, 0xe0, 0x120, 0x140, 0x1a0};
    expected.insert(expected.end(), tails.begin(), tails.begin() + 6);
    expected.push_back(7);
    expected.insert(expected.end(), tails.begin() + 6, tails.end());

    std::string const program = roundTrip(types, GetParam());
    auto result = run(program, callData(input));
    ASSERT_EQ(result.outcome, Outcome::Returned) << program;
    EXPECT_EQ(result.output, words(expected));

    // One byte short of the last padding word is still complete, one byte short of the struct's bytes is not.
    EXPECT_EQ(run(program, callData(input, 0x220 - 30)).outcome, Outcome::Returned);
    EXPECT_EQ(run(program, callData(input, 0x220 - 31)).outcome, Outcome::Reverted);
}

struct Call
{
    char const* name;
    std::function<TypePointers(Shapes const&)> types;
    std::vector<u256> input;
    std::optional<size_t> size;
    /// Null for a revert without data.
    std::optional<std::vector<u256>> output;
};

TypePointers only(TypePointer const& _type)
{
    return {_type};
}

u256 const c_2to64 = u256(1) << 64;

std::vector<Call> const c_calls = {
    {"short head",
     [](Shapes const&) {
         return TypePointers{uint(256), memoryBytes()};
     },
     {1, 0x40, 0},
     63,
     std::nullopt},
    {"offset 2^64", [](Shapes const&) { return only(memoryBytes()); }, {c_2to64, 0}, std::nullopt, std::nullopt},
    {"offset 2^64 - 1", [](Shapes const&) { return only(memoryBytes()); }, {c_2to64 - 1, 0}, std::nullopt, std::nullopt},
    {"bytes ending at the end",
     [](Shapes const&) { return only(memoryBytes()); },
     {0x20, 3, leftAligned("abc")},
     0x43,
     std::vector<u256>{0x20, 3, leftAligned("abc")}},
    {"bytes one past the end",
     [](Shapes const&) { return only(memoryBytes()); },
     {0x20, 3, leftAligned("abc")},
     0x42,
     std::nullopt},
    {"array past the end",
     [](Shapes const&) { return only(arrayOf(DataLocation::Memory, uint(256))); },
     {0x20, 2, 1},
     std::nullopt,
     std::nullopt},
    {"array length 2^64",
     [](Shapes const&) { return only(arrayOf(DataLocation::Memory, uint(256))); },
     {0x20, c_2to64},
     std::nullopt,
     std::nullopt},
    {"nested arrays",
     [](Shapes const&) { return only(arrayOf(DataLocation::Memory, arrayOf(DataLocation::Memory, uint(256)))); },
     {0x20, 1, 0x20, 1, 5},
     std::nullopt,
     std::vector<u256>{0x20, 1, 0x20, 1, 5}},
    {"nested heads past the end",
     [](Shapes const&) { return only(arrayOf(DataLocation::Memory, arrayOf(DataLocation::Memory, uint(256)))); },
     {0x20, 3, 0},
     std::nullopt,
     std::nullopt},
    {"nested offset 2^64",
     [](Shapes const&) { return only(arrayOf(DataLocation::Memory, arrayOf(DataLocation::Memory, uint(256)))); },
     {0x20, 1, c_2to64, 0},
     std::nullopt,
     std::nullopt},
    {"trailing empty static array",
     [](Shapes const&) {
         return TypePointers{uint(256), arrayOf(DataLocation::Memory, uint(256), 0)};
     },
     {9},
     std::nullopt,
     std::vector<u256>{9}},
    {"enum in range",
     [](Shapes const& _shapes) { return only(std::make_shared<EnumType>(*_shapes.colours)); },
     {2},
     std::nullopt,
     std::vector<u256>{2}},
    {"enum out of range",
     [](Shapes const& _shapes) { return only(std::make_shared<EnumType>(*_shapes.colours)); },
     {3},
     std::nullopt,
     std::nullopt},
    {"bool cleaned",
     [](Shapes const&) {
         return TypePointers{TypeProvider::boolType(), TypeProvider::fixedBytes(2)};
     },
     {0x100, c_allOnes},
     std::nullopt,
     std::vector<u256>{1, u256(0xffff) << 240}},
    {"external function",
     [](Shapes const&) {
         return TypePointers{externalFunction(), arrayOf(DataLocation::Memory, externalFunction())};
     },
     {(u256(0xaa) << 96) + (u256(0xbbccddee) << 64) + 0x1234, 0x40, 1, c_allOnes},
     std::nullopt,
     std::vector<u256>{(u256(0xaa) << 96) + (u256(0xbbccddee) << 64), 0x40, 1, c_allOnes - (c_2to64 - 1)}},
    {"static struct short",
     [](Shapes const& _shapes) { return only(structType(*_shapes.packed, DataLocation::Memory)); },
     {1, 2, 3},
     0x5f,
     std::nullopt},
};

TEST_P(ABIMachine, callData)
{
    Shapes shapes;
    for (Call const& call : c_calls)
    {
        std::string const program = roundTrip(call.types(shapes), GetParam());
        auto result = run(program, callData(call.input, call.size));
        if (call.output)
        {
            EXPECT_EQ(result.outcome, Outcome::Returned) << call.name;
            EXPECT_EQ(result.output, words(*call.output)) << call.name;
        }
        else
        {
            EXPECT_EQ(result.outcome, Outcome::Reverted) << call.name;
            EXPECT_TRUE(result.output.empty()) << call.name;
        }
    }
}

u256 dataSlot(u256 const& _slot)
{
    return u256(keccak256(words({_slot})));
}

TEST_P(ABIMachine, storageEncoders)
{
    Shapes shapes;
    TypePointer const storageBytes = std::make_shared<ArrayType>(DataLocation::Storage);
    TypePointer const int8 = TypeProvider::integer(8, IntegerType::Modifier::Signed);
    std::string const long33(33, 'q');
    // Slot 0: a short "abc"; slot 16: 33 bytes in long form; slot 32: 33 packed uint8 values 1..33; slot 48: int8
    // values -1, 5; slot 64: bools false, true; slot 80: a bytes1 array holding "a"; slot 96: the packed struct.
    storage = {{0, leftAligned("abc") + 6},
               {16, 67},
               {dataSlot(16), leftAligned(long33)},
               {dataSlot(16) + 1, leftAligned("q")},
               {32, 33},
               {48, 2},
               {dataSlot(48), 0x05ff},
               {64, 2},
               {dataSlot(64), 0x0100},
               {80, 1},
               {dataSlot(80), 0x61},
               {96, (u256(0xbb) << 128) + 0xaa},
               {97, 0xcc}};
    u256 first;
    for (unsigned i = 32; i > 0; --i)
        first = (first << 8) + i;
    storage[dataSlot(32)] = first;
    storage[dataSlot(32) + 1] = 33;

    TypePointers const given{storageBytes,
                             storageBytes,
                             arrayOf(DataLocation::Storage, uint(8)),
                             arrayOf(DataLocation::Storage, int8),
                             arrayOf(DataLocation::Storage, TypeProvider::boolType()),
                             arrayOf(DataLocation::Storage, TypeProvider::fixedBytes(1)),
                             structType(*shapes.packed)};
    TypePointers const targets{memoryBytes(),
                               memoryBytes(),
                               arrayOf(DataLocation::Memory, uint(8)),
                               arrayOf(DataLocation::Memory, int8),
                               arrayOf(DataLocation::Memory, TypeProvider::boolType()),
                               arrayOf(DataLocation::Memory, TypeProvider::fixedBytes(1)),
                               structType(*shapes.packed, DataLocation::Memory)};
    // Heads: six offsets and the static struct in place (nine words, 0x120 bytes).
    std::vector<u256> expected = {0x120, 0x160, 0x1c0, 0x600, 0x660, 0x6c0, 0xaa, 0xbb, 0xcc};
    // A short byte array always writes one data word.
    for (u256 const& word : {u256(3), leftAligned("abc"), u256(33), leftAligned(long33), leftAligned("q"), u256(33)})
        expected.push_back(word);
    for (unsigned i = 1; i <= 33; ++i)
        expected.push_back(i);
    for (u256 const& word : {u256(2), c_allOnes, u256(5), u256(2), u256(0), u256(1), u256(1), u256(0x61) << 248})
        expected.push_back(word);

    std::string const program = storageEncoding(given, targets, GetParam());
    auto result = run(program, {});
    ASSERT_EQ(result.outcome, Outcome::Returned) << program;
    EXPECT_EQ(result.output, words(expected));

    // The empty storage byte array also writes a zero data word; a string literal writes whole words.
    storage = {};
    ABIFunctions abi(GetParam());
    std::string const encoder =
        abi.tupleEncoder({storageBytes, std::make_shared<StringLiteralType>(long33)}, {memoryBytes(), memoryBytes(true)});
    result = run("{" + abi.requestedFunctions() + "\nmstore(64, 128)\nlet end := " + encoder +
                     "(128, 0)\nreturn(128, sub(end, 128))\n}",
                 {});
    ASSERT_EQ(result.outcome, Outcome::Returned);
    EXPECT_EQ(result.output, words({0x40, 0x80, 0, 0, 33, leftAligned(long33), leftAligned("q")}));
}

TEST_P(ABIMachine, storageElementsOfWholeSlots)
{
    Shapes shapes;
    // Slot 0: one external function, right-aligned in its 24 bytes; slot 16: two two-slot structs; slot 32: a
    // static bool[5], packed in its own slot.
    storage = {{0, 1},
               {dataSlot(0), (u256(0xaa) << 32) + 0xbbccddee},
               {16, 2},
               {dataSlot(16), (u256(2) << 128) + 1},
               {dataSlot(16) + 1, 3},
               {dataSlot(16) + 2, (u256(5) << 128) + 4},
               {dataSlot(16) + 3, 6},
               {32, 0x01010001}};
    TypePointers const given{arrayOf(DataLocation::Storage, externalFunction()),
                             arrayOf(DataLocation::Storage, structType(*shapes.packed)),
                             arrayOf(DataLocation::Storage, TypeProvider::boolType(), 5)};
    TypePointers const targets{arrayOf(DataLocation::Memory, externalFunction()),
                               arrayOf(DataLocation::Memory, structType(*shapes.packed, DataLocation::Memory)),
                               arrayOf(DataLocation::Memory, TypeProvider::boolType(), 5)};
    std::string const program = storageEncoding(given, targets, GetParam());
    auto result = run(program, {});
    ASSERT_EQ(result.outcome, Outcome::Returned) << program;
    EXPECT_EQ(result.output,
              words({0xe0, 0x120, 1, 0, 1, 1, 0, 1, (u256(0xaa) << 96) + (u256(0xbbccddee) << 64), 2, 1, 2, 3, 4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(Revisions, ABIMachine, ::testing::Values(OrvixVersion::quevarium(), OrvixVersion::draventhal()),
                         [](auto const& _info) { return _info.param.hasBitwiseShifting() ? "shifts" : "noShifts"; });

} // namespace
