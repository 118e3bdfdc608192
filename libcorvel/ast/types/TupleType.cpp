// Tuple types: conversion with wildcards, mobile and temporary types.

#include <libcorvel/ast/types/TupleType.h>

#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

namespace
{

/// A target whose last entry is empty, or whose first is present, is matched from the front; one that starts with
/// an empty entry and ends with a present one is matched from the back.
bool fillsFromFront(TypePointers const& _target)
{
    // The target must not be empty, since front and back are read; both callers test for that
    // first. Of the shapes (a,), (,b) and (a,b), only (,b) is matched from the back.
    return !_target.back() || _target.front();
}

} // namespace

std::string TupleType::richIdentifier() const
{
    // A missing component adds an empty entry, so places stay visible: a bool and a gap give
    // t_tuple(t_bool,).
    return "t_tuple" + identifierList(m_components);
}

bool TupleType::isImplicitlyConvertibleTo(Type const& _other) const
{
    auto const* other = dynamic_cast<TupleType const*>(&_other);
    if (!other)
        return false;
    TypePointers const& source = m_components;
    TypePointers const& target = other->m_components;
    if (target.empty())
        return source.empty();
    bool const bothEndsPresent = target.front() && target.back();
    if (source.size() != target.size() && bothEndsPresent)
        return false;
    // With both ends present the sizes must agree. An open end lets the source be one shorter or
    // any amount longer: (a,) takes one value, two or five, and values beyond the target's length
    // are not looked at.
    size_t const minimum = target.size() - (bothEndsPresent ? 0 : 1);
    if (source.size() < minimum)
        return false;
    bool const fromFront = fillsFromFront(target);
    for (size_t i = 0; i < std::min(source.size(), target.size()); ++i)
    {
        TypePointer const& s = fromFront ? source[i] : source[source.size() - 1 - i];
        TypePointer const& t = fromFront ? target[i] : target[target.size() - 1 - i];
        // A gap in the target accepts whatever stands there, but a gap in the source cannot fill a
        // present target.
        if (!s && t)
            return false;
        if (s && t && !s->isImplicitlyConvertibleTo(*t))
            return false;
    }
    return true;
}

bool TupleType::operator==(Type const& _other) const
{
    auto const* other = dynamic_cast<TupleType const*>(&_other);
    return other && other->m_components == m_components;
}

u256 TupleType::storageSize() const
{
    internalAssert(false, "Storage size of non-storable tuple type requested.");
    return 0;
}

unsigned TupleType::sizeOnStack() const
{
    unsigned size = 0;
    for (auto const& component : m_components)
        if (component)
            size += component->sizeOnStack();
    return size;
}

TypePointer TupleType::mobileType() const
{
    TypePointers mobiles;
    mobiles.reserve(m_components.size());
    for (auto const& component : m_components)
    {
        // A gap stays a gap, while a present component with no mobile type makes the whole answer
        // null.
        if (!component)
            mobiles.push_back(nullptr);
        else if (auto mobile = component->mobileType())
            mobiles.push_back(std::move(mobile));
        else
            return nullptr;
    }
    return std::make_shared<TupleType>(std::move(mobiles));
}

TypePointer TupleType::closestTemporaryType(TypePointer const& _targetType) const
{
    internalAssert(_targetType, "");
    TypePointers const& target = dynamic_cast<TupleType const&>(*_targetType).components();
    bool const fromFront = !target.empty() && fillsFromFront(target);
    // The result has the target's length, and places that are dropped or have no source stay null.
    // For a source (x,y,z) and a target (,b), z pairs with b at index 1 and index 0 stays null.
    TypePointers temporaries(target.size());
    for (size_t i = 0; i < std::min(target.size(), m_components.size()); ++i)
    {
        size_t const si = fromFront ? i : m_components.size() - 1 - i;
        size_t const ti = fromFront ? i : target.size() - 1 - i;
        if (m_components[si] && target[ti])
        {
            temporaries[ti] = m_components[si]->closestTemporaryType(target[ti]);
            internalAssert(temporaries[ti], "");
        }
    }
    return std::make_shared<TupleType>(std::move(temporaries));
}

std::string TupleType::toString(bool _short) const
{
    if (m_components.empty())
        return "tuple()";
    std::string text = "tuple(";
    for (auto const& component : m_components)
        text += (component ? component->toString(_short) : "") + ",";
    // Turns the last comma into the closing bracket: a bool and a gap print as tuple(bool,). The
    // empty tuple returns earlier because its opening bracket would be overwritten.
    text.back() = ')';
    return text;
}

} // namespace dev::corvel
