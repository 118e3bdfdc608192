// Member and index access, and how named variables and locations become values or the current LValue.

#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/codegen/ArrayUtils.h>
#include <libcorvel/codegen/CompilerContext.h>

#include <libcorvel/analysis/GlobalContext.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <array>
#include <string_view>

using namespace dev;
using namespace dev::corvel;

namespace
{

/// Members of `block`, `msg` and `tx` that are one instruction.
struct MagicMember
{
    // Compared exactly with the name written after the dot.
    std::string_view name;
    Instruction instruction;
};

// An entry fits only a member whose instruction takes no operands and pushes the finished one-slot
// value. Members that need more code, such as data and sig, are handled in appendMagicMember
// before the table is searched.
constexpr std::array c_magicMembers{
    MagicMember{"coinbase", Instruction::COINBASE},     MagicMember{"timestamp", Instruction::TIMESTAMP},
    MagicMember{"difficulty", Instruction::DIFFICULTY}, MagicMember{"number", Instruction::NUMBER},
    MagicMember{"gaslimit", Instruction::GASLIMIT},     MagicMember{"sender", Instruction::CALLER},
    MagicMember{"value", Instruction::CALLVALUE},       MagicMember{"origin", Instruction::ORIGIN},
    MagicMember{"txhash", Instruction::TXHASH},         MagicMember{"gas", Instruction::GAS},
    MagicMember{"gasprice", Instruction::GASPRICE},
};

/// The 4-byte selector of a contract member: a function or the getter of a public state variable.
u256 memberSelector(Declaration const& _declaration)
{
    // Functions and public variables share the path below: both yield a function type, and the
    // selector is read from it.
    internalAssert(dynamic_cast<VariableDeclaration const*>(&_declaration) ||
                       dynamic_cast<FunctionDefinition const*>(&_declaration),
                   "Contract member is neither variable nor function.");
    FunctionTypePointer type = _declaration.functionType(false);
    internalAssert(type, "Contract member is neither variable nor function.");
    return type->externalIdentifier();
}

// Picks out the kinds for which appendTypeMember emits the base followed by an external
// identifier. Unlisted kinds answer false, so a newly added one ends up at the assertion there
// unless it is entered here.
bool isExternalKind(FunctionType::Kind _kind)
{
    switch (_kind)
    {
    case FunctionType::Kind::External:
    case FunctionType::Kind::CallCode:
    case FunctionType::Kind::DelegateCall:
    case FunctionType::Kind::BareCall:
    case FunctionType::Kind::BareCallCode:
    case FunctionType::Kind::BareDelegateCall:
    case FunctionType::Kind::Creation:
    case FunctionType::Kind::Send:
    case FunctionType::Kind::Transfer:
        return true;
    default:
        return false;
    }
}

} // namespace

// Cases that decide for themselves whether and how the base is compiled come first: bound
// functions, members of types and this.f.selector. For the rest, the base is compiled once and its
// type's category selects the code that turns that value into the member. Returning false keeps
// the visitor from descending into the base again.
bool ExpressionCompiler::visit(MemberAccess const& _memberAccess)
{
    CompilerContext::LocationSetter locationSetter(m_context, _memberAccess);
    std::string const& member = _memberAccess.memberName();
    Expression const& base = _memberAccess.expression();
    TypePointer const& baseType = base.annotation().type;
    TypePointer const& memberType = _memberAccess.annotation().type;
    Declaration const* referenced = _memberAccess.annotation().referencedDeclaration;

    // A function bound by a using-for directive: the function value, then the bound first argument.
    if (auto const* function = dynamic_cast<FunctionType const*>(memberType.get()); function && function->bound())
    {
        appendBoundFunctionMember(_memberAccess, *function);
        return false;
    }

    // This has to precede the general base.accept below, because appendTypeMember compiles the
    // base only for members that need it.
    if (auto const* typeType = dynamic_cast<TypeType const*>(baseType.get()))
    {
        appendTypeMember(_memberAccess, *typeType);
        return false;
    }

    // this.f.selector: the selector alone, without the contract's identity.
    if (baseType->category() == Type::Category::Function && member == "selector")
        if (auto const* inner = dynamic_cast<MemberAccess const*>(&base))
            if (auto const* identifier = dynamic_cast<Identifier const*>(&inner->expression());
                identifier && identifier->name() == "this" && inner->annotation().referencedDeclaration)
            {
                // The base is not visited on this path, so no identity lies under the selector
                // that would have to be removed.
                m_context << memberSelector(*inner->annotation().referencedDeclaration);
                // Four-byte values are kept at the high end of the word, and 256 - 32 = 224. A
                // selector 0x12345678 becomes 0x12345678 followed by 28 zero bytes.
                utils().leftShiftNumberOnStack(224);
                return false;
            }

    // From here on the base's value is on the stack, and each case has to use it up, reshape it or
    // leave it as the result.
    base.accept(*this);
    switch (baseType->category())
    {
    case Type::Category::Contract:
    case Type::Category::Integer:
        appendAddressOrContractMember(_memberAccess);
        break;
    case Type::Category::Function:
        if (member == "selector")
        {
            // An external function value is identity, selector with the selector on top; the swap
            // and pop remove the identity underneath.
            m_context << Instruction::SWAP1 << Instruction::POP; // selector
            utils().leftShiftNumberOnStack(224);
        }
        else
            internalAssert(baseType->memberType(member), "Invalid member access to function.");
        // Other members emit nothing: the function value stays on the stack as it is.
        break;
    case Type::Category::Magic:
        appendMagicMember(_memberAccess);
        break;
    case Type::Category::Struct:
        appendStructMember(_memberAccess);
        break;
    case Type::Category::Enum:
        m_context << u256(dynamic_cast<EnumType const&>(*baseType).memberValue(member));
        break;
    case Type::Category::Array:
        appendArrayMember(_memberAccess);
        break;
    case Type::Category::FixedBytes:
    {
        auto const& fixedBytes = dynamic_cast<FixedBytesType const&>(*baseType);
        // The length follows from the type alone. The base was still compiled, so its side effects
        // happen, but its value has to go.
        utils().popStackElement(fixedBytes);
        internalAssert(member == "length", "Illegal fixed bytes member.");
        m_context << u256(fixedBytes.numBytes());
        break;
    }
    case Type::Category::Module:
        // A declaration named through an import alias compiles as its own name would.
        if (auto const* variable = dynamic_cast<VariableDeclaration const*>(referenced))
            appendVariable(*variable, _memberAccess);
        else if (auto const* function = dynamic_cast<FunctionDefinition const*>(referenced))
            utils().pushCombinedFunctionEntryLabel(*function, true);
        else if (auto const* contract = dynamic_cast<ContractDefinition const*>(referenced); contract && contract->isLibrary())
            m_context.appendLibraryIdentity(contract->fullyQualifiedName());
        // A referenced declaration that is none of these three, such as a contract that is not a
        // library, pushes nothing.
        break;
    default:
        internalAssert(false, "Member access to unknown type.");
    }
    return false;
}

// Compiles the base once, converts it to the self type and then slides the function value
// underneath. A call therefore finds the function first and its bound argument above it, as if the
// argument had been evaluated after the function.
void ExpressionCompiler::appendBoundFunctionMember(MemberAccess const& _memberAccess, FunctionType const& _function)
{
    Expression const& base = _memberAccess.expression();
    TypePointer const& baseType = base.annotation().type;
    base.accept(*this);
    utils().convertType(*baseType, *_function.selfType(), true);
    unsigned const selfSize = _function.selfType()->sizeOnStack();
    if (_function.kind() == FunctionType::Kind::Internal)
    {
        auto const* definition = dynamic_cast<FunctionDefinition const*>(&_function.declaration());
        internalAssert(definition, "");
        utils().pushCombinedFunctionEntryLabel(*definition, true);
        // The label was pushed last but belongs below self: with a two-slot self, self1 self2
        // label becomes label self1 self2.
        utils().moveIntoStack(selfSize); // label self
    }
    else
    {
        // What is not internal must be a library function reached by delegate call, so its
        // function value is the library's identity plus a selector.
        internalAssert(_function.kind() == FunctionType::Kind::DelegateCall, "");
        auto const* library = dynamic_cast<ContractDefinition const*>(_function.declaration().scope());
        internalAssert(library && library->isLibrary(), "");
        m_context.appendLibraryIdentity(library->fullyQualifiedName());
        m_context << _function.externalIdentifier();
        // Two items sink below self as a pair and keep their order. appendExternalFunctionCall
        // counts on this layout when it later lifts self over gas and value.
        utils().moveIntoStack(selfSize, 2); // identity selector self
    }
}

// Works on members named through a type, where the base often has no value. The base is compiled
// only on branches whose result builds on it; variables and internal functions are reached through
// their declaration instead.
void ExpressionCompiler::appendTypeMember(MemberAccess const& _memberAccess, TypeType const& _typeType)
{
    std::string const& member = _memberAccess.memberName();
    Expression const& base = _memberAccess.expression();
    TypePointer const& memberType = _memberAccess.annotation().type;
    Declaration const* referenced = _memberAccess.annotation().referencedDeclaration;
    TypePointer const& actual = _typeType.actualType();
    if (actual->category() == Type::Category::Contract)
    {
        internalAssert(memberType, "_memberAccess has no type");
        if (auto const* variable = dynamic_cast<VariableDeclaration const*>(referenced))
            // Also a state variable of function type, which is not a function member.
            appendVariable(*variable, _memberAccess);
        else if (auto const* function = dynamic_cast<FunctionType const*>(memberType.get()))
        {
            // An internal function is a code label, so neither an identity nor a selector is
            // pushed for it.
            if (function->kind() == FunctionType::Kind::Internal)
            {
                auto const* definition = dynamic_cast<FunctionDefinition const*>(referenced);
                internalAssert(definition, "Function not found in member access");
                // Named through its contract: no virtual lookup, and no library placeholder.
                utils().pushCombinedFunctionEntryLabel(*definition, true);
            }
            else if (isExternalKind(function->kind()))
            {
                // For a library, the base pushes its identity. With the identifier on top, this
                // gives the same two-slot function value that a member of a contract instance has.
                base.accept(*this);
                m_context << function->externalIdentifier();
            }
            else if (function->kind() == FunctionType::Kind::Event)
                internalAssert(dynamic_cast<EventDefinition const*>(referenced), "event not found");
            else
                internalAssert(false, "unsupported member function");
        }
        else if (!dynamic_cast<TypeType const*>(memberType.get()))
            base.accept(*this);
    }
    else if (auto const* enumType = dynamic_cast<EnumType const*>(actual.get()))
    {
        base.accept(*this);
        m_context << u256(enumType->memberValue(member));
    }
    else
        base.accept(*this);
}

// Takes over the base value that visit has already compiled. Contract members become an identity
// and selector pair, and balance is read at once. For send, transfer and the bare call members,
// only the converted identity is left, to be used by the code that compiles the call.
void ExpressionCompiler::appendAddressOrContractMember(MemberAccess const& _memberAccess)
{
    std::string const& member = _memberAccess.memberName();
    TypePointer const& baseType = _memberAccess.expression().annotation().type;
    Declaration const* referenced = _memberAccess.annotation().referencedDeclaration;
    auto const* contractType = dynamic_cast<ContractType const*>(baseType.get());
    if (contractType && contractType->isSuper())
    {
        auto const* function = dynamic_cast<FunctionDefinition const*>(referenced);
        internalAssert(function, "Referenced declaration not resolved.");
        // The resolved declaration is only the starting point: superFunction chooses the
        // implementation to run, given the contract that super was written in.
        utils().pushCombinedFunctionEntryLabel(m_context.superFunction(*function, contractType->contractDefinition()), true);
    }
    else if (contractType && referenced)
    {
        // Works for functions and for getters of public variables. The selector ends up on top of
        // the identity, the order that the selector case in visit and the external call code
        // expect.
        u256 const selector = memberSelector(*referenced);
        utils().convertType(*baseType, *TypeProvider::identity(), true);
        m_context << selector; // identity selector
    }
    else if (member == "balance")
    {
        utils().convertType(*baseType, *TypeProvider::identity(), true);
        m_context << Instruction::BALANCE;
    }
    else if (member == "send" || member == "transfer" || member == "call" || member == "callcode" || member == "delegatecall")
        utils().convertType(*baseType, *TypeProvider::identity(), true);
    else
        internalAssert(false, "Invalid member access to integer");
}

// Function members emit nothing. For sig, the first calldata word is loaded and masked down to its
// top four bytes; calldata shorter than that reads as if padded with zeros. Members not treated
// specially are looked up in c_magicMembers, and a name missing there is an internal error.
void ExpressionCompiler::appendMagicMember(MemberAccess const& _memberAccess)
{
    std::string const& member = _memberAccess.memberName();
    TypePointer const& baseType = _memberAccess.expression().annotation().type;
    auto const& magic = dynamic_cast<MagicType const&>(*baseType);
    if (magic.kind() == MagicType::Kind::ABI || member == "blockhash")
        // Functions, compiled by their call.
        return;
    // The whole input as a calldata array: offset 0 below, length on top. appendArrayMember relies
    // on this order when it reads a calldata length.
    if (member == "data")
        m_context << u256(0) << Instruction::CALLDATASIZE; // offset length
    else if (member == "sig")
        m_context << u256(0) << Instruction::CALLDATALOAD << (u256(0xffffffff) << 224) << Instruction::AND;
    else
    {
        auto entry = std::find_if(c_magicMembers.begin(), c_magicMembers.end(),
                                  [&](MagicMember const& _entry) { return _entry.name == member; });
        internalAssert(entry != c_magicMembers.end(), "Unknown magic member.");
        m_context << entry->instruction;
    }
}

// Expects the struct's reference on the stack, a slot in storage or an address in memory, and
// moves it to the member before handing it to setLValue.
void ExpressionCompiler::appendStructMember(MemberAccess const& _memberAccess)
{
    std::string const& member = _memberAccess.memberName();
    TypePointer const& baseType = _memberAccess.expression().annotation().type;
    TypePointer const& memberType = _memberAccess.annotation().type;
    auto const& structType = dynamic_cast<StructType const&>(*baseType);
    switch (structType.location())
    {
    case DataLocation::Storage:
    {
        auto const& [slotOffset, byteOffset] = structType.storageOffsetsOfMember(member);
        // Small members can share a slot, so a slot alone does not locate them. For a struct at
        // slot 5 and a member with offsets (1, 16), the stack ends as 6 16.
        m_context << slotOffset << Instruction::ADD << u256(byteOffset); // slot offset
        setLValueToStorageItem(_memberAccess);
        break;
    }
    case DataLocation::Memory:
        m_context << structType.memoryOffsetOfMember(member) << Instruction::ADD; // address
        // Struct members in memory are padded to full words, hence the fixed true; compare the
        // elements of byte arrays in the index access below.
        setLValue<MemoryItem>(_memberAccess, *memberType, true);
        break;
    case DataLocation::CallData:
        internalAssert(false, "Illegal data location for struct.");
    }
}

// The length sits in a different place for each kind of array: in the type when the size is fixed,
// in the top stack slot for calldata, and in the word the reference points to for memory. In
// storage it goes through StorageArrayLength, since it may also be a target of assignment. For
// push, the array reference simply stays on the stack for the call.
void ExpressionCompiler::appendArrayMember(MemberAccess const& _memberAccess)
{
    std::string const& member = _memberAccess.memberName();
    TypePointer const& baseType = _memberAccess.expression().annotation().type;
    auto const& arrayType = dynamic_cast<ArrayType const&>(*baseType);
    if (member == "length")
    {
        if (!arrayType.isDynamicallySized())
        {
            // The reference can take more than one slot, so it is popped by type before the
            // constant length is pushed.
            utils().popStackElement(arrayType);
            m_context << arrayType.length();
        }
        else if (arrayType.location() == DataLocation::CallData)
            m_context << Instruction::SWAP1 << Instruction::POP; // length
        else if (arrayType.location() == DataLocation::Memory)
            m_context << Instruction::MLOAD;
        else
            setLValue<StorageArrayLength>(_memberAccess, arrayType);
    }
    else if (member == "push")
        internalAssert(arrayType.isDynamicallySized() && arrayType.location() == DataLocation::Storage,
                       "Tried to use .push() on a non-dynamically sized array");
    else
        internalAssert(false, "Illegal array member.");
}

// Compiles the base, then the index, and turns the pair into a location or a value depending on
// the base's type. Mappings and storage arrays end in a storage location, memory arrays in a
// memory item; calldata elements and bytes of fixed-size values are read straight away.
bool ExpressionCompiler::visit(IndexAccess const& _indexAccess)
{
    CompilerContext::LocationSetter locationSetter(m_context, _indexAccess);
    Expression const& base = _indexAccess.baseExpression();
    Expression const* index = _indexAccess.indexExpression();
    TypePointer const& baseType = base.annotation().type;
    // Taken before the base is compiled, so that the branch for types can check how many slots the
    // base has pushed.
    unsigned const heightBefore = m_context.stackHeight();
    base.accept(*this);

    if (auto const* mapping = dynamic_cast<MappingType const*>(baseType.get()))
    {
        // The value's slot is keccak256(encoded key . slot). Stack: slot
        internalAssert(index, "Index expression expected.");
        TypePointer const& keyType = mapping->keyType();
        // A string or bytes key can have any length and would overrun the scratch space, so it is
        // laid out in free memory instead. The free memory pointer is not advanced, because the
        // bytes are needed only until they are hashed.
        if (keyType->isDynamicallySized())
        {
            index->accept(*this);                                        // slot key
            utils().fetchFreeMemoryPointer();                            // slot key mem
            // Nothing may allocate memory between the fetch above and the size calculation below,
            // as both must see the same pointer. For the key "abc", the packed encoding takes 3
            // bytes and the slot 32, so 35 bytes are hashed.
            utils().packedEncode({index->annotation().type}, {keyType}); // slot end
            // The store takes the value from the top and the address beneath it, so the slot and
            // the end position trade places.
            m_context << Instruction::SWAP1;
            utils().storeInMemoryDynamic(*TypeProvider::uint256(), true); // end'
            utils().toSizeAfterFreeMemoryPointer();                       // size mem
        }
        else
        {
            // Key and slot fill bytes 0 to 63, the scratch space just below the word at 0x40 that
            // holds the free memory pointer.
            m_context << u256(0);                           // slot 0
            // The index is evaluated before the key is stored, so a nested access such as a[b[k]]
            // can use the same scratch bytes for its own hash first.
            appendExpressionCopyToMemory(*keyType, *index); // slot 32
            m_context << Instruction::SWAP1;
            utils().storeInMemoryDynamic(*TypeProvider::uint256(), true); // 64
            m_context << u256(0);                                         // 64 0
        }
        // A mapping value begins at the start of its slot, so its byte offset is 0.
        m_context << Instruction::KECCAK256 << u256(0); // slot offset
        setLValueToStorageItem(_indexAccess);
    }
    else if (auto const* arrayType = dynamic_cast<ArrayType const*>(baseType.get()))
    {
        internalAssert(index, "Index expression expected.");
        index->accept(*this);
        utils().convertType(*index->annotation().type, *TypeProvider::uint256(), true); // ref [length] index
        ArrayUtils(m_context).accessIndex(*arrayType, true);
        switch (arrayType->location())
        {
        case DataLocation::Storage:
            if (arrayType->isByteArray())
            {
                internalAssert(!arrayType->isString(), "Index access to string is not allowed.");
                setLValue<StorageByteArrayElement>(_indexAccess);
            }
            else
                setLValueToStorageItem(_indexAccess);
            break;
        case DataLocation::Memory:
            // Elements of a byte array lie one byte apart, while those of other arrays are padded
            // to a word; the flag tells MemoryItem which of the two applies.
            setLValue<MemoryItem>(_indexAccess, *_indexAccess.annotation().type, !arrayType->isByteArray());
            break;
        case DataLocation::CallData:
        {
            TypePointer const& elementType = arrayType->baseType();
            unimplementedAssert(!elementType->isDynamicallySized(), "Nested arrays not yet implemented.");
            // Calldata cannot be written, so no LValue is needed and a value is loaded at once. An
            // element that is itself a reference type keeps its calldata position as the result.
            if (elementType->isValueType())
                utils().loadFromMemoryDynamic(*elementType, true, !arrayType->isByteArray(), false);
            break;
        }
        }
    }
    else if (auto const* fixedBytes = dynamic_cast<FixedBytesType const*>(baseType.get()))
    {
        internalAssert(index, "Index expression expected.");
        index->accept(*this);
        utils().convertType(*index->annotation().type, *TypeProvider::uint256(), true); // value index
        // An index past the value stops the program.
        m_context << u256(fixedBytes->numBytes()) << Instruction::DUP2 << Instruction::LT << Instruction::ISZERO;
        // For bytes4, index 3 gives 3 < 4 = 1, inverted to 0, and passes; index 4 gives 1 and
        // stops. BYTE would not catch this itself, since it would read 0 from the padding after
        // the value.
        m_context.appendConditionalInvalid();
        m_context << Instruction::BYTE;
        // BYTE leaves its result at the low end of the word, but a bytes1 is kept at the high end:
        // 256 - 8 = 248.
        utils().leftShiftNumberOnStack(248);
    }
    else if (baseType->category() == Type::Category::TypeType)
    {
        // A type has no value; only a library's name has pushed its placeholder, which goes again.
        internalAssert(m_context.stackHeight() - heightBefore == baseType->sizeOnStack(), "");
        // The result is a type again, as in uint[], and takes no slots. Popping the base therefore
        // brings the stack back to its height before the access.
        internalAssert(_indexAccess.annotation().type->sizeOnStack() == 0, "");
        utils().popStackElement(*baseType);
    }
    else
        internalAssert(false, "Index access only allowed for mappings or arrays.");
    return false;
}

// Shared by names reached through a contract and through an import alias. A constant has no
// location, so its value is compiled in place; other variables go through
// setLValueFromDeclaration.
void ExpressionCompiler::appendVariable(VariableDeclaration const& _variable, Expression const& _expression)
{
    if (!_variable.isConstant())
    {
        setLValueFromDeclaration(_variable, _expression);
        return;
    }
    // Every use repeats the initial value's code.
    _variable.value()->accept(*this);
    // The initial value can have another type than the constant, such as a literal assigned to a
    // uint8, so it is converted at each use.
    utils().convertType(*_variable.value()->annotation().type, *_variable.annotation().type);
}

// Maps a declaration to the place where it lives: a stack slot for locals, storage for state
// variables. A declaration the context knows as neither raises an internal error carrying the
// source location of the expression.
void ExpressionCompiler::setLValueFromDeclaration(Declaration const& _declaration, Expression const& _expression)
{
    if (m_context.isLocalVariable(&_declaration))
        setLValue<StackVariable>(_expression, dynamic_cast<VariableDeclaration const&>(_declaration));
    else if (m_context.isStateVariable(&_declaration))
        setLValue<StorageItem>(_expression, dynamic_cast<VariableDeclaration const&>(_declaration));
    else
        CORVEL_THROW(InternalCompilerError() << errinfo_sourceLocation(_expression.location())
                                             << errinfo_comment("Identifier type not supported or identifier not found."));
}

// The slot and the byte offset must already be on the stack, offset on top, as the struct, mapping
// and storage array code leaves them. The item's type is taken from the expression's annotation.
void ExpressionCompiler::setLValueToStorageItem(Expression const& _expression)
{
    setLValue<StorageItem>(_expression, *_expression.annotation().type);
}

// Writes the value as one padded word at pos and leaves the address behind it, so a start of 0
// becomes 32. The position waits on the stack while the expression is evaluated. Types that are
// not value types are refused, which is why dynamically sized mapping keys take the other path in
// the index access.
void ExpressionCompiler::appendExpressionCopyToMemory(Type const& _expectedType, Expression const& _expression)
{
    // Stack: pos
    unimplementedAssert(_expectedType.isValueType(), "Not implemented for non-value types.");
    _expression.accept(*this);
    // For a mapping key the whole word is hashed, so stray bits outside the key's type would
    // select a different slot; the value is brought into the expected type before it is stored.
    utils().convertType(*_expression.annotation().type, _expectedType, true);
    utils().storeInMemoryDynamic(_expectedType, true); // pos'
}
