// The random programs of the differential test, in a form that the generator builds, the printer turns into
// Corvel source and the model runs. Every expression carries its static type, worked out by the generator from
// the typing rules, so that neither the printer nor the model has to infer anything.
#pragma once

#include <libcore/Common.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dev::test::differential
{

struct Type;
using TypePtr = std::shared_ptr<Type const>;

enum class Location
{
    /// A state variable or a part of one.
    Storage,
    /// A local that refers to some place in storage.
    StoragePointer,
    Memory,
};

struct Type
{
    enum class Kind
    {
        Integer,
        Bool,
        /// bytes1 to bytes32; `bits` is eight times the number of bytes.
        FixedBytes,
        Struct,
        Array,
    };
    Kind kind = Kind::Integer;
    bool isSigned = false;
    unsigned bits = 256;
    /// Index into the program's structs.
    unsigned structIndex = 0;
    TypePtr element;
    /// Absent for a dynamically sized array.
    std::optional<unsigned> length;
    Location location = Location::Storage;

    bool isValue() const { return kind == Kind::Integer || kind == Kind::Bool || kind == Kind::FixedBytes; }
    bool isInteger() const { return kind == Kind::Integer; }
};

TypePtr integerType(bool _signed, unsigned _bits);
TypePtr boolType();
TypePtr fixedBytesType(unsigned _bytes);
TypePtr structType(unsigned _index, Location _location);
TypePtr arrayType(TypePtr const& _element, std::optional<unsigned> _length, Location _location);
/// The same type in another data location; value types are returned as they are.
TypePtr withLocation(TypePtr const& _type, Location _location);
/// Equal up to the data location.
bool sameShape(Type const& _a, Type const& _b);
/// Whether a value of `_from` converts to `_to` without a conversion being written.
bool implicitlyConvertible(Type const& _from, Type const& _to);

struct StructDefinition
{
    std::string name;
    std::vector<std::pair<std::string, TypePtr>> fields;
};

/// Where a variable lives: a state variable, a parameter or local of the running function.
struct Variable
{
    enum class Scope
    {
        State,
        Local,
    };
    Scope scope = Scope::Local;
    unsigned index = 0;
};

struct Expression;
using ExpressionPtr = std::shared_ptr<Expression const>;

struct Expression
{
    enum class Kind
    {
        Literal,
        Variable,
        Member,
        Index,
        Length,
        Unary,
        Binary,
        Conditional,
        Conversion,
        Call,
        StructConstruction,
        NewArray,
        InlineArray,
        Assignment,
        /// `index` places, then as many values, (a, b) = (x, y), or one call of a function with that many results.
        TupleAssignment,
        IncDec,
        Delete,
        Push,
        Require,
    };
    Kind kind = Kind::Literal;
    TypePtr type;
    /// The operator of unary, binary and assignment expressions ("=" or a compound form such as "+=").
    std::string op;
    bigint value;
    Variable variable;
    /// Field of a member access, function of a call, struct of a construction.
    unsigned index = 0;
    bool prefix = false;
    /// Whether a literal is written bare, taking the type of the other operand, or inside a conversion.
    bool bare = false;
    std::vector<ExpressionPtr> operands;
};

struct Statement;
using StatementPtr = std::shared_ptr<Statement const>;

struct Statement
{
    enum class Kind
    {
        Expression,
        Declaration,
        Block,
        If,
        For,
        While,
        DoWhile,
        Break,
        Continue,
        Return,
    };
    Kind kind = Kind::Expression;
    /// The declared local of a declaration and of a for loop's header.
    unsigned local = 0;
    /// The expression of an expression statement, the initial value of a declaration (may be null),
    /// the condition of a branch or a loop.
    ExpressionPtr expression;
    /// The loop expression of a for loop.
    ExpressionPtr next;
    /// The initial value of a for loop's variable.
    ExpressionPtr initial;
    std::vector<StatementPtr> body;
    std::vector<StatementPtr> otherwise;
    std::vector<ExpressionPtr> values;
};

struct Local
{
    std::string name;
    TypePtr type;
};

struct Function
{
    std::string name;
    /// The first `parameters` locals are the parameters; with named return variables, the next locals are those.
    unsigned parameters = 0;
    std::vector<Local> locals;
    std::vector<TypePtr> returns;
    bool namedReturns = false;
    std::vector<StatementPtr> body;
};

struct StateVariable
{
    std::string name;
    TypePtr type;
};

/// One contract: its structs, state variables, internal helpers and the public entry `f`, which is the last function.
struct Program
{
    std::vector<StructDefinition> structs;
    std::vector<StateVariable> state;
    std::vector<Function> functions;
};

std::string typeName(Program const& _program, Type const& _type);
std::string toSource(Program const& _program);

} // namespace dev::test::differential
