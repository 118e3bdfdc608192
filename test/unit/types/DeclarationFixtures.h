/*
 * Assembles syntax tree nodes directly from their constructors, with empty source locations, so
 * that tests can question the type classes without a parser. Small helpers feed larger ones:
 * `variable` makes parameters and struct members, `function` gets both its lists from
 * `parameters`, and ContractFixture puts finished members into a contract and a source unit. Some
 * steps stay with the caller: member types of a struct, and base contracts.
 */
#pragma once

// Declarations built by hand, with the types that name resolution would have stored in their annotations.

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <memory>
#include <string>
#include <vector>

namespace dev::corvel::test
{

using Visibility = Declaration::Visibility;

inline ASTPointer<ASTString> text(std::string const& _text)
{
    return std::make_shared<ASTString>(_text);
}

inline TypePointer elementary(std::string const& _name)
{
    return Type::fromElementaryTypeName(_name);
}

/// A parameter, local or member of the given type (which may be set later, through the annotation).
inline ASTPointer<VariableDeclaration> variable(TypePointer const& _type, std::string const& _name = "",
                                                Visibility _visibility = Visibility::Default, bool _isStateVariable = false)
{
    auto declaration =
        std::make_shared<VariableDeclaration>(SourceLocation(), nullptr, text(_name), nullptr, _visibility, _isStateVariable);
    // There is no type name node to derive the type from, so the annotation is its sole source. A
    // null type leaves it empty until someone fills it in.
    declaration->annotation().type = _type;
    return declaration;
}

// The parameters are unnamed. No types give an empty list, not a null one.
inline ASTPointer<ParameterList> parameters(std::vector<TypePointer> const& _types)
{
    std::vector<ASTPointer<VariableDeclaration>> list;
    for (auto const& type : _types)
        list.push_back(variable(type));
    return std::make_shared<ParameterList>(SourceLocation(), list);
}

// Public and non-payable unless told otherwise. The function has no scope until a ContractFixture
// takes it in.
inline ASTPointer<FunctionDefinition> function(std::string const& _name, std::vector<TypePointer> const& _parameters,
                                               std::vector<TypePointer> const& _returns = {},
                                               Visibility _visibility = Visibility::Public,
                                               StateMutability _mutability = StateMutability::NonPayable)
{
    return std::make_shared<FunctionDefinition>(SourceLocation(), text(_name), _visibility, _mutability, false, nullptr,
                                                parameters(_parameters), std::vector<ASTPointer<ModifierInvocation>>{},
                                                parameters(_returns), nullptr);
}

/// A struct whose member types are set afterwards, so that members may refer to the struct itself.
inline ASTPointer<StructDefinition> structDefinition(std::string const& _name, std::vector<std::string> const& _members)
{
    std::vector<ASTPointer<VariableDeclaration>> members;
    for (auto const& member : _members)
        members.push_back(variable(nullptr, member));
    auto definition = std::make_shared<StructDefinition>(SourceLocation(), text(_name), members);
    // Signatures of library functions spell a struct by this name.
    definition->annotation().canonicalName = _name;
    return definition;
}

// Types are matched to members by position. There must not be more types than members; with fewer,
// the remaining members stay without a type.
inline void setMemberTypes(StructDefinition const& _struct, std::vector<TypePointer> const& _types)
{
    for (size_t i = 0; i < _types.size(); ++i)
        _struct.members()[i]->annotation().type = _types[i];
}

inline TypePointer structType(StructDefinition const& _struct, DataLocation _location = DataLocation::Storage)
{
    return std::make_shared<StructType>(_struct, _location);
}

/// A contract (or library) of the given members in a source unit of its own, linearised as having no bases.
struct ContractFixture
{
    ContractFixture(std::string const& _name, std::vector<ASTPointer<ASTNode>> const& _members,
                    ContractDefinition::ContractKind _kind = ContractDefinition::ContractKind::Contract)
    {
        contract = std::make_shared<ContractDefinition>(SourceLocation(), text(_name), nullptr,
                                                        std::vector<ASTPointer<InheritanceSpecifier>>{}, _members, _kind);
        unit = std::make_shared<SourceUnit>(SourceLocation(), std::vector<ASTPointer<ASTNode>>{contract});
        // The contract needs its unit and the members need their contract, so scopes can be set
        // only after both nodes exist.
        contract->setScope(unit.get());
        // Members that have no scope to set are passed over.
        for (auto const& member : _members)
            if (auto* scopable = dynamic_cast<Scopable*>(member.get()))
                scopable->setScope(contract.get());
        contract->annotation().linearizedBaseContracts = {contract.get()};
        contract->annotation().canonicalName = _name;
    }

    // Members refer back to the contract by a plain pointer, so keep the fixture alive while their
    // scope may be read.
    ASTPointer<ContractDefinition> contract;
    ASTPointer<SourceUnit> unit;
};

} // namespace dev::corvel::test
