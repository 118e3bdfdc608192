/*
 * Checks that an assembly collects items, tags, data and sub-assemblies, that assembling turns
 * them into bytes, and that linking fills in library identities afterwards. The first tests
 * inspect the item list and the stack deposit, the assembling tests compare the bytecode of small
 * programs, and the linking tests examine a LinkerObject, which holds bytecode and the offsets
 * still to be filled. A tag may be pushed before it is placed, since its position is needed only
 * when assembling. The first successful assemble() fixes the result, so items have to be appended
 * before it.
 */
#include "Helpers.h"

#include <liborvixasm/Assembly.h>

#include <json/json.h>

#include <array>
#include <functional>

namespace dev::zol
{
namespace
{

using corvel::Instruction;
using test::commentOf;
using test::hexBytes;

// Factor for the upper part of a push tag's data, which holds the sub-assembly id plus one.
u256 const c_2to64 = u256(1) << 64;

SourceLocation location(int _start, int _end)
{
    return SourceLocation(_start, _end, std::make_shared<std::string const>("a.cvl"));
}

// Tag ids come from one counter that starts at 1 and is shared by plain, pushed and named tags; a
// known name returns its old tag without using up an id. Creating a tag does not append it, so the
// item list stays empty.
TEST(Assembly, Tags)
{
    Assembly assembly;
    EXPECT_EQ(assembly.newTag(), AssemblyItem(Tag, 1));
    EXPECT_EQ(assembly.newPushTag(), AssemblyItem(PushTag, 2));
    AssemblyItem const a = assembly.namedTag("a");
    EXPECT_EQ(a, AssemblyItem(Tag, 3));
    EXPECT_EQ(assembly.newTag().data(), 4);
    EXPECT_EQ(assembly.namedTag("a"), a);
    EXPECT_EQ(assembly.namedTag("b").data(), 5);
    EXPECT_TRUE(assembly.items().empty());
    EXPECT_EQ(commentOf<AssemblyException>([&] { assembly.namedTag(""); }), "Empty named tag.");
}

TEST(Assembly, AppendingKeepsTheDeposit)
{
    Assembly assembly;
    assembly << Instruction::POP;
    EXPECT_EQ(assembly.deposit(), -1);
    // The check looks at the deposit before the new item: POP may bring it to -1, but the next
    // append fails and changes neither items nor deposit.
    EXPECT_EQ(commentOf<AssemblyException>([&] { assembly << u256(1); }), "Stack underflow.");
    EXPECT_EQ(assembly.items().size(), 1u);
    EXPECT_EQ(assembly.deposit(), -1);

    Assembly other;
    // The deposit is changed before it is checked, so -1 remains after the exception until
    // setDeposit() replaces it.
    EXPECT_THROW(other.adjustDeposit(-1), corvel::InvalidDeposit);
    EXPECT_EQ(other.deposit(), -1);
    EXPECT_STREQ(corvel::InvalidDeposit().what(), "InvalidDeposit");
    other.setDeposit(2);
    EXPECT_EQ(other.deposit(), 2);

    Assembly jumps;
    AssemblyItem const pushTag = jumps.appendJump();
    EXPECT_EQ(pushTag, AssemblyItem(PushTag, 1));
    EXPECT_EQ(jumps.items(), (AssemblyItems{AssemblyItem(PushTag, 1), AssemblyItem(Instruction::JUMP)}));
    EXPECT_EQ(jumps.deposit(), 0);
    jumps.appendJumpI(AssemblyItem(Tag, 1));
    EXPECT_EQ(jumps.back(), AssemblyItem(Instruction::JUMPI));
    EXPECT_EQ(jumps.deposit(), -1);
    EXPECT_EQ(commentOf<Exception>([&] { Assembly().appendJump(AssemblyItem(u256(1))); }), "");
}

TEST(Assembly, ItemsInheritTheCurrentLocation)
{
    Assembly assembly;
    SourceLocation const current = location(5, 9);
    SourceLocation const own = location(1, 2);
    assembly.setSourceLocation(current);
    assembly << u256(1);
    assembly.append(AssemblyItem(u256(2), own));
    // An item put at the front does not get the current location, and its stack effect is not
    // counted: the deposit of 2 comes from the two pushes, without the one of CALLVALUE.
    assembly.injectStart(AssemblyItem(Instruction::CALLVALUE));
    ASSERT_EQ(assembly.items().size(), 3u);
    EXPECT_TRUE(assembly.items()[0].location().isEmpty());
    EXPECT_EQ(assembly.items()[1].location(), current);
    EXPECT_EQ(assembly.items()[2].location(), own);
    EXPECT_EQ(assembly.deposit(), 2);
}

TEST(Assembly, TablesAndSubAssemblies)
{
    Assembly assembly;
    AssemblyItem const first = assembly.newData(bytes{1, 2});
    EXPECT_EQ(first.type(), PushData);
    // Data is identified by content: the same bytes give the same item and one table entry.
    EXPECT_EQ(assembly.newData(bytes{1, 2}), first);
    assembly.append(first);
    EXPECT_EQ(assembly.assemblyJSON()[".data"].size(), 1u);

    auto const sub = std::make_shared<Assembly>();
    EXPECT_EQ(assembly.newSub(std::make_shared<Assembly>()), AssemblyItem(PushSub, 0));
    // newSub() just hands out an id, while appendSubroutine() also appends the size push and
    // returns the offset push, which the caller has to append.
    EXPECT_EQ(assembly.appendSubroutine(sub), AssemblyItem(PushSub, 1));
    EXPECT_EQ(assembly.back(), AssemblyItem(PushSubSize, 1));
    EXPECT_EQ(&assembly.sub(1), sub.get());
    EXPECT_THROW(assembly.sub(2), std::out_of_range);
    assembly.pushSubroutineOffset(1);
    EXPECT_EQ(assembly.back(), AssemblyItem(PushSub, 1));
}

TEST(Assembly, MergingShiftsTagsAndSubAssemblies)
{
    Assembly merged;
    merged.newTag();
    merged.newTag();
    merged << AssemblyItem(Tag, 1) << AssemblyItem(PushTag, 1) << AssemblyItem(PushTag, 0) << Instruction::POP;
    merged.newSub(std::make_shared<Assembly>());
    merged.pushSubroutineSize(0);
    merged.appendLibraryIdentity("L");

    Assembly target;
    for (int i = 0; i < 4; ++i)
        target.newTag();
    target.newSub(std::make_shared<Assembly>());
    target << u256(7);
    target.append(merged);

    // Merged ids move behind those of the target. Four tags leave 5 as the next id, so tag 0
    // becomes 5 and tag 1 becomes 6; sub-assembly 0 becomes 1 because the target already has one.
    AssemblyItems const expected{AssemblyItem(u256(7)),    AssemblyItem(Tag, 6),           AssemblyItem(PushTag, 6),
                                 AssemblyItem(PushTag, 5), AssemblyItem(Instruction::POP), AssemblyItem(PushSubSize, 1),
                                 merged.items().back()};
    EXPECT_EQ(target.items(), expected);
    EXPECT_EQ(target.deposit(), 1 + merged.deposit());
    // The merge took ids 5 to 7 for the merged assembly's 0 to 2, so the next one is 8.
    EXPECT_EQ(target.newTag().data(), 8);
    EXPECT_EQ(target.assemblyJSON()[".data"].size(), 2u);

    Assembly twoValues;
    twoValues << u256(1) << u256(2);
    Assembly popped;
    popped.append(twoValues, 0);
    EXPECT_EQ(popped.items(), (AssemblyItems{AssemblyItem(u256(1)), AssemblyItem(u256(2)), AssemblyItem(Instruction::POP),
                                             AssemblyItem(Instruction::POP)}));
    EXPECT_EQ(popped.deposit(), 0);
    // Three values cannot remain of two, and the check comes before items are appended.
    EXPECT_THROW(popped.append(twoValues, 3), corvel::InvalidDeposit);
    EXPECT_EQ(popped.items().size(), 4u);

    // Merged into itself, the assembly pops down from the deposit it had before the merge.
    Assembly self;
    self << u256(1) << u256(2);
    // The deposit goes from 2 to 4 and one POP takes it to 2 + 1 = 3; the copying must also stop
    // at the two items present at the start.
    self.append(self, 1);
    EXPECT_EQ(self.items(), (AssemblyItems{AssemblyItem(u256(1)), AssemblyItem(u256(2)), AssemblyItem(u256(1)),
                                           AssemblyItem(u256(2)), AssemblyItem(Instruction::POP)}));
    EXPECT_EQ(self.deposit(), 3);
}

/// Assembles what `_build` appends.
bytes assembled(std::function<void(Assembly&)> const& _build)
{
    Assembly assembly;
    _build(assembly);
    // assemble() returns a reference to an object the assembly keeps, so the bytes are copied out
    // before the local assembly is destroyed.
    return assembly.assemble().bytecode;
}

TEST(Assembling, Bytes)
{
    struct Case
    {
        char const* name;
        std::function<void(Assembly&)> build;
        // Expected bytes in hexadecimal; blanks only group them and are erased before decoding.
        // Where data, sub-assemblies or auxiliary data exist, a zero byte follows the code: in
        // 610005 00 00 aabb the code fills bytes 0 to 3, the separator is byte 4 and the data
        // starts at 5.
        char const* bytecode;
    };
    std::vector<Case> const cases{
        {"push and stop", [](Assembly& _a) { _a << u256(1) << Instruction::STOP; }, "600100"},
        {"push widths", [](Assembly& _a) { _a << u256(0) << u256(256) << u256(0x10000); }, "6000610100620100 00"},
        {"widest push", [](Assembly& _a) { _a << ~u256(0); },
         "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},
        {"jump to a tag",
         [](Assembly& _a)
         {
             AssemblyItem const tag = _a.newTag();
             _a.appendJump(tag);
             _a << tag << Instruction::STOP;
         },
         "6003565b00"},
        {"size of an empty sub-assembly, which is not placed",
         [](Assembly& _a) { _a.appendSubroutine(std::make_shared<Assembly>()); }, "600000"},
        {"data after the code, the unreferenced blob absent but counted in the widths",
         [](Assembly& _a)
         {
             _a.newData(bytes(300, 0x11));
             _a.append(bytes{0xaa, 0xbb});
             _a << Instruction::STOP;
         },
         "610005 00 00 aabb"},
        {"auxiliary data only",
         [](Assembly& _a)
         {
             _a << Instruction::STOP;
             _a.appendAuxiliaryDataToEnd({0x12, 0x34});
         },
         "00 00 1234"},
        {"program size",
         [](Assembly& _a)
         {
             // The pushed size covers more than the code: two bytes of push, STOP, the separator
             // and one auxiliary byte make 5.
             _a.appendProgramSize();
             _a << Instruction::STOP;
             _a.appendAuxiliaryDataToEnd({0xff});
         },
         "6005 00 00 ff"},
        {"deploy-time identity", [](Assembly& _a) { _a.append(AssemblyItem(PushDeployTimeIdentity)); },
         "7f0000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (Case const& c : cases)
    {
        std::string hex = c.bytecode;
        std::erase(hex, ' ');
        EXPECT_EQ(assembled(c.build), hexBytes(hex)) << c.name;
    }
}

TEST(Assembling, ErrorTagIsTheFirstItemThatIsNoTag)
{
    Assembly assembly;
    AssemblyItem const tag = assembly.newTag();
    assembly << tag << AssemblyItem(PushTag, 0) << Instruction::JUMP;
    // The error tag points at the push, not at the JUMPDEST in front of it.
    EXPECT_EQ(assembly.assemble().bytecode, hexBytes("5b600156"));
}

TEST(Assembling, SubAssemblyAndForeignTag)
{
    auto const sub = std::make_shared<Assembly>();
    AssemblyItem const subTag = sub->newTag();
    *sub << Instruction::STOP << subTag << Instruction::STOP;

    Assembly assembly;
    assembly << assembly.appendSubroutine(sub) << subTag.toSubAssemblyTag(0) << Instruction::STOP;
    // The size push is estimated with four operand bytes: 5 + 2 + 2 + 1 for the items, plus one,
    // gives 11, more than the 7 bytes the code takes in the end.
    EXPECT_EQ(assembly.bytesRequired(1), 11u);
    // Size 3, offset 8 after the separator, and the tag's position inside the sub-assembly's own code.
    EXPECT_EQ(assembly.assemble().bytecode, hexBytes("6003600860010000005b00"));
    ASSERT_NE(assembly.items().front().pushedValue(), nullptr);
    EXPECT_EQ(*assembly.items().front().pushedValue(), 3);
}

TEST(Assembling, SubAssemblyTagPositionWidensTagPushes)
{
    // The largest tag position of a sub-assembly, 256, is the first tag width tried, so the estimate of the
    // code grows with it and tag pushes take two bytes although the code is six bytes long.
    auto const sub = std::make_shared<Assembly>();
    for (int i = 0; i < 256; ++i)
        *sub << Instruction::STOP;
    *sub << sub->newTag() << Instruction::STOP;

    Assembly assembly;
    assembly.newSub(sub);
    AssemblyItem const tag = assembly.newTag();
    assembly.appendJump(tag);
    assembly << tag << Instruction::STOP;
    // The argument is the address width to start from: 257 for the tag push, one each for JUMP,
    // tag and STOP, plus one make 261, a number that needs two bytes.
    EXPECT_EQ(assembly.bytesRequired(256), 261u);
    EXPECT_EQ(assembly.assemble().bytecode, hexBytes("610004565b0000"));
}

TEST(Assembling, ResultIsCachedOnlyWhenComplete)
{
    Assembly assembly;
    assembly << u256(1);
    LinkerObject const& first = assembly.assemble();
    assembly << u256(2);
    // A finished result is kept, so the later push of 2 has no effect on it.
    EXPECT_EQ(&assembly.assemble(), &first);
    EXPECT_EQ(first.bytecode, hexBytes("6001"));

    Assembly failing;
    AssemblyItem const tag = failing.newTag();
    failing << u256(1) << tag << tag;
    // A failed run must leave no result behind; otherwise the second call would return a partial
    // object instead of throwing again.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(commentOf<AssemblyException>([&] { failing.assemble(); }), "Duplicate tag position.");
}

TEST(Assembling, Errors)
{
    struct Case
    {
        std::function<void(Assembly&)> build;
        char const* comment;
    };
    // A tag id that was handed out but never placed fails differently from one that was never
    // handed out, and 1 + 6 * 2^64 asks for sub-assembly 5 where none exists.
    std::vector<Case> const cases{
        {[](Assembly& _a) { _a << AssemblyItem(Tag, 0); }, "Invalid tag position."},
        {[](Assembly& _a) { _a << AssemblyItem(Tag, c_2to64 + 1); }, "Foreign tag."},
        {[](Assembly& _a) { _a << _a.newPushTag(); }, "Reference to tag without position."},
        {[](Assembly& _a) { _a << AssemblyItem(PushTag, 7); }, "Reference to non-existing tag."},
        {[](Assembly& _a) { _a << AssemblyItem(PushTag, 1 + 6 * c_2to64); }, "Invalid sub id"},
        {[](Assembly& _a) { _a << AssemblyItem(PushSub, 3); }, "Reference to non-existing sub-assembly."},
        {[](Assembly& _a) { _a << AssemblyItem(PushData, 1); }, "Reference to non-existing data."},
    };
    for (Case const& c : cases)
        EXPECT_EQ(commentOf<AssemblyException>([&] { assembled(c.build); }), c.comment);
    EXPECT_THROW(assembled([](Assembly& _a) { _a << AssemblyItem(UndefinedItem); }), corvel::InvalidOpcode);
    EXPECT_THROW(assembled([](Assembly& _a) { _a << AssemblyItem(PushSubSize, 0); }), std::out_of_range);
}

TEST(Linking, PlaceholdersAndLinkReferences)
{
    Assembly assembly;
    assembly.appendLibraryIdentity("L");
    std::string const name40 = "a.cvl:" + std::string(34, 'x') + "tail";
    assembly.appendLibraryIdentity(name40);
    LinkerObject const& object = assembly.assemble();
    EXPECT_EQ(object.bytecode, bytes(1, 0x7f) + bytes(32, 0) + bytes(1, 0x7f) + bytes(32, 0));
    // Each reference is the offset of the operand, one byte after its opcode: 1, then 1 + 32 + 1 =
    // 34.
    EXPECT_EQ(object.linkReferences, (std::map<size_t, std::string>{{1, "L"}, {34, name40}}));
    std::string const zeros(24, '0');
    // An unlinked slot prints as 64 hex digits: two underscores, the name cut or padded to 36
    // characters, two underscores and 24 zeros. The 44-character name loses its last eight.
    EXPECT_EQ(object.toHex(), "7f__L" + std::string(35, '_') + "__" + zeros + "7f__" + name40.substr(0, 36) + "__" + zeros);
}

TEST(Linking, AppendShiftsReferences)
{
    LinkerObject object{bytes(10, 1), {{1, "X"}}};
    object.append(LinkerObject{bytes(3, 2), {{1, "Y"}}});
    EXPECT_EQ(object.bytecode.size(), 13u);
    EXPECT_EQ(object.linkReferences, (std::map<size_t, std::string>{{1, "X"}, {11, "Y"}}));
}

TEST(Linking, Link)
{
    h256 const identity(u256(0xabcdef));
    LinkerObject object{bytes(1 + 32 + 1 + 32 + 1 + 32, 0), {{1, "a.cvl:Lib"}, {34, "Lib"}, {67, "Other"}}};
    // The full name a.cvl:Lib is not given, so the part after the colon matches; the unmatched
    // reference stays in the map for a later link.
    object.link({{"Lib", identity}});
    bytes expected(object.bytecode.size(), 0);
    std::copy(identity.data(), identity.data() + 32, expected.begin() + 1);
    std::copy(identity.data(), identity.data() + 32, expected.begin() + 34);
    EXPECT_EQ(object.bytecode, expected);
    EXPECT_EQ(object.linkReferences, (std::map<size_t, std::string>{{67, "Other"}}));

    // A slot that runs past the end is refused before anything is written; one that is not linked stays.
    LinkerObject outside{bytes(40, 0), {{1, "Lib"}, {20, "Lib"}, {39, "Other"}}};
    LinkerObject const before = outside;
    EXPECT_EQ(commentOf<AssemblyException>([&] { outside.link({{"Lib", identity}}); }), "Link reference outside the code.");
    EXPECT_EQ(outside.bytecode, before.bytecode);
    EXPECT_EQ(outside.linkReferences, before.linkReferences);
    outside.link({{"Missing", identity}});
    EXPECT_EQ(outside.linkReferences, before.linkReferences);
}

TEST(Linking, MatchLibrary)
{
    h256 const a(u256(1));
    h256 const b(u256(2));
    std::map<std::string, h256> const both{{"y:Lib", a}, {"Lib", b}, {"a.cvl:Lib", a}};
    std::map<std::string, h256> const plain{{"Lib", b}};
    struct Case
    {
        char const* name;
        std::map<std::string, h256> const& libraries;
        h256 const* expected;
    };
    std::array const cases{
        Case{"Lib", plain, &b},
        Case{"a.cvl:Lib", both, &a},
        Case{"a.cvl:Lib", plain, &b},
        Case{"x:y:Lib", both, &a},
        // A source name with a colon: the name after the last colon is tried when the others fail.
        Case{"x:y:Lib", plain, &b},
        Case{"pkg:a.cvl:Lib", plain, &b},
        Case{"NoColon", plain, nullptr},
        Case{"a.cvl:Missing", plain, nullptr},
    };
    for (Case const& c : cases)
    {
        // Names are tried in order: the full name, the part after the first colon, then the part
        // after the last. x:y:Lib finds y:Lib before Lib in the larger map and falls back to Lib
        // in the smaller one; null means that none matched.
        h256 const* found = LinkerObject::matchLibrary(c.name, c.libraries);
        if (!c.expected)
            EXPECT_EQ(found, nullptr) << c.name;
        else
        {
            ASSERT_NE(found, nullptr) << c.name;
            EXPECT_EQ(*found, *c.expected) << c.name;
        }
    }
}

} // namespace
} // namespace dev::zol
