// The types of declarations. Each declaration's type is built once and shared by every use, so that the member lists
// cached in it are built once too; a type built from parameter types is kept only once all of them are resolved.

#include <libcorvel/ast/AST.h>

#include <libcorvel/ast/types/ContractType.h>
#include <libcorvel/ast/types/DeclarationTypeCache.h>
#include <libcorvel/ast/types/EnumType.h>
#include <libcorvel/ast/types/FunctionType.h>
#include <libcorvel/ast/types/StructType.h>
#include <libcorvel/ast/types/TypeType.h>

#include <libcore/Assertions.h>

namespace dev::corvel
{

namespace
{

// An empty list counts as resolved, since std::all_of is true for an empty range. The type of a
// function without parameters and return values is therefore kept from the first request on.
bool resolved(std::vector<ASTPointer<VariableDeclaration>> const& _parameters)
{
    return std::all_of(_parameters.begin(), _parameters.end(),
                       [](auto const& _parameter) { return !!_parameter->annotation().type; });
}

/// The cached entry, or a fresh type that is cached when `_complete`.
template<class T, class Make>
std::shared_ptr<T const> shared(std::shared_ptr<T const>& _entry, bool _complete, Make&& _make)
{
    // An existing entry is returned without looking at `_complete` or calling `_make`, so an entry
    // must be final when it is stored.
    if (_entry)
        return _entry;
    // An incomplete type goes to the caller but not into the cache. Two requests made before the
    // parameters are resolved thus give two separate objects, which must not be compared by
    // address.
    std::shared_ptr<T const> type = _make();
    if (_complete)
        _entry = type;
    return type;
}

void badVisibility(Declaration::Visibility _visibility)
{
    internalAssert(_visibility != Declaration::Visibility::Default, "visibility() should not return Default");
    internalAssert(false, "visibility() should not return a Visibility");
}

} // namespace

TypePointer ImportDirective::type() const
{
    // The lambda below dereferences this pointer, so the import must have been linked to its
    // source unit before its type is requested.
    internalAssert(annotation().sourceUnit, "");
    return shared(typeCacheOf(*this).type, true, [&] { return std::make_shared<ModuleType>(*annotation().sourceUnit); });
}

TypePointer ContractDefinition::type() const
{
    auto& cache = typeCacheOf(*this);
    // Two entries are kept: the contract's own type, and the TypeType that wraps it and stands for
    // the contract's name. The first must exist before the second can be built from it.
    TypePointer const contract = shared(cache.contractType, true, [&] { return std::make_shared<ContractType>(*this); });
    return shared(cache.type, true, [&] { return std::make_shared<TypeType>(contract); });
}

TypePointer StructDefinition::type() const
{
    return shared(typeCacheOf(*this).type, true,
                  [&] { return std::make_shared<TypeType>(std::make_shared<StructType>(*this, DataLocation::Storage)); });
}

TypePointer EnumDefinition::type() const
{
    return shared(typeCacheOf(*this).type, true, [&] { return std::make_shared<TypeType>(std::make_shared<EnumType>(*this)); });
}

TypePointer EnumValue::type() const
{
    // A value's type is the enum itself, not a TypeType as for the enum's name, so the enum has to
    // be found through the scope.
    auto const* parent = dynamic_cast<EnumDefinition const*>(scope());
    internalAssert(parent, "Enclosing Scope of EnumValue was not set");
    return shared(typeCacheOf(*this).type, true, [&] { return std::make_shared<EnumType>(*parent); });
}

TypePointer ModifierDefinition::type() const
{
    return shared(typeCacheOf(*this).type, resolved(parameters()), [&] { return std::make_shared<ModifierType>(*this); });
}

TypePointer EventDefinition::type() const
{
    return shared(typeCacheOf(*this).type, resolved(parameters()), [&] { return std::make_shared<FunctionType>(*this); });
}

FunctionTypePointer EventDefinition::functionType(bool _internal) const
{
    // An event has no external view. The internal one is the object that type() caches, cast back
    // to its class.
    if (!_internal)
        return nullptr;
    return std::dynamic_pointer_cast<FunctionType const>(type());
}

TypePointer FunctionDefinition::type() const
{
    // type() gives the internal view, which an external function does not have: functionType(true)
    // returns null for it.
    internalAssert(visibility() != Visibility::External, "");
    auto& cache = typeCacheOf(*this);
    return shared(cache.internalFunctionType, resolved(parameters()) && resolved(returnParameters()),
                  [&] { return std::make_shared<FunctionType>(*this, true); });
}

FunctionTypePointer FunctionDefinition::functionType(bool _internal) const
{
    auto& cache = typeCacheOf(*this);
    bool const complete = resolved(parameters()) && resolved(returnParameters());
    // The views are lambdas so that just the one chosen below is built. Each has its own cache
    // entry, because a public function can be asked for both.
    auto const internalView = [&]
    { return shared(cache.internalFunctionType, complete, [&] { return std::make_shared<FunctionType>(*this, true); }); };
    auto const externalView = [&]
    { return shared(cache.externalFunctionType, complete, [&] { return std::make_shared<FunctionType>(*this, false); }); };

    switch (visibility())
    {
    case Visibility::Private:
    case Visibility::Internal:
        return _internal ? internalView() : nullptr;
    case Visibility::Public:
        return _internal ? internalView() : externalView();
    case Visibility::External:
        return _internal ? nullptr : externalView();
    default:
        badVisibility(visibility());
        return nullptr;
    }
}

std::string FunctionDefinition::externalSignature() const
{
    // The internal view caches its signature; sharing it keeps the signature and the selector per declaration.
    auto& cache = typeCacheOf(*this);
    // The entry is filled here directly and not through type(), whose assertion rules out external
    // functions.
    return shared(cache.internalFunctionType, resolved(parameters()) && resolved(returnParameters()),
                  [&] { return std::make_shared<FunctionType>(*this, true); })
        ->externalSignature();
}

TypePointer VariableDeclaration::type() const
{
    // This is null until the type has been set in the annotation, which is what resolved() tests
    // for.
    return annotation().type;
}

FunctionTypePointer VariableDeclaration::functionType(bool _internal) const
{
    if (_internal)
        return nullptr;
    switch (visibility())
    {
    case Visibility::Private:
    case Visibility::Internal:
        return nullptr;
    case Visibility::Public:
    case Visibility::External:
        // The accessor's type depends on the variable's own type, so it is kept only once that is
        // known.
        return shared(typeCacheOf(*this).externalFunctionType, !!annotation().type,
                      [&] { return std::make_shared<FunctionType>(*this); });
    default:
        badVisibility(visibility());
        return nullptr;
    }
}

} // namespace dev::corvel
