/*
 * Implements the base answers that concrete types fall back on, and the helpers that spell type
 * identifiers. An identifier starts as the rich text a concrete type supplies, is escaped, and
 * then stays cached in the object. Member lists follow a similar path: members finds the slot that
 * owns the list, fills it from nativeMembers on first use and, for a scope, adds the bound
 * functions.
 */
#include <libcorvel/ast/types/Type.h>

#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

std::string Type::escapeIdentifier(std::string const& _identifier)
{
    // One pass gives the same text as the four replacements in turn ("$" first), since no replacement's output is
    // read again by a later one except for dollars, which the first step has already tripled.
    std::string escaped;
    escaped.reserve(_identifier.size() + _identifier.size() / 2);
    // The rich identifier t_struct(S)12 becomes t_struct$_S_$12.
    for (char c : _identifier)
        switch (c)
        {
        case '$':
            escaped += "$$$";
            break;
        case ',':
            escaped += "_$_";
            break;
        case '(':
            escaped += "$_";
            break;
        case ')':
            escaped += "_$";
            break;
        default:
            escaped += c;
        }
    return escaped;
}

std::string const& Type::identifier() const
{
    if (!m_identifier)
        m_identifier = escapeIdentifier(richIdentifier());
    return *m_identifier;
}

TypePointer Type::commonType(TypePointer const& _a, TypePointer const& _b)
{
    if (!_a || !_b)
        return {};
    // Tries the second operand against the first one's mobile type before the reverse, so swapping
    // the operands can change the answer. A literal enters through its mobile type, not the
    // literal type itself.
    if (TypePointer mobileA = _a->mobileType(); mobileA && _b->isImplicitlyConvertibleTo(*mobileA))
        return mobileA;
    if (TypePointer mobileB = _b->mobileType(); mobileB && _a->isImplicitlyConvertibleTo(*mobileB))
        return mobileB;
    return {};
}

TypePointer Type::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    if (Token::isCompareOp(_operator))
        return commonType(shared_from_this(), _other);
    return {};
}

TypePointer Type::closestTemporaryType(TypePointer const& _targetType) const
{
    // A target in storage is where the value ends up, not a form for the temporary, so the
    // source's mobile type is used.
    if (_targetType->dataStoredIn(DataLocation::Storage))
        return mobileType();
    return _targetType;
}

u256 Type::literalValue(Literal const*) const
{
    internalAssert(false, "Literal value requested for type without literals: " + toString(false));
    return 0;
}

MemberList const& Type::members(ContractDefinition const* _currentScope) const
{
    std::unique_ptr<MemberList const>* list = sharedMembers(_currentScope);
    // Indexing creates an empty slot on first use. A std::map keeps its entries in place as it
    // grows, so the slot's address holds even if building the list adds other scopes.
    if (!list)
        list = &m_members[_currentScope];
    if (!*list)
    {
        MemberList::MemberMap members = nativeMembers(_currentScope);
        if (_currentScope)
        {
            MemberList::MemberMap bound = boundFunctions(*this, *_currentScope);
            members.insert(members.end(), std::make_move_iterator(bound.begin()), std::make_move_iterator(bound.end()));
        }
        *list = std::make_unique<MemberList const>(std::move(members));
    }
    return **list;
}

std::string dev::corvel::parenthesizeIdentifier(std::string const& _internal)
{
    return "(" + _internal + ")";
}

std::string dev::corvel::parenthesizeUserIdentifier(std::string const& _internal)
{
    return parenthesizeIdentifier(_internal);
}

std::string dev::corvel::richIdentifierOf(TypePointer const& _type)
{
    // A null type gives empty text, so a list of null and a bool reads (,t_bool).
    return _type ? _type->richIdentifier() : std::string();
}

std::string dev::corvel::identifierList(TypePointers const& _list)
{
    std::string joined;
    for (size_t i = 0; i < _list.size(); ++i)
    {
        if (i > 0)
            joined += ",";
        joined += richIdentifierOf(_list[i]);
    }
    return parenthesizeIdentifier(joined);
}

std::string dev::corvel::identifierList(TypePointer const& _type)
{
    return parenthesizeIdentifier(richIdentifierOf(_type));
}

std::string dev::corvel::identifierList(TypePointer const& _type1, TypePointer const& _type2)
{
    // Goes through the list form so that a null argument still leaves its comma.
    return identifierList(TypePointers{_type1, _type2});
}
