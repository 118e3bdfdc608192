// The tuple decoder and the decoders of single values. The encoded data comes from outside, so every offset and
// length is checked against the end of the data before it is followed, and broken data reverts without data.
#include <libcorvel/codegen/abi/ABIFunctions.h>
#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/Whiskers.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

std::string load(bool _fromMemory)
{
    return _fromMemory ? "mload" : "calldataload";
}

// Calldata and memory decoders of the same type differ in the load instruction, so they need
// different names: two functions of one name cannot stand in the same generated code. Each decoder
// below that can read from either place therefore appends this suffix.
std::string memorySuffix(bool _fromMemory)
{
    return _fromMemory ? "_fromMemory" : "";
}

/// Reads the offset word of a dynamic value at `_headPos` and refuses an offset beyond 2^64 - 1.
std::string readOffset(bool _fromMemory, std::string const& _base, std::string const& _headPos)
{
    return "let offset := " + load(_fromMemory) + "(add(" + _base + ", " + _headPos +
           "))\n            if gt(offset, 0xffffffffffffffff) { revert(0, 0) }";
}

} // namespace

// Generates the function that decodes a whole tuple. It checks once that the head fits, then gives
// each component a block that finds its position and calls the decoder chosen by
// abiDecodingFunction. Results are named value0, value1 and so on, one per stack slot, so a
// component with two slots takes two names.
std::string ABIFunctions::tupleDecoder(TypePointers const& _types, bool _fromMemory)
{
    // An empty list would leave nothing after the arrow in the generated signature, which is not
    // valid code, so a caller with no types must not come here.
    internalAssert(!_types.empty(), "");
    std::string name = "abi_decode_tuple_";
    for (auto const& type : _types)
    {
        // The name is built before the lambda runs, so a null type has to be caught here, ahead of
        // the dereference.
        internalAssert(type, "");
        name += routineId(*type);
    }
    name += memorySuffix(_fromMemory);
    return createFunction(name,
                          [&]()
                          {
                              // The vector keeps the decoding types for the whole body, since the
                              // loop holds references to them and headSize needs the full list at
                              // the end.
                              TypePointers decodingTypes;
                              for (auto const& type : _types)
                                  decodingTypes.push_back(type->decodingType());
                              for (auto const& type : decodingTypes)
                                  internalAssert(type, "");
                              std::vector<std::string> valueNames;
                              std::string decodeElements;
                              // Position of the current component in the head, in bytes from
                              // headStart. For (uint256, bytes) it is 0 for the first and 32 for
                              // the second, and the minimum size comes to 64.
                              unsigned headPos = 0;
                              for (size_t i = 0; i < _types.size(); ++i)
                              {
                                  Type const& type = *_types[i];
                                  Type const& decodingType = *decodingTypes[i];
                                  // The value names are counted from the type, while the decoder
                                  // is chosen by its decoding type, so both must fill the same
                                  // number of slots. With no slot at all the assignment below
                                  // would have an empty left side.
                                  internalAssert(type.sizeOnStack() == decodingType.sizeOnStack() && type.sizeOnStack() > 0, "");
                                  std::string values;
                                  for (unsigned j = 0; j < type.sizeOnStack(); ++j)
                                  {
                                      valueNames.push_back("value" + std::to_string(valueNames.size()));
                                      values += (j == 0 ? "" : ", ") + valueNames.back();
                                  }
                                  bool const dynamic = decodingType.isDynamicallyEncoded();
                                  std::string const pos = std::to_string(headPos);
                                  // Each component gets its own braces because each declares a
                                  // variable named offset, and a second declaration in the same
                                  // scope would be refused. A static component uses its head
                                  // position as the offset, while a dynamic one loads the offset
                                  // from that position. Both are then added to headStart, so
                                  // offsets count from the start of the tuple.
                                  decodeElements +=
                                      "\n        {\n            " +
                                      (dynamic ? readOffset(_fromMemory, "headStart", pos) : "let offset := " + pos) +
                                      "\n            " + values + " := " + abiDecodingFunction(type, _fromMemory, true) +
                                      "(add(headStart, offset), dataEnd)\n        }";
                                  headPos += dynamic ? 0x20 : decodingType.calldataEncodedSize();
                              }
                              std::string returns;
                              for (auto const& value : valueNames)
                                  returns += (returns.empty() ? "" : ", ") + value;
                              // The comparison is signed, so a dataEnd below headStart gives a
                              // negative difference and reverts too. This check covers the whole
                              // head, which lets the blocks load offset words and single values
                              // without looking at dataEnd again.
                              return Whiskers(R"(
    function <functionName>(headStart, dataEnd) -> <valueReturnParams> {
        if slt(sub(dataEnd, headStart), <minimumSize>) { revert(0, 0) }<decodeElements>
    }
)")("functionName", name)("valueReturnParams", returns)("minimumSize", std::to_string(headSize(decodingTypes)))("decodeElements",
                                                                                                                decodeElements)
                                  .render();
                          });
}

// Picks the decoder by the decoding type of the value and returns its name. The decoders for
// arrays and structs call back into this method for their elements and members, so nested types
// are resolved step by step. _forUseOnStack matters only for function types, which take two slots
// on the stack but one word in memory.
std::string ABIFunctions::abiDecodingFunction(Type const& _type, bool _fromMemory, bool _forUseOnStack)
{
    // The casts below yield raw pointers into this object, so it has to stay in scope until the
    // chosen helper has returned.
    TypePointer const decodingType = _type.decodingType();
    internalAssert(decodingType, "");
    if (auto const* array = dynamic_cast<ArrayType const*>(decodingType.get()))
    {
        if (array->location() == DataLocation::CallData)
        {
            // A calldata array is returned as a position in call data, which would be meaningless
            // for data that lies in memory.
            internalAssert(!_fromMemory, "");
            return abiDecodingFunctionCalldataArray(*array);
        }
        // Byte arrays must be sorted out first, because their bytes lie packed while the general
        // array decoder steps through whole encoded elements and asserts that it gets no byte
        // array.
        if (array->isByteArray())
            return abiDecodingFunctionByteArray(*array, _fromMemory);
        return abiDecodingFunctionArray(*array, _fromMemory);
    }
    if (auto const* structType = dynamic_cast<StructType const*>(decodingType.get()))
        return abiDecodingFunctionStruct(*structType, _fromMemory);
    if (auto const* function = dynamic_cast<FunctionType const*>(decodingType.get()))
        return abiDecodingFunctionFunctionType(*function, _fromMemory, _forUseOnStack);
    // The original type is passed on, not its decoding type, so that both the cleanup and the
    // function name follow the type that the caller asked for.
    return abiDecodingFunctionValueType(_type, _fromMemory);
}

// The generated function takes an end parameter only to share the signature of the other decoders,
// and does not use it. The caller must already have made sure that the 32 bytes at offset lie
// inside the data: the tuple and struct decoders do so with their minimum size, the array decoder
// with its check before the loop.
std::string ABIFunctions::abiDecodingFunctionValueType(Type const& _type, bool _fromMemory)
{
    TypePointer const decodingType = _type.decodingType();
    internalAssert(decodingType, "");
    internalAssert(decodingType->sizeOnStack() == 1, "");
    internalAssert(decodingType->isValueType(), "");
    internalAssert(decodingType->calldataEncodedSize() == 32, "");
    internalAssert(!decodingType->isDynamicallyEncoded(), "");
    std::string const name = "abi_decode_" + routineId(_type) + memorySuffix(_fromMemory);
    return createFunction(name,
                          [&]()
                          {
                              return Whiskers(R"(
    function <functionName>(offset, end) -> value {
        value := <cleanup>(<load>(offset))
    }
)")("functionName", name)("cleanup", cleanupFunction(_type, true))("load", load(_fromMemory))
                                  .render();
                          });
}

std::string ABIFunctions::abiDecodingFunctionArray(ArrayType const& _type, bool _fromMemory)
{
    internalAssert(_type.dataStoredIn(DataLocation::Memory), "");
    internalAssert(!_type.isByteArray(), "");
    std::string const name = "abi_decode_" + routineId(_type) + memorySuffix(_fromMemory);
    return createFunction(
        name,
        [&]()
        {
            Type const& base = *_type.baseType();
            bool const dynamicBase = base.isDynamicallyEncoded();
            // Passing false asks for the form that fits one memory word, so an external function
            // value arrives combined and can be written by the single mstore in the loop.
            std::string const decoder = abiDecodingFunction(base, _fromMemory, false);
            // A trailing static array of no bytes, such as uint[0][2], may start right at the end of the data.
            bool const staticEmpty = !_type.isDynamicallySized() && encodesToNoBytes(_type);
            // Dynamic elements are reached through offset words, one word each, which must lie inside the data too.
            std::string const elementSize = dynamicBase ? "0x20" : hexNumber(base.calldataEncodedSize());
            // Inner offsets count from the first offset word, not from the length word, which
            // works because storeLength has already moved offset past the length. For bytes[] at
            // position 100 with two elements, offset becomes 132, and an inner offset of 0x40
            // leads to 196, just behind the two offset words.
            std::string elementPos;
            if (dynamicBase)
                elementPos = "let innerOffset := " + load(_fromMemory) +
                             "(src)\n            if gt(innerOffset, 0xffffffffffffffff) { revert(0, 0) }"
                             "\n            let elementPos := add(offset, innerOffset)";
            else
                elementPos = "let elementPos := src";
            // The order matters: the length is read before storeLength moves offset, and src is
            // set only after that. The range check then covers all elements at once, before the
            // loop reads any. For uint256[] at position 100 with length 2, src is 132 and end must
            // be at least 196. In memory each element takes one word, either the value or a
            // pointer, so dst advances by 0x20 whatever the encoded size is.
            return Whiskers(R"(
    // <readableTypeName>
    function <functionName>(offset, end) -> array {
        <startCheck>
        let length := <retrieveLength>
        array := <allocate>(<allocationSize>(length))
        let dst := array
        <storeLength> // might update offset and dst
        let src := offset
        if gt(add(src, mul(length, <elementSize>)), end) { revert(0, 0) }
        for { let i := 0 } lt(i, length) { i := add(i, 1) }
        {
            <elementPos>
            mstore(dst, <decodingFun>(elementPos, end))
            dst := add(dst, 0x20)
            src := add(src, <elementSize>)
        }
    }
)")("readableTypeName", _type.toString(true))("functionName", name)(
                       "startCheck", staticEmpty ? "" : "if iszero(slt(add(offset, 0x1f), end)) { revert(0, 0) }")(
                       "retrieveLength", _type.isDynamicallySized() ? load(_fromMemory) + "(offset)" : hexNumber(_type.length()))(
                       "allocate", allocationFunction())("allocationSize", arrayAllocationSizeFunction(_type))(
                       "storeLength", _type.isDynamicallySized()
                                          ? "mstore(array, length) offset := add(offset, 0x20) dst := add(dst, 0x20)"
                                          : "")("elementSize", elementSize)("elementPos", elementPos)("decodingFun", decoder)
                .render();
        });
}

// Copies nothing and reads no element: the generated function only checks that the array lies
// inside call data and returns where it starts, with the length as a second value if the array is
// dynamically sized. The content of the elements is not validated here.
std::string ABIFunctions::abiDecodingFunctionCalldataArray(ArrayType const& _type)
{
    internalAssert(_type.dataStoredIn(DataLocation::CallData), "");
    Type const& base = *_type.baseType();
    // The values stay in call data, addressed by position and length, which needs elements of one fixed size.
    unimplementedAssert(!base.isDynamicallyEncoded(), "Nested arrays not yet implemented.");
    if (!_type.isDynamicallySized())
        internalAssert(_type.length() < u256("0xffffffffffffffff"), "");
    // The element size is an unsigned 32-bit number, so it is always below 2^64 - 1.
    std::string const name = "abi_decode_" + routineId(_type);
    return createFunction(name,
                          [&]()
                          {
                              // Bytes are packed one after another in a byte array, so the padded
                              // size of a single encoded element would be wrong for it.
                              std::string const elementSize = _type.isByteArray() ? "0x1" : hexNumber(base.calldataEncodedSize());
                              // The limit on the length must come before the multiplication. With
                              // 32-byte elements a length of 2^251 would give a product of 2^256,
                              // which wraps to 0 and passes the range check. For uint256[] at
                              // position 36 with length 5, arrayPos is 68 and end must be at least
                              // 228.
                              if (_type.isDynamicallySized())
                                  return Whiskers(R"(
    // <readableTypeName>
    function <functionName>(offset, end) -> arrayPos, length {
        if iszero(slt(add(offset, 0x1f), end)) { revert(0, 0) }
        length := calldataload(offset)
        if gt(length, 0xffffffffffffffff) { revert(0, 0) }
        arrayPos := add(offset, 0x20)
        if gt(add(arrayPos, mul(length, <elementSize>)), end) { revert(0, 0) }
    }
)")("readableTypeName", _type.toString(true))("functionName", name)("elementSize", elementSize)
                                      .render();
                              // A static array has no length word, so it starts at offset itself,
                              // and one check of its full extent is enough. For uint256[3] at
                              // position 68 the end must be at least 164.
                              return Whiskers(R"(
    // <readableTypeName>
    function <functionName>(offset, end) -> arrayPos {
        arrayPos := offset
        if gt(add(arrayPos, mul(<length>, <elementSize>)), end) { revert(0, 0) }
    }
)")("readableTypeName", _type.toString(true))("functionName", name)("length", hexNumber(_type.length()))("elementSize",
                                                                                                         elementSize)
                                  .render();
                          });
}

std::string ABIFunctions::abiDecodingFunctionByteArray(ArrayType const& _type, bool _fromMemory)
{
    internalAssert(_type.dataStoredIn(DataLocation::Memory), "");
    internalAssert(_type.isByteArray(), "");
    std::string const name = "abi_decode_" + routineId(_type) + memorySuffix(_fromMemory);
    return createFunction(name,
                          [&]()
                          {
                              // The first check demands the complete length word: with an end of
                              // 100, offset 68 passes and 69 reverts. The second one demands only
                              // the bytes themselves, not their padding, so a length of 5 needs 5
                              // bytes after the length word. It has to stand before the copy,
                              // which would otherwise read beyond the data.
                              return Whiskers(R"(
    function <functionName>(offset, end) -> array {
        if iszero(slt(add(offset, 0x1f), end)) { revert(0, 0) }
        let length := <load>(offset)
        array := <allocate>(<allocationSize>(length))
        mstore(array, length)
        let src := add(offset, 0x20)
        let dst := add(array, 0x20)
        if gt(add(src, length), end) { revert(0, 0) }
        <copyToMemFun>(src, dst, length)
    }
)")("functionName", name)("load", load(_fromMemory))("allocate", allocationFunction())(
                                         "allocationSize", arrayAllocationSizeFunction(_type))("copyToMemFun",
                                                                                               copyToMemoryFunction(!_fromMemory))
                                  .render();
                          });
}

// Decodes a struct into newly allocated memory and returns the pointer. The scheme is that of
// tupleDecoder, with each member stored at its memory offset instead of being returned on the
// stack.
std::string ABIFunctions::abiDecodingFunctionStruct(StructType const& _type, bool _fromMemory)
{
    unimplementedAssert(_type.location() != DataLocation::CallData, "");
    std::string const name = "abi_decode_" + routineId(_type) + memorySuffix(_fromMemory);
    return createFunction(
        name,
        [&]()
        {
            internalAssert(_type.memorySize() < u256("0xffffffffffffffff"), "");
            std::vector<Whiskers::StringMap> members;
            // Counts the encoded head, which is separate from the memory layout: a static array
            // member fills several words in the head but only a pointer in memory. After the loop
            // it is the minimum size, for example 0x40 for a struct of a uint256 and a bytes
            // member.
            unsigned headPos = 0;
            for (auto const& member : _type.members(nullptr))
            {
                internalAssert(member.type, "");
                internalAssert(member.type->canLiveOutsideStorage(), "");
                TypePointer const decodingType = member.type->decodingType();
                internalAssert(decodingType, "");
                bool const dynamic = decodingType->isDynamicallyEncoded();
                std::string const pos = std::to_string(headPos);
                members.push_back({{"memberName", member.name},
                                   {"offset", dynamic ? readOffset(_fromMemory, "headStart", pos) : "let offset := " + pos},
                                   {"memoryOffset", hexNumber(_type.memoryOffsetOfMember(member.name))},
                                   {"abiDecode", abiDecodingFunction(*member.type, _fromMemory, false)}});
                headPos += dynamic ? 0x20 : decodingType->calldataEncodedSize();
            }
            // Offsets of dynamic members count from the start of this struct, not from that of the
            // surrounding tuple, which is why headStart is the struct's own position. The size
            // check also protects the static members, whose value decoders do not look at end.
            return Whiskers(R"(
    // <readableTypeName>
    function <functionName>(headStart, end) -> value {
        if slt(sub(end, headStart), <minimumSize>) { revert(0, 0) }
        value := <allocate>(<memorySize>)
        <#members>
        {
            // <memberName>
            <offset>
            mstore(add(value, <memoryOffset>), <abiDecode>(add(headStart, offset), end))
        }
        </members>
    }
)")("readableTypeName", _type.toString(true))("functionName", name)("minimumSize", hexNumber(headPos))(
                       "allocate", allocationFunction())("memorySize", hexNumber(_type.memorySize()))("members", members)
                .render();
        });
}

// The two forms return different numbers of values, so _forUseOnStack is part of the name. On the
// stack the address and the selector are separate, while in memory they share one word.
std::string ABIFunctions::abiDecodingFunctionFunctionType(FunctionType const& _type, bool _fromMemory, bool _forUseOnStack)
{
    internalAssert(_type.kind() == FunctionType::Kind::External, "");
    std::string const name = "abi_decode_" + routineId(_type) + memorySuffix(_fromMemory) + (_forUseOnStack ? "_onStack" : "");
    return createFunction(name,
                          [&]()
                          {
                              if (_forUseOnStack)
                                  return Whiskers(R"(
    function <functionName>(offset, end) -> addr, function_selector {
        addr, function_selector := <splitExtFun>(<load>(offset))
    }
)")("functionName", name)("splitExtFun", splitExternalFunctionIdFunction())("load", load(_fromMemory))
                                      .render();
                              return Whiskers(R"(
    function <functionName>(offset, end) -> fun {
        fun := <cleanExtFun>(<load>(offset))
    }
)")("functionName", name)("cleanExtFun", cleanupCombinedExternalFunctionIdFunction())("load", load(_fromMemory))
                                  .render();
                          });
}
