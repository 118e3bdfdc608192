// Encoders of arrays, byte arrays and structs from call data, memory and storage.
#include <libcorvel/codegen/abi/ABIFunctions.h>

#include <libcorvel/codegen/abi/MemoryBounds.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/Whiskers.h>

#include <optional>

using namespace dev;
using namespace dev::corvel;

namespace
{

// The library flag is part of the name because library encoding can choose other target types for
// the same pair of ids, and the two routines must not share a name. Ids t_a and t_b give
// abi_encode_t_a_to_t_b, or abi_encode_t_a_to_t_b_library with the flag.
std::string encoderName(std::string const& _fromId, std::string const& _toId, bool _encodeAsLibraryTypes)
{
    return "abi_encode_" + _fromId + "_to_" + _toId + (_encodeAsLibraryTypes ? "_library" : "");
}

/// Source and target agree in sizedness and static length.
void assertSameShape(ArrayType const& _from, ArrayType const& _to)
{
    internalAssert(_from.isDynamicallySized() == _to.isDynamicallySized(), "");
    internalAssert(_from.length() == _to.length(), "");
}

// Gives the one-line note that the templates place above a generated function, showing the full
// source and target types behind the ids in its name.
std::string comment(Type const& _from, Type const& _to)
{
    return "// " + _from.toString(true) + " -> " + _to.toString(true);
}

} // namespace

// The length of a dynamic storage array is a full word, so a huge one could make the position
// arithmetic wrap: 2^251 elements times 0x20 is 2^256, which wraps to 0. The check runs before
// anything is written and ends execution with invalid().
std::string ABIFunctions::storageLengthCheck(ArrayType const& _from, bigint const& _elementSize, unsigned _headerSize)
{
    std::optional<u256> const maxLength = memoryLengthBound(_from, _elementSize, _headerSize);
    if (!maxLength)
        return "";
    // The text starts with its own line break and indent because the templates put it directly
    // behind the statement that defines length. An empty result leaves that statement as it is.
    // The comparison is strict, so a length equal to the bound still passes.
    return "\n        if gt(length, " + hexNumber(*maxLength) + ") { invalid() }";
}

// The generated function takes two stack values, start and length, where the memory and storage
// encoders take one. It stores the length at pos, copies the bytes behind it and moves end by the
// rounded-up length, so the next piece of data does not begin in the middle of a word.
std::string ABIFunctions::abiEncodingFunctionCalldataArray(Type const& _from, Type const& _to, bool _encodeAsLibraryTypes)
{
    internalAssert(_from.category() == Type::Category::Array && _to.category() == Type::Category::Array, "Unknown dynamic type.");
    auto const& fromArray = dynamic_cast<ArrayType const&>(_from);
    auto const& toArray = dynamic_cast<ArrayType const&>(_to);
    internalAssert(fromArray.location() == DataLocation::CallData, "");
    // Only a dynamic byte array comes as start and length; anything else in call data has no encoder yet.
    unimplementedAssert(fromArray.isByteArray() && toArray.isDynamicallySized(),
                        "Only byte arrays can be encoded from calldata currently.");
    // Both types are compared as memory copies, so that the differing data locations do not count
    // as a difference and only the array types themselves must match.
    internalAssert(*fromArray.copyForLocation(DataLocation::Memory, true) == *toArray.copyForLocation(DataLocation::Memory, true),
                   "");
    std::string const name = encoderName(routineId(_from), routineId(_to), _encodeAsLibraryTypes);
    return createFunction(name,
                          [&]()
                          {
                              return Whiskers(R"(
    <comment>
    function <functionName>(start, length, pos) -> end {
        mstore(pos, length)
        pos := add(pos, 0x20) // might update pos
        <copyFun>(start, pos, length)
        end := add(pos, <roundUpFun>(length))
    }
)")("comment", comment(_from, _to))("functionName", name)("copyFun", copyToMemoryFunction(true))("roundUpFun", roundUpFunction())
                                  .render();
                          });
}

// Handles arrays whose elements can be fetched one at a time: those in memory, and those in
// storage where an element fills at least one slot of its own. A target with dynamic elements gets
// a table of offsets followed by the element data; otherwise the elements are written one behind
// the other.
std::string ABIFunctions::abiEncodingFunctionSimpleArray(ArrayType const& _from, ArrayType const& _to, bool _encodeAsLibraryTypes)
{
    assertSameShape(_from, _to);
    internalAssert(_from.location() == DataLocation::Memory || _from.location() == DataLocation::Storage, "");
    internalAssert(!_from.isByteArray(), "");
    // Above 16 bytes no second element fits into a 32-byte slot, so each element starts at byte 0
    // of its slot. Smaller elements share slots and belong to
    // abiEncodingFunctionCompactStorageArray.
    internalAssert(_from.location() == DataLocation::Memory || _from.baseType()->storageBytes() > 16, "");
    std::string const name = encoderName(routineId(_from), routineId(_to), _encodeAsLibraryTypes);
    return createFunction(
        name,
        [&]()
        {
            // The two flags are independent of the array being dynamically sized. A string[2]
            // target has no length word, yet it is dynamically encoded through its base and
            // therefore returns end.
            bool const dynamic = _to.isDynamicallyEncoded();
            bool const dynamicBase = _to.baseType()->isDynamicallyEncoded();
            Type const& fromBase = *_from.baseType();
            std::string elementAccess;
            // A value in storage is loaded and brought into stack form here. A reference type in
            // storage is handed on as its slot number, since its own encoder does the loading. In
            // memory a single mload yields either the value or the pointer to the element.
            if (_from.location() == DataLocation::Memory)
                elementAccess = "mload(srcPtr)";
            else if (fromBase.isValueType())
                elementAccess = storageValueInStackForm("sload(srcPtr)", 0, fromBase);
            else
                elementAccess = "srcPtr";
            std::string const encoder = abiEncodingFunction(fromBase, *_to.baseType(), _encodeAsLibraryTypes, false);
            std::string const next = nextArrayElementFunction(_from);
            // The length word takes up space in front of the elements, so it counts towards the
            // bound on the length.
            unsigned const headerSize = _to.isDynamicallySized() ? 0x20 : 0;
            std::string const check = _from.location() == DataLocation::Storage
                                          ? storageLengthCheck(_from, encodedElementSize(*_to.baseType()), headerSize)
                                          : "";
            std::string loopBody;
            // An encoder for a dynamic element returns the new tail and must be used in an
            // assignment, while one for a static element returns nothing and must stand as a
            // statement. Offsets are measured from headStart, behind the length word. For a
            // string[] of two at P, headStart is P + 0x20 and tail starts at P + 0x60, so the
            // first offset is 0x40.
            if (dynamicBase)
                loopBody = "mstore(pos, sub(tail, headStart))\n            tail := " + encoder + "(" + elementAccess +
                           ", tail)\n            srcPtr := " + next + "(srcPtr)\n            pos := add(pos, 0x20)";
            else
                loopBody = encoder + "(" + elementAccess + ", pos)\n            srcPtr := " + next +
                           "(srcPtr)\n            pos := add(pos, " + hexNumber(_to.baseType()->calldataEncodedSize()) + ")";
            // With dynamic elements pos ends behind the offset table, not behind the data, so it
            // has to be set to tail before end is taken from it. With static elements pos already
            // stands behind the last element.
            return Whiskers(R"(
    <comment>
    function <functionName>(value, pos) <return> {
        let length := <lengthFun>(value)<lengthCheck>
        <storeLength> // might update pos
        <headStart>
        let srcPtr := <dataAreaFun>(value)
        for { let i := 0 } lt(i, length) { i := add(i, 1) }
        {
            <loopBody>
        }
        <setPos>
        <assignEnd>
    }
)")("comment", comment(_from, _to))("functionName", name)("return", dynamic ? "-> end" : "")(
                       "lengthFun", arrayLengthFunction(_from))("lengthCheck", check)(
                       "storeLength", _to.isDynamicallySized() ? "mstore(pos, length) pos := add(pos, 0x20)" : "")(
                       "headStart", dynamicBase ? "let headStart := pos let tail := add(pos, mul(length, 0x20))"
                                                : "")("dataAreaFun", arrayDataAreaFunction(_from))("loopBody", loopBody)(
                       "setPos", dynamicBase ? "pos := tail" : "")("assignEnd", dynamic ? "end := pos" : "")
                .render();
        });
}

// A byte array in memory is a length word followed by the packed bytes, so the data is copied as
// one block from value + 0x20 instead of element by element. An empty array still writes its
// length word.
std::string ABIFunctions::abiEncodingFunctionMemoryByteArray(ArrayType const& _from, ArrayType const& _to,
                                                             bool _encodeAsLibraryTypes)
{
    assertSameShape(_from, _to);
    internalAssert(_from.location() == DataLocation::Memory && _from.isByteArray(), "");
    std::string const name = encoderName(routineId(_from), routineId(_to), _encodeAsLibraryTypes);
    return createFunction(name,
                          [&]()
                          {
                              internalAssert(_to.isByteArray(), "");
                              return Whiskers(R"(
    function <functionName>(value, pos) -> end {
        let length := <lengthFun>(value)
        mstore(pos, length)
        <copyFun>(add(value, 0x20), add(pos, 0x20), length)
        end := add(add(pos, 0x20), <roundUpFun>(length))
    }
)")("functionName", name)("lengthFun", arrayLengthFunction(_from))("copyFun", copyToMemoryFunction(false))("roundUpFun",
                                                                                                           roundUpFunction())
                                  .render();
                          });
}

// Covers the storage layouts in which several elements share a slot. Byte arrays have a layout of
// their own and return early; the rest of the method deals with packed value types.
std::string ABIFunctions::abiEncodingFunctionCompactStorageArray(ArrayType const& _from, ArrayType const& _to,
                                                                 bool _encodeAsLibraryTypes)
{
    assertSameShape(_from, _to);
    internalAssert(_from.location() == DataLocation::Storage, "");
    std::string const name = encoderName(routineId(_from), routineId(_to), _encodeAsLibraryTypes);
    // Bit 0 of the slot selects the form. For 5 bytes the lowest byte is 0x0a, and the mask 0x7f
    // leaves 5 by dropping the data bits that the division moves down with it. For 40 bytes the
    // slot holds 81, so length is 40; the loop copies two whole words and ret is 0x40 behind the
    // start of the data.
    if (_from.isByteArray())
        return createFunction(name,
                              [&]()
                              {
                                  internalAssert(_to.isByteArray(), "");
                                  // Short form: the bytes fill the high 31 bytes of the slot, the lowest byte holds twice the
                                  // length. Long form: the slot holds twice the length plus one, the bytes lie from the data slot
                                  // on.
                                  return Whiskers(R"(
    <comment>
    function <functionName>(value, pos) -> ret {
        let slotValue := sload(value)
        switch and(slotValue, 1)
        case 0 {
            // short byte array
            let length := and(div(slotValue, 2), 0x7f)
            mstore(pos, length)
            mstore(add(pos, 0x20), and(slotValue, not(0xff)))
            ret := add(pos, 0x40)
        }
        case 1 {
            // long byte array
            let length := div(slotValue, 2)<lengthCheck>
            mstore(pos, length)
            pos := add(pos, 0x20)
            let dataPos := <arrayDataSlot>(value)
            let i := 0
            for { } lt(i, length) { i := add(i, 0x20) } {
                mstore(add(pos, i), sload(dataPos))
                dataPos := add(dataPos, 1)
            }
            ret := add(pos, i)
        }
    }
)")("comment", comment(_from, _to))("functionName", name)("lengthCheck", storageLengthCheck(_from, 1, 0x20))(
                                             "arrayDataSlot", arrayDataAreaFunction(_from))
                                      .render();
                              });

    // Each pass of the outer loop loads one slot and then runs an unrolled block of itemsPerSlot
    // guarded writes. For uint64[] with 5 elements that is 4 items per slot: the first pass writes
    // indices 0 to 3, and the second writes index 4 and skips the other three.
    return createFunction(
        name,
        [&]()
        {
            Type const& fromBase = *_from.baseType();
            unsigned const storageBytes = fromBase.storageBytes();
            internalAssert(storageBytes <= 16, "");
            // Only static elements are possible here, so the encoder is called as a plain
            // statement and no tail is kept.
            internalAssert(!fromBase.isDynamicallyEncoded(), "");
            internalAssert(fromBase.isValueType(), "");
            // The division rounds down because an element does not span two slots. Elements of 12
            // bytes give 2 per slot and leave 8 bytes unused.
            unsigned const itemsPerSlot = 32 / storageBytes;
            std::string const encoder = abiEncodingFunction(fromBase, *_to.baseType(), _encodeAsLibraryTypes, false);
            std::string const elementSize = hexNumber(_to.baseType()->calldataEncodedSize());
            // The last slot may be partly filled: an item is written only while its index is below the length.
            std::vector<Whiskers::StringMap> items;
            // The byte offset of each item is fixed when the code is generated: for 8-byte
            // elements, item 1 is taken from offset 8 and item 3 from offset 24.
            for (unsigned k = 0; k < itemsPerSlot; ++k)
                items.push_back({{"index", std::to_string(k)},
                                 {"extractFromSlot", storageValueInStackForm("data", k * storageBytes, fromBase)}});
            return Whiskers(R"(
    <comment>
    function <functionName>(value, pos) <return> {
        let length := <lengthFun>(value)<lengthCheck>
        <storeLength> // might update pos
        let originalPos := pos
        let srcPtr := <dataArea>(value)
        for { let i := 0 } lt(i, length) { i := add(i, <itemsPerSlot>) }
        {
            let data := sload(srcPtr)
            <#items>
            if lt(add(i, <index>), length) {
                <encodeToMemoryFun>(<extractFromSlot>, pos)
                pos := add(pos, <elementEncodedSize>)
            }
            </items>
            srcPtr := add(srcPtr, 1)
        }
        pos := add(originalPos, mul(length, <elementEncodedSize>))
        <assignEnd>
    }
)")("comment", comment(_from, _to))("functionName", name)("return", _to.isDynamicallyEncoded() ? "-> end" : "")(
                       "lengthFun", arrayLengthFunction(_from))(
                       "lengthCheck",
                       storageLengthCheck(_from, encodedElementSize(*_to.baseType()), _to.isDynamicallySized() ? 0x20 : 0))(
                       "storeLength", _to.isDynamicallySized() ? "mstore(pos, length) pos := add(pos, 0x20)" : "")(
                       "dataArea", arrayDataAreaFunction(_from))("itemsPerSlot", std::to_string(itemsPerSlot))("items", items)(
                       "encodeToMemoryFun", encoder)("elementEncodedSize",
                                                     elementSize)("assignEnd", _to.isDynamicallyEncoded() ? "end := pos" : "")
                .render();
        });
}

// Writes the members in order into a head of fixed size, while data of dynamic members goes to a
// tail behind it. Each member gets its own block in the generated code, so memberValue can be
// declared anew every time.
std::string ABIFunctions::abiEncodingFunctionStruct(StructType const& _from, StructType const& _to, bool _encodeAsLibraryTypes)
{
    unimplementedAssert(_from.location() != DataLocation::CallData, "Encoding struct from calldata is not yet supported.");
    // Members are walked on the target and looked up by name in the source, which needs both types
    // to come from the same definition.
    internalAssert(&_from.structDefinition() == &_to.structDefinition(), "");
    std::string const name = encoderName(routineId(_from), routineId(_to), _encodeAsLibraryTypes);
    return createFunction(
        name,
        [&]()
        {
            bool const fromStorage = _from.location() == DataLocation::Storage;
            bool const dynamic = _to.isDynamicallyEncoded();
            std::vector<Whiskers::StringMap> members;
            u256 encodingOffset = 0;
            // Starts empty rather than at 0, so that a first member in slot 0 still triggers its
            // load.
            std::optional<u256> previousSlot;
            for (auto const& member : _to.members(nullptr))
            {
                internalAssert(member.type, "");
                // A member that can exist only in storage is left out of the encoding and takes no
                // room in the head.
                if (!member.type->canLiveOutsideStorage())
                    continue;
                TypePointer memberTarget;
                // Either step may yield no type; memberTarget then stays null and the assertion
                // below reports the member.
                if (TypePointer mobile = member.type->mobileType())
                    if (TypePointer interface = mobile->interfaceType(_encodeAsLibraryTypes))
                        memberTarget = interface->encodingType();
                unimplementedAssert(memberTarget, "Encoding type \"" + member.type->toString() + "\" not yet implemented.");
                TypePointer const memberSource = _from.memberType(member.name);
                internalAssert(memberSource, "");
                bool const dynamicMember = memberTarget->isDynamicallyEncoded();
                // A dynamic member moves tail, and only a dynamically encoded struct returns that
                // tail to its caller.
                internalAssert(!dynamicMember || dynamic, "");

                std::string preprocess;
                std::string retrieveValue;
                if (fromStorage)
                {
                    StorageSlotOffset const& offsets = _from.storageOffsetsOfMember(member.name);
                    if (memberSource->isValueType())
                    {
                        internalAssert(memberTarget->isValueType(), "");
                        // Neighbouring members packed into one slot share a single sload. Of two
                        // uint128 members in slot 0, the first emits the load and the second has
                        // an empty preprocess and reads slotValue at offset 16. This works because
                        // slotValue is declared outside the member blocks and the members come in
                        // storage order.
                        if (previousSlot != offsets.first)
                        {
                            preprocess = "slotValue := sload(add(value, " + hexNumber(offsets.first) + "))";
                            previousSlot = offsets.first;
                        }
                        retrieveValue = storageValueInStackForm("slotValue", offsets.second, *memberSource);
                    }
                    else
                    {
                        // A reference type begins on a slot boundary, so the slot number alone is
                        // enough to locate it and nothing is loaded at this point.
                        internalAssert(memberSource->dataStoredIn(DataLocation::Storage) && offsets.second == 0, "");
                        retrieveValue = "add(value, " + hexNumber(offsets.first) + ")";
                    }
                }
                else
                    retrieveValue = "mload(add(value, " + hexNumber(_from.memoryOffsetOfMember(member.name)) + "))";

                std::string const encoder = abiEncodingFunction(*memberSource, *memberTarget, _encodeAsLibraryTypes, false);
                std::string encode;
                // The offset is relative to pos, the start of this struct, and has to be stored
                // before the encoder moves tail on.
                if (dynamicMember)
                    encode = "mstore(add(pos, " + hexNumber(encodingOffset) +
                             "), sub(tail, pos))\n            tail := " + encoder + "(memberValue, tail)";
                else
                    encode = encoder + "(memberValue, add(pos, " + hexNumber(encodingOffset) + "))";
                // A dynamic member takes one word in the head whatever its size, a static one its
                // whole encoding. For members uint256, string, uint256 the head offsets are 0,
                // 0x20 and 0x40, the head size is 0x60, and the string's offset word holds 0x60.
                encodingOffset += dynamicMember ? 32 : memberTarget->calldataEncodedSize();
                members.push_back({{"memberName", member.name},
                                   {"preprocess", preprocess},
                                   {"retrieveValue", retrieveValue},
                                   {"encode", encode}});
            }
            // The template is rendered only after the loop because the first tail position needs
            // the finished encodingOffset as head size.
            return Whiskers(R"(
    <comment>
    function <functionName>(value, pos) <return> {
        let tail := add(pos, <headSize>)
        <init>
        <#members>
        {
            // <memberName>
            <preprocess>
            let memberValue := <retrieveValue>
            <encode>
        }
        </members>
        <assignEnd>
    }
)")("comment", comment(_from, _to))("functionName", name)("return", dynamic ? "-> end" : "")(
                       "headSize", hexNumber(encodingOffset))("init", fromStorage ? "let slotValue := 0" : "")(
                       "members", members)("assignEnd", dynamic ? "end := tail" : "")
                .render();
        });
}
