/*
 * Decides which operators apply to bool and turns its literals into numbers. An unsupported
 * operator yields a null type, which callers must test for.
 */
#include <libcorvel/ast/Types.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

TypePointer BoolType::unaryOperatorResult(Token::Value _operator) const
{
    // Deleting produces no value, expressed as an empty tuple.
    if (_operator == Token::Delete)
        return std::make_shared<TupleType>();
    if (_operator == Token::Not)
        return shared_from_this();
    return {};
}

TypePointer BoolType::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    // Both operands must be bool, and _other must not be null.
    if (_other->category() != Category::Bool)
        return {};
    // Returning _other gives bool, since its category was just checked.
    if (Token::isCompareOp(_operator) || _operator == Token::And || _operator == Token::Or)
        return _other;
    return {};
}

u256 BoolType::literalValue(Literal const* _literal) const
{
    internalAssert(_literal, "");
    if (_literal->token() == Token::TrueLiteral)
        return 1;
    internalAssert(_literal->token() == Token::FalseLiteral, "Bool type constructed from non-boolean literal.");
    return 0;
}
