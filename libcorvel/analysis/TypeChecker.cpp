/*
 * Starts the type-checking walk and holds the operations the visitors share: reading back
 * annotated types and resolved declarations, and testing an expression against an expected type or
 * as the target of a write. Results travel through the annotations of the tree. A missing
 * annotation is an internal error and not a diagnostic, so a node has to be visited or resolved
 * before it is asked for.
 */
#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

TypeChecker::TypeChecker(OrvixVersion _orvixVersion, ErrorReporter& _errorReporter)
    : m_orvixVersion(_orvixVersion)
    , m_errorReporter(_errorReporter)
{
}

bool TypeChecker::checkTypeRequirements(ASTNode const& _contract)
{
    _contract.accept(*this);
    return Error::containsOnlyWarnings(m_errorReporter.errors());
}

TypePointer const& TypeChecker::type(Expression const& _expression) const
{
    internalAssert(!!_expression.annotation().type, "Type requested but not present.");
    return _expression.annotation().type;
}

TypePointer const& TypeChecker::type(VariableDeclaration const& _variable) const
{
    internalAssert(!!_variable.annotation().type, "Type requested but not present.");
    return _variable.annotation().type;
}

void TypeChecker::expectType(Expression const& _expression, Type const& _expectedType)
{
    // The visit annotates the type that the next line reads; callers leave visiting the expression
    // to this method.
    _expression.accept(*this);
    TypePointer const& actual = type(_expression);
    if (!actual->isImplicitlyConvertibleTo(_expectedType))
    {
        auto const* rational = dynamic_cast<RationalNumberType const*>(actual.get());
        std::string message =
            "Type " + actual->toString() + " is not implicitly convertible to expected type " + _expectedType.toString() + ".";
        // The hint needs a mobile type, which a rational number may lack.
        if (rational && rational->isFractional() && rational->mobileType())
            message += " Try converting to type " + rational->mobileType()->toString() + " or use an explicit conversion.";
        m_errorReporter.typeError(_expression.location(), message);
    }
    // Only a literal standing alone is meant: `1 + 2` is a rational number too but not a `Literal`
    // node, so it gets no warning.
    auto const* literal = dynamic_cast<Literal const*>(&_expression);
    if (actual->category() == Type::Category::RationalNumber && _expectedType.category() == Type::Category::FixedBytes &&
        literal && !literal->isHexNumber())
        m_errorReporter.warning(_expression.location(),
                                "Decimal literal assigned to bytesXX variable will be left-aligned. Use an explicit "
                                "conversion to silence this warning.");
}

void TypeChecker::requireLValue(Expression const& _expression)
{
    // Set before the visit, so that the request is in place while the expression is being checked.
    _expression.annotation().lValueRequested = true;
    _expression.accept(*this);
    // Constants are tested first to get the more exact message; at most one of the two errors is
    // reported here.
    if (_expression.annotation().isConstant)
        m_errorReporter.typeError(_expression.location(), "Cannot assign to a constant variable.");
    else if (!_expression.annotation().isLValue)
        m_errorReporter.typeError(_expression.location(), "Expression has to be an lvalue.");
}

Declaration const& TypeChecker::dereference(Identifier const& _identifier) const
{
    internalAssert(_identifier.annotation().referencedDeclaration, "Declaration not stored.");
    return *_identifier.annotation().referencedDeclaration;
}

Declaration const& TypeChecker::dereference(UserDefinedTypeName const& _typeName) const
{
    internalAssert(_typeName.annotation().referencedDeclaration, "Declaration not stored.");
    return *_typeName.annotation().referencedDeclaration;
}

bool TypeChecker::v050() const
{
    // Callable only while a contract is being checked, since the features are those of its unit.
    internalAssert(m_currentContract, "");
    return m_currentContract->sourceUnit().annotation().enabledFeatures.count(ExperimentalFeature::V050) > 0;
}
