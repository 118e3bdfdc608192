/*
 * Checks assembly items one at a time: how they copy and compare, which accessor calls they
 * refuse, their stack effect and encoded size, and their two printed forms. The tests build items
 * directly from a kind and data, an instruction or a number, without an assembly around them.
 * Sizes and texts run through tables of rows, so a further kind is covered by adding a row with
 * its expected values.
 */
#include "Helpers.h"

#include <liborvixasm/AssemblyItem.h>

#include <array>
#include <limits>
#include <sstream>

namespace dev::zol
{
namespace
{

using corvel::Instruction;
using test::commentOf;

// A push tag keeps the tag id in the low 64 bits of its data and the sub-assembly id plus one
// above them; this factor moves a value into the upper part.
u256 const c_2to64 = u256(1) << 64;
// The sub-assembly id reported for a tag whose upper part is zero, that is, a tag of the assembly
// itself.
size_t const c_noSub = std::numeric_limits<size_t>::max();

std::string debugForm(AssemblyItem const& _item)
{
    std::ostringstream out;
    out << _item;
    return out.str();
}

// Takes the item by value, so the caller's item keeps its jump type and the changed copy can be
// used inside an expression or a table row.
AssemblyItem withJumpType(AssemblyItem _item, AssemblyItem::JumpType _jumpType)
{
    _item.setJumpType(_jumpType);
    return _item;
}

SourceLocation location(int _start, int _end)
{
    return SourceLocation(_start, _end, std::make_shared<std::string const>("a.cvl"));
}

TEST(AssemblyItem, ConstructionAndValueSemantics)
{
    // The opcode is taken from the low byte of the data: 0x1156 yields 0x56, which is JUMP.
    EXPECT_EQ(AssemblyItem(Operation, 0x1156).instruction(), Instruction::JUMP);
    EXPECT_EQ(AssemblyItem(u256(7)).type(), Push);
    EXPECT_EQ(AssemblyItem(Instruction::ADD).getJumpType(), AssemblyItem::JumpType::Ordinary);

    AssemblyItem original(PushTag, 3);
    AssemblyItem const copy = original;
    original.setData(4);
    EXPECT_EQ(copy.data(), 3);
    EXPECT_EQ(original.data(), 4);

    // The pushed value is null until it is set, and a copy taken earlier does not see a later one.
    AssemblyItem const pushedBefore = original;
    original.setPushedValue(9);
    ASSERT_NE(original.pushedValue(), nullptr);
    EXPECT_EQ(*original.pushedValue(), 9);
    EXPECT_EQ(pushedBefore.pushedValue(), nullptr);

    // Only kind and opcode or data take part in comparisons.
    AssemblyItem const plain(Instruction::JUMP);
    AssemblyItem const annotated(
        withJumpType(AssemblyItem(Instruction::JUMP, location(1, 2)), AssemblyItem::JumpType::OutOfFunction));
    EXPECT_EQ(plain, annotated);
    EXPECT_FALSE(plain < annotated);
    EXPECT_FALSE(annotated < plain);
    EXPECT_NE(AssemblyItem(Push, 1), AssemblyItem(PushTag, 1));
    // Kind is compared before content, so an operation with opcode 0xff still sorts before a push
    // of 0.
    EXPECT_LT(AssemblyItem(Instruction::SELFDESTRUCT), AssemblyItem(u256(0)));
    EXPECT_LT(AssemblyItem(Instruction::ADD), AssemblyItem(Instruction::MUL));
    EXPECT_LT(AssemblyItem(u256(1)), AssemblyItem(u256(2)));
    EXPECT_LT(AssemblyItem(Tag, 9), AssemblyItem(PushData, 1));
}

// An accessor throws when the kind does not fit: an operation has no data to read or set, a number
// push has no instruction, and the tag conversions refuse items that are no tags.
TEST(AssemblyItem, PreconditionsOfTheAccessors)
{
    EXPECT_EQ(commentOf<Exception>([] { AssemblyItem(Instruction::ADD).data(); }), "");
    EXPECT_EQ(commentOf<Exception>([] { AssemblyItem(Instruction::ADD).setData(1); }), "");
    EXPECT_EQ(commentOf<Exception>([] { AssemblyItem(u256(1)).instruction(); }), "");
    EXPECT_EQ(commentOf<Exception>([] { AssemblyItem(u256(1)).tag(); }), "");
    EXPECT_EQ(commentOf<Exception>([] { AssemblyItem(PushSub, 1).pushTag(); }), "");
    EXPECT_EQ(commentOf<Exception>([] { AssemblyItem(u256(1)).splitForeignPushTag(); }), "");
    EXPECT_EQ(commentOf<Exception>([] { AssemblyItem(u256(1)).toSubAssemblyTag(0); }), "");
}

TEST(AssemblyItem, SubAssemblyTags)
{
    // 5 + 3 * 2^64 splits into tag 5 and sub-assembly 3 - 1 = 2.
    AssemblyItem const foreign(PushTag, 5 + 3 * c_2to64);
    EXPECT_EQ(foreign.splitForeignPushTag(), std::make_pair(size_t(2), size_t(5)));
    EXPECT_EQ(foreign.toAssemblyText(), "tag_2_5");
    EXPECT_EQ(debugForm(foreign), " PushTag 2:5");
    EXPECT_EQ(AssemblyItem(PushTag, 5).splitForeignPushTag(), std::make_pair(c_noSub, size_t(5)));

    AssemblyItem const tag(Tag, 7, location(0, 1));
    // Sub-assembly 0 is stored as 1, which keeps its tag 7 distinct from this assembly's own tag
    // 7.
    AssemblyItem const pushed = tag.toSubAssemblyTag(0);
    EXPECT_EQ(pushed.type(), PushTag);
    EXPECT_EQ(pushed.data(), 7 + c_2to64);
    EXPECT_EQ(commentOf<Exception>([&] { pushed.toSubAssemblyTag(1); }), "Tag already has subassembly set.");

    AssemblyItem retagged(PushTag, 5 + 3 * c_2to64);
    // c_noSub + 1 wraps to 0, so the earlier sub-assembly id is cleared and the bare tag 9
    // remains.
    retagged.setPushTagSubIdAndTag(c_noSub, 9);
    EXPECT_EQ(retagged.data(), 9);
    retagged.setPushTagSubIdAndTag(0, 9);
    EXPECT_EQ(retagged.data(), 9 + c_2to64);

    EXPECT_EQ(tag.pushTag(), AssemblyItem(PushTag, 7));
    // The derived push starts without a location, although the tag has one.
    EXPECT_TRUE(tag.pushTag().location().isEmpty());
    EXPECT_EQ(AssemblyItem(PushTag, 7).tag(), tag);
}

TEST(AssemblyItem, StackAccountingAndSize)
{
    // The deposit is the net change in stack height: ADD takes two values and leaves one.
    EXPECT_EQ(AssemblyItem(Instruction::ADD).deposit(), -1);
    EXPECT_EQ(AssemblyItem(Instruction::DUP3).deposit(), 1);
    EXPECT_EQ(AssemblyItem(Instruction::CALL).arguments(), 7);
    EXPECT_EQ(AssemblyItem(Tag, 1).deposit(), 0);
    EXPECT_EQ(AssemblyItem(UndefinedItem).deposit(), 0);

    struct Row
    {
        AssemblyItem item;
        // Opcode byte plus operand. Zero still takes one operand byte, 255 fits in one and gives
        // 2, 256 needs two and gives 3, and a tag push takes the three address bytes and gives 4.
        unsigned size;
        bool functional;
    };
    // Sizes with three address bytes.
    std::array const rows{
        Row{AssemblyItem(Instruction::ADD), 1, true},
        Row{AssemblyItem(Instruction::DUP1), 1, false},
        Row{AssemblyItem(Instruction::SWAP1), 1, false},
        Row{AssemblyItem(Tag, 1), 1, false},
        Row{AssemblyItem(u256(0)), 2, true},
        Row{AssemblyItem(u256(255)), 2, true},
        Row{AssemblyItem(u256(256)), 3, true},
        Row{AssemblyItem(~u256(0)), 33, true},
        Row{AssemblyItem(PushString, 1), 33, true},
        Row{AssemblyItem(PushTag, 1), 4, true},
        Row{AssemblyItem(PushSub, 0), 4, true},
        Row{AssemblyItem(PushData, 1), 4, true},
        Row{AssemblyItem(PushSubSize, 0), 5, true},
        Row{AssemblyItem(PushProgramSize), 5, true},
        Row{AssemblyItem(PushLibraryIdentity, 1), 33, true},
        Row{AssemblyItem(PushDeployTimeIdentity), 33, true},
    };
    AssemblyItems items;
    for (Row const& row : rows)
    {
        SCOPED_TRACE(debugForm(row.item));
        EXPECT_EQ(row.item.bytesRequired(3), row.size);
        EXPECT_EQ(row.item.canBeFunctional(), row.functional);
        if (row.item.type() != Operation && row.item.type() != Tag)
        {
            EXPECT_EQ(row.item.deposit(), 1);
        }
        items.push_back(row.item);
    }
    // The total over a list is the plain sum of the item sizes, here 165.
    EXPECT_EQ(bytesRequired(items, 3), 1 + 1 + 1 + 1 + 2 + 2 + 3 + 33 + 33 + 4 + 4 + 4 + 5 + 5 + 33 + 33);
    EXPECT_FALSE(AssemblyItem(UndefinedItem).canBeFunctional());
    EXPECT_THROW(AssemblyItem(UndefinedItem).bytesRequired(1), corvel::InvalidOpcode);
    EXPECT_THROW(AssemblyItem(static_cast<AssemblyItemType>(12)).bytesRequired(1), corvel::InvalidOpcode);
}

TEST(AssemblyItem, Texts)
{
    // The distinct start and end of the key show which bytes an abbreviated debug text keeps: the
    // last four for strings and data, the first and last four for libraries.
    u256 const key("0x1122334455667788990011223344556677889900112233445566778899aabbcc");
    std::string const keyHex = "1122334455667788990011223344556677889900112233445566778899aabbcc";
    struct Row
    {
        AssemblyItem item;
        std::string text;
        // Debug text prints pushed numbers and sub-assembly ids in hexadecimal, so 26 becomes 1a,
        // while tag ids stay decimal in both forms.
        std::string debug;
    };
    std::array const rows{
        Row{AssemblyItem(Instruction::KECCAK256), "keccak256", " KECCAK256"},
        Row{AssemblyItem(Instruction::JUMPI), "jumpi", " JUMPI\t"},
        Row{withJumpType(AssemblyItem(Instruction::JUMP), AssemblyItem::JumpType::IntoFunction), "jump\t// in", " JUMP\t[in]"},
        Row{withJumpType(AssemblyItem(Instruction::JUMP), AssemblyItem::JumpType::OutOfFunction), "jump\t// out", " JUMP\t[out]"},
        Row{AssemblyItem(u256(0)), "0x0", " PUSH 0"},
        Row{AssemblyItem(u256(5)), "0x5", " PUSH 5"},
        Row{AssemblyItem(u256(256)), "0x100", " PUSH 100"},
        Row{AssemblyItem(u256(0xabcde)), "0xabcde", " PUSH ABCDE"},
        Row{withJumpType(AssemblyItem(u256(1)), AssemblyItem::JumpType::OutOfFunction), "0x1\t// out", " PUSH 1"},
        Row{AssemblyItem(PushString, key), "data_" + keyHex, " PushString99aabbcc"},
        Row{AssemblyItem(PushTag, 0), "tag_0", " PushTag 0"},
        Row{AssemblyItem(PushTag, 12), "tag_12", " PushTag 12"},
        Row{AssemblyItem(PushSub, 26), "dataOffset(sub_26)", " PushSub 1a"},
        Row{AssemblyItem(PushSubSize, 26), "dataSize(sub_26)", " PushSubSize 1a"},
        Row{AssemblyItem(PushProgramSize), "bytecodeSize", " PushProgramSize"},
        Row{AssemblyItem(Tag, 3), "tag_3:", " Tag 3"},
        Row{AssemblyItem(Tag, 65536), "tag_65536:", " Tag 65536"},
        Row{AssemblyItem(Tag, 0xfffffffe), "tag_4294967294:", " Tag 4294967294"},
        Row{AssemblyItem(PushData, key), "data_" + keyHex, " PushData 99aabbcc"},
        Row{AssemblyItem(PushLibraryIdentity, key), "linkerSymbol(\"" + keyHex + "\")",
            " PushLibraryIdentity 11223344...99aabbcc"},
        Row{AssemblyItem(PushDeployTimeIdentity), "deployTimeIdentity()", " PushDeployTimeIdentity"},
    };
    for (Row const& row : rows)
    {
        EXPECT_EQ(row.item.toAssemblyText(), row.text);
        EXPECT_EQ(debugForm(row.item), row.debug);
    }
    // Debug output must cope with an undefined item, for which toAssemblyText() throws.
    EXPECT_EQ(debugForm(AssemblyItem(UndefinedItem)), " ???");
}

TEST(AssemblyItem, TextErrors)
{
    EXPECT_EQ(commentOf<AssemblyException>([] { AssemblyItem(UndefinedItem).toAssemblyText(); }), "Invalid assembly item.");
    EXPECT_EQ(commentOf<AssemblyException>([] { AssemblyItem(static_cast<Instruction>(0x0c)).toAssemblyText(); }),
              "Invalid instruction.");
    // Own tags go up to 2^32 - 2; only data with sub-assembly bits cannot be a declared tag.
    EXPECT_EQ(commentOf<AssemblyException>([] { AssemblyItem(Tag, c_2to64).toAssemblyText(); }),
              "Declaration of sub-assembly tag.");
    AssemblyItem const unknownKind(static_cast<AssemblyItemType>(12));
    EXPECT_THROW(unknownKind.toAssemblyText(), corvel::InvalidOpcode);
    EXPECT_THROW(debugForm(unknownKind), corvel::InvalidOpcode);
}

} // namespace
} // namespace dev::zol
