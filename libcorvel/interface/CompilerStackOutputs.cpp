/*
 * Answers questions about contracts the stack has already analysed or compiled: code objects,
 * assembly, source maps, documents, gas estimates and positions. A contract name is resolved by
 * contract(), which throws when no record fits, and the answer is then read from that record. The
 * getters for code give an empty result when the record has no compiler, while others check
 * m_stackState first and throw. Clones, source maps and the JSON documents are built on first
 * request and stored in the record, so the references and pointers returned point into the stack
 * and last only as long as the stored value.
 */
#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/ast/Types.h>
#include <libcorvel/codegen/Compiler.h>
#include <libcorvel/outputs/ABI.h>
#include <libcorvel/outputs/GasEstimates.h>
#include <libcorvel/outputs/Lumadoc.h>
#include <libcorvel/outputs/SourceMaps.h>

#include <libsource/Scanner.h>

#include <libcore/Assertions.h>

#include <json/json.h>

#include <algorithm>
#include <optional>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace
{

// Getters that return a reference need an object that outlives the call, so they share this one
// for a contract without code.
zol::LinkerObject const c_emptyObject;

/// The index of the first Tag item of each tag. The path meter sends a jump to the last place of a tag placed twice;
/// the assembler refuses such code ("Duplicate tag position"), so the two never disagree on code that can run.
using TagIndices = map<u256, size_t>;

TagIndices firstTagIndices(zol::AssemblyItems const& _items)
{
    TagIndices indices;
    // emplace leaves an existing key alone, so a tag met at items 3 and 9 keeps index 3. Assigning
    // through operator[] would keep 9.
    for (size_t i = 0; i < _items.size(); ++i)
        if (_items[i].type() == zol::Tag)
            indices.emplace(_items[i].data(), i);
    return indices;
}

/// The index of the function's entry tag among the items indexed in @a _indices; 0 when there is none.
size_t entryIndex(Compiler const& _compiler, FunctionDefinition const& _function, TagIndices const& _indices)
{
    // The label is looked up by its tag number. An undefined item means the compiler has no label
    // for the function, and a label missing from the items gives the same answer, so callers must
    // read 0 as "no entry".
    zol::AssemblyItem const tag = _compiler.functionEntryLabel(_function);
    if (tag.type() == zol::UndefinedItem)
        return 0;
    auto const found = _indices.find(tag.data());
    return found == _indices.end() ? 0 : found->second;
}

/// The text between the first and the second ":" of a record key, or up to its end.
string secondPiece(string const& _key)
{
    size_t const first = _key.find(':');
    if (first == string::npos)
        return {};
    // For "a.cv:C" the first colon is at 4 and there is no second, so the piece is "C". With a
    // second colon at 8 the length would be 8 - 4 - 1 = 3.
    size_t const second = _key.find(':', first + 1);
    return _key.substr(first + 1, second == string::npos ? string::npos : second - first - 1);
}

/// A cached document of a record, computed on first request.
Json::Value const& cached(unique_ptr<Json::Value const>& _cache, ContractDefinition const* _contract,
                          Json::Value (*_generate)(ContractDefinition const&))
{
    // The generator dereferences the definition, so a null one has to stop here. The returned
    // reference stays good until the record's pointer is replaced.
    internalAssert(_contract, "");
    if (!_cache)
        _cache = make_unique<Json::Value const>(_generate(*_contract));
    return *_cache;
}

/// A cached source map of a record, computed on first request; null without items.
string const* cachedSourceMapping(optional<string>& _cache, zol::AssemblyItems const* _items, CompilerStack const& _compiler)
{
    if (!_items)
        return nullptr;
    // The pointer returned below aims into the optional. compileContract resets that optional when
    // it compiles the contract anew, so a caller must not keep the pointer across a compilation.
    if (!_cache)
        _cache = computeSourceMapping(*_items, _compiler.sourceIndices());
    return &*_cache;
}

} // namespace

tuple<int, int, int, int> CompilerStack::positionFromSourceLocation(SourceLocation const& _location) const
{
    // The name is dereferenced to find the scanner, so a location without a source cannot be
    // answered.
    internalAssert(_location.sourceName, "Source location without a source.");
    Scanner const& sourceScanner = scanner(*_location.sourceName);
    auto const [startLine, startColumn] = sourceScanner.translatePositionToLineColumn(_location.start);
    auto const [endLine, endColumn] = sourceScanner.translatePositionToLineColumn(_location.end);
    return {startLine + 1, startColumn + 1, endLine + 1, endColumn + 1};
}

vector<string> CompilerStack::contractNames() const
{
    // The comparison relies on the order of the state values: the states from AnalysisSuccessful
    // onwards pass, so names can be listed before any code exists.
    if (m_stackState < AnalysisSuccessful)
        CORVEL_THROW(CompilerError() << errinfo_comment("Parsing was not successful."));
    vector<string> names;
    for (auto const& entry : m_contracts)
        names.push_back(entry.first);
    return names;
}

string CompilerStack::lastContractName() const
{
    if (m_contracts.empty())
        CORVEL_THROW(CompilerError() << errinfo_comment("No compiled contracts found."));
    // Each contract found overwrites the name, so the result is the last contract in the last
    // source that has one, in the order of m_sources. Sources without an AST are passed over.
    string name;
    for (auto const& [sourceName, source] : m_sources)
        if (source.ast)
            for (ASTPointer<ASTNode> const& node : source.ast->nodes())
                if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
                    name = contract->fullyQualifiedName();
    return name;
}

string CompilerStack::filesystemFriendlyName(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    internalAssert(record.contract, "");
    // A name carried by a single contract is short and unambiguous as it is. at() throws if the
    // name was never counted.
    if (m_contractsByName.at(record.contract->name()) < 2)
        return record.contract->name();
    // Contracts sharing a name need the source part to keep their files apart: "lib/a.cv:C"
    // becomes "lib_a_cv_C".
    string friendly = _contractName;
    replace_if(
        friendly.begin(), friendly.end(), [](char _c) { return _c == '/' || _c == ':' || _c == '.'; }, '_');
    return friendly;
}

ContractDefinition const& CompilerStack::contractDefinition(string const& _contractName) const
{
    // Asks for finished compilation, not just analysis. methodIdentifiers and gasEstimates call
    // this and so take on the same condition.
    if (m_stackState != CompilationSuccessful)
        CORVEL_THROW(CompilerError() << errinfo_comment("Compilation was not successful."));
    Contract const& record = contract(_contractName);
    internalAssert(record.contract, "");
    return *record.contract;
}

zol::LinkerObject const& CompilerStack::object(string const& _contractName) const
{
    // An unknown name throws in contract(), whereas a known contract that got no code, such as an
    // abstract one or one that was not requested, yields the empty object.
    Contract const& record = contract(_contractName);
    return record.compiler ? record.object : c_emptyObject;
}

zol::LinkerObject const& CompilerStack::runtimeObject(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    return record.compiler ? record.runtimeObject : c_emptyObject;
}

zol::LinkerObject const& CompilerStack::cloneObject(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    if (!record.compiler)
        return c_emptyObject;
    // Only few callers want the clone, and building it costs about as much as the contract: it is built on the
    // first request.
    if (!record.cloneObject)
        record.cloneObject = compileClone(record);
    // A library, or a clone the assembler refused, is stored as an empty object too. The optional
    // is then set, so the build is not tried again.
    return *record.cloneObject;
}

zol::AssemblyItems const* CompilerStack::assemblyItems(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    return record.compiler ? &record.compiler->assemblyItems() : nullptr;
}

zol::AssemblyItems const* CompilerStack::runtimeAssemblyItems(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    return record.compiler ? &record.compiler->runtimeAssemblyItems() : nullptr;
}

string CompilerStack::assemblyString(string const& _contractName, zol::StringMap const& _sourceCodes) const
{
    Contract const& record = contract(_contractName);
    return record.compiler ? record.compiler->assemblyString(_sourceCodes) : string();
}

Json::Value CompilerStack::assemblyJSON(string const& _contractName, zol::StringMap const& _sourceCodes) const
{
    Contract const& record = contract(_contractName);
    return record.compiler ? record.compiler->assemblyJSON(_sourceCodes) : Json::Value();
}

size_t CompilerStack::functionEntryPoint(string const& _contractName, FunctionDefinition const& _function) const
{
    Contract const& record = contract(_contractName);
    if (!record.compiler)
        return 0;
    // Indexes the tags for this single question. gasEstimates builds the index once and shares it
    // among its lookups instead.
    return entryIndex(*record.compiler, _function, firstTagIndices(record.compiler->runtimeAssemblyItems()));
}

Json::Value const& CompilerStack::contractABI(string const& _contractName) const
{
    return contractABI(contract(_contractName));
}

Json::Value const& CompilerStack::lumadocUser(string const& _contractName) const
{
    return lumadocUser(contract(_contractName));
}

Json::Value const& CompilerStack::lumadocDev(string const& _contractName) const
{
    return lumadocDev(contract(_contractName));
}

Json::Value const& CompilerStack::contractABI(Contract const& _contract) const
{
    // createMetadata calls this while code is still being generated, so the check can ask for
    // analysis only. Demanding CompilationSuccessful here would make that call throw.
    if (m_stackState < AnalysisSuccessful)
        CORVEL_THROW(CompilerError() << errinfo_comment("Parsing was not successful."));
    return cached(_contract.abi, _contract.contract, &ABI::generate);
}

Json::Value const& CompilerStack::lumadocUser(Contract const& _contract) const
{
    if (m_stackState < AnalysisSuccessful)
        CORVEL_THROW(CompilerError() << errinfo_comment("Parsing was not successful."));
    return cached(_contract.userDocumentation, _contract.contract, &Lumadoc::userDocumentation);
}

Json::Value const& CompilerStack::lumadocDev(Contract const& _contract) const
{
    if (m_stackState < AnalysisSuccessful)
        CORVEL_THROW(CompilerError() << errinfo_comment("Parsing was not successful."));
    return cached(_contract.devDocumentation, _contract.contract, &Lumadoc::devDocumentation);
}

Json::Value CompilerStack::methodIdentifiers(string const& _contractName) const
{
    Json::Value identifiers(Json::objectValue);
    // Maps the external signature to the selector in hex. It needs the definition only, so it also
    // works for a contract that has no code.
    for (auto const& [selector, function] : contractDefinition(_contractName).interfaceFunctions())
        identifiers[function->externalSignature()] = selector.hex();
    return identifiers;
}

string const& CompilerStack::metadata(string const& _contractName) const
{
    if (m_stackState != CompilationSuccessful)
        CORVEL_THROW(CompilerError() << errinfo_comment("Compilation was not successful."));
    return contract(_contractName).metadata;
}

string const* CompilerStack::sourceMapping(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    return cachedSourceMapping(record.sourceMapping, record.compiler ? &record.compiler->assemblyItems() : nullptr, *this);
}

string const* CompilerStack::runtimeSourceMapping(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    return cachedSourceMapping(record.runtimeSourceMapping, record.compiler ? &record.compiler->runtimeAssemblyItems() : nullptr,
                               *this);
}

Json::Value CompilerStack::gasEstimates(string const& _contractName) const
{
    Contract const& record = contract(_contractName);
    // Returns a null value before contractDefinition() is reached, so a contract without code
    // gives no estimate rather than an exception about the state.
    if (!record.compiler)
        return Json::Value();
    // The creation items were assembled with the contract, so the size of the runtime code that they copy is known
    // to the estimation. Every internal function asks for its entry: the tags are indexed once.
    zol::AssemblyItems const& runtimeItems = record.compiler->runtimeAssemblyItems();
    TagIndices const tagIndices = firstTagIndices(runtimeItems);
    return GasEstimates::generate(
        &record.compiler->assemblyItems(), &runtimeItems, record.runtimeObject.bytecode.size(), contractDefinition(_contractName),
        [&](FunctionDefinition const& _function) { return entryIndex(*record.compiler, _function, tagIndices); }, m_orvixVersion);
}

CompilerStack::Contract const& CompilerStack::contract(string const& _contractName) const
{
    if (m_contracts.empty())
        CORVEL_THROW(CompilerError() << errinfo_comment("No compiled contracts found."));
    // The full key wins over the short form. A name without a colon is then compared with the
    // second piece of the keys, and the first match in the order of m_contracts is taken, so a
    // short name shared by two sources finds just one of them.
    auto const exact = m_contracts.find(_contractName);
    if (exact != m_contracts.end())
        return exact->second;
    if (_contractName.find(':') == string::npos)
        for (auto const& [key, record] : m_contracts)
            if (secondPiece(key) == _contractName)
                return record;
    CORVEL_THROW(CompilerError() << errinfo_comment("Contract \"" + _contractName + "\" not found."));
}
