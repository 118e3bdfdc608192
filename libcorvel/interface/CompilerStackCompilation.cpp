#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/interface/Version.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/codegen/Compiler.h>

#include <libsource/Scanner.h>

#include <liborvixasm/Exceptions.h>

#include <libcore/Assertions.h>
#include <libcore/HivelHash.h>
#include <libcore/JSON.h>
#include <libcore/Keccak256.h>

#include <json/json.h>

#include <algorithm>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace
{

bool onlySafeExperimentalFeaturesActivated(set<ExperimentalFeature> const& _features)
{
    return all_of(_features.begin(), _features.end(),
                  [](ExperimentalFeature _feature) { return ExperimentalFeatureOnlyAnalysis.count(_feature) > 0; });
}

/// The tail that ends the runtime code: a CBOR map {"hvlr0": hash} (with "experimental": true when a feature that
/// changes the code is on), followed by the map's length as two big-endian bytes.
bytes metadataTail(h256 const& _metadataHash, bool _experimental)
{
    bytes tail{_experimental ? uint8_t(0xa2) : uint8_t(0xa1), 0x65, 'h', 'v', 'l', 'r', '0', 0x58, 0x20};
    tail += _metadataHash.asBytes();
    if (_experimental)
    {
        tail.push_back(0x6c);
        for (char c : string("experimental"))
            tail.push_back(uint8_t(c));
        tail.push_back(0xf5);
    }
    if (tail.size() > 0xffff)
        CORVEL_THROW(InternalCompilerError() << errinfo_comment("Metadata too large"));
    size_t const length = tail.size();
    tail.push_back(uint8_t(length >> 8));
    tail.push_back(uint8_t(length & 0xff));
    return tail;
}

/// Assembling turns the assembler's own failures into internal errors that say which code failed.
template<class Assemble>
zol::LinkerObject assembled(Assemble const& _assemble, string const& _part)
{
    try
    {
        return _assemble();
    }
    catch (zol::OptimizerException const&)
    {
        CORVEL_THROW(InternalCompilerError() << errinfo_comment("Assembly optimizer exception for " + _part));
    }
    catch (zol::AssemblyException const&)
    {
        CORVEL_THROW(InternalCompilerError() << errinfo_comment("Assembly exception for " + _part));
    }
}

} // namespace

void CompilerStack::generateCode()
{
    m_compiledContracts.clear();
    m_lastMetadataSources = {};
    m_metadataSharedSettings.clear();
    set<ContractDefinition const*> inProgress;
    for (Source const* source : m_sourceOrder)
        for (ASTPointer<ASTNode> const& node : source->ast->nodes())
            if (auto const* contract = dynamic_cast<ContractDefinition const*>(node.get()))
                if (isRequestedContract(*contract))
                    compileContract(*contract, m_compiledContracts, inProgress);
    link();
}

bool CompilerStack::isRequestedContract(ContractDefinition const& _contract) const
{
    return m_requestedContractNames.empty() || m_requestedContractNames.count(_contract.fullyQualifiedName()) ||
           m_requestedContractNames.count(_contract.name());
}

void CompilerStack::compileContract(ContractDefinition const& _contract, CompiledContracts& _compiled,
                                    set<ContractDefinition const*>& _inProgress)
{
    // A contract met again while it is being compiled is left to the creation that needs it, which reports the
    // cycle.
    if (_compiled.count(&_contract) || _inProgress.count(&_contract) || !_contract.annotation().abstractFunctions.empty() ||
        !_contract.constructorIsPublic())
        return;
    _inProgress.insert(&_contract);

    for (ContractDefinition const* dependency : _contract.annotation().contractDependencies)
        compileContract(*dependency, _compiled, _inProgress);

    // Code borrowed from a base can create contracts that are no dependency of this one: they are compiled when
    // the code generator meets their creation.
    auto const compileOnDemand = [&](ContractDefinition const& _created) -> zol::Assembly const&
    {
        if (_inProgress.count(&_created))
            CORVEL_THROW(CompilerError() << errinfo_comment("Circular reference for contract creation (cannot create "
                                                            "instance of derived or same contract)."));
        compileContract(_created, _compiled, _inProgress);
        auto const entry = _compiled.find(&_created);
        if (entry == _compiled.end())
            CORVEL_THROW(CompilerError() << errinfo_comment("Trying to create an instance of an abstract contract."));
        return *entry->second;
    };

    auto compiler = make_shared<Compiler>(m_orvixVersion, m_optimise, m_optimiseRuns);
    compiler->setContractCompilationCallback(compileOnDemand);
    Contract& record = m_contracts.at(_contract.fullyQualifiedName());
    string metadata = createMetadata(record);
    bool const experimental = !onlySafeExperimentalFeaturesActivated(_contract.sourceUnit().annotation().enabledFeatures);
    compiler->compileContract(_contract, _compiled, metadataTail(hivelHash(metadata), experimental));
    record.compiler = compiler;
    record.object = assembled([&] { return compiler->assembledObject(); }, "bytecode");
    record.runtimeObject = assembled([&] { return compiler->runtimeObject(); }, "deployed bytecode");
    record.metadata = std::move(metadata);
    _compiled[&_contract] = &compiler->assembly();
    _inProgress.erase(&_contract);

    record.cloneObject.reset();
    record.sourceMapping.reset();
    record.runtimeSourceMapping.reset();
}

void CompilerStack::link()
{
    for (auto& [name, contract] : m_contracts)
    {
        contract.object.link(m_libraries);
        contract.runtimeObject.link(m_libraries);
    }
}

zol::LinkerObject CompilerStack::compileClone(Contract const& _contract) const
{
    if (_contract.contract->isLibrary())
        return {};
    // The contracts the clone's constructor may create were all compiled with the contract itself.
    // A clone the assembler cannot build is left empty: nothing else depends on it.
    try
    {
        Compiler cloneCompiler(m_orvixVersion, m_optimise, m_optimiseRuns);
        cloneCompiler.compileClone(*_contract.contract, m_compiledContracts);
        zol::LinkerObject object = cloneCompiler.assembledObject();
        object.link(m_libraries);
        return object;
    }
    catch (zol::AssemblyException const&)
    {
        return {};
    }
}

string CompilerStack::createMetadata(Contract const& _contract) const
{
    Json::Value meta(Json::objectValue);
    meta["language"] = "Corvel";
    meta["compiler"]["version"] = VersionStringStrict;

    SourceUnit const& unit = _contract.contract->sourceUnit();
    if (m_lastMetadataSources.first != &unit)
    {
        set<string> referencedSources{unit.annotation().path};
        for (SourceUnit const* imported : unit.referencedSourceUnits(true))
            referencedSources.insert(imported->annotation().path);
        m_lastMetadataSources = {&unit, std::move(referencedSources)};
    }
    set<string> const& referencedSources = m_lastMetadataSources.second;

    // The sources are the part of the metadata that grows with the sources a contract depends on, so their members
    // are written once for all contracts and joined here. Both sets are ordered by name, as the printer orders the
    // members of an object.
    string sources = "{";
    for (string const& name : referencedSources)
    {
        auto const found = m_sources.find(name);
        if (found == m_sources.end())
            continue;
        auto entry = m_metadataSourceEntries.find(name);
        if (entry == m_metadataSourceEntries.end())
        {
            internalAssert(found->second.scanner, "Scanner not available");
            string const& text = found->second.scanner->source();
            Json::Value value(Json::objectValue);
            value["keccak256"] = "0x" + toHex(keccak256(text).asBytes());
            if (m_metadataLiteralSources)
                value["content"] = text;
            else
                value["urls"].append("hvlr://" + toHex(hivelHash(text).asBytes()));
            entry =
                m_metadataSourceEntries.emplace(name, jsonCompactPrint(Json::Value(name)) + ":" + jsonCompactPrint(value)).first;
        }
        if (sources.size() > 1)
            sources += ',';
        sources += entry->second;
    }
    sources += '}';

    if (m_metadataSharedSettings.empty())
    {
        Json::Value settings(Json::objectValue);
        settings["optimizer"]["enabled"] = m_optimise;
        settings["optimizer"]["runs"] = m_optimiseRuns;
        settings["orvixVersion"] = m_orvixVersion.name();

        set<string> remappings;
        for (Remapping const& remapping : m_remappings)
            remappings.insert(remapping.context + ":" + remapping.prefix + "=" + remapping.target);
        settings["remappings"] = Json::arrayValue;
        for (string const& remapping : remappings)
            settings["remappings"].append(remapping);

        settings["libraries"] = Json::objectValue;
        for (auto const& [library, identity] : m_libraries)
            settings["libraries"][library] = "0x" + toHex(identity.asBytes());
        m_metadataSharedSettings = jsonCompactPrint(settings).substr(1);
    }
    Json::Value compilationTarget(Json::objectValue);
    compilationTarget[unit.annotation().path] = _contract.contract->annotation().canonicalName;

    meta["output"]["abi"] = contractABI(_contract);
    meta["output"]["userdoc"] = lumadocUser(_contract);
    meta["output"]["devdoc"] = lumadocDev(_contract);

    // "settings", "sources" and "version" are the last members by name, after "output", and "compilationTarget" is
    // the first of the settings.
    string text = jsonCompactPrint(meta);
    internalAssert(!text.empty() && text.back() == '}' && meta.getMemberNames().back() == "output",
                   "Metadata members out of order.");
    text.pop_back();
    text += ",\"settings\":{\"compilationTarget\":" + jsonCompactPrint(compilationTarget) + "," + m_metadataSharedSettings +
            ",\"sources\":" + sources + ",\"version\":1}";
    // The text is kept for each contract: without the room its appends left over.
    text.shrink_to_fit();
    return text;
}
