/*
 * Walks a syntax tree and writes what each name and type name refers to into the annotations of
 * the nodes. Names are looked up through the `NameAndTypeResolver`, whose current scope this
 * visitor moves along with blocks and loops in the 0.5.0 mode. Types are built on the way up, so
 * an array, mapping, function type or variable finds the types of its parts already set, or unset
 * if they were refused. Ordinary errors are noted in a flag and the walk goes on; fatal ones leave
 * it by exception.
 */
#include <libcorvel/analysis/ReferencesResolver.h>

#include <libcorvel/analysis/ConstantEvaluator.h>
#include <libcorvel/analysis/NameAndTypeResolver.h>
#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmData.h>

#include <libsource/ErrorReporter.h>

#include <libcore/Assertions.h>

#include <limits>

using namespace std;

namespace dev::corvel
{

namespace
{

// The assembly callback answers this for a name it does not link; for a linked name it answers 1.
uint64_t constexpr c_unresolved = numeric_limits<uint64_t>::max();

// The size test comes first because the subtraction would wrap around for a text shorter than the
// suffix.
bool endsWith(string const& _text, string const& _suffix)
{
    return _text.size() >= _suffix.size() && _text.compare(_text.size() - _suffix.size(), _suffix.size(), _suffix) == 0;
}

bool enablesV050(SourceUnit const& _unit)
{
    return _unit.annotation().enabledFeatures.count(ExperimentalFeature::V050);
}

} // namespace

// The result reflects errors raised through the four helpers at the end, not those that earlier
// passes left in the reporter. A fatal error does not return here but is caught in the `guarded`
// call of the resolver.
bool ReferencesResolver::resolve(ASTNode const& _root)
{
    _root.accept(*this);
    return !m_errorOccurred;
}

// The mode belongs to the source unit and is read again on entry. Without it the resolver keeps
// the scope set before the walk, so nested blocks do not change where lookups start.
void ReferencesResolver::enterScope(ASTNode const& _node, Scopable const& _scopable)
{
    m_experimental050Mode = enablesV050(_scopable.sourceUnit());
    if (m_experimental050Mode)
        m_resolver.setScope(&_node);
}

// Mirrors `enterScope`: when bodies are skipped, the `visit` methods return before entering a
// scope, so there is none to leave and the resolver's scope must stay as it is.
void ReferencesResolver::leaveScope(Scopable const& _scopable)
{
    if (m_resolveInsideCode && m_experimental050Mode)
        m_resolver.setScope(_scopable.scope());
}

bool ReferencesResolver::visit(Block const& _block)
{
    if (!m_resolveInsideCode)
        return false;
    enterScope(_block, _block);
    return true;
}

void ReferencesResolver::endVisit(Block const& _block)
{
    leaveScope(_block);
}

bool ReferencesResolver::visit(ForStatement const& _for)
{
    if (!m_resolveInsideCode)
        return false;
    enterScope(_for, _for);
    return true;
}

void ReferencesResolver::endVisit(ForStatement const& _for)
{
    leaveScope(_for);
}

// Activation waits for the end of the statement, so that in `uint x = x;` the initial value cannot
// refer to the new variable. Entries of the declaration list can be null and are skipped.
void ReferencesResolver::endVisit(VariableDeclarationStatement const& _statement)
{
    if (m_resolveInsideCode && m_experimental050Mode)
        for (auto const& variable : _statement.declarations())
            if (variable)
                m_resolver.activateVariable(variable->name());
}

bool ReferencesResolver::visit(Identifier const& _identifier)
{
    vector<Declaration const*> declarations = m_resolver.nameFromCurrentScope(_identifier.name());
    if (declarations.empty())
    {
        // Not fatal: the annotation stays empty, the flag makes `resolve` answer false, and
        // further undeclared names in the same tree are still reported.
        string message = "Undeclared identifier.";
        string const suggestions = m_resolver.similarNameSuggestions(_identifier.name());
        if (!suggestions.empty())
            message += " Did you mean " + suggestions + "?";
        declarationError(_identifier.location(), message);
    }
    else if (declarations.size() == 1)
        _identifier.annotation().referencedDeclaration = declarations.front();
    else
        _identifier.annotation().overloadedDeclarations = m_resolver.cleanedDeclarations(_identifier, declarations);
    return false;
}

bool ReferencesResolver::visit(ElementaryTypeName const& _typeName)
{
    _typeName.annotation().type = Type::fromElementaryTypeName(_typeName.typeName());
    return true;
}

// The stack tells a `return` statement which parameters it belongs to. Push and pop happen whether
// or not bodies are resolved, so it stays balanced in both passes.
bool ReferencesResolver::visit(FunctionDefinition const& _function)
{
    m_returnParameters.push_back(_function.returnParameterList().get());
    return true;
}

void ReferencesResolver::endVisit(FunctionDefinition const&)
{
    internalAssert(!m_returnParameters.empty(), "");
    m_returnParameters.pop_back();
}

bool ReferencesResolver::visit(ModifierDefinition const&)
{
    // A null entry lets a `return` inside a modifier pass the assertion in `visit(Return const&)`
    // and be annotated with no return parameters.
    m_returnParameters.push_back(nullptr);
    return true;
}

void ReferencesResolver::endVisit(ModifierDefinition const&)
{
    internalAssert(!m_returnParameters.empty(), "");
    m_returnParameters.pop_back();
}

// An unknown or ambiguous path is fatal, since there is no declaration to build a type from. A
// path to some other kind of declaration is an ordinary error: the reference is recorded, but the
// type stays unset and the enclosing type names have to cope with that.
void ReferencesResolver::endVisit(UserDefinedTypeName const& _typeName)
{
    Declaration const* declaration = m_resolver.pathFromCurrentScope(_typeName.namePath());
    if (!declaration)
        fatalDeclarationError(_typeName.location(), "Identifier not found or not unique.");
    _typeName.annotation().referencedDeclaration = declaration;

    if (auto structDefinition = dynamic_cast<StructDefinition const*>(declaration))
        _typeName.annotation().type = make_shared<StructType>(*structDefinition);
    else if (auto enumDefinition = dynamic_cast<EnumDefinition const*>(declaration))
        _typeName.annotation().type = make_shared<EnumType>(*enumDefinition);
    else if (auto contract = dynamic_cast<ContractDefinition const*>(declaration))
        _typeName.annotation().type = make_shared<ContractType>(*contract);
    else
        typeError(_typeName.location(), "Name has to refer to a struct, enum or contract.");
}

void ReferencesResolver::endVisit(FunctionTypeName const& _typeName)
{
    switch (_typeName.visibility())
    {
    case Declaration::Visibility::Internal:
    case Declaration::Visibility::External:
        break;
    default:
        typeError(_typeName.location(), "Invalid visibility, can only be \"external\" or \"internal\".");
        return;
    }
    // A rejected visibility or payable combination leaves the type unset, just like a parameter
    // without type below.
    if (_typeName.isPayable() && _typeName.visibility() != Declaration::Visibility::External)
    {
        typeError(_typeName.location(), "Only external function types can be payable.");
        return;
    }
    // A parameter without type had its type name refused, which has been reported; whether the parameter types
    // suit an external function is judged by the type checker, once every struct has its members' types.
    for (auto const* list : {&_typeName.parameterTypes(), &_typeName.returnParameterTypes()})
        for (auto const& parameter : *list)
            if (!parameter->annotation().type)
            {
                // Within one walk a missing type must stem from an error already raised by this
                // object; otherwise the parameter was not resolved at all.
                internalAssert(m_errorOccurred, "Type not set for parameter.");
                return;
            }
    _typeName.annotation().type = make_shared<FunctionType>(_typeName);
}

void ReferencesResolver::endVisit(Mapping const& _typeName)
{
    TypePointer keyType = _typeName.keyType().annotation().type;
    TypePointer valueType = _typeName.valueType().annotation().type;
    // A refused value type has been reported; the mapping then has no type either.
    if (!keyType || !valueType)
        return;
    // A key of reference type is taken as a memory copy and a value of reference type as one in
    // storage, whatever location their type names came with.
    _typeName.annotation().type =
        make_shared<MappingType>(ReferenceType::copyForLocationIfReference(DataLocation::Memory, keyType),
                                 ReferenceType::copyForLocationIfReference(DataLocation::Storage, valueType));
}

void ReferencesResolver::endVisit(ArrayTypeName const& _typeName)
{
    TypeName const& baseTypeName = _typeName.baseType();
    TypePointer baseType = baseTypeName.annotation().type;
    if (!baseType)
    {
        // Looks at the whole reporter rather than at this object's flag, so an error from an
        // earlier pass also accounts for the missing base type.
        internalAssert(!Error::containsOnlyWarnings(m_errorReporter.errors()), "");
        return;
    }
    if (baseType->storageBytes() == 0)
        fatalTypeError(baseTypeName.location(), "Illegal base type of storage size zero for array.");

    Expression const* length = _typeName.length();
    // Without a length expression the array is dynamically sized.
    if (!length)
    {
        _typeName.annotation().type = make_shared<ArrayType>(DataLocation::Storage, baseType);
        return;
    }
    // The length is needed before the type checker has run, so a constant expression is evaluated
    // on the spot unless its type is known already. If the evaluation yields null, the cast below
    // yields null too and the length is refused as invalid.
    TypePointer lengthType = length->annotation().type;
    if (!lengthType)
        lengthType = ConstantEvaluator(m_errorReporter).evaluate(*length);
    auto number = dynamic_pointer_cast<RationalNumberType const>(lengthType);
    if (!number || !number->mobileType())
        fatalTypeError(length->location(), "Invalid array length, expected integer literal or constant expression.");
    // Both tests precede the call of `literalValue`, so lengths such as 2.5 or -2 end with an
    // error of their own and do not become the size of a type.
    if (number->isFractional())
        fatalTypeError(length->location(), "Array with fractional length specified.");
    if (number->isNegative())
        fatalTypeError(length->location(), "Array with negative length specified.");
    _typeName.annotation().type = make_shared<ArrayType>(DataLocation::Storage, baseType, number->literalValue(nullptr));
}

// Runs the assembly analyser for the sake of its callback, which fills `externalReferences` with
// the Corvel declarations used in the block. The analyser's own findings and its `analysisInfo`
// are dropped afterwards.
bool ReferencesResolver::visit(InlineAssembly const& _inlineAssembly)
{
    m_resolver.warnVariablesNamedLikeInstructions();

    // Only the outside references are wanted here; the type checker analyses the block again and reports.
    auto resolveIdentifier = [&](assembly::Identifier const& _identifier, plix::IdentifierContext,
                                 bool _insideFunction) -> uint64_t
    {
        string const& name = _identifier.name;
        vector<Declaration const*> declarations = m_resolver.nameFromCurrentScope(name);
        bool const isSlot = endsWith(name, "_slot");
        bool const isOffset = !isSlot && endsWith(name, "_offset");
        if (isSlot || isOffset)
        {
            // A declared name with the suffix cannot be used in assembly at all.
            if (!declarations.empty())
                return c_unresolved;
            // Cuts off the suffix, 5 characters for `_slot` and 7 for `_offset`: `x_slot` has 6
            // characters and leaves `x`. A name that is nothing but the suffix leaves an empty
            // string and stays unresolved.
            string const realName = name.substr(0, name.size() - (isSlot ? 5 : 7));
            if (realName.empty())
                return c_unresolved;
            declarations = m_resolver.nameFromCurrentScope(realName);
        }
        // Both an undeclared and an overloaded name stay unresolved, as a reference holds a single
        // declaration.
        if (declarations.size() != 1)
            return c_unresolved;
        if (auto variable = dynamic_cast<VariableDeclaration const*>(declarations.front()))
            if (variable->isLocalVariable() && _insideFunction)
            {
                // This goes to the real reporter and sets the flag, unlike the analyser's own
                // errors, so `resolve` answers false even though the analysis around it is
                // discarded.
                declarationError(_identifier.location,
                                 "Cannot access local Corvel variables from inside an inline assembly function.");
                return c_unresolved;
            }
        // The entry is created by this access, so it has to come after all refusals; a refused
        // name leaves no entry behind. The key is the address of the identifier inside the
        // assembly block.
        auto& reference = _inlineAssembly.annotation().externalReferences[&_identifier];
        reference.isSlot = isSlot;
        reference.isOffset = isOffset;
        reference.declaration = declarations.front();
        return 1;
    };

    ErrorList discardedErrors;
    ErrorReporter discardingReporter(discardedErrors);
    assembly::AsmAnalysisInfo analysisInfo;
    try
    {
        assembly::AsmAnalyzer(analysisInfo, discardingReporter, OrvixVersion(),
                              m_experimental050Mode ? Error::SyntaxError : Error::Warning, assembly::AsmFlavour::Loose,
                              resolveIdentifier)
            .analyze(_inlineAssembly.operations());
    }
    catch (FatalError const&)
    {
        // Too many discarded errors; the references found so far stand.
    }
    return false;
}

// The innermost entry belongs to the enclosing function or modifier; the assertion fails for a
// `return` outside of both.
bool ReferencesResolver::visit(Return const& _return)
{
    internalAssert(!m_returnParameters.empty(), "");
    _return.annotation().functionReturnParameters = m_returnParameters.back();
    return true;
}

// Settles the type of a variable. For arrays and structs this includes the data location, chosen
// from the kind of variable and the written keyword, and whether the variable is a pointer or
// holds the data itself.
void ReferencesResolver::endVisit(VariableDeclaration const& _variable)
{
    // Contract members are walked twice, first without and then with bodies. Parameters typed in
    // the first walk are left alone in the second, which would otherwise judge their locations
    // again.
    if (_variable.annotation().type)
        return;
    // Without a type name the type stays unset here, which is an error unless the variable may
    // have its type inferred.
    if (!_variable.typeName())
    {
        if (!_variable.canHaveAutoType())
            typeError(_variable.location(), "Explicit type needed.");
        return;
    }

    TypePointer type = _variable.typeName()->annotation().type;
    using Location = VariableDeclaration::Location;
    Location const written = _variable.referenceLocation();
    auto referenceType = dynamic_cast<ReferenceType const*>(type.get());
    // A refused type name gives a null type, which also takes this branch and leaves the variable
    // without a type.
    if (!referenceType)
    {
        if (written != Location::Default)
            typeError(_variable.location(), "Storage location can only be given for array or struct types.");
        _variable.annotation().type = type;
        return;
    }

    // Null for a variable that is not declared in a callable. `inLibrary` dereferences it, so it
    // may be called just in the branches that have established a callable parameter.
    auto const* callable = dynamic_cast<CallableDeclaration const*>(_variable.scope());
    auto inLibrary = [&]
    {
        auto contract = dynamic_cast<ContractDefinition const*>(callable->scope());
        return contract && contract->isLibrary();
    };
    // These defaults are what a state variable without a keyword ends up with: storage that it
    // owns. The order of the branches matters, since the special cases for external, public and
    // constant variables must be tested before a written keyword is simply accepted.
    DataLocation location = DataLocation::Storage;
    bool isPointer = !_variable.isStateVariable();
    if (_variable.isExternalCallableParameter())
    {
        isPointer = true;
        // External library functions may take storage references, so `storage` is accepted and
        // calldata is the default. In other contracts any keyword is refused and the location is
        // calldata.
        if (inLibrary())
        {
            if (written == Location::Memory)
                fatalTypeError(_variable.location(), "Location has to be calldata or storage for external library "
                                                     "functions (remove the \"memory\" keyword).");
            location = written == Location::Storage ? DataLocation::Storage : DataLocation::CallData;
        }
        else
        {
            if (written != Location::Default)
                fatalTypeError(_variable.location(), "Location has to be calldata for external functions (remove the "
                                                     "\"memory\" or \"storage\" keyword).");
            location = DataLocation::CallData;
        }
    }
    else if (_variable.isCallableParameter() && callable->isPublic())
    {
        isPointer = true;
        // Storage references in a public signature are likewise confined to libraries; without a
        // keyword the parameter is in memory.
        if (!inLibrary() && written == Location::Storage)
            fatalTypeError(_variable.location(), "Location has to be memory for publicly visible functions (remove the "
                                                 "\"storage\" keyword).");
        location = written == Location::Storage ? DataLocation::Storage : DataLocation::Memory;
    }
    else if (_variable.isConstant())
    {
        if (written == Location::Storage)
            fatalTypeError(_variable.location(), "Storage location has to be \"memory\" (or unspecified) for constants.");
        location = DataLocation::Memory;
    }
    else if (written != Location::Default)
        location = written == Location::Memory ? DataLocation::Memory : DataLocation::Storage;
    else if (_variable.isCallableParameter())
    {
        // Parameters that reach this point belong to callables that are not public, and default to
        // memory. With a written keyword they were handled one branch earlier and may refer to
        // storage.
        location = DataLocation::Memory;
        isPointer = true;
    }
    else if (_variable.isLocalVariable())
    {
        // A local variable without a keyword becomes a storage pointer. In the 0.5.0 mode this is
        // an error, but not a fatal one, so the type is set below all the same and the walk
        // continues.
        isPointer = true;
        if (enablesV050(_variable.sourceUnit()))
            typeError(_variable.location(), "Storage location must be specified as either \"memory\" or \"storage\".");
        else
            m_errorReporter.warning(_variable.location(), "Variable is declared as a storage pointer. Use an explicit "
                                                          "\"storage\" keyword to silence this warning.");
    }
    // The type built from the type name is shared with that node's annotation, so the variable
    // gets a copy made for its own location.
    _variable.annotation().type = referenceType->copyForLocation(location, isPointer);
}

// The helpers below set the flag before they report. For the fatal ones this order is required,
// because their report throws and a later assignment would not run.
void ReferencesResolver::typeError(SourceLocation const& _location, string const& _description)
{
    m_errorOccurred = true;
    m_errorReporter.typeError(_location, _description);
}

void ReferencesResolver::fatalTypeError(SourceLocation const& _location, string const& _description)
{
    m_errorOccurred = true;
    m_errorReporter.fatalTypeError(_location, _description);
}

void ReferencesResolver::declarationError(SourceLocation const& _location, string const& _description)
{
    m_errorOccurred = true;
    m_errorReporter.declarationError(_location, _description);
}

void ReferencesResolver::fatalDeclarationError(SourceLocation const& _location, string const& _description)
{
    m_errorOccurred = true;
    m_errorReporter.fatalDeclarationError(_location, _description);
}

} // namespace dev::corvel
