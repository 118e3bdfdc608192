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
    if (auto const* reference = dynamic_cast<ReferenceType const*>(_type.get()))
        return reference->copyForLocation(_location, false);
    return _type;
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
