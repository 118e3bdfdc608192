/*
 * Describes byte strings of a fixed length as value types that carry nothing but their byte count.
 * The identifier, the text, the storage size and the unpadded size all come from that count, and
 * the type serves as its own encoding and interface type.
 */
#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// `bytes1` to `bytes32` (`byte` is `bytes1`).
class FixedBytesType : public Type
{
public:
    explicit FixedBytesType(unsigned _bytes);

    Category category() const override { return Category::FixedBytes; }
    std::string richIdentifier() const override { return "t_bytes" + std::to_string(m_bytes); }
    bool isImplicitlyConvertibleTo(Type const& _convertTo) const override;
    bool isExplicitlyConvertibleTo(Type const& _convertTo) const override;
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const override;
    bool operator==(Type const& _other) const override;
    // Padding fills a whole word: bytes4 takes 32 bytes padded and 4 unpadded.
    unsigned calldataEncodedSize(bool _padded) const override { return _padded ? 32 : m_bytes; }
    unsigned storageBytes() const override { return m_bytes; }
    bool isValueType() const override { return true; }
    std::string toString(bool) const override { return "bytes" + std::to_string(m_bytes); }
    TypePointer encodingType() const override { return shared_from_this(); }
    TypePointer interfaceType(bool) const override { return shared_from_this(); }
    MemberList::MemberMap nativeMembers(ContractDefinition const* _currentScope) const override;

    unsigned numBytes() const { return m_bytes; }

private:
    // Between 1 and 32, as the constructor asserts.
    unsigned m_bytes;
};

} // namespace dev::corvel
