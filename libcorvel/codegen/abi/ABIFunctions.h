#pragma once

#include <libcorvel/ast/types/TypesForward.h>

#include <liborvixasm/OrvixVersion.h>

#include <libcore/Common.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace dev::corvel
{

/// Generator and store of the Plix routines of the version-2 ABI coder. Every generator operation returns the
/// name of a routine and makes sure that its body is stored; `requestedFunctions` hands the bodies out once.
/// Routines take their first parameter on top of the stack and leave their first return variable deepest.
class ABIFunctions
{
public:
    explicit ABIFunctions(OrvixVersion _orvixVersion = OrvixVersion{})
        : m_orvixVersion(_orvixVersion)
    {
    }

    /// The name of the routine that encodes values of `_givenTypes` as `_targetTypes`.
    /// Routine stack: return value0 ... valueK headStart -> tail
    std::string tupleEncoder(TypePointers const& _givenTypes, TypePointers const& _targetTypes,
                             bool _encodeAsLibraryTypes = false);
    /// The name of the routine that decodes a tuple of `_types` from call data or memory.
    std::string tupleDecoder(TypePointers const& _types, bool _fromMemory = false);

    /// The bodies stored since the last call, in ascending name order, joined without separator. Every name is
    /// rendered at most once for the life of the store, so a second drain never defines a routine again.
    std::string requestedFunctions();

private:
    /// Stores the body that `_creator` renders under `_name`, unless the name was requested before.
    std::string createFunction(std::string const& _name, std::function<std::string()> const& _creator);

    /// 32 for each dynamically encoded type, else its padded call-data size, summed.
    static unsigned headSize(TypePointers const& _targetTypes);
    /// The type's identifier as routine names use it: "-" (of negative constants) becomes "minus_", since Plix
    /// identifiers cannot hold it.
    static std::string routineId(Type const& _type);
    /// "0x" and the lower-case hex digits of the number without leading zeros, as the templates write numbers.
    static std::string hexNumber(u256 const& _value);
    /// Stops with INVALID a storage array whose encoding, `_elementSize` bytes an element and `_headerSize` more,
    /// would pass 2^64 bytes, before it is written: a line on the variable `length` that follows the line defining it,
    /// empty for a static length that fits.
    static std::string storageLengthCheck(ArrayType const& _from, bigint const& _elementSize, unsigned _headerSize);
    /// The value of `_type` found at `_byteOffset` of the storage word `_slotValue`, in the form a storage load leaves
    /// on the stack (right-aligned narrow values cleaned or sign-extended, byte values and external functions
    /// left-aligned), as an expression.
    std::string storageValueInStackForm(std::string const& _slotValue, unsigned _byteOffset, Type const& _type);

    std::string cleanupFunction(Type const& _type, bool _revertOnFailure = false);
    std::string conversionFunction(Type const& _from, Type const& _to);
    std::string cleanupCombinedExternalFunctionIdFunction();
    std::string combineExternalFunctionIdFunction();
    std::string splitExternalFunctionIdFunction();

    std::string abiEncodingFunction(Type const& _from, Type const& _to, bool _encodeAsLibraryTypes, bool _fromStack);
    std::string abiEncodingFunctionStringLiteral(Type const& _from, Type const& _to, bool _encodeAsLibraryTypes);
    std::string abiEncodingFunctionFunctionType(FunctionType const& _from, Type const& _to, bool _encodeAsLibraryTypes,
                                                bool _fromStack);
    std::string abiEncodingFunctionCalldataArray(Type const& _from, Type const& _to, bool _encodeAsLibraryTypes);
    std::string abiEncodingFunctionSimpleArray(ArrayType const& _from, ArrayType const& _to, bool _encodeAsLibraryTypes);
    std::string abiEncodingFunctionMemoryByteArray(ArrayType const& _from, ArrayType const& _to, bool _encodeAsLibraryTypes);
    std::string abiEncodingFunctionCompactStorageArray(ArrayType const& _from, ArrayType const& _to, bool _encodeAsLibraryTypes);
    std::string abiEncodingFunctionStruct(StructType const& _from, StructType const& _to, bool _encodeAsLibraryTypes);

    std::string abiDecodingFunction(Type const& _type, bool _fromMemory, bool _forUseOnStack);
    std::string abiDecodingFunctionValueType(Type const& _type, bool _fromMemory);
    std::string abiDecodingFunctionArray(ArrayType const& _type, bool _fromMemory);
    std::string abiDecodingFunctionByteArray(ArrayType const& _type, bool _fromMemory);
    std::string abiDecodingFunctionCalldataArray(ArrayType const& _type);
    std::string abiDecodingFunctionStruct(StructType const& _type, bool _fromMemory);
    std::string abiDecodingFunctionFunctionType(FunctionType const& _type, bool _fromMemory, bool _forUseOnStack);

    std::string copyToMemoryFunction(bool _fromCalldata);
    std::string shiftLeftFunction(size_t _numBits);
    std::string shiftRightFunction(size_t _numBits);
    std::string roundUpFunction();
    std::string allocationFunction();
    std::string arrayLengthFunction(ArrayType const& _type);
    std::string arrayAllocationSizeFunction(ArrayType const& _type);
    std::string arrayDataAreaFunction(ArrayType const& _type);
    std::string nextArrayElementFunction(ArrayType const& _type);

    /// Name to body, ordered byte-wise by name; emptied by `requestedFunctions`.
    std::map<std::string, std::string> m_routines;
    /// Every name stored so far, also after its body was handed out.
    std::set<std::string> m_handedOut;
    /// Names whose creators are running: a creator that reached its own name again would recurse without end.
    std::set<std::string> m_rendering;
    OrvixVersion m_orvixVersion;
};

} // namespace dev::corvel
