/*
 * Types calls and `new` expressions and checks what is passed to them. A call has its arguments
 * visited first and its callee second; the callee's type then decides whether it is a conversion,
 * a struct construction or a function call. The result type is annotated before the arguments and
 * returned values are tested, partly against what the ABI coder of the current contract can
 * handle. A `new` expression is given a function type, which the enclosing call then checks like
 * any other callee. Creating a contract also adds an edge to the graph of contract dependencies,
 * which is searched for cycles with results kept from one creation to the next.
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

/// Reported as TypeError under v0.5.0, as Warning otherwise.
void deprecation(ErrorReporter& _reporter, bool _v050, SourceLocation const& _location, std::string const& _message)
{
    if (_v050)
        _reporter.typeError(_location, _message);
    else
        _reporter.warning(_location, _message);
}

/// The packed encoding writes the memory addresses of structs inside arrays instead of their data.
bool arrayOfStructs(Type const& _type)
{
    Type const* current = &_type;
    while (auto const* array = dynamic_cast<ArrayType const*>(current))
        current = array->baseType().get();
    // At least one array layer must have been peeled off. `S[2][]` takes two steps to reach the
    // struct `S` and gives true; `S` itself takes none and gives false, and `uint[]` ends at a
    // type that is no struct.
    return current != &_type && current->category() == Type::Category::Struct;
}

/// Calls of these kinds encode their arguments with the coder of the calling contract.
bool encodesArguments(FunctionType::Kind _kind)
{
    // The extra arguments of functions that take arbitrary parameters are tested in
    // `checkCallArguments` instead.
    return _kind == FunctionType::Kind::External || _kind == FunctionType::Kind::DelegateCall ||
           _kind == FunctionType::Kind::Creation || _kind == FunctionType::Kind::Event;
}

/// `_path` holds the contracts on the way to `_contract`, and holds them again on return.
bool cyclic(ContractDefinition const& _contract, std::set<ContractDefinition const*>& _path,
            std::set<ContractDefinition const*>& _acyclic)
{
    // Meeting a contract already on the path closes a cycle. If A creates B and B creates A, a
    // search from A holds {A, B} when it comes to A again and answers true.
    if (_path.count(&_contract))
        return true;
    // A contract searched to the end without a cycle reaches none from any path: the graph is fixed during one test.
    if (_acyclic.count(&_contract))
        return false;
    _path.insert(&_contract);
    for (ContractDefinition const* dependency : _contract.annotation().contractDependencies)
        if (cyclic(*dependency, _path, _acyclic))
        {
            // The path is restored on this way out as well, as promised to the caller.
            _path.erase(&_contract);
            return true;
        }
    _path.erase(&_contract);
    // Reached only when no dependency led to a cycle. Without this record a contract shared by
    // many creators would be searched again along each way that leads to it.
    _acyclic.insert(&_contract);
    return false;
}

} // namespace

// Returns false on each way out, because the arguments and the callee are visited here by hand and
// a second visit by the walker would repeat their diagnostics.
bool TypeChecker::visit(FunctionCall const& _functionCall)
{
    auto const arguments = _functionCall.arguments();
    bool const isPositional = _functionCall.names().empty();

    bool allPure = true;
    auto argumentTypes = std::make_shared<TypePointers>();
    for (auto const& argument : arguments)
    {
        // The arguments come before the callee, because resolving an overloaded name needs their
        // types.
        argument->accept(*this);
        allPure = allPure && argument->annotation().isPure;
        if (isPositional)
            argumentTypes->push_back(type(*argument));
    }
    // Named arguments leave this unset: their written order need not be that of the parameters, so
    // a list of types by position would mislead.
    if (isPositional)
        _functionCall.expression().annotation().argumentTypes = argumentTypes;
    _functionCall.expression().accept(*this);
    TypePointer const& calleeType = type(_functionCall.expression());

    FunctionCallAnnotation& annotation = _functionCall.annotation();
    // A callee whose type is a `TypeType` names a type: `S(1, 2)` constructs the struct `S`, while
    // `uint8(x)` converts `x`.
    auto const* typeType = dynamic_cast<TypeType const*>(calleeType.get());
    if (typeType && typeType->actualType()->category() == Type::Category::Struct)
        annotation.kind = FunctionCallKind::StructConstructorCall;
    else if (typeType)
        annotation.kind = FunctionCallKind::TypeConversion;
    else
        annotation.kind = FunctionCallKind::FunctionCall;

    if (annotation.kind == FunctionCallKind::TypeConversion)
    {
        TypePointer resultType = typeType->actualType();
        if (arguments.size() != 1)
            m_errorReporter.typeError(_functionCall.location(), "Exactly one argument expected for explicit type conversion.");
        else if (!isPositional)
            m_errorReporter.typeError(_functionCall.location(), "Type conversion cannot allow named arguments.");
        else
        {
            TypePointer const& argumentType = type(*arguments.front());
            // The result stays in the data location of the argument: `bytes(s)` for a string `s`
            // in storage is a storage reference, and for one in memory a memory reference.
            if (auto const* reference = dynamic_cast<ReferenceType const*>(argumentType.get()))
                resultType = ReferenceType::copyForLocationIfReference(reference->location(), resultType);
            if (!argumentType->isExplicitlyConvertibleTo(*resultType))
                m_errorReporter.typeError(_functionCall.location(), "Explicit type conversion not allowed from \"" +
                                                                        argumentType->toString() + "\" to \"" +
                                                                        resultType->toString() + "\".");
        }
        // Set after an error too, so that the enclosing expression finds a type and checking can
        // go on.
        annotation.type = resultType;
        annotation.isPure = allPure;
        return false;
    }

    FunctionTypePointer functionType;
    std::set<std::string> missingMembers;
    bool const isStructConstructor = annotation.kind == FunctionCallKind::StructConstructorCall;
    if (isStructConstructor)
    {
        auto const& structType = dynamic_cast<StructType const&>(*typeType->actualType());
        functionType = structType.constructorType();
        // Kept for the message about a wrong argument count, which names the members the
        // constructor does not take.
        missingMembers = structType.membersMissingInMemory();
        annotation.isPure = allPure;
    }
    else if ((functionType = std::dynamic_pointer_cast<FunctionType const>(calleeType)))
        annotation.isPure = allPure && _functionCall.expression().annotation().isPure && functionType->isPure();

    if (!functionType)
    {
        m_errorReporter.typeError(_functionCall.location(), "Type is not callable");
        // The error is not fatal, so an empty tuple serves as the type for the enclosing
        // expression.
        annotation.type = std::make_shared<TupleType>();
        return false;
    }

    // The same list goes to `checkDecodedReturnValues` below, so the annotated type and the
    // decoding test agree on what the target version can return.
    TypePointers const returnTypes = m_orvixVersion.supportsReturndata()
                                         ? functionType->returnParameterTypes()
                                         : functionType->returnParameterTypesWithoutDynamicTypes();
    // A single value is typed as itself and not as a tuple of one; no value gives the empty tuple.
    annotation.type = returnTypes.size() == 1 ? returnTypes.front() : std::make_shared<TupleType>(returnTypes);

    bool const v050Mode = v050();
    if (auto const* identifier = dynamic_cast<Identifier const*>(&_functionCall.expression()))
    {
        // The name alone is not enough: a contract may declare its own function called "sha3", and
        // that one has another kind.
        if (identifier->name() == "sha3" && functionType->kind() == FunctionType::Kind::SHA3)
            deprecation(m_errorReporter, v050Mode, _functionCall.location(),
                        "\"sha3\" has been deprecated in favour of \"keccak256\"");
        else if (identifier->name() == "suicide" && functionType->kind() == FunctionType::Kind::Selfdestruct)
            deprecation(m_errorReporter, v050Mode, _functionCall.location(),
                        "\"suicide\" has been deprecated in favour of \"selfdestruct\"");
    }
    if (!m_insideEmitStatement && functionType->kind() == FunctionType::Kind::Event)
    {
        if (v050Mode)
            m_errorReporter.typeError(_functionCall.location(), "Event invocations have to be prefixed by \"emit\".");
        else
            m_errorReporter.warning(_functionCall.location(), "Invoking events without \"emit\" prefix is deprecated.");
    }
    checkCallArguments(_functionCall, *functionType, isStructConstructor, missingMembers);
    checkDecodedReturnValues(_functionCall, *functionType, returnTypes);
    return false;
}

void TypeChecker::checkDecodedReturnValues(FunctionCall const& _functionCall, FunctionType const& _function,
                                           TypePointers const& _returnTypes)
{
    // Calls of other kinds are not tested for decoding.
    if (_function.kind() != FunctionType::Kind::External && _function.kind() != FunctionType::Kind::DelegateCall)
        return;
    if (newEncoderEnabled(*m_currentContract))
        return;
    // The declaration of a unit without the new coder has been refused where it stands.
    if (_function.hasDeclaration() && !newEncoderEnabled(_function.declaration()))
        return;
    for (TypePointer const& returnType : _returnTypes)
        if (returnType && !typeSupportedByOldABIEncoder(*returnType))
        {
            m_errorReporter.typeError(_functionCall.location(), c_newEncoderOnly);
            return;
        }
}

// The arguments must have been visited, since `type` asserts an annotation. The packed-encoding
// checks run whatever the number of arguments; after them exactly one branch applies: a wrong
// count, positional arguments or named ones. The later branches may index by parameter only
// because the count was tested before them.
void TypeChecker::checkCallArguments(FunctionCall const& _functionCall, FunctionType const& _function, bool _isStructConstructor,
                                     std::set<std::string> const& _missingMembers)
{
    auto const arguments = _functionCall.arguments();
    auto const& names = _functionCall.names();
    bool const v050Mode = v050();
    TypePointers const parameterTypes = _function.parameterTypes();

    // Without padding, the width of a value shapes the encoded bytes, and a bare number has only
    // an inferred width. Numbers without a mobile type are passed over here.
    if (!_function.padArguments())
        for (auto const& argument : arguments)
        {
            TypePointer const& argumentType = type(*argument);
            if (argumentType->category() == Type::Category::RationalNumber && argumentType->mobileType())
            {
                if (v050Mode)
                    m_errorReporter.typeError(argument->location(), "Cannot perform packed encoding for a literal. Please "
                                                                    "convert it to an explicit type first.");
                else
                    m_errorReporter.warning(argument->location(), "The type of \"" + argumentType->toString() +
                                                                      "\" was inferred as " +
                                                                      argumentType->mobileType()->toString() +
                                                                      ". This is probably not desired. Use an explicit "
                                                                      "type to silence this warning.");
            }
        }

    if (_function.takesSinglePackedBytesParameter())
    {
        auto const bytesMemory = std::make_shared<ArrayType>(DataLocation::Memory);
        // The size is tested first, so `front` is not called on an empty list. A single unsuitable
        // argument draws both messages below, two or more arguments draw only the first, and an
        // empty list draws none.
        bool const oneUnsuitable = arguments.size() == 1 && !type(*arguments.front())->isImplicitlyConvertibleTo(*bytesMemory);
        if (arguments.size() > 1 || oneUnsuitable)
            deprecation(m_errorReporter, v050Mode, _functionCall.location(),
                        "This function only accepts a single \"bytes\" argument. Please use \"abi.encodePacked(...)\" or "
                        "a similar function to encode the data.");
        if (oneUnsuitable)
            deprecation(m_errorReporter, v050Mode, _functionCall.location(),
                        "The provided argument of type " + type(*arguments.front())->toString() +
                            " is not implicitly convertible to expected type bytes memory.");
    }

    // Tested apart from the conversion below, so the error appears whatever the argument is, even
    // with a wrong number of arguments.
    if (_function.kind() == FunctionType::Kind::ArrayPush && !parameterTypes.empty() &&
        parameterTypes.front()->category() == Type::Category::Mapping)
        m_errorReporter.typeError(_functionCall.location(), "Mappings cannot be assigned to.");

    // For these functions the declared parameters are a minimum. With two of them, one argument
    // fails here, while two or five go on to the later branches.
    if (_function.takesArbitraryParameters() && arguments.size() < parameterTypes.size())
    {
        internalAssert(_functionCall.annotation().kind == FunctionCallKind::FunctionCall, "");
        m_errorReporter.typeError(_functionCall.location(), "Need at least " + std::to_string(parameterTypes.size()) +
                                                                " arguments for function call, but provided only " +
                                                                std::to_string(arguments.size()) + ".");
    }
    else if (!_function.takesArbitraryParameters() && parameterTypes.size() != arguments.size())
    {
        std::string message =
            "Wrong argument count for " + std::string(_isStructConstructor ? "struct constructor" : "function call") + ": " +
            std::to_string(arguments.size()) + " arguments given but expected " + std::to_string(parameterTypes.size()) + ".";
        // A caller who counted all members of the struct sees from the names which ones to leave
        // out.
        if (_isStructConstructor && !_missingMembers.empty())
        {
            message += " Members that have to be skipped in memory:";
            for (auto const& member : _missingMembers)
                message += " " + member;
        }
        m_errorReporter.typeError(_functionCall.location(), message);
    }
    else if (names.empty())
    {
        bool const newEncoder = newEncoderEnabled(*m_currentContract);
        for (size_t i = 0; i < arguments.size(); ++i)
        {
            TypePointer const& argumentType = type(*arguments[i]);
            // Arguments past the declared parameters have no type to convert to, so their own type
            // must be encodable. With one parameter and three arguments, argument 0 takes the
            // conversion test at the end and arguments 1 and 2 come here. The bound is also what
            // keeps `parameterTypes[i]` valid there.
            if (_function.takesArbitraryParameters() && i >= parameterTypes.size())
            {
                if (argumentType->category() == Type::Category::RationalNumber && !argumentType->mobileType())
                {
                    m_errorReporter.typeError(arguments[i]->location(),
                                              "Invalid rational number (too large or division by zero).");
                    // Such a number has no encoding type either; going on would add a second error
                    // for the same argument.
                    continue;
                }
                // Built in three steps: mobile type, interface type, encoding type. A null at any
                // of them leaves this null, which the next test reports as not encodable.
                TypePointer encodingType;
                if (TypePointer mobile = argumentType->mobileType())
                    if (TypePointer interface = mobile->interfaceType(false))
                        encodingType = interface->encodingType();
                // The null test has to come first, because the others dereference the type. A
                // plain struct passes only with the new coder and padding together. An array of
                // structs is refused without padding even under the new coder; with padding it
                // passes here, and under the old coder the next test judges it.
                if (!encodingType ||
                    (encodingType->category() == Type::Category::Struct && !(newEncoder && _function.padArguments())) ||
                    (!_function.padArguments() && arrayOfStructs(*encodingType)))
                    m_errorReporter.typeError(arguments[i]->location(), "This type cannot be encoded.");
                else if (!newEncoder && !typeSupportedByOldABIEncoder(*encodingType))
                    m_errorReporter.typeError(arguments[i]->location(), c_newEncoderOnly);
            }
            else if (!argumentType->isImplicitlyConvertibleTo(*parameterTypes[i]))
                m_errorReporter.typeError(arguments[i]->location(),
                                          "Invalid type for argument in function call. Invalid implicit conversion from " +
                                              argumentType->toString() + " to " + parameterTypes[i]->toString() + " requested.");
        }
        // Runs even if a conversion above failed, since it looks at the parameter types and not at
        // those of the arguments.
        checkEncodedCallArguments(_functionCall, _function);
    }
    else
    {
        // `names[i]` labels `arguments[i]`, whereas `parameterNames` follows the order of the
        // declaration.
        std::vector<std::string> const parameterNames = _function.parameterNames();
        if (_function.takesArbitraryParameters())
            m_errorReporter.typeError(_functionCall.location(),
                                      "Named arguments cannnot be used for functions that take arbitrary parameters.");
        else if (parameterNames.size() > names.size())
            m_errorReporter.typeError(_functionCall.location(), "Some argument names are missing.");
        else if (parameterNames.size() < names.size())
            m_errorReporter.typeError(_functionCall.location(), "Too many arguments.");
        else
        {
            bool duplicate = false;
            // Compares each pair once and reports at the earlier argument. For the names a, a, a
            // the pairs (0,1), (0,2) and (1,2) give three errors, two of them at argument 0.
            for (size_t i = 0; i < names.size(); ++i)
                for (size_t j = i + 1; j < names.size(); ++j)
                    if (*names[i] == *names[j])
                    {
                        duplicate = true;
                        m_errorReporter.typeError(arguments[i]->location(), "Duplicate named argument.");
                    }
            // Matching makes sense only for distinct names. With equal counts and no repeats,
            // finding each name also means that no distinct parameter name was left out, so that
            // needs no test of its own.
            if (!duplicate)
                for (size_t i = 0; i < names.size(); ++i)
                {
                    auto const position = std::find(parameterNames.begin(), parameterNames.end(), *names[i]);
                    if (position == parameterNames.end())
                    {
                        m_errorReporter.typeError(_functionCall.location(),
                                                  "Named argument does not match function declaration.");
                        continue;
                    }
                    // The position in the names selects the type. For parameters (a, b) and the
                    // call `{b: x, a: y}`, "b" is at position 1, so `x` is tested against the
                    // second parameter type.
                    TypePointer const& parameterType = parameterTypes[size_t(position - parameterNames.begin())];
                    TypePointer const& argumentType = type(*arguments[i]);
                    if (!argumentType->isImplicitlyConvertibleTo(*parameterType))
                        m_errorReporter.typeError(arguments[i]->location(),
                                                  "Invalid type for argument in function call. Invalid implicit "
                                                  "conversion from " +
                                                      argumentType->toString() + " to " + parameterType->toString() +
                                                      " requested.");
                }
            checkEncodedCallArguments(_functionCall, _function);
        }
    }
}

// Judges the parameter types and not the argument types, because the parameter decides what is
// encoded; the arguments supply the locations for the errors.
void TypeChecker::checkEncodedCallArguments(FunctionCall const& _functionCall, FunctionType const& _function)
{
    if (!encodesArguments(_function.kind()))
        return;
    // Null for anything but an event. Events are kept out of `declarationJudged`, so their
    // parameters are tested at the call even if the event comes from a unit without the new coder.
    auto const* event = _function.hasDeclaration() ? dynamic_cast<EventDefinition const*>(&_function.declaration()) : nullptr;
    // The declaration of a function of a unit without the new coder has been refused where it stands.
    bool const declarationJudged = !event && _function.hasDeclaration() && !newEncoderEnabled(_function.declaration());
    bool const newEncoder = newEncoderEnabled(*m_currentContract);
    TypePointers const parameterTypes = _function.parameterTypes();
    auto const arguments = _functionCall.arguments();
    // The object a library function is bound to is passed as its first argument.
    if (_function.bound() && !newEncoder && !declarationJudged && !typeSupportedByOldABIEncoder(*_function.selfType()))
        if (auto const* access = dynamic_cast<MemberAccess const*>(&_functionCall.expression()))
            m_errorReporter.typeError(access->expression().location(), c_newEncoderOnly);
    // The second bound keeps the index within the arguments; arguments past the parameters were
    // judged by the caller. An indexed event parameter made of structs is refused even under the
    // new coder, which is why that test comes before the one for the old coder.
    for (size_t i = 0; i < parameterTypes.size() && i < arguments.size(); ++i)
    {
        // Named arguments are in any order; the parameter decides.
        size_t argument = i;
        if (!_functionCall.names().empty())
        {
            std::vector<std::string> const parameterNames = _function.parameterNames();
            auto const& names = _functionCall.names();
            // Finds the argument for parameter `i`. With parameters (a, b) and names (b, a), `i` =
            // 0 looks for "a" and gets 1, so an error is placed at the second argument written.
            argument =
                size_t(std::find_if(names.begin(), names.end(), [&](auto const& _name) { return *_name == parameterNames[i]; }) -
                       names.begin());
            // A name not found gives the end position. The duplicate or unknown name behind it has
            // been reported by `checkCallArguments`, so the parameter is passed over.
            if (argument >= arguments.size())
                continue;
        }
        SourceLocation const& location = arguments[argument]->location();
        // An indexed value becomes its packed encoding, which holds the memory addresses of structs, not their data.
        if (event && event->parameters()[i]->isIndexed() &&
            (parameterTypes[i]->category() == Type::Category::Struct || arrayOfStructs(*parameterTypes[i])))
            m_errorReporter.typeError(location, "This type cannot be encoded.");
        else if (!newEncoder && !declarationJudged && !typeSupportedByOldABIEncoder(*parameterTypes[i]))
            m_errorReporter.typeError(location, c_newEncoderOnly);
    }
}

// The annotated type is a function type that yields the new object. The enclosing call reads it as
// its callee and checks the constructor arguments, or the array length, against it.
void TypeChecker::endVisit(NewExpression const& _newExpression)
{
    TypePointer typeName = _newExpression.typeName().annotation().type;
    internalAssert(!!typeName, "Type name not resolved.");

    // Covers names standing alone; `new S[](n)` has an array type name and goes to the second
    // half, even if `S` is user-defined.
    if (auto const* contractName = dynamic_cast<UserDefinedTypeName const*>(&_newExpression.typeName()))
    {
        auto const* contract = dynamic_cast<ContractDefinition const*>(&dereference(*contractName));
        // Fatal errors leave by exception, so the pointer is not null below this line.
        if (!contract)
            m_errorReporter.fatalTypeError(_newExpression.location(), "Identifier is not a contract.");
        if (contract->contractKind() == ContractDefinition::ContractKind::Interface)
            m_errorReporter.fatalTypeError(_newExpression.location(), "Cannot instantiate an interface.");
        // A contract defined later has not been checked yet, so its list is computed here, once.
        auto knownAbstract = m_abstractFunctionsOfCreated.find(contract);
        if (knownAbstract == m_abstractFunctionsOfCreated.end())
            knownAbstract = m_abstractFunctionsOfCreated.emplace(contract, abstractFunctionsOf(*contract)).first;
        // The reference stays valid when more entries are added, since a `std::map` does not move
        // its elements.
        std::vector<FunctionDefinition const*> const& abstractFunctions = knownAbstract->second;
        if (!abstractFunctions.empty())
        {
            SecondarySourceLocation missing;
            // One error lists all the missing functions as secondary locations, so that the user
            // need not find them one after another.
            for (FunctionDefinition const* function : abstractFunctions)
                missing.append("Missing implementation:", function->location());
            std::string message = "Trying to create an instance of an abstract contract.";
            // Takes the message as well, so it comes before the message is handed to the reporter.
            missing.limitSize(message);
            m_errorReporter.typeError(_newExpression.location(), missing, message);
        }
        if (!contract->constructorIsPublic())
            m_errorReporter.typeError(_newExpression.location(),
                                      "Contract with internal constructor cannot be created directly.");
        internalAssert(m_currentContract, "");
        internalAssert(!contract->annotation().linearizedBaseContracts.empty(), "Linearized base contracts not yet available.");
        // The call records the dependency besides testing it, so it must run even when an error
        // was already reported for this contract.
        if (addCreatedContract(*contract))
            m_errorReporter.typeError(_newExpression.location(), "Circular reference for contract creation (cannot "
                                                                 "create instance of derived or same contract).");
        // The type of a contract's name is a type of types; `actualType` gives the contract type
        // that knows its constructor.
        auto const& contractType =
            dynamic_cast<ContractType const&>(*dynamic_cast<TypeType const&>(*contract->type()).actualType());
        _newExpression.annotation().type = contractType.newExpressionType();
        return;
    }

    if (typeName->category() != Type::Category::Array)
        m_errorReporter.fatalTypeError(_newExpression.location(), "Contract or array type expected.");
    // Both tests are fatal because the code below makes a memory array of the type, which needs an
    // array that can exist outside storage.
    if (!typeName->canLiveOutsideStorage())
        m_errorReporter.fatalTypeError(_newExpression.typeName().location(), "Type cannot live outside storage.");
    // Refuses `new uint[3]` and asks for `new uint[](3)`. The error is not fatal, and the
    // expression still gets a type.
    if (!typeName->isDynamicallySized())
        m_errorReporter.typeError(_newExpression.typeName().location(),
                                  "Length has to be placed in parentheses after the array type for new expression.");
    // The array is created in memory. The location has to be changed before the size test, which
    // judges memory and call-data values.
    typeName = ReferenceType::copyForLocationIfReference(DataLocation::Memory, typeName);
    if (tooLargeForEncoding(*typeName))
        m_errorReporter.typeError(_newExpression.location(), "Array is too large to be encoded.");
    // `new uint[]` is typed as a function from one `uint256`, the length, to the memory array. The
    // argument count check of the enclosing call thereby demands exactly one length.
    _newExpression.annotation().type = std::make_shared<FunctionType>(
        TypePointers{TypeProvider::uint256()}, TypePointers{typeName}, std::vector<std::string>{}, std::vector<std::string>{},
        FunctionType::Kind::ObjectCreation, false, StateMutability::Pure);
    // The enclosing call is pure only if its callee is, so without this `new uint[](7)` would not
    // count as pure.
    _newExpression.annotation().isPure = true;
}

// The seen contracts act as if already on the path, so reaching one of them counts as a cycle. The
// caller's set is copied and stays as it was. The record of contracts without a cycle is new for
// each test, because a dependency added between two tests could make it wrong.
bool TypeChecker::contractDependenciesAreCyclic(ContractDefinition const& _contract,
                                                std::set<ContractDefinition const*> const& _seenContracts) const
{
    std::set<ContractDefinition const*> path = _seenContracts;
    std::set<ContractDefinition const*> acyclic;
    return cyclic(_contract, path, acyclic);
}

bool TypeChecker::addCreatedContract(ContractDefinition const& _created)
{
    // False for a dependency already known, for instance when the contract creates the same one
    // twice; the graph is then unchanged.
    bool const added = m_currentContract->annotation().contractDependencies.insert(&_created).second;
    // An earlier find still holds, because dependencies are only added. No search is needed, and
    // each further creation in this contract answers true again.
    bool reachesCycle = m_contractsReachingCycle.count(m_currentContract) > 0;
    if (!reachesCycle)
    {
        if (m_acyclicContract == m_currentContract)
            // Nothing the current contract reached before is on a cycle, so a cycle now runs through the new
            // dependency: it reaches one, or reaches the current contract.
            reachesCycle = added && contractDependenciesAreCyclic(_created, {m_currentContract});
        else
            reachesCycle = contractDependenciesAreCyclic(*m_currentContract, {});
    }
    if (reachesCycle)
        m_contractsReachingCycle.insert(m_currentContract);
    // The mark vouches for the graph as it is now. A contract marked before may reach a cycle
    // through the dependency just added to another one, so the mark moves to the current contract
    // or is cleared.
    m_acyclicContract = reachesCycle ? nullptr : m_currentContract;
    return reachesCycle;
}
