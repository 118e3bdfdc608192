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
    sharedTypes() = SharedTypes();
}
