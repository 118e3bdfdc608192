// Assembly programs compiled for the Orvix target and run on the test machine; each leaves its results in
// storage.
#include <test/unit/plixcodegen/Fixtures.h>

#include <test/machine/Machine.h>

#include <cctype>
#include <map>

namespace dev::test
{
namespace
{

// One row of the table: a source text, the dialect it is parsed in, and the storage it must leave
// behind.
struct Program
{
    char const* name;
    AsmFlavour flavour;
    char const* source;
    // The complete storage after the run, since the map is compared as a whole: a write to an
    // unlisted slot fails the test. A slot that ends at zero must be left out. "variables" stores
    // z, which is zero, in slot 1 and lists slot 0 only.
    std::map<u256, u256> storage;
};

// googletest finds this overload by argument-dependent lookup, so a failure prints the case name
// instead of the raw bytes of the struct.
void PrintTo(Program const& _program, std::ostream* _out)
{
    *_out << _program.name;
}

u256 const c_max = ~u256(0);

// Operands are chosen so that a mix-up changes the result. In "parameter order", f(7, 2, 3) gives
// 700 - (20 + 3) = 677, which no other order of 7, 2 and 3 yields. In "multiple return values",
// divmod(23, 5) gives 4 and 3, then divmod(40, 3) gives 13 and 1. In "literals", the three bytes
// of "abc" are left-aligned in the 32-byte word, hence the shift by 256 - 24 = 232 bits. In
// "switch without default", i = 0 and i = 3 match no case and write nothing.
Program const c_programs[] = {
    {"variables",
     AsmFlavour::Strict,
     "{ let x := 3 let y := 4 x := add(x, y) let z sstore(0, mul(x, y)) sstore(1, z) }",
     {{0, 28}}},
    {"outer variables from nested blocks",
     AsmFlavour::Strict,
     "{ let x := 1 { let y := 2 { x := add(x, y) } } sstore(0, x) }",
     {{0, 3}}},
    {"literals",
     AsmFlavour::Strict,
     "{ sstore(0, \"abc\") sstore(1, 0x10) sstore(2, "
     "0xffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff) }",
     {{0, u256(0x616263) << 232}, {1, 16}, {2, c_max}}},
    {"if", AsmFlavour::Strict, "{ let x := 5 if gt(x, 3) { sstore(0, 1) } if lt(x, 3) { sstore(1, 1) } }", {{0, 1}}},
    {"switch with default",
     AsmFlavour::Strict,
     "{ for { let i := 0 } lt(i, 4) { i := add(i, 1) } {"
     " switch i case 0 { sstore(0, 10) } case 2 { sstore(2, 12) } default { sstore(i, add(i, 100)) } } }",
     {{0, 10}, {1, 101}, {2, 12}, {3, 103}}},
    {"switch without default",
     AsmFlavour::Strict,
     "{ for { let i := 0 } lt(i, 4) { i := add(i, 1) } {"
     " switch i case 1 { sstore(i, 11) } case 2 { let y := 22 sstore(i, y) } } sstore(9, 9) }",
     {{1, 11}, {2, 22}, {9, 9}}},
    {"for",
     AsmFlavour::Strict,
     "{ let s := 0 for { let i := 1 } lt(i, 11) { i := add(i, 1) } { s := add(s, i) } sstore(0, s) }",
     {{0, 55}}},
    {"nested for",
     AsmFlavour::Strict,
     "{ let s := 0 for { let i := 0 } lt(i, 3) { i := add(i, 1) } {"
     " for { let j := 0 } lt(j, 4) { j := add(j, 1) } { s := add(s, mul(i, j)) } } sstore(0, s) }",
     {{0, 18}}},
    {"recursion",
     AsmFlavour::Strict,
     "{ function fact(n) -> r { switch n case 0 { r := 1 } default { r := mul(n, fact(sub(n, 1))) } }"
     " function fib(n) -> r { r := n if gt(n, 1) { r := add(fib(sub(n, 1)), fib(sub(n, 2))) } }"
     " sstore(0, fact(10)) sstore(1, fib(12)) }",
     {{0, 3628800}, {1, 144}}},
    {"mutual recursion",
     AsmFlavour::Strict,
     "{ function isEven(n) -> r { switch n case 0 { r := 1 } default { r := isOdd(sub(n, 1)) } }"
     " function isOdd(n) -> r { switch n case 0 { r := 0 } default { r := isEven(sub(n, 1)) } }"
     " sstore(0, isEven(10)) sstore(1, isOdd(7)) sstore(2, isOdd(4)) }",
     {{0, 1}, {1, 1}}},
    {"multiple return values",
     AsmFlavour::Strict,
     "{ function divmod(a, b) -> q, r { q := div(a, b) r := mod(a, b) }"
     " let q, r := divmod(23, 5) sstore(0, q) sstore(1, r)"
     " q, r := divmod(mul(q, 10), r) sstore(2, q) sstore(3, r) }",
     {{0, 4}, {1, 3}, {2, 13}, {3, 1}}},
    {"return variables start at zero",
     AsmFlavour::Strict,
     "{ function f() -> a, b { b := 2 } let x, y := f() sstore(0, x) sstore(1, y) }",
     {{1, 2}}},
    {"parameter order",
     AsmFlavour::Strict,
     "{ function f(a, b, c) -> x { x := sub(mul(a, 100), add(mul(b, 10), c)) } sstore(0, f(7, 2, 3)) }",
     {{0, 677}}},
    {"call above the definition and nested functions",
     AsmFlavour::Strict,
     "{ sstore(0, outer(5)) function outer(a) -> r { function inner(b) -> s { s := mul(b, 3) } r := add(inner(a), 1) } }",
     {{0, 16}}},
    {"code around a definition runs straight on",
     AsmFlavour::Strict,
     "{ let x := 1 sstore(0, x) function f() { sstore(5, 5) } sstore(1, add(x, 1)) }",
     {{0, 1}, {1, 2}}},
    {"functions without return values",
     AsmFlavour::Strict,
     "{ function set(k, v) { sstore(k, v) } set(3, 4) set(5, 6) }",
     {{3, 4}, {5, 6}}},
    {"the largest frame: 8 parameters and 8 return values",
     AsmFlavour::Strict,
     "{ function f(a1, a2, a3, a4, a5, a6, a7, a8) -> r1, r2, r3, r4, r5, r6, r7, r8 {"
     " r1 := a8 r2 := a7 r3 := a6 r4 := a5 r5 := a4 r6 := a3 r7 := a2 r8 := a1 }"
     " let b1, b2, b3, b4, b5, b6, b7, b8 := f(1, 2, 3, 4, 5, 6, 7, 8)"
     " sstore(1, b1) sstore(2, b2) sstore(3, b3) sstore(4, b4) sstore(5, b5) sstore(6, b6) sstore(7, b7) sstore(8, b8) }",
     {{1, 8}, {2, 7}, {3, 6}, {4, 5}, {5, 4}, {6, 3}, {7, 2}, {8, 1}}},
    {"labels: a backward loop",
     AsmFlavour::Loose,
     "{ let x := 0 loop: x := add(x, 1) jumpi(loop, lt(x, 5)) sstore(0, x) }",
     {{0, 5}}},
    {"labels: a forward jump", AsmFlavour::Loose, "{ let r := 0 jump(skip) r := 1 skip: sstore(0, add(r, 7)) }", {{0, 7}}},
    {"bare instructions and stack assignment", AsmFlavour::Loose, "{ let x := 0 2 3 add =: x sstore(0, x) }", {{0, 5}}},
};

// Holds no state of its own; it only ties the parameter type to the test, so each program runs on
// a machine created in the test body.
class Execution : public ::testing::TestWithParam<Program>
{
};

TEST_P(Execution, storesTheExpectedValues)
{
    Program const& program = GetParam();
    // The flavour must come from the same row as the source, because labels, jumps and bare
    // instructions are written for the loose dialect.
    bytes const code = orvixCode(analysedBlock(program.source, program.flavour));
    Machine machine;
    ExecutionResult const result = machine.execute(code);
    // The outcome is cast to int so that a failed run shows its numeric value in the message.
    EXPECT_TRUE(result.success()) << static_cast<int>(result.outcome);
    EXPECT_EQ(result.storage, program.storage);
    // Correct storage alone would not reveal a value left behind by a block, loop or call, so the
    // stack is checked as well.
    EXPECT_TRUE(result.stack.empty()) << "every block pops its variables";
}

// googletest accepts only letters, digits and underscores in a parameter name and needs each name
// to be unique. Dropping the other characters turns "labels: a forward jump" into
// "labelsaforwardjump", so two rows must differ in more than blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Programs, Execution, ::testing::ValuesIn(c_programs),
                         [](auto const& _info)
                         {
                             std::string name;
                             // The cast to unsigned char matters because std::isalnum is undefined
                             // for negative values other than EOF, and char may be signed.
                             for (char c : std::string(_info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

} // namespace
} // namespace dev::test
