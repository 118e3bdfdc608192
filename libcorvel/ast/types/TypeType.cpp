// Types of type expressions, modifiers and imported modules.

#include <libcorvel/ast/types/TypeType.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/ContractType.h>
#include <libcorvel/ast/types/EnumType.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libcore/Assertions.h>

#include <algorithm>

namespace dev::corvel
{

namespace
{

MemberList::MemberMap contractNameMembers(ContractDefinition const& _contract, ContractDefinition const* _currentScope)
{
    MemberList::MemberMap members;
    bool isBase = false;
    if (_currentScope)
    {
        auto const& bases = _currentScope->annotation().linearizedBaseContracts;
        isBase = std::find(bases.begin(), bases.end(), &_contract) != bases.end();
    }

    if (_contract.isLibrary())
        for (FunctionDefinition const* function : _contract.definedFunctions())
            if (function->isVisibleAsLibraryMember())
                members.emplace_back(function->name(), FunctionType(*function, true).asMemberFunction(true, false), function);

    if (isBase)
        for (Declaration const* declaration : _contract.inheritableMembers())
            members.emplace_back(declaration->name(), declaration->type(), declaration);
    else
    {
        for (StructDefinition const* structDefinition : _contract.definedStructs())
            members.emplace_back(structDefinition->name(), structDefinition->type(), structDefinition);
        for (EnumDefinition const* enumDefinition : _contract.definedEnums())
            members.emplace_back(enumDefinition->name(), enumDefinition->type(), enumDefinition);
    }
    return members;
}

} // namespace

std::string TypeType::richIdentifier() const
{
    return "t_type" + identifierList(m_actualType);
}

bool TypeType::operator==(Type const& _other) const
{
    if (_other.category() != category())
        return false;
    return *dynamic_cast<TypeType const&>(_other).m_actualType == *m_actualType;
}

u256 TypeType::storageSize() const
{
    internalAssert(false, "Storage size of non-storable type type requested.");
    return 0;
}

unsigned TypeType::sizeOnStack() const
{
    if (auto const* contract = dynamic_cast<ContractType const*>(m_actualType.get()))
        if (contract->contractDefinition().isLibrary())
            return 1;
    return 0;
}

bool TypeType::hasSimpleZeroValueInMemory() const
{
    internalAssert(false, "");
    return false;
}

std::string TypeType::toString(bool _short) const
{
    return "type(" + m_actualType->toString(_short) + ")";
}

std::unique_ptr<MemberList const>* TypeType::sharedMembers(ContractDefinition const* _currentScope) const
{
    if (auto const* contract = dynamic_cast<ContractType const*>(m_actualType.get()); contract && !contract->isSuper())
        return sharedMemberSlot(contract->contractDefinition(), 2, _currentScope);
    if (auto const* enumType = dynamic_cast<EnumType const*>(m_actualType.get()))
        return sharedMemberSlot(enumType->enumDefinition(), 0, _currentScope);
    return Type::sharedMembers(_currentScope);
}

MemberList::MemberMap TypeType::nativeMembers(ContractDefinition const* _currentScope) const
{
    if (auto const* contract = dynamic_cast<ContractType const*>(m_actualType.get()))
        return contractNameMembers(contract->contractDefinition(), _currentScope);
    if (auto enumType = std::dynamic_pointer_cast<EnumType const>(m_actualType))
    {
        auto const valueType = std::make_shared<EnumType>(enumType->enumDefinition());
        MemberList::MemberMap members;
        for (auto const& value : enumType->enumDefinition().members())
            members.emplace_back(value->name(), valueType);
        return members;
    }
    return {};
}

ModifierType::ModifierType(ModifierDefinition const& _modifier)
{
    auto const& parameters = _modifier.parameters();
    m_parameterTypes.reserve(parameters.size());
    for (auto const& parameter : parameters)
        m_parameterTypes.push_back(parameter->annotation().type);
}

std::string ModifierType::richIdentifier() const
{
    return "t_modifier" + identifierList(m_parameterTypes);
}

bool ModifierType::operator==(Type const& _other) const
{
    if (_other.category() != category())
        return false;
    auto const& other = dynamic_cast<ModifierType const&>(_other);
    return std::equal(m_parameterTypes.begin(), m_parameterTypes.end(), other.m_parameterTypes.begin(),
                      other.m_parameterTypes.end(), [](auto const& _a, auto const& _b) { return *_a == *_b; });
}

u256 ModifierType::storageSize() const
{
    internalAssert(false, "");
    return 0;
}

bool ModifierType::hasSimpleZeroValueInMemory() const
{
    internalAssert(false, "");
    return false;
}

std::string ModifierType::toString(bool _short) const
{
    std::string text = "modifier (";
    for (size_t i = 0; i < m_parameterTypes.size(); ++i)
        text += (i ? "," : "") + m_parameterTypes[i]->toString(_short);
    return text + ")";
}

std::string ModuleType::richIdentifier() const
{
    return "t_module_" + std::to_string(m_sourceUnit.id());
}

bool ModuleType::operator==(Type const& _other) const
{
    return _other.category() == category() && &dynamic_cast<ModuleType const&>(_other).m_sourceUnit == &m_sourceUnit;
}

bool ModuleType::hasSimpleZeroValueInMemory() const
{
    internalAssert(false, "");
    return false;
}

std::string ModuleType::toString(bool) const
{
    return "module \"" + m_sourceUnit.annotation().path + "\"";
}

MemberList::MemberMap ModuleType::nativeMembers(ContractDefinition const*) const
{
    MemberList::MemberMap members;
    for (auto const& [name, declarations] : m_sourceUnit.annotation().exportedSymbols)
        for (Declaration const* declaration : declarations)
        {
            // An import names a module again, possibly this one or one that imports this one: the list holds a module
            // type of its own, not the import's shared type, which would keep the list's owner alive.
            auto const* import = dynamic_cast<ImportDirective const*>(declaration);
            if (import && import->annotation().sourceUnit)
                members.emplace_back(name, std::make_shared<ModuleType>(*import->annotation().sourceUnit), declaration);
            else
                members.emplace_back(name, declaration->type(), declaration);
        }
    return members;
}

} // namespace dev::corvel
