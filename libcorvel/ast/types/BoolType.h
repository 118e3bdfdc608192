/*
 * Describes bool to the rest of the type system: a value type of one byte in storage that stands
 * for itself in encoding and at the external interface, in libraries and contracts alike.
 */
#pragma once

#include <libcorvel/ast/types/Type.h>

namespace dev::corvel
{

/// `bool`. It converts to nothing but itself.
class BoolType : public Type
{
public:
    Category category() const override { return Category::Bool; }
    std::string richIdentifier() const override { return "t_bool"; }
    TypePointer unaryOperatorResult(Token::Value _operator) const override;
    TypePointer binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const override;
    // Padding widens the single byte to a full 32-byte word.
    unsigned calldataEncodedSize(bool _padded) const override { return _padded ? 32 : 1; }
    // One byte lets up to 32 elements of a static bool array share a slot.
    unsigned storageBytes() const override { return 1; }
    bool isValueType() const override { return true; }
    std::string toString(bool) const override { return "bool"; }
    /// 1 for `true`, 0 for `false`.
    u256 literalValue(Literal const* _literal) const override;
    TypePointer encodingType() const override { return shared_from_this(); }
    TypePointer interfaceType(bool) const override { return shared_from_this(); }
};

} // namespace dev::corvel
