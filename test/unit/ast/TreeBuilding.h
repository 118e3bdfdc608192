/*
 * Allocates syntax tree nodes directly, so a test can hand over a tree without parsing a source.
 * Trees grow from the leaves up: variable() wraps the results of text() and uintName(), and
 * parameters() collects such variables, while an expression goes through statement() into block().
 * Each call makes new nodes, so nothing is shared unless the test passes the same pointer twice.
 */
#pragma once

#include <libcorvel/ast/AST.h>

#include <memory>
#include <string>
#include <vector>

namespace dev::corvel::test
{

// Small factories for trees built by hand; every node has an empty location.

inline ASTPointer<ASTString> text(std::string const& _text)
{
    return std::make_shared<ASTString>(_text);
}

inline ASTPointer<ElementaryTypeName> uintName()
{
    return std::make_shared<ElementaryTypeName>(SourceLocation{}, ElementaryTypeNameToken(Token::UInt, 0, 0));
}

inline ASTPointer<VariableDeclaration> variable(std::string const& _name)
{
    return std::make_shared<VariableDeclaration>(SourceLocation{}, uintName(), text(_name), nullptr,
                                                 Declaration::Visibility::Default);
}

inline ASTPointer<Identifier> identifier(std::string const& _name)
{
    return std::make_shared<Identifier>(SourceLocation{}, text(_name));
}

inline ASTPointer<ParameterList> parameters(std::vector<ASTPointer<VariableDeclaration>> const& _parameters)
{
    return std::make_shared<ParameterList>(SourceLocation{}, _parameters);
}

// Called without arguments it gives an empty block.
inline ASTPointer<Block> block(std::vector<ASTPointer<Statement>> const& _statements = {})
{
    return std::make_shared<Block>(SourceLocation{}, nullptr, _statements);
}

inline ASTPointer<ExpressionStatement> statement(ASTPointer<Expression> const& _expression)
{
    return std::make_shared<ExpressionStatement>(SourceLocation{}, nullptr, _expression);
}

} // namespace dev::corvel::test
