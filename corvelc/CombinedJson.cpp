/*
 * Builds the combined JSON document from a finished compilation. The per-contract part is driven
 * by a table that pairs an item name with the function producing its value, and the source list
 * and syntax trees are added afterwards, as they belong to the run and not to a contract.
 * Everything is gathered in one Json::Value, which is printed at the end.
 */
#include <corvelc/CombinedJson.h>

#include <libcorvel/interface/Version.h>
#include <libcorvel/outputs/ASTJsonConverter.h>

#include <liborvixasm/Instruction.h>

#include <libcore/JSON.h>

#include <array>

using namespace std;

namespace dev::corvel
{

namespace
{

// A row of the table: the key in the contract's entry, which is also the item name to ask for, and
// the function that computes its value.
struct ContractItem
{
    char const* name;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need comes
    // in as arguments.
    Json::Value (*value)(CompilerStack const&, string const& _contract, map<string, string> const& _sources);
};

// A contract without a mapping gives an empty string, so the key is present whenever it was asked
// for.
Json::Value sourceMap(string const* _mapping)
{
    return Json::Value(_mapping ? *_mapping : string());
}

/// Documents that tools read as text are strings holding compact JSON; "asm" and "hashes" are nested values.
array<ContractItem, 12> const c_contractItems{{
    {"abi",
     [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(jsonCompactPrint(_c.contractABI(_n))); }},
    {"metadata", [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(_c.metadata(_n)); }},
    {"bin", [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(_c.object(_n).toHex()); }},
    {"bin-runtime",
     [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(_c.runtimeObject(_n).toHex()); }},
    {"clone-bin", [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(_c.cloneObject(_n).toHex()); }},
    {"opcodes",
     [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(disassemble(_c.object(_n).bytecode)); }},
    {"asm", [](CompilerStack const& _c, string const& _n, map<string, string> const& _s) { return _c.assemblyJSON(_n, _s); }},
    {"srcmap", [](CompilerStack const& _c, string const& _n, auto const&) { return sourceMap(_c.sourceMapping(_n)); }},
    {"srcmap-runtime",
     [](CompilerStack const& _c, string const& _n, auto const&) { return sourceMap(_c.runtimeSourceMapping(_n)); }},
    {"hashes", [](CompilerStack const& _c, string const& _n, auto const&) { return _c.methodIdentifiers(_n); }},
    {"devdoc",
     [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(jsonCompactPrint(_c.lumadocDev(_n))); }},
    {"userdoc",
     [](CompilerStack const& _c, string const& _n, auto const&) { return Json::Value(jsonCompactPrint(_c.lumadocUser(_n))); }},
}};

} // namespace

string combinedJson(CompilerStack const& _compiler, map<string, string> const& _sources, set<string> const& _items, bool _pretty)
{
    Json::Value output(Json::objectValue);
    output["version"] = VersionString;
    vector<string> const contracts = _compiler.contractNames();
    // Without contracts the "contracts" key is left out altogether.
    if (!contracts.empty())
    {
        output["contracts"] = Json::Value(Json::objectValue);
        for (string const& contract : contracts)
        {
            // The entry is made before any item is looked at, so a contract appears as an empty
            // object when no contract item was requested.
            Json::Value& entry = output["contracts"][contract] = Json::Value(Json::objectValue);
            // Walking the table and not the request means that names without a row, such as "ast",
            // add nothing here.
            for (ContractItem const& item : c_contractItems)
                if (_items.count(item.name))
                    entry[item.name] = item.value(_compiler, contract, _sources);
        }
    }
    bool const ast = _items.count("ast") > 0;
    if (ast || _items.count("srcmap") || _items.count("srcmap-runtime"))
    {
        output["sourceList"] = Json::Value(Json::arrayValue);
        for (string const& name : _compiler.sourceNames())
            output["sourceList"].append(name);
    }
    if (ast)
    {
        output["sources"] = Json::Value(Json::objectValue);
        // "compact-format" only changes the form of the trees; without "ast" it has no effect.
        bool const legacy = !_items.count("compact-format");
        // One converter for all sources: each would copy the list of every source.
        ASTJsonConverter converter(legacy, _compiler.sourceIndices());
        for (auto const& source : _sources)
            output["sources"][source.first]["AST"] = converter.toJson(_compiler.ast(source.first));
    }
    return _pretty ? jsonPrettyPrint(output) : jsonCompactPrint(output);
}

} // namespace dev::corvel
