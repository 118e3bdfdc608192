/*
 * Checks the types used in declarations: structs, enums, functions, modifier invocations,
 * variables, events, function type names and the names that inline assembly refers to. Findings go
 * to m_errorReporter and checking goes on after ordinary errors, so one pass can report several;
 * fatalTypeError is kept for public parameters whose type has no external form. Struct members and
 * function parameters both pass through visit(VariableDeclaration), which holds the checks common
 * to variables, whereas event parameters are checked in the event's own visit. Visits that walk
 * their children by hand return false so that the children are not entered a second time.
 */
#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmData.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <limits>

using namespace dev;
using namespace dev::corvel;

namespace
{

// Returned by identifierResolver for a name it refuses or does not know. Success returns 1, so the
// largest uint64_t cannot be mistaken for a size.
uint64_t constexpr c_unresolved = std::numeric_limits<uint64_t>::max();
/// Some fixed-size array or struct inside a value of the type is too large for the encoding.
bool containsTooLargeArray(Type const& _type, std::set<StructDefinition const*>& _seen)
{
    if (auto const* array = dynamic_cast<ArrayType const*>(&_type))
    {
        // The array itself is tested before its elements, so an outer array that is too large ends
        // the search at once.
        if (!array->validForCalldata())
            return true;
        // The elements of a byte array are single bytes and need no look. Otherwise the search
        // goes inwards: S[3][2] leads to S[3] and then to S, with the same _seen set all the way.
        return !array->isByteArray() && containsTooLargeArray(*array->baseType(), _seen);
    }
    if (auto const* structType = dynamic_cast<StructType const*>(&_type))
    {
        // A definition already in the set is either still being walked further up or was walked
        // without a find, because a find returns true through all levels and ends the search.
        // False is right in both cases, and it stops the endless recursion of a struct that holds
        // an array of itself.
        if (!_seen.insert(&structType->structDefinition()).second)
            return false;
        // Members that each fit can still add up to more than the encoding can hold.
        if (!structType->recursive() && structType->unlimitedCalldataEncodedSize(true) > std::numeric_limits<unsigned>::max())
            return true;
        // The members of a recursive struct are still walked one by one, although its total size
        // is not computed above. Members without a type yet, and those that cannot live outside
        // storage, are passed over.
        for (auto const& member : structType->structDefinition().members())
            if (TypePointer const& memberType = member->annotation().type)
                if (memberType->canLiveOutsideStorage() && containsTooLargeArray(*memberType, _seen))
                    return true;
    }
    return false;
}

/// Internal function types have no external name, also where a library takes them by storage reference. A struct is
/// named by its own name there, so its members do not matter.
bool containsInternalFunctionType(Type const& _type)
{
    // The answer depends on the kind of the function type alone; its parameters are not searched.
    if (auto const* function = dynamic_cast<FunctionType const*>(&_type))
        return function->kind() == FunctionType::Kind::Internal;
    if (auto const* array = dynamic_cast<ArrayType const*>(&_type))
        return containsInternalFunctionType(*array->baseType());
    // Just the value side of a mapping is followed. For a mapping to an array of internal
    // functions the steps are mapping, array, function, and the result is true.
    if (auto const* mapping = dynamic_cast<MappingType const*>(&_type))
        return containsInternalFunctionType(*mapping->valueType());
    return false;
}

/// A struct, or an array whose elements are structs, at any depth of nesting.
bool holdsStruct(Type const& _type)
{
    Type const* current = &_type;
    // Peels off one array level per round: S[2][] becomes S[2] and then S, whose category decides.
    // A type that is no array skips the loop and is judged as it is.
    while (auto const* array = dynamic_cast<ArrayType const*>(current))
        current = array->baseType().get();
    return current->category() == Type::Category::Struct;
}

bool isLibraryFunction(FunctionDefinition const& _function)
{
    // The cast gives null when the scope is not a contract, and the function then does not count
    // as a library function.
    auto const* contract = dynamic_cast<ContractDefinition const*>(_function.scope());
    return contract && contract->isLibrary();
}

/// Walks a type name and hands every function type name in it, nested ones included, to the callback.
class FunctionTypeNameCollector : private ASTConstVisitor
{
public:
    explicit FunctionTypeNameCollector(std::function<void(FunctionTypeName const&)> _onFunctionType)
        : m_onFunctionType(std::move(_onFunctionType))
    {
    }
    // The sole way in, as the visitor base is inherited privately. The callback runs before this
    // returns, so it may capture the caller's locals by reference.
    void collect(TypeName const& _typeName) { _typeName.accept(*this); }

private:
    // Called after the children of the type name, so a function type nested in the parameters of
    // another reaches the callback before the outer one.
    void endVisit(FunctionTypeName const& _typeName) override { m_onFunctionType(_typeName); }
    // Array lengths are expressions; they hold no type names.
    bool visit(ArrayTypeName const& _typeName) override
    {
        // Returning false below keeps the walk away from the array length, but also from the base
        // type, which therefore has to be visited by hand. Without this line the function types
        // inside an array would be missed.
        _typeName.baseType().accept(*this);
        return false;
    }

    std::function<void(FunctionTypeName const&)> m_onFunctionType;
};

} // namespace

bool TypeChecker::tooLargeForEncoding(Type const& _type)
{
    // A type with data in neither memory nor call data is not encoded from there, so a huge array
    // in storage passes.
    if (!_type.dataStoredIn(DataLocation::Memory) && !_type.dataStoredIn(DataLocation::CallData))
        return false;
    // The set must be new for each call. After a find the definitions on the path stay in it, and
    // a reused set would answer false for them the next time.
    std::set<StructDefinition const*> seen;
    return containsTooLargeArray(_type, seen);
}

bool TypeChecker::visit(StructDefinition const& _struct)
{
    if (m_currentContract->contractKind() == ContractDefinition::ContractKind::Interface)
        m_errorReporter.typeError(_struct.location(), "Structs cannot be defined in interfaces.");
    // Reports each offending member, then goes on to the general checks for variables in the walk
    // below.
    for (auto const& member : _struct.members())
        if (!type(*member)->canBeStored())
            m_errorReporter.typeError(member->location(), "Type cannot be used in struct.");
    ASTNode::listAccept(_struct.members(), *this);
    return false;
}

bool TypeChecker::visit(EnumDefinition const& _enum)
{
    if (m_currentContract->contractKind() == ContractDefinition::ContractKind::Interface)
        m_errorReporter.typeError(_enum.location(), "Enumerable cannot be declared in interfaces.");
    return false;
}

// The order is payability, parameters, modifiers, rules of the contract kind and then the body.
// The children are visited by hand along the way, hence the false at the end.
bool TypeChecker::visit(FunctionDefinition const& _function)
{
    bool const isLibrary = isLibraryFunction(_function);
    if (_function.isPayable())
    {
        if (isLibrary)
            m_errorReporter.typeError(_function.location(), "Library functions cannot be payable.");
        // Independent of the library test above, so a payable internal library function gets both
        // errors. Constructors and the fallback function are exempt because they may receive value
        // without being part of the external interface.
        if (!_function.isConstructor() && !_function.isFallback() && !_function.isPartOfExternalInterface())
            m_errorReporter.typeError(_function.location(), "Internal functions cannot be payable.");
    }

    bool const isPublic = _function.isPublic();
    // Shared by parameters and return parameters, since both cross the same boundary when the
    // function is called from outside.
    auto const checkParameter = [&](VariableDeclaration const& _variable)
    {
        TypePointer const& variableType = type(_variable);
        if (!variableType->canLiveOutsideStorage())
            m_errorReporter.typeError(_variable.location(), "Type is required to live outside storage.");
        if (isPublic)
        {
            // For a library, interfaceType(true) alone does not rule out internal function types
            // behind a storage reference, so these are searched for separately. The error is
            // fatal, so the encoder checks below see just types that have an external form.
            if (!variableType->interfaceType(isLibrary) || (isLibrary && containsInternalFunctionType(*variableType)))
                m_errorReporter.fatalTypeError(_variable.location(),
                                               "Internal or recursive type is not allowed for public or external functions.");
            // The two checks form one chain, so a struct that the old encoder cannot handle is
            // reported for that reason and not for its data location as well.
            if (!newEncoderEnabled(_function) && !typeSupportedByOldABIEncoder(*variableType))
                m_errorReporter.typeError(_variable.location(), c_newEncoderOnly);
            // The generated code can neither read the members of a struct that stays in call data nor copy one to
            // memory; a declaration without body only describes the interface.
            else if (_function.isImplemented() && variableType->dataStoredIn(DataLocation::CallData) &&
                     holdsStruct(*variableType))
                m_errorReporter.typeError(_variable.location(), "Structs in call data are not supported yet. Declare the "
                                                                "function public to receive the value in memory.");
        }
        // Leads to visit(VariableDeclaration), which checks function type names, size and data
        // location, also for functions that are not public.
        _variable.accept(*this);
    };
    for (auto const& parameter : _function.parameters())
        checkParameter(*parameter);
    for (auto const& parameter : _function.returnParameters())
        checkParameter(*parameter);

    std::set<Declaration const*> invoked;
    // Passed for functions that are not constructors. With no bases to match, visitManually
    // refuses a base contract named in their modifier list.
    std::vector<ContractDefinition const*> noBases;
    for (auto const& invocation : _function.modifiers())
    {
        // Must come before dereference, because it visits the name expression and so settles which
        // declaration the name refers to.
        visitManually(*invocation, _function.isConstructor() ? m_currentContract->annotation().linearizedBaseContracts : noBases);
        Declaration const& declaration = dereference(*invocation->name());
        // Repeating a modifier is allowed, repeating a base constructor is not. With A(1) A(2) the
        // second insert fails and A is a contract, which gives the error; a modifier listed twice
        // fails the insert too, but the cast gives null.
        if (!invoked.insert(&declaration).second && dynamic_cast<ContractDefinition const*>(&declaration))
            m_errorReporter.declarationError(invocation->location(), "Base constructor already provided.");
    }

    if (m_currentContract->contractKind() == ContractDefinition::ContractKind::Interface)
    {
        if (_function.isImplemented())
            m_errorReporter.typeError(_function.location(), "Functions in interfaces cannot have an implementation.");
        // From v050 on, anything but external is an error. Before that, internal and private are
        // errors, public gives a warning and external passes in silence.
        if (v050())
        {
            if (_function.visibility() != Declaration::Visibility::External)
                m_errorReporter.typeError(_function.location(), "Functions in interfaces must be declared external.");
        }
        else if (_function.visibility() < Declaration::Visibility::Public)
            m_errorReporter.typeError(_function.location(), "Functions in interfaces cannot be internal or private.");
        else if (_function.visibility() == Declaration::Visibility::Public)
            m_errorReporter.warning(_function.location(), "Functions in interfaces should be declared external.");
        if (_function.isConstructor())
            m_errorReporter.typeError(_function.location(), "Constructor cannot be defined in interfaces.");
    }
    else if (m_currentContract->isLibrary() && _function.isConstructor())
        m_errorReporter.typeError(_function.location(), "Constructor cannot be defined in libraries.");

    // The body comes last, after the checks on the parameters and modifiers. A missing body is an
    // error for constructors and for library functions below public visibility; other functions
    // may be left without one here.
    if (_function.isImplemented())
        _function.body().accept(*this);
    else if (_function.isConstructor())
        m_errorReporter.typeError(_function.location(), "Constructor must be implemented if declared.");
    else if (isLibrary && _function.visibility() < Declaration::Visibility::Public)
        m_errorReporter.typeError(_function.location(), "Internal library function must be implemented if declared.");
    return false;
}

// Checks one entry of a function's modifier list, which names either a modifier or, for
// constructors, a base contract given its arguments. _bases holds the contracts accepted in the
// second role.
void TypeChecker::visitManually(ModifierInvocation const& _modifier, std::vector<ContractDefinition const*> const& _bases)
{
    // Stands for a missing argument list, so that a name without parentheses counts as zero
    // arguments. It is a named local because the reference below may be bound to it until the
    // function ends.
    std::vector<ASTPointer<Expression>> const noArguments;
    auto const& arguments = _modifier.arguments() ? *_modifier.arguments() : noArguments;
    // Arguments are visited even if the name turns out to be wrong, so that errors inside them are
    // reported as well. The comparison at the end reads the types set here.
    for (auto const& argument : arguments)
        argument->accept(*this);
    _modifier.name()->accept(*this);

    Declaration const* declaration = _modifier.name()->annotation().referencedDeclaration;
    std::vector<ASTPointer<VariableDeclaration>> const noParameters;
    // Null means that the name fits neither role. A base without a constructor points to
    // noParameters instead, so Base(1) on it is reported as 1 argument given but 0 expected, not
    // as an unknown name.
    std::vector<ASTPointer<VariableDeclaration>> const* parameters = nullptr;
    if (auto const* modifierDefinition = dynamic_cast<ModifierDefinition const*>(declaration))
        parameters = &modifierDefinition->parameters();
    else if (auto const* base = dynamic_cast<ContractDefinition const*>(declaration))
        if (std::find(_bases.begin(), _bases.end(), base) != _bases.end())
            parameters = base->constructor() ? &base->constructor()->parameters() : &noParameters;
    // A name without a declaration ends here too, since dynamic_cast on null gives null.
    if (!parameters)
    {
        m_errorReporter.typeError(_modifier.location(), "Referenced declaration is neither modifier nor base class.");
        return;
    }
    // Has to return on a mismatch, because the loop below uses the argument index for the
    // parameters as well.
    if (parameters->size() != arguments.size())
    {
        m_errorReporter.typeError(_modifier.location(),
                                  "Wrong argument count for modifier invocation: " + std::to_string(arguments.size()) +
                                      " arguments given but expected " + std::to_string(parameters->size()) + ".");
        return;
    }
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        TypePointer const& argumentType = type(*arguments[i]);
        TypePointer const& parameterType = type(*(*parameters)[i]);
        if (!argumentType->isImplicitlyConvertibleTo(*parameterType))
            m_errorReporter.typeError(arguments[i]->location(),
                                      "Invalid type for argument in modifier invocation. Invalid implicit conversion from " +
                                          argumentType->toString() + " to " + parameterType->toString() + " requested.");
    }
}

// Common checks for state variables, locals, parameters and struct members. The type must be known
// beforehand; the value, if there is one, is visited here through expectType.
bool TypeChecker::visit(VariableDeclaration const& _variable)
{
    // There is no type name when the variable is declared with var, so there is nothing to search.
    if (_variable.typeName())
        checkExternalFunctionTypeNames(*_variable.typeName());
    // Parameters are exempt because the functions of an interface have to declare them.
    if (m_currentContract->contractKind() == ContractDefinition::ContractKind::Interface && !_variable.isCallableParameter())
        m_errorReporter.typeError(_variable.location(), "Variables cannot be declared in interfaces.");

    internalAssert(!!_variable.annotation().type, "Failed to infer variable type.");
    TypePointer const& variableType = _variable.annotation().type;
    if (_variable.value())
    {
        // Also visits the value, which sets the isPure flag that the check for constants reads
        // further down.
        expectType(*_variable.value(), *variableType);
        // A state mapping is a place of its own; a copy of another one has no meaning.
        if (_variable.isStateVariable() && variableType->category() == Type::Category::Mapping)
            m_errorReporter.typeError(_variable.location(), "Mappings cannot be assigned to.");
    }
    if (_variable.isConstant())
    {
        if (!_variable.isStateVariable())
            m_errorReporter.typeError(_variable.location(), "Illegal use of \"constant\" specifier.");
        auto const* array = dynamic_cast<ArrayType const*>(variableType.get());
        // Constants may be value types or byte arrays. A constant of type uint[3] is an array but
        // no byte array and is refused.
        if (!variableType->isValueType() && !(array && array->isByteArray()))
            m_errorReporter.typeError(_variable.location(), "Constants of non-value type not yet implemented.");
        // The test for a missing value comes first because the purity test in the next branch
        // dereferences it.
        if (!_variable.value())
            m_errorReporter.typeError(_variable.location(), "Uninitialized \"constant\" variable.");
        else if (!_variable.value()->annotation().isPure)
        {
            if (v050())
                m_errorReporter.typeError(_variable.value()->location(),
                                          "Initial value for constant variable has to be compile-time constant.");
            else
                m_errorReporter.warning(_variable.value()->location(),
                                        "Initial value for constant variable has to be compile-time constant. This will "
                                        "fail to compile with the next breaking version change.");
        }
    }
    if (!_variable.isStateVariable())
    {
        // Concerns locals and parameters in memory or call data. Storage pointers do not match and
        // may refer to types that exist in storage alone.
        if ((variableType->dataStoredIn(DataLocation::Memory) || variableType->dataStoredIn(DataLocation::CallData)) &&
            !variableType->canLiveOutsideStorage())
            m_errorReporter.typeError(_variable.location(), "Type " + variableType->toString() + " is only valid in storage.");
    }
    else if (_variable.visibility() >= Declaration::Visibility::Public)
    {
        // Asks for the getter as seen from outside, hence false. If there is none, or it has no
        // external form, the variable cannot be public.
        FunctionTypePointer accessor = _variable.functionType(false);
        if (!accessor || !accessor->interfaceFunctionType())
            m_errorReporter.typeError(_variable.location(),
                                      "Internal or recursive type is not allowed for public state variables.");
        else if (!newEncoderEnabled(_variable))
        {
            // The getter's inputs and outputs both go through the encoder, so the two lists are
            // joined and tested together. For a public mapping this covers the key as well as what
            // the getter returns.
            TypePointers exchanged = accessor->parameterTypes();
            exchanged.insert(exchanged.end(), accessor->returnParameterTypes().begin(), accessor->returnParameterTypes().end());
            for (TypePointer const& exchangedType : exchanged)
                if (!typeSupportedByOldABIEncoder(*exchangedType))
                {
                    m_errorReporter.typeError(_variable.location(), c_newEncoderOnly);
                    // One report per variable is enough, however many of the getter's types need
                    // the new encoder.
                    break;
                }
        }
    }
    // Has no effect on state variables kept in storage, since tooLargeForEncoding looks at types
    // in memory or call data.
    if (tooLargeForEncoding(*variableType))
        m_errorReporter.typeError(_variable.location(), "Array is too large to be encoded.");
    checkVariableStorageLayout(_variable);
    return false;
}

bool TypeChecker::visit(EventDefinition const& _eventDef)
{
    unsigned indexed = 0;
    for (auto const& parameter : _eventDef.parameters())
    {
        // The parameters do not reach visit(VariableDeclaration), as this visit returns false
        // without walking them. The checks on function type names and size are therefore made
        // here.
        if (parameter->typeName())
            checkExternalFunctionTypeNames(*parameter->typeName());
        if (parameter->isIndexed())
            ++indexed;
        TypePointer const& parameterType = type(*parameter);
        if (!parameterType->canLiveOutsideStorage())
            m_errorReporter.typeError(parameter->location(), "Type is required to live outside storage.");
        // False asks for the form outside libraries, so a type that is acceptable just for library
        // calls is refused in events.
        if (!parameterType->interfaceType(false))
            m_errorReporter.typeError(parameter->location(),
                                      "Internal or recursive type is not allowed as event parameter type.");
        if (tooLargeForEncoding(*parameterType))
            m_errorReporter.typeError(parameter->location(), "Array is too large to be encoded.");
    }
    // An anonymous event may index one parameter more than an ordinary one: 4 indexed parameters
    // pass here but fail in the branch below.
    if (_eventDef.isAnonymous() && indexed > 4)
        m_errorReporter.typeError(_eventDef.location(), "More than 4 indexed arguments for anonymous event.");
    else if (!_eventDef.isAnonymous() && indexed > 3)
        m_errorReporter.typeError(_eventDef.location(), "More than 3 indexed arguments for event.");
    return false;
}

void TypeChecker::endVisit(FunctionTypeName const& _funType)
{
    // A type name whose parameter has no type was reported by the resolution and has no type itself.
    auto const* functionType = dynamic_cast<FunctionType const*>(_funType.annotation().type.get());
    // If a parameter was already reported, the general message below is skipped, so the same cause
    // does not show up twice.
    if (!functionType || !checkExternalFunctionTypeParameters(_funType))
        return;
    if (functionType->kind() == FunctionType::Kind::External && !functionType->canBeUsedExternally(false))
        m_errorReporter.typeError(_funType.location(), "External function type uses internal types.");
}

void TypeChecker::checkExternalFunctionTypeNames(TypeName const& _typeName)
{
    // The result of the check is dropped on purpose, as the check has already reported what it
    // found.
    FunctionTypeNameCollector([&](FunctionTypeName const& _funType) { checkExternalFunctionTypeParameters(_funType); })
        .collect(_typeName);
}

// Returns false if it reported an error. Function types that are not external pass at once, as
// their values do not leave the contract through this type.
bool TypeChecker::checkExternalFunctionTypeParameters(FunctionTypeName const& _funType)
{
    if (_funType.visibility() != Declaration::Visibility::External)
        return true;
    auto const check = [&](std::vector<ASTPointer<VariableDeclaration>> const& _parameters)
    {
        // Stops at the first bad parameter. Parameters without a type are passed over, since the
        // resolution has reported them.
        for (auto const& parameter : _parameters)
            if (parameter->annotation().type && !parameter->annotation().type->canBeUsedExternally(false))
            {
                m_errorReporter.typeError(parameter->location(), "Internal type cannot be used for external function type.");
                return false;
            }
        return true;
    };
    // Return parameters are looked at just when the parameters pass, so one function type name
    // yields at most one error here.
    return check(_funType.parameterTypes()) && check(_funType.returnParameterTypes());
}

bool TypeChecker::visit(InlineAssembly const& _inlineAssembly)
{
    auto& annotation = _inlineAssembly.annotation();
    // A block is analysed once. A second visit would replace results that others may already refer
    // to.
    internalAssert(!annotation.assemblyAnalysis, "");
    // Must exist before the analyzer is built, which is handed the object by dereferencing this
    // pointer.
    annotation.assemblyAnalysis = std::make_shared<assembly::AsmAnalysisInfo>();
    Error::Type const errorTypeForLoose = v050() ? Error::SyntaxError : Error::Warning;
    // Captures the annotation by reference, which holds because the resolver is used by the local
    // analyzer during this visit. The last argument of the callback is ignored.
    plix::ExternalIdentifierResolver resolver =
        [this, &annotation](assembly::Identifier const& _identifier, plix::IdentifierContext _context, bool)
    { return identifierResolver(annotation, _identifier, _context); };
    assembly::AsmAnalyzer analyzer(*annotation.assemblyAnalysis, m_errorReporter, m_orvixVersion, errorTypeForLoose,
                                   assembly::AsmFlavour::Loose, resolver);
    return analyzer.analyze(_inlineAssembly.operations());
}

// Decides whether a name in an assembly block may be used in the given context. Returns 1, its
// size in stack slots, or c_unresolved.
uint64_t TypeChecker::identifierResolver(InlineAssemblyAnnotation& _annotation, assembly::Identifier const& _identifier,
                                         plix::IdentifierContext _context)
{
    // The table is keyed by the address of the identifier node, so the lookup works with the very
    // node that was resolved earlier and not with a copy of it.
    auto reference = _annotation.externalReferences.find(&_identifier);
    // No message is given here for a name that is not in the table; the return value alone tells
    // the caller.
    if (reference == _annotation.externalReferences.end())
        return c_unresolved;
    auto& info = reference->second;
    internalAssert(info.declaration, "");
    auto const fail = [&](std::string const& _message)
    {
        m_errorReporter.typeError(_identifier.location, _message);
        return c_unresolved;
    };

    if (auto const* variable = dynamic_cast<VariableDeclaration const*>(info.declaration))
    {
        TypePointer const& variableType = variable->annotation().type;
        // A variable declared with `var` further down the function has no type yet.
        if (!variableType)
            return fail("Variable type could not be determined before its use in inline assembly.");
        if (variable->isConstant())
            return fail("Constant variables not supported by inline assembly.");
        // A suffix asks for the place in storage, which exists for state variables and for local
        // storage pointers. It can be read but not written, so x_slot is fine as an operand and
        // refused as a target.
        if (info.isSlot || info.isOffset)
        {
            if (!variable->isStateVariable() && !variableType->dataStoredIn(DataLocation::Storage))
                return fail("The suffixes _offset and _slot can only be used on storage variables.");
            if (_context != plix::IdentifierContext::RValue)
                return fail("Storage variables cannot be assigned to.");
        }
        else
        {
            // Without a suffix the name stands for the variable's stack slot itself, so it must be
            // a local that is no storage pointer and takes exactly one slot.
            if (!variable->isLocalVariable())
                return fail("Only local variables are supported. To access storage variables, use the _slot and _offset "
                            "suffixes.");
            if (variableType->dataStoredIn(DataLocation::Storage))
                return fail("You have to use the _slot or _offset prefix to access storage reference variables.");
            if (variableType->sizeOnStack() != 1)
            {
                if (variableType->dataStoredIn(DataLocation::CallData))
                    return fail("Call data elements cannot be accessed directly. Copy to a local variable first or use "
                                "\"calldataload\" or \"calldatacopy\" with manually determined offsets and sizes.");
                return fail("Only types that use one stack slot are supported.");
            }
        }
    }
    else
    {
        // Only storage variables have a slot and an offset.
        if (info.isSlot || info.isOffset)
            return fail("The suffixes _offset and _slot can only be used on storage variables.");
        if (_context == plix::IdentifierContext::LValue)
            return fail("Only local variables can be assigned to in inline assembly.");
        // What remains are libraries and functions. Other contracts get a message, and
        // declarations of other kinds come back as unresolved without one.
        if (auto const* contract = dynamic_cast<ContractDefinition const*>(info.declaration))
        {
            if (!contract->isLibrary())
                return fail("Expected a library.");
        }
        else if (!dynamic_cast<FunctionDefinition const*>(info.declaration))
            return c_unresolved;
        else
            internalAssert(info.declaration->functionType(true) || info.declaration->functionType(false),
                           "Type of declaration required but not yet determined.");
    }
    // Recorded on success alone; the paths through fail leave the reference's size untouched.
    info.valueSize = 1;
    return 1;
}
