#pragma once

#include <libplix/inlineasm/AsmDataForward.h>

#include <libcore/SourceLocation.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dev::corvel
{
enum class Instruction : uint8_t;
}

namespace dev::corvel::assembly
{

/// The dialect a tree was parsed in.
enum class AsmFlavour
{
    /// Inside contracts: labels, stack assignments and bare instructions are allowed.
    Loose,
    /// Functional and untyped.
    Strict,
    /// Typed: every variable, parameter and literal carries a type; no instruction names.
    Plix
};

enum class LiteralKind
{
    Number,
    Boolean,
    String
};

// Every record is a plain value whose first member is its location. Sub-expressions held through shared
// pointers are shared, not deep-copied, when a record is copied. The analysis keys its results by the addresses
// of nodes, so a parsed tree stays where it is until code has been generated from it.

/// A name with its type; the type is empty outside the typed dialect.
struct TypedName
{
    SourceLocation location;
    std::string name;
    std::string type;
};
using TypedNameList = std::vector<TypedName>;

/// A bare instruction, as a statement of the loose dialect.
struct Instruction
{
    SourceLocation location;
    corvel::Instruction instruction{};
};

/// `value` holds a number as written, a string's decoded contents, or "true" or "false".
struct Literal
{
    SourceLocation location;
    LiteralKind kind = LiteralKind::Number;
    std::string value;
    std::string type;
};

struct Identifier
{
    SourceLocation location;
    std::string name;
};

/// `name:` of the loose dialect; the location covers the name alone.
struct Label
{
    SourceLocation location;
    std::string name;
};

/// `=: x` of the loose dialect: pops the top of the stack into x.
struct StackAssignment
{
    SourceLocation location;
    Identifier variableName;
};

/// `x, y := value`; never without a value after parsing.
struct Assignment
{
    SourceLocation location;
    std::vector<Identifier> variableNames;
    std::shared_ptr<Expression> value;
};

struct FunctionalInstruction
{
    SourceLocation location;
    corvel::Instruction instruction{};
    std::vector<Expression> arguments;
};

struct FunctionCall
{
    SourceLocation location;
    Identifier functionName;
    std::vector<Expression> arguments;
};

struct ExpressionStatement
{
    SourceLocation location;
    Expression expression;
};

/// `let x, y := value`; `value` is null when none is given.
struct VariableDeclaration
{
    SourceLocation location;
    TypedNameList variables;
    std::shared_ptr<Expression> value;
};

struct Block
{
    SourceLocation location;
    std::vector<Statement> statements;
};

struct FunctionDefinition
{
    SourceLocation location;
    std::string name;
    TypedNameList parameters;
    TypedNameList returnVariables;
    Block body;
};

/// The location covers the keyword alone.
struct If
{
    SourceLocation location;
    std::shared_ptr<Expression> condition;
    Block body;
};

/// `value` is null for the default case.
struct Case
{
    SourceLocation location;
    std::shared_ptr<Literal> value;
    Block body;
};

/// After parsing, `cases` is never empty and holds at most one default case, which is last.
struct Switch
{
    SourceLocation location;
    std::shared_ptr<Expression> expression;
    std::vector<Case> cases;
};

struct ForLoop
{
    SourceLocation location;
    Block pre;
    std::shared_ptr<Expression> condition;
    Block post;
    Block body;
};

/// The location of any node.
struct LocationExtractor
{
    template<class T>
    SourceLocation operator()(T const& _node) const
    {
        return _node.location;
    }
};

inline SourceLocation locationOf(Expression const& _expression)
{
    return std::visit(LocationExtractor(), _expression);
}

} // namespace dev::corvel::assembly
