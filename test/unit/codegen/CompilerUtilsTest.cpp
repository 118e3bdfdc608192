// The emitters for conversions, cleanup, shifts, stack moves, memory stores, storage packing and the version-1
// encoder, run on the test machine on revisions with and without shift instructions.

#include <libcorvel/codegen/Compiler.h>
#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/LValue.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>
#include <libcorvel/interface/CompilerStack.h>

#include <test/machine/Machine.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace dev::corvel::test
{
namespace
{

using dev::test::ExecutionResult;
using dev::test::Machine;

// Loops over this list build a fresh CompilerContext for each entry, so the same cases must give
// the same words whichever instructions the emitter chooses.
constexpr std::array c_revisions{OrvixVersion::quevarium(), OrvixVersion::draventhal()};

ExecutionResult run(CompilerContext const& _context)
{
    // The machine takes its revision from the context that emitted the code, so the two cannot
    // disagree. The program starts with empty call data; a test that needs call data has to call
    // Machine itself.
    return Machine(_context.orvixVersion()).execute(_context.assembledObject().bytecode);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so
// cannot be used here. An empty stack yields 0 after recording a failure, so a case that expects 0
// still fails.
u256 top(ExecutionResult const& _result)
{
    EXPECT_TRUE(_result.success());
    EXPECT_FALSE(_result.stack.empty());
    return _result.stack.empty() ? u256(0) : _result.stack.back();
}

u256 lowMask(unsigned _bits)
{
    // Widths of 256 and more get the all-ones word directly, without a shift by the full word
    // width. For 8 the result is (1 << 8) - 1 = 0xff.
    return _bits >= 256 ? ~u256(0) : (u256(1) << _bits) - 1;
}

/// What a clean value of an integer type of `_bits` holds for the word: the low bits, sign-extended when signed.
u256 cleaned(u256 const& _word, unsigned _bits, bool _signed)
{
    u256 low = _word & lowMask(_bits);
    // For a word ending in 0xa5 and 8 bits, bit 7 is set: the signed result is 0xa5 with all
    // higher bits one, the unsigned result is 0xa5. At 256 bits there is nothing above the value
    // to fill, so the word is returned as it is.
    if (_signed && _bits < 256 && ((low >> (_bits - 1)) & 1))
        return low | ~lowMask(_bits);
    return low;
}

std::shared_ptr<IntegerType const> integer(unsigned _bits, bool _signed)
{
    return TypeProvider::integer(_bits, _signed ? IntegerType::Modifier::Signed : IntegerType::Modifier::Unsigned);
}

/// The 32-byte word of memory at `_offset`.
u256 memoryWord(ExecutionResult const& _result, size_t _offset)
{
    // Builds the word big-endian: the byte at _offset ends up as the most significant one. Offsets
    // past the end of the recorded memory count as zero instead of being read.
    u256 word;
    for (size_t i = 0; i < 32; ++i)
        word = (word << 8) | (_offset + i < _result.memory.size() ? _result.memory[_offset + i] : 0);
    return word;
}

TEST(CompilerUtils, integerConversionsCleanDirtyBitsAtEveryWidth)
{
    // Garbage above the value, the value's sign bit set or clear.
    std::array const dirtyWords{~u256(0), u256("0x5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a"),
                                u256("0xa5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5"), u256(0x7f)};
    // 32 widths, two signednesses and four words, each with three separate programs. At 256 bits
    // the narrow and the wide type are the same, so all three programs must return the word
    // unchanged.
    for (unsigned bits = 8; bits <= 256; bits += 8)
        for (bool isSigned : {false, true})
            for (u256 const& word : dirtyWords)
            {
                auto const narrow = integer(bits, isSigned);
                auto const wide = integer(256, isSigned);
                u256 const expected = cleaned(word, bits, isSigned);
                // Names the type and the word in each failure message, which would otherwise not
                // tell the loop's iterations apart.
                SCOPED_TRACE(narrow->toString(false) + " " + word.str());

                // Widening cleans by the source's width, without being asked to.
                CompilerContext widening;
                widening << word;
                CompilerUtils(widening).convertType(*narrow, *wide);
                EXPECT_EQ(top(run(widening)), expected);

                // Narrowing emits nothing unless asked to clean.
                CompilerContext narrowing;
                narrowing << word;
                CompilerUtils(narrowing).convertType(*wide, *narrow, true);
                EXPECT_EQ(top(run(narrowing)), expected);

                // Without the cleanup flag the garbage has to survive, so the expected value is
                // the raw word and not the cleaned one. A later widening from the narrow type
                // removes it, as the first program shows.
                CompilerContext unchanged;
                unchanged << word;
                CompilerUtils(unchanged).convertType(*wide, *narrow);
                EXPECT_EQ(top(run(unchanged)), word);
            }
}

TEST(CompilerUtils, chopSignBitsCutsToTheTargetWidth)
{
    // For 8 to 16 bits, 0x1234ff has the low byte 0xff, which is -1, and -1 in a 16-bit field is
    // 0xffff with zeros above. For 16 to 8 bits, 0xff80 is cut to 0x80. The byte 0x7f is positive,
    // so only the garbage above it goes.
    struct Case
    {
        unsigned fromBits;
        unsigned toBits;
        u256 word;
        u256 expected;
    };
    // A negative value becomes its two's complement in the target's field, whatever the source's width.
    std::array const cases{
        Case{8, 16, u256("0x1234ff"), 0xffff}, Case{16, 8, u256("0xabcdff80"), 0x80},
        Case{8, 256, ~u256(0), ~u256(0)},      Case{32, 64, u256("0x80000000"), u256("0xffffffff80000000")},
        Case{8, 16, u256("0xab7f"), 0x7f},
    };
    for (Case const& testCase : cases)
    {
        CompilerContext context;
        context << testCase.word;
        // The third argument asks for cleanup, the fourth for zeros instead of sign bits above the
        // target width. With the third alone, a negative value would come back sign-extended to
        // the whole word, as in the test of all widths.
        CompilerUtils(context).convertType(*integer(testCase.fromBits, true), *integer(testCase.toBits, true), true, true);
        EXPECT_EQ(top(run(context)), testCase.expected) << testCase.fromBits << " -> " << testCase.toBits;
    }
}

TEST(CompilerUtils, identitiesAndContractsKeepAllBits)
{
    // Bit 255 lies outside the low 160 bits and shows whether a conversion masks; 0x1234 is what
    // remains if it does.
    u256 const word = (u256(1) << 255) | 0x1234;
    CompilerContext context;
    context << word;
    CompilerUtils(context).convertType(*TypeProvider::identity(), *TypeProvider::identity(), true);
    context << word;
    CompilerUtils(context).convertType(*TypeProvider::identity(), *TypeProvider::uint(160), true);
    context << word;
    CompilerUtils(context).convertType(*TypeProvider::uint(160), *TypeProvider::identity());
    // Each conversion replaces its own slot, so one run leaves the three results in order, the
    // first at the bottom. Identity to identity keeps bit 255 even with cleanup. Going to uint160
    // with cleanup drops it, and coming from uint160 drops it without being asked, since the
    // source is only 160 bits wide.
    ExecutionResult const result = run(context);
    ASSERT_EQ(result.stack.size(), 3u);
    EXPECT_EQ(result.stack[0], word);
    EXPECT_EQ(result.stack[1], u256(0x1234));
    EXPECT_EQ(result.stack[2], u256(0x1234));
}

TEST(CompilerUtils, fixedBytesConversionsOnEveryRevision)
{
    struct Case
    {
        TypePointer from;
        TypePointer to;
        bool cleanup;
        u256 word;
        u256 expected;
    };
    // All bytes differ from their neighbours, so a wrong shift or mask gives a visibly different
    // result. The first bytes serve as a fixed-bytes value, which is left-aligned, the last ones
    // as an integer, which is right-aligned.
    u256 const dirty("0xaabbccddeeff00112233445566778899aabbccddeeff00112233445566778899");
    auto const bytes = [](unsigned _n) { return TypeProvider::fixedBytes(_n); };
    // Conversions between fixed bytes and integers go through the number of the fixed-bytes width.
    // From bytes4 to uint16, 0xaabbccdd is cut to its low half, 0xccdd. From uint16 to bytes4,
    // 0x8899 counts as 0x00008899 and moves up by 224 bits, so the first two bytes are zero.
    // Shortening bytes4 to bytes2 leaves the word alone unless cleanup is requested.
    std::array const cases{
        Case{bytes(2), bytes(4), false, dirty, u256(0xaabb) << 240},
        Case{bytes(4), bytes(2), false, dirty, dirty},
        Case{bytes(4), bytes(2), true, dirty, u256(0xaabb) << 240},
        Case{bytes(32), bytes(32), true, dirty, dirty},
        Case{bytes(4), TypeProvider::uint(32), false, dirty, u256(0xaabbccdd)},
        Case{bytes(4), TypeProvider::uint(16), true, dirty, u256(0xccdd)},
        Case{TypeProvider::uint(16), bytes(4), false, dirty, u256(0x8899) << 224},
        Case{bytes(1), TypeProvider::uint(8), false, dirty, u256(0xaa)},
        Case{bytes(32), TypeProvider::uint(256), false, dirty, dirty},
    };
    for (OrvixVersion revision : c_revisions)
        for (Case const& testCase : cases)
        {
            CompilerContext context(revision);
            context << testCase.word;
            CompilerUtils(context).convertType(*testCase.from, *testCase.to, testCase.cleanup);
            EXPECT_EQ(top(run(context)), testCase.expected)
                << testCase.from->toString(false) << " -> " << testCase.to->toString(false) << " on " << revision.name();
        }
}

TEST(CompilerUtils, shiftsOnEveryRevision)
{
    // Zero must leave the word as it is, and 255 must leave a single bit: the top one after the
    // left shift, the lowest one after the right shift. Both shifts share a program, so the second
    // also runs with a foreign slot beneath it.
    for (OrvixVersion revision : c_revisions)
        for (unsigned bits : {0u, 1u, 8u, 96u, 224u, 255u})
        {
            CompilerContext context(revision);
            CompilerUtils utils(context);
            context << ~u256(0);
            utils.leftShiftNumberOnStack(bits);
            context << ~u256(0);
            utils.rightShiftNumberOnStack(bits);
            ExecutionResult const result = run(context);
            ASSERT_EQ(result.stack.size(), 2u);
            EXPECT_EQ(result.stack[0], ~u256(0) << bits) << bits;
            EXPECT_EQ(result.stack[1], ~u256(0) >> bits) << bits;
        }
}

TEST(CompilerUtils, externalFunctionFormsKeepTheLow160BitsOfTheIdentity)
{
    // Both inputs carry excess bits. Bit 200 lies above the identity's 160 bits, which leaves 5;
    // the byte 0xab lies above the selector's 32 bits, which leaves 0x12345678.
    u256 const identity = (u256(1) << 200) + 5;
    u256 const selector("0xab12345678");
    for (OrvixVersion revision : c_revisions)
        for (bool leftAligned : {false, true})
        {
            CompilerContext context(revision);
            CompilerUtils utils(context);
            context << identity << selector;
            utils.combineExternalFunctionType(leftAligned);
            // Splitting consumes the combined word, so a copy is split and the original stays in
            // slot 0 for its own check. The identity then lies below the selector, the same order
            // in which combining takes them.
            context << Instruction::DUP1;
            utils.splitExternalFunctionType(leftAligned);
            ExecutionResult const result = run(context);
            ASSERT_EQ(result.stack.size(), 3u);
            // The combined form is 5 << 32 | 0x12345678 = 0x512345678. It fills 160 + 32 = 192
            // bits, so the left-aligned form is the same number moved up by 256 - 192 = 64 bits.
            u256 const rightAligned = (u256(5) << 32) | 0x12345678;
            EXPECT_EQ(result.stack[0], leftAligned ? rightAligned << 64 : rightAligned);
            EXPECT_EQ(result.stack[1], u256(5));
            EXPECT_EQ(result.stack[2], u256(0x12345678));
        }
}

TEST(CompilerUtils, zeroInternalFunctionOfCreationCodeHasNoRuntimeHalf)
{
    // Creation code calls the upper half of a function value and runtime code the lower one; the zero value of
    // creation code must not hand runtime code an offset into some other code.
    auto const function =
        std::make_shared<FunctionType>(std::vector<std::string>{}, std::vector<std::string>{}, FunctionType::Kind::Internal);
    for (bool creation : {false, true})
    {
        CompilerContext runtime;
        // The creation context is given a pointer to the runtime context, so runtime is declared
        // first and outlives it.
        CompilerContext constructing(OrvixVersion{}, &runtime);
        CompilerContext& context = creation ? constructing : runtime;
        CompilerUtils(context).pushZeroValue(*function);
        // Low-level functions are appended behind this point. Without the STOP, execution would
        // run on into them instead of ending with the function value on the stack.
        context << Instruction::STOP;
        context.appendMissingLowLevelFunctions();
        u256 const value = top(run(context));
        // A creation value holds its own entry in the bits above the lower 32, a runtime value in
        // the lower 32 alone. The next check therefore wants a zero lower half for creation, and
        // for runtime a value that fits in 32 bits.
        u256 const entry = creation ? value >> 32 : value;
        EXPECT_EQ(value & 0xffffffff, creation ? u256(0) : value);
        // Stops the test here if the entry lies outside the code, since the value is about to be
        // used as an index into it.
        ASSERT_LT(entry, u256(context.assembledObject().bytecode.size()));
        // The entry is a jump destination followed by INVALID.
        EXPECT_EQ(context.assembledObject().bytecode.at(size_t(entry)), uint8_t(Instruction::JUMPDEST));
        EXPECT_EQ(context.assembledObject().bytecode.at(size_t(entry) + 1), uint8_t(Instruction::INVALID));
    }
}

TEST(CompilerUtils, stackMoves)
{
    struct Case
    {
        std::string name;
        std::function<void(CompilerUtils&)> move;
        // The whole stack, bottom first, so a slot too many or too few fails as well as a wrong
        // order.
        std::vector<u256> expected;
    };
    // The stack starts as 1 2 3 4 5, 5 on top.
    std::vector<Case> const cases{
        {"moveIntoStack(2, 1)", [](CompilerUtils& _u) { _u.moveIntoStack(2, 1); }, {1, 2, 5, 3, 4}},
        {"moveIntoStack(1, 2)", [](CompilerUtils& _u) { _u.moveIntoStack(1, 2); }, {1, 2, 4, 5, 3}},
        {"moveToStackTop(2, 1)", [](CompilerUtils& _u) { _u.moveToStackTop(2, 1); }, {1, 2, 4, 5, 3}},
        {"moveToStackTop(1, 3)", [](CompilerUtils& _u) { _u.moveToStackTop(1, 3); }, {1, 5, 2, 3, 4}},
        {"copyToStackTop(4, 2)", [](CompilerUtils& _u) { _u.copyToStackTop(4, 2); }, {1, 2, 3, 4, 5, 2, 3}},
        {"rotateStackUp(3)", [](CompilerUtils& _u) { _u.rotateStackUp(3); }, {1, 2, 5, 3, 4}},
        {"rotateStackDown(3)", [](CompilerUtils& _u) { _u.rotateStackDown(3); }, {1, 2, 4, 5, 3}},
        {"rotateStackUp(1)", [](CompilerUtils& _u) { _u.rotateStackUp(1); }, {1, 2, 3, 4, 5}},
    };
    // In moveIntoStack the first number is how many slots to pass, the second the size of the
    // item: (1, 2) takes 4 5 below 3. moveToStackTop(1, 3) lifts 2 3 4 over the one slot above
    // them. copyToStackTop counts its offset from the top, starting at 1, so (4, 2) copies the
    // item that begins at the value 2. rotateStackUp(3) sends the top to the bottom of three
    // slots; rotateStackDown(3) brings the third to the top.
    for (Case const& testCase : cases)
    {
        CompilerContext context;
        for (unsigned i = 1; i <= 5; ++i)
            context << u256(i);
        CompilerUtils utils(context);
        testCase.move(utils);
        EXPECT_EQ(run(context).stack, testCase.expected) << testCase.name;
    }
}

TEST(CompilerUtils, stackBeyondReachIsAProgramLimit)
{
    CompilerContext context;
    // Twenty slots are more than any of the calls below addresses, so a refusal comes from the
    // reach of the instructions and not from a stack that is too short. The program is never run;
    // the errors are raised while emitting.
    for (unsigned i = 0; i < 20; ++i)
        context << u256(i);
    CompilerUtils utils(context);
    // DUP16 copies the 16th slot and SWAP16 exchanges the top with the 17th, so 16 is the deepest
    // copy and 17 the largest rotation. One more in either case must give a CompilerError.
    EXPECT_NO_THROW(utils.copyToStackTop(16, 1));
    EXPECT_NO_THROW(utils.rotateStackUp(17));
    EXPECT_THROW(utils.copyToStackTop(17, 1), CompilerError);
    EXPECT_THROW(utils.rotateStackUp(18), CompilerError);
    EXPECT_THROW(utils.rotateStackDown(18), CompilerError);
}

TEST(CompilerUtils, valuesFromCallDataAreCleaned)
{
    struct Case
    {
        TypePointer type;
        u256 word;
        u256 expected;
    };
    // A bool becomes 1 for a nonzero word, even when the low byte is zero as in 0x100. For the
    // signed 8-bit type, 0x1280 has the low byte 0x80, which is -128, or ~0x7f as a word. The
    // two-byte type keeps the upper end of the word, and an identity is left whole.
    std::array const cases{
        Case{TypeProvider::boolType(), 0x100, 1},           Case{integer(8, true), u256("0x1280"), ~u256(0x7f)},
        Case{TypeProvider::uint(16), ~u256(0), 0xffff},     Case{TypeProvider::fixedBytes(2), ~u256(0), u256(0xffff) << 240},
        Case{TypeProvider::identity(), ~u256(0), ~u256(0)},
    };
    for (Case const& testCase : cases)
    {
        CompilerContext context;
        // Despite the method's name, the value comes from call data here: the word is passed to
        // the machine as its input and nothing is ever stored in memory. Offset 0 is therefore the
        // first byte of the input.
        CompilerUtils(context).loadFromMemory(0, *testCase.type, true, true);
        bytes callData = toBigEndian(testCase.word);
        ExecutionResult const result = Machine().execute(context.assembledObject().bytecode, callData);
        EXPECT_EQ(top(result), testCase.expected) << testCase.type->toString(false);
    }
}

TEST(CompilerUtils, packedAndPaddedStores)
{
    struct Case
    {
        TypePointer type;
        bool padded;
        u256 value;
        // Distance from 0x80 to the address that the store leaves on the stack: the size of the
        // value when packed, a full 32 bytes when padded.
        unsigned advance;
        u256 word;
    };
    // Packed, the uint8 0x12 is the first byte at 0x80, which reads as 0x12 << 248, and the
    // address moves to 0x81. Padded, it is the last byte of the word and the address moves to
    // 0xa0. In both, the 0xff above it must not reach memory. The signed 16-bit value 0x1ffff has
    // the low half 0xffff, which is -1, so padding fills the word with ones.
    std::array const cases{
        Case{TypeProvider::uint(8), false, u256("0xff12"), 1, u256(0x12) << 248},
        Case{TypeProvider::uint(8), true, u256("0xff12"), 32, 0x12},
        Case{TypeProvider::fixedBytes(2), false, u256(0xabcd) << 240, 2, u256(0xabcd) << 240},
        Case{TypeProvider::identity(), false, ~u256(0), 32, ~u256(0)},
        Case{integer(16, true), true, u256("0x1ffff"), 32, ~u256(0)},
    };
    for (Case const& testCase : cases)
    {
        CompilerContext context;
        // The address lies below the value. The store takes the value and replaces the address
        // with the one behind the written data.
        context << u256(0x80) << testCase.value;
        CompilerUtils(context).storeInMemoryDynamic(*testCase.type, testCase.padded);
        ExecutionResult const result = run(context);
        EXPECT_EQ(top(result), u256(0x80 + testCase.advance)) << testCase.type->toString(false);
        EXPECT_EQ(memoryWord(result, 0x80), testCase.word) << testCase.type->toString(false);
    }
}

TEST(CompilerUtils, paddedStringLiteralsLeaveNoStaleMemory)
{
    // Memory is dirty where the literal lands; its padding must read as zeros.
    for (std::string const& text : {std::string(), std::string("abc"), std::string(129, 'q')})
    {
        CompilerContext context;
        // Six words reach from 0x80 up to 0x140. The longest literal ends at 0x120 with its
        // padding, so at least one dirty word is left behind each literal.
        for (unsigned offset = 0x80; offset < 0x80 + 6 * 32; offset += 32)
            context << ~u256(0) << u256(offset) << Instruction::MSTORE;
        // Only the address is pushed; a string literal has no stack slot, because its text is part
        // of its type.
        context << u256(0x80);
        StringLiteralType const literal(text);
        CompilerUtils(context).storeInMemoryDynamic(literal, true);
        ExecutionResult const result = run(context);
        // Rounds up to whole words but never below one: lengths 0 and 3 give 32, and 129 gives
        // 160, with a single byte of text in the last word.
        size_t const padded = std::max<size_t>(32, (text.size() + 31) / 32 * 32);
        EXPECT_EQ(top(result), u256(0x80 + padded)) << text.size();
        for (size_t i = 0; i < padded; ++i)
            EXPECT_EQ(result.memory.at(0x80 + i), i < text.size() ? uint8_t(text[i]) : 0) << text.size() << " at " << i;
        // The first byte behind the padding must still hold the dirt, which shows that the
        // clearing stops in time.
        EXPECT_EQ(result.memory.at(0x80 + padded), 0xff) << "writes past the padding";
    }
}

TEST(CompilerUtils, revertReasonEncoding)
{
    CompilerContext context;
    CompilerUtils utils(context);
    utils.initialiseFreeMemoryPointer();
    // Types are always held by shared pointers.
    auto const reason = std::make_shared<StringLiteralType>("abc");
    utils.revertWithStringData(*reason);
    ExecutionResult const result = run(context);
    // The run is meant to revert, so top(), which expects success, cannot be used; the returned
    // data is compared instead.
    EXPECT_EQ(result.outcome, dev::test::Outcome::Reverted);
    // After the four leading bytes come three words: the offset 0x20, counted from behind those
    // four bytes, the length 3, and the text filled up with zeros. That makes 4 + 3 * 32 = 100
    // bytes, compared as a whole.
    bytes expected = {0x08, 0xc3, 0x79, 0xa0};
    bytes const offset = toBigEndian(u256(0x20));
    bytes const length = toBigEndian(u256(3));
    expected += offset;
    expected += length;
    bytes data(32, 0);
    data[0] = 'a';
    data[1] = 'b';
    data[2] = 'c';
    expected += data;
    EXPECT_EQ(result.output, expected);
}

TEST(CompilerUtils, version1EncodingOfValuesAndAStringLiteral)
{
    TypePointer const literal = std::make_shared<StringLiteralType>("abc");
    CompilerContext context;
    // uint8 with dirty bits, an identity with its top bit set, a literal (no stack slot), a uint256.
    context << u256("0xff07") << ((u256(1) << 255) | 1) << u256(6) << u256(0x80);
    // The head has four words, 0x80 to 0xff, one per type, although the literal has no slot of its
    // own among the arguments. Its head word holds the offset 4 * 32 = 0x80, so the tail starts at
    // 0x100 with the length, followed by the text at 0x120. The end is 0x140, the one slot that
    // remains.
    CompilerUtils(context).abiEncode({TypeProvider::uint(8), TypeProvider::identity(), literal, TypeProvider::uint256()}, {});
    ExecutionResult const result = run(context);
    ASSERT_EQ(result.stack.size(), 1u);
    EXPECT_EQ(result.stack[0], u256(0x80 + 6 * 32));
    EXPECT_EQ(memoryWord(result, 0x80), u256(7));
    EXPECT_EQ(memoryWord(result, 0xa0), (u256(1) << 255) | 1);
    EXPECT_EQ(memoryWord(result, 0xc0), u256(0x80)); // the tail's offset from the start
    EXPECT_EQ(memoryWord(result, 0xe0), u256(6));
    EXPECT_EQ(memoryWord(result, 0x100), u256(3));
    // Three characters take 24 bits, so left-aligning them in the word is a shift by 256 - 24 =
    // 232.
    EXPECT_EQ(memoryWord(result, 0x120), u256(0x616263) << 232);

    CompilerContext packed;
    packed << u256("0xff07") << ((u256(1) << 255) | 1) << u256(0x80);
    // Packed, the uint8 takes one byte and the identity 32, with no padding between them. The
    // identity starts at the odd address 0x81, and the end is 0x80 + 33.
    CompilerUtils(packed).packedEncode({TypeProvider::uint(8), TypeProvider::identity()}, {});
    ExecutionResult const packedResult = run(packed);
    EXPECT_EQ(top(packedResult), u256(0x80 + 33));
    EXPECT_EQ(packedResult.memory.at(0x80), 7);
    EXPECT_EQ(memoryWord(packedResult, 0x81), (u256(1) << 255) | 1);
}

TEST(StorageItem, packedFieldsKeepTheirNeighbours)
{
    struct Case
    {
        TypePointer dataType;
        TypePointer sourceType;
        unsigned offset;
        u256 value;
        // The bits expected in the slot, given as a number at offset 0; the test moves them to the
        // field's place.
        u256 field;
        // The stack word after reading the field again. It differs from the stored bits for a
        // negative integer, which is sign-extended, and for fixed bytes, which return to the left
        // end.
        u256 readBack;
    };
    // For the signed 8-bit source and 16-bit target, 0x99ff has the low byte 0xff, which is -1. It
    // is stored as 0xffff, not 0x00ff, and read back as all ones. The four-byte case carries 0x55
    // in its unused low end, which must not reach the slot.
    std::array const cases{
        Case{TypeProvider::uint(8), TypeProvider::uint(8), 31, u256("0xab12"), 0x12, 0x12},
        Case{integer(8, true), integer(8, true), 0, u256("0x1234ff"), 0xff, ~u256(0)},
        // Stored in the target's width, also when the value comes from a narrower signed type.
        Case{integer(16, true), integer(8, true), 4, u256("0x99ff"), 0xffff, ~u256(0)},
        Case{integer(16, true), integer(16, true), 30, u256("0x17fff"), 0x7fff, 0x7fff},
        Case{TypeProvider::boolType(), TypeProvider::boolType(), 1, 1, 1, 1},
        Case{TypeProvider::fixedBytes(4), TypeProvider::fixedBytes(4), 8, (u256(0xdeadbeef) << 224) | 0x55, 0xdeadbeef,
             u256(0xdeadbeef) << 224},
        Case{TypeProvider::identity(), TypeProvider::identity(), 0, ~u256(0) - 1, ~u256(0) - 1, ~u256(0) - 1},
    };
    for (Case const& testCase : cases)
    {
        CompilerContext context;
        context << ~u256(0) << u256(7) << Instruction::SSTORE; // every neighbour set
        // The location of a storage item is two slots, the slot number and above it the byte
        // offset, and the value to store lies below both.
        context << testCase.value << u256(7) << u256(testCase.offset);
        StorageItem(context, *testCase.dataType).storeValue(*testCase.sourceType, SourceLocation(), true);
        context << u256(7) << u256(testCase.offset);
        StorageItem(context, *testCase.dataType).retrieveValue(SourceLocation(), true);
        ExecutionResult const result = run(context);
        unsigned const bytes = testCase.dataType->storageBytes();
        u256 const fieldMask = lowMask(8 * bytes) << (8 * testCase.offset);
        // With every neighbour bit set, a store that spills over or clears too much changes the
        // slot. For the uint8 at offset 31 the mask is the top byte, so the slot must be 0x12
        // followed by 31 bytes of 0xff.
        u256 const expectedSlot = (~u256(0) & ~fieldMask) | (testCase.field << (8 * testCase.offset));
        EXPECT_EQ(result.storage.at(7), expectedSlot) << testCase.dataType->toString(false);
        EXPECT_EQ(top(result), testCase.readBack) << testCase.dataType->toString(false);
    }
}

TEST(StorageItem, resetClearsOnlyTheField)
{
    CompilerContext context;
    context << ~u256(0) << u256(3) << Instruction::SSTORE;
    // Slot 3, byte offset 2. Offsets count from the low end of the word, so the two bytes of the
    // uint16 are bits 16 to 31, which is the mask 0xffff << 16 expected below.
    context << u256(3) << u256(2);
    StorageItem(context, *TypeProvider::uint(16)).setToZero(SourceLocation(), true);
    EXPECT_EQ(run(context).storage.at(3), ~(u256(0xffff) << 16));
}

TEST(MemoryItem, byteResetClearsOneByte)
{
    CompilerContext context;
    // Two dirty words are needed: a 32-byte store at 0x85 would reach up to 0xa4, and only the
    // second word shows damage beyond 0x9f.
    context << ~u256(0) << u256(0x80) << Instruction::MSTORE << ~u256(0) << u256(0xa0) << Instruction::MSTORE;
    context << u256(0x85);
    MemoryItem(context, *TypeProvider::fixedBytes(1), false).setToZero(SourceLocation(), true);
    ExecutionResult const result = run(context);
    for (size_t i = 0x80; i < 0xc0; ++i)
        EXPECT_EQ(result.memory.at(i), i == 0x85 ? 0 : 0xff) << i;
}

TEST(CompilerUtils, version1CoderRefusesStructs)
{
    // Where the analysis lets a struct through to the version-1 coder, it must not be read or written as a pointer.
    CompilerStack stack;
    stack.addSource("s.cvl", "pragma corvel >=0.0;\npragma experimental ABIEncoderV2;\ncontract C { struct S { uint a; } }");
    ASSERT_TRUE(stack.parseAndAnalyze());
    StructDefinition const* definition = nullptr;
    for (auto const& node : stack.ast("s.cvl").nodes())
        if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
            definition = contract->definedStructs().at(0);
    ASSERT_TRUE(definition);
    auto const structType = std::make_shared<StructType>(*definition, DataLocation::Memory);
    std::string const onlyInVersion2 = "This type is only supported in the new experimental ABI encoder. Use "
                                       "\"pragma experimental ABIEncoderV2;\" to enable the feature.";
    // An error may carry no comment; it then compares as an empty string instead of dereferencing
    // null.
    auto const comment = [](Exception const& _error) { return _error.comment() ? *_error.comment() : std::string(); };

    CompilerContext encoding;
    encoding << u256(0x80) << u256(0x80);
    try
    {
        // Written with try and catch so that the message can be compared as well as the type.
        // Returning normally is recorded as a failure, and an exception of another type leaves the
        // test and fails it.
        CompilerUtils(encoding).abiEncode({structType}, {});
        ADD_FAILURE() << "encoded";
    }
    catch (CompilerError const& _error)
    {
        EXPECT_EQ(comment(_error), onlyInVersion2);
    }

    CompilerContext decoding;
    decoding << u256(4) << u256(32);
    try
    {
        CompilerUtils(decoding).abiDecode({structType});
        ADD_FAILURE() << "decoded";
    }
    catch (CompilerError const& _error)
    {
        EXPECT_EQ(comment(_error), onlyInVersion2);
    }

    // Packed encoding has no form for a struct under either coder.
    CompilerContext packed;
    // Here the feature is switched on, and the refusal must remain. It has a different exception
    // type from the two above, and its message names the struct together with its data location.
    packed.setExperimentalFeatures({ExperimentalFeature::ABIEncoderV2});
    packed << u256(0x80) << u256(0x80);
    try
    {
        CompilerUtils(packed).packedEncode({structType}, {});
        ADD_FAILURE() << "packed";
    }
    catch (UnimplementedFeatureError const& _error)
    {
        EXPECT_EQ(comment(_error), "Encoding type \"struct C.S memory\" not yet implemented.");
    }
}

TEST(CompilerUtils, encoderLimitsAreProgramLimits)
{
    struct Case
    {
        std::string arguments;
        // Empty when the call must compile, otherwise the exact message. The cases come in pairs
        // on either side of a limit: seven strings pass and eight fail, fourteen integers pass and
        // fifteen fail, each pair with its own message.
        std::string message;
    };
    // Values and head addresses of dynamic values must stay within reach of DUP16.
    std::array const cases{
        Case{"s, s, s, s, s, s, s", ""},
        Case{"s, s, s, s, s, s, s, s", "Stack too deep, try using fewer variables."},
        Case{"x, x, x, x, x, x, x, x, x, x, x, x, x, x", ""},
        Case{"x, x, x, x, x, x, x, x, x, x, x, x, x, x, x", "Stack too deep, try removing local variables."},
    };
    for (Case const& testCase : cases)
    {
        std::string const call = "abi.encode(" + testCase.arguments + ")";
        std::string const source = "pragma corvel >=0.0;\ncontract C { function f(string s, uint x) public pure returns (bytes) "
                                   "{ return " +
                                   call + "; } }";
        CompilerStack stack;
        stack.addSource("limits.cvl", source);
        ASSERT_TRUE(stack.parseAndAnalyze());
        auto const& contract = dynamic_cast<ContractDefinition const&>(*stack.ast("limits.cvl").nodes().back());
        Compiler compiler;
        try
        {
            compiler.compileContract(contract, {}, bytes());
            // Reached only when compilation succeeds, so a case that should have been refused
            // fails here by its non-empty message.
            EXPECT_EQ(testCase.message, "") << call;
        }
        catch (CompilerError const& _error)
        {
            EXPECT_EQ(_error.comment() ? *_error.comment() : "", testCase.message) << call;
            SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(_error);
            // A negative start means that there is no position. The check has to come before the
            // substring, which would otherwise use a null pointer or a huge index.
            ASSERT_TRUE(location && location->start >= 0) << call;
            // The error must point at the whole encoding call, not at a single argument or the
            // enclosing function.
            EXPECT_EQ(source.substr(size_t(location->start), size_t(location->end - location->start)), call);
        }
    }
}

} // namespace
} // namespace dev::corvel::test
