#pragma once

#include <libcorvel/ast/types/Type.h>

#include <cstdint>

namespace dev::corvel
{

/// The type of the objects `block`, `msg`, `tx` and `abi`. It exists so that member access on them type-checks
/// and compiles; the object itself takes no stack slot.
class MagicType : public Type
{
public:
    enum class Kind : uint32_t
    {
        Block,
        Message,
        Transaction,
        ABI
    };

    explicit MagicType(Kind _kind)
        : m_kind(_kind)
    {
    }

    Category category() const override { return Category::Magic; }
    std::string richIdentifier() const override;
    TypePointer binaryOperatorResult(Token::Value, TypePointer const&) const override { return {}; }
    bool operator==(Type const& _other) const override;
    bool canBeStored() const override { return false; }
    bool canLiveOutsideStorage() const override { return true; }
    unsigned sizeOnStack() const override { return 0; }
    bool hasSimpleZeroValueInMemory() const override;
    std::string toString(bool _short) const override;
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;

    Kind kind() const { return m_kind; }

private:
    Kind const m_kind;
};

} // namespace dev::corvel
