// The two assemblers behind the code transform, operation by operation: the byte-level one and the adapter to
// the zol assembly.
#include <test/unit/plixcodegen/Fixtures.h>

#include <libplix/backends/orvix/AsmCodeGen.h>
#include <libplix/backends/orvix/OrvixAssembly.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/Instruction.h>

#include <functional>

namespace dev::test
{
namespace
{

using corvel::Instruction;
using plix::OrvixAssembly;

// A sequence of assembler calls with the code and the stack height it must produce.
struct ByteCase
{
    char const* name;
    bool orvix15;
    std::function<void(OrvixAssembly&)> program;
    std::string bytes;
    // The height after the last call, counted from zero at the start. It is signed because the
    // assembler lets it fall below zero.
    int stackHeight;
};

// 64 hex digits are 32 bytes, the full operand that follows the 7f push in the first constants
// case.
std::string const c_ff32(64, 'f');

// In 1.0 mode a label reference is a five-byte push whose four-byte operand is the offset of the
// label. In 1.5 mode the jump instruction carries those four bytes itself and nothing is pushed.
ByteCase const c_byteCases[] = {
    {"nothing", false, [](OrvixAssembly&) {}, "", 0},
    {"constants are pushed in their fewest bytes", false,
     [](OrvixAssembly& _a)
     {
         // Zero still takes one operand byte, giving 6000.
         _a.appendConstant(0);
         _a.appendConstant(255);
         _a.appendConstant(256);
         _a.appendConstant(~u256(0));
     },
     "6000 60ff 610100 7f" + c_ff32, 4},
    {"instructions in either mode, the height unbounded below", true,
     [](OrvixAssembly& _a)
     {
         _a.appendConstant(1);
         _a.appendConstant(2);
         _a.appendInstruction(Instruction::ADD);
         // The height goes 1, 2, then 1 after ADD, and JUMPI takes two more, which ends at -1.
         _a.appendInstruction(Instruction::JUMPI);
     },
     "6001 6002 01 57", -1},
    {"1.0: a forward conditional jump", false,
     [](OrvixAssembly& _a)
     {
         auto label = _a.newLabelId();
         _a.appendJumpToIf(label);
         // This value needs 13 bytes, so its push takes 14. The label lands at 5 + 1 + 14 = 20,
         // hex 14, which checks that the forward reference is filled in from the real offset. The
         // height is -1 after the jump and 0 after this push.
         _a.appendConstant(u256(1) << 96);
         _a.appendLabel(label);
     },
     "6300000014 57 6c01000000000000000000000000 5b", 0},
    {"1.0: a jump states the height after it", false,
     [](OrvixAssembly& _a)
     {
         auto label = _a.newLabelId();
         // The second argument is a change added to the height. The pushed reference and JUMP
         // cancel out, so 0 becomes 3.
         _a.appendJumpTo(label, 3);
         _a.appendLabel(label);
     },
     "6300000006 56 5b", 3},
    {"1.0: references before and after the label", false,
     [](OrvixAssembly& _a)
     {
         auto label = _a.newLabelId();
         // The first reference occupies offsets 0 to 4, which puts the label at 5. Both references
         // therefore carry 5, whether written before or after it.
         _a.appendLabelReference(label);
         _a.appendLabel(label);
         _a.appendLabelReference(label);
         _a.appendJump(0);
     },
     "6300000005 5b 6300000005 56", 1},
    {"1.5: jumps carry their label", true,
     [](OrvixAssembly& _a)
     {
         auto label = _a.newLabelId();
         _a.appendLabel(label);
         _a.appendConstant(1);
         _a.appendJumpTo(label, 0);
         _a.appendConstant(1);
         // Only the condition is consumed, since no target was pushed: the height goes 1, 1, 2 and
         // back to 1.
         _a.appendJumpToIf(label);
     },
     "5b 6001 b000000000 6001 b100000000", 1},
    {"1.5: a subroutine", true,
     [](OrvixAssembly& _a)
     {
         auto routine = _a.newLabelId();
         // The start of the subroutine adds its 2 parameters to the height. The call then takes 2
         // and leaves 1, giving 1, and the return takes 1 and applies its change of -1, giving -1.
         _a.appendBeginsub(routine, 2);
         _a.appendJumpsub(routine, 2, 1);
         _a.appendReturnsub(1, -1);
         auto other = _a.newLabelId();
         // This call comes before its target is placed. The code ahead of the target takes 1 + 5 +
         // 1 + 5 = 12 bytes, hence the operand 0c.
         _a.appendJumpsub(other, 0, 0);
         _a.appendBeginsub(other, 0);
     },
     "b5 b300000000 b7 b30000000c b5", -1},
    {"the code size counts every byte", true,
     [](OrvixAssembly& _a)
     {
         // The size is not known yet at this point, so the operand is filled in later. Both pushes
         // count themselves: 5 + 2 + 5 = 12, hex 0c.
         _a.appendAssemblySize();
         _a.appendConstant(0);
         _a.appendAssemblySize();
     },
     "630000000c 6000 630000000c", 3},
};

TEST(OrvixAssembly, bytes)
{
    for (auto const& c : c_byteCases)
    {
        // A new assembler for each case keeps labels, height and bytes from leaking into the next
        // one.
        OrvixAssembly assembly(c.orvix15);
        c.program(assembly);
        zol::LinkerObject const object = assembly.finalize();
        EXPECT_EQ(toHex(object.bytecode), unspaced(c.bytes)) << c.name;
        EXPECT_TRUE(object.linkReferences.empty()) << c.name;
        EXPECT_EQ(assembly.stackHeight(), c.stackHeight) << c.name;
    }
}

// Named and unnamed labels draw on one counter that starts at 0. A name takes a number on first
// use and yields the same one afterwards, so asking for "f" again does not use up an id.
TEST(OrvixAssembly, labelIds)
{
    OrvixAssembly assembly(false);
    EXPECT_EQ(assembly.newLabelId(), 0u);
    EXPECT_EQ(assembly.namedLabel("f"), 1u);
    EXPECT_EQ(assembly.namedLabel("g"), 2u);
    EXPECT_EQ(assembly.namedLabel("f"), 1u);
    EXPECT_EQ(assembly.newLabelId(), 3u);
}

// A sequence of calls that must raise an internal compiler error, with the comment expected on it.
// An empty message means that no text is expected.
struct ErrorCase
{
    bool orvix15;
    std::function<void(OrvixAssembly&)> program;
    char const* message;
};

ErrorCase const c_errorCases[] = {
    {true, [](OrvixAssembly& _a) { _a.appendLabelReference(_a.newLabelId()); },
     "Cannot use plain label references in Ovrix1.5 mode."},
    {true, [](OrvixAssembly& _a) { _a.appendJump(0); }, "Plain JUMP used for Orvix 1.5"},
    {false, [](OrvixAssembly& _a) { _a.appendBeginsub(_a.newLabelId(), -1); }, "BEGINSUB used for Orvix 1.0"},
    {false, [](OrvixAssembly& _a) { _a.appendJumpsub(_a.newLabelId(), 0, 0); }, "JUMPSUB used for Orvix 1.0"},
    {false, [](OrvixAssembly& _a) { _a.appendReturnsub(0, 0); }, "RETURNSUB used for Orvix 1.0"},
    {false, [](OrvixAssembly& _a) { _a.appendLinkerSymbol("L"); }, "Linker symbols not yet implemented."},
    {true, [](OrvixAssembly& _a) { _a.appendLinkerSymbol("L"); }, "Linker symbols not yet implemented."},
    {false, [](OrvixAssembly& _a) { _a.appendLabel(0); }, "Label not found."},
    {true,
     [](OrvixAssembly& _a)
     {
         auto label = _a.newLabelId();
         _a.appendLabel(label);
         // Starting a subroutine places its label just as appendLabel does, so it counts as a
         // second placement.
         _a.appendBeginsub(label, 0);
     },
     "Label already set."},
    {false,
     [](OrvixAssembly& _a)
     {
         _a.appendJumpTo(_a.newLabelId(), 0);
         // Jumping to a label that is not placed yet is allowed, so only finalize can tell that it
         // never was.
         _a.finalize();
     },
     "Undefined but allocated label used."},
    {false, [](OrvixAssembly& _a) { _a.namedLabel(""); }, ""},
    {true, [](OrvixAssembly& _a) { _a.appendBeginsub(_a.newLabelId(), -1); }, ""},
    {true, [](OrvixAssembly& _a) { _a.appendJumpsub(_a.newLabelId(), 0, -1); }, ""},
    {true, [](OrvixAssembly& _a) { _a.appendReturnsub(-1, 0); }, ""},
    {false,
     [](OrvixAssembly& _a)
     {
         // 42 was never handed out as an id, so the expected text differs from that for an
         // allocated label without a position.
         _a.appendLabelReference(42);
         _a.finalize();
     },
     ""},
};

TEST(OrvixAssembly, errors)
{
    for (size_t i = 0; i < std::size(c_errorCases); ++i)
    {
        OrvixAssembly assembly(c_errorCases[i].orvix15);
        // Calling the program inside the lambda lets the exception come from an append or from
        // finalize; the test does not tell them apart.
        EXPECT_EQ(commentOf<corvel::InternalCompilerError>([&] { c_errorCases[i].program(assembly); }), c_errorCases[i].message)
            << "case " << i;
    }
}

TEST(ZolAssemblyAdapter, writesItemsAndDeposits)
{
    using corvel::assembly::ZolAssemblyAdapter;
    zol::Assembly assembly;
    ZolAssemblyAdapter adapter(assembly);
    // Ids from the adapter start at 1, while those of the byte-level assembler start at 0.
    EXPECT_EQ(adapter.newLabelId(), 1u);
    EXPECT_EQ(adapter.namedLabel("f"), 2u);
    EXPECT_EQ(adapter.namedLabel("f"), 2u);
    EXPECT_EQ(adapter.newLabelId(), 3u);

    auto const source = std::make_shared<std::string const>("s");
    SourceLocation const location{1, 4, source};
    // Raises the height to 5 and puts five items without a location at the front; the offset of 5
    // used below to skip them must match this count.
    for (int i = 0; i < 5; ++i)
        adapter.appendConstant(0);
    // Applies to the items appended from here on. The checks below find this location on the jumps
    // and the label, and none on the first constant.
    adapter.setSourceLocation(location);
    // Pushing the tag adds one, JUMP takes it, and the stated change of 2 leads from 5 to 7.
    adapter.appendJumpTo(7, 2);
    EXPECT_EQ(adapter.stackHeight(), 7);
    // The tag adds one and JUMPI takes two, so 7 becomes 6.
    adapter.appendJumpToIf(7);
    EXPECT_EQ(adapter.stackHeight(), 6);
    adapter.appendLabel(7);
    EXPECT_EQ(adapter.stackHeight(), 6);

    zol::AssemblyItems const expected{zol::AssemblyItem(zol::PushTag, 7), zol::AssemblyItem(Instruction::JUMP),
                                      zol::AssemblyItem(zol::PushTag, 7), zol::AssemblyItem(Instruction::JUMPI),
                                      zol::AssemblyItem(zol::Tag, 7)};
    zol::AssemblyItems const items(assembly.items().begin() + 5, assembly.items().end());
    EXPECT_EQ(items, expected);
    for (auto const& item : items)
        EXPECT_EQ(item.location(), location);
    EXPECT_TRUE(assembly.items().front().location().isEmpty());

    // A jump whose stated height is below zero appends its JUMP, then fails.
    size_t const itemCount = assembly.items().size();
    // From a height of 6, JUMP takes one and the stated change of -8 would lead to -3.
    EXPECT_THROW(adapter.appendJump(-8), corvel::InvalidDeposit);
    EXPECT_EQ(assembly.items().size(), itemCount + 1);
}

TEST(ZolAssemblyAdapter, refusesSubroutinesAndForeignTags)
{
    using corvel::assembly::ZolAssemblyAdapter;
    zol::Assembly assembly;
    ZolAssemblyAdapter adapter(assembly);
    EXPECT_EQ(commentOf<corvel::InternalCompilerError>([&] { adapter.appendBeginsub(1, 0); }),
              "BEGINSUB not implemented for Orvix 1.0");
    EXPECT_EQ(commentOf<corvel::InternalCompilerError>([&] { adapter.appendJumpsub(1, 0, 0); }),
              "JUMPSUB not implemented for Orvix 1.0");
    EXPECT_EQ(commentOf<corvel::InternalCompilerError>([&] { adapter.appendReturnsub(0, 0); }),
              "RETURNSUB not implemented for Orvix 1.0");
    // The refusals must come before anything is written, or a failed call would leave stray items
    // in the assembly.
    EXPECT_TRUE(assembly.items().empty());

    // Moving the tag into a sub-assembly makes its id too large for a label id, even with the
    // small numbers 3 and 0 used here.
    zol::AssemblyItem const foreign = zol::AssemblyItem(zol::Tag, 3).toSubAssemblyTag(0);
    EXPECT_EQ(commentOf<corvel::InternalCompilerError>([&] { ZolAssemblyAdapter::assemblyTagToIdentifier(foreign); }),
              "Tag id too large.");
}

} // namespace
} // namespace dev::test
