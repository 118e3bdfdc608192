// The routine store, routine naming and the small routines that the encoders and decoders share: shifts, word
// alignment, allocation, copying and the array routines.
#include <libcorvel/codegen/abi/ABIFunctions.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/Whiskers.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The address of the free-memory pointer, in decimal.
constexpr char const* c_freeMemoryPointer = "64";

} // namespace

// Emptying m_routines leaves m_handedOut untouched, so a name asked for again after a drain comes
// back without a new body. The caller has to keep the text of every drain, because later routines
// may call ones that were delivered earlier.
std::string ABIFunctions::requestedFunctions()
{
    std::string routines;
    for (auto const& [name, body] : m_routines)
        routines += body;
    m_routines.clear();
    return routines;
}

// Names are the only key: the first body stored under a name serves every later request for it. A
// name must therefore carry everything its body depends on, except what is fixed for the whole
// store, such as m_orvixVersion.
std::string ABIFunctions::createFunction(std::string const& _name, std::function<std::string()> const& _creator)
{
    // Tested against m_handedOut rather than m_routines, since a drained name is gone from the
    // latter and would be rendered a second time.
    if (!m_handedOut.count(_name))
    {
        internalAssert(m_rendering.insert(_name).second, "ABI routine " + _name + " requested while it is rendered.");
        std::string body;
        {
            // The guard takes the name out of m_rendering even when the creator throws; otherwise
            // a later request for it would look like recursion.
            ScopeGuard const rendered([&] { m_rendering.erase(_name); });
            // The creator may itself request routines, which re-enters this method and stores them
            // first. It runs before createFunction returns, so creators can capture the caller's
            // locals by reference.
            body = _creator();
        }
        internalAssert(!body.empty(), "");
        // Both records are written only after a successful render, so a creator that throws leaves
        // its name unrecorded.
        m_routines.emplace(_name, std::move(body));
        m_handedOut.insert(_name);
    }
    return _name;
}

unsigned ABIFunctions::headSize(TypePointers const& _targetTypes)
{
    unsigned size = 0;
    // A dynamically encoded type contributes one word here whatever its own size, while a static
    // one is counted in full. For (uint256, bytes, uint256[3]) the sum is 32 + 32 + 96 = 160.
    for (auto const& type : _targetTypes)
        size += type->isDynamicallyEncoded() ? 32 : type->calldataEncodedSize();
    return size;
}

std::string ABIFunctions::routineId(Type const& _type)
{
    std::string const& identifier = _type.identifier();
    if (identifier.find('-') == std::string::npos)
        return identifier;
    std::string id;
    // Each "-" is replaced on its own and other characters are kept, so "a-5" becomes "aminus_5".
    for (char c : identifier)
        if (c == '-')
            id += "minus_";
        else
            id += c;
    return id;
}

std::string ABIFunctions::hexNumber(u256 const& _value)
{
    std::string text = toCompactHexWithPrefix(_value);
    for (char& c : text)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Works in two steps: shift the value down to the low end of the word, then remove the neighbours
// that share the slot, in the way the type's alignment calls for. The result is an expression that
// calls the shift routines by name, so their bodies get stored as a side effect.
std::string ABIFunctions::storageValueInStackForm(std::string const& _slotValue, unsigned _byteOffset, Type const& _type)
{
    std::string value = _slotValue;
    // Byte offsets count from the low-order end, so offset 3 means a right shift by 24 bits.
    if (_byteOffset != 0)
        value = shiftRightFunction(8 * _byteOffset) + "(" + value + ")";
    unsigned const bytes = _type.storageBytes();
    // A full word has no neighbours to remove. Returning here also keeps the shift amounts and the
    // mask below within 256 bits.
    if (bytes >= 32)
        return value;
    bool const leftAligned = _type.category() == Type::Category::FixedBytes ||
                             (_type.category() == Type::Category::Function &&
                              dynamic_cast<FunctionType const&>(_type).kind() == FunctionType::Kind::External);
    // The left shift aligns the value and pushes the higher neighbours out of the word at once: a
    // 4-byte value moves up by 224 bits, leaving zeros below it.
    if (leftAligned)
        return shiftLeftFunction(8 * (32 - bytes)) + "(" + value + ")";
    // signextend takes the index of the value's highest byte, hence bytes - 1. For a 2-byte
    // integer, bit 15 is copied over everything above it, which also overwrites the neighbours.
    if (auto const* integer = dynamic_cast<IntegerType const*>(&_type); integer && integer->isSigned())
        return "signextend(" + std::to_string(bytes - 1) + ", " + value + ")";
    // The mask has the low 8 * bytes bits set; a 1-byte value gives 0x100 - 1 = 0xff.
    return "and(" + value + ", " + hexNumber((u256(1) << (8 * bytes)) - 1) + ")";
}

std::string ABIFunctions::shiftLeftFunction(size_t _numBits)
{
    // At 256 bits the factor 2^256 used by the multiplication form would no longer fit a word.
    internalAssert(_numBits < 256, "");
    std::string const name = "shift_left_" + std::to_string(_numBits);
    return createFunction(name,
                          [&]()
                          {
                              // Without shift instructions, multiplying by 2^n gives the same
                              // result, as the product wraps at 256 bits and drops the high bits.
                              // For 8 bits the factor is 0x100.
                              return Whiskers(R"(
    function <functionName>(value) -> newValue {
        newValue := <body>
    }
)")("functionName", name)("body", m_orvixVersion.hasBitwiseShifting() ? "shl(" + std::to_string(_numBits) + ", value)"
                                                                      : "mul(value, " + hexNumber(u256(1) << _numBits) + ")")
                                  .render();
                          });
}

std::string ABIFunctions::shiftRightFunction(size_t _numBits)
{
    internalAssert(_numBits < 256, "");
    std::string const name = "shift_right_" + std::to_string(_numBits) + "_unsigned";
    return createFunction(name,
                          [&]()
                          {
                              // Both forms fill with zeros from the top, so a negative narrow
                              // value is not sign-extended here; storageValueInStackForm does that
                              // afterwards.
                              return Whiskers(R"(
    function <functionName>(value) -> newValue {
        newValue := <body>
    }
)")("functionName", name)("body", m_orvixVersion.hasBitwiseShifting() ? "shr(" + std::to_string(_numBits) + ", value)"
                                                                      : "div(value, " + hexNumber(u256(1) << _numBits) + ")")
                                  .render();
                          });
}

std::string ABIFunctions::roundUpFunction()
{
    std::string const name = "round_up_to_mul_of_32";
    return createFunction(name,
                          [&]()
                          {
                              // Adding 31 and clearing the low five bits maps 0 to 0, 32 to 32 and
                              // 33 to 64. The addition wraps for values above 2^256 - 32, so the
                              // length has to be bounded beforehand.
                              return Whiskers(R"(
    function <functionName>(value) -> result {
        result := and(add(value, 31), not(31))
    }
)")("functionName", name)
                                  .render();
                          });
}

std::string ABIFunctions::allocationFunction()
{
    std::string const name = "allocateMemory";
    return createFunction(name,
                          [&]()
                          {
                              // The pointer advances by exactly the given size, so it stays
                              // word-aligned only if callers pass multiples of 32. The lt test
                              // catches a sum that wrapped around, the gt test one that is merely
                              // too large; both revert before the pointer is stored. The returned
                              // memory is not zeroed.
                              return Whiskers(R"(
    function <functionName>(size) -> memPtr {
        memPtr := mload(<freeMemoryPointer>)
        let newFreePtr := add(memPtr, size)
        // protect against overflow
        if or(gt(newFreePtr, 0xffffffffffffffff), lt(newFreePtr, memPtr)) { revert(0, 0) }
        mstore(<freeMemoryPointer>, newFreePtr)
    }
)")("functionName", name)("freeMemoryPointer", c_freeMemoryPointer)
                                  .render();
                          });
}

std::string ABIFunctions::copyToMemoryFunction(bool _fromCalldata)
{
    std::string const name = "copy_" + std::string(_fromCalldata ? "calldata" : "memory") + "_to_memory";
    return createFunction(name,
                          [&]()
                          {
                              // This form writes a zero word after the data whatever the length,
                              // even 0 or a multiple of 32, so the 32 bytes from dst + length on
                              // must be free to overwrite.
                              if (_fromCalldata)
                                  return Whiskers(R"(
    function <functionName>(src, dst, length) {
        calldatacopy(dst, src, length)
        // clear end
        mstore(add(dst, length), 0)
    }
)")("functionName", name)
                                      .render();
                              // Copies whole words, so a length of 40 ends with i = 64 and source
                              // bytes 40 to 63 copied too; the word stored at dst + 40 clears
                              // them. When the length is a multiple of 32, i equals it and nothing
                              // is written past the end.
                              return Whiskers(R"(
    function <functionName>(src, dst, length) {
        let i := 0
        for { } lt(i, length) { i := add(i, 32) }
        {
            mstore(add(dst, i), mload(add(src, i)))
        }
        if gt(i, length)
        {
            // clear end
            mstore(add(dst, length), 0)
        }
    }
)")("functionName", name)
                                  .render();
                          });
}

std::string ABIFunctions::arrayLengthFunction(ArrayType const& _type)
{
    std::string const name = "array_length_" + routineId(_type);
    return createFunction(name,
                          [&]()
                          {
                              std::string body;
                              // Static arrays are handled first, whatever their location: the
                              // length is a constant and the routine ignores its argument. Only
                              // dynamic call-data arrays reach the assertion, since their length
                              // cannot be found from a single value.
                              if (!_type.isDynamicallySized())
                                  body = "length := " + hexNumber(_type.length());
                              else if (_type.location() == DataLocation::Memory)
                                  body = "length := mload(value)";
                              else if (_type.location() == DataLocation::Storage && _type.isByteArray())
                                  // Short form: the low bit is 0 and the lowest byte holds twice the length. Long form: twice the
                                  // length plus one. The mask keeps the lowest byte of the short form and the whole word of the
                                  // long form.
                                  body = R"(length := sload(value)
        let mask := sub(mul(0x100, iszero(and(length, 1))), 1)
        length := div(and(length, mask), 2))";
                              else if (_type.location() == DataLocation::Storage)
                                  body = "length := sload(value)";
                              else
                                  internalAssert(false, "called regular array length function on calldata array");
                              // Traced for storage byte arrays: a lowest byte of 10 is even, the
                              // mask is 0xff and the length is 5. A word of 81 is odd, the mask
                              // becomes 0 - 1, all ones, and the division drops the flag bit,
                              // giving 40.
                              return Whiskers(R"(
    function <functionName>(value) -> length {
        <body>
    }
)")("functionName", name)("body", body)
                                  .render();
                          });
}

std::string ABIFunctions::arrayAllocationSizeFunction(ArrayType const& _type)
{
    internalAssert(_type.dataStoredIn(DataLocation::Memory), "");
    std::string const name = "array_allocation_size_" + routineId(_type);
    return createFunction(name,
                          [&]()
                          {
                              // The limit on length comes first so that neither the rounding nor
                              // the multiplication can wrap. A dynamic byte array of 33 bytes
                              // takes 64 + 32 = 96 bytes; other arrays use a full word per
                              // element, so three elements of a dynamic one take 96 + 32 = 128.
                              return Whiskers(R"(
    function <functionName>(length) -> size {
        // Make sure we can allocate memory without overflow
        if gt(length, 0xffffffffffffffff) { revert(0, 0) }
        size := <allocationSize>
        <addLengthSlot>
    }
)")("functionName", name)("allocationSize", _type.isByteArray() ? "and(add(length, 0x1f), not(0x1f))" : "mul(length, 0x20)")(
                                         "addLengthSlot", _type.isDynamicallySized() ? "size := add(size, 0x20)" : "")
                                  .render();
                          });
}

std::string ABIFunctions::arrayDataAreaFunction(ArrayType const& _type)
{
    std::string const name = "array_dataslot_" + routineId(_type);
    return createFunction(name,
                          [&]()
                          {
                              std::string signature;
                              // The storage form for dynamic arrays overwrites memory bytes 0 to
                              // 31, so callers cannot keep a value there across the call.
                              std::string body;
                              if (_type.location() == DataLocation::Memory)
                              {
                                  signature = "(memPtr) -> dataPtr";
                                  body = _type.isDynamicallySized() ? "dataPtr := add(memPtr, 0x20)" : "dataPtr := memPtr";
                              }
                              else if (_type.location() == DataLocation::Storage)
                              {
                                  signature = "(slot) -> dataSlot";
                                  // The data of a dynamic array starts at the hash of its slot, computed in scratch memory.
                                  body = _type.isDynamicallySized() ? "mstore(0, slot)\n        dataSlot := keccak256(0, 0x20)"
                                                                    : "dataSlot := slot";
                              }
                              else
                                  internalAssert(false, "");
                              return Whiskers(R"(
    function <functionName><signature> {
        <body>
    }
)")("functionName", name)("signature", signature)("body", body)
                                  .render();
                          });
}

// Advances from one element to the next without a bounds check; the calling loop has to count.
// Storage elements of 16 bytes or less are refused because two or more fit in one slot, where
// adding to the slot number would skip some.
std::string ABIFunctions::nextArrayElementFunction(ArrayType const& _type)
{
    internalAssert(!_type.isByteArray(), "");
    internalAssert(_type.location() == DataLocation::Memory || _type.location() == DataLocation::Storage, "");
    // Packed storage arrays are walked by their encoder itself.
    internalAssert(_type.location() == DataLocation::Memory || _type.baseType()->storageBytes() > 16, "");
    std::string const name = "array_nextElement_" + routineId(_type);
    return createFunction(name,
                          [&]()
                          {
                              std::string signature;
                              std::string body;
                              if (_type.location() == DataLocation::Memory)
                              {
                                  signature = "(memPtr) -> nextPtr";
                                  // Each memory element occupies one word, whatever its type,
                                  // which matches the 0x20 per element in
                                  // arrayAllocationSizeFunction.
                                  body = "nextPtr := add(memPtr, 0x20)";
                              }
                              else
                              {
                                  signature = "(slot) -> nextSlot";
                                  // The step is the element's size in slots, so elements that span
                                  // three slots give add(slot, 3).
                                  body = "nextSlot := add(slot, " + _type.baseType()->storageSize().str() + ")";
                              }
                              return Whiskers(R"(
    function <functionName><signature> {
        <body>
    }
)")("functionName", name)("signature", signature)("body", body)
                                  .render();
                          });
}
