// Construction, texts, equality, conversions and derived forms of function types.

#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/TypeProvider.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/types/ArrayType.h>
#include <libcorvel/ast/types/ContractType.h>
#include <libcorvel/ast/types/FunctionTypeKinds.h>
#include <libcorvel/ast/types/InaccessibleDynamicType.h>
#include <libcorvel/ast/types/IntegerType.h>
#include <libcorvel/ast/types/MappingType.h>
#include <libcorvel/ast/types/StructType.h>
#include <libcorvel/ast/types/TupleType.h>
#include <libcorvel/ast/types/TypeIdentifiers.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

namespace
{

// Adds one name and one type per parameter, so the two lists stay in step; an unnamed parameter
// adds an empty name. The types come from the annotations, which must be filled before a function
// type is built, as a null would be copied without a check.
void appendParameters(std::vector<ASTPointer<VariableDeclaration>> const& _parameters, TypePointers& _types,
                      std::vector<std::string>& _names)
{
    _types.reserve(_parameters.size());
    _names.reserve(_parameters.size());
    for (auto const& parameter : _parameters)
    {
        _names.push_back(parameter->name());
        _types.push_back(parameter->annotation().type);
    }
}

std::string joinedTexts(TypePointers const& _types, bool _short)
{
    std::string text;
    for (size_t i = 0; i < _types.size(); ++i)
        text += (i ? "," : "") + _types[i]->toString(_short);
    return text;
}

} // namespace

FunctionType::FunctionType(FunctionDefinition const& _function, bool _isInternal)
    : m_kind(_isInternal ? Kind::Internal : Kind::External)
    , m_stateMutability(_function.stateMutability())
    , m_declaration(&_function)
{
    // Only the external view can receive value; inside the contract a payable function is called like any other.
    if (_isInternal && m_stateMutability == StateMutability::Payable)
        m_stateMutability = StateMutability::NonPayable;
    // Parameters keep the data locations they are declared with; asMemberFunction() later turns
    // calldata into memory for the caller's view.
    appendParameters(_function.parameters(), m_parameterTypes, m_parameterNames);
    appendParameters(_function.returnParameters(), m_returnParameterTypes, m_returnParameterNames);
}

// Describes the getter of a state variable: each mapping or array level on the way to the value
// becomes a parameter, and what remains is returned. For `mapping(address => uint256[])` the
// parameters are `address` and `uint256`, and the return type is `uint256`. Byte arrays end the
// walk and are returned whole.
FunctionType::FunctionType(VariableDeclaration const& _varDecl)
    : m_kind(Kind::External)
    , m_stateMutability(StateMutability::View)
    , m_declaration(&_varDecl)
{
    TypePointer current = _varDecl.annotation().type;
    while (true)
    {
        if (auto mapping = std::dynamic_pointer_cast<MappingType const>(current))
        {
            m_parameterTypes.push_back(mapping->keyType());
            m_parameterNames.emplace_back();
            current = mapping->valueType();
        }
        else if (auto array = std::dynamic_pointer_cast<ArrayType const>(current); array && !array->isByteArray())
        {
            m_parameterTypes.push_back(TypeProvider::uint256());
            m_parameterNames.emplace_back();
            current = array->baseType();
        }
        else
            break;
    }

    // A struct is returned as separate members. Mappings and arrays other than byte arrays are
    // left out: for `struct S { uint256 a; uint256[] b; string c; }` the getter returns `a` and
    // `c`.
    if (auto structType = std::dynamic_pointer_cast<StructType const>(current))
        for (auto const& member : structType->members(nullptr))
        {
            internalAssert(member.type, "");
            if (member.type->category() == Category::Mapping)
                continue;
            if (auto array = std::dynamic_pointer_cast<ArrayType const>(member.type); array && !array->isByteArray())
                continue;
            // The value leaves storage, so a reference type such as `string` is described as a
            // memory copy.
            m_returnParameterTypes.push_back(ReferenceType::copyForLocationIfReference(DataLocation::Memory, member.type));
            m_returnParameterNames.push_back(member.name);
        }
    else
    {
        m_returnParameterTypes.push_back(ReferenceType::copyForLocationIfReference(DataLocation::Memory, current));
        m_returnParameterNames.emplace_back();
    }
}

// An event returns nothing, so the return lists stay empty. The declaration stored here is what
// operator== uses to tell events with equal parameters apart.
FunctionType::FunctionType(EventDefinition const& _event)
    : m_kind(Kind::Event)
    , m_stateMutability(StateMutability::NonPayable)
    , m_declaration(&_event)
{
    appendParameters(_event.parameters(), m_parameterTypes, m_parameterNames);
}

// A written type such as `function (uint256) external` has no declaration and records no parameter
// names, so declaration() fails on it and parameterNames() is empty. Any visibility other than
// external counts as internal.
FunctionType::FunctionType(FunctionTypeName const& _typeName)
    : m_kind(_typeName.visibility() == Declaration::Visibility::External ? Kind::External : Kind::Internal)
    , m_stateMutability(_typeName.stateMutability())
{
    // Whether the types can cross the contract boundary is judged by the type checker once every contract is
    // resolved; here they may still be incomplete.
    internalAssert(!_typeName.isPayable() || m_kind == Kind::External, "Internal payable function type used.");
    for (auto const& parameter : _typeName.parameterTypes())
    {
        internalAssert(parameter->annotation().type, "Type not set for parameter.");
        m_parameterTypes.push_back(parameter->annotation().type);
    }
    for (auto const& parameter : _typeName.returnParameterTypes())
    {
        internalAssert(parameter->annotation().type, "Type not set for return parameter.");
        m_returnParameterTypes.push_back(parameter->annotation().type);
    }
}

FunctionType::FunctionType(std::vector<std::string> const& _parameterTypes, std::vector<std::string> const& _returnParameterTypes,
                           Kind _kind, bool _arbitraryParameters, StateMutability _stateMutability)
    : FunctionType(parseElementaryTypeVector(_parameterTypes), parseElementaryTypeVector(_returnParameterTypes), {}, {}, _kind,
                   _arbitraryParameters, _stateMutability)
{
}

FunctionType::FunctionType(TypePointers _parameterTypes, TypePointers _returnParameterTypes,
                           std::vector<std::string> _parameterNames, std::vector<std::string> _returnParameterNames, Kind _kind,
                           bool _arbitraryParameters, StateMutability _stateMutability, Declaration const* _declaration,
                           bool _gasSet, bool _valueSet, bool _bound)
    : m_parameterTypes(std::move(_parameterTypes))
    , m_returnParameterTypes(std::move(_returnParameterTypes))
    , m_parameterNames(std::move(_parameterNames))
    , m_returnParameterNames(std::move(_returnParameterNames))
    , m_kind(_kind)
    , m_stateMutability(_stateMutability)
    , m_arbitraryParameters(_arbitraryParameters)
    , m_gasSet(_gasSet)
    , m_valueSet(_valueSet)
    , m_bound(_bound)
    , m_declaration(_declaration)
{
    // A bound function keeps its self type as the first parameter; parameterTypes() and selfType()
    // rely on that entry being there.
    internalAssert(!m_bound || !m_parameterTypes.empty(), "Attempted construction of bound function without self type");
}

// The type of `new C` is a function that takes the constructor's parameters and returns the
// contract. Without a constructor it takes none and is not payable. Callers have to rule out
// interfaces first, as these fail the assertion.
FunctionTypePointer FunctionType::newExpressionType(ContractDefinition const& _contract)
{
    internalAssert(_contract.contractKind() != ContractDefinition::ContractKind::Interface, "");
    TypePointers parameters;
    std::vector<std::string> parameterNames;
    auto stateMutability = StateMutability::NonPayable;
    if (FunctionDefinition const* constructor = _contract.constructor())
    {
        appendParameters(constructor->parameters(), parameters, parameterNames);
        if (constructor->isPayable())
            stateMutability = StateMutability::Payable;
    }
    return std::make_shared<FunctionType>(std::move(parameters), TypePointers{std::make_shared<ContractType>(_contract)},
                                          std::move(parameterNames), std::vector<std::string>{""}, Kind::Creation, false,
                                          stateMutability);
}

TypePointers FunctionType::parseElementaryTypeVector(std::vector<std::string> const& _types)
{
    TypePointers types;
    types.reserve(_types.size());
    for (auto const& type : _types)
        types.push_back(Type::fromElementaryTypeName(type));
    return types;
}

// Leaves out the self type of a bound function, since the caller does not write it as an argument:
// for `f(S self, uint256 x)` bound to S this gives just `uint256`. The stored list still has both,
// and the rich identifier and equality use that full list.
TypePointers FunctionType::parameterTypes() const
{
    if (!m_bound)
        return m_parameterTypes;
    return TypePointers(m_parameterTypes.begin() + 1, m_parameterTypes.end());
}

std::vector<std::string> FunctionType::parameterNames() const
{
    // Names can be missing while the types are there, so the empty list is caught before the first
    // entry is skipped.
    if (!m_bound || m_parameterNames.empty())
        return m_parameterNames;
    return std::vector<std::string>(m_parameterNames.begin() + 1, m_parameterNames.end());
}

// Replaces dynamically encoded return types by InaccessibleDynamicType and keeps their positions,
// so `(uint256, string)` still has two entries and just the second is unusable. Kinds outside the
// group selected below get their return types back unchanged.
TypePointers FunctionType::returnParameterTypesWithoutDynamicTypes() const
{
    TypePointers types = m_returnParameterTypes;
    auto const kind = static_cast<unsigned>(m_kind);
    // The range test depends on the order of the enumerators: it takes in everything from
    // PropertyParse to Base64Decode, so a kind inserted between these two joins the group.
    bool const readsReturnData =
        m_kind == Kind::External || m_kind == Kind::CallCode || m_kind == Kind::DelegateCall ||
        (kind >= static_cast<unsigned>(Kind::PropertyParse) && kind <= static_cast<unsigned>(Kind::Base64Decode));
    if (!readsReturnData)
        return types;
    for (auto& type : types)
    {
        // Data in storage is handed over as a reference and not as encoded contents, so even a
        // dynamic array stays usable there.
        if (type->dataStoredIn(DataLocation::Storage))
            continue;
        // A struct that reaches itself does so through a dynamic array, so it is dynamically encoded; it cannot be
        // asked, as it has no interface type.
        auto const* structType = dynamic_cast<StructType const*>(type.get());
        if ((structType && structType->recursive()) || type->isDynamicallyEncoded())
            type = std::make_shared<InaccessibleDynamicType>();
    }
    return types;
}

Declaration const& FunctionType::declaration() const
{
    internalAssert(m_declaration, "Requested declaration from a FunctionType that has none");
    return *m_declaration;
}

// The cast gives null both without a declaration and for one that carries no documentation, so
// unlike declaration() this can be asked of any function type.
ASTPointer<ASTString> FunctionType::documentation() const
{
    if (auto documented = dynamic_cast<Documented const*>(m_declaration))
        return documented->documentation();
    return nullptr;
}

TypePointer const& FunctionType::selfType() const
{
    internalAssert(m_bound, "Function is not bound.");
    internalAssert(!m_parameterTypes.empty(), "Function has no self type.");
    return m_parameterTypes.front();
}

// Built on first request and then reused. The parameter list is the full one, so a bound function
// names its self type there and again at the end. Kind, mutability and the gas and value marks are
// part of the text, which keeps types that differ in one of them apart.
std::string FunctionType::richIdentifier() const
{
    if (!m_richIdentifier)
    {
        std::string id = "t_function_";
        id += functionKindText(m_kind);
        id += "_" + stateMutabilityToString(m_stateMutability);
        id += identifierList(m_parameterTypes) + "returns" + identifierList(m_returnParameterTypes);
        if (m_gasSet)
            id += "gas";
        if (m_valueSet)
            id += "value";
        if (m_bound)
            id += "bound_to" + identifierList(selfType());
        m_richIdentifier = std::move(id);
    }
    return *m_richIdentifier;
}

bool FunctionType::operator==(Type const& _other) const
{
    if (_other.category() != category())
        return false;
    auto const& other = dynamic_cast<FunctionType const&>(_other);
    // The sizes are compared first because the std::equal calls below are given just the start of
    // the second list and would read past its end if it were shorter.
    if (m_kind != other.m_kind || m_stateMutability != other.m_stateMutability ||
        m_parameterTypes.size() != other.m_parameterTypes.size() ||
        m_returnParameterTypes.size() != other.m_returnParameterTypes.size())
        return false;
    auto const equalTypes = [](TypePointers const& _a, TypePointers const& _b)
    { return std::equal(_a.begin(), _a.end(), _b.begin(), [](auto const& _x, auto const& _y) { return *_x == *_y; }); };
    if (!equalTypes(m_parameterTypes, other.m_parameterTypes) ||
        !equalTypes(m_returnParameterTypes, other.m_returnParameterTypes))
        return false;
    if (m_gasSet != other.m_gasSet || m_valueSet != other.m_valueSet || m_bound != other.m_bound)
        return false;
    if (m_bound && *selfType() != *other.selfType())
        return false;
    // The type alone selects the event that is emitted, so events with equal parameters must stay apart.
    if (m_kind == Kind::Event && m_declaration != other.m_declaration)
        return false;
    return true;
}

bool FunctionType::isExplicitlyConvertibleTo(Type const& _convertTo) const
{
    // A value with gas or value attached takes more than the two slots of identity and selector.
    if (m_kind == Kind::External && !m_gasSet && !m_valueSet && _convertTo.category() == Category::Integer)
        return dynamic_cast<IntegerType const&>(_convertTo).isIdentity();
    // Function types convert explicitly to one another whatever their parameters, kinds or
    // mutability.
    return _convertTo.category() == category();
}

TypePointer FunctionType::unaryOperatorResult(Token::Value _operator) const
{
    if (_operator == Token::Delete)
        return std::make_shared<TupleType>();
    return nullptr;
}

// Only `==` and `!=` have a result, and only between internal functions that take one stack slot
// each, so external functions cannot be compared this way. A null operand gives null.
TypePointer FunctionType::binaryOperatorResult(Token::Value _operator, TypePointer const& _other) const
{
    if (!_other || _other->category() != category() || (_operator != Token::Equal && _operator != Token::NotEqual))
        return nullptr;
    auto const& other = dynamic_cast<FunctionType const&>(*_other);
    if (m_kind == Kind::Internal && other.m_kind == Kind::Internal && sizeOnStack() == 1 && other.sizeOnStack() == 1)
        return commonType(shared_from_this(), _other);
    return nullptr;
}

// An example is `function (uint256,bool) view external returns (uint256)`. Non-payable mutability
// and kinds other than External are not shown, so unequal types can have the same text.
std::string FunctionType::toString(bool _short) const
{
    std::string text = "function (" + joinedTexts(m_parameterTypes, _short) + ")";
    if (m_stateMutability != StateMutability::NonPayable)
        text += " " + stateMutabilityToString(m_stateMutability);
    if (m_kind == Kind::External)
        text += " external";
    if (!m_returnParameterTypes.empty())
        text += " returns (" + joinedTexts(m_returnParameterTypes, _short) + ")";
    return text;
}

// Signatures write an external function value as plain `function`, whatever its parameters; other
// kinds have no such name and fail the assertion.
std::string FunctionType::canonicalName() const
{
    internalAssert(m_kind == Kind::External, "");
    return "function";
}

// Marks are added and not removed, so setting the gas and then the value leaves both set. This
// object stays unchanged.
FunctionTypePointer FunctionType::copyAndSetGasOrValue(bool _setGas, bool _setValue) const
{
    return std::make_shared<FunctionType>(m_parameterTypes, m_returnParameterTypes, m_parameterNames, m_returnParameterNames,
                                          m_kind, m_arbitraryParameters, m_stateMutability, m_declaration, m_gasSet || _setGas,
                                          m_valueSet || _setValue, m_bound);
}

// Gives the function as seen by code that reaches it through a member access. The result is null
// when a function without parameters is to be bound, as nothing could take the self value; testing
// this first avoids the constructor's assertion, and callers that bind must expect the null.
FunctionTypePointer FunctionType::asMemberFunction(bool _inLibrary, bool _bound) const
{
    if (_bound && m_parameterTypes.empty())
        return nullptr;

    TypePointers parameterTypes;
    parameterTypes.reserve(m_parameterTypes.size());
    for (auto const& type : m_parameterTypes)
    {
        auto reference = std::dynamic_pointer_cast<ReferenceType const>(type);
        // Calldata says where the called function reads its arguments. The caller supplies them
        // itself, so its view has memory instead; other types are shared as they are.
        if (reference && reference->location() == DataLocation::CallData)
            parameterTypes.push_back(reference->copyForLocation(DataLocation::Memory, true));
        else
            parameterTypes.push_back(type);
    }

    Kind kind = m_kind;
    if (_inLibrary)
    {
        internalAssert(m_declaration, "Declaration has to be available.");
        // A public library function is reached by a delegatecall and so runs on the caller's
        // storage; the others are plain internal calls. Outside a library the kind stays as it
        // was.
        kind = m_declaration->isPublic() ? Kind::DelegateCall : Kind::Internal;
    }
    return std::make_shared<FunctionType>(std::move(parameterTypes), m_returnParameterTypes, m_parameterNames,
                                          m_returnParameterNames, kind, m_arbitraryParameters, m_stateMutability, m_declaration,
                                          m_gasSet, m_valueSet, _bound);
}

// Needs a declaration whose scope is a contract. For other function types, such as one built from
// a type name, an assertion fails instead of the answer being false.
bool FunctionType::declaredInLibrary() const
{
    auto const* contract = dynamic_cast<ContractDefinition const*>(declaration().scope());
    internalAssert(contract, "");
    return contract->isLibrary();
}

} // namespace dev::corvel
