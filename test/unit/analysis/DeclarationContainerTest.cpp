/*
 * Checks how a container stores the declarations of one scope and looks names up in it and in the
 * scopes around it. Visible and invisible declarations are kept apart: a lookup passes over the
 * invisible ones unless it asks for them, and activating a variable makes it visible. The tests
 * build containers directly, without parsing, and compare addresses to tell declarations of one
 * name apart. Registration reports a conflict by returning false, while misuse such as looking up
 * an empty name throws.
 */
#include <libcorvel/analysis/DeclarationContainer.h>
#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std;

namespace dev::corvel::test
{

namespace
{

/// A local variable without type; the containers look only at the kind and the name.
shared_ptr<VariableDeclaration> variable(string const& _name)
{
    // Each call makes a new object, so two variables of one name are different declarations to the
    // container.
    return make_shared<VariableDeclaration>(SourceLocation(), nullptr, make_shared<string>(_name), nullptr,
                                            Declaration::Visibility::Default);
}

shared_ptr<MagicVariableDeclaration> builtin(string const& _name)
{
    // All builtins made here share one type, so the overloads accepted below do not rest on
    // different types.
    return make_shared<MagicVariableDeclaration>(_name, TypeProvider::uint256());
}

} // namespace

TEST(DeclarationContainer, innermostScopeThatKnowsANameWins)
{
    auto outerX = variable("x");
    auto innerX = variable("x");
    auto y = variable("y");
    DeclarationContainer outer;
    DeclarationContainer inner(nullptr, &outer);
    ASSERT_TRUE(outer.registerDeclaration(*outerX));
    ASSERT_TRUE(outer.registerDeclaration(*y));
    // The third argument registers x as invisible; nullopt keeps the declaration's own name.
    ASSERT_TRUE(inner.registerDeclaration(*innerX, nullopt, true));

    using Found = vector<Declaration const*>;
    EXPECT_EQ(inner.resolveName("x"), Found{});
    // The second argument extends the search to outer scopes. The invisible inner x does not hide
    // the outer one, but once the third argument lets invisible names count, the inner x alone is
    // returned.
    EXPECT_EQ(inner.resolveName("x", true), Found{outerX.get()});
    EXPECT_EQ(inner.resolveName("x", true, true), Found{innerX.get()});
    EXPECT_EQ(inner.resolveName("y", true), Found{y.get()});

    inner.activateVariable("x");
    EXPECT_EQ(inner.resolveName("x", true), Found{innerX.get()});
    EXPECT_FALSE(inner.isInvisible("x"));
    // x has left the invisible entries, so there is nothing to activate a second time.
    EXPECT_THROW(inner.activateVariable("x"), InternalCompilerError);
}

TEST(DeclarationContainer, registrationEdges)
{
    auto x = variable("x");
    auto anonymous = variable("");
    DeclarationContainer container;
    // A declaration without a name is accepted but not stored, so it cannot conflict with another
    // unnamed one.
    EXPECT_TRUE(container.registerDeclaration(*anonymous));
    EXPECT_TRUE(container.declarations().empty());
    EXPECT_THROW(container.resolveName(""), InternalCompilerError);
    EXPECT_THROW(container.conflictingDeclaration(*anonymous), InternalCompilerError);

    // The same declaration twice, as when one symbol arrives through two imports, is stored once.
    EXPECT_TRUE(container.registerDeclaration(*x));
    EXPECT_TRUE(container.registerDeclaration(*x));
    EXPECT_EQ(container.resolveName("x").size(), 1u);
    // Another variable of the name conflicts with the first and changes nothing.
    auto otherX = variable("x");
    EXPECT_FALSE(container.registerDeclaration(*otherX));
    EXPECT_EQ(container.conflictingDeclaration(*otherX), x.get());
    EXPECT_EQ(container.resolveName("x"), vector<Declaration const*>{x.get()});
}

TEST(DeclarationContainer, updateReplacesEveryDeclarationOfTheName)
{
    auto visible = builtin("this");
    auto invisible = builtin("this");
    auto replacement = builtin("this");
    DeclarationContainer container;
    ASSERT_TRUE(container.registerDeclaration(*visible));
    ASSERT_TRUE(container.registerDeclaration(*invisible, nullopt, true));
    // The fourth argument asks for an update, which drops the visible and the invisible entries of
    // the name in favour of the new one.
    ASSERT_TRUE(container.registerDeclaration(*replacement, nullopt, false, true));
    EXPECT_EQ(container.resolveName("this", false, true), vector<Declaration const*>{replacement.get()});
    EXPECT_FALSE(container.isInvisible("this"));
}

TEST(DeclarationContainer, builtinsOverloadOnlyWithBuiltins)
{
    auto first = builtin("f");
    auto second = builtin("f");
    auto local = variable("f");
    DeclarationContainer container;
    EXPECT_TRUE(container.registerDeclaration(*first));
    EXPECT_TRUE(container.registerDeclaration(*second));
    // The refused variable leaves the list at the two builtins.
    EXPECT_FALSE(container.registerDeclaration(*local));
    EXPECT_EQ(container.resolveName("f").size(), 2u);
}

TEST(DeclarationContainer, manyDeclarationsOfOneName)
{
    auto first = builtin("f");
    auto second = builtin("f");
    auto hidden = builtin("f");
    auto local = variable("f");
    DeclarationContainer container;
    using Found = vector<Declaration const*>;
    ASSERT_TRUE(container.registerDeclaration(*first));
    ASSERT_TRUE(container.registerDeclaration(*second));
    ASSERT_TRUE(container.registerDeclaration(*hidden, nullopt, true));
    // Each list holds a declaration once; one visible already still joins the invisible list.
    EXPECT_TRUE(container.registerDeclaration(*second));
    EXPECT_TRUE(container.registerDeclaration(*first, nullopt, true));
    // Visible entries come first, then invisible ones, each in registration order, so the first
    // declaration appears twice.
    EXPECT_EQ(container.resolveName("f", false, true), (Found{first.get(), second.get(), hidden.get(), first.get()}));
    // The second argument gives the name to register under, here g in place of the declaration's
    // own f.
    EXPECT_TRUE(container.registerDeclaration(*second, string("g")));
    EXPECT_EQ(container.resolveName("g"), Found{second.get()});
    // A variable conflicts with all of these builtins; the one registered first is named.
    EXPECT_EQ(container.conflictingDeclaration(*local), first.get());
    EXPECT_FALSE(container.registerDeclaration(*local));

    // After an update the name starts again from the one declaration.
    auto replacement = builtin("f");
    auto overload = builtin("f");
    ASSERT_TRUE(container.registerDeclaration(*replacement, nullopt, false, true));
    ASSERT_TRUE(container.registerDeclaration(*overload));
    EXPECT_EQ(container.resolveName("f", false, true), (Found{replacement.get(), overload.get()}));
    EXPECT_EQ(container.conflictingDeclaration(*local), replacement.get());
}

TEST(DeclarationContainer, similarNames)
{
    auto total = variable("total");
    auto totals = variable("totals");
    auto a = variable("a");
    auto b = variable("b");
    DeclarationContainer outer;
    DeclarationContainer inner(nullptr, &outer);
    ASSERT_TRUE(outer.registerDeclaration(*total));
    ASSERT_TRUE(outer.registerDeclaration(*b));
    // The query totl is one edit from total and two from totals, yet totals is expected first,
    // because scope order and not closeness decides.
    ASSERT_TRUE(inner.registerDeclaration(*totals, nullopt, true));

    using Names = vector<string>;
    // Invisible names count, innermost scope first.
    EXPECT_EQ(inner.similarNames("totl"), (Names{"totals", "total"}));
    EXPECT_EQ(inner.similarNames("xyzzy"), Names{});
    // A distance of 1 is not smaller than the length of a one-letter name...
    EXPECT_EQ(inner.similarNames("a"), Names{});
    // ...but a name is always similar to itself, also when it is only invisible.
    ASSERT_TRUE(inner.registerDeclaration(*a, nullopt, true));
    // The outer b, also one edit away, is still left out.
    EXPECT_EQ(inner.similarNames("a"), Names{"a"});
}

} // namespace dev::corvel::test
