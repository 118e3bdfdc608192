#include <libcorvel/ast/types/TypeProvider.h>

#include <array>

using namespace dev;
using namespace dev::corvel;

namespace
{

struct SharedTypes
{
    std::shared_ptr<BoolType const> boolType;
    /// Indexed by modifier and by bits / 8 - 1.
    std::array<std::array<std::shared_ptr<IntegerType const>, 32>, 3> integers;
    /// Indexed by bytes - 1.
    std::array<std::shared_ptr<FixedBytesType const>, 32> fixedBytes;
};

SharedTypes& sharedTypes()
{
    static SharedTypes s_types;
    return s_types;
}

} // namespace

std::shared_ptr<BoolType const> TypeProvider::boolType()
{
    auto& type = sharedTypes().boolType;
    if (!type)
        type = std::make_shared<BoolType>();
    return type;
}

std::shared_ptr<IntegerType const> TypeProvider::integer(unsigned _bits, IntegerType::Modifier _modifier)
{
    if (_bits == 0 || _bits > 256 || _bits % 8 != 0 || (_modifier == IntegerType::Modifier::Identity && _bits != 256))
    {
        return std::make_shared<IntegerType>(_bits, _modifier); // raises the constructor's error
    }
    auto& type = sharedTypes().integers[static_cast<size_t>(_modifier)][_bits / 8 - 1];
    if (!type)
        type = std::make_shared<IntegerType>(_bits, _modifier);
    return type;
}

std::shared_ptr<FixedBytesType const> TypeProvider::fixedBytes(unsigned _bytes)
{
    if (_bytes == 0 || _bytes > 32)
    {
        return std::make_shared<FixedBytesType>(_bytes); // raises the constructor's error
    }
    auto& type = sharedTypes().fixedBytes[_bytes - 1];
    if (!type)
        type = std::make_shared<FixedBytesType>(_bytes);
    return type;
}

void TypeProvider::reset()
{
    // A member list can hold its own type (a bound library function takes the type it is bound to): drop the lists
    // first, or the old instances would keep each other alive.
    auto& types = sharedTypes();
    auto const release = [](auto const& _type)
    {
        if (_type)
            _type->clearMembers();
    };
    release(types.boolType);
    for (auto const& row : types.integers)
        for (auto const& type : row)
            release(type);
    for (auto const& type : types.fixedBytes)
        release(type);
    types = SharedTypes();
}
