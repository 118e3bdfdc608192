/*
 * Checks the rules that hold for a contract as a whole rather than for one statement, and reports
 * breaches through m_errorReporter. The visit of a contract drives most of it: it sets
 * m_currentContract, walks structs and base specifiers, runs the duplicate, override and
 * constructor checks, then the remaining members, and ends with checks over the external
 * interface. Those group declarations by name, external signature or selector and compare
 * parameter types inside each group. Two checks stand apart from that chain: one for the library
 * named in a using directive, one for tuple assignments that copy into storage.
 */
#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>
#include <libcorvel/ast/types/ParameterClasses.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <algorithm>

using namespace dev;
using namespace dev::corvel;

namespace
{

// Null when the declaration's scope is not a contract. The encoder check compares the result with
// the current contract, so a null simply counts as "declared elsewhere".
ContractDefinition const* declaringContract(Declaration const& _declaration)
{
    return dynamic_cast<ContractDefinition const*>(_declaration.scope());
}

/// The types an external caller exchanges with the declaration: parameters and return parameters of a function,
/// the accessor's of a state variable.
TypePointers externalTypesOf(Declaration const& _declaration)
{
    // Stays empty for other kinds of declaration and for a variable without an accessor type, so a
    // caller looping over it finds nothing to object to. Entries are copied from the annotations
    // as they are, which is why the caller tests each for null.
    TypePointers result;
    if (auto const* function = dynamic_cast<FunctionDefinition const*>(&_declaration))
    {
        for (auto const& parameter : function->parameters())
            result.push_back(parameter->annotation().type);
        for (auto const& parameter : function->returnParameters())
            result.push_back(parameter->annotation().type);
    }
    else if (auto const* variable = dynamic_cast<VariableDeclaration const*>(&_declaration))
        if (FunctionTypePointer accessor = variable->functionType(false))
        {
            result = accessor->parameterTypes();
            for (auto const& returned : accessor->returnParameterTypes())
                result.push_back(returned);
        }
    return result;
}

/// The internal view of a function or event, shared per declaration where the declaration keeps one.
template<class T>
FunctionTypePointer functionTypeOf(T const& _declaration)
{
    // Asking the declaration first avoids building a new FunctionType on each call; the fallback
    // below covers declarations that return null here.
    if (FunctionTypePointer shared = _declaration.functionType(true))
        return shared;
    return std::make_shared<FunctionType>(_declaration);
}

} // namespace

// The feature is looked up on the source unit that holds the node, not on the contract. A contract
// and its base can therefore give different answers when they come from different units, which
// checkInheritedEncoderRequirements relies on.
bool TypeChecker::newEncoderEnabled(Scopable const& _node)
{
    return _node.sourceUnit().annotation().enabledFeatures.count(ExperimentalFeature::ABIEncoderV2) > 0;
}

bool TypeChecker::typeSupportedByOldABIEncoder(Type const& _type)
{
    // Has to come before the struct and array tests: a struct or a nested array located in storage
    // is accepted here, while the same type elsewhere is rejected below.
    if (_type.dataStoredIn(DataLocation::Storage))
        return true;
    if (_type.category() == Type::Category::Struct)
        return false;
    if (auto const* array = dynamic_cast<ArrayType const*>(&_type))
    {
        // The recursion finds structs at any depth of nesting. The second condition rejects
        // dynamically sized elements: a dynamic array of fixed-size integer arrays passes, but a
        // fixed-size array of dynamic integer arrays does not, although its base type alone would
        // be accepted.
        TypePointer const& base = array->baseType();
        if (!typeSupportedByOldABIEncoder(*base) || (base->category() == Type::Category::Array && base->isDynamicallySized()))
            return false;
    }
    return true;
}

bool TypeChecker::visit(ContractDefinition const& _contract)
{
    // Set before any child is accepted, so that the visits below run with this contract as the
    // current one.
    m_currentContract = &_contract;

    // Structs go first, and the loop over the sub-nodes further down leaves them out, so they are
    // not visited a second time there.
    for (StructDefinition const* structDefinition : _contract.definedStructs())
        structDefinition->accept(*this);
    ASTNode::listAccept(_contract.baseContracts(), *this);

    checkContractDuplicateFunctions(_contract);
    checkContractDuplicateEvents(_contract);
    checkContractIllegalOverrides(_contract);
    checkContractAbstractFunctions(_contract);
    checkContractBaseConstructorArguments(_contract);

    if (FunctionDefinition const* constructor = _contract.constructor())
    {
        if (!constructor->returnParameters().empty())
            m_errorReporter.typeError(constructor->returnParameterList()->location(),
                                      "Non-empty \"returns\" directive for constructor.");
        // Rejects the remaining mutabilities, such as view and pure. This test and those around it
        // are independent, so one constructor can collect several errors.
        if (constructor->stateMutability() != StateMutability::NonPayable &&
            constructor->stateMutability() != StateMutability::Payable)
            m_errorReporter.typeError(constructor->location(), "Constructor must be payable or non-payable, but is \"" +
                                                                   stateMutabilityToString(constructor->stateMutability()) +
                                                                   "\".");
        if (constructor->visibility() != Declaration::Visibility::Public &&
            constructor->visibility() != Declaration::Visibility::Internal)
            m_errorReporter.typeError(constructor->location(), "Constructor must be public or internal.");
    }

    // Loops over the definitions instead of stopping at the first fallback, so if there are two,
    // both are held to these rules in addition to the duplicate error.
    for (FunctionDefinition const* function : _contract.definedFunctions())
    {
        if (!function->isFallback())
            continue;
        if (_contract.isLibrary())
            m_errorReporter.typeError(function->location(), "Libraries cannot have fallback functions.");
        if (function->stateMutability() != StateMutability::NonPayable && function->stateMutability() != StateMutability::Payable)
            m_errorReporter.typeError(function->location(), "Fallback function must be payable or non-payable, but is \"" +
                                                                stateMutabilityToString(function->stateMutability()) + "\".");
        if (!function->parameters().empty())
            m_errorReporter.typeError(function->parameterList().location(), "Fallback function cannot take parameters.");
        if (!function->returnParameters().empty())
            m_errorReporter.typeError(function->returnParameterList()->location(), "Fallback function cannot return values.");
        // Applies only when the version 0.5.0 rules are switched on; otherwise another visibility
        // passes without an error here.
        if (v050() && function->visibility() != Declaration::Visibility::External)
            m_errorReporter.typeError(function->location(), "Fallback function must be defined as \"external\".");
    }

    for (auto const& node : _contract.subNodes())
        if (!dynamic_cast<StructDefinition const*>(node.get()))
            node->accept(*this);

    checkContractStorageLayout(_contract);
    checkContractExternalTypeClashes(_contract);
    checkInheritedEncoderRequirements(_contract);

    // insert() yields false for a selector already in the set, so the first function with a
    // selector passes and each later one is reported by its signature. Three functions sharing one
    // selector give two errors.
    std::set<FixedHash<4>> selectors;
    for (auto const& [selector, functionType] : _contract.interfaceFunctionList())
        if (!selectors.insert(selector).second)
            m_errorReporter.typeError(_contract.location(),
                                      "Function signature hash collision for " + functionType->externalSignature());

    if (_contract.isLibrary())
        checkLibraryRequirements(_contract);
    // The children were accepted by hand above, in a chosen order; returning true would make the
    // visitor descend into them again.
    return false;
}

void TypeChecker::checkContractDuplicateFunctions(ContractDefinition const& _contract)
{
    std::map<std::string, std::vector<FunctionDefinition const*>> functions;
    FunctionDefinition const* constructor = nullptr;
    FunctionDefinition const* fallback = nullptr;
    for (FunctionDefinition const* function : _contract.definedFunctions())
    {
        // Takes the slot by reference and always moves it on to the current function. With three
        // constructors A, B and C, the error at B points to A and the error at C points to B.
        auto const reportSecond = [&](FunctionDefinition const*& _first, std::string const& _message)
        {
            if (_first)
                m_errorReporter.declarationError(
                    function->location(), SecondarySourceLocation().append("Another declaration is here:", _first->location()),
                    _message);
            _first = function;
        };
        if (function->isConstructor())
            reportSecond(constructor, "More than one constructor defined.");
        else if (function->isFallback())
            reportSecond(fallback, "Only one fallback function is allowed.");
        else
        {
            // Constructors and fallbacks were sorted out above, so what is left must have a name
            // to be grouped by.
            internalAssert(!function->name().empty(), "");
            functions[function->name()].push_back(function);
        }
    }
    findDuplicateDefinitions(functions, "Function with same name and arguments defined twice.");
}

void TypeChecker::checkContractDuplicateEvents(ContractDefinition const& _contract)
{
    // Events may be overloaded like functions, so sharing a name is not an error in itself; the
    // parameter types decide.
    std::map<std::string, std::vector<EventDefinition const*>> events;
    for (EventDefinition const* event : _contract.events())
        events[event->name()].push_back(event);
    findDuplicateDefinitions(events, "Event with same name and arguments defined twice.");
}

// Works for functions and events alike, since functionTypeOf accepts both. The map is ordered by
// name, so errors come out in name order and not in source order.
template<class T>
void TypeChecker::findDuplicateDefinitions(std::map<std::string, std::vector<T>> const& _definitions, std::string const& _message)
{
    for (auto const& [name, overloads] : _definitions)
    {
        // The definitions of each class of parameter types, in the order of the list.
        ParameterClasses classes;
        // Indexed by the number classOf returns. This needs classes numbered from 0 in order of
        // first appearance, so that a new class always equals the current size. For f(uint),
        // f(bool), f(uint) the classes are 0, 1, 0 and byClass becomes {{0, 2}, {1}}: one error at
        // the first definition, naming the third.
        std::vector<std::vector<size_t>> byClass;
        for (size_t i = 0; i < overloads.size(); ++i)
        {
            size_t const parameterClass = classes.classOf(functionTypeOf(*overloads[i])->parameterTypes());
            if (parameterClass == byClass.size())
                byClass.emplace_back();
            byClass[parameterClass].push_back(i);
        }
        // The first of each class is reported, with the others as secondary locations.
        for (std::vector<size_t> const& equal : byClass)
        {
            if (equal.size() < 2)
                continue;
            SecondarySourceLocation secondary;
            for (size_t j = 1; j < equal.size(); ++j)
                secondary.append("Other declaration is here:", overloads[equal[j]]->location());
            // A fresh copy for each class, so that whatever limitSize does to the text does not
            // carry over into the next report.
            std::string message = _message;
            secondary.limitSize(message);
            m_errorReporter.declarationError(overloads[equal.front()]->location(), secondary, message);
        }
    }
}

// Finds functions and accessors, across the linearized bases, whose external signatures agree
// while their own parameter types differ. Callers from outside could not tell such declarations
// apart.
void TypeChecker::checkContractExternalTypeClashes(ContractDefinition const& _contract)
{
    std::map<std::string, std::vector<std::pair<Declaration const*, FunctionTypePointer>>> externalDeclarations;
    auto const add = [&](Declaration const& _declaration, FunctionTypePointer const& _functionType)
    {
        // Drops declarations without a function type and those that have no interface form, as
        // neither has an external signature to group by.
        if (_functionType && _functionType->interfaceFunctionType())
            externalDeclarations[_functionType->externalSignature()].emplace_back(&_declaration, _functionType);
    };
    for (ContractDefinition const* base : _contract.annotation().linearizedBaseContracts)
    {
        for (FunctionDefinition const* function : base->definedFunctions())
            if (function->isPartOfExternalInterface())
                add(*function, functionTypeOf(*function));
        for (VariableDeclaration const* variable : base->stateVariables())
            if (variable->isPartOfExternalInterface())
                add(*variable, variable->functionType(false));
    }
    for (auto const& [signature, declarations] : externalDeclarations)
    {
        // Equal parameter types are an equivalence, so when all agree with the first no pair clashes; a contract
        // that overrides one function at every level of a long chain would otherwise compare every pair.
        FunctionType const& first = *declarations.front().second;
        if (std::all_of(declarations.begin(), declarations.end(),
                        [&](auto const& _declaration) { return first.hasEqualArgumentTypes(*_declaration.second); }))
            continue;
        // Each clashing pair is reported at its later member. With parameter types T, T, U, the
        // pairs (0, 2) and (1, 2) clash, so the third declaration is reported twice.
        for (size_t i = 0; i < declarations.size(); ++i)
            for (size_t j = i + 1; j < declarations.size(); ++j)
                if (!declarations[i].second->hasEqualArgumentTypes(*declarations[j].second))
                    m_errorReporter.typeError(declarations[j].first->location(),
                                              "Function overload clash during conversion to external types for arguments.");
    }
}

void TypeChecker::checkInheritedEncoderRequirements(ContractDefinition const& _contract)
{
    if (newEncoderEnabled(_contract))
        return;
    // The contract's own declarations were judged where they stand, and so were inherited ones of units without the
    // new coder; what is left comes from bases that could use it.
    for (auto const& [selector, functionType] : _contract.interfaceFunctionList())
    {
        if (!functionType->hasDeclaration())
            continue;
        Declaration const& declaration = functionType->declaration();
        // Skips declarations whose own unit lacks the new coder, as well as the contract's own. A
        // declaration passes this point when it is inherited from a unit with the feature into a
        // contract without it.
        if (declaringContract(declaration) == &_contract || !newEncoderEnabled(declaration))
            continue;
        for (TypePointer const& exchanged : externalTypesOf(declaration))
            if (exchanged && !typeSupportedByOldABIEncoder(*exchanged))
            {
                // Reported at the contract, since the declaration is valid in its own unit. One
                // error is enough, so the search ends here.
                m_errorReporter.typeError(_contract.location(), c_newEncoderOnly);
                return;
            }
    }
}

void TypeChecker::checkLibraryRequirements(ContractDefinition const& _contract)
{
    // Precondition kept by the caller, which tests isLibrary() first.
    internalAssert(_contract.isLibrary(), "");
    if (!_contract.baseContracts().empty())
        m_errorReporter.typeError(_contract.location(), "Library is not allowed to inherit.");
    for (VariableDeclaration const* variable : _contract.stateVariables())
        if (!variable->isConstant())
            m_errorReporter.typeError(variable->location(), "Library cannot have non-constant state variables");
}

void TypeChecker::endVisit(UsingForDirective const& _usingFor)
{
    // The cast gives null both for an unresolved name and for a declaration that is not a
    // contract, so the test below covers these cases together with ordinary contracts.
    auto const* library = dynamic_cast<ContractDefinition const*>(_usingFor.libraryName().annotation().referencedDeclaration);
    if (!library || !library->isLibrary())
        m_errorReporter.fatalTypeError(_usingFor.libraryName().location(), "Library name expected.");
}

// Both sides must have tuple types; the reference casts throw std::bad_cast otherwise. Counts the
// components that copy into storage and warns when such copies could interfere with each other.
void TypeChecker::checkDoubleStorageAssignment(Assignment const& _assignment)
{
    auto const& left = dynamic_cast<TupleType const&>(*type(_assignment.leftHandSide()));
    auto const& right = dynamic_cast<TupleType const&>(*type(_assignment.rightHandSide()));
    TypePointers const& leftComponents = left.components();
    TypePointers const& rightComponents = right.components();
    // Tells at which end the tuples are aligned. A left side like (a, b, ) or (a, b) is matched
    // from the front, one like (, a, b) from the back. An empty left tuple gives false, but then
    // the loop below does not run.
    bool const fillRight = !leftComponents.empty() && (!leftComponents.back() || leftComponents.front());

    size_t storageToStorageCopies = 0;
    size_t toStorageCopies = 0;
    for (size_t i = 0; i < leftComponents.size(); ++i)
    {
        auto const* reference = dynamic_cast<ReferenceType const*>(leftComponents[i].get());
        // Omitted components make the cast yield null and are skipped, as are value types and data
        // outside storage. Assigning to a storage pointer redirects the pointer and copies
        // nothing, so it does not count.
        if (!reference || !reference->dataStoredIn(DataLocation::Storage) || reference->isPointer())
            continue;
        // A right tuple too short for the left one has been reported by the conversion check; its missing
        // positions are skipped.
        size_t position = i;
        if (!fillRight)
        {
            // Tests by addition so that the unsigned subtraction below cannot end up below zero.
            // With 3 components left and 1 right, i = 1 is skipped (2 < 3), and i = 2 maps to
            // position 0. With 4 on the right, i = 1 maps to position 2.
            if (rightComponents.size() + i < leftComponents.size())
                continue;
            position = rightComponents.size() - leftComponents.size() + i;
        }
        // Reached with a position out of range when matching from the front and the right tuple is
        // shorter.
        if (position >= rightComponents.size())
            continue;
        ++toStorageCopies;
        if (rightComponents[position] && rightComponents[position]->dataStoredIn(DataLocation::Storage))
            ++storageToStorageCopies;
    }
    // One copy alone cannot disturb another, and without a storage source no value can be
    // overwritten before it is read. Swapping two storage structs with (a, b) = (b, a) counts 2
    // and 2 and warns; filling both from memory counts 0 and 2 and does not.
    if (storageToStorageCopies >= 1 && toStorageCopies >= 2)
        m_errorReporter.warning(
            _assignment.location(),
            "This assignment performs two copies to storage. Since storage copies do not first copy to a temporary "
            "location, one of them might be overwritten before the second is executed and thus may have unexpected "
            "effects. It is safer to perform the copies separately or assign to storage pointers first.");
}
