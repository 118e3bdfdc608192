#pragma once

#include <libcorvel/ast/ASTEnums.h>
#include <libcorvel/ast/types/FunctionKind.h>
#include <libcorvel/ast/types/Type.h>

#include <libcore/FixedHash.h>

#include <optional>
#include <string>
#include <vector>

namespace dev::corvel
{

/// The type of everything that can be called. The kind tells internal and external functions, accessors, events,
/// contract creation and every built-in apart; the analysis and the code generator dispatch on it.
class FunctionType : public Type
{
public:
    using Kind = FunctionKind;

    /// The internal view (kind Internal) or the external one (kind External) of a function definition.
    explicit FunctionType(FunctionDefinition const& _function, bool _isInternal = true);
    /// The accessor of a public state variable.
    explicit FunctionType(VariableDeclaration const& _varDecl);
    explicit FunctionType(EventDefinition const& _event);
    explicit FunctionType(FunctionTypeName const& _typeName);
    /// Built-ins, written as elementary type-name texts ("uint", "bytes memory").
    FunctionType(std::vector<std::string> const& _parameterTypes, std::vector<std::string> const& _returnParameterTypes,
                 Kind _kind, bool _arbitraryParameters = false, StateMutability _stateMutability = StateMutability::NonPayable);
    FunctionType(TypePointers _parameterTypes, TypePointers _returnParameterTypes, std::vector<std::string> _parameterNames,
                 std::vector<std::string> _returnParameterNames, Kind _kind, bool _arbitraryParameters = false,
                 StateMutability _stateMutability = StateMutability::NonPayable, Declaration const* _declaration = nullptr,
                 bool _gasSet = false, bool _valueSet = false, bool _bound = false);

    /// The type of `new C`: the constructor's parameters, returning one C.
    static FunctionTypePointer newExpressionType(ContractDefinition const& _contract);
    static TypePointers parseElementaryTypeVector(std::vector<std::string> const& _types);

    Category category() const override { return Category::Function; }

    /// Without the self entry of a bound function.
    TypePointers parameterTypes() const;
    std::vector<std::string> parameterNames() const;
    TypePointers const& returnParameterTypes() const { return m_returnParameterTypes; }
    std::vector<std::string> const& returnParameterNames() const { return m_returnParameterNames; }
    /// The return types with every dynamically encoded non-storage type of an external or precompiled call
    /// replaced by InaccessibleDynamicType, for machine revisions that cannot read such returned data.
    TypePointers returnParameterTypesWithoutDynamicTypes() const;

    Kind kind() const { return m_kind; }
    StateMutability stateMutability() const { return m_stateMutability; }
    bool isPayable() const { return m_stateMutability == StateMutability::Payable; }
    bool takesArbitraryParameters() const { return m_arbitraryParameters; }
    bool gasSet() const { return m_gasSet; }
    bool valueSet() const { return m_valueSet; }
    bool bound() const { return m_bound; }
    bool hasDeclaration() const { return m_declaration != nullptr; }
    Declaration const& declaration() const;
    /// The documentation of a documented declaration, else null.
    ASTPointer<ASTString> documentation() const;
    TypePointer const& selfType() const;

    std::string richIdentifier() const override;
    bool operator==(Type const& _other) const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const override;
    std::string toString(bool _short) const override;
    std::string canonicalName() const override;

    unsigned calldataEncodedSize(bool _padded) const override;
    u256 storageSize() const override;
    unsigned storageBytes() const override;
    bool canBeStored() const override { return isStorable(); }
    bool canLiveOutsideStorage() const override { return isStorable(); }
    bool isValueType() const override { return true; }
    unsigned sizeOnStack() const override;
    bool hasSimpleZeroValueInMemory() const override { return false; }
    TypePointer encodingType() const override;
    TypePointer interfaceType(bool _inLibrary) const override;
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;

    /// This function as seen from outside the contract, every type replaced by its interface type;
    /// null when a parameter or return type has none.
    FunctionTypePointer interfaceFunctionType() const;
    bool canTakeArguments(TypePointers const& _argumentTypes, TypePointer const& _selfType = nullptr) const;
    /// Equal stored parameter lists (the self entry included); return types, names and kinds do not count.
    bool hasEqualArgumentTypes(FunctionType const& _other) const;
    /// "name(type1,type2)", the text whose hash gives the selector.
    std::string externalSignature() const;
    /// The 4-byte selector as a number.
    u256 externalIdentifier() const;
    /// The 4-byte selector.
    FixedHash<4> selector() const;

    bool isBareCall() const;
    bool isPure() const;
    bool padArguments() const;
    bool takesSinglePackedBytesParameter() const;

    /// A copy with the gas or value amount marked as attached.
    FunctionTypePointer copyAndSetGasOrValue(bool _setGas, bool _setValue) const;
    /// The type of this function as a member of a contract or library (inLibrary) or of a type it is bound to.
    /// Null when bound is asked and there are no parameters.
    FunctionTypePointer asMemberFunction(bool _inLibrary, bool _bound = false) const;

protected:
    /// Kept with the scope per rich identifier, declaration and names: the `gas` and `value` members copy all three.
    std::unique_ptr<MemberList const>* sharedMembers(ContractDefinition const* _currentScope) const override;

private:
    bool isStorable() const { return m_kind == Kind::Internal || m_kind == Kind::External; }
    bool declaredInLibrary() const;

    TypePointers m_parameterTypes;
    TypePointers m_returnParameterTypes;
    std::vector<std::string> m_parameterNames;
    std::vector<std::string> m_returnParameterNames;
    Kind const m_kind;
    StateMutability m_stateMutability = StateMutability::NonPayable;
    bool const m_arbitraryParameters = false;
    bool const m_gasSet = false;
    bool const m_valueSet = false;
    bool const m_bound = false;
    Declaration const* m_declaration = nullptr;
    /// Computed on first request; the type never changes, so neither do they.
    mutable std::optional<std::string> m_richIdentifier;
    mutable std::optional<std::string> m_externalSignature;
    mutable std::optional<FixedHash<4>> m_selector;
};

} // namespace dev::corvel
