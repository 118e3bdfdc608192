#pragma once

// Compiles a small source through the driver's parse and analysis, then runs the formal checker over it with a
// scripted solver, and renders the checker's warnings as (covered source text, message) pairs.

#include <libcorvel/formal/SMTChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/interface/CompilerStack.h>

#include <libsource/Error.h>
#include <libsource/ErrorReporter.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace dev::corvel::test
{

using Warnings = std::vector<std::pair<std::string, std::string>>;

struct CheckerRun
{
    /// Runs the checker over `_contract`, with the experimental pragma unless `_pragma` is false; without
    /// `_solver` the callback is empty, as the driver's is.
    CheckerRun(std::string const& _contract, std::deque<std::string> _answers = {}, bool _solver = true, bool _pragma = true)
        : answers(std::move(_answers))
    {
        source = std::string("pragma corvel >=0.0;\n") + (_pragma ? "pragma experimental SMTChecker;\n" : "") + _contract;
        stack.addSource("a.cvl", source);
        bool analysed = stack.parseAndAnalyze();
        for (auto const& error : stack.errors())
            EXPECT_EQ(error->type(), Error::Warning) << *error->comment();
        if (!analysed)
            return;
        smt::QueryCallback callback;
        if (_solver)
            callback = [this](std::string const& _query)
            {
                queries.push_back(_query);
                std::string answer = answers.empty() ? "unsat\n" : answers.front();
                if (!answers.empty())
                    answers.pop_front();
                if (answer.starts_with("fail:"))
                    return smt::QueryResult{false, answer.substr(5)};
                return smt::QueryResult{true, answer};
            };
        ErrorReporter reporter(errors);
        SMTChecker checker(reporter, callback);
        checker.analyze(stack.ast("a.cvl"));
        for (auto const& error : errors)
        {
            SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(*error);
            std::string at = location && location->start >= 0
                                 ? source.substr(size_t(location->start), size_t(location->end - location->start))
                                 : "";
            warnings.emplace_back(at, *error->comment());
        }
    }

    /// `_text` with each "{name}" replaced by the node id of the variable so named and each "{#text}" by that of the
    /// first expression (in tree order) that covers exactly that source text.
    std::string withIds(std::string _text) const
    {
        for (size_t open = _text.find('{'); open != std::string::npos; open = _text.find('{', open))
        {
            size_t close = _text.find('}', open);
            std::string key = _text.substr(open + 1, close - open - 1);
            std::string id = std::to_string(idOf(key));
            _text.replace(open, close - open + 1, id);
            open += id.size();
        }
        return _text;
    }

    template<class Node = ASTNode>
    Node const* nodeAt(std::string const& _text) const
    {
        Node const* found = nullptr;
        SimpleASTVisitor visitor(
            [&](ASTNode const& _node)
            {
                auto const& l = _node.location();
                Node const* candidate = nullptr;
                if constexpr (std::is_same_v<Node, ASTNode>)
                    candidate = &_node;
                else
                    candidate = dynamic_cast<Node const*>(&_node);
                if (!found && candidate && l.start >= 0 && source.substr(size_t(l.start), size_t(l.end - l.start)) == _text)
                    found = candidate;
                return true;
            },
            [](ASTNode const&) {});
        stack.ast("a.cvl").accept(visitor);
        EXPECT_TRUE(found) << _text;
        return found;
    }

    uint64_t idOf(std::string const& _key) const
    {
        if (_key.starts_with("#"))
        {
            auto node = nodeAt<Expression>(_key.substr(1));
            return node ? node->id() : 0;
        }
        uint64_t id = 0;
        SimpleASTVisitor visitor(
            [&](ASTNode const& _node)
            {
                if (auto variable = dynamic_cast<VariableDeclaration const*>(&_node); variable && variable->name() == _key)
                    id = variable->id();
                return true;
            },
            [](ASTNode const&) {});
        stack.ast("a.cvl").accept(visitor);
        EXPECT_NE(id, 0u) << _key;
        return id;
    }

    std::string source;
    CompilerStack stack;
    ErrorList errors;
    Warnings warnings;
    std::vector<std::string> queries;
    std::deque<std::string> answers;
};

} // namespace dev::corvel::test
