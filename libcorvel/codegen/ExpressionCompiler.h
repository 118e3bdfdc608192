#pragma once

#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/LValue.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/ASTVisitor.h>
#include <libcorvel/ast/types/Type.h>

#include <libsource/Token.h>

#include <libcore/Assertions.h>

#include <memory>
#include <utility>
#include <vector>

namespace dev::corvel
{

class CompilerContext;

/// Compiles one expression at a time. The value is left on the stack in the form its own type has; an
/// expression whose annotation requests an lvalue leaves its location as the current LValue instead, for the
/// assignment, increment, decrement or `delete` that asked for it.
class ExpressionCompiler : private ASTConstVisitor
{
public:
    explicit ExpressionCompiler(CompilerContext& _compilerContext, bool _optimise = false)
        : m_optimise(_optimise)
        , m_context(_compilerContext)
    {
    }
    ~ExpressionCompiler() override;

    /// Stack: -> value of the expression's type
    void compile(Expression const& _expression);

    /// Stores the declaration's initial value, if any. Stack: ->
    void appendStateVariableInitialization(VariableDeclaration const& _varDecl);
    /// The getter body of a state variable. Stack: return parameters... -> return values...
    void appendStateVariableAccessor(VariableDeclaration const& _varDecl);
    /// The getter body of a constant. Stack: return -> return value
    void appendConstStateVariableAccessor(VariableDeclaration const& _varDecl);

    /// Whether operands of `_op` on values of `_category` must be cleaned first.
    static bool cleanupNeededForOp(Type::Category _category, Token::Value _op);

private:
    bool visit(Conditional const& _condition) override;
    bool visit(Assignment const& _assignment) override;
    bool visit(TupleExpression const& _tuple) override;
    bool visit(UnaryOperation const& _unaryOperation) override;
    bool visit(BinaryOperation const& _binaryOperation) override;
    bool visit(FunctionCall const& _functionCall) override;
    bool visit(NewExpression const& _newExpression) override;
    bool visit(MemberAccess const& _memberAccess) override;
    bool visit(IndexAccess const& _indexAccess) override;
    void endVisit(Identifier const& _identifier) override;
    void endVisit(Literal const& _literal) override;

    // Operators
    void appendAndOrOperatorCode(BinaryOperation const& _binaryOperation);
    /// Stack: right left -> result
    void appendCompareOperatorCode(Token::Value _operator, Type const& _type);
    /// Stack: right left -> result
    void appendOrdinaryBinaryOperatorCode(Token::Value _operator, Type const& _type);
    /// Stack: right left -> result
    void appendArithmeticOperatorCode(Token::Value _operator, Type const& _type);
    /// Stack: right left -> result
    void appendBitOperatorCode(Token::Value _operator);
    /// Stack: amount value -> result
    void appendShiftOperatorCode(Token::Value _operator, Type const& _valueType, Type const& _shiftAmountType);

    // Member access, by the kind of the member. The bound function and the members of a type evaluate the base;
    // the others find its value on the stack.
    /// A function bound by a using-for directive. Stack: -> function value self
    void appendBoundFunctionMember(MemberAccess const& _memberAccess, FunctionType const& _function);
    /// A member of a contract or enum type, named through the type. Stack: -> value
    void appendTypeMember(MemberAccess const& _memberAccess, TypeType const& _typeType);
    /// Stack: base -> value
    void appendAddressOrContractMember(MemberAccess const& _memberAccess);
    /// A member of `block`, `msg`, `tx` or `abi`. Stack: -> value
    void appendMagicMember(MemberAccess const& _memberAccess);
    /// Stack: reference -> (lvalue or value)
    void appendStructMember(MemberAccess const& _memberAccess);
    /// Stack: reference -> (lvalue or value)
    void appendArrayMember(MemberAccess const& _memberAccess);

    // Calls, by the kind of the function; each evaluates the arguments, given in parameter order.
    /// Stack: -> memory pointer
    void appendStructConstructorCall(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                     std::vector<ASTPointer<Expression const>> const& _arguments);
    /// Stack: -> return values
    void appendInternalFunctionCall(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                    std::vector<ASTPointer<Expression const>> const& _arguments);
    /// Stack: -> identity
    void appendContractCreation(FunctionCall const& _functionCall, FunctionType const& _functionType,
                                std::vector<ASTPointer<Expression const>> const& _arguments);
    /// Stack: -> success flag for send, nothing for transfer
    void appendSendOrTransfer(FunctionCall const& _functionCall, FunctionType const& _functionType,
                              std::vector<ASTPointer<Expression const>> const& _arguments);
    /// Stack: -> the function value with the new gas
    void appendSetGas(FunctionCall const& _functionCall, FunctionType const& _functionType,
                      std::vector<ASTPointer<Expression const>> const& _arguments);
    /// addmod and mulmod. Stack: -> result
    void appendModularOperation(FunctionType const& _functionType, std::vector<ASTPointer<Expression const>> const& _arguments);
    /// Stack: -> new length
    void appendArrayPush(FunctionCall const& _functionCall, FunctionType const& _functionType,
                         std::vector<ASTPointer<Expression const>> const& _arguments);
    /// A memory array of the given length. Stack: -> pointer
    void appendNewMemoryArray(FunctionCall const& _functionCall, std::vector<ASTPointer<Expression const>> const& _arguments);
    /// Stack: ->
    void appendAssertOrRequire(FunctionType const& _functionType, std::vector<ASTPointer<Expression const>> const& _arguments);
    /// A built-in that a precompiled contract serves. Stack: -> return values
    void appendPrecompiledCall(FunctionCall const& _functionCall, FunctionType const& _functionType,
                               std::vector<ASTPointer<Expression const>> const& _arguments);

    /// Stack: identity [selector] [self] [gas] [value] -> success flag, or the decoded return values
    void appendExternalFunctionCall(FunctionType const& _functionType,
                                    std::vector<ASTPointer<Expression const>> const& _arguments);
    /// Stack: pos -> pos'
    void appendExpressionCopyToMemory(Type const& _expectedType, Expression const& _expression);

    /// A constant repeats its initialiser; any other variable becomes an lvalue or its value.
    void appendVariable(VariableDeclaration const& _variable, Expression const& _expression);
    void setLValueFromDeclaration(Declaration const& _declaration, Expression const& _expression);
    /// Stack: slot offset -> (lvalue or value)
    void setLValueToStorageItem(Expression const& _expression);
    /// Makes an LValue of kind `LValueType` the current one when `_expression` asks for it, else reads it.
    template<class LValueType, class... Arguments>
    void setLValue(Expression const& _expression, Arguments const&... _arguments);

    CompilerUtils utils() { return CompilerUtils(m_context); }

    bool m_optimise;
    CompilerContext& m_context;
    std::unique_ptr<LValue> m_currentLValue;
};

template<class LValueType, class... Arguments>
void ExpressionCompiler::setLValue(Expression const& _expression, Arguments const&... _arguments)
{
    internalAssert(!m_currentLValue, "Current LValue not reset before trying to set new one.");
    std::unique_ptr<LValueType> lvalue = std::make_unique<LValueType>(m_context, _arguments...);
    if (_expression.annotation().lValueRequested)
        m_currentLValue = std::move(lvalue);
    else
        lvalue->retrieveValue(_expression.location(), true);
}

} // namespace dev::corvel
