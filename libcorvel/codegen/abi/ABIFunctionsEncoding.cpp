// The tuple encoder, the choice of an element encoder, and the encoders of value types, string literals and
// external function values.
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

/// "0x" and the 64 hex digits of up to 32 bytes of `_data` from `_start`, left-aligned and zero-padded.
std::string wordOfBytes(std::string const& _data, size_t _start)
{
    bytes word(32, 0);
    for (size_t i = 0; i < 32 && _start + i < _data.size(); ++i)
        word[i] = static_cast<uint8_t>(_data[_start + i]);
    return "0x" + toHex(word);
}

} // namespace

// Generates the function that writes a tuple at headStart and returns the first position behind
// it. Static values go straight into the head. For a dynamic one the head receives the distance
// from headStart to the current tail, and its encoder writes at the tail and returns the new one.
std::string ABIFunctions::tupleEncoder(TypePointers const& _givenTypes, TypePointers const& _targetTypes,
                                       bool _encodeAsLibraryTypes)
{
    std::string name = "abi_encode_tuple_";
    // Null types add nothing to the name here and are refused by the assertion inside the lambda,
    // which runs before any of them is dereferenced there.
    for (auto const& type : _givenTypes)
        name += (type ? routineId(*type) : std::string()) + "_";
    name += "_to_";
    for (auto const& type : _targetTypes)
        name += (type ? routineId(*type) : std::string()) + "_";
    // The flag changes which encoders are chosen, so the two variants must not share a name.
    if (_encodeAsLibraryTypes)
        name += "_library";

    return createFunction(name,
                          [&]()
                          {
                              internalAssert(!_givenTypes.empty(), "");
                              internalAssert(_givenTypes.size() == _targetTypes.size(), "");
                              unsigned const headSize = ABIFunctions::headSize(_targetTypes);
                              std::string valueParams;
                              std::string encodeElements;
                              unsigned headPos = 0;
                              // Counts stack slots over all components, not components, because a
                              // value may take two slots or, like a string literal, none.
                              size_t stackPos = 0;
                              for (size_t i = 0; i < _givenTypes.size(); ++i)
                              {
                                  internalAssert(_givenTypes[i] && _targetTypes[i], "");
                                  std::string values;
                                  for (unsigned j = 0; j < _givenTypes[i]->sizeOnStack(); ++j)
                                  {
                                      std::string const value = "value" + std::to_string(stackPos++);
                                      values += value + ", ";
                                      // New names are put in front, so the parameters after
                                      // headStart run backwards: two single-slot values give
                                      // headStart, value1, value0. Callers have to pass them in
                                      // that order. The calls to the element encoders keep the
                                      // forward order collected in values.
                                      valueParams = ", " + value + valueParams;
                                  }
                                  bool const dynamic = _targetTypes[i]->isDynamicallyEncoded();
                                  std::string const encoder =
                                      abiEncodingFunction(*_givenTypes[i], *_targetTypes[i], _encodeAsLibraryTypes, true);
                                  std::string const pos = std::to_string(headPos);
                                  // The offset has to be stored before the encoder moves the tail.
                                  // For a uint256 and the literal "abc" encoded as a string, the
                                  // head is 64 bytes, so the word at headStart + 32 receives 64.
                                  // The encoder then writes a length word and one data word, and
                                  // the tail ends at headStart + 128.
                                  if (dynamic)
                                      encodeElements += "\n        mstore(add(headStart, " + pos + "), sub(tail, headStart))" +
                                                        "\n        tail := " + encoder + "(" + values + "tail)";
                                  else
                                      encodeElements += "\n        " + encoder + "(" + values + "add(headStart, " + pos + "))";
                                  headPos += dynamic ? 32 : _targetTypes[i]->calldataEncodedSize();
                              }
                              // The tail starts at headSize, so if the two computations disagreed,
                              // the first dynamic value would overwrite the head or leave a gap
                              // behind it.
                              internalAssert(headPos == headSize, "");
                              return Whiskers(R"(
    function <functionName>(headStart <valueParams>) -> tail {
        tail := add(headStart, <headSize>)<encodeElements>
    }
)")("functionName", name)("valueParams", valueParams)("headSize", std::to_string(headSize))("encodeElements", encodeElements)
                                  .render();
                          });
}

// Returns the name of the encoder for one value. Encoders for dynamically encoded targets return
// the new end, which tupleEncoder assigns to its tail, while those for static targets return
// nothing and are called as plain statements.
std::string ABIFunctions::abiEncodingFunction(Type const& _from, Type const& _to, bool _encodeAsLibraryTypes, bool _fromStack)
{
    // The target is first reduced to the type that appears in the encoding, and any step may yield
    // null, which ends in the message below. The reference to it is used until the end of the
    // method, so this pointer must live as long.
    TypePointer toInterface;
    if (TypePointer mobile = _to.mobileType())
        if (TypePointer interface = mobile->interfaceType(_encodeAsLibraryTypes))
            toInterface = interface->encodingType();
    unimplementedAssert(toInterface, "Encoding type \"" + _to.toString() + "\" not yet implemented.");
    Type const& to = *toInterface;

    // Literals come first because they are not array types: with a string or bytes target they
    // would fail the assertion in the array branch.
    if (_from.category() == Type::Category::StringLiteral)
        return abiEncodingFunctionStringLiteral(_from, to, _encodeAsLibraryTypes);
    if (auto const* toArray = dynamic_cast<ArrayType const*>(&to))
    {
        auto const* fromArray = dynamic_cast<ArrayType const*>(&_from);
        internalAssert(fromArray && toArray->location() == DataLocation::Memory, "");
        if (fromArray->location() == DataLocation::CallData)
            return abiEncodingFunctionCalldataArray(_from, to, _encodeAsLibraryTypes);
        // Elements of more than 16 bytes cannot share a 32-byte storage slot, so such a storage
        // array can be walked one element at a time, like an array in memory. Smaller elements,
        // for example uint128 with two to a slot, go to the compact storage encoder further down,
        // as do byte arrays in storage.
        if (!fromArray->isByteArray() &&
            (fromArray->location() == DataLocation::Memory || fromArray->baseType()->storageBytes() > 16))
            return abiEncodingFunctionSimpleArray(*fromArray, *toArray, _encodeAsLibraryTypes);
        if (fromArray->location() == DataLocation::Memory)
            return abiEncodingFunctionMemoryByteArray(*fromArray, *toArray, _encodeAsLibraryTypes);
        if (fromArray->location() == DataLocation::Storage)
            return abiEncodingFunctionCompactStorageArray(*fromArray, *toArray, _encodeAsLibraryTypes);
        internalAssert(false, "");
    }
    if (auto const* toStruct = dynamic_cast<StructType const*>(&to))
    {
        auto const* fromStruct = dynamic_cast<StructType const*>(&_from);
        internalAssert(fromStruct, "");
        return abiEncodingFunctionStruct(*fromStruct, *toStruct, _encodeAsLibraryTypes);
    }
    // Function values are handled apart because one taken from the stack has two slots, which the
    // single-slot assertion below would refuse.
    if (_from.category() == Type::Category::Function)
        return abiEncodingFunctionFunctionType(dynamic_cast<FunctionType const&>(_from), to, _encodeAsLibraryTypes, _fromStack);

    internalAssert(_from.sizeOnStack() == 1, "");
    internalAssert(to.isValueType(), "");
    internalAssert(to.calldataEncodedSize() == 32, "");
    std::string const name =
        "abi_encode_" + routineId(_from) + "_to_" + routineId(to) + (_encodeAsLibraryTypes ? "_library" : "");
    return createFunction(name,
                          [&]()
                          {
                              internalAssert(!to.isDynamicallyEncoded(), "");
                              // The mstore writes all 32 bytes, so the value has to be in its
                              // proper form for the target first. Equal types need only a cleanup,
                              // different ones a conversion.
                              std::string cleanupConvert;
                              if (_from.dataStoredIn(DataLocation::Storage) && to.isValueType())
                              {
                                  // A storage reference handed to a library travels as its slot.
                                  auto const* toInteger = dynamic_cast<IntegerType const*>(&to);
                                  internalAssert(_encodeAsLibraryTypes && toInteger && toInteger->numBits() == 256 &&
                                                     toInteger->modifier() == IntegerType::Modifier::Unsigned,
                                                 "");
                                  // A slot number uses all 256 bits, so there is nothing to clean
                                  // or convert.
                                  cleanupConvert = "value";
                              }
                              else if (_from == to)
                                  cleanupConvert = cleanupFunction(_from) + "(value)";
                              else
                                  cleanupConvert = conversionFunction(_from, to) + "(value)";
                              return Whiskers(R"(
    function <functionName>(value, pos) {
        mstore(pos, <cleanupConvert>)
    }
)")("functionName", name)("cleanupConvert", cleanupConvert)
                                  .render();
                          });
}

// The text is written into the generated code as constants, so the function takes only a position
// and no value. Since the name has to tell such functions apart, routineId must differ between
// literals of different content.
std::string ABIFunctions::abiEncodingFunctionStringLiteral(Type const& _from, Type const& _to, bool _encodeAsLibraryTypes)
{
    internalAssert(_from.category() == Type::Category::StringLiteral, "");
    std::string const name =
        "abi_encode_" + routineId(_from) + "_to_" + routineId(_to) + (_encodeAsLibraryTypes ? "_library" : "");
    return createFunction(name,
                          [&]()
                          {
                              internalAssert(_from.sizeOnStack() == 0, "");
                              std::string const& value = dynamic_cast<StringLiteralType const&>(_from).value();
                              if (_to.isDynamicallySized())
                              {
                                  // Rounds up to whole words: 33 bytes give 2 words, stored at pos
                                  // + 32 and pos + 64, and end is pos + 96. An empty literal gives
                                  // no words, so only the length is written and end is pos + 32.
                                  size_t const words = (value.size() + 31) / 32;
                                  std::string stores;
                                  for (size_t i = 0; i < words; ++i)
                                      stores += "\n        mstore(add(pos, " + std::to_string(32 + 32 * i) + "), " +
                                                wordOfBytes(value, 32 * i) + ")";
                                  return Whiskers(R"(
    function <functionName>(pos) -> end {
        mstore(pos, <length>)<stores>
        end := add(pos, <overallSize>)
    }
)")("functionName", name)("length", std::to_string(value.size()))("stores", stores)("overallSize",
                                                                                    std::to_string(32 + 32 * words))
                                      .render();
                              }
                              // A fixed-size target has no length word and cannot hold more than
                              // one word, so a longer literal must have been rejected before this
                              // point.
                              internalAssert(_to.category() == Type::Category::FixedBytes && value.size() <= 32, "");
                              return Whiskers(R"(
    function <functionName>(pos) {
        mstore(pos, <wordValue>)
    }
)")("functionName", name)("wordValue", wordOfBytes(value, 0))
                                  .render();
                          });
}

// No conversion between function types takes place here, so both types must be equal. As the two
// forms take different numbers of parameters, _fromStack is part of the name.
std::string ABIFunctions::abiEncodingFunctionFunctionType(FunctionType const& _from, Type const& _to, bool _encodeAsLibraryTypes,
                                                          bool _fromStack)
{
    internalAssert(_from.kind() == FunctionType::Kind::External && _from == _to, "");
    std::string const name = "abi_encode_" + routineId(_from) + "_to_" + routineId(_to) + (_fromStack ? "_fromStack" : "") +
                             (_encodeAsLibraryTypes ? "_library" : "");
    return createFunction(name,
                          [&]()
                          {
                              // From the stack the address and the function id arrive separately
                              // and are joined into one word. Otherwise the value is already
                              // combined and is only cleaned before it is stored.
                              if (_fromStack)
                                  return Whiskers(R"(
    function <functionName>(addr, function_id, pos) {
        mstore(pos, <combineExtFun>(addr, function_id))
    }
)")("functionName", name)("combineExtFun", combineExternalFunctionIdFunction())
                                      .render();
                              return Whiskers(R"(
    function <functionName>(addr_and_function_id, pos) {
        mstore(pos, <cleanExtFun>(addr_and_function_id))
    }
)")("functionName", name)("cleanExtFun", cleanupCombinedExternalFunctionIdFunction())
                                  .render();
                          });
}
