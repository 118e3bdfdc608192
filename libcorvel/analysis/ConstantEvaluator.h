#pragma once

#include <libcorvel/ast/ASTVisitor.h>

#include <cstdint>
#include <map>
#include <memory>

namespace dev::corvel
{

class ErrorReporter;

/// Computes the rational value of an expression made of number literals, operators, parentheses and constants.
/// Writes nothing into the tree: values live in a map shared by the evaluators nested for constants' values, so a
/// constant is evaluated at most once per top-level evaluation.
class ConstantEvaluator : private ASTConstVisitor
{
public:
    using TypeMap = std::map<ASTNode const*, TypePointer>;

    /// Array lengths take the exact rational value. Warnings about the running code trust only values whose every
    /// step is an integer, because that code computes with the declared integer types: with `IntegerSteps` a
    /// fractional step or an operator without a rational result gives no value and no error. An expression typed
    /// as a rational number holds no typed operand and is folded exactly, so it keeps its rational value.
    enum class Arithmetic
    {
        Rational,
        IntegerSteps
    };

    ConstantEvaluator(ErrorReporter& _errorReporter, uint64_t _depth = 0,
                      std::shared_ptr<TypeMap> _types = std::make_shared<TypeMap>(),
                      Arithmetic _arithmetic = Arithmetic::Rational);

    /// The rational number type of the value, or null when the expression is not such a constant.
    TypePointer evaluate(Expression const& _expression);

private:
    void endVisit(BinaryOperation const& _operation) override;
    void endVisit(UnaryOperation const& _operation) override;
    void endVisit(Literal const& _literal) override;
    void endVisit(Identifier const& _identifier) override;
    void endVisit(TupleExpression const& _tuple) override;

    /// With `IntegerSteps`, stores the value of an expression typed as a rational number; false for any other.
    bool takeFoldedValue(Expression const& _expression);
    /// Stores only rational number types, and with `IntegerSteps` only integers.
    void setType(ASTNode const& _node, TypePointer const& _type);
    TypePointer type(ASTNode const& _node);

    ErrorReporter& m_errorReporter;
    /// Nested evaluators count up from 0; beyond 32 a constant's value is not evaluated.
    uint64_t m_depth;
    std::shared_ptr<TypeMap> m_types;
    Arithmetic m_arithmetic;
};

} // namespace dev::corvel
