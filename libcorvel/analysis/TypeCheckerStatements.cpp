/*
 * Checks the types in statements: conditions, returned values, event emissions, expressions used
 * as statements and variable declarations. The visit methods that return false walk their children
 * themselves in an order they choose, while the endVisit methods run after the traversal has
 * visited the children and read the types found there. Emit statements share the flag
 * m_insideEmitStatement, which is raised before the event call is visited and lowered after it.
 * Declarations without an explicit type receive the type inferred from their value in their
 * annotation, where later checks find it.
 */
#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

// Gives null both for an expression that is not a call and for a call whose callee has no function
// type, such as a type conversion, so the caller needs a single test. Just the outermost node is
// examined. The callee must have been visited before, as its annotated type is read; the
// annotation keeps owning the returned type.
FunctionType const* calledFunctionType(Expression const& _expression)
{
    auto const* call = dynamic_cast<FunctionCall const*>(&_expression);
    if (!call)
        return nullptr;
    return dynamic_cast<FunctionType const*>(call->expression().annotation().type.get());
}

/// ", which can hold values between MIN and MAX" for integers, nothing for fixed-point types.
std::string rangeOfInferredType(Type const& _type)
{
    // For a uint8 the text ends in "between 0 and 255".
    if (auto const* integer = dynamic_cast<IntegerType const*>(&_type))
    {
        internalAssert(integer->numBits() > 0, "");
        return ", which can hold values between " + integer->minValue().str() + " and " + integer->maxValue().str();
    }
    // The caller passes types inferred from rational constants, which are integer or fixed-point
    // types; another category would be an internal error.
    internalAssert(_type.category() == Type::Category::FixedPoint, "Unknown type.");
    return {};
}

} // namespace

bool TypeChecker::visit(IfStatement const& _ifStatement)
{
    // expectType visits the condition as well as testing its type, so there is no separate accept
    // call for it.
    expectType(_ifStatement.condition(), *TypeProvider::boolType());
    _ifStatement.trueStatement().accept(*this);
    // Null when there is no else branch.
    if (_ifStatement.falseStatement())
        _ifStatement.falseStatement()->accept(*this);
    return false;
}

bool TypeChecker::visit(WhileStatement const& _whileStatement)
{
    expectType(_whileStatement.condition(), *TypeProvider::boolType());
    _whileStatement.body().accept(*this);
    return false;
}

bool TypeChecker::visit(ForStatement const& _forStatement)
{
    // The initialization goes first because it may declare the loop variable, whose type the
    // condition, the loop expression and the body rely on. The three parts in the header are
    // optional and may be null.
    if (_forStatement.initializationExpression())
        _forStatement.initializationExpression()->accept(*this);
    if (_forStatement.condition())
        expectType(*_forStatement.condition(), *TypeProvider::boolType());
    if (_forStatement.loopExpression())
        _forStatement.loopExpression()->accept(*this);
    _forStatement.body().accept(*this);
    return false;
}

// Compares the returned value with the declared return parameters. A tuple is matched by component
// count and then converted as a whole; any other value needs exactly one declared parameter. A
// plain return without a value is accepted here whatever the function declares.
void TypeChecker::endVisit(Return const& _return)
{
    if (!_return.expression())
        return;
    ParameterList const* parameters = _return.annotation().functionReturnParameters;
    // A null list means that no value may be returned at this place at all. It differs from an
    // empty list, which leads to the count comparison below.
    if (!parameters)
    {
        m_errorReporter.typeError(_return.location(), "Return arguments not allowed.");
        return;
    }
    TypePointers expected;
    for (auto const& parameter : parameters->parameters())
        expected.push_back(type(*parameter));

    TypePointer const& actual = type(*_return.expression());
    std::string const countMessage = "Different number of arguments in return statement than in returns declaration.";
    if (auto const* tuple = dynamic_cast<TupleType const*>(actual.get()))
    {
        // Equal counts include zero: returning the empty tuple passes when no return parameters
        // are declared, whereas returning a single number there fails with the count message.
        if (tuple->components().size() != expected.size())
            m_errorReporter.typeError(_return.location(), countMessage);
        else
        {
            // Wrapping the expected types in a tuple lets one conversion test cover all
            // components, so several mismatches give one error that shows both complete types.
            auto const expectedTuple = std::make_shared<TupleType>(expected);
            if (!tuple->isImplicitlyConvertibleTo(*expectedTuple))
                m_errorReporter.typeError(_return.expression()->location(),
                                          "Return argument type " + actual->toString() +
                                              " is not implicitly convertible to expected type " +
                                              expectedTuple->toString(false) + ".");
        }
    }
    else if (expected.size() != 1)
        m_errorReporter.typeError(_return.location(), countMessage);
    else if (!actual->isImplicitlyConvertibleTo(*expected.front()))
        m_errorReporter.typeError(_return.expression()->location(),
                                  "Return argument type " + actual->toString() +
                                      " is not implicitly convertible to expected type (type of first return variable) " +
                                      expected.front()->toString() + ".");
}

bool TypeChecker::visit(EmitStatement const&)
{
    // Raised before the children are visited; returning true then lets the traversal check the
    // event call while the flag is set.
    m_insideEmitStatement = true;
    return true;
}

void TypeChecker::endVisit(EmitStatement const& _emit)
{
    FunctionCall const& call = _emit.eventCall();
    auto const* functionType = dynamic_cast<FunctionType const*>(type(call.expression()).get());
    // The call kind is tested too, since conversions and struct constructions also take the form
    // of calls. The callee must then have a function type of the Event kind.
    if (call.annotation().kind != FunctionCallKind::FunctionCall || !functionType ||
        functionType->kind() != FunctionType::Kind::Event)
        m_errorReporter.typeError(call.expression().location(), "Expression has to be an event invocation.");
    // Lowered after an invalid emit as well, because the error above is not fatal; otherwise later
    // statements would be treated as part of this one.
    m_insideEmitStatement = false;
}

void TypeChecker::endVisit(ExpressionStatement const& _statement)
{
    Expression const& expression = _statement.expression();
    // A constant such as 2**256 has no type that can hold it. In a statement of its own nothing
    // converts it, so no conversion error would reveal this.
    if (type(expression)->category() == Type::Category::RationalNumber && !type(expression)->mobileType())
        m_errorReporter.typeError(expression.location(), "Invalid rational number.");

    if (FunctionType const* functionType = calledFunctionType(expression))
    {
        FunctionType::Kind const kind = functionType->kind();
        // Low-level calls signal failure through their return value instead of reverting, so
        // dropping it hides the failure. The same holds for send below, whereas transfer reverts.
        if (kind == FunctionType::Kind::BareCall || kind == FunctionType::Kind::BareCallCode ||
            kind == FunctionType::Kind::BareDelegateCall)
            m_errorReporter.warning(_statement.location(), "Return value of low-level calls not used.");
        else if (kind == FunctionType::Kind::Send)
            m_errorReporter.warning(_statement.location(),
                                    "Failure condition of 'send' ignored. Consider using 'transfer' instead.");
    }
}

// Without a value, the statement must declare one variable of known type. With a value, its
// components are matched to the variables by position, and each matched variable either gets its
// type from its component or has its declared type tested against it.
bool TypeChecker::visit(VariableDeclarationStatement const& _statement)
{
    auto const& variables = _statement.declarations();
    if (!_statement.initialValue())
    {
        // A null entry in the list is an omitted component, so a lone one declares nothing.
        if (variables.size() != 1 || !variables.front())
            m_errorReporter.fatalTypeError(_statement.location(), "Assignment necessary for type detection.");
        VariableDeclaration const& variable = *variables.front();
        if (!variable.annotation().type)
            m_errorReporter.fatalTypeError(_statement.location(), "Assignment necessary for type detection.");
        TypePointer const& variableType = variable.annotation().type;
        // A local storage reference is a pointer to existing state, so leaving it without a target
        // is refused in v0.5.0 mode and draws a warning otherwise.
        if (auto const* reference = dynamic_cast<ReferenceType const*>(variableType.get());
            reference && reference->dataStoredIn(DataLocation::Storage))
        {
            internalAssert(m_currentContract, "");
            std::string message = "Uninitialized storage pointer.";
            // Memory is suggested just when no location was written, as an explicit one shows that
            // storage was meant.
            if (variable.referenceLocation() == VariableDeclaration::Location::Default)
                message += " Did you mean '<type> memory " + variable.name() + "'?";
            if (v050())
                m_errorReporter.declarationError(variable.location(), message);
            else
                m_errorReporter.warning(variable.location(), message);
        }
        else if (variableType->category() == Type::Category::Mapping)
            m_errorReporter.typeError(variable.location(), "Uninitialized mapping. Mappings cannot be created "
                                                           "dynamically, you have to assign them from a state variable.");
        variable.accept(*this);
        return false;
    }

    Expression const& value = *_statement.initialValue();
    // The value is visited before any declared variable, since its type is needed for both the
    // count and the inference.
    value.accept(*this);
    TypePointers valueTypes;
    // A value that is not a tuple is treated as a list of one, so the code below handles both
    // forms alike.
    if (auto const* tuple = dynamic_cast<TupleType const*>(type(value).get()))
        valueTypes = tuple->components();
    else
        valueTypes = {type(value)};
    size_t const valueCount = valueTypes.size();

    auto& assignments = _statement.annotation().assignments;
    // Has one entry for each value, not for each variable; an entry that stays null marks a value
    // that is discarded.
    assignments = std::vector<VariableDeclaration const*>(valueCount, nullptr);

    size_t const variableCount = variables.size();
    bool const firstOmitted = variableCount > 0 && !variables.front();
    bool const lastOmitted = variableCount > 0 && !variables.back();
    if (variableCount == 0 && valueCount > 0)
        m_errorReporter.fatalTypeError(_statement.location(), "Too many components (" + std::to_string(valueCount) +
                                                                  ") in value for variable assignment (0) needed");
    // Outside v0.5.0 mode, an omitted component at one end may absorb the difference in count.
    // With both ends omitted it would be unclear which one absorbs it, so that is refused.
    if (variableCount > 0 && variableCount != valueCount)
    {
        std::string const message = "Different number of components on the left hand side (" + std::to_string(variableCount) +
                                    ") than on the right hand side (" + std::to_string(valueCount) + ").";
        if (v050())
            m_errorReporter.fatalTypeError(_statement.location(), message);
        if (firstOmitted && lastOmitted)
            m_errorReporter.fatalTypeError(_statement.location(),
                                           "Wildcard both at beginning and end of variable declaration list is only "
                                           "allowed if the number of components is equal.");
        m_errorReporter.warning(_statement.location(), message);
    }
    // An omitted end may stand for no value at all: (a, ) has two entries but needs one value.
    size_t minNumValues = variableCount;
    if (firstOmitted || lastOmitted)
        --minNumValues;
    if (valueCount < minNumValues)
        m_errorReporter.fatalTypeError(_statement.location(), "Not enough components (" + std::to_string(valueCount) +
                                                                  ") in value to assign all variables (" +
                                                                  std::to_string(minNumValues) + ").");
    // Surplus values need an omitted end to take them; (a, b) cannot receive three values.
    if (valueCount > variableCount && !firstOmitted && !lastOmitted)
        m_errorReporter.fatalTypeError(_statement.location(), "Too many components (" + std::to_string(valueCount) +
                                                                  ") in value for variable assignment (" +
                                                                  std::to_string(minNumValues) + " needed).");
    // Variables are aligned away from the omitted end. With three values, (a, ) gives a the first
    // value and leaves the other two null, while (, a) fills from the back: variables[1] goes to
    // assignments[2], so a gets the last value.
    bool const fillRight = variableCount > 0 && (lastOmitted || !firstOmitted);
    for (size_t i = 0; i < std::min(variableCount, valueCount); ++i)
        if (fillRight)
            assignments[i] = variables[i].get();
        else
            assignments[valueCount - 1 - i] = variables[variableCount - 1 - i].get();

    for (size_t i = 0; i < assignments.size(); ++i)
    {
        VariableDeclaration const* variable = assignments[i];
        if (!variable)
            continue;
        internalAssert(!variable->value(), "Value has to be tied to statement.");
        TypePointer const& valueType = valueTypes[i];
        // A component without a type must not be matched to a named variable.
        internalAssert(!!valueType, "");
        if (!variable->annotation().type)
        {
            internalAssert(!variable->typeName(), "");
            // The mobile type is one that a variable can have: the constant 5 becomes a uint8,
            // which explains the warning below about inferred ranges. It is null if no such type
            // exists.
            TypePointer inferred = valueType->mobileType();
            variable->annotation().type = inferred;
            if (!inferred && valueType->category() == Type::Category::RationalNumber)
                m_errorReporter.fatalTypeError(value.location(), "Invalid rational " + valueType->toString() +
                                                                     " (absolute value too large or division by zero).");
            auto const* tuple = dynamic_cast<TupleType const*>(inferred.get());
            // A nested tuple is no value a variable can hold, and it may not even have a mobile type (a rational
            // number that fits no type inside it).
            if (!inferred || (tuple && !tuple->components().empty()))
                m_errorReporter.fatalTypeError(value.location(),
                                               "Type " + valueType->toString() + " cannot be held by a variable.");
            // An empty tuple is what a call without return values yields. The error is not fatal,
            // so the declaration is still visited.
            if (tuple && tuple->components().empty())
                m_errorReporter.typeError(variable->location(), "Cannot declare variable with void (empty tuple) type.");
            else if (valueType->category() == Type::Category::RationalNumber)
                m_errorReporter.warning(_statement.location(), "The type of this variable was inferred as " +
                                                                   inferred->toString(true) + rangeOfInferredType(*inferred) +
                                                                   ". This is probably not desired. Use an explicit "
                                                                   "type to silence this warning.");
            // Visited after the annotation has received the inferred type, so that the checks of
            // the declaration can read it.
            variable->accept(*this);
        }
        else
        {
            variable->accept(*this);
            TypePointer const& variableType = variable->annotation().type;
            if (!valueType->isImplicitlyConvertibleTo(*variableType))
            {
                std::string message = "Type " + valueType->toString() + " is not implicitly convertible to expected type " +
                                      variableType->toString() + ".";
                auto const* rational = dynamic_cast<RationalNumberType const*>(valueType.get());
                // Suggests a type just for fractional constants that some fixed-point type can
                // hold: 1.5 assigned to a uint gets the hint, a constant without a mobile type
                // does not.
                if (rational && rational->isFractional() && rational->mobileType())
                    message +=
                        " Try converting to type " + rational->mobileType()->toString() + " or use an explicit conversion.";
                m_errorReporter.typeError(_statement.location(), message);
            }
        }
    }
    return false;
}
