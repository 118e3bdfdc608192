#include "TypeFixtures.h"

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

/// "8,_,b": components uint8, missing, bool; "w" is uint256.
std::shared_ptr<TupleType const> tuple(std::string const& _components)
{
    TypePointers components;
    size_t start = 0;
    while (start < _components.size())
    {
        size_t end = _components.find(',', start);
        if (end == std::string::npos)
            end = _components.size();
        std::string const item = _components.substr(start, end - start);
        components.push_back(item == "_"   ? nullptr
                             : item == "b" ? type("bool")
                             : item == "w" ? type("uint256")
                                           : type("uint" + item));
        start = end + 1;
    }
    return std::make_shared<TupleType>(std::move(components));
}

} // namespace

TEST(TupleTypes, ImplicitConversionWithWildcards)
{
    struct Case
    {
        char const* source;
        char const* target;
        bool converts;
    };
    // clang-format off
    Case const cases[] = {
        {"8,8", "w,w", true},
        {"8,8,8", "w,w,_", true},
        // a trailing wildcard matches from the front, so only the first component is tested
        {"8,8,b", "w,_", true},
        // a leading wildcard matches from the back
        {"b,8,8", "_,w", true},
        {"8,8,b", "_,w", false},
        {"8,8", "w,w,w", false},
        {"8,8", "w", false},
        {"", "", true},
        {"", "_", true},
        {"8,8,8", "_", true},
        {"", "w", false},
        // two wildcards stand for at least one value
        {"", "_,_", false},
        {"8", "_,_", true},
        {"8,_", "w,w", false},
        {"8,_", "w,_", true},
        {"b,8", "w,w", false},
    };
    // clang-format on
    for (auto const& c : cases)
        EXPECT_EQ(tuple(c.source)->isImplicitlyConvertibleTo(*tuple(c.target)), c.converts)
            << "(" << c.source << ") to (" << c.target << ")";
}

TEST(TupleTypes, IdentityTextsAndSizes)
{
    TypePointer const small = type("uint8");
    TypePointers const components{small, type("bool")};
    EXPECT_EQ(TupleType(components), TupleType(components));
    // Equal components that are distinct objects do not make equal tuples.
    EXPECT_NE(TupleType({std::make_shared<IntegerType>(8)}), TupleType({std::make_shared<IntegerType>(8)}));

    EXPECT_EQ(tuple("8,_,b")->toString(false), "tuple(uint8,,bool)");
    EXPECT_EQ(tuple("")->toString(false), "tuple()");
    EXPECT_EQ(tuple("_")->toString(false), "tuple()");

    auto const internalFunction =
        std::make_shared<FunctionType>(std::vector<std::string>{}, std::vector<std::string>{}, FunctionType::Kind::Internal);
    EXPECT_EQ(TupleType({type("uint256"), nullptr, internalFunction}).sizeOnStack(), 2u);

    // A constant takes its mobile type; one without a mobile type leaves the tuple without one.
    auto const mobile = TupleType({type("c:300"), nullptr}).mobileType();
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(mobile->toString(false), "tuple(uint16,)");
    EXPECT_EQ(
        TupleType({type("c:1"), type("c:0x10000000000000000000000000000000000000000000000000000000000000000")}).mobileType(),
        nullptr);
}
