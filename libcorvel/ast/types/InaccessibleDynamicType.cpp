// The placeholder for returned data that cannot be read.

#include <libcorvel/ast/types/InaccessibleDynamicType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/types/IntegerType.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

bool InaccessibleDynamicType::hasSimpleZeroValueInMemory() const
{
    internalAssert(false, "");
    return false;
}

TypePointer InaccessibleDynamicType::decodingType() const
{
    return TypeProvider::uint256();
}

} // namespace dev::corvel
