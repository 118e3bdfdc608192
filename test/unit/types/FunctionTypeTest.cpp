/*
 * Checks function types: signature texts and selectors, sizes, members, conversions, equality,
 * results of calls and printed names. Where a declaration or its contract matters, the type is
 * made from a hand-built function, event or variable; where the kind alone matters, `builtin`
 * makes it from type names. Functions whose signature depends on standing in a contract or a
 * library are placed in a fixture first, since that sets the scope the answer rests on. Many tests
 * run a table of types against expected values.
 */
#include "DeclarationFixtures.h"
#include "TypeFixtures.h"

#include <libcore/Keccak256.h>

#include <gtest/gtest.h>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::test;

namespace
{

using Kind = FunctionType::Kind;

// Makes a type of the given kind without a declaration; parameters and results are given as type
// names.
FunctionTypePointer builtin(Kind _kind, std::vector<std::string> const& _parameters = {},
                            std::vector<std::string> const& _returns = {},
                            StateMutability _mutability = StateMutability::NonPayable)
{
    return std::make_shared<FunctionType>(_parameters, _returns, _kind, false, _mutability);
}

// Asks without a current contract and keeps the order of the members, which the tables below rely
// on.
std::vector<std::string> memberNames(Type const& _type)
{
    std::vector<std::string> names;
    for (auto const& member : _type.nativeMembers(nullptr))
        names.push_back(member.name);
    return names;
}

/// The selector as the machine reads it: the first four bytes of the hash of the signature text, big-endian.
u256 selectorOf(std::string const& _signature)
{
    h256 const hash = keccak256(_signature);
    // Each byte is widened before the shift, so no bits are lost. The bytes 4f 22 86 76, for
    // example, give 0x4f228676.
    return (u256(hash[0]) << 24) | (u256(hash[1]) << 16) | (u256(hash[2]) << 8) | u256(hash[3]);
}

} // namespace

// The signature text depends on where a function stands: a contract spells its parameters by their
// encoded types, a library by their names and storage location. The selector is checked against a
// hash computed here from the expected text.
TEST(FunctionTypeSignatures, SignatureTextsAndSelectors)
{
    auto payload = structDefinition("Payload", {"amount", "note"});
    setMemberTypes(*payload, {elementary("uint256"), type("bytes storage ref")});
    auto mode = std::make_shared<EnumDefinition>(
        SourceLocation(), text("Mode"),
        std::vector<ASTPointer<EnumValue>>{std::make_shared<EnumValue>(SourceLocation(), text("On"))});
    // The qualified name differs from the plain "Mode", so the library case shows which of the two
    // enters the signature.
    mode->annotation().canonicalName = "Lib.Mode";
    auto token =
        std::make_shared<ContractDefinition>(SourceLocation(), text("Token"), nullptr,
                                             std::vector<ASTPointer<InheritanceSpecifier>>{}, std::vector<ASTPointer<ASTNode>>{});
    token->annotation().canonicalName = "Token";
    TypePointer const tokenType = std::make_shared<ContractType>(*token);
    TypePointer const enumType = std::make_shared<EnumType>(*mode);
    TypePointer const mapping = std::make_shared<MappingType>(elementary("uint256"), elementary("bool"));
    TypePointer const externalFunction = std::make_shared<FunctionType>(
        TypePointers{}, TypePointers{}, std::vector<std::string>{}, std::vector<std::string>{}, Kind::External);

    struct Case
    {
        ASTPointer<FunctionDefinition> function;
        char const* signature;
    };
    // A contract turns into identity, an enum into uint8, a struct into the tuple of its members
    // and a function into the word "function". The data location is dropped.
    Case const contractCases[] = {
        {function("f", {}), "f()"},
        {function("transfer", {elementary("identity"), elementary("uint256")}), "transfer(identity,uint256)"},
        {function("g", {type("uint8[] memory"), type("uint256[3] memory")}), "g(uint8[],uint256[3])"},
        {function("h", {type("bytes memory"), type("string memory"), type("bytes4")}), "h(bytes,string,bytes4)"},
        {function("s", {structType(*payload, DataLocation::Memory)}), "s((uint256,bytes))"},
        {function("c", {tokenType, enumType, externalFunction}), "c(identity,uint8,function)"},
    };
    // Here the contract and the enum keep their names, mappings are allowed, and storage
    // parameters are marked with "storage" while memory ones are not.
    Case const libraryCases[] = {
        {function("c", {tokenType, enumType}), "c(Token,Lib.Mode)"},
        {function("m", {mapping, structType(*payload)}), "m(mapping(uint256 => bool) storage,Payload storage)"},
        {function("a", {type("uint256[] storage pointer"), type("uint256[] memory")}), "a(uint256[] storage,uint256[])"},
    };

    std::vector<ASTPointer<ASTNode>> contractMembers;
    for (auto const& c : contractCases)
        contractMembers.push_back(c.function);
    std::vector<ASTPointer<ASTNode>> libraryMembers;
    for (auto const& c : libraryCases)
        libraryMembers.push_back(c.function);
    // Both fixtures must exist before the checks run and until they are done: they tell the
    // functions whether they belong to a contract or a library.
    ContractFixture const contract("C", contractMembers);
    ContractFixture const library("Lib", libraryMembers, ContractDefinition::ContractKind::Library);

    auto const check = [](Case const& _case)
    {
        // The false asks for the external view of the function, not the internal one.
        FunctionType const external(*_case.function, false);
        EXPECT_EQ(external.externalSignature(), _case.signature);
        // The definition offers the same text directly; the two ways must agree.
        EXPECT_EQ(_case.function->externalSignature(), _case.signature);
        EXPECT_EQ(external.externalIdentifier(), selectorOf(_case.signature)) << _case.signature;
    };
    for (auto const& c : contractCases)
        check(c);
    for (auto const& c : libraryCases)
        check(c);
}

TEST(FunctionTypeSignatures, InterfaceViewDropsWhatCannotCrossTheBoundary)
{
    TypePointer const mapping = std::make_shared<MappingType>(elementary("uint256"), elementary("bool"));
    // Two functions of the same shape are needed, because a function has one scope and cannot be
    // in the contract and the library at once.
    auto const outside = function("m", {mapping});
    auto const inside = function("m", {mapping});
    ContractFixture const contract("C", {outside});
    ContractFixture const library("L", {inside}, ContractDefinition::ContractKind::Library);
    // A mapping cannot be passed to a contract from outside, so the whole function has no
    // interface type. The library below accepts it as a reference to storage.
    EXPECT_EQ(FunctionType(*outside, false).interfaceFunctionType(), nullptr);
    auto const libraryView = FunctionType(*inside, false).interfaceFunctionType();
    ASSERT_NE(libraryView, nullptr);
    // Compares the types themselves, not the pointers to them.
    EXPECT_EQ(*libraryView->parameterTypes().at(0), *mapping);

    // An accessor of a struct made only of mappings returns nothing, so it has no external form.
    auto onlyMappings = structDefinition("M", {"m"});
    setMemberTypes(*onlyMappings, {mapping});
    auto const state = variable(structType(*onlyMappings), "s", Visibility::Public, true);
    ContractFixture const holder("H", {state});
    EXPECT_TRUE(FunctionType(*state).returnParameterTypes().empty());
    EXPECT_EQ(FunctionType(*state).interfaceFunctionType(), nullptr);
}

// The stack size adds up what a function value has to carry: its target, any attached gas and
// value, and a bound first argument.
TEST(FunctionTypeSizes, StackSizePerKind)
{
    auto const external = builtin(Kind::External, {"uint"});
    // The last argument makes the type bound, with the uint256 as the value it is attached to.
    auto const bound = std::make_shared<FunctionType>(TypePointers{elementary("uint256")}, TypePointers{},
                                                      std::vector<std::string>{""}, std::vector<std::string>{}, Kind::Internal,
                                                      false, StateMutability::NonPayable, nullptr, false, false, true);
    struct Case
    {
        FunctionTypePointer type;
        unsigned size;
    };
    // An external function takes 2 slots, identity and selector; attached gas makes it 3, gas and
    // value together 4. An internal one takes 1, and the bound one 1 more for its uint256
    // argument, so 2. Kinds that need nothing at run time take 0.
    Case const cases[] = {
        {builtin(Kind::Internal), 1},
        {external, 2},
        {external->copyAndSetGasOrValue(true, false), 3},
        {external->copyAndSetGasOrValue(true, true), 4},
        {builtin(Kind::CallCode), 2},
        {builtin(Kind::DelegateCall), 2},
        {builtin(Kind::BareCall), 1},
        {builtin(Kind::BareDelegateCall), 1},
        // send and transfer keep the identity they are called on
        {builtin(Kind::Send, {"uint"}, {"bool"}), 1},
        {builtin(Kind::Transfer, {"uint"}), 1},
        {builtin(Kind::ArrayPush), 1},
        {builtin(Kind::ByteArrayPush), 1},
        {builtin(Kind::SHA3), 0},
        {builtin(Kind::Creation), 0},
        {builtin(Kind::Event), 0},
        {builtin(Kind::PropertyGetBool), 0},
        {bound, 2},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.type->sizeOnStack(), c.size) << c.type->richIdentifier();

    // The gas member of a value with gas and value attached stands for that value.
    auto const payable = builtin(Kind::External, {}, {}, StateMutability::Payable)->copyAndSetGasOrValue(true, true);
    // Identity, selector, gas and value make 4 slots: setting the gas needs the whole value it
    // applies to.
    EXPECT_EQ(payable->memberType("gas")->sizeOnStack(), 4u);
}

TEST(FunctionTypeSizes, StoredSizes)
{
    // The flag asks for padding: 24 bytes for an external and 8 for an internal function grow to a
    // full word of 32.
    EXPECT_EQ(builtin(Kind::External)->storageBytes(), 24u);
    EXPECT_EQ(builtin(Kind::External)->calldataEncodedSize(false), 24u);
    EXPECT_EQ(builtin(Kind::External)->calldataEncodedSize(true), 32u);
    EXPECT_EQ(builtin(Kind::Internal)->storageBytes(), 8u);
    EXPECT_EQ(builtin(Kind::Internal)->calldataEncodedSize(false), 8u);
    EXPECT_EQ(builtin(Kind::Internal)->calldataEncodedSize(true), 32u);
    EXPECT_FALSE(builtin(Kind::Send)->canBeStored());
    // Ask canBeStored first: for a kind that cannot be stored the size is an error, not zero.
    EXPECT_THROW(builtin(Kind::Send)->storageBytes(), InternalCompilerError);
}

TEST(FunctionTypeMembers, MembersByKind)
{
    auto const external = builtin(Kind::External);
    auto const payable = builtin(Kind::External, {}, {}, StateMutability::Payable);
    struct Case
    {
        FunctionTypePointer type;
        std::vector<std::string> members;
    };
    // `value` needs a payable function, and a bare delegate call lacks it even then. `gas` belongs
    // to kinds that perform a call, so creation does not offer it.
    Case const cases[] = {
        {external, {"selector", "gas"}},
        {payable, {"selector", "value", "gas"}},
        // with gas or value attached the value is no longer a plain identity and selector
        {payable->copyAndSetGasOrValue(true, false), {"value", "gas"}},
        {payable->copyAndSetGasOrValue(false, true), {"value", "gas"}},
        {builtin(Kind::Creation, {}, {}, StateMutability::Payable), {"value"}},
        {builtin(Kind::Creation), {}},
        {builtin(Kind::BareCall, {}, {}, StateMutability::Payable), {"value", "gas"}},
        {builtin(Kind::BareDelegateCall, {}, {}, StateMutability::Payable), {"gas"}},
        {builtin(Kind::ECRecover), {}},
        {builtin(Kind::Internal), {}},
    };
    for (auto const& c : cases)
        EXPECT_EQ(memberNames(*c.type), c.members) << c.type->richIdentifier();

    auto const value = payable->memberType("value");
    ASSERT_NE(value, nullptr);
    // `value` is itself a function: calling it returns the original function type with the value
    // attached. The chain is followed one step to see that the flag for gas stays unset.
    auto const& setter = dynamic_cast<FunctionType const&>(*value);
    EXPECT_EQ(setter.kind(), Kind::SetValue);
    auto const& withValue = dynamic_cast<FunctionType const&>(*setter.returnParameterTypes().at(0));
    EXPECT_TRUE(withValue.valueSet());
    EXPECT_FALSE(withValue.gasSet());
}

// An external function value is an identity and a selector. Once gas or value is attached it no
// longer has that form and can be neither converted, encoded nor passed to another contract.
TEST(FunctionTypeConversions, AttachedGasOrValueLeavesNoExternalForm)
{
    auto const external = builtin(Kind::External);
    TypePointer const identity = elementary("identity");
    EXPECT_TRUE(external->isExplicitlyConvertibleTo(*identity));
    EXPECT_FALSE(external->isExplicitlyConvertibleTo(*elementary("uint256")));
    // This compares pointers: the type is returned as its own encoding type.
    EXPECT_EQ(external->encodingType(), external);
    // Gas and value are tried separately, since either one is enough to lose the external form.
    for (auto const& attached : {external->copyAndSetGasOrValue(true, false), external->copyAndSetGasOrValue(false, true)})
    {
        EXPECT_FALSE(attached->isExplicitlyConvertibleTo(*identity));
        EXPECT_EQ(attached->encodingType(), nullptr);
        EXPECT_EQ(attached->interfaceType(false), nullptr);
        EXPECT_FALSE(attached->canBeUsedExternally(false));
    }
    EXPECT_FALSE(builtin(Kind::Internal)->isExplicitlyConvertibleTo(*identity));
}

TEST(FunctionTypeEquality, EventsAreEqualOnlyForTheSameDeclaration)
{
    // The events share their parameter types, so nothing but the declaration tells them apart.
    auto const makeEvent = [](std::string const& _name)
    { return std::make_shared<EventDefinition>(SourceLocation(), text(_name), nullptr, parameters({elementary("uint256")})); };
    auto const a = makeEvent("A");
    auto const b = makeEvent("B");
    // Two separate type objects made from one declaration must compare equal.
    EXPECT_EQ(FunctionType(*a), FunctionType(*a));
    EXPECT_NE(FunctionType(*a), FunctionType(*b));

    // Other function types ignore names and declarations, but not the attached gas.
    auto const f = function("f", {elementary("uint256")}, {}, Visibility::Internal);
    auto const g = function("g", {elementary("uint256")}, {}, Visibility::Internal);
    EXPECT_EQ(FunctionType(*f), FunctionType(*g));
    auto const external = builtin(Kind::External);
    EXPECT_NE(*external, *external->copyAndSetGasOrValue(true, false));
}

// The size of dynamically encoded data is not known before the call, so external results of that
// sort are replaced by a placeholder type the caller cannot read.
TEST(FunctionTypeReturns, DynamicallyEncodedResultsOfCallsBecomeInaccessible)
{
    // The first two are encoded dynamically, the array because its elements are, despite its fixed
    // length. The storage pointer is a reference and the uint256 has a fixed size, so both must
    // come through unchanged.
    TypePointers const returns{type("bytes memory"), type("bytes[2] memory"), type("uint256[] storage pointer"),
                               elementary("uint256")};
    auto const returning = [&](Kind _kind)
    {
        // The names may be empty, but there has to be one for each result.
        return std::make_shared<FunctionType>(TypePointers{}, returns, std::vector<std::string>{},
                                              std::vector<std::string>(returns.size()), _kind);
    };
    auto const isInaccessible = [](TypePointer const& _type) { return _type->category() == Type::Category::InaccessibleDynamic; };

    for (Kind kind : {Kind::External, Kind::DelegateCall, Kind::PropertyWrite, Kind::Base64Decode})
    {
        TypePointers const replaced = returning(kind)->returnParameterTypesWithoutDynamicTypes();
        // Results are replaced in place and not removed, so later ones keep their position.
        ASSERT_EQ(replaced.size(), returns.size());
        EXPECT_TRUE(isInaccessible(replaced[0]));
        EXPECT_TRUE(isInaccessible(replaced[1]));
        EXPECT_EQ(replaced[2], returns[2]);
        EXPECT_EQ(replaced[3], returns[3]);
    }
    // An internal call passes references within the same code, so nothing needs replacing; a bare
    // call is left alone as well.
    for (Kind kind : {Kind::Internal, Kind::BareCall})
        EXPECT_EQ(returning(kind)->returnParameterTypesWithoutDynamicTypes(), returns);
}

TEST(FunctionTypeTexts, IdentifiersAndNames)
{
    auto const internal = builtin(Kind::Internal, {"uint256"}, {"bool"});
    EXPECT_EQ(internal->richIdentifier(), "t_function_internal_nonpayable(t_uint256)returns(t_bool)");
    EXPECT_EQ(internal->toString(false), "function (uint256) returns (bool)");
    auto const view = builtin(Kind::External, {}, {}, StateMutability::View)->copyAndSetGasOrValue(true, false);
    // Attached gas shows in the identifier, which has to tell the types apart, but not in the
    // readable name below.
    EXPECT_EQ(view->richIdentifier(), "t_function_external_view()returns()gas");
    EXPECT_EQ(view->toString(false), "function () view external");

    // Binding takes the first parameter as the value the function is called on: of uint256 and
    // bool just the bool is still to be passed. The identifier lists both and adds what the
    // function is bound to.
    auto const bound = builtin(Kind::Internal, {"uint256", "bool"})->asMemberFunction(false, true);
    EXPECT_EQ(bound->parameterTypes().size(), 1u);
    EXPECT_EQ(bound->richIdentifier(), "t_function_internal_nonpayable(t_uint256,t_bool)returns()bound_to(t_uint256)");
    // Without a parameter there is nothing to bind, and the result is null.
    EXPECT_EQ(builtin(Kind::Internal)->asMemberFunction(false, true), nullptr);
}

TEST(FunctionTypeNames, ExternalUseIsLeftToTheTypeChecker)
{
    // Whether the parameters can cross the contract boundary is judged once every contract is resolved.
    auto const name =
        std::make_shared<FunctionTypeName>(SourceLocation(), parameters({builtin(Kind::Internal)}),
                                           parameters({elementary("bool")}), Visibility::External, StateMutability::Payable);
    // Building the type must succeed although its internal function parameter cannot be used
    // externally; the parameter itself gives that answer when asked, as checked below.
    FunctionType const type(*name);
    EXPECT_EQ(type.kind(), Kind::External);
    EXPECT_TRUE(type.isPayable());
    EXPECT_FALSE(type.hasDeclaration());
    EXPECT_EQ(type.parameterTypes().at(0)->canBeUsedExternally(false), false);

    // Without a visibility the function type counts as internal, and an internal function cannot
    // be payable.
    auto const internalPayable = std::make_shared<FunctionTypeName>(SourceLocation(), parameters({}), parameters({}),
                                                                    Visibility::Default, StateMutability::Payable);
    // The braces matter: with parentheses the statement would declare a pointer named
    // internalPayable instead of building a type, and nothing would be thrown.
    EXPECT_THROW(FunctionType{*internalPayable}, InternalCompilerError);
}
