#pragma once

#include <libcorvel/ast/ASTNode.h>

#include <libsource/Token.h>

#include <memory>
#include <vector>

namespace dev::corvel
{

namespace assembly
{
struct Block;
}

/// A statement of a function or modifier body, with the documentation comment that preceded it (or null).
class Statement : public ASTNode, public Documented
{
public:
    Statement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString)
        : ASTNode(_location)
        , Documented(_docString)
    {
    }

    StatementAnnotation& annotation() const override;
};

/// An `assembly { ... }` block; the parsed block is opaque to the syntax tree and is not part of its traversal.
class InlineAssembly : public Statement
{
public:
    InlineAssembly(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
                   std::shared_ptr<assembly::Block> const& _operations)
        : Statement(_location, _docString)
        , m_operations(_operations)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    InlineAssemblyAnnotation& annotation() const override;

    /// Requires a parsed block: a block that failed to parse is null, and the analysis never sees it.
    assembly::Block const& operations() const;

private:
    std::shared_ptr<assembly::Block> m_operations;
};

/// `{ ... }`; a scope of its own.
class Block : public Statement, public Scopable
{
public:
    Block(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
          std::vector<ASTPointer<Statement>> const& _statements)
        : Statement(_location, _docString)
        , m_statements(_statements)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    std::vector<ASTPointer<Statement>> const& statements() const { return m_statements; }

private:
    std::vector<ASTPointer<Statement>> m_statements;
};

/// `_;` in a modifier: where the body of the modified function continues.
class PlaceholderStatement : public Statement
{
public:
    PlaceholderStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString)
        : Statement(_location, _docString)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
};

class IfStatement : public Statement
{
public:
    IfStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
                ASTPointer<Expression> const& _condition, ASTPointer<Statement> const& _trueBody,
                ASTPointer<Statement> const& _falseBody)
        : Statement(_location, _docString)
        , m_condition(_condition)
        , m_trueBody(_trueBody)
        , m_falseBody(_falseBody)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Expression const& condition() const { return *m_condition; }
    Statement const& trueStatement() const { return *m_trueBody; }
    /// Null without an else branch.
    Statement const* falseStatement() const { return m_falseBody.get(); }

private:
    ASTPointer<Expression> m_condition;
    ASTPointer<Statement> m_trueBody;
    ASTPointer<Statement> m_falseBody;
};

/// The base of the loops.
class BreakableStatement : public Statement
{
public:
    BreakableStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString)
        : Statement(_location, _docString)
    {
    }
};

/// A while or do-while loop.
class WhileStatement : public BreakableStatement
{
public:
    WhileStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
                   ASTPointer<Expression> const& _condition, ASTPointer<Statement> const& _body, bool _isDoWhile)
        : BreakableStatement(_location, _docString)
        , m_condition(_condition)
        , m_body(_body)
        , m_isDoWhile(_isDoWhile)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Expression const& condition() const { return *m_condition; }
    Statement const& body() const { return *m_body; }
    /// The body runs before the first test.
    bool isDoWhile() const { return m_isDoWhile; }

private:
    ASTPointer<Expression> m_condition;
    ASTPointer<Statement> m_body;
    bool m_isDoWhile;
};

/// `for (init; condition; loop) body`; a scope of its own for the variables of its initialisation.
class ForStatement : public BreakableStatement, public Scopable
{
public:
    ForStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
                 ASTPointer<Statement> const& _initExpression, ASTPointer<Expression> const& _conditionExpression,
                 ASTPointer<ExpressionStatement> const& _loopExpression, ASTPointer<Statement> const& _body)
        : BreakableStatement(_location, _docString)
        , m_initExpression(_initExpression)
        , m_condExpression(_conditionExpression)
        , m_loopExpression(_loopExpression)
        , m_body(_body)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    // Each of the three parts may be null.
    Statement const* initializationExpression() const { return m_initExpression.get(); }
    Expression const* condition() const { return m_condExpression.get(); }
    ExpressionStatement const* loopExpression() const { return m_loopExpression.get(); }
    Statement const& body() const { return *m_body; }

private:
    ASTPointer<Statement> m_initExpression;
    ASTPointer<Expression> m_condExpression;
    ASTPointer<ExpressionStatement> m_loopExpression;
    ASTPointer<Statement> m_body;
};

class Continue : public Statement
{
public:
    Continue(SourceLocation const& _location, ASTPointer<ASTString> const& _docString)
        : Statement(_location, _docString)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
};

class Break : public Statement
{
public:
    Break(SourceLocation const& _location, ASTPointer<ASTString> const& _docString)
        : Statement(_location, _docString)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
};

class Return : public Statement
{
public:
    Return(SourceLocation const& _location, ASTPointer<ASTString> const& _docString, ASTPointer<Expression> _expression)
        : Statement(_location, _docString)
        , m_expression(std::move(_expression))
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    ReturnAnnotation& annotation() const override;

    /// Null for a bare `return;`.
    Expression const* expression() const { return m_expression.get(); }

private:
    ASTPointer<Expression> m_expression;
};

class Throw : public Statement
{
public:
    Throw(SourceLocation const& _location, ASTPointer<ASTString> const& _docString)
        : Statement(_location, _docString)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
};

/// `emit Event(arguments);`
class EmitStatement : public Statement
{
public:
    EmitStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
                  ASTPointer<FunctionCall> const& _functionCall)
        : Statement(_location, _docString)
        , m_eventCall(_functionCall)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    FunctionCall const& eventCall() const { return *m_eventCall; }

private:
    ASTPointer<FunctionCall> m_eventCall;
};

/// `T x = value;` or `var (x, , y) = value;`. A declaration is null where a tuple declaration leaves a
/// component out.
class VariableDeclarationStatement : public Statement
{
public:
    VariableDeclarationStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
                                 std::vector<ASTPointer<VariableDeclaration>> const& _variables,
                                 ASTPointer<Expression> const& _initialValue)
        : Statement(_location, _docString)
        , m_variables(_variables)
        , m_initialValue(_initialValue)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    VariableDeclarationStatementAnnotation& annotation() const override;

    std::vector<ASTPointer<VariableDeclaration>> const& declarations() const { return m_variables; }
    Expression const* initialValue() const { return m_initialValue.get(); }

private:
    std::vector<ASTPointer<VariableDeclaration>> m_variables;
    ASTPointer<Expression> m_initialValue;
};

class ExpressionStatement : public Statement
{
public:
    ExpressionStatement(SourceLocation const& _location, ASTPointer<ASTString> const& _docString,
                        ASTPointer<Expression> _expression)
        : Statement(_location, _docString)
        , m_expression(std::move(_expression))
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Expression const& expression() const { return *m_expression; }

private:
    ASTPointer<Expression> m_expression;
};

/// The base of every expression.
class Expression : public ASTNode
{
public:
    explicit Expression(SourceLocation const& _location)
        : ASTNode(_location)
    {
    }

    ExpressionAnnotation& annotation() const override;
};

/// `condition ? trueExpression : falseExpression`.
class Conditional : public Expression
{
public:
    Conditional(SourceLocation const& _location, ASTPointer<Expression> const& _condition,
                ASTPointer<Expression> const& _trueExpression, ASTPointer<Expression> const& _falseExpression)
        : Expression(_location)
        , m_condition(_condition)
        , m_trueExpression(_trueExpression)
        , m_falseExpression(_falseExpression)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Expression const& condition() const { return *m_condition; }
    Expression const& trueExpression() const { return *m_trueExpression; }
    Expression const& falseExpression() const { return *m_falseExpression; }

private:
    ASTPointer<Expression> m_condition;
    ASTPointer<Expression> m_trueExpression;
    ASTPointer<Expression> m_falseExpression;
};

/// `left = right` or a compound assignment such as `left += right`.
class Assignment : public Expression
{
public:
    Assignment(SourceLocation const& _location, ASTPointer<Expression> const& _leftHandSide, Token::Value _assignmentOperator,
               ASTPointer<Expression> const& _rightHandSide);

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Expression const& leftHandSide() const { return *m_leftHandSide; }
    Token::Value assignmentOperator() const { return m_assignmentOperator; }
    Expression const& rightHandSide() const { return *m_rightHandSide; }

private:
    ASTPointer<Expression> m_leftHandSide;
    Token::Value m_assignmentOperator;
    ASTPointer<Expression> m_rightHandSide;
};

/// `(a, , b)` or the inline array `[a, b]`; a component is null where it is left out.
class TupleExpression : public Expression
{
public:
    TupleExpression(SourceLocation const& _location, std::vector<ASTPointer<Expression>> const& _components, bool _isArray)
        : Expression(_location)
        , m_components(_components)
        , m_isArray(_isArray)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    std::vector<ASTPointer<Expression>> const& components() const { return m_components; }
    bool isInlineArray() const { return m_isArray; }

private:
    std::vector<ASTPointer<Expression>> m_components;
    bool m_isArray;
};

/// A prefix or postfix operator applied to one operand.
class UnaryOperation : public Expression
{
public:
    UnaryOperation(SourceLocation const& _location, Token::Value _operator, ASTPointer<Expression> const& _subExpression,
                   bool _isPrefix);

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Token::Value getOperator() const { return m_operator; }
    bool isPrefixOperation() const { return m_isPrefix; }
    Expression const& subExpression() const { return *m_subExpression; }

private:
    Token::Value m_operator;
    ASTPointer<Expression> m_subExpression;
    bool m_isPrefix;
};

/// A binary or comparison operator applied to two operands.
class BinaryOperation : public Expression
{
public:
    BinaryOperation(SourceLocation const& _location, ASTPointer<Expression> const& _left, Token::Value _operator,
                    ASTPointer<Expression> const& _right);

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    BinaryOperationAnnotation& annotation() const override;

    Expression const& leftExpression() const { return *m_left; }
    Expression const& rightExpression() const { return *m_right; }
    Token::Value getOperator() const { return m_operator; }

private:
    ASTPointer<Expression> m_left;
    Token::Value m_operator;
    ASTPointer<Expression> m_right;
};

/// A call, a type conversion or a struct construction; the type checker tells them apart.
class FunctionCall : public Expression
{
public:
    FunctionCall(SourceLocation const& _location, ASTPointer<Expression> const& _expression,
                 std::vector<ASTPointer<Expression>> const& _arguments, std::vector<ASTPointer<ASTString>> const& _names)
        : Expression(_location)
        , m_expression(_expression)
        , m_arguments(_arguments)
        , m_names(_names)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    FunctionCallAnnotation& annotation() const override;

    Expression const& expression() const { return *m_expression; }
    /// A copy of the arguments in source order.
    std::vector<ASTPointer<Expression const>> arguments() const { return {m_arguments.begin(), m_arguments.end()}; }
    /// The argument names of a call with named arguments, in the order of the arguments; empty for a positional call.
    std::vector<ASTPointer<ASTString>> const& names() const { return m_names; }

private:
    ASTPointer<Expression> m_expression;
    std::vector<ASTPointer<Expression>> m_arguments;
    std::vector<ASTPointer<ASTString>> m_names;
};

/// `new TypeName`, called with the constructor's arguments.
class NewExpression : public Expression
{
public:
    NewExpression(SourceLocation const& _location, ASTPointer<TypeName> const& _typeName)
        : Expression(_location)
        , m_typeName(_typeName)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    TypeName const& typeName() const { return *m_typeName; }

private:
    ASTPointer<TypeName> m_typeName;
};

/// `expression.memberName`.
class MemberAccess : public Expression
{
public:
    MemberAccess(SourceLocation const& _location, ASTPointer<Expression> _expression, ASTPointer<ASTString> const& _memberName)
        : Expression(_location)
        , m_expression(std::move(_expression))
        , m_memberName(_memberName)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    MemberAccessAnnotation& annotation() const override;

    Expression const& expression() const { return *m_expression; }
    ASTString const& memberName() const { return *m_memberName; }

private:
    ASTPointer<Expression> m_expression;
    ASTPointer<ASTString> m_memberName;
};

/// `base[index]`; the index is null for empty brackets, as in a dynamic array type used in an expression.
class IndexAccess : public Expression
{
public:
    IndexAccess(SourceLocation const& _location, ASTPointer<Expression> const& _base, ASTPointer<Expression> const& _index)
        : Expression(_location)
        , m_base(_base)
        , m_index(_index)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Expression const& baseExpression() const { return *m_base; }
    Expression const* indexExpression() const { return m_index.get(); }

private:
    ASTPointer<Expression> m_base;
    ASTPointer<Expression> m_index;
};

/// The base of identifiers, elementary type-name expressions and literals.
class PrimaryExpression : public Expression
{
public:
    explicit PrimaryExpression(SourceLocation const& _location)
        : Expression(_location)
    {
    }
};

class Identifier : public PrimaryExpression
{
public:
    Identifier(SourceLocation const& _location, ASTPointer<ASTString> const& _name)
        : PrimaryExpression(_location)
        , m_name(_name)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;
    IdentifierAnnotation& annotation() const override;

    ASTString const& name() const { return *m_name; }

private:
    ASTPointer<ASTString> m_name;
};

/// An elementary type name used as an expression, as in `uint8(x)`.
class ElementaryTypeNameExpression : public PrimaryExpression
{
public:
    ElementaryTypeNameExpression(SourceLocation const& _location, ElementaryTypeNameToken const& _type)
        : PrimaryExpression(_location)
        , m_typeToken(_type)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    ElementaryTypeNameToken const& typeName() const { return m_typeToken; }

private:
    ElementaryTypeNameToken m_typeToken;
};

/// `true`, `false`, a number with an optional unit, or a string.
class Literal : public PrimaryExpression
{
public:
    /// The values are those of the unit tokens, so a unit token converts directly.
    enum class SubDenomination : int32_t
    {
        None = static_cast<int32_t>(Token::Illegal),
        Pim = static_cast<int32_t>(Token::SubPim),
        Drel = static_cast<int32_t>(Token::SubDrel),
        Lomb = static_cast<int32_t>(Token::SubLomb),
        Quarn = static_cast<int32_t>(Token::SubQuarn),
        Second = static_cast<int32_t>(Token::SubSecond),
        Minute = static_cast<int32_t>(Token::SubMinute),
        Hour = static_cast<int32_t>(Token::SubHour),
        Day = static_cast<int32_t>(Token::SubDay),
        Week = static_cast<int32_t>(Token::SubWeek),
        Year = static_cast<int32_t>(Token::SubYear)
    };

    Literal(SourceLocation const& _location, Token::Value _token, ASTPointer<ASTString> const& _value,
            SubDenomination _sub = SubDenomination::None)
        : PrimaryExpression(_location)
        , m_token(_token)
        , m_value(_value)
        , m_subDenomination(_sub)
    {
    }

    void accept(ASTVisitor& _visitor) override;
    void accept(ASTConstVisitor& _visitor) const override;

    Token::Value token() const { return m_token; }
    /// The text as scanned.
    ASTString const& value() const { return *m_value; }
    SubDenomination subDenomination() const { return m_subDenomination; }

    /// A number written with "0x".
    bool isHexNumber() const;
    /// A hexadecimal number of 63 to 65 digits without a unit: meant as an identity, checksummed or not.
    bool looksLikeIdentity() const;
    /// The strict checksum test of the text; requires a hexadecimal number.
    bool passesIdentityChecksum() const;
    /// The digits padded to 64 in checksum case with "0x", or empty for more than 64 digits; requires a
    /// hexadecimal number.
    std::string getChecksummedIdentity() const;

private:
    Token::Value m_token;
    ASTPointer<ASTString> m_value;
    SubDenomination m_subDenomination;
};

} // namespace dev::corvel
