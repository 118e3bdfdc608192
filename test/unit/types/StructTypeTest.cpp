/*
 * Checks struct types for recursion, encoded and storage sizes, memory offsets and constructors,
 * and enum types for their width. Structs are built in two steps, first the definition with its
 * member names and then the member types, which is what lets a struct refer to itself or to one
 * created later. A StructType is then made for a data location, and that location decides which
 * members it shows. Several tests use very long or heavily shared chains to pin down that the
 * answers neither exhaust the stack nor take exponential time.
 */
#include "DeclarationFixtures.h"
#include "TypeFixtures.h"

#include <libsource/Error.h>

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

TypePointer arrayOf(TypePointer const& _element, std::optional<unsigned> _length = std::nullopt)
{
    // Tests whether a length was given, not its value: a length of 0 makes a static array with no
    // elements, and only an absent one makes a dynamic array.
    if (_length)
        return std::make_shared<ArrayType>(DataLocation::Storage, _element, u256(*_length));
    return std::make_shared<ArrayType>(DataLocation::Storage, _element);
}

TypePointer mappingTo(TypePointer const& _value)
{
    return std::make_shared<MappingType>(elementary("uint256"), _value);
}

/// `count` structs, each holding the next one through `link`; the last holds a uint256 (or the first, for a cycle).
std::vector<ASTPointer<StructDefinition>> chain(size_t _count, bool _closed, std::function<TypePointer(TypePointer)> const& _link)
{
    // All definitions are created before any member type is set, since each struct names the next
    // one and a closed chain also leads from the last back to the first.
    std::vector<ASTPointer<StructDefinition>> structs;
    for (size_t i = 0; i < _count; ++i)
        structs.push_back(structDefinition("S" + std::to_string(i), {"next"}));
    for (size_t i = 0; i < _count; ++i)
    {
        // With three structs S0 holds S1 and S1 holds S2; S2 then holds S0 when closed and a
        // uint256 otherwise. A closed chain of one is a struct holding itself.
        TypePointer next = i + 1 < _count ? _link(structType(*structs[i + 1]))
                                          : (_closed ? _link(structType(*structs[0])) : elementary("uint256"));
        setMemberTypes(*structs[i], {next});
    }
    return structs;
}

std::string errorMessage(std::function<void()> const& _action)
{
    try
    {
        _action();
    }
    catch (Error const& _error)
    {
        return _error.what();
    }
    // A plain text instead of an exception, so a call that unexpectedly succeeds shows up as a
    // mismatch against the expected message.
    return "no error";
}

} // namespace

TEST(StructTypeRecursion, RecursionThroughMembersAndArrays)
{
    auto const self = [](TypePointer const& _s) { return _s; };
    auto const dynamicArray = [](TypePointer const& _s) { return arrayOf(_s); };
    // Two nested levels, one element inside two, so the search has to look through more than one
    // array to reach the struct.
    auto const staticArray = [](TypePointer const& _s) { return arrayOf(arrayOf(_s, 1), 2); };
    // A mapping breaks the recursion: a struct reached only as a mapping's value does not count as
    // contained in it.
    auto const mapped = [](TypePointer const& _s) { return mappingTo(_s); };
    struct Case
    {
        char const* name;
        std::function<TypePointer(TypePointer)> link;
        size_t length;
        // Whether the last struct links back to the first; without that the chain ends in a
        // uint256.
        bool closed;
        bool recursive;
    };
    Case const cases[] = {
        {"member of itself", self, 1, true, true},
        {"dynamic array of itself", dynamicArray, 1, true, true},
        {"static arrays of itself", staticArray, 1, true, true},
        {"cycle of three", self, 3, true, true},
        {"through a mapping only", mapped, 1, true, false},
        {"chain without cycle", self, 3, false, false},
    };
    for (auto const& c : cases)
    {
        auto const structs = chain(c.length, c.closed, c.link);
        EXPECT_EQ(dynamic_cast<StructType const&>(*structType(*structs[0])).recursive(), c.recursive) << c.name;
    }

    // A struct that only holds a struct on a cycle is recursive as well, and is not usable externally, except as a
    // storage reference of a library function.
    auto const loop = chain(1, true, dynamicArray);
    // Nothing leads back to Holder, so it is not on the cycle itself and is recursive only through
    // its member.
    auto holder = structDefinition("Holder", {"inner"});
    setMemberTypes(*holder, {structType(*loop[0])});
    StructType const holderType(*holder, DataLocation::Memory);
    EXPECT_TRUE(holderType.recursive());
    EXPECT_FALSE(holderType.canBeUsedExternally(false));
    // A null interface type is the counterpart of canBeUsedExternally returning false.
    EXPECT_EQ(holderType.interfaceType(false), nullptr);
    EXPECT_TRUE(StructType(*holder).canBeUsedExternally(true));
}

TEST(StructTypeRecursion, LongChainsNeedNoDeepRecursion)
{
    // Far deeper than a recursive walk could go on the machine stack.
    auto const open = chain(200000, false, [](TypePointer _s) { return _s; });
    EXPECT_FALSE(dynamic_cast<StructType const&>(*structType(*open[0])).recursive());
    // Starting in the middle still leaves 99,999 structs below this one.
    EXPECT_FALSE(dynamic_cast<StructType const&>(*structType(*open[100000])).recursive());
    // The only link that closes the cycle is the one from the last struct to the first, so the
    // answer needs the full length of the chain.
    auto const closed = chain(200000, true, [](TypePointer _s) { return _s; });
    EXPECT_TRUE(dynamic_cast<StructType const&>(*structType(*closed[0])).recursive());
}

TEST(StructTypeSizes, CalldataSizes)
{
    auto plain = structDefinition("Plain", {"a", "b"});
    setMemberTypes(*plain, {elementary("uint256"), elementary("uint256")});
    auto empty = structDefinition("WithEmpty", {"none", "a", "b"});
    setMemberTypes(*empty, {arrayOf(elementary("uint256"), 0), elementary("uint256"), elementary("uint256")});
    auto withMapping = structDefinition("WithMapping", {"a", "m"});
    setMemberTypes(*withMapping, {elementary("uint256"), mappingTo(elementary("uint256"))});
    auto withBytes = structDefinition("WithBytes", {"a", "data"});
    // The uint8 takes 32 bytes padded and 1 unpadded, and the bytes member 32 either way, giving
    // 64 and 33.
    setMemberTypes(*withBytes, {elementary("uint8"), type("bytes storage ref")});

    struct Case
    {
        // A reference, so the definitions above must outlive the table.
        StructDefinition const& definition;
        DataLocation location;
        unsigned padded;
        unsigned unpadded;
    };
    Case const cases[] = {
        {*plain, DataLocation::Memory, 64, 64},
        // a member of size zero adds nothing and leaves the others in place
        {*empty, DataLocation::Memory, 64, 64},
        // only storage keeps the mapping, which has no static size
        {*withMapping, DataLocation::Storage, 0, 0},
        {*withMapping, DataLocation::Memory, 32, 32},
        // a dynamic member counts its offset word
        {*withBytes, DataLocation::Memory, 64, 33},
    };
    for (auto const& c : cases)
    {
        // This local hides the fixture function `type` for the rest of the loop body.
        StructType const type(c.definition, c.location);
        EXPECT_EQ(type.calldataEncodedSize(true), c.padded) << c.definition.name();
        EXPECT_EQ(type.calldataEncodedSize(false), c.unpadded) << c.definition.name();
    }
    EXPECT_FALSE(StructType(*plain, DataLocation::Memory).isDynamicallyEncoded());
    EXPECT_TRUE(StructType(*withBytes, DataLocation::Memory).isDynamicallyEncoded());
}

TEST(StructTypeSizes, SizesBeyondTheLimits)
{
    // Two members of 2^31 bytes each: the sum passes 2^32 - 1 and must not wrap around to 0.
    auto large = structDefinition("Large", {"a", "b"});
    // 2^26 elements of 32 bytes are 2^31 bytes.
    TypePointer const half = arrayOf(elementary("uint256"), 1u << 26);
    setMemberTypes(*large, {half, half});
    StructType const largeType(*large, DataLocation::Memory);
    // The unlimited size is exact and may exceed 32 bits; calldataEncodedSize refuses the same
    // struct instead of cutting the number down.
    EXPECT_EQ(largeType.unlimitedCalldataEncodedSize(true), bigint(1) << 32);
    EXPECT_EQ(errorMessage([&] { largeType.calldataEncodedSize(true); }), "Array is too large to be encoded.");

    // Each struct holds the previous one twice: 2^60 paths, answered once per struct.
    std::vector<ASTPointer<StructDefinition>> doubling{structDefinition("S0", {"a"})};
    setMemberTypes(*doubling[0], {elementary("uint256")});
    // Every step doubles the size: S1 takes 2 slots, S2 takes 4 and S60 takes 2^60. Without
    // remembering the answer for each struct, the walk would not finish in reasonable time.
    for (size_t i = 1; i <= 60; ++i)
    {
        doubling.push_back(structDefinition("S" + std::to_string(i), {"a", "b"}));
        TypePointer const previous = structType(*doubling[i - 1]);
        setMemberTypes(*doubling[i], {previous, previous});
    }
    StructType const top(*doubling.back());
    EXPECT_EQ(top.storageSize(), u256(1) << 60);
    EXPECT_EQ(top.unlimitedCalldataEncodedSize(true), bigint(32) << 60);
    // Reaching the same struct twice by different members is sharing, not a cycle; a check that
    // merely looked for structs seen before would get this wrong.
    EXPECT_FALSE(top.recursive());
    EXPECT_TRUE(top.canBeUsedExternally(false));

    // Nesting beyond the supported depth is refused instead of exhausting the stack.
    auto const deep = chain(3000, false, [](TypePointer _s) { return _s; });
    // The depth limit applies to computing the size; the recursion check above copes with far
    // longer chains.
    EXPECT_EQ(errorMessage([&] { structType(*deep[0])->storageSize(); }), "Struct definitions are nested too deeply.");
    auto const shallow = chain(1000, false, [](TypePointer _s) { return _s; });
    // However deep the nesting, only the innermost uint256 takes up room.
    EXPECT_EQ(structType(*shallow[0])->storageSize(), 1);
}

TEST(StructTypeMembers, MembersOffsetsAndConstructor)
{
    auto mixed = structDefinition("Mixed", {"a", "m", "b", "c"});
    setMemberTypes(*mixed,
                   {elementary("uint8"), mappingTo(elementary("bool")), elementary("uint128"), type("uint256[] storage ref")});
    StructType const storage(*mixed);
    StructType const memory(*mixed, DataLocation::Memory);

    EXPECT_EQ(storage.members(nullptr).size(), 4u);
    // The mapping "m" exists in storage only, so the memory type has one member fewer.
    EXPECT_EQ(memory.members(nullptr).size(), 3u);
    EXPECT_EQ(memory.membersMissingInMemory(), std::set<std::string>{"m"});
    EXPECT_EQ(memory.memoryOffsetOfMember("a"), 0);
    // Each remaining member takes a full 32-byte word in memory, even the uint8, and the dropped
    // mapping leaves no gap: "a" is at 0, "b" at 32 and "c" at 64, 96 bytes in all.
    EXPECT_EQ(memory.memoryOffsetOfMember("c"), 64);
    EXPECT_EQ(memory.memorySize(), 96);
    EXPECT_THROW(memory.memoryOffsetOfMember("m"), InternalCompilerError);

    // uint8 in slot 0, the mapping takes slot 1, uint128 slot 2, the array's length slot 3.
    EXPECT_EQ(storage.storageOffsetsOfMember("a"), StorageSlotOffset(0, 0));
    EXPECT_EQ(storage.storageOffsetsOfMember("b"), StorageSlotOffset(2, 0));
    EXPECT_EQ(storage.storageOffsetsOfMember("c"), StorageSlotOffset(3, 0));
    EXPECT_EQ(storage.storageSize(), 4);

    // The constructor builds a memory struct even when asked of the storage type. It therefore has
    // no parameter for the mapping, and the storage array turns into a memory array.
    auto const constructor = storage.constructorType();
    EXPECT_EQ(constructor->parameterNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(constructor->parameterTypes().at(2)->toString(false), "uint256[] memory");
    EXPECT_EQ(constructor->returnParameterTypes().at(0)->toString(false), "struct Mixed memory");
    EXPECT_FALSE(storage.canBeUsedExternally(false));
}

TEST(EnumType, StorageBytesAndEncoding)
{
    struct Case
    {
        size_t values;
        unsigned bytes;
    };
    // Values are numbered from 0, so the highest one decides the width: 256 values end at 255 and
    // fit one byte, 257 end at 256 and need two, 65537 end at 65536 and need three. A single value
    // still takes one byte.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{256, 1}, Case{257, 2}, Case{65537, 3}})
    {
        std::vector<ASTPointer<EnumValue>> values;
        for (size_t i = 0; i < c.values; ++i)
            values.push_back(std::make_shared<EnumValue>(SourceLocation(), text("v" + std::to_string(i))));
        auto const definition = std::make_shared<EnumDefinition>(SourceLocation(), text("E"), values);
        EnumType const type(*definition);
        EXPECT_EQ(type.storageBytes(), c.bytes) << c.values;
        EXPECT_EQ(type.encodingType()->toString(false), "uint" + std::to_string(8 * c.bytes)) << c.values;
        // A member's value is its position in the declaration, so the last of 257 is 256.
        EXPECT_EQ(type.memberValue("v" + std::to_string(c.values - 1)), c.values - 1);
        EXPECT_THROW(type.memberValue("missing"), InternalCompilerError);
    }
}
