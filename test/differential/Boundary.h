// The boundary cases of the differential test: small contracts whose inputs come from outside and are made
// malformed on purpose. Arrays of narrow types and of enums arrive in call data or as constructor arguments
// with dirty high bits, values out of range, and lengths and offsets that reach past the data, under either
// coder; structs that hold arrays of mappings are assigned from storage to storage; storage arrays are given
// lengths up to the largest they can hold and past it. A plain model decodes the bytes as the language defines
// them (each narrow value cleaned as a single value of its type is, an enum out of range refused, data that is
// not there refused where the decoder checks its bounds) and predicts the result, the failure and the storage.
#pragma once

#include <libcore/Common.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dev::test::differential
{

/// A value type that is stored in less than a word, or in a word, in the boundary cases.
struct Scalar
{
    enum class Kind
    {
        Unsigned,
        Signed,
        Bool,
        /// bytes1 to bytes32; `bits` is eight times the number of bytes.
        FixedBytes,
        /// The program's enum `E<enumIndex>`, whose `members` values are 0 to members - 1.
        Enum,
    };
    Kind kind = Kind::Unsigned;
    unsigned bits = 256;
    unsigned enumIndex = 0;
    unsigned members = 0;
};

/// A parameter: one value, or an array of them, fixed-size when `length` is set.
struct BoundaryParameter
{
    Scalar element;
    bool array = false;
    std::optional<unsigned> length;
};

/// What a call or the constructor does with a parameter.
struct Use
{
    enum class Kind
    {
        /// Returns the parameter as it is.
        Whole,
        /// Returns one element, `index`, of the array.
        Element,
        Length,
        /// Returns keccak256(abi.encodePacked(parameter)).
        PackedHash,
        /// Returns keccak256(abi.encode(...all parameters)).
        EncodedHash,
        /// Assigns the parameter to its state variable.
        Store,
    };
    Kind kind = Kind::Whole;
    unsigned parameter = 0;
    unsigned index = 0;
};

/// A member of the struct of an assignment case.
struct Member
{
    enum class Kind
    {
        Value,
        ValueArray,
        Mapping,
        MappingArray,
    };
    Kind kind = Kind::Value;
    /// The type of a value or of the elements of a value array.
    Scalar scalar;
    /// Set for a fixed-size array of mappings.
    std::optional<unsigned> length;
};

/// One write into the source or the target of an assignment case before it is assigned.
struct Write
{
    /// 0 writes into `s`, the source; 1 into `t`, the target.
    unsigned variable = 0;
    unsigned member = 0;
    /// The new length of a dynamic array, the element of a value array, or the array index of a mapping.
    unsigned index = 0;
    /// The key of a mapping.
    unsigned key = 0;
    bigint value;
    bool resize = false;
};

/// The dynamic storage array of a lengths case.
struct StoredArray
{
    enum class Kind
    {
        /// `bytes`.
        Bytes,
        /// Elements of at most 16 bytes, several to a slot.
        Packed,
        /// Elements of one slot each.
        Word,
        /// Elements of `slots` slots each, a static array of words or a struct of them.
        Wide,
    };
    Kind kind = Kind::Word;
    /// The unsigned type of a packed or one-slot element, or of a word of a wide one.
    Scalar element;
    unsigned slots = 1;
    bool asStruct = false;
    /// What a push appends: a byte, one element, or the words of a wide element.
    std::vector<bigint> pushed;
};

/// The operations `f(op, n)` of a lengths case, by the number of `op`.
enum class LengthOperation
{
    /// Assigns `n` to the length.
    Set,
    /// Pushes `StoredArray::pushed`.
    Push,
    /// Assigns a new memory array whose length word was overwritten with `n`.
    Copy,
};

struct BoundaryCase
{
    enum class Kind
    {
        /// A public or external function `f` called with the encoded parameters.
        Call,
        /// A constructor deployed with the encoded parameters.
        Constructor,
        /// `t = s;` for two state variables of one struct type.
        Assignment,
        /// `f(op, n)` sets, grows or copies into the storage array `t` (see `LengthOperation`).
        Lengths,
    };
    Kind kind = Kind::Call;
    bool coderV2 = false;
    bool external = false;
    std::vector<unsigned> enums;
    std::vector<BoundaryParameter> parameters;
    std::vector<Use> uses;
    /// The call data (without selector) or constructor arguments of each call or deployment.
    std::vector<bytes> inputs;
    std::vector<Member> members;
    std::vector<Write> writes;
    /// Whether the assignment goes through a storage pointer to the source.
    bool throughPointer = false;
    StoredArray array;
};

/// What a call or a deployment ends in, as the model predicts it or the machine shows it.
struct BoundaryOutcome
{
    enum class Kind
    {
        Success,
        /// A refusal of the decoder: REVERT without data.
        Revert,
        /// Any failure, where the language leaves its kind open (an index out of range, too much memory).
        Failure,
        /// The invalid instruction and nothing else, as for a storage length that cannot be held.
        Invalid,
    };
    Kind kind = Kind::Success;
    bytes output;
    std::map<u256, u256> storage;
};

/// A value that the assignment case returns from its target after the assignment.
struct Read
{
    enum class Kind
    {
        Value,
        Length,
        /// The first element of a value array, or the zero value when it is empty.
        First,
        /// The entry `key` of a mapping, or of the mapping `index` of an array of them (zero past its length).
        Entry,
    };
    Kind kind = Kind::Value;
    unsigned member = 0;
    unsigned index = 0;
    unsigned key = 0;
};

/// What the assignment case returns, in order: few enough for the stack to reach.
std::vector<Read> assignmentReads(BoundaryCase const& _case);

BoundaryCase generateBoundaryCase(std::uint64_t _seed);
std::string boundarySource(BoundaryCase const& _case);
/// The ABI signature of `f` of a call, assignment or lengths case.
std::string boundarySignature(BoundaryCase const& _case);

/// The model's outcome of each input in turn; state carries over from one call to the next.
std::vector<BoundaryOutcome> boundaryModel(BoundaryCase const& _case);

struct BoundaryTally
{
    /// Cases and mismatches by the kind of case.
    unsigned cases[4] = {0, 0, 0, 0};
    unsigned mismatches[4] = {0, 0, 0, 0};
    unsigned tooDeep = 0;
    unsigned successes = 0;
    unsigned reverts = 0;
    unsigned failures = 0;
};

/// Runs one case on the machine, unoptimised and optimised, against the model; prints and returns false on a
/// mismatch.
bool checkBoundaryCase(std::uint64_t _seed, BoundaryTally& _tally);

} // namespace dev::test::differential
