/*
 * Turns an analysed contract into a JSON array of entries, one for each thing a caller can use or
 * observe. `generate` first converts types to their interface form and then hands them to
 * `formatTypeList` and `formatType`, which describe arrays and structs by recursion. Whether the
 * contract is a library is decided once and passed down, because it changes how storage types are
 * written. Types without an interface form are an internal error here, except in a constructor,
 * whose entry is then left out.
 */
#include <libcorvel/outputs/ABI.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

#include <libcore/Assertions.h>

#include <memory>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace
{

/// Both the parameter and the return lists of an interface function type exist only when every type has an
/// interface form.
FunctionTypePointer interfaceOf(FunctionDefinition const& _function)
{
    // The type is built from the definition because a fallback is fetched on its own and not
    // through `interfaceFunctions()`, which supplies ready function types.
    FunctionTypePointer external = make_shared<FunctionType>(_function, false);
    FunctionTypePointer result = external->interfaceFunctionType();
    internalAssert(result, "");
    return result;
}

// Writes the mutability in two forms that must agree: `payable` is true for exactly the one state
// that `stateMutability` names as payable.
void addMutability(Json::Value& _entry, StateMutability _mutability)
{
    _entry["payable"] = _mutability == StateMutability::Payable;
    _entry["stateMutability"] = stateMutabilityToString(_mutability);
}

} // namespace

Json::Value ABI::generate(ContractDefinition const& _contractDef)
{
    // Created as an array explicitly, so a contract with nothing to list gives [] and not null.
    Json::Value abi(Json::arrayValue);
    bool const isLibrary = _contractDef.isLibrary();

    for (auto const& [selector, functionType] : _contractDef.interfaceFunctions())
    {
        FunctionTypePointer const externalType = functionType->interfaceFunctionType();
        internalAssert(externalType, "");
        Json::Value method;
        method["type"] = "function";
        method["name"] = functionType->declaration().name();
        // True for both pure and view functions; `stateMutability` tells the two apart.
        method["constant"] =
            externalType->stateMutability() == StateMutability::Pure || externalType->stateMutability() == StateMutability::View;
        addMutability(method, externalType->stateMutability());
        method["inputs"] = formatTypeList(externalType->parameterNames(), externalType->parameterTypes(), isLibrary);
        method["outputs"] = formatTypeList(externalType->returnParameterNames(), externalType->returnParameterTypes(), isLibrary);
        abi.append(std::move(method));
    }

    // A constructor whose parameters have no interface form cannot be called from outside: it has no entry.
    if (FunctionDefinition const* constructor = _contractDef.constructor())
        if (FunctionTypePointer const externalType = make_shared<FunctionType>(*constructor, false)->interfaceFunctionType())
        {
            Json::Value method;
            method["type"] = "constructor";
            addMutability(method, externalType->stateMutability());
            method["inputs"] = formatTypeList(externalType->parameterNames(), externalType->parameterTypes(), isLibrary);
            abi.append(std::move(method));
        }

    if (FunctionDefinition const* fallback = _contractDef.fallbackFunction())
    {
        // A fallback entry carries neither a name nor parameter lists.
        Json::Value method;
        method["type"] = "fallback";
        addMutability(method, interfaceOf(*fallback)->stateMutability());
        abi.append(std::move(method));
    }

    for (EventDefinition const* event : _contractDef.interfaceEvents())
    {
        Json::Value entry;
        entry["type"] = "event";
        entry["name"] = event->name();
        entry["anonymous"] = event->isAnonymous();
        Json::Value inputs(Json::arrayValue);
        for (ASTPointer<VariableDeclaration> const& parameter : event->parameters())
        {
            // Both this conversion and `formatType` get false even inside a library, so event
            // parameters never carry the " storage" mark.
            TypePointer const type = parameter->annotation().type->interfaceType(false);
            internalAssert(type, "");
            Json::Value input = formatType(parameter->name(), *type, false);
            input["indexed"] = parameter->isIndexed();
            inputs.append(std::move(input));
        }
        entry["inputs"] = std::move(inputs);
        abi.append(std::move(entry));
    }
    return abi;
}

Json::Value ABI::formatTypeList(vector<string> const& _names, vector<TypePointer> const& _types, bool _forLibrary)
{
    // The loop indexes both vectors with one counter, so a shorter type list would be read past
    // its end. Unnamed parameters must therefore still occupy a place, with an empty name.
    internalAssert(_names.size() == _types.size(), "Names and types vector size does not match");
    Json::Value params(Json::arrayValue);
    for (size_t i = 0; i < _names.size(); ++i)
    {
        internalAssert(_types[i], "");
        params.append(formatType(_names[i], *_types[i], _forLibrary));
    }
    return params;
}

Json::Value ABI::formatType(string const& _name, Type const& _type, bool _forLibrary)
{
    Json::Value result;
    result["name"] = _name;
    // A non-empty suffix also sends the type into the first branch below. A storage array or
    // struct of a library is thus written by its canonical name and never broken down into
    // elements or components.
    string const suffix = (_forLibrary && _type.dataStoredIn(DataLocation::Storage)) ? " storage" : "";
    if (_type.isValueType() || !suffix.empty())
        result["type"] = _type.canonicalName() + suffix;
    else if (auto const* array = dynamic_cast<ArrayType const*>(&_type))
    {
        if (array->isByteArray())
            result["type"] = _type.canonicalName();
        else
        {
            // Dimensions are appended from the inside out. For a dynamic array of `uint256[2]`,
            // the recursive call returns "uint256[2]" and this level adds "[]", giving
            // "uint256[2][]".
            string const dimension = array->isDynamicallySized() ? "[]" : "[" + array->length().str() + "]";
            internalAssert(array->baseType(), "");
            Json::Value element = formatType("", *array->baseType(), _forLibrary);
            result["type"] = element["type"].asString() + dimension;
            // For an array of structs the element is "tuple", so the result is "tuple[]" and the
            // member list has to move up to this level, or the struct's layout would be lost.
            if (element.isMember("components"))
                result["components"] = std::move(element["components"]);
        }
    }
    else if (auto const* structType = dynamic_cast<StructType const*>(&_type))
    {
        result["type"] = "tuple";
        Json::Value components(Json::arrayValue);
        for (MemberList::Member const& member : structType->members(nullptr))
        {
            internalAssert(member.type, "");
            // Members are stored with their declared types, so each needs its own conversion
            // before the recursion; nested structs become nested tuples.
            TypePointer const interfaceType = member.type->interfaceType(_forLibrary);
            internalAssert(interfaceType, "");
            components.append(formatType(member.name, *interfaceType, _forLibrary));
        }
        result["components"] = std::move(components);
    }
    else
        internalAssert(false, "Invalid type.");
    return result;
}
