#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>
#include <libcorvel/ast/types/ParameterClasses.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Compared on their own, as the state mutabilities of the two may differ.
bool equalReturnTypes(FunctionType const& _a, FunctionType const& _b)
{
    TypePointers const& a = _a.returnParameterTypes();
    TypePointers const& b = _b.returnParameterTypes();
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](auto const& _x, auto const& _y) { return *_x == *_y; });
}

/// The internal view, shared per declaration; external functions have none there and get a fresh one.
FunctionTypePointer internalTypeOf(FunctionDefinition const& _function)
{
    if (FunctionTypePointer shared = _function.functionType(true))
        return shared;
    return std::make_shared<FunctionType>(_function, true);
}

/// The rule that `_function` breaks by overriding `_super`, whose parameter types are the same; none when it keeps
/// them all. At most one rule is reported for a pair.
std::optional<std::string> overrideViolation(FunctionDefinition const& _function, FunctionType const& _functionType,
                                             FunctionDefinition const& _super, FunctionType const& _superType)
{
    // An interface function, which is external, may be implemented by a public one, and that one is not held to the
    // interface's state mutability. Its results are what callers through the interface decode, so they must agree.
    bool const publicInterfaceImplementation = _function.visibility() != _super.visibility() &&
                                               _super.inContractKind() == ContractDefinition::ContractKind::Interface &&
                                               _function.inContractKind() != ContractDefinition::ContractKind::Interface &&
                                               _function.visibility() == Declaration::Visibility::Public;
    if (_function.visibility() != _super.visibility() && !publicInterfaceImplementation)
        return "Overriding function visibility differs.";
    if (_function.stateMutability() != _super.stateMutability() && !publicInterfaceImplementation)
        return "Overriding function changes state mutability from \"" + stateMutabilityToString(_super.stateMutability()) +
               "\" to \"" + stateMutabilityToString(_function.stateMutability()) + "\".";
    if (!equalReturnTypes(_functionType, _superType))
        return "Overriding function return types differ.";
    return std::nullopt;
}

/// Functions met in the walk over the bases that agree in everything the override rules compare: visibility, being
/// declared in an interface, state mutability and return types. A later function of the same parameter types
/// breaks the same rule against all of them or against none.
struct OverrideGroup
{
    FunctionDefinition const* first;
    FunctionTypePointer type;
    /// With the position of each in the walk.
    std::vector<std::pair<size_t, FunctionDefinition const*>> members;

    bool admits(FunctionDefinition const& _function, FunctionType const& _type) const
    {
        auto const isInInterface = [](FunctionDefinition const& _f)
        { return _f.inContractKind() == ContractDefinition::ContractKind::Interface; };
        return first->visibility() == _function.visibility() && isInInterface(*first) == isInInterface(_function) &&
               first->stateMutability() == _function.stateMutability() && equalReturnTypes(*type, _type);
    }
};

/// The functions met so far of one name and one list of parameter types, in the walk over the bases from the most
/// derived.
class OverloadMet
{
public:
    /// Records `_super`, the function at `_position` of the walk, as the function overridden by every function met
    /// before it, and answers those that break a rule by it, in the order of the walk, with the rule's message.
    std::vector<std::pair<FunctionDefinition const*, std::string>> meet(FunctionDefinition const& _super,
                                                                        FunctionTypePointer const& _superType, size_t _position)
    {
        for (FunctionDefinition const* function : m_withoutSuper)
            if (!function->annotation().superFunction)
                function->annotation().superFunction = &_super;
        m_withoutSuper.clear();

        std::vector<std::pair<size_t, FunctionDefinition const*>> failing;
        std::optional<size_t> ownGroup;
        for (size_t i = 0; i < m_groups.size(); ++i)
        {
            OverrideGroup const& group = m_groups[i];
            if (overrideViolation(*group.first, *group.type, _super, *_superType))
                failing.insert(failing.end(), group.members.begin(), group.members.end());
            else if (!ownGroup && group.admits(_super, *_superType))
                ownGroup = i;
        }
        std::sort(failing.begin(), failing.end());
        std::vector<std::pair<FunctionDefinition const*, std::string>> violations;
        for (auto const& [position, function] : failing)
            violations.emplace_back(function, *overrideViolation(*function, *internalTypeOf(*function), _super, *_superType));

        if (!ownGroup)
        {
            ownGroup = m_groups.size();
            m_groups.push_back({&_super, _superType, {}});
        }
        m_groups[*ownGroup].members.emplace_back(_position, &_super);
        if (!_super.annotation().superFunction)
            m_withoutSuper.push_back(&_super);
        return violations;
    }

private:
    std::vector<OverrideGroup> m_groups;
    /// Those whose overridden function is not known yet: it is the next function met.
    std::vector<FunctionDefinition const*> m_withoutSuper;
};

/// The functions met so far of one name, by their classes of parameter types.
struct OverloadsMet
{
    ParameterClasses classes;
    std::vector<OverloadMet> byClass;
};

ContractDefinition const* contractNamedBy(ModifierInvocation const& _invocation)
{
    return dynamic_cast<ContractDefinition const*>(_invocation.name()->annotation().referencedDeclaration);
}

ContractDefinition const* contractNamedBy(InheritanceSpecifier const& _specifier)
{
    return dynamic_cast<ContractDefinition const*>(_specifier.name().annotation().referencedDeclaration);
}

/// One class of parameter types among the functions of a name: the first function met, and whether any function
/// of the class met so far is implemented.
struct ImplementationMet
{
    FunctionTypePointer first;
    bool implemented = false;
};

/// The functions met so far of one name, by their classes of parameter types, in the order the classes are met.
struct ImplementationsMet
{
    ParameterClasses classes;
    std::vector<ImplementationMet> byClass;
};

/// The functions left without implementation after inheritance, most basic declaration first by name;
/// `_onRedeclaredAbstract` hears of implemented functions redeclared without body.
std::vector<FunctionDefinition const*>
unimplementedFunctions(ContractDefinition const& _contract,
                       std::function<void(FunctionDefinition const&)> const& _onRedeclaredAbstract)
{
    std::map<std::string, ImplementationsMet> functions;
    auto const& bases = _contract.annotation().linearizedBaseContracts;
    for (auto base = bases.rbegin(); base != bases.rend(); ++base)
        for (FunctionDefinition const* function : (*base)->definedFunctions())
        {
            if (function->isConstructor())
                continue;
            ImplementationsMet& met = functions[function->name()];
            FunctionTypePointer functionType = internalTypeOf(*function);
            size_t const parameterClass = met.classes.classOf(functionType->parameterTypes());
            if (parameterClass == met.byClass.size())
                met.byClass.push_back({functionType, function->isImplemented()});
            else if (met.byClass[parameterClass].implemented)
            {
                if (!function->isImplemented())
                    _onRedeclaredAbstract(*function);
            }
            else if (function->isImplemented())
                met.byClass[parameterClass].implemented = true;
        }

    std::vector<FunctionDefinition const*> result;
    for (auto const& [name, met] : functions)
        for (ImplementationMet const& overload : met.byClass)
            if (!overload.implemented)
            {
                auto const* definition = dynamic_cast<FunctionDefinition const*>(&overload.first->declaration());
                internalAssert(definition, "");
                result.push_back(definition);
                break;
            }
    return result;
}

/// The calls of base constructors in the inheritance of `_contract`, in the order of the linearisation and in each
/// base the modifier-style invocations of its constructor before its inheritance specifiers. `_onCall` hears of each
/// base constructor given arguments, with the node that gives them, and `_onInvocationWithoutArguments` of each
/// modifier-style invocation of a base contract that gives none. A name left unresolved (an overloaded one, which
/// the check of the function reports) is passed over.
void forEachBaseConstructorCall(ContractDefinition const& _contract,
                                std::function<void(FunctionDefinition const&, ASTNode const&)> const& _onCall,
                                std::function<void(ModifierInvocation const&)> const& _onInvocationWithoutArguments)
{
    for (ContractDefinition const* base : _contract.annotation().linearizedBaseContracts)
    {
        if (FunctionDefinition const* constructor = base->constructor())
            for (auto const& invocation : constructor->modifiers())
            {
                ContractDefinition const* invoked = contractNamedBy(*invocation);
                if (!invoked)
                    continue;
                if (!invocation->arguments())
                    _onInvocationWithoutArguments(*invocation);
                else if (invoked->constructor())
                    _onCall(*invoked->constructor(), *invocation);
            }
        for (auto const& specifier : base->baseContracts())
        {
            ContractDefinition const* named = contractNamedBy(*specifier);
            internalAssert(named, "");
            if (named->constructor() && specifier->arguments() && !specifier->arguments()->empty())
                _onCall(*named->constructor(), *specifier);
        }
    }
}

/// The base constructors without arguments that still need them, in the order of the linearisation.
std::vector<FunctionDefinition const*>
constructorsWithoutArguments(ContractDefinition const& _contract,
                             std::function<bool(FunctionDefinition const*)> const& _hasArguments)
{
    std::vector<FunctionDefinition const*> result;
    auto const& bases = _contract.annotation().linearizedBaseContracts;
    for (size_t i = 1; i < bases.size(); ++i)
        if (FunctionDefinition const* constructor = bases[i]->constructor())
            if (!constructor->parameters().empty() && !_hasArguments(constructor))
                result.push_back(constructor);
    return result;
}

} // namespace

std::vector<FunctionDefinition const*> TypeChecker::abstractFunctionsOf(ContractDefinition const& _contract)
{
    std::vector<FunctionDefinition const*> result = unimplementedFunctions(_contract, [](FunctionDefinition const&) {});
    std::set<FunctionDefinition const*> supplied;
    forEachBaseConstructorCall(
        _contract, [&](FunctionDefinition const& _constructor, ASTNode const&) { supplied.insert(&_constructor); },
        [](ModifierInvocation const&) {});
    for (FunctionDefinition const* constructor :
         constructorsWithoutArguments(_contract, [&](FunctionDefinition const* _c) { return supplied.count(_c) > 0; }))
        result.push_back(constructor);
    return result;
}

void TypeChecker::checkContractIllegalOverrides(ContractDefinition const& _contract)
{
    std::map<std::string, OverloadsMet> functions;
    std::map<std::string, ModifierDefinition const*> modifiers;

    size_t position = 0;
    for (ContractDefinition const* base : _contract.annotation().linearizedBaseContracts)
    {
        for (FunctionDefinition const* function : base->definedFunctions())
        {
            if (function->isConstructor())
                continue;
            if (modifiers.count(function->name()))
                m_errorReporter.typeError(modifiers[function->name()]->location(), "Override changes function to modifier.");
            FunctionTypePointer const functionType = internalTypeOf(*function);
            OverloadsMet& overloads = functions[function->name()];
            size_t const parameterClass = overloads.classes.classOf(functionType->parameterTypes());
            if (parameterClass == overloads.byClass.size())
                overloads.byClass.emplace_back();
            for (auto const& [overriding, message] : overloads.byClass[parameterClass].meet(*function, functionType, position++))
                overrideError(*overriding, *function, message);
        }
        for (ModifierDefinition const* modifier : base->functionModifiers())
        {
            auto& overriding = modifiers[modifier->name()];
            if (!overriding)
                overriding = modifier;
            else if (*overriding->type() != *modifier->type())
                m_errorReporter.typeError(overriding->location(), "Override changes modifier signature.");
            if (functions.count(modifier->name()))
                m_errorReporter.typeError(overriding->location(), "Override changes modifier to function.");
        }
    }
}

void TypeChecker::overrideError(FunctionDefinition const& _function, FunctionDefinition const& _super,
                                std::string const& _message)
{
    m_errorReporter.typeError(_function.location(),
                              SecondarySourceLocation().append("Overriden function is here:", _super.location()), _message);
}

void TypeChecker::checkContractAbstractFunctions(ContractDefinition const& _contract)
{
    auto& abstractFunctions = _contract.annotation().abstractFunctions;
    for (FunctionDefinition const* function : unimplementedFunctions(
             _contract, [&](FunctionDefinition const& _redeclared)
             { m_errorReporter.typeError(_redeclared.location(), "Redeclaring an already implemented function as abstract"); }))
        abstractFunctions.push_back(function);
}

void TypeChecker::checkContractBaseConstructorArguments(ContractDefinition const& _contract)
{
    bool const v050Mode = v050();
    forEachBaseConstructorCall(
        _contract,
        [&](FunctionDefinition const& _constructor, ASTNode const& _call)
        { annotateBaseConstructorArguments(_contract, &_constructor, &_call); },
        [&](ModifierInvocation const& _invocation)
        {
            std::string const message = "Modifier-style base constructor call without arguments.";
            if (v050Mode)
                m_errorReporter.declarationError(_invocation.location(), message);
            else
                m_errorReporter.warning(_invocation.location(), message);
        });

    auto const& calls = _contract.annotation().baseConstructorCalls;
    for (FunctionDefinition const* constructor :
         constructorsWithoutArguments(_contract, [&](FunctionDefinition const* _c) { return calls.count(_c) > 0; }))
        _contract.annotation().abstractFunctions.push_back(constructor);
}

void TypeChecker::annotateBaseConstructorArguments(ContractDefinition const& _currentContract,
                                                   FunctionDefinition const* _baseConstructor, ASTNode const* _argumentNode)
{
    internalAssert(_baseConstructor, "");
    internalAssert(_argumentNode, "");
    auto [it, inserted] = _currentContract.annotation().baseConstructorCalls.emplace(_baseConstructor, _argumentNode);
    if (inserted)
        return;
    ASTNode const* previous = it->second;

    SourceLocation const* mainLocation = nullptr;
    SecondarySourceLocation secondary;
    if (_currentContract.location().contains(previous->location()) ||
        _currentContract.location().contains(_argumentNode->location()))
    {
        mainLocation = &previous->location();
        secondary.append("Second constructor call is here:", _argumentNode->location());
    }
    else
    {
        mainLocation = &_currentContract.location();
        secondary.append("First constructor call is here: ", _argumentNode->location());
        secondary.append("Second constructor call is here: ", previous->location());
    }
    std::string const message = "Base constructor arguments given twice.";
    if (v050())
        m_errorReporter.declarationError(*mainLocation, secondary, message);
    else
        m_errorReporter.warning(*mainLocation, message, secondary);
}

void TypeChecker::endVisit(InheritanceSpecifier const& _inheritance)
{
    auto const* base = dynamic_cast<ContractDefinition const*>(&dereference(_inheritance.name()));
    internalAssert(base, "Base contract not available.");

    if (m_currentContract->contractKind() == ContractDefinition::ContractKind::Interface)
        m_errorReporter.typeError(_inheritance.location(), "Interfaces cannot inherit.");
    if (base->isLibrary())
        m_errorReporter.typeError(_inheritance.location(), "Libraries cannot be inherited from.");

    auto const* arguments = _inheritance.arguments();
    if (!arguments)
        return;
    TypePointers parameterTypes;
    if (base->contractKind() != ContractDefinition::ContractKind::Interface)
        parameterTypes = dynamic_cast<ContractType const&>(*dynamic_cast<TypeType const&>(*base->type()).actualType())
                             .newExpressionType()
                             ->parameterTypes();
    if (arguments->size() != parameterTypes.size())
    {
        std::string const message = "Wrong argument count for constructor call: " + std::to_string(arguments->size()) +
                                    " arguments given but expected " + std::to_string(parameterTypes.size()) + ".";
        if (arguments->empty() && !v050())
            m_errorReporter.warning(_inheritance.location(), message);
        else
            m_errorReporter.typeError(_inheritance.location(), message);
        return;
    }
    for (size_t i = 0; i < arguments->size(); ++i)
    {
        TypePointer const& argumentType = type(*(*arguments)[i]);
        if (!argumentType->isImplicitlyConvertibleTo(*parameterTypes[i]))
            m_errorReporter.typeError((*arguments)[i]->location(),
                                      "Invalid type for argument in constructor call. Invalid implicit conversion from " +
                                          argumentType->toString() + " to " + parameterTypes[i]->toString() + " requested.");
    }
}
