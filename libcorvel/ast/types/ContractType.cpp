// Contract types: conversions, members, storage layout and the creation type.

#include <libcorvel/ast/types/ContractType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/IntegerType.h>
#include <libcorvel/ast/types/ParameterClasses.h>
#include <libcorvel/ast/types/TupleType.h>
#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libcore/Assertions.h>

#include <algorithm>
#include <map>

namespace dev::corvel
{

namespace
{

std::vector<ContractDefinition const*> const& linearizedBases(ContractDefinition const& _contract)
{
    // The contract itself comes first and its most basic ancestor last. superMembers() skips that
    // first entry, and stateVariables() walks the list backwards.
    return _contract.annotation().linearizedBaseContracts;
}

/// The most derived visible implementation of each function signature among the bases of `_contract`.
MemberList::MemberMap superMembers(ContractDefinition const& _contract)
{
    auto const& bases = linearizedBases(_contract);
    internalAssert(!bases.empty(), "linearizedBaseContracts should at least contain the most derived contract.");
    MemberList::MemberMap members;
    // The classes of parameter types met under each name: a function whose class was met is overridden.
    std::map<std::string, ParameterClasses> met;
    // Starting one past the front leaves out the contract's own functions, as `super` reaches only
    // the bases. The walk goes from derived to basic, so the first implementation met under a
    // signature hides the later ones.
    for (auto base = bases.begin() + 1; base != bases.end(); ++base)
        for (FunctionDefinition const* function : (*base)->definedFunctions())
        {
            // This test comes before the class is recorded, so a function that cannot be seen does
            // not hide a visible one of the same signature in a later base.
            if (!function->isVisibleInDerivedContracts())
                continue;
            auto functionType = std::make_shared<FunctionType>(*function, true);
            ParameterClasses& classes = met[function->name()];
            // The count is taken before classOf(), which adds a class for types it has not met.
            // With one class known, a result of 1 means a new signature and 0 one that is already
            // overridden.
            size_t const known = classes.size();
            if (classes.classOf(functionType->parameterTypes()) == known)
                members.emplace_back(function->name(), std::move(functionType), function);
        }
    return members;
}

/// The external interface as members, ordered by selector. Functions whose selectors collide both stay members, so
/// that the analysis can report the collision.
MemberList::MemberMap interfaceMembers(ContractDefinition const& _contract)
{
    auto functions = _contract.interfaceFunctionList();
    // The sort is stable, so functions with colliding selectors keep the order in which the
    // interface list gave them.
    std::stable_sort(functions.begin(), functions.end(), [](auto const& _a, auto const& _b) { return _a.first < _b.first; });
    MemberList::MemberMap members;
    members.reserve(functions.size());
    for (auto const& [selector, function] : functions)
    {
        Declaration const& declaration = function->declaration();
        members.emplace_back(declaration.name(), function->asMemberFunction(_contract.isLibrary()), &declaration);
    }
    return members;
}

} // namespace

std::string ContractType::richIdentifier() const
{
    // The id keeps contracts of the same name apart, and the prefix keeps a contract apart from
    // its `super`, as operator== does.
    return (m_super ? "t_super" : "t_contract") + parenthesizeUserIdentifier(m_contract.name()) + std::to_string(m_contract.id());
}

bool ContractType::isImplicitlyConvertibleTo(Type const& _convertTo) const
{
    // `super` has no value on the stack, so there is nothing to convert, in either direction.
    if (m_super)
        return false;
    if (_convertTo.category() == Category::Contract && dynamic_cast<ContractType const&>(_convertTo).m_super)
        return false;
    if (*this == _convertTo)
        return true;
    // An integer type is accepted here only if it is the identity type; other integers need an
    // explicit conversion.
    if (_convertTo.category() == Category::Integer)
        return dynamic_cast<IntegerType const&>(_convertTo).isIdentity();
    if (_convertTo.category() == Category::Contract)
    {
        auto const& bases = linearizedBases(m_contract);
        auto const* target = &dynamic_cast<ContractType const&>(_convertTo).m_contract;
        // The list is already flattened, so a base at any depth qualifies. With C deriving from B
        // and B from A, C converts to A, but A does not convert to C, as C is missing from A's
        // list.
        return std::find(bases.begin(), bases.end(), target) != bases.end();
    }
    return false;
}

bool ContractType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    if (m_super || (_convertTo.category() == Category::Contract && dynamic_cast<ContractType const&>(_convertTo).m_super))
        return false;
    // Beyond the implicit rules, every integer type and every contract type will do, so two
    // contracts need not be related for an explicit conversion.
    return isImplicitlyConvertibleTo(_convertTo) || _convertTo.category() == Category::Integer ||
           _convertTo.category() == Category::Contract;
}

TypePointer ContractType::unaryOperatorResult(Token::Value _operator) const
{
    if (m_super || _operator != Token::Delete)
        return nullptr;
    return std::make_shared<TupleType>();
}

TypePointer ContractType::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    if (m_super)
        return nullptr;
    // The cast gives null for a null operand and for other categories, so this turns away nothing
    // but `super` on the right.
    if (auto const* other = dynamic_cast<ContractType const*>(_other.get()); other && other->m_super)
        return nullptr;
    return Type::binaryOperatorResult(_operator, _other);
}

bool ContractType::operator==(Type const& _other) const
{
    if (_other.category() != category())
        return false;
    auto const& other = dynamic_cast<ContractType const&>(_other);
    return &other.m_contract == &m_contract && other.m_super == m_super;
}

unsigned ContractType::calldataEncodedSize(bool _padded) const
{
    internalAssert(!m_super, "");
    return encodingType()->calldataEncodedSize(_padded);
}

unsigned ContractType::storageBytes() const
{
    internalAssert(!m_super, "");
    return 32;
}

std::string ContractType::toString(bool) const
{
    return std::string(m_contract.isLibrary() ? "library " : "contract ") + (m_super ? "super " : "") + m_contract.name();
}

std::string ContractType::canonicalName() const
{
    return m_contract.annotation().canonicalName;
}

TypePointer ContractType::encodingType() const
{
    if (m_super)
        return nullptr;
    return TypeProvider::identity();
}

TypePointer ContractType::interfaceType(bool _inLibrary) const
{
    if (m_super)
        return nullptr;
    return _inLibrary ? shared_from_this() : encodingType();
}

std::unique_ptr<MemberList const>* ContractType::sharedMembers(ContractDefinition const* _currentScope) const
{
    // The contract's name uses variant 2 (see `TypeType`).
    return sharedMemberSlot(m_contract, m_super ? 1 : 0, _currentScope);
}

// The scope decides whether the members of identity are added: they are, unless its source unit
// enables V050. A library contributes no interface functions here, and `super` gets the functions
// of the bases without the identity members.
MemberList::MemberMap ContractType::nativeMembers(ContractDefinition const* _currentScope) const
{
    internalAssert(_currentScope, "");
    if (m_super)
        return superMembers(m_contract);
    MemberList::MemberMap members;
    if (!m_contract.isLibrary())
        members = interfaceMembers(m_contract);
    if (!_currentScope->sourceUnit().annotation().enabledFeatures.count(ExperimentalFeature::V050))
        addNonConflictingIdentityMembers(members);
    return members;
}

bool ContractType::isPayable() const
{
    FunctionDefinition const* fallback = m_contract.fallbackFunction();
    return fallback && fallback->isPayable();
}

// Built once per type object and kept, so the returned reference lives as long as this object. The
// function type returns a ContractType of its own making, so its return entry does not tie the two
// into an ownership cycle.
FunctionTypePointer const& ContractType::newExpressionType() const
{
    if (!m_constructorType)
        m_constructorType = FunctionType::newExpressionType(m_contract);
    return m_constructorType;
}

std::vector<std::tuple<VariableDeclaration const*, u256, unsigned>> ContractType::stateVariables() const
{
    std::vector<VariableDeclaration const*> variables;
    auto const& bases = linearizedBases(m_contract);
    // Walking backwards puts the most basic contract first. With C deriving from B, the variables
    // of B take the first positions and those of C follow; another order would change the slots.
    // Constants take no storage and are dropped before the offsets are computed.
    for (auto base = bases.rbegin(); base != bases.rend(); ++base)
        for (VariableDeclaration const* variable : (*base)->stateVariables())
            if (!variable->isConstant())
                variables.push_back(variable);

    TypePointers types;
    types.reserve(variables.size());
    for (auto const* variable : variables)
        types.push_back(variable->annotation().type);
    StorageOffsets offsets;
    offsets.computeOffsets(types);

    std::vector<std::tuple<VariableDeclaration const*, u256, unsigned>> layout;
    // Offsets are looked up by position, so `types` must stay in step with `variables`. A variable
    // without an offset is left out of the layout.
    for (size_t i = 0; i < variables.size(); ++i)
        if (auto const* offset = offsets.offset(i))
            layout.emplace_back(variables[i], offset->first, offset->second);
    return layout;
}

void ContractType::addNonConflictingIdentityMembers(MemberList::MemberMap& _members)
{
    auto const identity = TypeProvider::identity();
    for (auto const& identityMember : identity->nativeMembers(nullptr))
    {
        bool clash = false;
        for (auto const& member : _members)
        {
            if (member.name != identityMember.name)
                continue;
            // A different category under the same name hides the identity member at once. Among
            // functions equal parameters do: `f(uint256)` in the list hides an identity
            // `f(uint256)` but stands beside an identity `f()`.
            if (member.type->category() != identityMember.type->category())
                clash = true;
            else if (auto const* function = dynamic_cast<FunctionType const*>(member.type.get()))
                clash = function->hasEqualArgumentTypes(dynamic_cast<FunctionType const&>(*identityMember.type));
            if (clash)
                break;
        }
        if (!clash)
            _members.push_back(identityMember);
    }
}

} // namespace dev::corvel
