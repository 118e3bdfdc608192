/*
 * Checks the basic duties of tree nodes: numbering, the annotation record each node carries, the
 * operator checks made at construction, and the walk over imported source units. The tests build
 * small trees by hand, without a parser, and ask the nodes directly. Identifiers come from one
 * counter shared by the whole process, so a test that expects exact numbers has to reset it first.
 * The import tests get their units from importGraph, which turns lists of indices into linked
 * units, cycles included.
 */
#include "TreeBuilding.h"

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace dev::corvel;
using namespace dev::corvel::test;
using dev::SourceLocation;

TEST(ASTNode, identifiersFollowCreationOrderFromEachReset)
{
    // Nodes made by tests that ran earlier in the same process have already moved the counter, so
    // the numbers 1 and 2 hold only after this reset.
    ASTNode::resetID();
    auto first = identifier("a");
    auto second = identifier("b");
    EXPECT_EQ(first->id(), 1u);
    EXPECT_EQ(second->id(), 2u);
    // A parent is made after its children and so has the higher identifier.
    auto parent = statement(first);
    EXPECT_EQ(parent->id(), 3u);

    // The nodes above are still alive here, and `first` keeps the identifier 1 that the next node
    // gets too. Identifiers are therefore unique only among nodes made between two resets.
    ASTNode::resetID();
    EXPECT_EQ(identifier("c")->id(), 1u);
}

TEST(ASTNode, annotationIsCreatedOnceWithTheRecordOfItsClass)
{
    auto elementary = uintName();
    auto userDefined = std::make_shared<UserDefinedTypeName>(SourceLocation{}, std::vector<ASTString>{"C", "S"});
    auto pragma = std::make_shared<PragmaDirective>(SourceLocation{}, std::vector<Token::Value>{Token::Identifier},
                                                    std::vector<ASTString>{"experimental"});

    // The address is kept so that the next call can be shown to return the same record and not a
    // fresh one. The static type is the base class, so typeid below reports the class the record
    // was really created with.
    ASTAnnotation* record = &elementary->annotation();
    EXPECT_EQ(&elementary->annotation(), record);
    EXPECT_EQ(typeid(*record), typeid(TypeNameAnnotation));
    ASTAnnotation& userDefinedRecord = userDefined->annotation();
    EXPECT_EQ(typeid(userDefinedRecord), typeid(UserDefinedTypeNameAnnotation));
    // Through the base class the override still answers.
    ASTNode const& asNode = *userDefined;
    EXPECT_EQ(&asNode.annotation(), &userDefined->annotation());
    ASTAnnotation& pragmaRecord = pragma->annotation();
    EXPECT_EQ(typeid(pragmaRecord), typeid(ASTAnnotation));

    auto call = std::make_shared<FunctionCall>(SourceLocation{}, identifier("f"), std::vector<ASTPointer<Expression>>{},
                                               std::vector<ASTPointer<ASTString>>{});
    // A new record holds no analysis results: the kind is Unset, and both the type and the
    // argument types test as false until something fills them in.
    EXPECT_EQ(call->annotation().kind, FunctionCallKind::Unset);
    EXPECT_FALSE(call->annotation().type);
    EXPECT_FALSE(call->annotation().argumentTypes);
}

TEST(ASTNode, operatorNodesRefuseOperatorsOfAnotherGroup)
{
    struct Case
    {
        char const* node;
        Token::Value op;
        bool accepted;
    };
    // The groups are told apart by more than the look of an operator. Comma counts as binary but
    // not as assignment, AssignAdd is refused as binary although it adds, and Sub and Add are
    // accepted as unary while Mul is not.
    Case const cases[] = {
        {"assignment", Token::AssignShr, true},
        {"assignment", Token::Assign, true},
        {"assignment", Token::Add, false},
        {"assignment", Token::Comma, false},
        {"binary", Token::LessThanOrEqual, true},
        {"binary", Token::Comma, true},
        {"binary", Token::Exp, true},
        {"binary", Token::Not, false},
        {"binary", Token::AssignAdd, false},
        {"unary", Token::Sub, true},
        {"unary", Token::Add, true},
        {"unary", Token::Delete, true},
        {"unary", Token::Mul, false},
        {"unary", Token::Equal, false},
    };
    for (Case const& c : cases)
    {
        std::string const node = c.node;
        // Construction is wrapped in a lambda because the constructor itself raises the error,
        // which must happen inside the EXPECT macros below. Capturing `c` and `node` by reference
        // is fine as `make` is called only within the same loop round.
        auto make = [&]
        {
            if (node == "assignment")
                std::make_shared<Assignment>(SourceLocation{}, identifier("a"), c.op, identifier("b"));
            else if (node == "binary")
                std::make_shared<BinaryOperation>(SourceLocation{}, identifier("a"), c.op, identifier("b"));
            else
                std::make_shared<UnaryOperation>(SourceLocation{}, c.op, identifier("a"), true);
        };
        if (c.accepted)
            EXPECT_NO_THROW(make()) << node << " " << Token::toString(c.op);
        else
            EXPECT_THROW(make(), InternalCompilerError) << node << " " << Token::toString(c.op);
    }
}

namespace
{

/// `nodes[i]` imports each unit named in `imports[i]`, resolved as the driver would.
std::vector<ASTPointer<SourceUnit>> importGraph(std::vector<std::vector<size_t>> const& _imports)
{
    // The graph is built in two passes. An import may name a unit with a higher index, or close a
    // cycle, so all units must exist before the first directive can be pointed at its target.
    std::vector<ASTPointer<SourceUnit>> units;
    std::vector<std::vector<ASTPointer<ImportDirective>>> directives(_imports.size());
    for (auto const& imports : _imports)
    {
        std::vector<ASTPointer<ASTNode>> nodes;
        for (size_t i = 0; i < imports.size(); ++i)
        {
            auto directive =
                std::make_shared<ImportDirective>(SourceLocation{}, text("x"), text(""), ImportDirective::SymbolAliasList{});
            // The unit is appended only after this loop, so `units.size()` is still the index of
            // the unit being built. Appending it earlier would file the directives under the next
            // index.
            directives[units.size()].push_back(directive);
            nodes.push_back(directive);
        }
        units.push_back(std::make_shared<SourceUnit>(SourceLocation{}, nodes));
    }
    // The annotations receive raw pointers, so the returned vector has to stay alive for as long
    // as the imports are followed. Each index in `_imports` must be smaller than the number of
    // units.
    for (size_t unit = 0; unit < _imports.size(); ++unit)
        for (size_t i = 0; i < _imports[unit].size(); ++i)
            directives[unit][i]->annotation().sourceUnit = units[_imports[unit][i]].get();
    return units;
}

} // namespace

TEST(ASTNode, referencedSourceUnitsFollowsCyclesBackToTheAskingUnit)
{
    // U imports V, V imports W, W imports U.
    auto units = importGraph({{1}, {2}, {0}});
    // The asking unit belongs to the expected set because the cycle leads back to it: 0 to 1, 1 to
    // 2, 2 to 0. Without recursion only the direct import, unit 1, is reported.
    SourceUnit::SourceUnitSet all{units[0].get(), units[1].get(), units[2].get()};
    EXPECT_EQ(units[0]->referencedSourceUnits(true), all);
    EXPECT_EQ(units[0]->referencedSourceUnits(false), SourceUnit::SourceUnitSet{units[1].get()});
    // A skipped unit hides what lies only behind it.
    EXPECT_EQ(units[0]->referencedSourceUnits(true, {units[1].get()}), SourceUnit::SourceUnitSet{});
}

TEST(ASTNode, referencedSourceUnitsWalksEachUnitOfADiamondChainOnce)
{
    // Forty layers of: n imports l and r, and both import the next n. Following every path would take 2^40 walks.
    size_t const layers = 40;
    std::vector<std::vector<size_t>> imports;
    for (size_t layer = 0; layer < layers; ++layer)
    {
        // Each layer takes three indices: n, then l at n + 1 and r at n + 2, with the next n at n
        // + 3. Layer 0 uses 0 to 2, and layer 39 uses 117 to 119 and imports 120.
        size_t const n = 3 * layer;
        imports.push_back({n + 1, n + 2});
        imports.push_back({n + 3});
        imports.push_back({n + 3});
    }
    // This is unit 120, the target of the last layer's imports. Without it importGraph would index
    // past the end of its units.
    imports.push_back({});
    auto units = importGraph(imports);

    auto const start = std::chrono::steady_clock::now();
    auto const referenced = units[0]->referencedSourceUnits(true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // There are 3 * 40 + 1 = 121 units, and the start is not among the results as no import leads
    // back to it, which leaves 120.
    EXPECT_EQ(referenced.size(), 3 * layers);
    EXPECT_FALSE(referenced.count(units[0].get()));
    EXPECT_TRUE(referenced.count(units.back().get()));
}
