// The built-in names of the language and the per-contract `this` and `super`.

#include <libcorvel/analysis/GlobalContext.h>

#include <libcorvel/ast/types/ContractType.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/MagicType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

namespace
{

/// One built-in declaration. Functions are written with the type-name texts of their signatures.
struct Builtin
{
    // Selects the type that builtinType makes, and with it the fields that count. Magic rows use
    // only the magic field, Time rows use no further field, and Function rows use all but magic.
    enum What
    {
        Function,
        Magic,
        Time
    };
    char const* name;
    What what;
    // One text per parameter, in call order. Empty either for a function without arguments or for
    // one with arbitraryParameters set.
    std::vector<std::string> parameterTypes = {};
    // Several entries mean several results: base64_encode gives a bool and a string.
    std::vector<std::string> returnTypes = {};
    // Each Function row in the table names its kind, so this default is only a filler for the
    // other rows.
    FunctionType::Kind kind = FunctionType::Kind::Internal;
    StateMutability stateMutability = StateMutability::NonPayable;
    // Separates two meanings of an empty parameter list. keccak256 has an empty list and sets this
    // flag, so its arguments are not fixed by the row; gasleft has the same empty list without the
    // flag and takes none.
    bool arbitraryParameters = false;
    // Read for Magic rows alone, so the default does not turn a function into a block object.
    MagicType::Kind magic = MagicType::Kind::Block;
};

/// In declaration order, which gives the declarations their node identifiers.
// clang-format off
std::vector<Builtin> const& builtins()
{
    // Built once, on the first call, and shared afterwards. A name may appear twice to form
    // overloads: require has one row with a bool and one with a bool and a string, and
    // NameAndTypeResolver tells them apart by parameter types. Two names may also share a kind, as
    // sha3 and keccak256 do, or suicide and selfdestruct. The fields are positional, so a new
    // field in the middle of Builtin shifts the values of these rows. A row that the global table
    // rejects trips the assertion in the resolver's constructor.
    static std::vector<Builtin> const table{
        Builtin{"abi", Builtin::Magic, {}, {}, {}, StateMutability::NonPayable, false, MagicType::Kind::ABI},
        Builtin{"addmod", Builtin::Function, {"uint256", "uint256", "uint256"}, {"uint256"}, FunctionType::Kind::AddMod, StateMutability::Pure, false},
        Builtin{"assert", Builtin::Function, {"bool"}, {}, FunctionType::Kind::Assert, StateMutability::Pure, false},
        Builtin{"block", Builtin::Magic, {}, {}, {}, StateMutability::NonPayable, false, MagicType::Kind::Block},
        Builtin{"blockhash", Builtin::Function, {"uint256"}, {"bytes32"}, FunctionType::Kind::BlockHash, StateMutability::View, false},
        Builtin{"ecrecover", Builtin::Function, {"bytes32", "uint8", "bytes32", "bytes32"}, {"identity"}, FunctionType::Kind::ECRecover, StateMutability::Pure, false},
        Builtin{"gasleft", Builtin::Function, {}, {"uint256"}, FunctionType::Kind::GasLeft, StateMutability::View, false},
        Builtin{"keccak256", Builtin::Function, {}, {"bytes32"}, FunctionType::Kind::SHA3, StateMutability::Pure, true},
        Builtin{"log0", Builtin::Function, {"bytes32"}, {}, FunctionType::Kind::Log0, StateMutability::NonPayable, false},
        Builtin{"log1", Builtin::Function, {"bytes32", "bytes32"}, {}, FunctionType::Kind::Log1, StateMutability::NonPayable, false},
        Builtin{"log2", Builtin::Function, {"bytes32", "bytes32", "bytes32"}, {}, FunctionType::Kind::Log2, StateMutability::NonPayable, false},
        Builtin{"log3", Builtin::Function, {"bytes32", "bytes32", "bytes32", "bytes32"}, {}, FunctionType::Kind::Log3, StateMutability::NonPayable, false},
        Builtin{"log4", Builtin::Function, {"bytes32", "bytes32", "bytes32", "bytes32", "bytes32"}, {}, FunctionType::Kind::Log4, StateMutability::NonPayable, false},
        Builtin{"msg", Builtin::Magic, {}, {}, {}, StateMutability::NonPayable, false, MagicType::Kind::Message},
        Builtin{"mulmod", Builtin::Function, {"uint256", "uint256", "uint256"}, {"uint256"}, FunctionType::Kind::MulMod, StateMutability::Pure, false},
        Builtin{"now", Builtin::Time},
        Builtin{"require", Builtin::Function, {"bool"}, {}, FunctionType::Kind::Require, StateMutability::Pure, false},
        Builtin{"require", Builtin::Function, {"bool", "string memory"}, {}, FunctionType::Kind::Require, StateMutability::Pure, false},
        Builtin{"revert", Builtin::Function, {}, {}, FunctionType::Kind::Revert, StateMutability::Pure, false},
        Builtin{"revert", Builtin::Function, {"string memory"}, {}, FunctionType::Kind::Revert, StateMutability::Pure, false},
        Builtin{"ripemd160", Builtin::Function, {}, {"bytes32"}, FunctionType::Kind::RIPEMD160, StateMutability::Pure, true},
        Builtin{"selfdestruct", Builtin::Function, {"identity"}, {}, FunctionType::Kind::Selfdestruct, StateMutability::NonPayable, false},
        Builtin{"sha256", Builtin::Function, {}, {"bytes32"}, FunctionType::Kind::SHA256, StateMutability::Pure, true},
        Builtin{"sha3", Builtin::Function, {}, {"bytes32"}, FunctionType::Kind::SHA3, StateMutability::Pure, true},
        Builtin{"verify_sig_ecc", Builtin::Function, {"bytes memory", "bytes memory", "bytes memory"}, {"bool"}, FunctionType::Kind::VerifySigECC, StateMutability::Pure, false},
        Builtin{"verify_sig_rsa", Builtin::Function, {"bytes memory", "bytes memory", "bytes memory"}, {"bool"}, FunctionType::Kind::VerifySigRSA, StateMutability::Pure, false},
        Builtin{"verify_commitment", Builtin::Function, {"string memory", "uint256", "identity", "bytes memory"}, {"bool"}, FunctionType::Kind::VerifyCommitment, StateMutability::Pure, false},
        Builtin{"verify_balance", Builtin::Function, {"uint256"}, {"bool"}, FunctionType::Kind::VerifyBalance, StateMutability::Pure, false},
        Builtin{"verify_range", Builtin::Function, {"uint256", "uint256"}, {"bool"}, FunctionType::Kind::VerifyRange, StateMutability::Pure, false},
        Builtin{"property_parse", Builtin::Function, {"string memory", "int256"}, {"uint256"}, FunctionType::Kind::PropertyParse, StateMutability::Pure, false},
        Builtin{"property_destroy", Builtin::Function, {"uint256"}, {"bool"}, FunctionType::Kind::PropertyDestroy, StateMutability::Pure, false},
        Builtin{"property_get_bool", Builtin::Function, {}, {"int256", "bool"}, FunctionType::Kind::PropertyGetBool, StateMutability::Pure, true},
        Builtin{"property_get_int", Builtin::Function, {}, {"int256", "int256"}, FunctionType::Kind::PropertyGetInt, StateMutability::Pure, true},
        Builtin{"property_get_uint", Builtin::Function, {}, {"int256", "uint256"}, FunctionType::Kind::PropertyGetUint, StateMutability::Pure, true},
        Builtin{"property_get_string", Builtin::Function, {}, {"int256", "string memory"}, FunctionType::Kind::PropertyGetString, StateMutability::Pure, true},
        Builtin{"property_write", Builtin::Function, {"uint256", "int256"}, {"string memory"}, FunctionType::Kind::PropertyWrite, StateMutability::Pure, false},
        Builtin{"property_remove", Builtin::Function, {}, {"bool"}, FunctionType::Kind::PropertyRemove, StateMutability::Pure, true},
        Builtin{"property_set_bool", Builtin::Function, {}, {"bool"}, FunctionType::Kind::PropertySetBool, StateMutability::Pure, true},
        Builtin{"property_set_int", Builtin::Function, {}, {"bool"}, FunctionType::Kind::PropertySetInt, StateMutability::Pure, true},
        Builtin{"property_set_uint", Builtin::Function, {}, {"bool"}, FunctionType::Kind::PropertySetUint, StateMutability::Pure, true},
        Builtin{"property_set_string", Builtin::Function, {}, {"bool"}, FunctionType::Kind::PropertySetString, StateMutability::Pure, true},
        Builtin{"property_get_list_count", Builtin::Function, {}, {"uint256"}, FunctionType::Kind::PropertyGetListCount, StateMutability::Pure, true},
        Builtin{"base64_encode", Builtin::Function, {"string memory"}, {"bool", "string memory"}, FunctionType::Kind::Base64Encode, StateMutability::Pure, false},
        Builtin{"base64_decode", Builtin::Function, {"string memory"}, {"bool", "string memory"}, FunctionType::Kind::Base64Decode, StateMutability::Pure, false},
        Builtin{"suicide", Builtin::Function, {"identity"}, {}, FunctionType::Kind::Selfdestruct, StateMutability::NonPayable, false},
        Builtin{"tx", Builtin::Magic, {}, {}, {}, StateMutability::NonPayable, false, MagicType::Kind::Transaction},
    };
    return table;
}
// clang-format on

TypePointer builtinType(Builtin const& _builtin)
{
    switch (_builtin.what)
    {
    case Builtin::Magic:
        // Each magic row gets a type object of its own, told apart by its kind: msg becomes
        // Message, tx becomes Transaction.
        return std::make_shared<MagicType>(_builtin.magic);
    case Builtin::Time:
        // The name now is a plain uint256 value, not a function, so functionType must not be
        // called on its declaration.
        return TypeProvider::uint256();
    case Builtin::Function:
        // Leaves the switch for the construction below, which is shared by all Function rows.
        break;
    }
    // The constructor takes the arbitrary-parameters flag before the mutability, the reverse of
    // their order in Builtin.
    return std::make_shared<FunctionType>(_builtin.parameterTypes, _builtin.returnTypes, _builtin.kind,
                                          _builtin.arbitraryParameters, _builtin.stateMutability);
}

/// The declaration of `this` or `super` for the current contract, made on the first request.
MagicVariableDeclaration const* contractDeclaration(
    std::map<ContractDefinition const*, std::shared_ptr<MagicVariableDeclaration const>, ASTCompareByID>& _declarations,
    ContractDefinition const* _contract, bool _super)
{
    // Checked before the lookup, which would otherwise work with a null key. setCurrentContract
    // must have been called first.
    internalAssert(_contract, "No current contract.");
    // A reference into the map: the first request finds an empty pointer here and fills it in
    // place, and later ones find the same declaration. The key holds only the contract, so _super
    // must have the same value on every call with the same map; mixing them would return `this`
    // where `super` was asked for.
    auto& entry = _declarations[_contract];
    if (!entry)
        entry = std::make_shared<MagicVariableDeclaration>(_super ? "super" : "this",
                                                           std::make_shared<ContractType>(*_contract, _super));
    // The map keeps ownership. The address stays the same for later requests, so references to
    // `this` within one contract all lead to one declaration.
    return entry.get();
}

} // namespace

// The location is empty because no source text declares the name. Code that reports positions has
// to allow for this, as the shadowing warning does by leaving out its second location.
MagicVariableDeclaration::MagicVariableDeclaration(std::string const& _name, TypePointer const& _type)
    : Declaration(SourceLocation(), std::make_shared<ASTString>(_name))
    , m_type(_type)
{
}

void MagicVariableDeclaration::accept(ASTVisitor&)
{
    // Built-ins are only referred to by the tree and are not children of it. Arriving here means
    // that one was inserted as a node.
    internalAssert(false, "MagicVariableDeclaration used inside real AST.");
}

void MagicVariableDeclaration::accept(ASTConstVisitor&) const
{
    internalAssert(false, "MagicVariableDeclaration used inside real AST.");
}

FunctionTypePointer MagicVariableDeclaration::functionType(bool) const
{
    // The argument is ignored, because a built-in function has one type whichever form is asked
    // for. For msg or now the category is different and the assertion fails, so callers must know
    // that they hold a function; the overload check in NameAndTypeResolver relies on this for
    // overloaded names such as revert.
    internalAssert(m_type->category() == Type::Category::Function, "");
    return std::dynamic_pointer_cast<FunctionType const>(m_type);
}

GlobalContext::GlobalContext()
{
    m_magicVariables.reserve(builtins().size());
    // One declaration per row, so the two rows of require become two declarations with the same
    // name. Nothing is added to the list after construction.
    for (Builtin const& builtin : builtins())
    {
        // The type first: the declaration then takes the next node identifier.
        TypePointer type = builtinType(builtin);
        m_magicVariables.push_back(std::make_shared<MagicVariableDeclaration>(builtin.name, type));
    }
}

std::vector<Declaration const*> GlobalContext::declarations() const
{
    // The pointers are borrowed: m_magicVariables owns the declarations, and they last as long as
    // this context. NameAndTypeResolver takes its globals in this form and registers them in the
    // null scope.
    std::vector<Declaration const*> declarations;
    declarations.reserve(m_magicVariables.size());
    for (auto const& variable : m_magicVariables)
        declarations.push_back(variable.get());
    return declarations;
}

MagicVariableDeclaration const* GlobalContext::currentThis() const
{
    // Kept in a mutable map, so a const context can still create the declaration when it is first
    // needed. Changing the current contract selects another entry and leaves the earlier ones
    // valid.
    return contractDeclaration(m_thisPointer, m_currentContract, false);
}

MagicVariableDeclaration const* GlobalContext::currentSuper() const
{
    // Uses a map of its own, because `this` and `super` of one contract are different declarations
    // with different types and would otherwise compete for the same key.
    return contractDeclaration(m_superPointer, m_currentContract, true);
}

} // namespace dev::corvel
