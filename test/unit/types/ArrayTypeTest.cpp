#include "TypeFixtures.h"

#include <libsource/Error.h>

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

std::vector<std::string> memberNames(TypePointer const& _type)
{
    std::vector<std::string> names;
    for (auto const& member : _type->members(nullptr))
        names.push_back(member.name);
    return names;
}

std::string typeErrorOf(std::function<void()> const& _action)
{
    try
    {
        _action();
    }
    catch (Error const& _error)
    {
        return _error.type() == Error::Type::TypeError ? *_error.comment() : "wrong kind";
    }
    return "none";
}

} // namespace

TEST(ArrayTypes, namesAndIdentifiers)
{
    struct Case
    {
        std::string array;
        std::string richIdentifier;
        std::string name;
        std::string canonicalName;
    };
    Case const cases[] = {
        {"uint256[] storage pointer", "t_array(t_uint256)dyn_storage_ptr", "uint256[] storage pointer", "uint256[]"},
        {"uint256[] storage ref", "t_array(t_uint256)dyn_storage", "uint256[] storage ref", "uint256[]"},
        {"uint8[3] memory", "t_array(t_uint8)3_memory_ptr", "uint8[3] memory", "uint8[3]"},
        {"uint8[3][] calldata", "t_array(t_array(t_uint8)3_calldata)dyn_calldata_ptr", "uint8[3] calldata[] calldata",
         "uint8[3][]"},
        {"bytes memory", "t_bytes_memory_ptr", "bytes memory", "bytes"},
        {"string calldata", "t_string_calldata_ptr", "string calldata", "string"},
        {"identity[2] memory", "t_array(t_identity)2_memory_ptr", "identity[2] memory", "identity[2]"},
        {"bytes[2][] memory", "t_array(t_array(t_bytes_memory)2_memory)dyn_memory_ptr", "bytes memory[2] memory[] memory",
         "bytes[2][]"},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.array);
        TypePointer array = type(c.array);
        EXPECT_EQ(array->richIdentifier(), c.richIdentifier);
        EXPECT_EQ(array->toString(false), c.name);
        EXPECT_EQ(array->canonicalName(), c.canonicalName);
        EXPECT_EQ(array->signatureInExternalFunction(false), c.canonicalName);
    }
    EXPECT_EQ(type("uint256[] storage pointer")->identifier(), "t_array$_t_uint256_$dyn_storage_ptr");
    EXPECT_EQ(Type::escapeIdentifier("t_mapping(t_uint256,t_identity)"), "t_mapping$_t_uint256_$_t_identity_$");
    EXPECT_EQ(Type::escapeIdentifier("a$b"), "a$$$b");
    EXPECT_EQ(Type::escapeIdentifier("t_uint256"), "t_uint256");
}

TEST(ArrayTypes, members)
{
    EXPECT_EQ(memberNames(type("string storage pointer")), std::vector<std::string>{});
    EXPECT_EQ(memberNames(type("bytes memory")), std::vector<std::string>{"length"});
    EXPECT_EQ(memberNames(type("uint256[3] storage ref")), std::vector<std::string>{"length"});
    EXPECT_EQ(memberNames(type("uint256[] calldata")), std::vector<std::string>{"length"});
    EXPECT_EQ(memberNames(type("uint8[] storage ref")), (std::vector<std::string>{"length", "push"}));

    auto push = [](std::string const& _array)
    { return std::dynamic_pointer_cast<FunctionType const>(type(_array)->memberType("push")); };
    ASSERT_TRUE(push("bytes storage ref"));
    EXPECT_EQ(push("bytes storage ref")->kind(), FunctionType::Kind::ByteArrayPush);
    auto arrayPush = push("uint8[] storage pointer");
    ASSERT_TRUE(arrayPush);
    EXPECT_EQ(arrayPush->kind(), FunctionType::Kind::ArrayPush);
    ASSERT_EQ(arrayPush->parameterTypes().size(), 1u);
    EXPECT_EQ(arrayPush->parameterTypes()[0]->toString(), "uint8");
    ASSERT_EQ(arrayPush->returnParameterTypes().size(), 1u);
    EXPECT_EQ(arrayPush->returnParameterTypes()[0]->toString(), "uint256");
    EXPECT_EQ(type("uint256[]")->memberType("length")->toString(), "uint256");
}

TEST(ArrayTypes, sizes)
{
    EXPECT_EQ(type("uint8[3] memory")->calldataEncodedSize(true), 96u);
    EXPECT_EQ(type("uint8[3] memory")->calldataEncodedSize(false), 32u);
    EXPECT_EQ(type("uint8[] memory")->calldataEncodedSize(true), 32u);
    EXPECT_EQ(type("uint256[2][3] memory")->calldataEncodedSize(true), 192u);
    EXPECT_EQ(type("uint256[] calldata")->sizeOnStack(), 2u);
    EXPECT_EQ(type("uint256[2] calldata")->sizeOnStack(), 1u);
    EXPECT_EQ(type("uint256[] memory")->sizeOnStack(), 1u);
    EXPECT_EQ(type("uint256[] storage ref")->memoryHeadSize(), 32u);
    auto array = [](std::string const& _description) { return std::dynamic_pointer_cast<ArrayType const>(type(_description)); };
    EXPECT_EQ(array("uint256[] memory[3] memory")->memorySize(), 96);
    EXPECT_EQ(array("uint8[5] memory")->memorySize(), 160);

    // Sizes beyond 32 bits are refused as too large, not as broken invariants.
    auto huge = array("uint256[1073741824][2] memory");
    EXPECT_FALSE(huge->validForCalldata());
    EXPECT_EQ(typeErrorOf([&] { huge->calldataEncodedSize(true); }), "Array is too large to be encoded.");
    auto large = array("uint256[67108864] memory");
    EXPECT_TRUE(large->validForCalldata());
    EXPECT_EQ(large->calldataEncodedSize(true), 1u << 31);
    EXPECT_EQ(typeErrorOf([&] { array("uint256[268435456] memory")->memorySize(); }), "Array is too large to be encoded.");
    EXPECT_THROW(array("uint256[] memory")->memorySize(), InternalCompilerError);
    EXPECT_THROW(array("uint256[2] calldata")->memorySize(), InternalCompilerError);
}

TEST(ArrayTypes, locationsAndInterfaces)
{
    // An element that is itself a storage array becomes a memory reference of a memory array.
    ArrayType nested(DataLocation::Memory, type("uint256[] storage pointer"), u256(2));
    auto const& element = dynamic_cast<ArrayType const&>(*nested.baseType());
    EXPECT_EQ(element.location(), DataLocation::Memory);
    EXPECT_FALSE(element.isPointer());

    EXPECT_EQ(nameOf(type("uint256[] storage ref")->mobileType()), "uint256[] storage pointer");
    EXPECT_EQ(nameOf(type("uint256[] storage ref")->encodingType()), "uint256");
    EXPECT_EQ(nameOf(type("uint256[] calldata")->encodingType()), "uint256[] memory");
    EXPECT_EQ(nameOf(type("uint256[] calldata")->decodingType()), "uint256[] calldata");
    EXPECT_EQ(nameOf(type("uint256[] storage ref")->interfaceType(true)), "uint256[] storage ref");
    EXPECT_EQ(nameOf(type("uint256[] storage ref")->interfaceType(false)), "uint256[] memory");
    EXPECT_EQ(nameOf(type("string storage ref")->interfaceType(false)), "string memory");
    EXPECT_EQ(nameOf(type("uint256[2] calldata")->interfaceType(false)), "uint256[2] memory");
    EXPECT_TRUE(type("uint256[] storage ref")->canBeUsedExternally(false));
    EXPECT_TRUE(type("uint256[] storage ref")->isDynamicallyEncoded());
    EXPECT_FALSE(type("uint256[2] memory")->isDynamicallyEncoded());
    EXPECT_TRUE(type("bytes[2] memory")->isDynamicallyEncoded());
    EXPECT_TRUE(type("uint256[] storage ref")->dataStoredIn(DataLocation::Storage));
    EXPECT_FALSE(type("uint256[] storage ref")->dataStoredIn(DataLocation::Memory));

    auto mappings =
        std::make_shared<ArrayType>(DataLocation::Storage, std::make_shared<MappingType>(type("uint256"), type("uint256")));
    EXPECT_FALSE(mappings->canLiveOutsideStorage());
    EXPECT_EQ(mappings->interfaceType(false), nullptr);
    EXPECT_FALSE(mappings->canBeUsedExternally(false));
    EXPECT_TRUE(mappings->canBeUsedExternally(true));

    EXPECT_TRUE(*type("uint256[2] memory") == *type("uint256[2] memory"));
    EXPECT_FALSE(*type("uint256[2] memory") == *type("uint256[3] memory"));
    EXPECT_FALSE(*type("uint256[] storage ref") == *type("uint256[] storage pointer"));
    EXPECT_FALSE(*type("bytes memory") == *type("string memory"));
}

TEST(ArrayTypes, nestedArraysShareAnElementAlreadyInTheirLocation)
{
    // Copying such an element would copy the whole chain below it, so that n nested arrays cost n^2 types.
    TypePointer chain = type("uint256[] storage ref");
    for (int level = 0; level < 3; ++level)
    {
        auto const pointer = std::make_shared<ArrayType>(DataLocation::Storage, chain);
        EXPECT_EQ(pointer->baseType().get(), chain.get());
        TypePointer const reference = ReferenceType::copyForLocationIfReference(DataLocation::Storage, pointer);
        EXPECT_EQ(dynamic_cast<ArrayType const&>(*reference).baseType().get(), chain.get());
        EXPECT_FALSE(dynamic_cast<ReferenceType const&>(*reference).isPointer());
        EXPECT_EQ(ReferenceType::copyForLocationIfReference(DataLocation::Storage, reference).get(), reference.get());
        chain = reference;
    }

    // An element in another location or held as a pointer still becomes its own reference in the array's location.
    ArrayType memory(DataLocation::Memory, chain);
    auto const& copied = dynamic_cast<ArrayType const&>(*memory.baseType());
    EXPECT_EQ(copied.location(), DataLocation::Memory);
    EXPECT_EQ(dynamic_cast<ReferenceType const&>(*copied.baseType()).location(), DataLocation::Memory);
    ArrayType fromPointer(DataLocation::Storage, type("uint256[] storage pointer"));
    EXPECT_FALSE(dynamic_cast<ReferenceType const&>(*fromPointer.baseType()).isPointer());
}
