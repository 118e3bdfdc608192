// Sizes, members, argument matching and kind predicates of function types.

#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/types/FixedBytesType.h>
#include <libcorvel/ast/types/FunctionTypeKinds.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

// Answers how much room a function value takes, which members it has and which arguments it
// accepts, mostly from the kind's row in the table plus the gas, value and bound flags. Calldata
// size is the storage size, rounded up to whole 32-byte words when padded: 24 bytes become (24 +
// 31) / 32 * 32 = 32. Storage questions are asserted to concern internal or external functions.
unsigned FunctionType::calldataEncodedSize(bool _padded) const
{
    unsigned const size = storageBytes();
    return _padded ? (size + 31) / 32 * 32 : size;
}

u256 FunctionType::storageSize() const
{
    internalAssert(isStorable(), "Storage size of non-storable function type requested.");
    return 1;
}

unsigned FunctionType::storageBytes() const
{
    // An external function keeps the low 20 bytes of the callee's identity and the 4-byte selector.
    internalAssert(isStorable(), "Storage size of non-storable function type requested.");
    return m_kind == Kind::External ? 24 : 8;
}

unsigned FunctionType::sizeOnStack() const
{
    // The rows of SetGas and SetValue hold zero slots, because such a value is still the function
    // it will return. Its kind is therefore read from the single return type: the gas member of a
    // plain external function takes 2 slots.
    Kind kind = m_kind;
    if (kind == Kind::SetGas || kind == Kind::SetValue)
    {
        internalAssert(m_returnParameterTypes.size() == 1, "");
        kind = dynamic_cast<FunctionType const&>(*m_returnParameterTypes.front()).m_kind;
    }
    unsigned size = detail::functionKindInfo(kind).stackSize;
    // Amounts already attached and the self value lie on the stack beside the function: an
    // external function with gas and value set takes 2 + 1 + 1 = 4 slots.
    if (m_gasSet)
        ++size;
    if (m_valueSet)
        ++size;
    if (m_bound)
        size += m_parameterTypes.front()->sizeOnStack();
    return size;
}

TypePointer FunctionType::encodingType() const
{
    // With gas or value attached the value is no longer the two words that the encoder writes.
    if (m_kind == Kind::External && !m_gasSet && !m_valueSet)
        return shared_from_this();
    return nullptr;
}

TypePointer FunctionType::interfaceType(bool) const
{
    // Null for internal functions, which in turn makes interfaceFunctionType null for a function
    // that has one among its parameters.
    return encodingType();
}

MemberList::MemberMap FunctionType::nativeMembers(ContractDefinition const*) const
{
    if (!detail::functionKindInfo(m_kind).hasMembers)
        return {};

    MemberList::MemberMap members;
    if (m_kind == Kind::External && !m_gasSet && !m_valueSet)
        members.emplace_back("selector", TypeProvider::fixedBytes(4));
    // Builds the type of a member that takes one uint and returns this function with one more
    // amount marked. The present flags are passed on so that sizeOnStack counts the amounts
    // already attached.
    auto const setter = [&](Kind _kind, bool _setGas)
    {
        return std::make_shared<FunctionType>(parseElementaryTypeVector({"uint"}),
                                              TypePointers{copyAndSetGasOrValue(_setGas, !_setGas)}, std::vector<std::string>{},
                                              std::vector<std::string>{}, _kind, false, StateMutability::NonPayable, nullptr,
                                              m_gasSet, m_valueSet);
    };
    if (m_kind != Kind::BareDelegateCall && isPayable())
        members.emplace_back("value", setter(Kind::SetValue, false));
    if (m_kind != Kind::Creation)
        members.emplace_back("gas", setter(Kind::SetGas, true));
    return members;
}

bool FunctionType::canTakeArguments(TypePointers const& _argumentTypes, TypePointer const& _selfType) const
{
    // The self type is checked apart from the arguments, since parameterTypes() leaves the self
    // entry out. This happens before the shortcut for arbitrary parameters, so a wrong self type
    // is refused there too.
    internalAssert(!m_bound || _selfType, "");
    if (m_bound && !_selfType->isImplicitlyConvertibleTo(*selfType()))
        return false;
    if (m_arbitraryParameters)
        return true;
    TypePointers const parameters = parameterTypes();
    if (_argumentTypes.size() != parameters.size())
        return false;
    for (size_t i = 0; i < parameters.size(); ++i)
        if (!_argumentTypes[i]->isImplicitlyConvertibleTo(*parameters[i]))
            return false;
    return true;
}

bool FunctionType::hasEqualArgumentTypes(FunctionType const& _other) const
{
    // The sizes must be compared first: this form of std::equal reads as many elements from the
    // second list as the first one has.
    return m_parameterTypes.size() == _other.m_parameterTypes.size() &&
           std::equal(m_parameterTypes.begin(), m_parameterTypes.end(), _other.m_parameterTypes.begin(),
                      [](TypePointer const& _a, TypePointer const& _b) { return *_a == *_b; });
}

bool FunctionType::isBareCall() const
{
    return detail::functionKindInfo(m_kind).bareCall;
}

bool FunctionType::isPure() const
{
    // Decided by the kind alone; the state mutability plays no part.
    return detail::functionKindInfo(m_kind).pure;
}

bool FunctionType::padArguments() const
{
    return detail::functionKindInfo(m_kind).padArguments;
}

bool FunctionType::takesSinglePackedBytesParameter() const
{
    return detail::functionKindInfo(m_kind).singlePackedBytesParameter;
}

} // namespace dev::corvel
