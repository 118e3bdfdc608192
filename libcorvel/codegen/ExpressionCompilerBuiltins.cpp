// Hashing, logs, events, the abi encoding functions, the verification instructions and the identities of the
// precompiled contracts.

#include <libcorvel/codegen/ExpressionCompilerBuiltins.h>

#include <libcorvel/codegen/CompilerContext.h>
#include <libcorvel/codegen/CompilerUtils.h>
#include <libcorvel/codegen/ExpressionCompiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>
#include <libcore/Keccak256.h>

#include <array>
#include <utility>

using namespace dev;
using namespace dev::corvel;

namespace
{

using Kind = FunctionType::Kind;

// Ties a built-in's kind to the number of its precompiled contract. The number is a plain integer
// in the constant table and is widened to u256 in precompiledContractIdentity.
struct PrecompiledContract
{
    Kind kind;
    unsigned identity;
};

// The list count follows the two base64 contracts, not the kind order.
constexpr std::array c_precompiledContracts{
    PrecompiledContract{Kind::ECRecover, 1},          PrecompiledContract{Kind::SHA256, 2},
    PrecompiledContract{Kind::RIPEMD160, 3},          PrecompiledContract{Kind::PropertyParse, 10},
    PrecompiledContract{Kind::PropertyDestroy, 11},   PrecompiledContract{Kind::PropertyGetBool, 12},
    PrecompiledContract{Kind::PropertyGetInt, 13},    PrecompiledContract{Kind::PropertyGetUint, 14},
    PrecompiledContract{Kind::PropertyGetString, 15}, PrecompiledContract{Kind::PropertyWrite, 16},
    PrecompiledContract{Kind::PropertyRemove, 17},    PrecompiledContract{Kind::PropertySetBool, 18},
    PrecompiledContract{Kind::PropertySetInt, 19},    PrecompiledContract{Kind::PropertySetUint, 20},
    PrecompiledContract{Kind::PropertySetString, 21}, PrecompiledContract{Kind::Base64Encode, 22},
    PrecompiledContract{Kind::Base64Decode, 23},      PrecompiledContract{Kind::PropertyGetListCount, 24},
};

/// Stack: -> values
TypePointers evaluate(ExpressionCompiler& _compiler, builtins::Arguments const& _arguments, size_t _from = 0)
{
    TypePointers types;
    for (size_t i = _from; i < _arguments.size(); ++i)
    {
        // The first argument ends up deepest. Values keep their own types, which are returned so
        // that the encoder knows what lies on the stack.
        _compiler.compile(*_arguments[i]);
        types.push_back(_arguments[i]->annotation().type);
    }
    return types;
}

/// A topic holds one word, so a struct there would be its memory address.
void assertTopicEncodable(Type const& _type)
{
    unimplementedAssert(_type.category() != Type::Category::Struct,
                        "Encoding type \"" + _type.toString(false) + "\" not yet implemented.");
}

} // namespace

// The packed arguments are only scratch data: the free-memory pointer is not moved, so later code
// may overwrite them once they are hashed.
void builtins::appendKeccak256(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
                               Arguments const& _arguments)
{
    TypePointers const types = evaluate(_compiler, _arguments);
    CompilerUtils utils(_context);
    utils.fetchFreeMemoryPointer();
    internalAssert(!_function.padArguments(), "");
    utils.packedEncode(types, TypePointers());
    utils.toSizeAfterFreeMemoryPointer();
    _context << Instruction::KECCAK256;
}

void builtins::appendLog(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
                         Arguments const& _arguments)
{
    CompilerUtils utils(_context);
    // Counts on Log0 to Log4 being consecutive in the enumeration: Log2 gives 2 topics and Log0
    // gives none.
    unsigned const topics = unsigned(_function.kind()) - unsigned(Kind::Log0);
    TypePointers const parameterTypes = _function.parameterTypes();
    // The last topic is pushed first, because the log instruction takes the first topic from
    // nearest the top. The arguments are therefore evaluated from the last topic to the first, and
    // the data after them.
    for (unsigned i = topics; i >= 1; --i)
    {
        _compiler.compile(*_arguments[i]);
        utils.convertType(*_arguments[i]->annotation().type, *parameterTypes[i], true);
    }
    _compiler.compile(*_arguments.front());
    // The data is one word: a string literal of its own type would be encoded in its own length.
    utils.convertType(*_arguments.front()->annotation().type, *parameterTypes.front(), true);
    utils.fetchFreeMemoryPointer();
    utils.packedEncode({parameterTypes.front()}, {parameterTypes.front()});
    utils.toSizeAfterFreeMemoryPointer();
    _context << logInstruction(topics);
}

// Works in two passes: the indexed arguments become topics on the stack, then the others are
// encoded in memory as data. For E(a indexed, b, c indexed) the order of evaluation is c, a, b.
void builtins::appendEvent(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionCall const& _call,
                           FunctionType const& _function, Arguments const& _arguments)
{
    CompilerUtils utils(_context);
    auto const& event = dynamic_cast<EventDefinition const&>(_function.declaration());
    TypePointers const parameterTypes = _function.parameterTypes();
    std::vector<ASTPointer<VariableDeclaration>> const& parameters = event.parameters();
    // One index serves the parameters, their types and the arguments below, so the lists must have
    // the same length.
    internalAssert(parameters.size() == _arguments.size(), "");

    unsigned topics = 0;
    // Backwards, so that the first indexed parameter ends nearest the top. The decrement inside
    // the condition lets the unsigned index stop after 0 without wrapping.
    for (size_t i = _arguments.size(); i-- > 0;)
    {
        if (!parameters[i]->isIndexed())
            continue;
        ++topics;
        _compiler.compile(*_arguments[i]);
        TypePointer const& argumentType = _arguments[i]->annotation().type;
        if (parameterTypes[i]->category() == Type::Category::Array)
        {
            // An indexed array is represented by the hash of its packed encoding.
            utils.fetchFreeMemoryPointer();
            utils.packedEncode({argumentType}, {parameterTypes[i]});
            utils.toSizeAfterFreeMemoryPointer();
            _context << Instruction::KECCAK256;
        }
        else
        {
            // Values that are not arrays go into the topic directly, cleaned to the full word.
            assertTopicEncodable(*parameterTypes[i]);
            utils.convertType(*argumentType, *parameterTypes[i], true);
            auto const* functionType = dynamic_cast<FunctionType const*>(parameterTypes[i].get());
            if (functionType && functionType->kind() == Kind::External)
                // Two slots on the stack, one word as a topic.
                utils.combineExternalFunctionType(true);
        }
    }
    // The signature hash is pushed last and so becomes the first topic. An anonymous event has
    // none and can use that place for another indexed parameter.
    if (!event.isAnonymous())
    {
        _context << u256(keccak256(_function.externalSignature()));
        ++topics;
    }
    // LOG4 is the largest log instruction. Three indexed parameters and the signature hash make 4
    // and pass; a fourth indexed parameter makes 5 unless the event is anonymous.
    if (topics > 4)
        CORVEL_THROW(InternalCompilerError()
                     << errinfo_sourceLocation(_call.location()) << errinfo_comment("Too many indexed arguments."));

    // The data holds the remaining arguments in declaration order. They are pushed above the
    // topics and consumed by the encoding, which leaves the topics directly below the size and
    // start of the data.
    TypePointers argumentTypes;
    TypePointers dataTypes;
    for (size_t i = 0; i < _arguments.size(); ++i)
        if (!parameters[i]->isIndexed())
        {
            _compiler.compile(*_arguments[i]);
            argumentTypes.push_back(_arguments[i]->annotation().type);
            dataTypes.push_back(parameterTypes[i]);
        }
    utils.fetchFreeMemoryPointer();
    utils.abiEncode(argumentTypes, dataTypes);
    utils.toSizeAfterFreeMemoryPointer();
    _context << logInstruction(topics);
}

// Builds the bytes value at the free-memory pointer as a length word, an optional gap of 4 bytes
// for the selector, and the encoded arguments. The length and the free-memory pointer are set
// first, and the selector is merged into the gap last.
void builtins::appendABIEncode(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
                               Arguments const& _arguments)
{
    CompilerUtils utils(_context);
    Kind const kind = _function.kind();
    bool const packed = kind == Kind::ABIEncodePacked;
    bool const hasSelector = kind == Kind::ABIEncodeWithSelector || kind == Kind::ABIEncodeWithSignature;

    TypePointer selectorType;
    if (hasSelector)
    {
        internalAssert(!_arguments.empty(), "");
        _compiler.compile(*_arguments.front());
        selectorType = _arguments.front()->annotation().type;
    }
    // The selector argument is evaluated before these and stays below them on the stack until the
    // memory is complete.
    TypePointers const types = evaluate(_compiler, _arguments, hasSelector ? 1 : 0); // [selector] values

    // Room for the length word and the selector.
    utils.fetchFreeMemoryPointer();
    // 32 bytes for the length, and 4 more when a selector has to fit before the arguments.
    _context << u256(hasSelector ? 36 : 32) << Instruction::ADD;
    if (packed)
    {
        internalAssert(!_function.padArguments(), "");
        utils.packedEncode(types, TypePointers());
    }
    else
    {
        internalAssert(_function.padArguments(), "");
        utils.abiEncode(types, TypePointers());
    }
    utils.fetchFreeMemoryPointer(); // [selector] end pointer
    // The length excludes its own word. With a selector and one encoded word, the end is 68 bytes
    // after the pointer and the length becomes 36.
    _context.appendInlineAssembly("{\n\t\t\t\tmstore(mem_ptr, sub(sub(mem_end, mem_ptr), 0x20))\n\t\t\t}",
                                  {"mem_end", "mem_ptr"});
    _context << Instruction::SWAP1;
    // The result is reserved from here on. The hashing of a signature below writes at the
    // free-memory pointer and would otherwise overwrite the arguments just encoded.
    utils.storeFreeMemoryPointer(); // [selector] pointer
    if (!hasSelector)
        return;

    // A string literal has size 0 here, so nothing lies below the pointer to be moved above it.
    unsigned const selectorSize = selectorType->sizeOnStack();
    utils.moveIntoStack(selectorSize, 1); // pointer selector
    TypePointer valueType = selectorType;
    if (kind == Kind::ABIEncodeWithSignature)
    {
        if (auto const* literal = dynamic_cast<StringLiteralType const*>(selectorType.get()))
        {
            // Hashed at compile time; the literal itself takes no stack slot.
            FixedHash<4> const selector(keccak256(literal->value()));
            // The shift by 224 bits puts the four bytes at the high end of the word, where a
            // bytes4 value is kept and where the merge below needs them.
            _context << (u256(uint32_t(selector)) << 224);
            valueType = TypeProvider::fixedBytes(4);
        }
        else
        {
            // A signature known only at run time is hashed in scratch memory behind the finished
            // result. The hash takes the place of the string on the stack.
            utils.fetchFreeMemoryPointer();
            utils.packedEncode({selectorType}, TypePointers());
            utils.toSizeAfterFreeMemoryPointer();
            _context << Instruction::KECCAK256;
            valueType = TypeProvider::fixedBytes(32);
        }
    }
    // Keeps the first four bytes and clears the rest. Bits left in the other 28 bytes would be
    // merged into the arguments by the OR below.
    utils.convertType(*valueType, *TypeProvider::fixedBytes(4), true);
    // The word after the length starts with the 4-byte gap. The mask keeps its low 28 bytes, which
    // belong to the arguments, and drops whatever the gap held in memory.
    _context.appendInlineAssembly("{\n\t\t\t\t\tlet data_start := add(mem_ptr, 0x20)\n\t\t\t\t\tlet data := mload(data_start)"
                                  "\n\t\t\t\t\tlet mask := " +
                                      formatNumber((u256(1) << 224) - 1) +
                                      "\n\t\t\t\t\tmstore(data_start, or(and(data, mask), selector))\n\t\t\t\t}",
                                  {"mem_ptr", "selector"});
    _context << Instruction::POP; // pointer
}

void builtins::appendVerification(CompilerContext& _context, ExpressionCompiler& _compiler, FunctionType const& _function,
                                  Arguments const& _arguments)
{
    CompilerUtils utils(_context);
    TypePointers const parameterTypes = _function.parameterTypes();
    Kind const kind = _function.kind();
    // These two instructions take their operands from the stack, pushed in parameter order so that
    // the last one is on top. The other three read an encoded range of memory.
    if (kind == Kind::VerifyBalance || kind == Kind::VerifyRange)
    {
        for (size_t i = 0; i < _arguments.size(); ++i)
        {
            _compiler.compile(*_arguments[i]);
            utils.convertType(*_arguments[i]->annotation().type, *parameterTypes[i], true);
        }
        _context << (kind == Kind::VerifyBalance ? Instruction::VERIFY_BALANCE : Instruction::VERIFY_RANGE);
        return;
    }
    // The arguments stay in their own types here, and the encoding converts them to the parameter
    // types.
    TypePointers const argumentTypes = evaluate(_compiler, _arguments);
    utils.fetchFreeMemoryPointer();
    utils.abiEncode(argumentTypes, parameterTypes);
    utils.toSizeAfterFreeMemoryPointer(); // size start
    switch (kind)
    {
    case Kind::VerifySigECC:
        _context << Instruction::VERIFY_SIG_ECC;
        break;
    case Kind::VerifySigRSA:
        _context << Instruction::VERIFY_SIG_RSA;
        break;
    case Kind::VerifyCommitment:
        _context << Instruction::VERIFY_COMMITMENT;
        break;
    default:
        // The dispatch in ExpressionCompiler::visit sends just the five verification kinds here,
        // so a new one needs a case in both places.
        internalAssert(false, "Not a verification built-in.");
    }
}

// The result refers to a table that lives as long as the program, so callers may keep the
// reference.
u256 const& builtins::precompiledContractIdentity(FunctionKind _kind)
{
    // Built once, at the first call. Entry i belongs to entry i of the constant table, which is
    // what lets the search below use one index for both.
    static std::array<u256, c_precompiledContracts.size()> const identities = []
    {
        std::array<u256, c_precompiledContracts.size()> result;
        for (size_t i = 0; i < c_precompiledContracts.size(); ++i)
            result[i] = c_precompiledContracts[i].identity;
        return result;
    }();
    for (size_t i = 0; i < c_precompiledContracts.size(); ++i)
        if (c_precompiledContracts[i].kind == _kind)
            return identities[i];
    // A kind that isPrecompiledCall accepts but the table lacks ends here, so the two have to be
    // extended together.
    internalAssert(false, "No precompiled contract for this built-in.");
    return identities.front();
}
