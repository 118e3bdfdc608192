#include "DeclarationFixtures.h"
#include "TypeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

ASTPointer<UsingForDirective> usingForAll(ContractDefinition const* _library)
{
    auto name = std::make_shared<UserDefinedTypeName>(SourceLocation(), std::vector<ASTString>{"L"});
    name->annotation().referencedDeclaration = _library;
    return std::make_shared<UsingForDirective>(SourceLocation(), name, nullptr);
}

/// struct S { uint a; mapping(uint => bool) m; } and library L { f(S storage self); g(S memory self); } attached to
/// every type inside contract C.
struct Program
{
    Program()
        : s(structDefinition("S", {"a", "m"}))
        , library("L",
                  {function("f", {structType(*s, DataLocation::Storage)}, {}, Visibility::Internal),
                   function("g", {structType(*s, DataLocation::Memory)}, {}, Visibility::Internal)},
                  ContractDefinition::ContractKind::Library)
        , scope("C", {usingForAll(library.contract.get()), function("h", {})})
    {
        setMemberTypes(*s, {elementary("uint256"), std::make_shared<MappingType>(elementary("uint256"), elementary("bool"))});
    }

    ASTPointer<StructDefinition> s;
    ContractFixture library;
    ContractFixture scope;
};

TypePointer structIn(StructDefinition const& _struct, DataLocation _location, bool _isPointer)
{
    return dynamic_cast<ReferenceType const&>(*structType(_struct)).copyForLocation(_location, _isPointer);
}

} // namespace

TEST(MemberListSharing, OneListPerDeclarationLocationAndScope)
{
    Program const program;
    ContractDefinition const* c = program.scope.contract.get();
    ContractDefinition const& library = *program.library.contract;
    using Names = std::vector<std::string>;

    struct Case
    {
        char const* name;
        std::function<TypePointer()> make;
        ContractDefinition const* scope;
        Names members;
    };
    // A memory S leaves out the mapping and cannot be bound to a storage pointer; the bound functions follow the
    // native members.
    Case const cases[] = {
        {"storage ref", [&] { return structIn(*program.s, DataLocation::Storage, false); }, c, {"a", "m", "f", "g"}},
        {"storage pointer", [&] { return structIn(*program.s, DataLocation::Storage, true); }, c, {"a", "m", "f", "g"}},
        {"memory", [&] { return structIn(*program.s, DataLocation::Memory, true); }, c, {"a", "g"}},
        {"storage, no scope", [&] { return structIn(*program.s, DataLocation::Storage, false); }, nullptr, {"a", "m"}},
        {"contract",
         [&] { return std::make_shared<ContractType>(*c); },
         c,
         {"h", "balance", "call", "callcode", "delegatecall", "send", "transfer"}},
        {"array, kept with the scope", [] { return type("uint256[] memory"); }, c, {"length"}},
        {"library name", [&] { return std::make_shared<TypeType>(std::make_shared<ContractType>(library)); }, c, {"f", "g"}},
        {"library name, no scope",
         [&] { return std::make_shared<TypeType>(std::make_shared<ContractType>(library)); },
         nullptr,
         {"f", "g"}},
    };
    std::set<MemberList const*> lists;
    for (auto const& test : cases)
    {
        TypePointer const first = test.make();
        TypePointer const second = test.make();
        MemberList const& list = first->members(test.scope);
        EXPECT_EQ(memberNames(list), test.members) << test.name;
        // Another object of the same type finds the same list; no two cases share one.
        EXPECT_EQ(&second->members(test.scope), &list) << test.name;
        EXPECT_TRUE(lists.insert(&list).second) << test.name;
    }
    // `f` and `g` of the library's name are its functions, not bound ones.
    auto const libraryName = std::make_shared<TypeType>(std::make_shared<ContractType>(library));
    for (auto const& member : libraryName->members(c))
        EXPECT_FALSE(dynamic_cast<FunctionType const&>(*member.type).bound()) << member.name;
}

TEST(MemberListSharing, UnresolvedDirectivesAreNotShared)
{
    Program const program;
    // A directive whose library name is not resolved yet: the list of this scope may still change.
    ContractFixture const early("E", {usingForAll(nullptr)});
    auto const first = structIn(*program.s, DataLocation::Storage, false);
    auto const second = structIn(*program.s, DataLocation::Storage, false);
    EXPECT_EQ(memberNames(first->members(early.contract.get())), (std::vector<std::string>{"a", "m"}));
    EXPECT_NE(&first->members(early.contract.get()), &second->members(early.contract.get()));
    EXPECT_EQ(&first->members(early.contract.get()), &first->members(early.contract.get()));
}

TEST(MemberListSharing, ListsDieWithTheirDeclarationsAndSharedTypes)
{
    // struct R { R[] children; }: the list of R holds an array of R.
    std::weak_ptr<Type const> member;
    {
        auto const r = structDefinition("R", {"children"});
        setMemberTypes(*r, {std::make_shared<ArrayType>(DataLocation::Storage, structType(*r))});
        auto const value = structType(*r);
        member = value->memberType("children");
        auto const& element = dynamic_cast<ArrayType const&>(*member.lock()).baseType();
        ASSERT_TRUE(element);
        EXPECT_EQ(memberNames(element->members(nullptr)), (std::vector<std::string>{"children"}));
    }
    EXPECT_TRUE(member.expired());

    // A library function taking uint256 bound to the shared uint256: its list holds uint256 itself.
    std::weak_ptr<Type const> word;
    {
        ContractFixture const library("L", {function("twice", {elementary("uint256")}, {}, Visibility::Internal)},
                                      ContractDefinition::ContractKind::Library);
        ContractFixture const scope("C", {usingForAll(library.contract.get())});
        EXPECT_EQ(memberNames(TypeProvider::uint256()->members(scope.contract.get())), (std::vector<std::string>{"twice"}));
        word = TypeProvider::uint256();
    }
    TypeProvider::reset();
    EXPECT_TRUE(word.expired());

    // Inside a library that attaches itself to uint256[], `self.f()` asks the members of a parameter's own type,
    // among which the library's functions are bound with that very type as their first parameter.
    std::weak_ptr<Type const> self;
    {
        TypePointer const parameter = type("uint256[] storage pointer");
        auto const f = function("f", {parameter}, {}, Visibility::Internal);
        auto const directive = std::make_shared<UsingForDirective>(
            SourceLocation(), std::make_shared<UserDefinedTypeName>(SourceLocation(), std::vector<ASTString>{"L"}),
            std::make_shared<ElementaryTypeName>(SourceLocation(), ElementaryTypeNameToken(Token::UInt, 0, 0)));
        directive->typeName()->annotation().type = type("uint256[] storage pointer");
        ContractFixture const library("L", {f, directive}, ContractDefinition::ContractKind::Library);
        directive->libraryName().annotation().referencedDeclaration = library.contract.get();
        EXPECT_EQ(memberNames(parameter->members(library.contract.get())), (std::vector<std::string>{"length", "push", "f"}));
        self = parameter;
    }
    EXPECT_TRUE(self.expired());

    // A unit that imports itself under a name: the members of its module name the module again.
    std::weak_ptr<Type const> module;
    {
        auto const self =
            std::make_shared<ImportDirective>(SourceLocation(), text("a"), text("Self"), ImportDirective::SymbolAliasList{});
        auto const unit = std::make_shared<SourceUnit>(SourceLocation(), std::vector<ASTPointer<ASTNode>>{self});
        self->annotation().sourceUnit = unit.get();
        unit->annotation().exportedSymbols["Self"] = {self.get()};
        TypePointer const type = self->type();
        auto const& members = type->members(nullptr);
        EXPECT_EQ(memberNames(members), (std::vector<std::string>{"Self"}));
        EXPECT_EQ(*members.memberType("Self"), *type);
        module = type;
    }
    EXPECT_TRUE(module.expired());
}
