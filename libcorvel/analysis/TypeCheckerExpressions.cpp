/*
 * Works out the types of identifiers, literals, conditionals, assignments, tuples and unary and
 * binary operations, and notes which of them are pure and which can be assigned to. Results are
 * stored in the annotation of each expression, where the enclosing expression reads them, so
 * operands have to be visited first. An assignment asks for an lvalue on its left side, and tuples
 * pass that demand on to their components. After an ordinary error a substitute type is set so
 * that enclosing expressions can still be checked, while the code behind fatalTypeError relies on
 * that call not returning. Overloaded names are resolved through an index that is built once per
 * list of overloads.
 */
#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <optional>
#include <tuple>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Where the warning about identity checksums sends the reader.
std::string const c_identityLiteralDocumentation = "docs/language.md#identity-literals";

// Serves as the type of a tuple assignment, which yields no value, and as the substitute after a
// failed unary operation on a tuple.
std::shared_ptr<TupleType const> emptyTuple()
{
    return std::make_shared<TupleType>();
}

/// A component that names a state mapping (or any other mapping that is not a local pointer) in a tuple target.
bool assignsToMapping(Expression const& _component)
{
    if (auto const* tuple = dynamic_cast<TupleExpression const*>(&_component))
    {
        // Nested tuples are searched too, so m is found in (a, (m, b)). Null components are gaps
        // that receive nothing and are skipped.
        for (auto const& component : tuple->components())
            if (component && assignsToMapping(*component))
                return true;
        return false;
    }
    // Reads the annotation directly, so the component must have been visited before; without a
    // type it does not count as a mapping.
    TypePointer const& componentType = _component.annotation().type;
    if (!componentType || componentType->category() != Type::Category::Mapping)
        return false;
    // A mapping reached by other means than a plain name, such as s.m or m[1], leaves the variable
    // null and counts as a state mapping. A local name is a pointer, and making it point elsewhere
    // is allowed.
    auto const* identifier = dynamic_cast<Identifier const*>(&_component);
    auto const* variable =
        identifier ? dynamic_cast<VariableDeclaration const*>(identifier->annotation().referencedDeclaration) : nullptr;
    return !variable || !variable->isLocalVariable();
}

/// The shape of an array that takes part in overload resolution: its kind, whether its length is dynamic, and its
/// length. An array converts implicitly only to an array of the same kind, and, unless the target is a storage
/// variable itself (which takes any shorter array by copying), only to one of the same dynamic or static length.
using ArrayShape = std::tuple<bool, bool, bool, u256>;

std::optional<ArrayShape> arrayShape(Type const& _type)
{
    auto const* array = dynamic_cast<ArrayType const*>(&_type);
    if (!array)
        return std::nullopt;
    // Dynamic arrays get length 0, and the third entry keeps them apart from static ones: uint[3]
    // gives false, false, false, 3 and uint[] gives false, false, true, 0. The element type is
    // left out, so uint[3] and bool[3] share a shape and canTakeArguments has to tell them apart.
    return ArrayShape{array->isByteArray(), array->isString(), array->isDynamicallySized(),
                      array->isDynamicallySized() ? u256(0) : array->length()};
}

/// The shape a first parameter demands of an array argument, none when it may take arrays of other shapes too.
std::optional<ArrayShape> demandedShape(TypePointers const& _parameters)
{
    if (_parameters.empty())
        return std::nullopt;
    auto const* array = dynamic_cast<ArrayType const*>(_parameters.front().get());
    // A parameter that is no array demands nothing, and neither does a storage array that is not a
    // pointer, because it takes shorter arrays as well. Filing the latter under one length would
    // hide it from valid calls.
    if (!array || (array->location() == DataLocation::Storage && !array->isPointer()))
        return std::nullopt;
    return arrayShape(*array);
}

} // namespace

/// The overloads of one name, sorted by the shape their first parameter demands of an array argument.
struct TypeChecker::OverloadIndex
{
    using Overloads = std::vector<std::pair<Declaration const*, FunctionTypePointer>>;
    /// By number of parameters and demanded shape.
    std::map<std::pair<size_t, ArrayShape>, Overloads> byArrayShape;
    /// Those that demand no shape.
    Overloads others;
};

// Returns the index for a list of overloads, building it on first use. Later lookups of the same
// list skip the work of asking each declaration for its function type.
TypeChecker::OverloadIndex const& TypeChecker::overloadIndex(std::vector<Declaration const*> const& _overloads)
{
    // The key is the list of declaration pointers itself, so identifiers that see the same
    // overloads in the same order share one index.
    auto known = m_overloadIndices.find(_overloads);
    if (known != m_overloadIndices.end())
        return *known->second;
    // Held through a shared pointer, so the index keeps its address when the pointer is moved into
    // the map, and the returned reference does not depend on where the map keeps its entries.
    auto built = std::make_shared<OverloadIndex>();
    OverloadIndex& index = *built;
    for (Declaration const* declaration : _overloads)
    {
        // A public state variable shares its name with functions but cannot be called internally.
        FunctionTypePointer functionType = declaration->functionType(true);
        if (!functionType)
            continue;
        TypePointers const parameters = functionType->parameterTypes();
        // The parameter list of a function that takes arbitrary parameters says nothing about
        // which arguments fit. Such functions and bound ones go to the others, which are tried for
        // each call.
        std::optional<ArrayShape> shape =
            functionType->takesArbitraryParameters() || functionType->bound() ? std::nullopt : demandedShape(parameters);
        // The number of parameters is part of the key: f(uint[3]) is filed under 1 and f(uint[3],
        // uint) under 2, although both demand the same shape.
        if (shape)
            index.byArrayShape[{parameters.size(), *shape}].emplace_back(declaration, functionType);
        else
            index.others.emplace_back(declaration, functionType);
    }
    return *m_overloadIndices.emplace(_overloads, std::move(built)).first->second;
}

// Settles which declaration a name refers to, unless that is known already, and copies the type
// and properties of that declaration to the annotation.
bool TypeChecker::visit(Identifier const& _identifier)
{
    IdentifierAnnotation& annotation = _identifier.annotation();
    if (!annotation.referencedDeclaration)
    {
        auto const& overloads = annotation.overloadedDeclarations;
        // Without argument types the name is not being called, so just variables can be meant.
        // Functions of the same name are ignored, and exactly one variable has to remain.
        if (!annotation.argumentTypes)
        {
            std::vector<Declaration const*> candidates;
            for (Declaration const* declaration : overloads)
                if (dynamic_cast<VariableDeclaration const*>(declaration))
                    candidates.push_back(declaration);
            if (candidates.empty())
                m_errorReporter.fatalTypeError(_identifier.location(), "No matching declaration found after variable lookup.");
            if (candidates.size() > 1)
                m_errorReporter.fatalTypeError(_identifier.location(), "No unique declaration found after variable lookup.");
            annotation.referencedDeclaration = candidates.front();
        }
        else if (overloads.empty())
            m_errorReporter.fatalTypeError(_identifier.location(), "No candidates for overload resolution found.");
        else if (overloads.size() == 1)
            annotation.referencedDeclaration = overloads.front();
        else
        {
            // Only the overloads that may take the arguments are tried: with an array first, those whose first
            // parameter demands its shape and those that demand none. At most one may take them, so the order in
            // which they are tried does not matter.
            TypePointers const& arguments = *annotation.argumentTypes;
            OverloadIndex const& index = overloadIndex(overloads);
            std::vector<Declaration const*> candidates;
            // The index merely narrows the choice; canTakeArguments makes the decision for each
            // overload that is tried.
            auto const tryAll = [&](OverloadIndex::Overloads const& _overloads)
            {
                for (auto const& [declaration, functionType] : _overloads)
                    if (functionType->canTakeArguments(arguments))
                        candidates.push_back(declaration);
            };
            // These demand no shape, so no argument can rule them out in advance.
            tryAll(index.others);
            // The argument list may be empty, and its first entry may be null for an argument
            // without a type. Both mean that there is no shape to search by.
            std::optional<ArrayShape> const shape =
                arguments.empty() || !arguments.front() ? std::nullopt : arrayShape(*arguments.front());
            if (shape)
            {
                // For f(x) with x of type uint[3] this looks up 1 argument with static length 3
                // and leaves out overloads for uint[2] or uint[]. If there is no such group, the
                // others are the only candidates. With no array as first argument nothing can be
                // left out, so the branch below tries all groups.
                if (auto sameShape = index.byArrayShape.find({arguments.size(), *shape}); sameShape != index.byArrayShape.end())
                    tryAll(sameShape->second);
            }
            else
                for (auto const& [key, shaped] : index.byArrayShape)
                    tryAll(shaped);
            // The call has to fit exactly one overload. None and several are both fatal, since the
            // name would have no declaration to take its type from.
            if (candidates.empty())
                m_errorReporter.fatalTypeError(_identifier.location(),
                                               "No matching declaration found after argument-dependent lookup.");
            if (candidates.size() > 1)
                m_errorReporter.fatalTypeError(_identifier.location(),
                                               "No unique declaration found after argument-dependent lookup.");
            annotation.referencedDeclaration = candidates.front();
        }
    }
    Declaration const* declaration = annotation.referencedDeclaration;
    internalAssert(declaration, "Referenced declaration is null after overload resolution.");
    annotation.isLValue = declaration->isLValue();
    annotation.type = declaration->type();
    // Happens when a declaration is used before its own type has been worked out. The checks below
    // read the type, so the error is fatal.
    if (!annotation.type)
        m_errorReporter.fatalTypeError(_identifier.location(), "Declaration referenced before type could be determined.");
    // Constants are pure and can be used in other constant expressions; other variables are
    // neither. For built-in functions it is the name that is pure here, which says nothing about a
    // call.
    if (auto const* variable = dynamic_cast<VariableDeclaration const*>(declaration))
        annotation.isPure = annotation.isConstant = variable->isConstant();
    else if (dynamic_cast<MagicVariableDeclaration const*>(declaration) &&
             annotation.type->category() == Type::Category::Function)
        annotation.isPure = true;
    return false;
}

void TypeChecker::endVisit(Literal const& _literal)
{
    ExpressionAnnotation& annotation = _literal.annotation();
    // A valid checksum settles the type as identity. Otherwise there is a warning and the type
    // stays empty, so that the literal is treated as an ordinary number further down.
    if (_literal.looksLikeIdentity())
    {
        if (_literal.passesIdentityChecksum())
            annotation.type = TypeProvider::identity();
        else
        {
            // May be empty, in which case the sentence with the corrected spelling is left out of
            // the warning.
            std::string const checksummed = _literal.getChecksummedIdentity();
            m_errorReporter.warning(
                _literal.location(),
                "This looks like an identity but has an invalid checksum. If this is not used as an "
                "identity, please prepend '00'. " +
                    (checksummed.empty() ? std::string() : "Correct checksummed identity: '" + checksummed + "'. ") +
                    "For more information please see " + c_identityLiteralDocumentation);
        }
    }
    if (_literal.isHexNumber() && _literal.subDenomination() != Literal::SubDenomination::None)
    {
        // Fatal from v050 on. In the older mode the literal is accepted with a warning and gets
        // its type below.
        if (v050())
            m_errorReporter.fatalTypeError(_literal.location(),
                                           "Hexadecimal numbers cannot be used with unit denominations. You can use an "
                                           "expression of the form \"0x1234 * 1 day\" instead.");
        m_errorReporter.warning(_literal.location(), "Hexadecimal numbers with unit denominations are deprecated. You can use "
                                                     "an expression of the form \"0x1234 * 1 day\" instead.");
    }
    if (_literal.subDenomination() == Literal::SubDenomination::Year)
    {
        std::string const message = "Using \"years\" as a unit denomination is deprecated.";
        if (v050())
            m_errorReporter.typeError(_literal.location(), message);
        else
            m_errorReporter.warning(_literal.location(), message);
    }
    // Skipped for a literal that was recognised as an identity, whose type would otherwise be
    // replaced by that of a number.
    if (!annotation.type)
        annotation.type = Type::forLiteral(_literal);
    if (!annotation.type)
        m_errorReporter.fatalTypeError(_literal.location(), "Invalid literal value.");
    annotation.isPure = true;
}

void TypeChecker::endVisit(ElementaryTypeNameExpression const& _expr)
{
    // A type name used as an expression, as uint in uint(x), has a type of its own that wraps the
    // named type. This keeps the type uint apart from a value of type uint.
    _expr.annotation().type = std::make_shared<TypeType>(Type::fromElementaryTypeName(_expr.typeName()));
    _expr.annotation().isPure = true;
}

bool TypeChecker::visit(Conditional const& _conditional)
{
    expectType(_conditional.condition(), *TypeProvider::boolType());
    _conditional.trueExpression().accept(*this);
    _conditional.falseExpression().accept(*this);

    // The result is chosen at run time, so a literal cannot keep its literal type and both
    // branches are compared by their mobile types. Null means that there is none, for instance for
    // a number that no type can hold, and commonType could not go on with it.
    TypePointer trueType = type(_conditional.trueExpression())->mobileType();
    if (!trueType)
        m_errorReporter.fatalTypeError(_conditional.trueExpression().location(), "Invalid mobile type.");
    TypePointer falseType = type(_conditional.falseExpression())->mobileType();
    if (!falseType)
        m_errorReporter.fatalTypeError(_conditional.falseExpression().location(), "Invalid mobile type.");

    TypePointer commonType = Type::commonType(trueType, falseType);
    if (!commonType)
    {
        m_errorReporter.typeError(_conditional.location(), "True expression's type " + trueType->toString() +
                                                               " doesn't match false expression's type " + falseType->toString() +
                                                               ".");
        // With the type of the true branch as substitute, the enclosing expression still gets a
        // type and can be checked.
        commonType = trueType;
    }
    _conditional.annotation().type = commonType;
    // The condition counts as well, since it decides which branch supplies the value.
    _conditional.annotation().isPure = _conditional.condition().annotation().isPure &&
                                       _conditional.trueExpression().annotation().isPure &&
                                       _conditional.falseExpression().annotation().isPure;
    if (_conditional.annotation().lValueRequested)
        m_errorReporter.typeError(_conditional.location(), "Conditional expression as left value is not supported yet.");
    return false;
}

// Treats four cases: tuples, mappings, plain assignment and compound assignment. Each of them
// visits the right side in its own way, so a new case must do so too.
bool TypeChecker::visit(Assignment const& _assignment)
{
    bool const v050Mode = v050();
    // Has to come first, because it visits the left side and the next line reads the type found
    // there.
    requireLValue(_assignment.leftHandSide());
    TypePointer const& leftType = type(_assignment.leftHandSide());
    _assignment.annotation().type = leftType;
    Token::Value const op = _assignment.assignmentOperator();

    if (auto const* tuple = dynamic_cast<TupleType const*>(leftType.get()))
    {
        if (op != Token::Assign)
            m_errorReporter.typeError(_assignment.location(), "Compound assignment is not allowed for tuple types.");
        // Replaces the type set above, so that the result of a tuple assignment cannot be used as
        // a value in a larger expression.
        _assignment.annotation().type = emptyTuple();
        if (assignsToMapping(_assignment.leftHandSide()))
            m_errorReporter.typeError(_assignment.location(), "Mappings cannot be assigned to.");
        expectType(_assignment.rightHandSide(), *leftType);
        // The right side is a single value if expectType has reported a mismatch, and then there
        // are no components to compare. Otherwise differing counts, such as 2 on the left and 3 on
        // the right, are an error from v050 on and a warning before.
        if (auto const* rightTuple = dynamic_cast<TupleType const*>(type(_assignment.rightHandSide()).get()))
        {
            checkDoubleStorageAssignment(_assignment);
            if (rightTuple->components().size() != tuple->components().size())
            {
                std::string const message = "Different number of components on the left hand side (" +
                                            std::to_string(tuple->components().size()) + ") than on the right hand side (" +
                                            std::to_string(rightTuple->components().size()) + ").";
                if (v050Mode)
                    m_errorReporter.typeError(_assignment.location(), message);
                else
                    m_errorReporter.warning(_assignment.location(), message);
            }
        }
    }
    else if (leftType->category() == Type::Category::Mapping)
    {
        m_errorReporter.typeError(_assignment.location(), "Mappings cannot be assigned to.");
        // The right side is visited even though the assignment is refused, so its own errors are
        // reported and its annotations are filled in.
        _assignment.rightHandSide().accept(*this);
    }
    else if (op == Token::Assign)
        expectType(_assignment.rightHandSide(), *leftType);
    else
    {
        // The right side is visited without an expected type, since it need not convert to the
        // left one. What matters is the result of the operation.
        _assignment.rightHandSide().accept(*this);
        TypePointer const& rightType = type(_assignment.rightHandSide());
        TypePointer result = leftType->binaryOperatorResult(Token::AssignmentToBinaryOp(op), rightType);
        // The statement a += b is checked as a + b, whose result must have exactly the type of a.
        // If a uint8 and a uint256 give a uint256, the result no longer fits a and the assignment
        // is refused. The null test comes first because the comparison dereferences the result.
        if (!result || *result != *leftType)
            m_errorReporter.typeError(_assignment.location(), "Operator " + std::string(Token::toString(op)) +
                                                                  " not compatible with types " + leftType->toString() + " and " +
                                                                  rightType->toString());
    }
    _assignment.annotation().isPure = false;
    _assignment.annotation().isLValue = false;
    return false;
}

bool TypeChecker::visit(TupleExpression const& _tuple)
{
    auto const& components = _tuple.components();
    TypePointers types;
    // As a target, each component must itself be an lvalue. Gaps are allowed at all positions and
    // kept as null types, so that the remaining components still line up with the right side.
    if (_tuple.annotation().lValueRequested)
    {
        if (_tuple.isInlineArray())
            m_errorReporter.fatalTypeError(_tuple.location(), "Inline array type cannot be declared as LValue.");
        for (auto const& component : components)
            if (component)
            {
                requireLValue(*component);
                types.push_back(type(*component));
            }
            else
                types.push_back(TypePointer());
        // Parentheses around one component change nothing, so (x) = 1 is checked like x = 1.
        _tuple.annotation().type = types.size() == 1 ? types.front() : std::make_shared<TupleType>(types);
        _tuple.annotation().isLValue = true;
        return false;
    }

    bool const v050Mode = v050();
    // Holds until a component proves impure. Gaps do not affect it.
    bool isPure = true;
    TypePointer inlineArrayType;
    for (size_t i = 0; i < components.size(); ++i)
    {
        if (!components[i])
        {
            // The one gap allowed in a value is the second place of a pair: (x,) passes, while
            // (,x) and (x,,y) are refused.
            if (!(i == 1 && components.size() == 2))
                m_errorReporter.fatalTypeError(_tuple.location(), "Tuple component cannot be empty.");
            types.push_back(TypePointer());
            continue;
        }
        Expression const& component = *components[i];
        component.accept(*this);
        TypePointer const& componentType = type(component);
        types.push_back(componentType);

        auto const* componentTuple = dynamic_cast<TupleType const*>(componentType.get());
        // Such a component has no value, for instance because it is itself a tuple assignment.
        // That is fatal in an array and from v050 on, and a warning in older tuples.
        if (componentTuple && componentTuple->components().empty())
        {
            if (_tuple.isInlineArray())
                m_errorReporter.fatalTypeError(component.location(), "Array component cannot be empty.");
            if (v050Mode)
                m_errorReporter.fatalTypeError(component.location(), "Tuple component cannot be empty.");
            m_errorReporter.warning(component.location(), "Tuple component cannot be empty.");
        }
        // A lone number in parentheses may keep its exact value, as a larger constant expression
        // can still bring it into range. Among several components it needs a type of its own.
        if (componentType->category() == Type::Category::RationalNumber && components.size() > 1 && !componentType->mobileType())
            m_errorReporter.fatalTypeError(component.location(), "Invalid rational number.");
        if (_tuple.isInlineArray())
        {
            // Once the elements have no common type this test is skipped, and the error after the
            // loop is the one reported.
            if ((i == 0 || inlineArrayType) && !componentType->mobileType())
                m_errorReporter.fatalTypeError(component.location(), "Invalid mobile type.");
            // The first element supplies the starting type and each later one may widen it. For
            // [1, 300] the start is the mobile type of 1, which is then combined with the type of
            // 300. When commonType gives null the value stays null, as neither branch runs again.
            if (i == 0)
                inlineArrayType = componentType->mobileType();
            else if (inlineArrayType)
                inlineArrayType = Type::commonType(inlineArrayType, componentType);
        }
        if (!component.annotation().isPure)
            isPure = false;
    }
    _tuple.annotation().isPure = isPure;

    if (_tuple.isInlineArray())
    {
        if (!inlineArrayType)
            m_errorReporter.fatalTypeError(_tuple.location(), "Unable to deduce common type for array elements.");
        // The elements are copied into memory one by one.
        if (!inlineArrayType->canBeStored() || !inlineArrayType->canLiveOutsideStorage())
            m_errorReporter.fatalTypeError(_tuple.location(), "Type cannot live outside storage.");
        // The length is the number of elements, so three elements give a static memory array of
        // length 3.
        _tuple.annotation().type = std::make_shared<ArrayType>(DataLocation::Memory, inlineArrayType, u256(components.size()));
    }
    else if (components.size() == 1)
        _tuple.annotation().type = types.front();
    else
    {
        // Drops the trailing gap, so (x,) becomes a tuple with one component, while (x) in the
        // branch above has the type of x itself.
        if (components.size() == 2 && !components[1])
            types.pop_back();
        _tuple.annotation().type = std::make_shared<TupleType>(types);
    }
    return false;
}

bool TypeChecker::visit(UnaryOperation const& _operation)
{
    Token::Value const op = _operation.getOperator();
    bool const modifying = op == Token::Inc || op == Token::Dec || op == Token::Delete;
    // Increment, decrement and delete write to their operand, which must therefore be an lvalue.
    // The other operators just read it, so a plain visit is enough. Either way the operand has a
    // type afterwards.
    if (modifying)
        requireLValue(_operation.subExpression());
    else
        _operation.subExpression().accept(*this);
    TypePointer const& operandType = type(_operation.subExpression());
    TypePointer result = operandType->unaryOperatorResult(op);
    if (!result)
    {
        m_errorReporter.typeError(_operation.location(), "Unary operator " + std::string(Token::toString(op)) +
                                                             " cannot be applied to type " + operandType->toString());
        // A tuple with gaps must not reach the declarations that take its components.
        result = operandType->category() == Type::Category::Tuple ? emptyTuple() : operandType;
    }
    _operation.annotation().type = result;
    // Writing to the operand is a side effect, so these three operators are not pure whatever the
    // operand is.
    _operation.annotation().isPure = !modifying && _operation.subExpression().annotation().isPure;
    return false;
}

// Runs after both operands have been visited, so their types and purity can be read here.
void TypeChecker::endVisit(BinaryOperation const& _operation)
{
    TypePointer const& leftType = type(_operation.leftExpression());
    TypePointer const& rightType = type(_operation.rightExpression());
    Token::Value const op = _operation.getOperator();
    TypePointer commonType = leftType->binaryOperatorResult(op, rightType);
    if (!commonType)
    {
        m_errorReporter.typeError(_operation.location(), "Operator " + std::string(Token::toString(op)) +
                                                             " not compatible with types " + leftType->toString() + " and " +
                                                             rightType->toString());
        // The left type stands in after the error. For a literal on the left it is neither an
        // integer nor a fixed point type, so the overflow warning at the end is not added to the
        // error.
        commonType = leftType;
    }
    auto& annotation = _operation.annotation();
    // The type in which the operation is carried out is kept apart from the type of its result.
    // Comparing two uint16 values gives uint16 here and bool in the next line.
    annotation.commonType = commonType;
    annotation.type = Token::isCompareOp(op) ? TypePointer(TypeProvider::boolType()) : commonType;
    annotation.isPure = _operation.leftExpression().annotation().isPure && _operation.rightExpression().annotation().isPure;

    // In 2 ** x or 1 << x the literal has no declared width, so the type of the result may
    // surprise the reader. If both sides are literals, or the left one has a declared type, there
    // is no warning.
    if ((op == Token::Exp || op == Token::SHL) && leftType->category() == Type::Category::RationalNumber &&
        rightType->category() != Type::Category::RationalNumber)
    {
        auto const* integer = dynamic_cast<IntegerType const*>(commonType.get());
        auto const* fixedPoint = dynamic_cast<FixedPointType const*>(commonType.get());
        // The casts give null for other kinds of types. Results narrower than 256 bits do not
        // warn.
        if ((integer && integer->numBits() == 256) || (fixedPoint && fixedPoint->numBits() == 256))
            m_errorReporter.warning(_operation.location(), "Result of " +
                                                               std::string(op == Token::Exp ? "exponentiation" : "shift") +
                                                               " has type " + commonType->toString() +
                                                               " and thus might overflow. Silence this warning by "
                                                               "converting the literal to the expected type.");
    }
}
