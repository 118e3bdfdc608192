/*
 * Checks the text that the printer gives for syntax tree nodes, most of them built by hand and one
 * block parsed from source. The plain printer drops type names, while the one constructed with
 * `true` writes them after a colon and refuses nodes that belong to stack-level assembly.
 */
#include <test/unit/plix/PlixTestHelpers.h>

#include <liborvixasm/Instruction.h>

#include <libcore/Exceptions.h>

namespace dev::corvel::assembly::test
{
namespace
{

Literal literal(LiteralKind _kind, std::string _value, std::string _type = {})
{
    Literal result;
    result.kind = _kind;
    result.value = std::move(_value);
    result.type = std::move(_type);
    return result;
}

TEST(AsmPrinter, printsLiteralsByKind)
{
    AsmPrinter const plain;
    AsmPrinter const plix(true);
    EXPECT_EQ(plain(literal(LiteralKind::Number, "0x0A")), "0x0A");
    EXPECT_EQ(plix(literal(LiteralKind::Number, "7", "u8")), "7:u8");
    // Any text but "true" is false; the typed form appends the colon even to an empty type.
    EXPECT_EQ(plix(literal(LiteralKind::Boolean, "True", "bool")), "false:bool");
    EXPECT_EQ(plix(literal(LiteralKind::Boolean, "true")), "true:");
    // The length is given explicitly: nine characters, of which five have short escapes, 0x7f and
    // 0x80 need hex, and space and `~` are the printable ends that stay as they are.
    EXPECT_EQ(plain(literal(LiteralKind::String, std::string("\b\f\n\r\v\x7f\x80 ~", 9))), "\"\\b\\f\\n\\r\\v\\x7f\\x80 ~\"");
    // Built by count, because a string made from the literal "\0" would be empty.
    EXPECT_EQ(plain(literal(LiteralKind::String, std::string(1, '\0'))), "\"\\x00\"");
}

TEST(AsmPrinter, plainFormDropsTypes)
{
    ErrorList errors;
    auto block = parse("{ function f(a:u256) -> r:bool { } let x:u256 := 1:u256 }", AsmFlavour::Plix, errors);
    ASSERT_TRUE(block);
    EXPECT_EQ(AsmPrinter()(*block), "{\n    function f(a) -> r\n    {\n    }\n    let x := 1\n}");
}

TEST(AsmPrinter, typedFormHasNoInstructions)
{
    assembly::Instruction instruction;
    instruction.instruction = corvel::Instruction::IDENTITY;
    EXPECT_EQ(AsmPrinter()(instruction), "identity");
    EXPECT_THROW(AsmPrinter(true)(instruction), InternalCompilerError);
    FunctionalInstruction functional;
    functional.instruction = corvel::Instruction::GAS;
    EXPECT_THROW(AsmPrinter(true)(functional), InternalCompilerError);
    EXPECT_THROW(AsmPrinter(true)(Label{}), InternalCompilerError);
    EXPECT_THROW(AsmPrinter(true)(StackAssignment{}), InternalCompilerError);
    // The printer is the plain one here, so the exception comes from the default-built assignment
    // and not from the typed mode.
    EXPECT_THROW(AsmPrinter()(Assignment{}), InternalCompilerError);
}

} // namespace
} // namespace dev::corvel::assembly::test
