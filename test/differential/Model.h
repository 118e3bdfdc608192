// A plain evaluator of the random programs, written from the meaning of the language alone: values are
// mathematical integers reduced to their type's range, memory objects are shared by reference, storage is
// copied into, and operands are evaluated in the language's order. It knows nothing of the machine, except
// at the end, where `storage` lays the state variables out in slots to compare them with the machine's.
#pragma once

#include <test/differential/Program.h>

#include <map>
#include <memory>
#include <vector>

namespace dev::test::differential
{

struct Object;
using ObjectPtr = std::shared_ptr<Object>;

/// A number for a value type (a bool is 0 or 1), an object for a struct or an array.
struct Value
{
    bigint number;
    ObjectPtr object;
};

/// The fields of a struct or the elements of an array.
struct Object
{
    std::vector<Value> items;
};

struct ModelResult
{
    bool success = false;
    /// The returned values as their words hold them: integers reduced to their type's range (negative ones
    /// still negative), byte strings shifted to the left end of the word.
    std::vector<bigint> values;
};

/// Thrown when a program runs longer than the model allows; such programs are skipped.
struct ModelExhausted
{
};

class Model
{
public:
    explicit Model(Program const& _program);

    /// Calls the entry function with its arguments. A failed call leaves the state as it was.
    ModelResult call(std::vector<bigint> const& _arguments);

    /// The state variables laid out in storage slots; slots holding zero are left out.
    std::map<u256, u256> storage() const;

private:
    Program const& m_program;
    ObjectPtr m_state;
};

/// Reduces a number to the range of an integer type, in two's complement; a fixed-size byte string is held as
/// the unsigned number its bytes spell.
bigint wrap(bigint const& _value, Type const& _type);

} // namespace dev::test::differential
