#include <libcorvel/analysis/TypeChecker.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <functional>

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

ContractDefinition const* contractNamedBy(ModifierInvocation const& _invocation)
{
    return dynamic_cast<ContractDefinition const*>(_invocation.name()->annotation().referencedDeclaration);
}

ContractDefinition const* contractNamedBy(InheritanceSpecifier const& _specifier)
{
    return dynamic_cast<ContractDefinition const*>(_specifier.name().annotation().referencedDeclaration);
}

/// The functions left without implementation after inheritance, most basic declaration first by name;
/// `_onRedeclaredAbstract` hears of implemented functions redeclared without body.
std::vector<FunctionDefinition const*>
unimplementedFunctions(ContractDefinition const& _contract,
                       std::function<void(FunctionDefinition const&)> const& _onRedeclaredAbstract)
{
    std::map<std::string, std::vector<std::pair<FunctionTypePointer, bool>>> functions;
    auto const& bases = _contract.annotation().linearizedBaseContracts;
    for (auto base = bases.rbegin(); base != bases.rend(); ++base)
        for (FunctionDefinition const* function : (*base)->definedFunctions())
        {
            if (function->isConstructor())
                continue;
            auto& overloads = functions[function->name()];
            FunctionTypePointer functionType = internalTypeOf(*function);
            auto it = std::find_if(overloads.begin(), overloads.end(),
                                   [&](auto const& _entry) { return _entry.first->hasEqualArgumentTypes(*functionType); });
            if (it == overloads.end())
                overloads.emplace_back(functionType, function->isImplemented());
            else if (it->second)
            {
                if (!function->isImplemented())
                    _onRedeclaredAbstract(*function);
            }
            else if (function->isImplemented())
                it->second = true;
        }

    std::vector<FunctionDefinition const*> result;
    for (auto const& [name, overloads] : functions)
        for (auto const& [functionType, implemented] : overloads)
            if (!implemented)
            {
                auto const* definition = dynamic_cast<FunctionDefinition const*>(&functionType->declaration());
                internalAssert(definition, "");
                result.push_back(definition);
                break;
            }
    return result;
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
    for (ContractDefinition const* base : _contract.annotation().linearizedBaseContracts)
    {
        if (FunctionDefinition const* constructor = base->constructor())
            for (auto const& invocation : constructor->modifiers())
                if (ContractDefinition const* invoked = contractNamedBy(*invocation))
                    if (invocation->arguments() && invoked->constructor())
                        supplied.insert(invoked->constructor());
        for (auto const& specifier : base->baseContracts())
            if (ContractDefinition const* named = contractNamedBy(*specifier))
                if (named->constructor() && specifier->arguments() && !specifier->arguments()->empty())
                    supplied.insert(named->constructor());
    }
    for (FunctionDefinition const* constructor :
         constructorsWithoutArguments(_contract, [&](FunctionDefinition const* _c) { return supplied.count(_c) > 0; }))
        result.push_back(constructor);
    return result;
}

void TypeChecker::checkContractIllegalOverrides(ContractDefinition const& _contract)
{
    std::map<std::string, std::vector<FunctionDefinition const*>> functions;
    std::map<std::string, ModifierDefinition const*> modifiers;

    for (ContractDefinition const* base : _contract.annotation().linearizedBaseContracts)
    {
        for (FunctionDefinition const* function : base->definedFunctions())
        {
            if (function->isConstructor())
                continue;
            if (modifiers.count(function->name()))
                m_errorReporter.typeError(modifiers[function->name()]->location(), "Override changes function to modifier.");
            for (FunctionDefinition const* overriding : functions[function->name()])
                checkFunctionOverride(*overriding, *function);
            functions[function->name()].push_back(function);
        }
        for (ModifierDefinition const* modifier : base->functionModifiers())
        {
            auto& overriding = modifiers[modifier->name()];
            if (!overriding)
                overriding = modifier;
            else if (*overriding->type() != *modifier->type())
                m_errorReporter.typeError(overriding->location(), "Override changes modifier signature.");
            if (!functions[modifier->name()].empty())
                m_errorReporter.typeError(overriding->location(), "Override changes modifier to function.");
        }
    }
}

void TypeChecker::checkFunctionOverride(FunctionDefinition const& _function, FunctionDefinition const& _super)
{
    FunctionTypePointer functionType = internalTypeOf(_function);
    FunctionTypePointer superType = internalTypeOf(_super);
    if (!functionType->hasEqualArgumentTypes(*superType))
        return;

    if (!_function.annotation().superFunction)
        _function.annotation().superFunction = &_super;

    // An interface function, which is external, may be implemented by a public one, and that one is not held to the
    // interface's state mutability. Its results are what callers through the interface decode, so they must agree.
    bool const publicInterfaceImplementation = _function.visibility() != _super.visibility() &&
                                               _super.inContractKind() == ContractDefinition::ContractKind::Interface &&
                                               _function.inContractKind() != ContractDefinition::ContractKind::Interface &&
                                               _function.visibility() == Declaration::Visibility::Public;
    if (_function.visibility() != _super.visibility() && !publicInterfaceImplementation)
        overrideError(_function, _super, "Overriding function visibility differs.");
    else if (_function.stateMutability() != _super.stateMutability() && !publicInterfaceImplementation)
        overrideError(_function, _super,
                      "Overriding function changes state mutability from \"" + stateMutabilityToString(_super.stateMutability()) +
                          "\" to \"" + stateMutabilityToString(_function.stateMutability()) + "\".");
    else if (!equalReturnTypes(*functionType, *superType))
        overrideError(_function, _super, "Overriding function return types differ.");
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
    for (ContractDefinition const* base : _contract.annotation().linearizedBaseContracts)
    {
        if (FunctionDefinition const* constructor = base->constructor())
            for (auto const& invocation : constructor->modifiers())
            {
                // Overloaded names are resolved only when the function is checked, which reports them.
                if (!invocation->name()->annotation().referencedDeclaration)
                    continue;
                ContractDefinition const* invoked = contractNamedBy(*invocation);
                if (invocation->arguments())
                {
                    if (invoked && invoked->constructor())
                        annotateBaseConstructorArguments(_contract, invoked->constructor(), invocation.get());
                }
                else if (invoked)
                {
                    std::string const message = "Modifier-style base constructor call without arguments.";
                    if (v050Mode)
                        m_errorReporter.declarationError(invocation->location(), message);
                    else
                        m_errorReporter.warning(invocation->location(), message);
                }
            }
        for (auto const& specifier : base->baseContracts())
        {
            ContractDefinition const* named = contractNamedBy(*specifier);
            internalAssert(named, "");
            if (named->constructor() && specifier->arguments() && !specifier->arguments()->empty())
                annotateBaseConstructorArguments(_contract, named->constructor(), specifier.get());
        }
    }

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
