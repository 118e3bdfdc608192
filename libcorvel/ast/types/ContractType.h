#pragma once

#include <libcorvel/ast/types/Type.h>

#include <tuple>
#include <vector>

namespace dev::corvel
{

/// The type of a value that refers to a contract, an identity to the machine; with the super flag, the type of `super`,
/// which takes no stack slot and serves only to reach the functions of the bases.
class ContractType : public Type
{
public:
    explicit ContractType(ContractDefinition const& _contract, bool _super = false)
        : m_contract(_contract)
        , m_super(_super)
    {
    }

    Category category() const override { return Category::Contract; }
    std::string richIdentifier() const override;
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const override;
    bool operator==(Type const& _other) const override;
    unsigned calldataEncodedSize(bool _padded) const override;
    unsigned storageBytes() const override;
    bool canLiveOutsideStorage() const override { return !m_super; }
    bool isValueType() const override { return !m_super; }
    unsigned sizeOnStack() const override { return m_super ? 0 : 1; }
    std::string toString(bool _short) const override;
    std::string canonicalName() const override;
    TypePointer encodingType() const override;
    TypePointer interfaceType(bool _inLibrary) const override;
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;

    ContractDefinition const& contractDefinition() const { return m_contract; }
    bool isSuper() const { return m_super; }
    /// A payable fallback function, own or inherited.
    bool isPayable() const;
    /// The type of `new` for this contract, the same object on every call.
    FunctionTypePointer const& newExpressionType() const;
    /// The storage layout of the state variables, bases first: (variable, slot, byte offset).
    std::vector<std::tuple<VariableDeclaration const*, u256, unsigned>> stateVariables() const;

    /// Appends the members of `identity` that no member of the list hides by name and category, or, for functions,
    /// by equal parameter types.
    static void addNonConflictingIdentityMembers(MemberList::MemberMap& _members);

protected:
    /// Shared per contract and super flag.
    std::unique_ptr<MemberList const>* sharedMembers(ContractDefinition const* _currentScope) const override;

private:
    ContractDefinition const& m_contract;
    bool const m_super = false;
    mutable FunctionTypePointer m_constructorType;
};

} // namespace dev::corvel
