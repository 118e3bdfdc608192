// The shape of the code that the transform writes: as items of a zol assembly, and as bytes of the byte-level
// assembler in both of its modes.
#include <test/unit/plixcodegen/Fixtures.h>

#include <libplix/backends/orvix/AsmCodeGen.h>
#include <libplix/backends/orvix/OrvixAssembly.h>
#include <libplix/backends/orvix/OrvixCodeTransform.h>

#include <liborvixasm/Assembly.h>

#include <algorithm>
#include <sstream>
#include <vector>

namespace dev::test
{
namespace
{

/// Operations by name, pushes by value, "[n]" for a push of tag n and "n:" for tag n.
std::string itemsText(zol::Assembly const& _assembly)
{
    std::ostringstream text;
    for (auto const& item : _assembly.items())
    {
        // The position is still 0 before the first item, so a space is written only between items.
        if (text.tellp() > 0)
            text << ' ';
        switch (item.type())
        {
        case zol::Operation:
            text << corvel::instructionInfo(item.instruction()).name;
            break;
        case zol::Push:
            // Values print in decimal whatever the source used, so 0x40 shows as 64.
            text << item.data();
            break;
        case zol::PushTag:
            text << '[' << item.data() << ']';
            break;
        case zol::Tag:
            text << item.data() << ':';
            break;
        default:
            // Other kinds of item are shown by number instead of being skipped, so an unexpected
            // one makes the comparison fail.
            text << "<item " << int(item.type()) << '>';
        }
    }
    return text.str();
}

// Analyses the source and returns the items generated into a fresh assembly. The analysis gets the
// same `resolve` callback as the code generator, so both work with the same slot counts for
// outside names.
std::string zolItems(std::string const& _source, plix::ExternalIdentifierAccess const& _access = {})
{
    AnalysedBlock analysed = analysedBlock(_source, AsmFlavour::Strict, _access.resolve);
    zol::Assembly assembly;
    corvel::assembly::CodeGenerator::assemble(*analysed.block, *analysed.info, assembly, _access);
    // A whole program must remove everything it put on the stack.
    EXPECT_EQ(assembly.deposit(), 0);
    return itemsText(assembly);
}

struct LayoutCase
{
    char const* source;
    char const* items;
};

// Tags are numbered as they are created, not as they are placed: a switch takes 1 for its end
// before the labels of its cases. In `f(a) -> b` the body starts with the return label and a on
// the stack and pushes 0 for b. DUP2 SWAP1 POP assigns a to b, SWAP2 SWAP1 POP drops a and leaves
// b below the return label, and JUMP consumes that label. The caller pushes the return label [3],
// the argument 1 and the entry label [2], in that order.
LayoutCase const c_zolLayouts[] = {
    {"{ }", ""},
    {"{ let x := 1 x := 2 let y }", "1 2 SWAP1 POP 0 POP POP"},
    {"{ mstore(0x40, 0x80) }", "128 64 MSTORE"},
    {"{ if calldatasize() { sstore(0, 1) } }", "CALLDATASIZE ISZERO [1] JUMPI 1 0 SSTORE 1:"},
    {"{ switch calldatasize() case 1 { } case 2 { } default { } }",
     "CALLDATASIZE 1 DUP2 EQ [2] JUMPI 2 DUP2 EQ [3] JUMPI [1] JUMP 2: [1] JUMP 3: 1: POP"},
    {"{ let x := 0 switch x case 1 { } default { } }", "0 DUP1 1 DUP2 EQ [2] JUMPI [1] JUMP 2: 1: POP POP"},
    {"{ for { let i := 0 } lt(i, 2) { i := add(i, 1) } { } }",
     "0 1: 2 DUP2 LT ISZERO [2] JUMPI 3: 1 DUP2 ADD SWAP1 POP [1] JUMP 2: POP"},
    {"{ function f(a) -> b { b := a } let x := f(1) }",
     "[1] JUMP 2: 0 DUP2 SWAP1 POP SWAP2 SWAP1 POP JUMP 1: [3] 1 [2] JUMP 3: POP"},
    {"{ f() function f() { } }", "[1] [2] JUMP 1: [3] JUMP 2: JUMP 3:"},
    {"{ function f(a, b) -> c, d { c := a d := b } let x, y := f(1, 2) x, y := f(y, x) }",
     "[1] JUMP 2: 0 0 DUP3 SWAP2 POP DUP4 SWAP1 POP SWAP3 POP SWAP3 SWAP1 POP JUMP 1: "
     "[3] 2 1 [2] JUMP 3: [4] DUP3 DUP3 [2] JUMP 4: SWAP2 POP SWAP2 POP POP POP"},
    // Each block pops the variables it declares itself: not its functions, not those of the blocks around it,
    // and a loop's pre block only after the loop.
    {"{ let a := 1 { function f() -> x { let t := 2 x := t } let b let c := f() }"
     " for { let i := 0 let j := 1 } j { j := 0 } { let k } }",
     "1 [1] JUMP 2: 0 2 DUP1 SWAP2 POP POP SWAP1 JUMP 1: 0 [3] [2] JUMP 3: POP POP "
     "0 1 4: DUP1 ISZERO [5] JUMPI 0 POP 6: 0 SWAP1 POP [4] JUMP 5: POP POP POP"},
};

TEST(CodeLayout, zolItems)
{
    for (auto const& layout : c_zolLayouts)
        EXPECT_EQ(zolItems(layout.source), layout.items) << layout.source;
}

TEST(CodeLayout, outsideNamesGoThroughTheCallbacks)
{
    std::vector<plix::IdentifierContext> uses;
    plix::ExternalIdentifierAccess access;
    // Gives `ext` one stack slot and answers every other name with the largest 64-bit value.
    access.resolve = [](corvel::assembly::Identifier const& _identifier, plix::IdentifierContext, bool)
    { return _identifier.name == "ext" ? uint64_t(1) : uint64_t(-1); };
    access.generateCode =
        [&](corvel::assembly::Identifier const&, plix::IdentifierContext _context, plix::AbstractAssembly& _assembly)
    {
        uses.push_back(_context);
        // A read must leave one item for the name's single slot, and a write must consume the
        // value already on the stack. Swapping the two would break the stack height.
        if (_context == plix::IdentifierContext::RValue)
            _assembly.appendConstant(42);
        else
            _assembly.appendInstruction(corvel::Instruction::POP);
    };
    // 42 is the value read for y and 7 the value assigned to `ext`. The first POP comes from the
    // callback, the second removes y at the end of the block.
    EXPECT_EQ(zolItems("{ let y := ext ext := 7 }", access), "42 7 POP POP");
    // The callback runs once for each use, in the order of the code.
    EXPECT_EQ(uses, (std::vector{plix::IdentifierContext::RValue, plix::IdentifierContext::LValue}));

    // A callback that leaves a different number of items than the name has slots is caught right after it.
    access.generateCode = [](corvel::assembly::Identifier const&, plix::IdentifierContext, plix::AbstractAssembly& _assembly)
    {
        // `resolve` is still the one from above and promises one slot, so two constants make the
        // heights differ, 1 against 2.
        _assembly.appendConstant(1);
        _assembly.appendConstant(2);
    };
    EXPECT_EQ(commentOf<corvel::InternalCompilerError>([&] { zolItems("{ pop(ext) }", access); }),
              "Stack height mismatch between analysis and code generation phase: Analysis: 1 code gen: 2");
}

TEST(CodeLayout, aBlockStartsAtTheAssemblysDeposit)
{
    AnalysedBlock analysed = analysedBlock("{ let x := 1 sstore(x, 2) }", AsmFlavour::Strict);
    zol::Assembly assembly;
    // Two items that do not belong to the block. DUP2 must still find x, so variable positions
    // count from the height at which the block starts, and the final height of 2 shows that only x
    // was popped.
    assembly.append(u256(5));
    assembly.append(u256(6));
    corvel::assembly::CodeGenerator::assemble(*analysed.block, *analysed.info, assembly);
    EXPECT_EQ(itemsText(assembly), "5 6 1 2 DUP2 SSTORE POP");
    EXPECT_EQ(assembly.deposit(), 2);
}

TEST(CodeLayout, namedFunctionLabelsAreSharedAcrossBlocksOfOneAssembly)
{
    AnalysedBlock analysed = analysedBlock("{ function f() { } f() }", AsmFlavour::Strict);
    zol::Assembly assembly;
    // The last argument asks for function labels by name. Generating the same block twice then
    // places the label of f twice in one assembly.
    corvel::assembly::CodeGenerator::assemble(*analysed.block, *analysed.info, assembly, {}, true);
    corvel::assembly::CodeGenerator::assemble(*analysed.block, *analysed.info, assembly, {}, true);
    zol::AssemblyItem const entry = assembly.namedTag("f");
    // Counts the places where the label is set. The pushes of it, from the two calls, are items of
    // another type and do not match.
    EXPECT_EQ(std::count(assembly.items().begin(), assembly.items().end(), entry), 2);
    EXPECT_EQ(commentOf<zol::AssemblyException>([&] { assembly.assemble(); }), "Duplicate tag position.");
}

// One program with the bytes expected in each mode of the byte-level assembler; the name only
// identifies the row in a failure message.
struct BytesCase
{
    char const* name;
    AsmFlavour flavour;
    char const* source;
    char const* orvix10;
    char const* orvix15;
};

// Labels are absolute offsets in four bytes, in both modes. In the "if" row the 1.0 code has 36
// and 15 at 0 and 1, the push at 2 to 6 and 57 at 7, so the label is 8; in 1.5 the jump carries
// its label, and the target is 7. The 1.5 function has no return label on the stack, so its
// cleanup is one swap shorter. The typed function gives the same bytes as the untyped one, since
// types produce no code.
BytesCase const c_bytes[] = {
    {"function", AsmFlavour::Strict, "{ function f(a) -> b { b := a } let x := f(1) }",
     "6300000010 56 5b 6000 81 90 50 91 90 50 56 5b 630000001e 6001 6300000006 56 5b 50",
     "b00000000e b5 6000 81 90 50 90 50 b7 5b 6001 b300000005 50"},
    {"typed function", AsmFlavour::Plix, "{ function f(a:u256) -> b:u256 { b := a } let x:u256 := f(1:u256) }",
     "6300000010 56 5b 6000 81 90 50 91 90 50 56 5b 630000001e 6001 6300000006 56 5b 50",
     "b00000000e b5 6000 81 90 50 90 50 b7 5b 6001 b300000005 50"},
    {"for", AsmFlavour::Strict, "{ for { let i := 0 } lt(i, 2) { i := add(i, 1) } { } }",
     "6000 5b 6002 81 10 15 630000001b 57 5b 6001 81 01 90 50 6300000002 56 5b 50",
     "6000 5b 6002 81 10 15 b100000019 5b 6001 81 01 90 50 b000000002 5b 50"},
    {"if", AsmFlavour::Strict, "{ if calldatasize() { } }", "36 15 6300000008 57 5b", "36 15 b100000007 5b"},
    {"label and jumpi", AsmFlavour::Loose, "{ let x := 0 loop: x := add(x, 1) jumpi(loop, lt(x, 5)) }",
     "6000 5b 6001 81 01 90 50 6005 81 10 6300000002 57 50", "6000 5b 6001 81 01 90 50 6005 81 10 b100000002 50"},
};

TEST(CodeLayout, byteLevelAssemblerInBothModes)
{
    for (auto const& c : c_bytes)
    {
        // Both modes are generated from one analysis result, so generating code must not change it
        // in a way that affects the second run.
        AnalysedBlock const analysed = analysedBlock(c.source, c.flavour);
        EXPECT_EQ(toHex(byteLevelCode(analysed, false)), unspaced(c.orvix10)) << c.name;
        EXPECT_EQ(toHex(byteLevelCode(analysed, true)), unspaced(c.orvix15)) << c.name;
    }
}

} // namespace
} // namespace dev::test
