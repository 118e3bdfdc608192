#pragma once

#include <libcore/Exceptions.h>

namespace dev
{
namespace zol
{

struct AssemblyException : virtual Exception
{
};
struct OptimizerException : virtual AssemblyException
{
};
/// The code generator of the optimiser cannot reach a value; the chunk keeps its original items.
struct StackTooDeepException : virtual OptimizerException
{
};
/// The code generator of the optimiser needs a value that is not on the stack; the chunk keeps its original items.
struct ItemNotAvailableException : virtual OptimizerException
{
};

} // namespace zol

namespace corvel
{

DEV_SIMPLE_EXCEPTION(InvalidOpcode);
DEV_SIMPLE_EXCEPTION(InvalidDeposit);

} // namespace corvel
} // namespace dev
