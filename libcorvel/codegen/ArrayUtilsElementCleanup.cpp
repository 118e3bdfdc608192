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

void ArrayUtils::copyCalldataArrayToMemoryCleaned(ArrayType const& _sourceType) const
{
    internalAssert(_sourceType.location() == DataLocation::CallData, "");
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
        // A static element array lies inline, in the same layout as the encoding being written.
        m_context << Instruction::DUP2 << Instruction::DUP2; // srcEnd target src target src
        copyArrayToMemory(*elementArray, true);              // srcEnd target src target'
        m_context << Instruction::SWAP2 << Instruction::POP; // srcEnd target' src
        m_context << u256(stride) << Instruction::ADD;       // srcEnd target' src'
    }
    else
    {
        utils.loadFromMemoryDynamic(baseType, true, true, true); // srcEnd target value src'
        utils.moveIntoStack(1 + baseType.sizeOnStack());         // srcEnd src' target value
        utils.storeInMemoryDynamic(baseType, true);              // srcEnd src' target'
        m_context << Instruction::SWAP1;                         // srcEnd target' src'
    }
    m_context.appendJumpTo(loopHead);
    m_context << loopExit;
    m_context << Instruction::POP << Instruction::SWAP1 << Instruction::POP; // end
}

void ArrayUtils::cleanMemoryArrayElements(ArrayType const& _arrayType) const
{
    internalAssert(_arrayType.location() == DataLocation::Memory, "");
    Type const& baseType = *_arrayType.baseType();
    internalAssert(baseType.isValueType(), "");
    CompilerUtils utils(m_context);
    if (_arrayType.isDynamicallySized())
        m_context << Instruction::DUP1 << Instruction::MLOAD << Instruction::SWAP1 << u256(32) << Instruction::ADD; // len data
    else
        m_context << _arrayType.length() << Instruction::SWAP1; // len data
    m_context << Instruction::SWAP1 << u256(_arrayType.memoryHeadSize()) << Instruction::MUL << Instruction::DUP2
              << Instruction::ADD << Instruction::SWAP1; // end data

    zol::AssemblyItem loopHead = m_context.newTag();
    m_context << loopHead;
    m_context << Instruction::DUP2 << Instruction::DUP2 << Instruction::LT << Instruction::ISZERO;
    zol::AssemblyItem loopExit = m_context.appendConditionalJump();
    m_context << Instruction::DUP1 << Instruction::DUP1;       // end data data data
    utils.loadFromMemoryDynamic(baseType, false, true, false); // end data data value
    utils.convertType(baseType, baseType, true, false, true);  // end data data cleaned
    utils.storeInMemoryDynamic(baseType, true);                // end data data'
    m_context << Instruction::SWAP1 << Instruction::POP;       // end data'
    m_context.appendJumpTo(loopHead);
    m_context << loopExit;
    m_context << Instruction::POP << Instruction::POP;
}
