#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// The type of an expression that names a type: a contract, struct, enum or elementary type name used as an
/// expression, in conversions and in member access through a contract's or library's name.
class TypeType : public Type
{
public:
    explicit TypeType(TypePointer _actualType)
        : m_actualType(std::move(_actualType))
    {
    }

    Category category() const override { return Category::TypeType; }
    std::string richIdentifier() const override;
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    bool operator==(Type const& _other) const override;
    u256 storageSize() const override;
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return false; }
    /// A library's name stands for its identity.
    unsigned sizeOnStack() const override;
    bool hasSimpleZeroValueInMemory() const override;
    std::string toString(bool _short) const override;
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;

    TypePointer const& actualType() const { return m_actualType; }

protected:
    /// The names of a contract (or library) and of an enum share their lists per declaration.
    std::unique_ptr<MemberList const>* sharedMembers(ContractDefinition const* _currentScope) const override;

private:
    TypePointer const m_actualType;
};

/// The type of a modifier definition, compared when contracts override modifiers.
class ModifierType : public Type
{
public:
    explicit ModifierType(ModifierDefinition const& _modifier);

    Category category() const override { return Category::Modifier; }
    std::string richIdentifier() const override;
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    bool operator==(Type const& _other) const override;
    u256 storageSize() const override;
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return false; }
    unsigned sizeOnStack() const override { return 0; }
    bool hasSimpleZeroValueInMemory() const override;
    std::string toString(bool _short) const override;

private:
    TypePointers m_parameterTypes;
};

/// The type of a source unit imported under a name; its members are the unit's exported symbols.
class ModuleType : public Type
{
public:
    explicit ModuleType(SourceUnit const& _sourceUnit)
        : m_sourceUnit(_sourceUnit)
    {
    }

    Category category() const override { return Category::Module; }
    std::string richIdentifier() const override;
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    bool operator==(Type const& _other) const override;
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return true; }
    unsigned sizeOnStack() const override { return 0; }
    bool hasSimpleZeroValueInMemory() const override;
    std::string toString(bool _short) const override;
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;

private:
    SourceUnit const& m_sourceUnit;
};

} // namespace dev::corvel
