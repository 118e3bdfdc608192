// Library functions that using-for directives attach to a type, and where the member lists that hold them are kept.

#include <libcorvel/ast/types/Type.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/DeclarationTypeCache.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/ReferenceType.h>

#include <unordered_set>

namespace dev::corvel
{

namespace
{

/// The directives that attach functions inside `_scope` have been resolved, so its lists can no longer change.
bool usingForResolved(ContractDefinition const& _scope)
{
    bool& resolved = typeCacheOf(_scope).usingForResolved;
    if (resolved)
        return true;
    auto const& bases = _scope.annotation().linearizedBaseContracts;
    if (bases.empty())
        return false;
    for (ContractDefinition const* contract : bases)
        for (UsingForDirective const* directive : contract->usingForDirectives())
            if (!directive->libraryName().annotation().referencedDeclaration ||
                (directive->typeName() && !directive->typeName()->annotation().type))
                return false;
    resolved = true;
    return true;
}

} // namespace

MemberList::MemberMap Type::boundFunctions(Type const& _type, ContractDefinition const& _scope)
{
    // A directive for a storage type applies to the same type in any location.
    TypePointer const normalised = ReferenceType::copyForLocationIfReference(DataLocation::Storage, _type.shared_from_this());
    std::unordered_set<FunctionDefinition const*> seen;
    // Once a library has been applied, every function it can attach is in `seen`: a later directive for the same
    // library adds nothing, whatever type it names.
    std::unordered_set<ContractDefinition const*> appliedLibraries;
    MemberList::MemberMap members;
    for (ContractDefinition const* contract : _scope.annotation().linearizedBaseContracts)
        for (UsingForDirective const* directive : contract->usingForDirectives())
        {
            // A directive that names no library is reported by the type checker when it reaches it.
            auto const* library =
                dynamic_cast<ContractDefinition const*>(directive->libraryName().annotation().referencedDeclaration);
            if (!library || !library->isLibrary() || appliedLibraries.count(library))
                continue;
            if (TypeName const* typeName = directive->typeName())
            {
                TypePointer const& target = typeName->annotation().type;
                if (!target || *normalised != *ReferenceType::copyForLocationIfReference(DataLocation::Storage, target))
                    continue;
            }
            appliedLibraries.insert(library);
            for (FunctionDefinition const* function : library->definedFunctions())
            {
                if (!function->isVisibleAsLibraryMember() || !seen.insert(function).second)
                    continue;
                auto const bound = FunctionType(*function, false).asMemberFunction(true, true);
                if (bound && _type.isImplicitlyConvertibleTo(*bound->selfType()))
                    members.emplace_back(function->name(), bound, function);
            }
        }
    return members;
}

std::unique_ptr<MemberList const>* Type::sharedMemberSlot(Declaration const& _declaration, unsigned _variant,
                                                          ContractDefinition const* _scope)
{
    if (_scope && !usingForResolved(*_scope))
        return nullptr;
    return &typeCacheOf(_declaration).memberLists[{_variant, _scope}];
}

std::unique_ptr<MemberList const>* Type::sharedMembers(ContractDefinition const* _currentScope) const
{
    if (!_currentScope || !usingForResolved(*_currentScope))
        return nullptr;
    return &typeCacheOf(*_currentScope).scopedMemberLists[richIdentifier()];
}

std::unique_ptr<MemberList const>* FunctionType::sharedMembers(ContractDefinition const* _currentScope) const
{
    if (!_currentScope || !usingForResolved(*_currentScope))
        return nullptr;
    // The `gas` and `value` members are copies of this very function, with its declaration and parameter names,
    // which the rich identifier leaves out: `this.g.gas(1)({a: 1, b: 2})` must bind the names of g, not those of
    // another function of the same type whose list was asked first. No rich identifier holds "#".
    std::string key = richIdentifier();
    if (m_declaration || m_arbitraryParameters || !m_parameterNames.empty() || !m_returnParameterNames.empty())
    {
        key += "#" + (m_declaration ? std::to_string(m_declaration->id()) : std::string()) + (m_arbitraryParameters ? "*" : "");
        for (std::string const& name : m_parameterNames)
            key += "," + name;
        key += "#";
        for (std::string const& name : m_returnParameterNames)
            key += "," + name;
    }
    return &typeCacheOf(*_currentScope).scopedMemberLists[key];
}

} // namespace dev::corvel
