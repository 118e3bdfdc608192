#pragma once

#include <libcorvel/ast/AST.h>

#include <boost/noncopyable.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dev::corvel
{

/// The declaration of a built-in name (`msg`, `now`, `keccak256`, `this`, ...). It carries its type directly and is
/// never part of a parsed tree, so it is never visited.
class MagicVariableDeclaration : public Declaration
{
public:
    MagicVariableDeclaration(std::string const& _name, TypePointer const& _type);

    void accept(ASTVisitor&) override;
    void accept(ASTConstVisitor&) const override;

    TypePointer type() const override { return m_type; }
    /// The type seen as a function type; an internal error for the built-ins that are not functions.
    FunctionTypePointer functionType(bool) const override;

private:
    TypePointer m_type;
};

/// The names that every source may use without declaring them, and `this` and `super` of each contract. It must
/// outlive the analysed trees, which refer to its declarations.
class GlobalContext : private boost::noncopyable
{
public:
    GlobalContext();

    void setCurrentContract(ContractDefinition const& _contract) { m_currentContract = &_contract; }
    /// The built-in declarations in a fixed order; `this` and `super` are not among them.
    std::vector<Declaration const*> declarations() const;
    /// The `this` of the current contract, made once per contract.
    MagicVariableDeclaration const* currentThis() const;
    /// The `super` of the current contract, made once per contract.
    MagicVariableDeclaration const* currentSuper() const;

private:
    std::vector<std::shared_ptr<MagicVariableDeclaration const>> m_magicVariables;
    ContractDefinition const* m_currentContract = nullptr;
    mutable std::map<ContractDefinition const*, std::shared_ptr<MagicVariableDeclaration const>, ASTCompareByID> m_thisPointer;
    mutable std::map<ContractDefinition const*, std::shared_ptr<MagicVariableDeclaration const>, ASTCompareByID> m_superPointer;
};

} // namespace dev::corvel
