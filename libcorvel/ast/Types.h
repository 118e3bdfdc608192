#pragma once

// Every family of types, for the passes that use many of them.

#include <libcorvel/ast/types/ArrayType.h>
#include <libcorvel/ast/types/BoolType.h>
#include <libcorvel/ast/types/ContractType.h>
#include <libcorvel/ast/types/EnumType.h>
#include <libcorvel/ast/types/FixedBytesType.h>
#include <libcorvel/ast/types/FunctionKind.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/InaccessibleDynamicType.h>
#include <libcorvel/ast/types/IntegerType.h>
#include <libcorvel/ast/types/MagicType.h>
#include <libcorvel/ast/types/MappingType.h>
#include <libcorvel/ast/types/RationalNumberType.h>
#include <libcorvel/ast/types/ReferenceType.h>
#include <libcorvel/ast/types/StringLiteralType.h>
#include <libcorvel/ast/types/StructType.h>
#include <libcorvel/ast/types/TupleType.h>
#include <libcorvel/ast/types/Type.h>
#include <libcorvel/ast/types/TypeProvider.h>
#include <libcorvel/ast/types/TypeType.h>
