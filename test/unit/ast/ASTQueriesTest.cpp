/*
 * Checks the questions that declarations and literals answer about themselves: visibility,
 * members, constructor and fallback, qualified names, the roles of a variable and the form of
 * identity literals. Many answers depend on data that the constructors don't take, namely scopes,
 * the source path and the list of linearized bases. The tests fill these in by hand, in part
 * through setMemberScopes, before they ask. Queries that must fail are run through internalError,
 * which turns the raised error into its message for comparison.
 */
#include "TreeBuilding.h"

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <functional>

using namespace dev::corvel;
using namespace dev::corvel::test;
using dev::SourceLocation;
using Visibility = Declaration::Visibility;

namespace
{

/// The message of the internal error that `_query` raises, or "no failure".
std::string internalError(std::function<void()> const& _query)
{
    // Only InternalCompilerError is caught. Another exception type passes through and fails the
    // running test, so it can't be mistaken for the expected message.
    try
    {
        _query();
    }
    catch (InternalCompilerError const& _error)
    {
        return _error.what();
    }
    return "no failure";
}

// A null `_body` gives a function that is declared but not implemented. The default argument is
// evaluated at each call, so functions don't share one body block. The new function has no scope
// yet, and queries that need one fail until setScope is called.
ASTPointer<FunctionDefinition> function(std::string const& _name, Visibility _visibility, bool _isConstructor = false,
                                        std::vector<ASTPointer<VariableDeclaration>> const& _parameters = {},
                                        std::vector<ASTPointer<VariableDeclaration>> const& _returns = {},
                                        ASTPointer<Block> const& _body = block())
{
    return std::make_shared<FunctionDefinition>(SourceLocation{}, text(_name), _visibility, StateMutability::NonPayable,
                                                _isConstructor, nullptr, parameters(_parameters),
                                                std::vector<ASTPointer<ModifierInvocation>>{}, parameters(_returns), _body);
}

ASTPointer<VariableDeclaration> variable(std::string const& _name, Visibility _visibility, bool _isStateVariable = false,
                                         bool _isConstant = false)
{
    return std::make_shared<VariableDeclaration>(SourceLocation{}, uintName(), text(_name), nullptr, _visibility,
                                                 _isStateVariable, false, _isConstant);
}

// The contract gets no inheritance specifiers. A test that needs a base sets
// `linearizedBaseContracts` in the annotation instead.
ASTPointer<ContractDefinition> contract(std::string const& _name, std::vector<ASTPointer<ASTNode>> const& _subNodes,
                                        ContractDefinition::ContractKind _kind = ContractDefinition::ContractKind::Contract)
{
    return std::make_shared<ContractDefinition>(SourceLocation{}, text(_name), nullptr,
                                                std::vector<ASTPointer<InheritanceSpecifier>>{}, _subNodes, _kind);
}

/// Sets the scopes of a contract's members as declaration registration does.
void setMemberScopes(ContractDefinition const& _contract)
{
    // Only direct members are reached, and nodes that are not declarations are passed over.
    // Parameters, struct members and local variables lie deeper and need their own setScope call.
    for (auto const& node : _contract.subNodes())
        if (auto* declaration = dynamic_cast<Declaration*>(node.get()))
            declaration->setScope(&_contract);
}

ASTPointer<Literal> number(std::string const& _text, Literal::SubDenomination _unit = Literal::SubDenomination::None)
{
    return std::make_shared<Literal>(SourceLocation{}, Token::Number, text(_text), _unit);
}

} // namespace

TEST(ASTQueries, visibilityDefaultsTextsAndOptionalParts)
{
    // An omitted visibility is resolved by the kind of declaration: public for functions, internal
    // for variables, modifiers and function types. noVisibilitySpecified still tells that nothing
    // was written.
    EXPECT_EQ(function("f", Visibility::Default)->visibility(), Visibility::Public);
    EXPECT_TRUE(function("f", Visibility::Default)->noVisibilitySpecified());
    EXPECT_EQ(variable("v", Visibility::Default)->visibility(), Visibility::Internal);
    EXPECT_EQ(variable("v", Visibility::Private)->visibility(), Visibility::Private);
    EXPECT_EQ(function("f", Visibility::External)->visibility(), Visibility::External);
    // isPublic covers external functions as well, so it does not mean that the visibility equals
    // Public.
    EXPECT_TRUE(function("f", Visibility::External)->isPublic());
    auto const modifier = std::make_shared<ModifierDefinition>(SourceLocation{}, text("m"), nullptr, parameters({}), block());
    EXPECT_EQ(modifier->visibility(), Visibility::Internal);
    EXPECT_FALSE(modifier->returnParameterList());
    auto const functionType = [](Visibility _visibility)
    {
        // The node is a temporary that ends with this statement. The lambda's deduced return type
        // is a plain value, so the visibility outlives it.
        return FunctionTypeName(SourceLocation{}, parameters({}), parameters({}), _visibility, StateMutability::Payable)
            .visibility();
    };
    EXPECT_EQ(functionType(Visibility::Default), Visibility::Internal);
    EXPECT_EQ(functionType(Visibility::External), Visibility::External);

    EXPECT_EQ(Declaration::visibilityToString(Visibility::External), "external");
    EXPECT_EQ(Declaration::visibilityToString(Visibility::Private), "private");
    EXPECT_EQ(internalError([] { Declaration::visibilityToString(Visibility::Default); }), "Invalid visibility specifier.");
    EXPECT_EQ(stateMutabilityToString(StateMutability::NonPayable), "nonpayable");
    // The cast makes a value outside the known mutabilities, to reach the error path that no
    // proper enumerator can reach.
    EXPECT_EQ(internalError([] { stateMutabilityToString(static_cast<StateMutability>(4)); }), "Unknown state mutability.");

    auto const declared = function("f", Visibility::Public, false, {}, {}, nullptr);
    EXPECT_FALSE(declared->isImplemented());
    EXPECT_EQ(internalError([&] { declared->body(); }), "");
    EXPECT_TRUE(function("f", Visibility::Public)->isImplemented());

    auto const baseName = std::make_shared<UserDefinedTypeName>(SourceLocation{}, std::vector<ASTString>{"B"});
    // A null argument list means the base was written without parentheses, while an empty list
    // means `B()`. The two must stay distinguishable, so neither may be turned into the other.
    EXPECT_EQ(InheritanceSpecifier(SourceLocation{}, baseName, nullptr).arguments(), nullptr);
    InheritanceSpecifier const emptyParentheses(SourceLocation{}, baseName,
                                                std::make_unique<std::vector<ASTPointer<Expression>>>());
    // ASSERT stops the test here on a null pointer, which the next line would dereference.
    ASSERT_NE(emptyParentheses.arguments(), nullptr);
    EXPECT_TRUE(emptyParentheses.arguments()->empty());

    SourceUnit const unit(SourceLocation{}, {contract("C", {})});
    // `auto` drops any reference, so this is a copy of the list. Clearing it must leave the unit's
    // own list with its one contract, and the same goes for the call's arguments below.
    auto nodes = unit.nodes();
    nodes.clear();
    EXPECT_EQ(unit.nodes().size(), 1u);
    FunctionCall const call(SourceLocation{}, identifier("f"), {identifier("a"), identifier("b")}, {text("x"), text("y")});
    auto arguments = call.arguments();
    arguments.pop_back();
    EXPECT_EQ(call.arguments().size(), 2u);
    EXPECT_EQ(call.names().size(), 2u);

    // The units take their numbers from the token enumeration, as the Lomb comparison shows. The
    // written-out number makes a shift of the None value visible here.
    EXPECT_EQ(static_cast<int>(number("1")->subDenomination()), 139);
    EXPECT_EQ(static_cast<int>(Literal::SubDenomination::Lomb), static_cast<int>(Token::SubLomb));
}

TEST(ASTQueries, contractMembersConstructorAndFallback)
{
    // contract Base { constructor() internal {} function() public {} }
    auto const baseConstructor = function("", Visibility::Internal, true);
    auto const baseFallback = function("", Visibility::Public);
    auto const base = contract("Base", {baseConstructor, baseFallback});

    // contract Wallet is Base { function f() private; uint f; function g() public; struct g {} event E(); modifier h; }
    auto const privateF = function("f", Visibility::Private);
    // The default visibility of a variable is internal, which makes this one inheritable, unlike
    // the private function of the same name.
    auto const stateF = variable("f", Visibility::Default, true);
    auto const publicG = function("g", Visibility::Public);
    auto const structG =
        std::make_shared<StructDefinition>(SourceLocation{}, text("g"), std::vector<ASTPointer<VariableDeclaration>>{});
    auto const event = std::make_shared<EventDefinition>(SourceLocation{}, text("E"), nullptr, parameters({}));
    auto const modifier = std::make_shared<ModifierDefinition>(SourceLocation{}, text("h"), nullptr, parameters({}), block());
    auto const wallet = contract("Wallet", {privateF, stateF, publicG, structG, event, modifier});

    SourceUnit const unit(SourceLocation{}, {base, wallet});
    // The path becomes the part before the colon in qualified names, as in `w.cvl:Wallet`.
    unit.annotation().path = "w.cvl";
    // The scopes form the chain from a member through its contract to the unit. sourceUnit and the
    // qualified names depend on it, so it has to be complete before they are asked.
    base->setScope(&unit);
    wallet->setScope(&unit);
    setMemberScopes(*base);
    setMemberScopes(*wallet);
    // The list starts with the contract itself and goes on to its bases. It is the only link from
    // Wallet to Base in this test, and the inherited fallback is found through it.
    wallet->annotation().linearizedBaseContracts = {wallet.get(), base.get()};
    base->annotation().linearizedBaseContracts = {base.get()};

    // The private function does not hide the variable; the public function hides the struct.
    std::vector<Declaration const*> const inheritable{publicG.get(), stateF.get(), event.get()};
    // The comparison respects order: the function comes first, then the variable, then the event,
    // although `f` was declared ahead of `g`. The modifier is not part of the list.
    EXPECT_EQ(wallet->inheritableMembers(), inheritable);
    // Equal addresses show that the list is kept between calls and not built anew.
    EXPECT_EQ(&wallet->inheritableMembers(), &wallet->inheritableMembers());
    EXPECT_EQ(wallet->stateVariables(), std::vector<VariableDeclaration const*>{stateF.get()});
    EXPECT_EQ(wallet->functionModifiers(), std::vector<ModifierDefinition const*>{modifier.get()});

    // Constructors are not inherited: Wallet answers null although Base has one. A contract
    // without its own constructor counts as having a public one, whereas Base's internal
    // constructor makes the answer false.
    EXPECT_EQ(wallet->constructor(), nullptr);
    EXPECT_TRUE(wallet->constructorIsPublic());
    EXPECT_EQ(base->constructor(), baseConstructor.get());
    EXPECT_FALSE(base->constructorIsPublic());
    // The unnamed constructor comes first but is no fallback; the base's fallback is inherited.
    EXPECT_EQ(wallet->fallbackFunction(), baseFallback.get());
    EXPECT_FALSE(baseFallback->isVisibleInContract());
    EXPECT_FALSE(baseFallback->isPartOfExternalInterface());
    EXPECT_FALSE(baseConstructor->isOldStyleConstructor());

    EXPECT_EQ(wallet->fullyQualifiedName(), "w.cvl:Wallet");
    EXPECT_EQ(baseFallback->fullyQualifiedName(), "w.cvl:Base.<fallback>");
    EXPECT_EQ(publicG->fullyQualifiedName(), "w.cvl:Wallet.g");
    // The static type decides which version runs. Called through Declaration, the name leaves out
    // the contract and gives `w.cvl:g`, where the call on the function itself above gives
    // `w.cvl:Wallet.g`.
    EXPECT_EQ(static_cast<Declaration const&>(*publicG).fullyQualifiedName(), "w.cvl:g");
    EXPECT_EQ(&stateF->sourceUnit(), &unit);
    EXPECT_EQ(publicG->inContractKind(), ContractDefinition::ContractKind::Contract);

    // setScope is never called on this function, so queries that climb to the enclosing scope must
    // raise an internal error instead of following a null pointer.
    auto const unscoped = function("u", Visibility::Public);
    EXPECT_EQ(internalError([&] { unscoped->inContractKind(); }), "Enclosing Scope of FunctionDefinition was not set.");
    EXPECT_EQ(internalError([&] { unscoped->fullyQualifiedName(); }), "Enclosing scope of function definition was not set.");
    EXPECT_EQ(internalError([&] { unscoped->sourceUnit(); }), "");
}

TEST(ASTQueries, variableRolesFollowTheirScope)
{
    // contract C { uint s; uint constant k; struct S { uint m; } event E(uint e);
    //              function h(uint p) external returns (uint r) { uint l; } function i(uint q) public {} }
    auto const p = variable("p", Visibility::Default);
    auto const r = variable("r", Visibility::Default);
    auto const l = variable("l", Visibility::Default);
    // The body is kept in a variable because it is the scope of the local variable `l`, while
    // parameters and return values have the function as their scope.
    auto const body = block();
    auto const h = function("h", Visibility::External, false, {p}, {r}, body);
    auto const q = variable("q", Visibility::Default);
    auto const i = function("i", Visibility::Public, false, {q});
    auto const e = variable("e", Visibility::Default);
    auto const event = std::make_shared<EventDefinition>(SourceLocation{}, text("E"), nullptr, parameters({e}));
    auto const m = variable("m", Visibility::Default);
    auto const structS = std::make_shared<StructDefinition>(SourceLocation{}, text("S"), std::vector{m});
    auto const s = variable("s", Visibility::Default, true);
    auto const k = variable("k", Visibility::Default, true, true);
    // A variable of h's scope named like its parameter but not in its lists.
    auto const namesake = variable("p", Visibility::Default);
    auto const c = contract("C", {s, k, structS, event, h, i});
    setMemberScopes(*c);
    // All three get the same scope and differ only in whether they stand in one of h's lists. As
    // `namesake` also shares its name with `p`, only a comparison of the nodes themselves can tell
    // that it is no parameter.
    for (auto const& callableVariable : {p, r, namesake})
        callableVariable->setScope(h.get());
    l->setScope(body.get());
    q->setScope(i.get());
    e->setScope(event.get());
    m->setScope(structS.get());

    struct Case
    {
        // The rows for `p` and `q` differ through their functions: a parameter of the external `h`
        // can't be assigned to, one of the public `i` can. An event parameter counts as a callable
        // parameter but not as an external one. Among the state variables, only the constant `k`
        // is no lvalue.
        VariableDeclaration const* variable;
        bool local, parameter, returned, externalParameter, localOrReturn, autoType, lValue;
    };
    Case const cases[] = {
        {p.get(), true, true, false, true, false, false, false},   {r.get(), true, true, true, false, true, false, true},
        {l.get(), true, false, false, false, true, true, true},    {q.get(), true, true, false, false, false, false, true},
        {e.get(), true, true, false, false, false, false, true},   {namesake.get(), true, false, false, false, true, true, true},
        {s.get(), false, false, false, false, false, false, true}, {k.get(), false, false, false, false, false, false, false},
        {m.get(), false, false, false, false, false, false, true},
    };
    for (Case const& c : cases)
    {
        SCOPED_TRACE(c.variable->name());
        EXPECT_EQ(c.variable->isLocalVariable(), c.local);
        EXPECT_EQ(c.variable->isCallableParameter(), c.parameter);
        EXPECT_EQ(c.variable->isReturnParameter(), c.returned);
        EXPECT_EQ(c.variable->isExternalCallableParameter(), c.externalParameter);
        EXPECT_EQ(c.variable->isLocalOrReturn(), c.localOrReturn);
        EXPECT_EQ(c.variable->canHaveAutoType(), c.autoType);
        EXPECT_EQ(c.variable->isLValue(), c.lValue);
    }
    // `s` has the default visibility, which is internal, and so stays out of the external
    // interface. A public state variable belongs to it.
    EXPECT_FALSE(s->isPartOfExternalInterface());
    EXPECT_TRUE(variable("t", Visibility::Public, true)->isPartOfExternalInterface());
}

TEST(ASTQueries, identityLiterals)
{
    std::string const digits64(64, '1');
    struct Case
    {
        ASTPointer<Literal> literal;
        bool looksLikeIdentity;
    };
    // The accepted forms have 63, 64 or 65 digits after `0x`, so a literal with one digit missing
    // or added is still recognised; 62 and 66 are refused. The row without the prefix has the same
    // 66 characters as the full form, which shows that length alone is not enough. An upper-case
    // `0X`, a unit or a string token also rules a literal out.
    Case const cases[] = {
        {number("0x" + digits64), true},
        {number("0x" + digits64.substr(1)), true},
        {number("0x" + digits64 + "1"), true},
        {number("0x" + digits64.substr(2)), false},
        {number("0x" + digits64 + "11"), false},
        {number("0X" + digits64), false},
        {number("1" + digits64 + "1"), false},
        {number("0x" + digits64, Literal::SubDenomination::Pim), false},
        {std::make_shared<Literal>(SourceLocation{}, Token::StringLiteral, text("0x" + digits64)), false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.literal->looksLikeIdentity(), c.looksLikeIdentity) << c.literal->value();

    // The expected form comes from the hash of the 64 lower-case digits, worked out separately.
    std::string const checksummed = "0x0000000000000000000000001234567890AbCdeF1234567890ABCdEF12345678";
    // The input has only 40 digits. It is filled up with zeros on the left to 64 before the letter
    // case is worked out, so the result is longer than what was written.
    EXPECT_EQ(number("0x1234567890abcdef1234567890abcdef12345678")->getChecksummedIdentity(), checksummed);
    EXPECT_EQ(number("0x" + digits64 + "1")->getChecksummedIdentity(), "");
    // The checksum lies in the case of the letters a to f alone. The same number in lower case
    // therefore fails on the next line, although its value is unchanged.
    EXPECT_TRUE(number(checksummed)->passesIdentityChecksum());
    EXPECT_FALSE(number("0x0000000000000000000000001234567890abcdef1234567890abcdef12345678")->passesIdentityChecksum());
    // Both functions demand the `0x` prefix and treat its absence as an internal error, not as a
    // failed check. Callers have to make sure that the literal is hexadecimal first.
    EXPECT_EQ(internalError([] { number("12")->passesIdentityChecksum(); }), "Expected hex number");
    EXPECT_EQ(internalError([] { number("12")->getChecksummedIdentity(); }), "Expected hex number");
}
