/*
 * Checks how types are laid out in storage slots of 32 bytes: offsets of lists, slot counts of
 * arrays, and the refusal of anything too large. Most tests run a table of cases whose short type
 * descriptions are turned into types and handed to StorageOffsets, and the result is compared with
 * slots and byte offsets worked out by hand. Member lists are asked for the same layout by member
 * name. Refusals are compared by message text, so rewording an error breaks these tests.
 */
#include "TypeFixtures.h"

#include <libsource/Error.h>

#include <gtest/gtest.h>

#include <optional>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

// 64 hex digits of four bits each make 2^256 - 1, the largest u256. As the length of a uint256
// array it gives an array of exactly that many slots.
std::string const c_maxSlots = "0x" + std::string(64, 'f');

TypePointers types(std::vector<std::string> const& _descriptions)
{
    TypePointers list;
    for (auto const& description : _descriptions)
        list.push_back(type(description));
    return list;
}

/// The TypeError message of `_action`, or nothing when it does not throw one.
template<class Action>
std::optional<std::string> typeErrorOf(Action _action)
{
    try
    {
        _action();
    }
    catch (Error const& _error)
    {
        // A non-fatal check, so a different error type is reported and the message still reaches
        // the caller for comparison. Exceptions that are not an Error pass through and fail the
        // test.
        EXPECT_EQ(_error.type(), Error::Type::TypeError);
        // The comment pointer is dereferenced, so errors caught here must carry a description.
        return *_error.comment();
    }
    return std::nullopt;
}

} // namespace

// Small items share a slot while they fit: uint8, uint8 and bytes30 fill 1 + 1 + 30 = 32 bytes of
// slot 0, so the next uint8 opens slot 1. An array starts on a fresh slot and the item after it
// does too: uint8, uint256[3], uint8 land in slots 0, 1 and 4.
TEST(StorageLayout, packing)
{
    struct Case
    {
        std::vector<std::string> types;
        /// Slot and byte offset of each item, or (-1, 0) for an item that is not stored.
        std::vector<std::pair<int, unsigned>> offsets;
        // Slots used by the whole list; a partly filled last slot counts in full, and a list with
        // nothing to store uses 0.
        unsigned size;
    };
    // clang-format off
    Case const cases[] = {
        {{"uint8", "uint8", "bytes30", "uint8"}, {{0, 0}, {0, 1}, {0, 2}, {1, 0}}, 2},
        {{"uint128", "uint256", "uint128"}, {{0, 0}, {1, 0}, {2, 0}}, 3},
        {{"uint8", "uint256[3]", "uint8"}, {{0, 0}, {1, 0}, {4, 0}}, 5},
        {{"uint8", "uint256[3]"}, {{0, 0}, {1, 0}}, 4},
        {{"uint8", "c:1", "s:a", "uint8"}, {{0, 0}, {-1, 0}, {-1, 0}, {0, 1}}, 1},
        {{"uint128", "uint8[10]", "bool"}, {{0, 0}, {1, 0}, {2, 0}}, 3},
        {{"bool", "identity", "int16"}, {{0, 0}, {1, 0}, {2, 0}}, 3},
        {{"uint256[]", "bytes", "uint8"}, {{0, 0}, {1, 0}, {2, 0}}, 3},
        {{"c:1"}, {{-1, 0}}, 0},
        {{}, {}, 0},
    };
    // clang-format on
    for (Case const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.types));
        StorageOffsets offsets;
        offsets.computeOffsets(types(c.types));
        EXPECT_EQ(offsets.storageSize(), c.size);
        for (size_t i = 0; i < c.offsets.size(); ++i)
        {
            StorageSlotOffset const* offset = offsets.offset(i);
            if (c.offsets[i].first < 0)
                EXPECT_EQ(offset, nullptr) << i;
            else
            {
                // Must be fatal, as the next two lines dereference the pointer.
                ASSERT_NE(offset, nullptr) << i;
                EXPECT_EQ(offset->first, c.offsets[i].first) << i;
                EXPECT_EQ(offset->second, c.offsets[i].second) << i;
            }
        }
        // An index just past the list yields null, the same answer as for an item that is not
        // stored.
        EXPECT_EQ(offsets.offset(c.offsets.size()), nullptr);
    }
}

TEST(StorageLayout, mappingTakesAWholeSlot)
{
    StorageOffsets offsets;
    // The mapping holds slot 0 alone. The uint8 after it would need one byte, yet goes to slot 1,
    // which makes two slots in total.
    offsets.computeOffsets({std::make_shared<MappingType>(type("uint256"), type("uint8")), type("uint8")});
    EXPECT_EQ(offsets.storageSize(), 2);
    EXPECT_EQ(offsets.offset(1)->first, 1);
}

TEST(StorageLayout, limitOfStorage)
{
    // Occupies slots 0 to 2^256 - 2, for a size of 2^256 - 1. One more stored item makes the size
    // 2^256, which a u256 cannot hold.
    std::string const justFits = "uint256[" + c_maxSlots + "]";
    struct Case
    {
        std::vector<std::string> types;
        bool fits;
    };
    // Order does not matter: a uint8 before or after the array is one slot too many. With two
    // uint256 after it the sum is 2^256 + 1, which would wrap to 1 in u256 arithmetic, so the
    // overflow has to be noticed on the way. The constant needs no slot and still fits.
    Case const cases[] = {
        {{justFits}, true},           {{"uint8", justFits}, false},
        {{justFits, "uint8"}, false}, {{justFits, "uint256", "uint256"}, false},
        {{justFits, "c:1"}, true},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.types));
        StorageOffsets offsets;
        auto error = typeErrorOf([&] { offsets.computeOffsets(types(c.types)); });
        if (c.fits)
        {
            EXPECT_FALSE(error);
            EXPECT_EQ(offsets.storageSize(), std::numeric_limits<u256>::max());
        }
        else
            EXPECT_EQ(error, "Object too large for storage.");
    }
}

TEST(StorageLayout, firstMisfit)
{
    std::string const justFits = "uint256[" + c_maxSlots + "]";
    // The final digit e makes the length 2^256 - 2, one slot short of the limit.
    std::string const oneSlotLeft = "uint256[0x" + std::string(63, 'f') + "e]";
    // 8 * 16^63 = 2^3 * 2^252 = 2^255. Two slots per element then need 2^256 slots, so the array
    // is too large by itself, whatever stands around it.
    std::string const twoTo255 = "0x8" + std::string(63, '0');
    struct Case
    {
        std::vector<std::string> types;
        /// The index of the first item that does not fit and the refusal, or nothing when all fit.
        std::optional<std::pair<size_t, std::string>> misfit;
    };
    std::string const tooLarge = "Object too large for storage.";
    Case const cases[] = {
        {{justFits}, std::nullopt},
        {{}, std::nullopt},
        {{"uint8", justFits}, std::make_pair(1, tooLarge)},
        {{justFits, "uint8", "uint256"}, std::make_pair(1, tooLarge)},
        {{justFits, "c:1", "s:a"}, std::nullopt},
        {{oneSlotLeft, "c:1", "uint256", "uint256"}, std::make_pair(3, tooLarge)},
        // Two small items share the last slot; the next one needs a slot of its own.
        {{oneSlotLeft, "uint8", "uint8", "uint8"}, std::nullopt},
        {{oneSlotLeft, "uint8", "uint8", "uint256"}, std::make_pair(3, tooLarge)},
        {{"uint8", "uint256[2][" + twoTo255 + "]", justFits}, std::make_pair(1, "Array too large for storage.")},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.types));
        TypePointers const list = types(c.types);
        // The index counts items that are not stored as well: in the list with "c:1" in second
        // place, the second uint256 is reported as item 3.
        EXPECT_EQ(StorageOffsets::firstMisfit(list), c.misfit);
        // The items before the misfit are laid out, and laying out the misfit too is refused with its text.
        size_t const fitting = c.misfit ? c.misfit->first : list.size();
        // Lays out the first `_count` items in a fresh StorageOffsets, so no call sees the result
        // of another. This ties firstMisfit to computeOffsets: both must draw the line at the same
        // item and give the same reason.
        auto const layOut = [&](size_t _count)
        {
            return typeErrorOf(
                [&] { StorageOffsets().computeOffsets(TypePointers(list.begin(), list.begin() + std::ptrdiff_t(_count))); });
        };
        EXPECT_FALSE(layOut(fitting));
        if (c.misfit)
        {
            // The count stays within the list, because a misfit index is less than the list's
            // size.
            EXPECT_EQ(layOut(fitting + 1), c.misfit->second);
        }
    }
}

TEST(StorageLayout, failedLayoutKeepsEarlierResult)
{
    StorageOffsets offsets;
    offsets.computeOffsets(types({"uint8", "uint256"}));
    // The uint8 takes one slot and the array 2^256 - 1, so this second layout throws. The checks
    // below expect the offsets of the first one, which means a failing call must not overwrite
    // them halfway.
    EXPECT_TRUE(typeErrorOf([&] { offsets.computeOffsets(types({"uint8", "uint256[" + c_maxSlots + "]"})); }));
    EXPECT_EQ(offsets.storageSize(), 2);
    ASSERT_NE(offsets.offset(1), nullptr);
    EXPECT_EQ(offsets.offset(1)->first, 1);
}

TEST(StorageLayout, oversizedMemberListFailsEveryTime)
{
    MemberList list({{"a", type("uint8")}, {"b", type("uint256[" + c_maxSlots + "]")}});
    EXPECT_EQ(typeErrorOf([&] { list.storageSize(); }), "Object too large for storage.");
    // "a" alone would fit in slot 0, but its offset depends on a layout of the whole list. The
    // second query must throw again rather than answer from what the first failure left behind.
    EXPECT_EQ(typeErrorOf([&] { list.memberStorageOffset("a"); }), "Object too large for storage.");
}

TEST(StorageLayout, memberLists)
{
    MemberList single({{"a", type("uint8")}});
    EXPECT_EQ(single.storageSize(), 1);

    // "a" goes to slot 0, the constant "f" nowhere, "b" to slot 1 and the uint16 "f" to slot 2,
    // hence three slots.
    MemberList list({{"a", type("uint8")}, {"f", type("c:1")}, {"b", type("uint256")}, {"f", type("uint16")}});
    EXPECT_EQ(list.memberStorageOffset("missing"), nullptr);
    EXPECT_EQ(list.storageSize(), 3);
    // The first member of the name decides, and it is not stored.
    EXPECT_EQ(list.memberStorageOffset("f"), nullptr);
    ASSERT_NE(list.memberStorageOffset("b"), nullptr);
    EXPECT_EQ(*list.memberStorageOffset("b"), StorageSlotOffset(1, 0));

    auto overloads = list.membersByName("f");
    ASSERT_EQ(overloads.size(), 2u);
    EXPECT_EQ(overloads[0].type->toString(), "int_const 1");
    EXPECT_EQ(overloads[1].type->toString(), "uint16");
    EXPECT_TRUE(list.membersByName("missing").empty());
    EXPECT_EQ(list.memberType("missing"), nullptr);
    EXPECT_EQ(list.memberType("b")->toString(), "uint256");
    // An ambiguous name is an internal error, while an unknown one gives null; callers have to
    // resolve overloads through membersByName first.
    EXPECT_THROW(list.memberType("f"), InternalCompilerError);

    MemberList combined({{"x", type("bool")}});
    combined.combine(MemberList({{"y", type("bool")}}));
    EXPECT_EQ(combined.memberType("y")->toString(), "bool");
    // The combined member follows "x" in the same slot, one byte further on.
    EXPECT_EQ(*combined.memberStorageOffset("y"), StorageSlotOffset(0, 1));
}

TEST(StorageLayout, arraySizes)
{
    struct Case
    {
        std::string array;
        unsigned slots;
    };
    // Elements do not straddle slots: a slot holds 32 / 3 = 10 uint24, so 11 of them need two, and
    // bytes30[2] needs one slot per element. Dynamic arrays count one slot whatever they hold, and
    // a static array of length zero also counts one.
    Case const cases[] = {
        {"uint8[10]", 1}, {"uint8[32]", 1},     {"uint8[33]", 2}, {"uint128[3]", 2}, {"uint256[0]", 1},
        {"uint8[]", 1},   {"uint256[2][3]", 6}, {"bytes", 1},     {"bytes30[2]", 2}, {"uint24[11]", 2},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.array);
        EXPECT_EQ(type(c.array)->storageSize(), c.slots);
    }
    std::string const twoTo255 = "0x8" + std::string(63, '0');
    EXPECT_EQ(typeErrorOf([&] { type("uint256[2][" + twoTo255 + "]")->storageSize(); }), "Array too large for storage.");
    EXPECT_EQ(type("uint256[" + c_maxSlots + "]")->storageSize(), std::numeric_limits<u256>::max());
}
