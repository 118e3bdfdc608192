/*
 * Turns the documentation tags stored in the annotations of a contract and its functions into two
 * JSON objects, one for users and one for developers. Both builders walk the interface functions,
 * skip those without a definition and read single-text tags through extractDoc. They only read the
 * annotations, so the tags have to be stored before either is called.
 */
#include <libcorvel/outputs/Lumadoc.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace
{

/// The definition behind an interface function, or null for the accessor of a public state variable.
FunctionDefinition const* definitionOf(FunctionType const& _function)
{
    // Asked first, because declaration() is read only for types that have one; a declaration of
    // another kind makes the cast below give null.
    if (!_function.hasDeclaration())
        return nullptr;
    return dynamic_cast<FunctionDefinition const*>(&_function.declaration());
}

} // namespace

Json::Value Lumadoc::userDocumentation(ContractDefinition const& _contractDef)
{
    Json::Value methods(Json::objectValue);
    for (auto const& [selector, functionType] : _contractDef.interfaceFunctions())
        if (FunctionDefinition const* function = definitionOf(*functionType))
        {
            string const notice = extractDoc(function->annotation().documentationTags, "notice");
            if (!notice.empty())
            {
                Json::Value user(Json::objectValue);
                user["notice"] = notice;
                // Keyed by signature rather than name, so overloads such as f(uint256) and
                // f(address) keep separate entries.
                methods[functionType->externalSignature()] = std::move(user);
            }
        }
    Json::Value doc(Json::objectValue);
    doc["methods"] = std::move(methods);
    return doc;
}

Json::Value Lumadoc::devDocumentation(ContractDefinition const& _contractDef)
{
    Json::Value doc(Json::objectValue);
    auto const& contractTags = _contractDef.annotation().documentationTags;
    for (char const* key : {"author", "title"})
    {
        string const text = extractDoc(contractTags, key);
        if (!text.empty())
            doc[key] = text;
    }

    Json::Value methods(Json::objectValue);
    for (auto const& [selector, functionType] : _contractDef.interfaceFunctions())
        if (FunctionDefinition const* function = definitionOf(*functionType))
        {
            auto const& tags = function->annotation().documentationTags;
            Json::Value method(Json::objectValue);
            // Each pair is a JSON key and the tag it is read from; only "dev" is renamed, to
            // "details".
            for (auto const& [key, tag] : {pair{"details", "dev"}, pair{"author", "author"}, pair{"return", "return"}})
            {
                string const text = extractDoc(tags, tag);
                if (!text.empty())
                    method[key] = text;
            }
            Json::Value params(Json::objectValue);
            // Parameters need their names, so they bypass extractDoc; a name tagged twice keeps
            // the later text.
            auto const [first, last] = tags.equal_range("param");
            for (auto it = first; it != last; ++it)
                params[it->second.paramName] = it->second.content;
            if (!params.empty())
                method["params"] = std::move(params);
            // A function with only a notice has nothing to show here and gets no entry.
            if (!method.empty())
                methods[functionType->externalSignature()] = std::move(method);
        }
    doc["methods"] = std::move(methods);
    return doc;
}

string Lumadoc::extractDoc(multimap<string, DocTag> const& _tags, string const& _name)
{
    string text;
    // An absent tag gives an empty range and so an empty text; two tags holding "Adds." and
    // "Fast." give "Adds.Fast.".
    auto const [first, last] = _tags.equal_range(_name);
    for (auto it = first; it != last; ++it)
        text += it->second.content;
    return text;
}
