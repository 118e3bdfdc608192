/*
 * Pins down what a contract type offers: its conversions, members, interface functions, storage
 * positions and the library functions attached to a type. Nothing is parsed; the tests build
 * declarations by hand, wrap them in contract fixtures that set scopes and annotations, and ask
 * the type classes about the result. Hierarchy adds the one link the fixtures leave out, the order
 * of a contract and its base. Expected names are compared as ordered lists, so a change of member
 * order fails a test just as a missing member does.
 */
#include "DeclarationFixtures.h"
#include "TypeFixtures.h"

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

/// Base and Derived, Derived inheriting from Base.
struct Hierarchy
{
    // A fixture sets itself as the scope of the members it gets, so a member must not be put into
    // both lists: it would end up belonging to Derived.
    Hierarchy(std::vector<ASTPointer<ASTNode>> const& _baseMembers, std::vector<ASTPointer<ASTNode>> const& _derivedMembers)
        : base("Base", _baseMembers)
        , derived("Derived", _derivedMembers)
    {
        // Replaces the list holding just Derived itself that its fixture stored. The most derived
        // contract comes first: interface functions are collected in this order, storage is laid
        // out in the opposite one. The pointers do not own the contracts; the two fixtures below
        // keep them alive.
        derived.contract->annotation().linearizedBaseContracts = {derived.contract.get(), base.contract.get()};
    }

    ContractFixture base;
    ContractFixture derived;
};

} // namespace

// A type for `super` is good for looking up base functions and nothing else: it converts to
// nothing, takes no operators and occupies no stack slot.
TEST(ContractTypeSuper, SuperHasNoValue)
{
    Hierarchy const hierarchy({function("f", {}), function("g", {elementary("uint256")})}, {function("f", {})});
    auto const& derived = *hierarchy.derived.contract;
    auto const& base = *hierarchy.base.contract;
    // The flag is the sole difference from derivedType, so the differing answers below come from
    // it and not from the definition.
    TypePointer const super = std::make_shared<ContractType>(derived, true);
    TypePointer const derivedType = std::make_shared<ContractType>(derived);
    TypePointer const baseType = std::make_shared<ContractType>(base);

    EXPECT_TRUE(derivedType->isImplicitlyConvertibleTo(*baseType));
    EXPECT_TRUE(derivedType->isImplicitlyConvertibleTo(*elementary("identity")));
    // The list includes super itself: even the conversion to its own type is refused.
    for (auto const& target : {baseType, derivedType, elementary("identity"), elementary("uint256"), super})
    {
        EXPECT_FALSE(super->isImplicitlyConvertibleTo(*target)) << target->toString(false);
        EXPECT_FALSE(super->isExplicitlyConvertibleTo(*target)) << target->toString(false);
    }
    EXPECT_FALSE(derivedType->isImplicitlyConvertibleTo(*super));
    EXPECT_FALSE(derivedType->isExplicitlyConvertibleTo(*super));
    // An identity or an integer can be turned into a contract explicitly, but not into super,
    // although both types name the same definition.
    for (auto const& source : {elementary("identity"), elementary("uint256")})
    {
        EXPECT_TRUE(source->isExplicitlyConvertibleTo(*derivedType)) << source->toString(false);
        EXPECT_FALSE(source->isExplicitlyConvertibleTo(*super)) << source->toString(false);
    }
    // A null result means that the operator does not apply. Both operand orders are checked, and
    // the comparison of two ordinary contract values shows that the operator itself is supported.
    EXPECT_EQ(super->binaryOperatorResult(Token::Equal, derivedType), nullptr);
    EXPECT_EQ(derivedType->binaryOperatorResult(Token::Equal, super), nullptr);
    EXPECT_NE(derivedType->binaryOperatorResult(Token::Equal, derivedType), nullptr);
    EXPECT_EQ(super->unaryOperatorResult(Token::Delete), nullptr);
    EXPECT_EQ(super->sizeOnStack(), 0u);
    EXPECT_EQ(super->encodingType(), nullptr);

    // The functions of the base, its `f` included, which Derived overrides; no identity members.
    auto const& members = super->members(&derived);
    EXPECT_EQ(memberNames(members), (std::vector<std::string>{"f", "g"}));
    // Names alone would not prove the point, since Derived has an `f` too; the scope shows that
    // the `f` found is the one of Base.
    for (auto const& member : members)
        EXPECT_EQ(member.declaration->scope(), &base);
    EXPECT_EQ(super->memberType("balance", &derived), nullptr);
}

// A contract's own members come first, followed by those it shares with the identity type, less
// the ones its own members displace.
TEST(ContractTypeMembers, IdentityMembersGiveWayToTheContractsOwn)
{
    // The two `send` functions differ in their parameter type alone, which decides whether the
    // identity's `send` survives beside them.
    auto const sendAmount = function("send", {elementary("uint256")}, {elementary("bool")});
    auto const sendBytes = function("send", {type("bytes memory")}, {elementary("bool")});
    auto const balance = function("balance", {});
    struct Case
    {
        char const* name;
        std::vector<ASTPointer<ASTNode>> members;
        std::vector<std::string> names;
    };
    // With send(uint256) the identity's `send` disappears and six names remain. With send(bytes)
    // both stay as overloads, giving seven names with "send" twice. A function `balance` displaces
    // the identity's `balance` although the two are different kinds of member.
    Case const cases[] = {
        {"send with the identity's parameters",
         {sendAmount},
         {"send", "balance", "call", "callcode", "delegatecall", "transfer"}},
        {"send with other parameters", {sendBytes}, {"send", "balance", "call", "callcode", "delegatecall", "send", "transfer"}},
        {"balance of another category", {balance}, {"balance", "call", "callcode", "delegatecall", "send", "transfer"}},
    };
    for (auto const& c : cases)
    {
        ContractFixture const fixture("C", c.members);
        ContractType const type(*fixture.contract);
        EXPECT_EQ(memberNames(MemberList(type.nativeMembers(fixture.contract.get()))), c.names) << c.name;
    }

    // A library's `f` is not a member of its contract type; just the six identity members are
    // left.
    ContractFixture const library("L", {function("f", {})}, ContractDefinition::ContractKind::Library);
    EXPECT_EQ(memberNames(MemberList(ContractType(*library.contract).nativeMembers(library.contract.get()))),
              (std::vector<std::string>{"balance", "call", "callcode", "delegatecall", "send", "transfer"}));

    // With this feature enabled the identity members are gone and the contract's own function is
    // all that remains.
    ContractFixture const modern("C", {function("f", {})});
    modern.unit->annotation().enabledFeatures.insert(ExperimentalFeature::V050);
    EXPECT_EQ(memberNames(MemberList(ContractType(*modern.contract).nativeMembers(modern.contract.get()))),
              std::vector<std::string>{"f"});
}

// Two functions with one selector must both survive in the function list and among the members,
// while the lookup keyed by selector refuses such a contract.
TEST(ContractTypeMembers, CollidingSelectorsStayMembers)
{
    // "g18178()" and "g30825()" share the selector 0x4f228676.
    ContractFixture const fixture("C", {function("z", {}), function("g18178", {}), function("g30825", {})});
    auto const& list = fixture.contract->interfaceFunctionList();
    // Stops the test here if the count is off, since the lines below index up to list[2].
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].first, list[2].first);
    EXPECT_THROW(fixture.contract->interfaceFunctions(), InternalCompilerError);

    // Takes the identity members out of the result, so the comparison below covers the three
    // functions alone.
    fixture.unit->annotation().enabledFeatures.insert(ExperimentalFeature::V050);
    ContractType const type(*fixture.contract);
    std::vector<std::string> names = memberNames(MemberList(type.nativeMembers(fixture.contract.get())));
    // Ordered by selector; equal selectors keep the order of the list.
    std::vector<std::string> expected{"g18178", "g30825"};
    // The selector of z() is not written down but compared when the test runs: if it is smaller
    // than the shared one, z goes before the pair, otherwise after it.
    expected.insert(list[0].first < list[1].first ? expected.begin() : expected.end(), "z");
    EXPECT_EQ(names, expected);
}

TEST(ContractInterface, FunctionListAndStorageLayout)
{
    auto const baseF = function("f", {elementary("uint256")});
    auto const baseOnly = function("b", {});
    auto const baseVariable = variable(elementary("uint8"), "x", Visibility::Public, true);
    // Built directly because the helper `variable` cannot pass the last argument, which makes the
    // variable constant. The type then has to be stored by hand as well.
    auto const baseConstant = std::make_shared<VariableDeclaration>(SourceLocation(), nullptr, text("k"), nullptr,
                                                                    Visibility::Internal, true, false, true);
    baseConstant->annotation().type = elementary("uint256");
    auto const derivedF = function("f", {elementary("uint256")});
    auto const derivedVariable = variable(elementary("uint8"), "y", Visibility::Public, true);
    auto const derivedWord = variable(elementary("uint256"), "w", Visibility::Internal, true);
    auto const internalFunction = function("i", {}, {}, Visibility::Internal);
    // In Derived the variable `y` stands before the function `f`, yet the list below has `f`
    // first, so functions precede accessors whatever the order of declaration. The function `i` is
    // internal and must not show up.
    Hierarchy const hierarchy({baseF, baseOnly, baseVariable, baseConstant},
                              {derivedVariable, derivedF, derivedWord, internalFunction});

    std::vector<Declaration const*> declarations;
    for (auto const& [selector, function] : hierarchy.derived.contract->interfaceFunctionList())
    {
        declarations.push_back(&function->declaration());
        // The key of the list entry and the identifier computed by the function type have to be
        // the same number.
        EXPECT_EQ(u256(static_cast<uint32_t>(selector)), function->externalIdentifier());
    }
    // Own functions, then own accessors, then the base's; an overridden signature only once, the derived one.
    EXPECT_EQ(declarations,
              (std::vector<Declaration const*>{derivedF.get(), derivedVariable.get(), baseOnly.get(), baseVariable.get()}));

    // Bases first, constants take no room, small variables share a slot.
    auto const layout = ContractType(*hierarchy.derived.contract).stateVariables();
    ASSERT_EQ(layout.size(), 3u);
    // Entries are variable, slot and byte offset. `x` takes byte 0 of slot 0 and `y` byte 1; the
    // 32 bytes of `w` do not fit into the remaining 30, so it opens slot 1. Had the constant `k`
    // been counted, `y` and `w` would have moved further on.
    EXPECT_EQ(layout[0], std::make_tuple(baseVariable.get(), u256(0), 0u));
    EXPECT_EQ(layout[1], std::make_tuple(derivedVariable.get(), u256(0), 1u));
    EXPECT_EQ(layout[2], std::make_tuple(derivedWord.get(), u256(1), 0u));
}

TEST(BoundFunctions, DirectivesAttachLibraryFunctions)
{
    // Four candidates for binding: `word` and `flag` can attach to a value, `hidden` is private,
    // and `none` has no first parameter to take the value.
    auto const takesWord = function("word", {elementary("uint256")}, {}, Visibility::Internal);
    auto const takesBool = function("flag", {elementary("bool")}, {}, Visibility::Public);
    auto const hidden = function("hidden", {elementary("uint256")}, {}, Visibility::Private);
    auto const noParameters = function("none", {}, {}, Visibility::Internal);
    ContractFixture const library("L", {takesWord, takesBool, hidden, noParameters}, ContractDefinition::ContractKind::Library);
    auto const notALibrary = structDefinition("S", {"a"});
    setMemberTypes(*notALibrary, {elementary("uint256")});

    // Makes a directive as it looks after name resolution: the path already refers to its target.
    // A null _forType leaves the type name null, which stands for all types.
    auto const directive = [](Declaration const& _target, TypePointer const& _forType)
    {
        auto name = std::make_shared<UserDefinedTypeName>(SourceLocation(), std::vector<ASTString>{_target.name()});
        name->annotation().referencedDeclaration = &_target;
        ASTPointer<TypeName> typeName;
        if (_forType)
        {
            // The token is the same for any _forType; the annotation carries the actual type.
            typeName = std::make_shared<ElementaryTypeName>(SourceLocation(), ElementaryTypeNameToken(Token::UInt, 0, 0));
            typeName->annotation().type = _forType;
        }
        return std::make_shared<UsingForDirective>(SourceLocation(), name, typeName);
    };

    struct Case
    {
        char const* name;
        std::vector<ASTPointer<ASTNode>> directives;
        TypePointer type;
        std::vector<std::string> bound;
    };
    // A uint8 converts to the uint256 of `word` but not to the bool of `flag`, so just `word`
    // binds. Repeating a directive adds no second entry. A directive for uint256 does not serve a
    // uint8, even though the value would convert. A directive naming a struct adds nothing and
    // does not stop the next one.
    Case const cases[] = {
        {"all types", {directive(*library.contract, nullptr)}, elementary("uint8"), {"word"}},
        {"twice", {directive(*library.contract, nullptr), directive(*library.contract, nullptr)}, elementary("bool"), {"flag"}},
        {"another type", {directive(*library.contract, elementary("uint256"))}, elementary("uint8"), {}},
        {"the type itself", {directive(*library.contract, elementary("uint256"))}, elementary("uint256"), {"word"}},
        {"not a library",
         {directive(*notALibrary, nullptr), directive(*library.contract, nullptr)},
         elementary("uint16"),
         {"word"}},
    };
    for (auto const& c : cases)
    {
        ContractFixture const scope("C", c.directives);
        std::vector<std::string> names;
        for (auto const& member : Type::boundFunctions(*c.type, *scope.contract))
        {
            names.push_back(member.name);
            // The cast is to a reference, so a member that is no function type throws and fails
            // the test.
            EXPECT_TRUE(dynamic_cast<FunctionType const&>(*member.type).bound());
        }
        EXPECT_EQ(names, c.bound) << c.name;
    }
}
