// Arrays whose data comes from outside (call data, return data, constructor arguments) with elements narrower than
// a word: each element is cleaned, or refused, as a single value of its type would be.

#include <libcorvel/codegen/ArrayUtils.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>

#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <optional>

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

namespace
{

/// The type of the words a cleaned copy reads one at a time: a static element array lies inline in call data, in
/// the layout that its copy is written in, so its words are its innermost elements'.
Type const& wordType(ArrayType const& _arrayType)
{
    Type const* type = _arrayType.baseType().get();
    while (auto const* elementArray = dynamic_cast<ArrayType const*>(type))
    {
        internalAssert(!elementArray->isDynamicallySized(), "");
        type = elementArray->baseType().get();
    }
    internalAssert(type->isValueType() && type->calldataEncodedSize(true) == 32, "");
    return *type;
}

/// The mask of the one AND that cleans a word of the type, where that is all its cleaning (unsigned integers and
/// fixed-size byte arrays narrower than a word): the mask `CompilerUtils::convertType` applies.
std::optional<u256> cleaningMask(Type const& _type)
{
    if (auto const* integer = dynamic_cast<IntegerType const*>(&_type); integer && !integer->isSigned())
        return integer->numBits() < 256 ? std::optional<u256>((u256(1) << integer->numBits()) - 1) : std::nullopt;
    if (auto const* fixedBytes = dynamic_cast<FixedBytesType const*>(&_type))
        return fixedBytes->numBytes() < 32 ? std::optional<u256>(~((u256(1) << (256 - 8 * fixedBytes->numBytes())) - 1))
                                           : std::nullopt;
    return std::nullopt;
}

/// Cleans a word read from outside as a single decoded value of the type is cleaned, and leaves it in the form
/// memory holds it in.
/// Stack: word -> cleaned
void cleanWord(CompilerContext& _context, Type const& _type)
{
    CompilerUtils utils(_context);
    auto const* function = dynamic_cast<FunctionType const*>(&_type);
    if (function && function->kind() == FunctionType::Kind::External)
    {
        utils.splitExternalFunctionType(true);              // identity selector
        utils.convertType(_type, _type, true, false, true); // identity selector
        utils.combineExternalFunctionType(true);            // cleaned
    }
    else
        utils.convertType(_type, _type, true, false, true);
}

} // namespace

void ArrayUtils::copyArrayToMemoryCleaned(ArrayType const& _sourceType) const
{
    bool const fromCalldata = _sourceType.location() == DataLocation::CallData;
    internalAssert(fromCalldata || _sourceType.location() == DataLocation::Memory, "");
    Type const& word = wordType(_sourceType);
    internalAssert(fromCalldata || &word == _sourceType.baseType().get(), "");
    unsigned const stride = _sourceType.baseType()->calldataEncodedSize(true);
    bool const dynamic = _sourceType.isDynamicallySized();
    u256 const words = dynamic ? 0 : _sourceType.length() * stride / 32;
    // A mask is kept on the stack rather than pushed for each word: the constant optimiser weighs the copies of a
    // constant by their number, not by how often a loop runs them, and may compute one that it meets often.
    std::optional<u256> const mask = cleaningMask(word);
    if (mask)
    {
        m_context << *mask;
        CompilerUtils(m_context).moveIntoStack(dynamic ? 3 : 2); // mask target src [len]
    }

    // Source and target words are both 32 bytes apart, so one pointer walks the source and the target lies at a
    // fixed distance from it.
    if (dynamic)
        m_context << u256(stride) << Instruction::MUL; // [mask] target src size
    else
        m_context << words * 32;                                                                    // [mask] target src size
    m_context << Instruction::DUP2 << Instruction::ADD;                                             // [mask] target src srcEnd
    m_context << Instruction::SWAP2 << Instruction::DUP2 << Instruction::SWAP1 << Instruction::SUB; // [mask] srcEnd src delta
    m_context << Instruction::SWAP1;                                                                // [mask] srcEnd delta src

    // Stack: [mask] srcEnd delta src -> [mask] srcEnd delta src'
    auto const copyWord = [&]()
    {
        m_context << Instruction::DUP1 << (fromCalldata ? Instruction::CALLDATALOAD : Instruction::MLOAD); // ... src word
        if (mask)
            m_context << Instruction::DUP5 << Instruction::AND;
        else
            cleanWord(m_context, word);
        m_context << Instruction::DUP3 << Instruction::DUP3 << Instruction::ADD << Instruction::MSTORE; // ... src
        m_context << u256(32) << Instruction::ADD;                                                      // ... src'
    };
    // The loop takes two words a round, and an odd number of words enters it at the second: so the word copy is
    // written twice, not three times as with an odd word peeled off before the loop, and so are the constants of
    // the cleanings that are not a mask.
    zol::AssemblyItem loopHead = m_context.newTag();
    zol::AssemblyItem secondWord = m_context.newTag();
    zol::AssemblyItem loopExit = m_context.newTag();
    if (dynamic)
    {
        m_context << Instruction::DUP1 << Instruction::DUP4 << Instruction::SUB << u256(32) << Instruction::AND; // ... odd
        m_context.appendConditionalJumpTo(secondWord);
        m_context << Instruction::DUP1 << Instruction::DUP4 << Instruction::GT << Instruction::ISZERO; // ... none
        m_context.appendConditionalJumpTo(loopExit);
    }
    else if (words % 2 == 1)
        m_context.appendJumpTo(secondWord);
    if (dynamic || words > 0)
    {
        m_context << loopHead;
        copyWord();
        m_context << secondWord;
        copyWord();
        m_context << Instruction::DUP1 << Instruction::DUP4 << Instruction::GT; // [mask] srcEnd delta src' more
        m_context.appendConditionalJumpTo(loopHead);
    }
    m_context << loopExit;
    m_context << Instruction::ADD; // [mask] srcEnd end
    if (mask)
        m_context << Instruction::SWAP2 << Instruction::POP << Instruction::POP; // end
    else
        m_context << Instruction::SWAP1 << Instruction::POP; // end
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
