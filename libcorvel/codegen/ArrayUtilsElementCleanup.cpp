// Arrays whose data comes from outside (call data, return data, constructor arguments) with elements narrower than
// a word: each element is cleaned, or refused, as a single value of its type would be.

#include <libcorvel/codegen/ArrayUtils.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

bool ArrayUtils::elementsNeedCleanup(ArrayType const& _arrayType)
{
    if (_arrayType.isByteArray())
        return false;
    Type const& baseType = *_arrayType.baseType();
    if (auto const* elementArray = dynamic_cast<ArrayType const*>(&baseType))
        return !elementArray->isDynamicallySized() && elementsNeedCleanup(*elementArray);
    unsigned const size = baseType.calldataEncodedSize(false);
    return baseType.isValueType() && size > 0 && size < 32;
}

void ArrayUtils::copyArrayToMemoryCleaned(ArrayType const& _sourceType) const
{
    bool const fromCalldata = _sourceType.location() == DataLocation::CallData;
    internalAssert(fromCalldata || _sourceType.location() == DataLocation::Memory, "");
    Type const& baseType = *_sourceType.baseType();
    unsigned const stride = baseType.calldataEncodedSize(true);
    CompilerUtils utils(m_context);
    if (!_sourceType.isDynamicallySized())
        m_context << _sourceType.length();                                                  // target src len
    m_context << u256(stride) << Instruction::MUL << Instruction::DUP2 << Instruction::ADD; // target src srcEnd
    m_context << Instruction::SWAP2 << Instruction::SWAP1;                                  // srcEnd target src

    zol::AssemblyItem loopHead = m_context.newTag();
    m_context << loopHead;
    m_context << Instruction::DUP3 << Instruction::DUP2 << Instruction::LT << Instruction::ISZERO;
    zol::AssemblyItem loopExit = m_context.appendConditionalJump();
    if (auto const* elementArray = dynamic_cast<ArrayType const*>(&baseType))
    {
        internalAssert(fromCalldata, "");
        // A static element array lies inline, in the same layout as the encoding being written.
        m_context << Instruction::DUP2 << Instruction::DUP2; // srcEnd target src target src
        copyArrayToMemory(*elementArray, true);              // srcEnd target src target'
        m_context << Instruction::SWAP2 << Instruction::POP; // srcEnd target' src
        m_context << u256(stride) << Instruction::ADD;       // srcEnd target' src'
    }
    else
    {
        unsigned const valueSize = baseType.sizeOnStack();
        if (fromCalldata)
            utils.loadFromMemoryDynamic(baseType, true, true, true); // srcEnd target value src'
        else
        {
            // Memory loads take values as clean; these came from outside.
            m_context << Instruction::DUP1;
            utils.loadFromMemoryDynamic(baseType, false, true, false); // srcEnd target src value
            utils.convertType(baseType, baseType, true, false, true);  // srcEnd target src cleaned
            utils.moveToStackTop(valueSize);                           // srcEnd target cleaned src
            m_context << u256(stride) << Instruction::ADD;             // srcEnd target cleaned src'
        }
        utils.moveIntoStack(1 + valueSize);         // srcEnd src' target value
        utils.storeInMemoryDynamic(baseType, true); // srcEnd src' target'
        m_context << Instruction::SWAP1;            // srcEnd target' src'
    }
    m_context.appendJumpTo(loopHead);
    m_context << loopExit;
    m_context << Instruction::POP << Instruction::SWAP1 << Instruction::POP; // end
}

void ArrayUtils::allocateCleanedCopyOfMemoryArray(ArrayType const& _memoryArray) const
{
    internalAssert(_memoryArray.location() == DataLocation::Memory, "");
    unsigned const stride = _memoryArray.baseType()->memoryHeadSize();
    internalAssert(_memoryArray.baseType()->isValueType() && stride == 32, "");
    CompilerUtils utils(m_context);
    if (_memoryArray.isDynamicallySized())
    {
        // Decoding has bounded the length, so the size cannot wrap.
        m_context << Instruction::DUP1 << Instruction::MLOAD;                                               // ref len
        m_context << Instruction::DUP1 << u256(stride) << Instruction::MUL << u256(32) << Instruction::ADD; // ref len size
        utils.allocateMemory();                                                                             // ref len copy
        m_context << Instruction::DUP2 << Instruction::DUP2 << Instruction::MSTORE;                         // ref len copy
        m_context << Instruction::SWAP2 << u256(32) << Instruction::ADD;                                    // copy len src
        m_context << Instruction::DUP3 << u256(32) << Instruction::ADD << Instruction::SWAP2;               // copy target src len
    }
    else
    {
        m_context << _memoryArray.length() * stride;
        utils.allocateMemory();                                                     // ref copy
        m_context << Instruction::SWAP1 << Instruction::DUP2 << Instruction::SWAP1; // copy target src
    }
    copyArrayToMemoryCleaned(_memoryArray); // copy end
    m_context << Instruction::POP;          // copy
}
