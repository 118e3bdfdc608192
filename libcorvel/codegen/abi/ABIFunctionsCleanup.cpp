// Routines that bring one-slot values into their clean form, convert between value types, and combine, split and
// clean external function values.
#include <libcorvel/codegen/abi/ABIFunctions.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/Whiskers.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The ones of the low `_bits` bits.
u256 lowMask(unsigned _bits)
{
    // The full width is a case of its own, so the shift count stays below 256. For 8 bits the
    // result is 0x100 - 1 = 0xff.
    return _bits >= 256 ? ~u256(0) : (u256(1) << _bits) - 1;
}

// Wraps a body in a function with one argument and one result. The body must assign to the
// variable named in _result, so callers have to keep the two in step.
std::string oneAssignment(std::string const& _name, std::string const& _result, std::string const& _body)
{
    return Whiskers(R"(
    function <functionName>(value) -> <result> {
        <body>
    }
)")("functionName", _name)("result", _result)("body", _body)
        .render();
}

} // namespace

// Most types only need an expression that forces the unused bits into their proper state, which
// the shared wrapper at the end assigns to cleaned. An enum also has to be range-checked and
// returns its own template. The flag affects only that check, but it is part of every name, so the
// two variants of a type are separate functions.
std::string ABIFunctions::cleanupFunction(Type const& _type, bool _revertOnFailure)
{
    std::string const name = "cleanup_" + std::string(_revertOnFailure ? "revert_" : "assert_") + routineId(_type);
    return createFunction(name,
                          [&]()
                          {
                              std::string cleaned;
                              switch (_type.category())
                              {
                              case Type::Category::Integer:
                              {
                                  auto const& integer = dynamic_cast<IntegerType const&>(_type);
                                  // At full width there are no spare bits to clean. A narrower
                                  // signed type copies its sign bit upwards, with the index of its
                                  // top byte as argument: int16 gives signextend(1, value). A
                                  // narrower unsigned type is masked, so uint16 keeps only 0xffff.
                                  if (integer.numBits() == 256)
                                      cleaned = "value";
                                  else if (integer.isSigned())
                                      cleaned = "signextend(" + std::to_string(integer.numBits() / 8 - 1) + ", value)";
                                  else
                                      cleaned = "and(value, " + hexNumber(lowMask(integer.numBits())) + ")";
                                  break;
                              }
                              case Type::Category::RationalNumber:
                                  cleaned = "value";
                                  break;
                              // Any nonzero word becomes 1 and zero stays 0, so later bitwise
                              // operations and comparisons see one form of true.
                              case Type::Category::Bool:
                                  cleaned = "iszero(iszero(value))";
                                  break;
                              case Type::Category::FixedPoint:
                                  unimplementedAssert(false, "Fixed point types not implemented.");
                                  break;
                              case Type::Category::Array:
                              case Type::Category::Struct:
                                  // A storage reference is a slot number.
                                  internalAssert(_type.dataStoredIn(DataLocation::Storage),
                                                 "Cleanup requested for non-storage reference type.");
                                  cleaned = "value";
                                  break;
                              case Type::Category::FixedBytes:
                              {
                                  unsigned const bytes = dynamic_cast<FixedBytesType const&>(_type).numBytes();
                                  // The bytes are left-aligned in the word, so the mask covers the
                                  // high end: for 4 bytes, 32 ones are shifted up by 224. Zero
                                  // bytes are handled apart, which avoids a shift by 256.
                                  if (bytes == 32)
                                      cleaned = "value";
                                  else if (bytes == 0)
                                      cleaned = "0";
                                  else
                                      cleaned = "and(value, " + hexNumber(lowMask(8 * bytes) << (256 - 8 * bytes)) + ")";
                                  break;
                              }
                              case Type::Category::Contract:
                                  // A contract value is an identity and keeps all 32 bytes.
                                  cleaned = cleanupFunction(*TypeProvider::identity(), false) + "(value)";
                                  break;
                              case Type::Category::Enum:
                              {
                                  size_t const members = dynamic_cast<EnumType const&>(_type).numberOfMembers();
                                  // With no members the generated comparison would reject every
                                  // value.
                                  internalAssert(members > 0, "empty enum should have caused a parser error.");
                                  // A bad enum value cannot be masked into a good one, so the
                                  // function stops instead. With 3 members, 0 to 2 pass and 3
                                  // fails; the comparison is unsigned, so a word with stray high
                                  // bits fails as well. The early return is needed because this
                                  // body is more than a single assignment.
                                  return Whiskers(R"(
    function <functionName>(value) -> cleaned {
        if iszero(lt(value, <members>)) { <failure> }
        cleaned := value
    }
)")("functionName", name)("members", std::to_string(members))("failure", _revertOnFailure ? "revert(0, 0)" : "invalid()")
                                      .render();
                              }
                              // Such a value cannot be used, so a fixed 0 stands in for whatever
                              // is on the stack.
                              case Type::Category::InaccessibleDynamic:
                                  cleaned = "0";
                                  break;
                              default:
                                  internalAssert(false, "Cleanup of type " + _type.identifier() + " requested.");
                              }
                              return oneAssignment(name, "cleaned", "cleaned := " + cleaned);
                          });
}

// Picks the body by source category first and then by target category. The generated function
// cleans its input itself, so callers can pass a value with dirty unused bits. Pairs without a
// rule end in an assertion while code is being generated, not at run time.
std::string ABIFunctions::conversionFunction(Type const& _from, Type const& _to)
{
    std::string const name = "convert_" + routineId(_from) + "_to_" + routineId(_to);
    return createFunction(
        name,
        [&]()
        {
            std::string body;
            Type::Category const fromCategory = _from.category();
            Type::Category const toCategory = _to.category();
            switch (fromCategory)
            {
            case Type::Category::Integer:
            case Type::Category::RationalNumber:
            case Type::Category::Contract:
            {
                // Only a rational number with no fractional part can be treated as an integer
                // here.
                if (auto const* rational = dynamic_cast<RationalNumberType const*>(&_from))
                    unimplementedAssert(!rational->isFractional(), "Not yet implemented - FixedPointType.");
                if (toCategory == Type::Category::FixedBytes)
                {
                    internalAssert(fromCategory == Type::Category::Integer || fromCategory == Type::Category::RationalNumber,
                                   "Invalid conversion to FixedBytesType requested.");
                    // The integer's low bytes become the high bytes of the word.
                    unsigned const bytes = dynamic_cast<FixedBytesType const&>(_to).numBytes();
                    // Cleaning comes before the shift because bits above the source width could
                    // otherwise move into the result. For uint32 to bytes4 the value is masked to
                    // 32 bits and then shifted left by 224.
                    body = "converted := " + shiftLeftFunction(256 - 8 * bytes) + "(" + cleanupFunction(_from) + "(value))";
                }
                else if (toCategory == Type::Category::Enum)
                {
                    // A literal has no fixed width of its own, so the inner cleanup uses its
                    // mobile type. The outer cleanup then applies the enum's range check to a
                    // number that is already clean, so that stray high bits alone do not make it
                    // fail.
                    TypePointer const mobile = _from.mobileType();
                    internalAssert(mobile, "");
                    body = "converted := " + cleanupFunction(_to) + "(" + cleanupFunction(*mobile) + "(value))";
                }
                else if (toCategory == Type::Category::FixedPoint)
                    unimplementedAssert(false, "Not yet implemented - FixedPointType.");
                else
                {
                    internalAssert(toCategory == Type::Category::Integer || toCategory == Type::Category::Contract, "");
                    // Contracts are taken as identities; a widening conversion is cleaned by its source.
                    std::shared_ptr<IntegerType const> const identity = TypeProvider::identity();
                    IntegerType const& target =
                        toCategory == Type::Category::Integer ? dynamic_cast<IntegerType const&>(_to) : *identity;
                    // Stays null for a rational number, which has no width to compare; the target
                    // type then does the cleaning.
                    IntegerType const* source = nullptr;
                    if (fromCategory == Type::Category::Integer)
                        source = &dynamic_cast<IntegerType const&>(_from);
                    else if (fromCategory == Type::Category::Contract)
                        source = identity.get();
                    // A narrowing conversion cuts down to the target: uint256 to uint8 keeps the
                    // low 8 bits, so 0x1ff becomes 0xff. A widening one must remove the bits
                    // beyond the source, and for int8 to int256 it also extends the sign. Cleaning
                    // for the wider target would leave dirty bits in place. At equal width the
                    // target decides, so signedness follows it.
                    IntegerType const& cleanupType = source && target.numBits() > source->numBits() ? *source : target;
                    body = "converted := " + cleanupFunction(cleanupType) + "(value)";
                }
                break;
            }
            case Type::Category::Bool:
                // There is no implicit meaning of a bool as a number here: bool converts to bool
                // only.
                internalAssert(_from == _to, "Invalid conversion for bool.");
                body = "converted := " + cleanupFunction(_from) + "(value)";
                break;
            case Type::Category::FixedPoint:
                unimplementedAssert(false, "Fixed point types not implemented.");
                break;
            case Type::Category::Array:
                unimplementedAssert(false, "Array conversion not implemented.");
                break;
            case Type::Category::Struct:
                unimplementedAssert(false, "Struct conversion not implemented.");
                break;
            case Type::Category::FixedBytes:
            {
                unsigned const bytes = dynamic_cast<FixedBytesType const&>(_from).numBytes();
                // For bytes4 to uint256 the word is shifted right by 224 and then goes through the
                // uint32 to uint256 conversion. This call to the same method ends after one level,
                // because its source is an integer.
                if (toCategory == Type::Category::Integer)
                    // The bytes move to the low end, then convert as the unsigned integer of their width.
                    body = "converted := " + conversionFunction(*TypeProvider::uint(8 * bytes), _to) + "(" +
                           shiftRightFunction(256 - 8 * bytes) + "(value))";
                else
                {
                    unimplementedAssert(toCategory != Type::Category::FixedPoint, "Not yet implemented - FixedPointType.");
                    internalAssert(toCategory == Type::Category::FixedBytes, "Invalid type conversion requested.");
                    body = "converted := " + cleanupFunction(_from) + "(value)";
                }
                break;
            }
            case Type::Category::Function:
                internalAssert(false, "Conversion should not be called for function types.");
                break;
            case Type::Category::Enum:
                // The enum's own cleanup is used for integer targets too, so an out-of-range value
                // stops execution instead of turning into a number.
                internalAssert(toCategory == Type::Category::Integer || _from == _to, "");
                body = "converted := " + cleanupFunction(_from) + "(value)";
                break;
            case Type::Category::Tuple:
                unimplementedAssert(false, "Tuple conversion not implemented.");
                break;
            default:
                internalAssert(false, "");
            }
            // Catches a branch that was left without producing code, which would otherwise yield a
            // function that returns 0.
            internalAssert(!body.empty(), "");
            return oneAssignment(name, "converted", body);
        });
}

// The combined value is treated as 24 left-aligned bytes, so cleaning keeps the upper 192 bits and
// clears the lower 64. This matches the layout built by combineExternalFunctionIdFunction.
std::string ABIFunctions::cleanupCombinedExternalFunctionIdFunction()
{
    std::string const name = "cleanup_combined_external_function_id";
    return createFunction(name,
                          [&]()
                          {
                              return Whiskers(R"(
    function <functionName>(addr_and_selector) -> cleaned {
        cleaned := <clean>(addr_and_selector)
    }
)")("functionName", name)("clean", cleanupFunction(*TypeProvider::fixedBytes(24)))
                                  .render();
                          });
}

// Packs both parts into one word: the selector ends up in bits 64 to 95, the address directly
// above it, and the low 64 bits are zero. The selector is masked first because any bits above its
// 32 would be mixed into the address by the or.
std::string ABIFunctions::combineExternalFunctionIdFunction()
{
    std::string const name = "combine_external_function_id";
    return createFunction(name,
                          [&]()
                          {
                              return Whiskers(R"(
    function <functionName>(addr, selector) -> combined {
        combined := <shl64>(or(<shl32>(addr), and(selector, 0xffffffff)))
    }
)")("functionName", name)("shl32", shiftLeftFunction(32))("shl64", shiftLeftFunction(64))
                                  .render();
                          });
}

// Undoes the packing in reverse order. After the shift by 64 the selector occupies the low 32
// bits, where the mask isolates it, and the second shift drops it to leave the address. The first
// step overwrites combined, so both results must be read after it.
std::string ABIFunctions::splitExternalFunctionIdFunction()
{
    std::string const name = "split_external_function_id";
    return createFunction(name,
                          [&]()
                          {
                              return Whiskers(R"(
    function <functionName>(combined) -> addr, selector {
        combined := <shr64>(combined)
        selector := and(combined, 0xffffffff)
        addr := <shr32>(combined)
    }
)")("functionName", name)("shr32", shiftRightFunction(32))("shr64", shiftRightFunction(64))
                                  .render();
                          });
}
