#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

TypePointer ReferenceType::unaryOperatorResult(Token::Value _operator) const
{
    if (_operator != Token::Delete)
        return {};
    switch (m_location)
    {
    case DataLocation::CallData:
        return {};
    case DataLocation::Memory:
        return std::make_shared<TupleType>();
    case DataLocation::Storage:
        if (m_isPointer)
            return {};
        return std::make_shared<TupleType>();
    }
    return {};
}

TypePointer ReferenceType::mobileType() const
{
    return copyForLocation(m_location, true);
}

TypePointer ReferenceType::copyForLocationIfReference(DataLocation _location, TypePointer const& _type)
{
    auto const* reference = dynamic_cast<ReferenceType const*>(_type.get());
    if (!reference)
        return _type;
    // Types are immutable, and a copy in the form the type already has would equal it; copying anyway would copy
    // every nested element type, and an array type copies its element type on construction, so a chain of n
    // nested arrays would cost n^2 types.
    if (reference->location() == _location && !reference->isPointer())
        return _type;
    return reference->copyForLocation(_location, false);
}

std::string ReferenceType::stringForReferencePart() const
{
    switch (m_location)
    {
    case DataLocation::Storage:
        return std::string("storage ") + (m_isPointer ? "pointer" : "ref");
    case DataLocation::CallData:
        return "calldata";
    case DataLocation::Memory:
        return "memory";
    }
    internalAssert(false, "");
    return {};
}

std::string ReferenceType::identifierLocationSuffix() const
{
    std::string suffix;
    switch (m_location)
    {
    case DataLocation::Storage:
        suffix = "_storage";
        break;
    case DataLocation::Memory:
        suffix = "_memory";
        break;
    case DataLocation::CallData:
        suffix = "_calldata";
        break;
    }
    if (m_isPointer)
        suffix += "_ptr";
    return suffix;
}
