#pragma once

#include <libcorvel/ast/types/BoolType.h>
#include <libcorvel/ast/types/FixedBytesType.h>
#include <libcorvel/ast/types/IntegerType.h>

#include <memory>

namespace dev::corvel
{

/// Shared instances of the elementary value types, so that each use of `uint256` or `bool` does not build (and
/// cache members for) a type of its own. The member cache of a type is keyed by scope contract, so the instances
/// must not outlive the syntax trees they were asked about: `reset` drops them and is called before each
/// compilation, where the node identifiers are reset.
class TypeProvider
{
public:
    static std::shared_ptr<BoolType const> boolType();
    static std::shared_ptr<IntegerType const> identity() { return integer(256, IntegerType::Modifier::Identity); }
    static std::shared_ptr<IntegerType const> uint256() { return integer(256, IntegerType::Modifier::Unsigned); }
    static std::shared_ptr<IntegerType const> uint(unsigned _bits) { return integer(_bits, IntegerType::Modifier::Unsigned); }
    /// The width is checked as by the `IntegerType` constructor.
    static std::shared_ptr<IntegerType const> integer(unsigned _bits, IntegerType::Modifier _modifier);
    static std::shared_ptr<FixedBytesType const> fixedBytes(unsigned _bytes);

    static void reset();
};

} // namespace dev::corvel
