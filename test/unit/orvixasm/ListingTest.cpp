/*
 * Checks how an assembly is printed as text and as JSON. A test builds an Assembly from items,
 * some given a source location or jump type by the small helpers, renders it and compares the
 * result with the expected output. In the text form blanks and line breaks count. The JSON tests
 * parse the expected document first, which makes its layout and member order irrelevant.
 */
#include "Helpers.h"

#include <liborvixasm/Assembly.h>

#include <libcore/Keccak256.h>

#include <json/json.h>

#include <functional>

namespace dev::zol
{
namespace
{

using corvel::Instruction;
using test::commentOf;

// Weight of the sub-assembly part in a tag's data: the low 64 bits hold the tag number, and the
// bits above hold the sub-assembly index plus one. So 2 + 2^64 prints as tag_0_2. The shift is
// done on u256, as shifting a plain int by 64 is undefined.
u256 const c_2to64 = u256(1) << 64;

// A null name gives a location without any source, which prints differently from a name that the
// source map lacks.
SourceLocation location(int _start, int _end, char const* _name = "a")
{
    return SourceLocation(_start, _end, _name ? std::make_shared<std::string const>(_name) : nullptr);
}

AssemblyItem at(AssemblyItem _item, SourceLocation const& _location)
{
    _item.setLocation(_location);
    return _item;
}

AssemblyItem withJumpType(AssemblyItem _item, AssemblyItem::JumpType _jumpType)
{
    _item.setJumpType(_jumpType);
    return _item;
}

Json::Value parse(std::string const& _text)
{
    Json::Value result;
    std::string errors;
    std::unique_ptr<Json::CharReader> const reader(Json::CharReaderBuilder().newCharReader());
    EXPECT_TRUE(reader->parse(_text.data(), _text.data() + _text.size(), &result, &errors)) << errors;
    return result;
}

/// The key of a data blob as the listings name it.
u256 dataKey(bytes const& _blob)
{
    return u256(keccak256(asString(_blob)));
}

// A value waits until an instruction consumes it, and the top of the stack becomes the first
// argument: pushing 1 and then 2 gives add(0x2, 0x1). An instruction without a result, such as
// mstore, is not folded into what follows. Tags and dup1 end folding, so iszero finds no argument
// and prints bare.
TEST(TextListing, Folding)
{
    struct Case
    {
        char const* name;
        std::function<void(Assembly&)> build;
        std::string listing;
    };
    std::vector<Case> const cases{
        {"nested values", [](Assembly& _a) { _a << u256(1) << u256(2) << Instruction::ADD << Instruction::POP; },
         "  pop(add(0x2, 0x1))\n"},
        {"values nothing consumes", [](Assembly& _a) { _a << u256(1) << u256(2) << u256(3); }, "  0x1\n  0x2\n  0x3\n"},
        {"no result", [](Assembly& _a) { _a << u256(0x80) << u256(0x40) << Instruction::MSTORE << u256(1); },
         "  mstore(0x40, 0x80)\n  0x1\n"},
        {"tags and stack shuffles are not folded",
         [](Assembly& _a) { _a << u256(1) << AssemblyItem(Tag, 3) << Instruction::DUP1 << Instruction::ISZERO; },
         "  0x1\ntag_3:\n  dup1\n  iszero\n"},
        {"arguments after the jump annotation",
         [](Assembly& _a) {
             _a << AssemblyItem(PushTag, 1)
                << withJumpType(AssemblyItem(Instruction::JUMP), AssemblyItem::JumpType::IntoFunction);
         },
         "  jump\t// in(tag_1)\n"},
        {"own tags beyond 16 bits", [](Assembly& _a) { _a << AssemblyItem(Tag, 70000) << AssemblyItem(PushTag, 70000); },
         "tag_70000:\n  tag_70000\n"},
        {"sub-assembly",
         [](Assembly& _a)
         {
             auto const sub = std::make_shared<Assembly>();
             *sub << Instruction::STOP;
             // appendSubroutine itself appends the size push and returns the offset push, which is
             // why two streamed items yield three lines.
             _a << _a.appendSubroutine(sub) << AssemblyItem(PushTag, 2 + c_2to64);
         },
         "  dataSize(sub_0)\n  dataOffset(sub_0)\n  tag_0_2\nstop\n\nsub_0: assembly {\n      stop\n}\n"},
        {"data", [](Assembly& _a) { _a.append(bytes{0xaa}); },
         "  data_" + toHex(dataKey({0xaa})) + "\nstop\ndata_" + toHex(dataKey({0xaa})) + " aa\n"},
        {"auxiliary data",
         [](Assembly& _a)
         {
             _a << Instruction::STOP;
             _a.appendAuxiliaryDataToEnd({0x12, 0xab});
         },
         "  stop\n\nauxdata: 0x12ab\n"},
    };
    for (Case const& c : cases)
    {
        Assembly assembly;
        c.build(assembly);
        EXPECT_EQ(assembly.assemblyString(), c.listing) << c.name;
    }
}

TEST(TextListing, SourceExcerpts)
{
    StringMap const sources{{"a", "abcdefghij"}, {"b", "ab\ncdef"}};
    struct Case
    {
        SourceLocation location;
        std::string comment;
    };
    // End offsets are exclusive: 2:5 of abcdefghij is cde. An excerpt stops at a line break and
    // then gets dots, so 1:5 in b shows only its letter b. Offsets past the end are clipped, 8:20
    // giving ij. An empty range, an unknown name or a start past the end leaves the excerpt blank.
    std::vector<Case> const cases{
        {location(2, 5), "    /* \"a\":2:5  cde */\n"},  {location(1, 5, "b"), "    /* \"b\":1:5  b... */\n"},
        {location(8, 20), "    /* \"a\":8:20  ij */\n"}, {location(20, 25), "    /* \"a\":20:25   */\n"},
        {location(5, 5), "    /* \"a\":5:5   */\n"},     {location(0, 2, "unknown"), "    /* \"unknown\":0:2   */\n"},
        {location(3, 4, nullptr), "    /*:3:4   */\n"},
    };
    for (Case const& c : cases)
    {
        Assembly assembly;
        assembly << at(AssemblyItem(u256(1)), c.location);
        EXPECT_EQ(assembly.assemblyString(sources), c.comment + "  0x1\n") << c.comment;
    }

    // The location comment is printed only when the location changes. That change also ends
    // folding: the two values are already written when add arrives, so add and pop print without
    // arguments.
    Assembly assembly;
    assembly << at(AssemblyItem(u256(1)), location(2, 5)) << at(AssemblyItem(u256(2)), location(2, 5))
             << at(AssemblyItem(Instruction::ADD), location(0, 10)) << at(AssemblyItem(Instruction::POP), location(0, 10));
    EXPECT_EQ(assembly.assemblyString(sources), "    /* \"a\":2:5  cde */\n"
                                                "  0x1\n"
                                                "  0x2\n"
                                                "    /* \"a\":0:10  abcdefghij */\n"
                                                "  add\n"
                                                "  pop\n");
    EXPECT_EQ(assembly.assemblyString(), "    /* \"a\":2:5   */\n"
                                         "  0x1\n"
                                         "  0x2\n"
                                         "    /* \"a\":0:10   */\n"
                                         "  add\n"
                                         "  pop\n");

    // newSub registers the sub-assembly without pushing anything in the parent. The source map has
    // to reach the nested listing for cde to show.
    auto const sub = std::make_shared<Assembly>();
    *sub << at(AssemblyItem(Instruction::STOP), location(2, 5));
    Assembly parent;
    parent.newSub(sub);
    EXPECT_EQ(parent.assemblyString(sources), "stop\n\nsub_0: assembly {\n        /* \"a\":2:5  cde */\n      stop\n}\n");
}

TEST(TextListing, Errors)
{
    // Appending an undefined item succeeds; the failure comes when the listing is made. The JSON
    // form throws InvalidOpcode for it instead.
    Assembly assembly;
    assembly << u256(1) << AssemblyItem(UndefinedItem);
    EXPECT_EQ(commentOf<AssemblyException>([&] { assembly.assemblyString(); }), "Invalid assembly item.");
}

TEST(JsonListing, Items)
{
    Assembly empty;
    EXPECT_EQ(empty.assemblyJSON(), parse(R"({".code": []})"));

    // Items without a location report -1 for both ends. One tag gives two entries, the label and
    // its JUMPDEST. Tag numbers are decimal and keep the sub-assembly part unsplit: 5 + 3 * 2^64
    // is 55340232221128654853. Pushing tag 0 is listed as ErrorTag without a value.
    Assembly assembly;
    assembly << at(AssemblyItem(u256(255)), location(2, 5)) << u256(0)
             << withJumpType(AssemblyItem(Instruction::JUMP), AssemblyItem::JumpType::OutOfFunction)
             << at(AssemblyItem(Tag, 7), location(1, 3)) << AssemblyItem(PushTag, 0) << AssemblyItem(PushTag, 5)
             << AssemblyItem(PushTag, 5 + 3 * c_2to64) << AssemblyItem(PushSub, 1) << AssemblyItem(PushSubSize, 26)
             << AssemblyItem(PushProgramSize) << AssemblyItem(PushDeployTimeIdentity) << Instruction::CALLVALUE;
    assembly.appendLibraryIdentity("L");
    // Sub-assembly indices are padded to 64 lower-case hex digits, unlike the short upper-case FF
    // of a plain push: 26 is 0x1a, so 62 zeros and then 1a.
    std::string const one = std::string(63, '0') + "1";
    std::string const twentySix = std::string(62, '0') + "1a";
    EXPECT_EQ(assembly.assemblyJSON(), parse(R"({".code": [
        {"name": "PUSH", "begin": 2, "end": 5, "value": "FF"},
        {"name": "PUSH", "begin": -1, "end": -1, "value": "0"},
        {"name": "JUMP", "begin": -1, "end": -1, "jumpType": "[out]"},
        {"name": "tag", "begin": 1, "end": 3, "value": "7"},
        {"name": "JUMPDEST", "begin": 1, "end": 3},
        {"name": "PUSH [ErrorTag]", "begin": -1, "end": -1},
        {"name": "PUSH [tag]", "begin": -1, "end": -1, "value": "5"},
        {"name": "PUSH [tag]", "begin": -1, "end": -1, "value": "55340232221128654853"},
        {"name": "PUSH [$]", "begin": -1, "end": -1, "value": ")" +
                                             one + R"("},
        {"name": "PUSH #[$]", "begin": -1, "end": -1, "value": ")" +
                                             twentySix + R"("},
        {"name": "PUSHSIZE", "begin": -1, "end": -1},
        {"name": "PUSHDEPLOYIDENTITY", "begin": -1, "end": -1},
        {"name": "CALLVALUE", "begin": -1, "end": -1},
        {"name": "PUSHLIB", "begin": -1, "end": -1, "value": "L"}
    ]})"));

    Assembly undefined;
    undefined << AssemblyItem(UndefinedItem);
    EXPECT_THROW(undefined.assemblyJSON(), corvel::InvalidOpcode);
}

TEST(JsonListing, DataSubAssembliesAndAuxiliaryData)
{
    Assembly assembly;
    assembly.append(bytes{0xaa});
    auto const sub = std::make_shared<Assembly>();
    *sub << Instruction::STOP;
    assembly.newSub(sub);
    assembly.appendAuxiliaryDataToEnd({0x12, 0xab});
    // The listing uses the hash without its 0x prefix, both as the pushed value and as the member
    // name in .data, where it sits beside sub-assemblies keyed by index.
    std::string const key = toCompactHexWithPrefix(dataKey({0xaa})).substr(2);
    EXPECT_EQ(assembly.assemblyJSON(), parse(R"({
        ".code": [{"name": "PUSH data", "begin": -1, "end": -1, "value": ")" +
                                             key + R"("}],
        ".data": {
            ")" + key + R"(": "aa",
            "0": {".code": [{"name": "STOP", "begin": -1, "end": -1}]}
        },
        ".auxdata": "12ab"
    })"));

    // Eleven sub-assemblies reach index 10, the first whose hex key differs from the decimal one:
    // a, not 10.
    Assembly many;
    for (int i = 0; i < 11; ++i)
        many.newSub(std::make_shared<Assembly>());
    Json::Value const json = many.assemblyJSON();
    EXPECT_TRUE(json[".data"].isMember("9"));
    EXPECT_TRUE(json[".data"].isMember("a"));
    EXPECT_FALSE(json[".data"].isMember("10"));
    EXPECT_FALSE(json.isMember(".auxdata"));

    EXPECT_EQ(Assembly::toStringInHex(0), "0");
    EXPECT_EQ(Assembly::toStringInHex(0xabc), "ABC");
}

} // namespace
} // namespace dev::zol
