/*
 * Checks the order in which visitors walk a tree, what happens when a visitor refuses a node, and
 * how absent children are passed over. Recorder notes the address of each node on entry and on
 * leaving, and the tests compare these lists with the nodes they kept while building the tree.
 * FunctionTree supplies one function with eleven nodes that several tests share. The last tests
 * cover the visitors driven by callbacks, which report nodes or pairs of parent and child.
 */
#include "TreeBuilding.h"

#include <libcorvel/ast/ASTVisitor.h>

#include <gtest/gtest.h>

using namespace dev::corvel;
using namespace dev::corvel::test;
using dev::SourceLocation;

namespace
{

/// Records every node on the way down and on the way up.
class Recorder : public ASTConstVisitor
{
public:
    // These are plain addresses, without ownership. The tree has to outlive the recorder's use of
    // them.
    std::vector<ASTNode const*> visited;
    std::vector<ASTNode const*> ended;

protected:
    // Overriding this one method is enough to see nodes of every class, since the visit methods
    // for single classes end up here unless they are overridden themselves. Returning true lets
    // the walk go on to the children.
    bool visitNode(ASTNode const& _node) override
    {
        visited.push_back(&_node);
        return true;
    }
    void endVisitNode(ASTNode const& _node) override { ended.push_back(&_node); }
};

/// Refuses to descend into functions.
class FunctionSkipper : public Recorder
{
    // This override takes the place of the default that would call visitNode, so it makes that
    // call itself to keep the function in `visited`. The true that comes back is dropped, and
    // false stops the descent.
    bool visit(FunctionDefinition const& _function) override
    {
        visitNode(_function);
        return false;
    }
};

/// `function f(uint a) m(a) returns (uint b) {}`, with every node kept for the expectations.
struct FunctionTree
{
    // Members are initialised in the order they are declared, and later ones use earlier ones: `a`
    // goes into `params`, and the function at the end takes nearly all of them. Moving a member
    // above one it uses would pass on a pointer that is not yet set.
    ASTPointer<VariableDeclaration> a = variable("a");
    ASTPointer<VariableDeclaration> b = variable("b");
    ASTPointer<ParameterList> params = parameters({a});
    ASTPointer<ParameterList> returns = parameters({b});
    ASTPointer<Identifier> modifierName = identifier("m");
    ASTPointer<Identifier> argument = identifier("a");
    ASTPointer<ModifierInvocation> invocation = std::make_shared<ModifierInvocation>(
        SourceLocation{}, modifierName, std::make_unique<std::vector<ASTPointer<Expression>>>(1, argument));
    ASTPointer<Block> body = block();
    ASTPointer<FunctionDefinition> function = std::make_shared<FunctionDefinition>(
        SourceLocation{}, text("f"), Declaration::Visibility::Public, StateMutability::NonPayable, false, nullptr, params,
        std::vector<ASTPointer<ModifierInvocation>>{invocation}, returns, body);
};

} // namespace

TEST(ASTVisitor, functionChildrenInFieldOrderPreAndPostOrder)
{
    FunctionTree tree;
    Recorder recorder;
    tree.function->accept(recorder);

    // The return parameters come before the modifier, although the source text has them the other
    // way round. The order follows the fields of the node and not the positions in the source.
    std::vector<ASTNode const*> const pre{tree.function.get(),     tree.params.get(),   tree.a.get(),       tree.a->typeName(),
                                          tree.returns.get(),      tree.b.get(),        tree.b->typeName(), tree.invocation.get(),
                                          tree.modifierName.get(), tree.argument.get(), tree.body.get()};
    // A node ends only after all its children have, so the type name precedes its variable and the
    // function comes last.
    std::vector<ASTNode const*> const post{tree.a->typeName(),      tree.a.get(),        tree.params.get(),
                                           tree.b->typeName(),      tree.b.get(),        tree.returns.get(),
                                           tree.modifierName.get(), tree.argument.get(), tree.invocation.get(),
                                           tree.body.get(),         tree.function.get()};
    EXPECT_EQ(recorder.visited, pre);
    EXPECT_EQ(recorder.ended, post);
}

TEST(ASTVisitor, refusedNodeStillEndsButHidesItsChildren)
{
    FunctionTree tree;
    FunctionSkipper skipper;
    tree.function->accept(skipper);
    // The function is in both lists: refusing a node hides its children but does not cancel its
    // end call. Visitors can thus rely on a matching end for each visit, for instance to keep a
    // stack.
    EXPECT_EQ(skipper.visited, std::vector<ASTNode const*>{tree.function.get()});
    EXPECT_EQ(skipper.ended, std::vector<ASTNode const*>{tree.function.get()});
}

TEST(ASTVisitor, optionalChildrenAndHolesAreSkipped)
{
    struct Case
    {
        char const* name;
        // The local pointers of each block below are gone by the time the loop runs. The root
        // keeps its children alive, and so the raw addresses in `preorder` stay valid.
        ASTPointer<ASTNode> root;
        std::vector<ASTNode const*> preorder;
    };
    std::vector<Case> cases;

    {
        auto c = identifier("c");
        auto x = identifier("x");
        auto xStatement = statement(x);
        auto body = block({xStatement});
        // The last argument makes this a do-while loop. Its condition is still visited ahead of
        // the body, although the source has it behind.
        auto loop = std::make_shared<WhileStatement>(SourceLocation{}, nullptr, c, body, true);
        cases.push_back(
            {"do-while visits its condition first", loop, {loop.get(), c.get(), body.get(), xStatement.get(), x.get()}});
    }
    {
        auto body = block();
        auto loop = std::make_shared<ForStatement>(SourceLocation{}, nullptr, nullptr, nullptr, nullptr, body);
        cases.push_back({"for without its three parts", loop, {loop.get(), body.get()}});
    }
    {
        auto bare = std::make_shared<Return>(SourceLocation{}, nullptr, nullptr);
        cases.push_back({"return without expression", bare, {bare.get()}});
    }
    {
        auto a = identifier("a");
        auto b = identifier("b");
        // The null pointer stands for the left-out component, as in `(a, , b)`. The visitor has to
        // test each component before it descends.
        auto tuple =
            std::make_shared<TupleExpression>(SourceLocation{}, std::vector<ASTPointer<Expression>>{a, nullptr, b}, false);
        cases.push_back({"tuple with a left-out component", tuple, {tuple.get(), a.get(), b.get()}});
    }
    {
        auto x = variable("x");
        auto y = variable("y");
        auto value = identifier("t");
        // A hole in the declaration is null too. Each variable is followed at once by its type
        // name, and the initial value comes after all variables.
        auto declaration = std::make_shared<VariableDeclarationStatement>(
            SourceLocation{}, nullptr, std::vector<ASTPointer<VariableDeclaration>>{x, nullptr, y}, value);
        cases.push_back({"tuple declaration with a hole",
                         declaration,
                         {declaration.get(), x.get(), x->typeName(), y.get(), y->typeName(), value.get()}});
    }
    {
        auto library = std::make_shared<UserDefinedTypeName>(SourceLocation{}, std::vector<ASTString>{"L"});
        auto usingFor = std::make_shared<UsingForDirective>(SourceLocation{}, library, nullptr);
        cases.push_back({"using for every type", usingFor, {usingFor.get(), library.get()}});
    }
    {
        auto base = std::make_shared<UserDefinedTypeName>(SourceLocation{}, std::vector<ASTString>{"B"});
        auto specifier = std::make_shared<InheritanceSpecifier>(SourceLocation{}, base, nullptr);
        auto contract = std::make_shared<ContractDefinition>(SourceLocation{}, text("C"), nullptr,
                                                             std::vector<ASTPointer<InheritanceSpecifier>>{specifier},
                                                             std::vector<ASTPointer<ASTNode>>{});
        cases.push_back({"base without parentheses", contract, {contract.get(), specifier.get(), base.get()}});
    }

    for (Case const& c : cases)
    {
        Recorder recorder;
        c.root->accept(recorder);
        EXPECT_EQ(recorder.visited, c.preorder) << c.name;
        // The count shows that each visited node also ended, and the next line that the root was
        // the last to do so.
        EXPECT_EQ(recorder.ended.size(), c.preorder.size()) << c.name;
        EXPECT_EQ(recorder.ended.back(), c.root.get()) << c.name;
    }
}

TEST(ASTVisitor, reduceReportsEachEdgeWhenTheChildEnds)
{
    auto a = identifier("a");
    auto b = identifier("b");
    auto sum = std::make_shared<BinaryOperation>(SourceLocation{}, a, Token::Add, b);
    auto c = identifier("c");
    auto negation = std::make_shared<UnaryOperation>(SourceLocation{}, Token::Sub, c, true);

    std::vector<std::pair<ASTNode const*, ASTNode const*>> edges;
    // The first callback decides whether to descend, the second receives each pair of parent and
    // child. The visitor has to remember its open nodes to know the parent, and that memory must
    // be empty again once a root has ended.
    ASTReduce reduce([](ASTNode const&) { return true; },
                     [&](ASTNode const& _parent, ASTNode const& _child) { edges.emplace_back(&_parent, &_child); });
    sum->accept(reduce);
    // The same visitor for a second root: no open node of the first root may leak into it.
    negation->accept(reduce);

    using Edge = std::pair<ASTNode const*, ASTNode const*>;
    // A root has no parent and gives no pair. Had `sum` stayed open, a pair of `sum` and
    // `negation` would show up before or after the last one.
    std::vector<Edge> const expected{{sum.get(), a.get()}, {sum.get(), b.get()}, {negation.get(), c.get()}};
    EXPECT_EQ(edges, expected);
}

TEST(ASTVisitor, reduceReportsARefusedNodeButNothingBelowIt)
{
    FunctionTree tree;
    std::vector<ASTNode const*> children;
    // Refusing the parameter list affects only what lies below it. The pair of function and list
    // is still reported, but the one of list and `a` is not, which the check inside the second
    // callback confirms.
    ASTReduce reduce([&](ASTNode const& _node) { return &_node != tree.params.get(); },
                     [&](ASTNode const& _parent, ASTNode const& _child)
                     {
                         if (&_parent == tree.function.get())
                             children.push_back(&_child);
                         EXPECT_NE(&_parent, tree.params.get());
                     });
    tree.function->accept(reduce);
    std::vector<ASTNode const*> const expected{tree.params.get(), tree.returns.get(), tree.invocation.get(), tree.body.get()};
    EXPECT_EQ(children, expected);
}

TEST(ASTVisitor, simpleVisitorWithoutOnVisitDescendsEverywhere)
{
    FunctionTree tree;
    size_t ends = 0;
    // A null first callback counts as consent to descend. The eleven ends are the function, two
    // parameter lists, two variables with their two type names, the modifier invocation with its
    // two identifiers, and the body.
    SimpleASTVisitor counter(nullptr, [&](ASTNode const&) { ++ends; });
    tree.function->accept(counter);
    EXPECT_EQ(ends, 11u);

    size_t endsWhenRefused = 0;
    // The root is refused at once, so its own end is the only one counted.
    SimpleASTVisitor refusing([](ASTNode const&) { return false; }, [&](ASTNode const&) { ++endsWhenRefused; });
    tree.function->accept(refusing);
    EXPECT_EQ(endsWhenRefused, 1u);
}
