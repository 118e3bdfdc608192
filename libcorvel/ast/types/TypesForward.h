#pragma once

#include <libcorvel/ast/ASTForward.h>

#include <memory>
#include <vector>

// Forward declarations of every type class, so that headers can name types without including their families.

namespace dev::corvel
{

class Type;
class IntegerType;
class RationalNumberType;
class StringLiteralType;
class BoolType;
class FixedPointType;
class ReferenceType;
class ArrayType;
class FixedBytesType;
class ContractType;
class StructType;
class FunctionType;
class EnumType;
class TupleType;
class MappingType;
class TypeType;
class ModifierType;
class MagicType;
class ModuleType;
class InaccessibleDynamicType;

class MemberList;
class StorageOffsets;
class TypeProvider;

using TypePointer = std::shared_ptr<Type const>;
using TypePointers = std::vector<TypePointer>;
using FunctionTypePointer = std::shared_ptr<FunctionType const>;

/// Where the value of a reference type lives.
enum class DataLocation
{
    Storage,
    CallData,
    Memory
};

} // namespace dev::corvel
