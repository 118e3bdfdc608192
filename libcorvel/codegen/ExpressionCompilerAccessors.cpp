// State variables outside expressions: their initial values and the bodies of their getters.

#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/codegen/ArrayUtils.h>
#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/StackReach.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// The getter's version-1 return packer reaches one slot less than DUP16 over its values.
constexpr unsigned c_maxGetterReturnSlots = 14;

// A struct's getter skips the members refused here. The accessor type has to omit the same ones,
// because the size check near the end of appendStateVariableAccessor compares the slots loaded
// with its full list of return types.
bool isReturnedByGetter(Type const& _type)
{
    if (_type.category() == Type::Category::Mapping)
        return false;
    auto const* array = dynamic_cast<ArrayType const*>(&_type);
    return !array || array->isByteArray();
}

} // namespace

// A variable without an initial value gets no code and keeps the zero of fresh storage.
void ExpressionCompiler::appendStateVariableInitialization(VariableDeclaration const& _varDecl)
{
    if (!_varDecl.value())
        return;
    TypePointer type = _varDecl.value()->annotation().type;
    internalAssert(type, "Type information not available.");
    CompilerContext::LocationSetter locationSetter(m_context, _varDecl);
    _varDecl.value()->accept(*this);
    TypePointer const& declaredType = _varDecl.annotation().type;
    // For a variable whose data lives in storage, the value is only brought to its mobile type
    // here. Any other value takes the declared type before it is stored.
    if (declaredType->dataStoredIn(DataLocation::Storage))
    {
        // The store itself converts into storage.
        TypePointer const mobile = type->mobileType();
        internalAssert(mobile, "");
        utils().convertType(*type, *mobile);
        type = mobile;
    }
    else
    {
        utils().convertType(*type, *declaredType);
        type = declaredType;
    }
    StorageItem(m_context, _varDecl).storeValue(*type, _varDecl.location(), true);
}

// Stack: return -> return value. The initial value expression is compiled into the getter and
// evaluated on each call, so the constant itself needs no storage slot.
void ExpressionCompiler::appendConstStateVariableAccessor(VariableDeclaration const& _varDecl)
{
    internalAssert(_varDecl.isConstant(), "");
    TypePointer const& declaredType = _varDecl.annotation().type;
    _varDecl.value()->accept(*this);
    utils().convertType(*_varDecl.value()->annotation().type, *declaredType); // return value
    // The return label lies directly below the value: under a value of two slots it is third from
    // the top and DUP3 fetches it. The jump consumes the copy, and the label itself stays on the
    // stack.
    m_context << dupInstruction(declaredType->sizeOnStack() + 1);
    m_context.appendJump(zol::AssemblyItem::JumpType::OutOfFunction);
}

// Stack: return params -> return values. Each parameter steps through one mapping or array level,
// until a slot and a byte offset locate the value to load.
void ExpressionCompiler::appendStateVariableAccessor(VariableDeclaration const& _varDecl)
{
    internalAssert(!_varDecl.isConstant(), "");
    CompilerContext::LocationSetter locationSetter(m_context, _varDecl);
    FunctionType const accessorType(_varDecl);
    TypePointers const parameterTypes = accessorType.parameterTypes();
    unsigned const parameterCount = unsigned(parameterTypes.size());
    // The label and the parameters were pushed before this code is entered, so the context has to
    // be told of them. Two one-slot parameters raise the height by 3.
    m_context.adjustStackOffset(1 + int(CompilerUtils::sizeOnStack(parameterTypes))); // return params

    auto const& [slot, byteOffset] = m_context.storageLocationOfVariable(_varDecl);
    m_context << slot << u256(byteOffset); // return params slot offset
    TypePointer currentType = _varDecl.annotation().type;
    // Each round starts and ends with the current slot and byte offset on top of the parameters,
    // which stay in place until the loop is done.
    for (unsigned i = 0; i < parameterCount; ++i)
    {
        if (auto const* mapping = dynamic_cast<MappingType const*>(currentType.get()))
        {
            // A key is copied as a single stack slot and hashed as one word, which cannot hold a
            // key of dynamic size.
            unimplementedAssert(!parameterTypes[i]->isDynamicallySized(),
                                "Accessors for mapping with dynamically-sized keys not yet implemented.");
            // The value of key k in a mapping at slot p is at keccak256(k . p).
            m_context << Instruction::POP;
            utils().storeInMemory(32);
            // The slot has gone to memory, so parameter i is parameterCount - i deep: with two
            // parameters, the first is at depth 2 and the second at depth 1.
            utils().copyToStackTop(parameterCount - i, 1);
            utils().storeInMemory(0);
            m_context << u256(64) << u256(0) << Instruction::KECCAK256 << u256(0);
            currentType = mapping->valueType();
        }
        else if (auto const* array = dynamic_cast<ArrayType const*>(currentType.get()))
        {
            m_context << Instruction::POP;
            // One deeper than a mapping key, since the slot is still on the stack above the
            // parameters.
            utils().copyToStackTop(parameterCount - i + 1, 1);
            ArrayUtils(m_context).accessIndex(*array, true);
            currentType = array->baseType();
        }
        else
            internalAssert(false, "Index access is allowed only for \"mapping\" and \"array\" types.");
    }
    // Without parameters there is nothing to remove. With one, the swaps turn "p slot offset" into
    // "offset slot p" and, after the pop, into "slot offset".
    if (parameterCount == 1)
        m_context << Instruction::SWAP2 << Instruction::POP << Instruction::SWAP1;
    else if (parameterCount >= 2)
    {
        // With two parameters, "a b slot offset" becomes "a offset slot" after SWAP2 and POP, then
        // "slot offset a" after SWAP2, and the last pop removes a. This counts on one slot for
        // each parameter.
        m_context << swapInstruction(parameterCount) << Instruction::POP << swapInstruction(parameterCount);
        utils().popStackSlots(parameterCount - 1);
    } // return slot offset

    TypePointers const& returnTypes = accessorType.returnParameterTypes();
    internalAssert(!returnTypes.empty(), "");
    unsigned resultSize = 0;
    if (auto const* structType = dynamic_cast<StructType const*>(currentType.get()))
    {
        // Members are located from the struct's first slot with offsets of their own, so the
        // offset found so far is dropped.
        m_context << Instruction::POP; // return slot
        std::vector<std::string> const& names = accessorType.returnParameterNames();
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (!isReturnedByGetter(*returnTypes[i]))
                continue;
            TypePointer const memberType = structType->memberType(names[i]);
            internalAssert(memberType, "");
            auto const& [memberSlot, memberOffset] = structType->storageOffsetsOfMember(names[i]);
            m_context << Instruction::DUP1 << memberSlot << Instruction::ADD << u256(memberOffset);
            StorageItem(m_context, *memberType).retrieveValue(SourceLocation(), true);
            utils().convertType(*memberType, *returnTypes[i]);
            // The struct's slot goes back on top, where the DUP1 of the next round expects it.
            utils().moveToStackTop(returnTypes[i]->sizeOnStack(), 1); // return values... slot
            resultSize += returnTypes[i]->sizeOnStack();
        }
        m_context << Instruction::POP;
    }
    else
    {
        internalAssert(returnTypes.size() == 1, "");
        StorageItem(m_context, *currentType).retrieveValue(SourceLocation(), true);
        utils().convertType(*currentType, *returnTypes.front());
        resultSize = returnTypes.front()->sizeOnStack();
    }
    // The depth of the return label is computed from resultSize, so a mismatch would make the
    // getter jump to a wrong value.
    internalAssert(resultSize == CompilerUtils::sizeOnStack(returnTypes), "");
    if (resultSize > c_maxGetterReturnSlots)
        CORVEL_THROW(CompilerError() << errinfo_sourceLocation(_varDecl.location()) << errinfo_comment("Stack too deep."));
    m_context << dupInstruction(resultSize + 1);
    m_context.appendJump(zol::AssemblyItem::JumpType::OutOfFunction);
}
