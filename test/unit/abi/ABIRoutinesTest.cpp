// Names, memoisation and texts of the generated routines, and a check that everything they generate is valid
// strict assembly on every revision.
#include <test/unit/abi/ABIFixtures.h>

#include <libcore/Exceptions.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

TypePointer uint(unsigned _bits)
{
    return TypeProvider::uint(_bits);
}

/// The bodies of every routine that requesting both coders of `_types` renders.
std::string routinesFor(ABIFunctions& _abi, TypePointers const& _types)
{
    // The returned names are dropped because only the rendered text matters here. All three
    // requests go to the same `_abi`, so a helper that several of them need is defined once in the
    // text.
    _abi.tupleEncoder(_types, _types);
    _abi.tupleDecoder(_types, false);
    // The flag selects memory instead of call data as the source. The memory decoder has a name of
    // its own, ending in `_fromMemory`, so both variants can stand in one text.
    _abi.tupleDecoder(_types, true);
    // This drains `_abi`: the text holds what was requested since the last drain, and a later call
    // does not repeat it.
    return _abi.requestedFunctions();
}

// The generated functions are only defined, not called, so this test covers parsing and analysis
// and says nothing about the values they compute.
TEST(ABIRoutines, everyRoutineIsValidStrictAssembly)
{
    Shapes shapes;
    TypePointer const memoryStruct = structType(*shapes.plain, DataLocation::Memory);
    // Each list is requested as one tuple. Call-data types need a list of their own, because the
    // loop below looks at the first type alone to decide how the whole list is treated.
    std::vector<TypePointers> const lists = {
        {uint(8), TypeProvider::integer(16, IntegerType::Modifier::Signed), TypeProvider::identity(), TypeProvider::boolType()},
        {TypeProvider::fixedBytes(1), TypeProvider::fixedBytes(24), TypeProvider::fixedBytes(32)},
        {memoryBytes(), memoryBytes(true), arrayOf(DataLocation::Memory, uint(256))},
        {arrayOf(DataLocation::Memory, uint(8), 3), arrayOf(DataLocation::Memory, arrayOf(DataLocation::Memory, uint(256)))},
        {arrayOf(DataLocation::Memory, memoryBytes(true), 2), arrayOf(DataLocation::Memory, uint(256), 0)},
        {memoryStruct, arrayOf(DataLocation::Memory, memoryStruct), structType(*shapes.packed, DataLocation::Memory)},
        {std::make_shared<EnumType>(*shapes.colours), externalFunction(), arrayOf(DataLocation::Memory, externalFunction())},
        {std::make_shared<ArrayType>(DataLocation::CallData), arrayOf(DataLocation::CallData, uint(256)),
         arrayOf(DataLocation::CallData, uint(8), 4)},
    };
    for (OrvixVersion revision : {OrvixVersion::quevarium(), OrvixVersion::draventhal()})
        for (auto const& types : lists)
        {
            // A fresh instance for each list and revision keeps the text self-contained. A reused
            // one would leave out helpers drained for an earlier list, and the analyser would then
            // meet calls to undefined functions.
            ABIFunctions abi(revision);
            // Call-data arrays are decoded only from call data and have no encoder but for bytes.
            bool const calldata = types.front()->dataStoredIn(DataLocation::CallData);
            if (calldata)
                abi.tupleDecoder(types, false);
            // `routinesFor` both requests and drains, while the call-data branch only has to drain
            // what was requested just above.
            std::string const text = calldata ? abi.requestedFunctions() : routinesFor(abi, types);
            // The braces turn the bare function definitions into the block that the strict parser
            // is given.
            AnalysedRoutines analysed = analyse("{" + text + "}", revision);
            EXPECT_TRUE(analysed.block) << analysed.errors << text;
        }
}

// Unlike the test above, the given types and the targets differ here, in location or in kind, so
// only encoders are requested.
TEST(ABIRoutines, encodersOfEveryLocationAreValidStrictAssembly)
{
    Shapes shapes;
    TypePointer const storageBytes = std::make_shared<ArrayType>(DataLocation::Storage);
    // Given and target types pair up by position, so both lists of a case need the same length.
    // The 33-character literal needs two data words, since one holds 32 bytes. The last case
    // converts between bytes4 and uint32 in both directions, which takes a shift to the right one
    // way and to the left the other.
    std::vector<std::pair<TypePointers, TypePointers>> const cases = {
        {{storageBytes, arrayOf(DataLocation::Storage, uint(8)), arrayOf(DataLocation::Storage, TypeProvider::boolType(), 5)},
         {memoryBytes(), arrayOf(DataLocation::Memory, uint(8)), arrayOf(DataLocation::Memory, TypeProvider::boolType(), 5)}},
        {{structType(*shapes.packed), arrayOf(DataLocation::Storage, structType(*shapes.plain)),
          arrayOf(DataLocation::Storage, externalFunction())},
         {structType(*shapes.packed, DataLocation::Memory),
          arrayOf(DataLocation::Memory, structType(*shapes.plain, DataLocation::Memory)),
          arrayOf(DataLocation::Memory, externalFunction())}},
        {{std::make_shared<ArrayType>(DataLocation::CallData), std::make_shared<StringLiteralType>(std::string(33, 'x')),
          std::make_shared<RationalNumberType>(RationalNumberType::Rational(-1))},
         {memoryBytes(), memoryBytes(true), TypeProvider::integer(8, IntegerType::Modifier::Signed)}},
        {{arrayOf(DataLocation::Storage, TypeProvider::integer(8, IntegerType::Modifier::Signed)), TypeProvider::fixedBytes(4),
          uint(32)},
         {arrayOf(DataLocation::Memory, TypeProvider::integer(8, IntegerType::Modifier::Signed)), uint(32),
          TypeProvider::fixedBytes(4)}},
    };
    for (OrvixVersion revision : {OrvixVersion::quevarium(), OrvixVersion::draventhal()})
        for (auto const& [given, target] : cases)
        {
            ABIFunctions abi(revision);
            abi.tupleEncoder(given, target);
            std::string const text = abi.requestedFunctions();
            AnalysedRoutines analysed = analyse("{" + text + "}", revision);
            EXPECT_TRUE(analysed.block) << analysed.errors << text;
        }
}

TEST(ABIRoutines, names)
{
    Shapes shapes;
    struct Case
    {
        TypePointers types;
        // The names are those of the plain variants; the loop adds `_library` and `_fromMemory`
        // for the others.
        char const* encoder;
        char const* decoder;
    };
    // An encoder name puts "_" after each type and "_to_" between the two lists, so uint256 gives
    // "t_uint256_" + "_to_" + "t_uint256_", with two underscores in a row. A decoder name joins
    // its types with nothing between them, hence "t_uint8t_string_memory_ptrt_bool".
    std::vector<Case> const cases = {
        {{uint(256)}, "abi_encode_tuple_t_uint256__to_t_uint256_", "abi_decode_tuple_t_uint256"},
        {{uint(8), memoryBytes(true), TypeProvider::boolType()},
         "abi_encode_tuple_t_uint8_t_string_memory_ptr_t_bool__to_t_uint8_t_string_memory_ptr_t_bool_",
         "abi_decode_tuple_t_uint8t_string_memory_ptrt_bool"},
        {{arrayOf(DataLocation::Memory, uint(256), 3), TypeProvider::identity()},
         "abi_encode_tuple_t_array$_t_uint256_$3_memory_ptr_t_identity__to_t_array$_t_uint256_$3_memory_ptr_t_identity_",
         "abi_decode_tuple_t_array$_t_uint256_$3_memory_ptrt_identity"},
    };
    for (auto const& [types, encoder, decoder] : cases)
    {
        // All four variants are requested from one instance, where only the suffix tells two
        // routines for the same types apart.
        ABIFunctions abi;
        EXPECT_EQ(abi.tupleEncoder(types, types), encoder);
        EXPECT_EQ(abi.tupleEncoder(types, types, true), std::string(encoder) + "_library");
        EXPECT_EQ(abi.tupleDecoder(types), decoder);
        EXPECT_EQ(abi.tupleDecoder(types, true), std::string(decoder) + "_fromMemory");
    }

    // A negative constant names its routines with "minus_", which Plix can read.
    ABIFunctions abi;
    // A rational is named by numerator and denominator, so -1 becomes "minus_1_by_1" and 300, used
    // further down, "300_by_1".
    TypePointers const minusOne{std::make_shared<RationalNumberType>(RationalNumberType::Rational(-1))};
    EXPECT_EQ(abi.tupleEncoder(minusOne, {TypeProvider::integer(8, IntegerType::Modifier::Signed)}),
              "abi_encode_tuple_t_rational_minus_1_by_1__to_t_int8_");
    std::string const text = abi.requestedFunctions();
    EXPECT_NE(text.find("function convert_t_rational_minus_1_by_1_to_t_int8(value) -> converted"), std::string::npos) << text;
    EXPECT_TRUE(analyse("{" + text + "}", OrvixVersion()).block) << text;
}

/// The names of the routines in a drained text, in the order they come.
std::vector<std::string> routineNames(std::string const& _text)
{
    std::vector<std::string> names;
    // Searching on from `at + 1` steps past the current match; from `at` the same one would be
    // found for ever.
    for (size_t at = _text.find("function "); at != std::string::npos; at = _text.find("function ", at + 1))
        names.push_back(_text.substr(at + 9, _text.find('(', at) - at - 9));
    return names;
}

TEST(ABIRoutines, requestedRoutinesComeOnceInNameOrder)
{
    ABIFunctions abi;
    TypePointers const types{uint(8), memoryBytes(true), TypeProvider::boolType()};
    // The same request is made twice before draining. The second returns the same name and must
    // not add a second definition to the text.
    std::string const name = abi.tupleEncoder(types, types);
    EXPECT_EQ(abi.tupleEncoder(types, types), name);
    std::string const text = abi.requestedFunctions();
    // The helpers were not requested directly; the encoders pull them in. No conversion appears,
    // because given and target types are equal. "abi_encode_t_" sorts before "abi_encode_tuple"
    // since "_" comes before "u" in ASCII.
    std::vector<std::string> const expected = {
        "abi_encode_t_bool_to_t_bool",
        "abi_encode_t_string_memory_ptr_to_t_string_memory_ptr",
        "abi_encode_t_uint8_to_t_uint8",
        "abi_encode_tuple_t_uint8_t_string_memory_ptr_t_bool__to_t_uint8_t_string_memory_ptr_t_bool_",
        "array_length_t_string_memory_ptr",
        "cleanup_assert_t_bool",
        "cleanup_assert_t_uint8",
        "copy_memory_to_memory",
        "round_up_to_mul_of_32",
    };
    // Comparing the whole list catches a missing, extra, repeated or misplaced routine alike.
    EXPECT_EQ(routineNames(text), expected);
    // The head: three words; the string's offset word and its data at the tail; the values in place.
    EXPECT_NE(text.find("function " + name + "(headStart , value2, value1, value0) -> tail"), std::string::npos) << text;
    EXPECT_NE(text.find("tail := add(headStart, 96)"), std::string::npos);
    // `value0` belongs to the first type although it is the last parameter, as the signature lists
    // the values in reverse.
    EXPECT_NE(text.find("abi_encode_t_uint8_to_t_uint8(value0, add(headStart, 0))"), std::string::npos);
    // The offset counts from `headStart` and has to be taken before the string's encoder moves
    // `tail`. Here it is 96, the size of the head.
    EXPECT_NE(text.find("mstore(add(headStart, 32), sub(tail, headStart))"), std::string::npos);
    EXPECT_NE(text.find("tail := abi_encode_t_string_memory_ptr_to_t_string_memory_ptr(value1, tail)"), std::string::npos);
    EXPECT_NE(text.find("abi_encode_t_bool_to_t_bool(value2, add(headStart, 64))"), std::string::npos);

    // Drained names never come again, so a second drain of the same assembly defines nothing twice.
    EXPECT_EQ(abi.requestedFunctions(), "");
    // Everything this needs was drained above, so it contributes nothing to the next text.
    abi.tupleEncoder(types, types);
    abi.tupleEncoder({uint(8)}, {uint(256)});
    // The new conversion calls `cleanup_assert_t_uint8`, yet that routine is absent because the
    // first drain already delivered it. The second text is therefore complete only together with
    // the first.
    EXPECT_EQ(routineNames(abi.requestedFunctions()),
              (std::vector<std::string>{"abi_encode_t_uint8_to_t_uint256", "abi_encode_tuple_t_uint8__to_t_uint256_",
                                        "convert_t_uint8_to_t_uint256"}));
}

TEST(ABIRoutines, cleanupAndConversionBodies)
{
    Shapes shapes;
    struct Case
    {
        TypePointer from;
        TypePointer to;
        // This may be just the start of a name, as with the enum and the contract, whose full
        // identifiers go on after it.
        char const* routine;
        // A fragment looked for from the start of the routine onwards.
        char const* body;
    };
    ContractFixture const fixture("C", {});
    TypePointer const contract = std::make_shared<ContractType>(*fixture.contract);
    // Masks follow the alignment: uint8 keeps the low byte, bytes4 the high four. For int16 the
    // sign sits in byte 1 (16 / 8 - 1), the first argument of `signextend`. Between integers of
    // different width the narrower one decides the cleanup, so uint8 to uint256 and uint256 to
    // uint8 both use that of uint8. Between bytes4 and uint32 the distance is 256 - 32 = 224 bits.
    std::vector<Case> const cases = {
        {uint(8), uint(8), "cleanup_assert_t_uint8", "cleaned := and(value, 0xff)"},
        {TypeProvider::integer(16, IntegerType::Modifier::Signed), TypeProvider::integer(16, IntegerType::Modifier::Signed),
         "cleanup_assert_t_int16", "cleaned := signextend(1, value)"},
        {TypeProvider::identity(), TypeProvider::identity(), "cleanup_assert_t_identity", "cleaned := value"},
        {uint(160), uint(160), "cleanup_assert_t_uint160", "cleaned := and(value, 0xffffffffffffffffffffffffffffffffffffffff)"},
        {TypeProvider::fixedBytes(4), TypeProvider::fixedBytes(4), "cleanup_assert_t_bytes4",
         "cleaned := and(value, 0xffffffff00000000000000000000000000000000000000000000000000000000)"},
        {TypeProvider::fixedBytes(32), TypeProvider::fixedBytes(32), "cleanup_assert_t_bytes32", "cleaned := value"},
        {uint(8), uint(256), "convert_t_uint8_to_t_uint256", "converted := cleanup_assert_t_uint8(value)"},
        {uint(256), uint(8), "convert_t_uint256_to_t_uint8", "converted := cleanup_assert_t_uint8(value)"},
        {TypeProvider::identity(), uint(160), "convert_t_identity_to_t_uint160", "converted := cleanup_assert_t_uint160(value)"},
        {uint(8), TypeProvider::identity(), "convert_t_uint8_to_t_identity", "converted := cleanup_assert_t_uint8(value)"},
        {TypeProvider::fixedBytes(4), uint(32), "convert_t_bytes4_to_t_uint32",
         "converted := convert_t_uint32_to_t_uint32(shift_right_224_unsigned(value))"},
        {uint(32), TypeProvider::fixedBytes(4), "convert_t_uint32_to_t_bytes4",
         "converted := shift_left_224(cleanup_assert_t_uint32(value))"},
        // An enum is encoded as its integer, and its range check stays.
        {std::make_shared<EnumType>(*shapes.colours), std::make_shared<EnumType>(*shapes.colours), "cleanup_assert_t_enum",
         "if iszero(lt(value, 3)) { invalid() }"},
        {std::make_shared<RationalNumberType>(RationalNumberType::Rational(300)), uint(16),
         "convert_t_rational_300_by_1_to_t_uint16", "converted := cleanup_assert_t_uint16(value)"},
        {contract, TypeProvider::identity(), "convert_t_contract", "converted := cleanup_assert_t_identity(value)"},
    };
    for (auto const& [from, to, routine, body] : cases)
    {
        // With a shared instance the second uint8 case would fail to analyse, as its
        // `cleanup_assert_t_uint8` would have been drained by the first.
        ABIFunctions abi;
        // A value encoder asks for the cleanup of equal types and the conversion of different ones.
        abi.tupleEncoder({from}, {to});
        std::string const text = abi.requestedFunctions();
        size_t const at = text.find("function " + std::string(routine));
        // Without the routine there is no position to search from, so the test stops here and
        // skips the remaining cases.
        ASSERT_NE(at, std::string::npos) << routine << "\n" << text;
        EXPECT_NE(text.find(body, at), std::string::npos) << routine << "\n" << text;
        EXPECT_TRUE(analyse("{" + text + "}", OrvixVersion()).block) << text;
    }

    ABIFunctions abi;
    abi.tupleDecoder({std::make_shared<EnumType>(*shapes.colours), contract});
    std::string const text = abi.requestedFunctions();
    // The same range check ends differently by direction: the decoder reverts on an enum value of
    // 3 or more, whereas the encoder above runs into `invalid()`.
    EXPECT_NE(text.find("if iszero(lt(value, 3)) { revert(0, 0) }"), std::string::npos) << text;
    EXPECT_NE(text.find("cleaned := cleanup_assert_t_identity(value)"), std::string::npos) << text;
}

TEST(ABIRoutines, storageStructLoadsEachSlotOnce)
{
    Shapes shapes;
    ABIFunctions abi;
    abi.tupleEncoder(
        {structType(*shapes.packed), uint(256), memoryBytes(), arrayOf(DataLocation::Memory, uint(8), 3)},
        {structType(*shapes.packed, DataLocation::Memory), uint(256), memoryBytes(), arrayOf(DataLocation::Memory, uint(8), 3)});
    std::string const text = abi.requestedFunctions();
    // Heads: the static struct (three words), a word, an offset and three words: 0x60 + 32 + 32 + 96.
    EXPECT_NE(text.find("tail := add(headStart, 256)"), std::string::npos) << text;
    // The two uint128 members share slot 0, the uint256 has slot 1 to itself.
    size_t const first = text.find("slotValue := sload(add(value, 0x0))");
    size_t const second = text.find("slotValue := sload(add(value, 0x1))");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // "slotValue := " is 13 characters long, so each `sload(` lies 13 past its match. Starting at
    // `first + 14` skips the first load, and the next one found has to be that of slot 1, with
    // none in between.
    EXPECT_EQ(text.find("sload(", first + 14), second + 13) << text;
    // No load follows the second one, so the three members cost two loads.
    EXPECT_EQ(text.find("sload(", second + 14), std::string::npos) << text;
    // `y` fills the upper half of slot 0: it is shifted down by 128 bits and then masked to its
    // own 128.
    EXPECT_NE(text.find("let memberValue := and(shift_right_128_unsigned(slotValue), 0xffffffffffffffffffffffffffffffff)"),
              std::string::npos)
        << text;
}

TEST(ABIRoutines, librariesTakeStorageReferencesAsSlots)
{
    Shapes shapes;
    TypePointers const types{structType(*shapes.packed), arrayOf(DataLocation::Storage, uint(8))};
    ABIFunctions abi;
    // With the library flag set, a storage reference is encoded as the number of its slot, so the
    // target part of the routine's name becomes uint256.
    abi.tupleEncoder(types, types, true);
    abi.tupleDecoder(types, true);
    std::string const text = abi.requestedFunctions();
    std::string const encoder = "function abi_encode_" + types[0]->identifier() + "_to_t_uint256_library(value, pos) {";
    size_t const at = text.find(encoder);
    ASSERT_NE(at, std::string::npos) << text;
    // Equal positions mean that the first `mstore` after the signature writes `value` itself, so
    // the slot number is stored and not the contents behind it.
    EXPECT_EQ(text.find("mstore(pos, value)", at), text.find("mstore", at)) << text;
    EXPECT_NE(text.find("function abi_decode_" + types[1]->identifier() + "_fromMemory(offset, end) -> value"), std::string::npos)
        << text;
    // Any word is accepted as a slot, so the cleanup is a plain assignment. The match includes the
    // line break and indentation of the generated text.
    EXPECT_NE(text.find("function cleanup_revert_" + types[1]->identifier() + "(value) -> cleaned {\n        cleaned := value"),
              std::string::npos)
        << text;
    // Without the library flag the same storage values are encoded by value.
    ABIFunctions byValue;
    // Without the flag a storage reference has no conversion to uint256. The refusal leaves the
    // instance usable, as the next request shows.
    EXPECT_EQ(commentOf<InternalCompilerError>([&] { byValue.tupleEncoder(types, {uint(256), uint(256)}); }), "");
    byValue.tupleEncoder(types, types);
    EXPECT_NE(byValue.requestedFunctions().find("_to_t_struct$_P_"), std::string::npos);
}

// Turning uint32 into bytes4 moves the value up by 224 bits. Before shift instructions this is a
// multiplication by 2^224, afterwards a `shl`.
TEST(ABIRoutines, shiftsFollowTheRevision)
{
    TypePointers const types{TypeProvider::fixedBytes(4)};
    ABIFunctions before(OrvixVersion::quevarium());
    ABIFunctions after(OrvixVersion::draventhal());
    before.tupleEncoder({uint(32)}, types);
    after.tupleEncoder({uint(32)}, types);
    std::string const old = before.requestedFunctions();
    std::string const current = after.requestedFunctions();
    EXPECT_NE(old.find("newValue := mul(value, 0x100000000000000000000000000000000000000000000000000000000)"), std::string::npos)
        << old;
    EXPECT_NE(current.find("newValue := shl(224, value)"), std::string::npos) << current;
    // The revision changes bodies but not names, so code that calls these routines reads the same
    // on both.
    EXPECT_EQ(routineNames(old), routineNames(current));
}

TEST(ABIRoutines, refusals)
{
    Shapes shapes;
    TypePointer const mapping = std::make_shared<MappingType>(uint(256), uint(256));
    // One instance serves all the refusals, because the last check needs to see whatever any of
    // them might have left behind.
    ABIFunctions abi;
    EXPECT_EQ(commentOf<UnimplementedFeatureError>([&] { abi.tupleEncoder({mapping}, {mapping}); }),
              "Encoding type \"mapping(uint256 => uint256)\" not yet implemented.");
    // Only the call-data form is refused; nested arrays in memory are decoded in the first test.
    EXPECT_EQ(commentOf<UnimplementedFeatureError>(
                  [&]
                  { abi.tupleDecoder({arrayOf(DataLocation::CallData, std::make_shared<ArrayType>(DataLocation::CallData))}); }),
              "Nested arrays not yet implemented.");
    // Both the dynamic and the fixed-length form are refused, while a call-data byte array does
    // have an encoder.
    for (TypePointer const& calldata :
         {arrayOf(DataLocation::CallData, uint(256)), arrayOf(DataLocation::CallData, uint(256), 2)})
        EXPECT_EQ(commentOf<UnimplementedFeatureError>([&] { abi.tupleEncoder({calldata}, {calldata}); }),
                  "Only byte arrays can be encoded from calldata currently.");
    TypePointer const calldataStruct = structType(*shapes.plain, DataLocation::CallData);
    EXPECT_EQ(commentOf<UnimplementedFeatureError>([&] { abi.tupleEncoder({calldataStruct}, {calldataStruct}); }),
              "Encoding struct from calldata is not yet supported.");
    EXPECT_EQ(commentOf<UnimplementedFeatureError>([&] { abi.tupleDecoder({calldataStruct}); }), "");
    EXPECT_EQ(commentOf<InternalCompilerError>([&] { abi.tupleDecoder({}); }), "");
    EXPECT_EQ(commentOf<InternalCompilerError>([&] { abi.tupleEncoder({}, {}); }), "");
    // A literal of 33 characters is one byte too long for bytes32.
    EXPECT_EQ(
        commentOf<InternalCompilerError>(
            [&]
            { abi.tupleEncoder({std::make_shared<StringLiteralType>(std::string(33, 'x'))}, {TypeProvider::fixedBytes(32)}); }),
        "");
    // Nothing of the failed requests was kept.
    EXPECT_EQ(abi.requestedFunctions(), "");
}

} // namespace
