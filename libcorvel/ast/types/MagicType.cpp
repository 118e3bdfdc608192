// The magic objects block, msg, tx and abi.

#include <libcorvel/ast/types/MagicType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/types/ArrayType.h>
#include <libcorvel/ast/types/FixedBytesType.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/IntegerType.h>

#include <libcore/Assertions.h>

#include <array>
#include <string_view>

namespace dev::corvel
{

namespace
{

// One row of the table below. The texts are views of string literals, which live as long as the
// program, so the table can be a compile-time constant.
struct MagicKindInfo
{
    MagicType::Kind kind;
    std::string_view name;
    // Kept apart from `name` because it can't be derived from it: `msg` has `t_magic_message` and
    // `tx` has `t_magic_transaction`.
    std::string_view richIdentifier;
};

// The rows must stand in the order of the enumerators of `MagicType::Kind`, because kindInfo()
// uses the enumerator as index and doesn't compare `kind`. Transaction has the value 2 and so
// reads the third row, `tx`.
constexpr std::array c_magicKinds{
    MagicKindInfo{MagicType::Kind::Block, "block", "t_magic_block"},
    MagicKindInfo{MagicType::Kind::Message, "msg", "t_magic_message"},
    MagicKindInfo{MagicType::Kind::Transaction, "tx", "t_magic_transaction"},
    MagicKindInfo{MagicType::Kind::ABI, "abi", "t_magic_abi"},
};

MagicKindInfo const* kindInfo(MagicType::Kind _kind)
{
    // A value past the last row gives null instead of a read beyond the array; richIdentifier()
    // and toString() assert on that before they use the row.
    auto const index = static_cast<size_t>(_kind);
    return index < c_magicKinds.size() ? &c_magicKinds[index] : nullptr;
}

TypePointer uint256()
{
    return TypeProvider::uint256();
}

TypePointer identity()
{
    return TypeProvider::identity();
}

/// An `abi` encoder: the given leading parameters, then any arguments, returning `bytes memory`.
TypePointer abiEncoder(TypePointers _parameters, FunctionType::Kind _kind)
{
    return std::make_shared<FunctionType>(std::move(_parameters), TypePointers{std::make_shared<ArrayType>(DataLocation::Memory)},
                                          std::vector<std::string>{}, std::vector<std::string>{}, _kind, true,
                                          StateMutability::Pure);
}

} // namespace

std::string MagicType::richIdentifier() const
{
    auto const* info = kindInfo(m_kind);
    internalAssert(info, "Unknown kind of magic");
    return std::string(info->richIdentifier);
}

bool MagicType::operator==(Type const& _other) const
{
    // The category is compared first, since a dynamic_cast of a reference to another class would
    // throw. Two magic types are then equal when their kinds are.
    return _other.category() == category() && dynamic_cast<MagicType const&>(_other).m_kind == m_kind;
}

bool MagicType::hasSimpleZeroValueInMemory() const
{
    // The question must not be asked of a magic object, so any call is an internal error; the
    // return only gives the function a value.
    internalAssert(false, "");
    return false;
}

std::string MagicType::toString(bool) const
{
    auto const* info = kindInfo(m_kind);
    internalAssert(info, "Unknown kind of magic.");
    return std::string(info->name);
}

MemberList::MemberMap MagicType::nativeMembers(ContractDefinition const*) const
{
    // Each case returns its own list, so only a value outside the enumerators reaches the
    // assertion after the switch. The scope is ignored: the members are the same in every
    // contract.
    switch (m_kind)
    {
    case Kind::Block:
        return {
            {"coinbase", identity()},
            {"timestamp", uint256()},
            {"blockhash", std::make_shared<FunctionType>(std::vector<std::string>{"uint"}, std::vector<std::string>{"bytes32"},
                                                         FunctionType::Kind::BlockHash, false, StateMutability::View)},
            {"difficulty", uint256()},
            {"number", uint256()},
            {"gaslimit", uint256()}};
    case Kind::Message:
        return {{"sender", identity()},
                {"gas", uint256()},
                {"value", uint256()},
                {"data", std::make_shared<ArrayType>(DataLocation::CallData)},
                {"sig", TypeProvider::fixedBytes(4)}};
    case Kind::Transaction:
        return {{"origin", identity()}, {"gasprice", uint256()}, {"txhash", identity()}};
    case Kind::ABI:
        return {{"encode", abiEncoder({}, FunctionType::Kind::ABIEncode)},
                {"encodePacked", abiEncoder({}, FunctionType::Kind::ABIEncodePacked)},
                {"encodeWithSelector", abiEncoder({TypeProvider::fixedBytes(4)}, FunctionType::Kind::ABIEncodeWithSelector)},
                {"encodeWithSignature", abiEncoder({std::make_shared<ArrayType>(DataLocation::Memory, true)},
                                                   FunctionType::Kind::ABIEncodeWithSignature)}};
    }
    internalAssert(false, "Unknown kind of magic.");
    return {};
}

} // namespace dev::corvel
