// The view of a function type from outside the contract: interface types, external signatures and selectors.

#include <libcorvel/ast/types/FunctionType.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Assertions.h>
#include <libcore/Keccak256.h>

namespace dev::corvel
{

// Derives the outside view of a function type in a chain: the selector hashes the external
// signature, and the signature is spelled from the interface types of the parameters. Signature
// and selector are stored in mutable members on first request, while the interface type is built
// anew on each call. All of it starts from the declaration, which supplies the name and tells
// whether library rules apply. A parameter or return type without an interface type makes the
// interface function type null.
FunctionTypePointer FunctionType::interfaceFunctionType() const
{
    internalAssert(m_declaration, "Declaration needed to determine interface function type.");
    bool const inLibrary = declaredInLibrary();

    auto const interfaceTypes = [&](TypePointers const& _types, TypePointers& _result)
    {
        _result.reserve(_types.size());
        for (auto const& type : _types)
        {
            _result.push_back(type->interfaceType(inLibrary));
            if (!_result.back())
                return false;
        }
        return true;
    };
    TypePointers parameterTypes;
    TypePointers returnParameterTypes;
    if (!interfaceTypes(m_parameterTypes, parameterTypes) || !interfaceTypes(m_returnParameterTypes, returnParameterTypes))
        return nullptr;
    // An accessor that would return nothing (a struct of mappings only) has no external form.
    if (dynamic_cast<VariableDeclaration const*>(m_declaration) && returnParameterTypes.empty())
        return nullptr;

    // The gas, value and bound flags fall back to false, so the self entry of a bound function
    // becomes an ordinary first parameter and appears in the external signature.
    return std::make_shared<FunctionType>(std::move(parameterTypes), std::move(returnParameterTypes), m_parameterNames,
                                          m_returnParameterNames, m_kind, m_arbitraryParameters, m_stateMutability,
                                          m_declaration);
}

std::string FunctionType::externalSignature() const
{
    if (m_externalSignature)
        return *m_externalSignature;

    internalAssert(m_declaration, "External signature of function needs declaration");
    internalAssert(!m_declaration->name().empty(), "Fallback function has no signature.");
    bool const inLibrary = declaredInLibrary();
    FunctionTypePointer external = interfaceFunctionType();
    internalAssert(external, "External function type requested.");

    std::string signature = m_declaration->name() + "(";
    bool first = true;
    for (auto const& type : external->parameterTypes())
    {
        internalAssert(type, "Parameter should have external type.");
        signature += (first ? "" : ",") + type->signatureInExternalFunction(inLibrary);
        // The suffix keeps a library function that takes a storage reference apart from one taking
        // the same type by value: f(T storage) hashes differently from f(T).
        if (inLibrary && type->dataStoredIn(DataLocation::Storage))
            signature += " storage";
        first = false;
    }
    m_externalSignature = signature + ")";
    return *m_externalSignature;
}

FixedHash<4> FunctionType::selector() const
{
    // The first call also fills the signature cache, as the hash is taken over
    // externalSignature().
    if (!m_selector)
        m_selector = FixedHash<4>(keccak256(externalSignature()));
    return *m_selector;
}

u256 FunctionType::externalIdentifier() const
{
    return u256(static_cast<uint32_t>(selector()));
}

} // namespace dev::corvel
