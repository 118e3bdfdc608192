#pragma once

#include <libcorvel/interface/ReadCallback.h>

#include <libsource/Error.h>
#include <libsource/ErrorReporter.h>

#include <liborvixasm/Assembly.h>
#include <liborvixasm/LinkerObject.h>
#include <liborvixasm/OrvixVersion.h>

#include <libcore/FixedHash.h>
#include <libcore/SourceLocation.h>

#include <boost/noncopyable.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Json
{
class Value;
}

namespace dev::corvel
{

class ASTNode;
class Compiler;
class ContractDefinition;
class FunctionDefinition;
class DeclarationContainer;
class GlobalContext;
class Scanner;
class SourceUnit;

/// The compilation driver: one object holds every source text and setting of one compilation, takes the sources
/// through parsing and analysis, and keeps the diagnostics and the per-contract results. Every file it does not
/// hold is asked of the read callback.
///
/// Adding a source discards every result and resets the libraries, the revision and the optimiser settings, so
/// callers add all sources first and set those afterwards.
class CompilerStack : private boost::noncopyable
{
public:
    /// Ordered: "at least" and "or later" refer to this order.
    enum State
    {
        Empty,
        SourcesSet,
        ParsingSuccessful,
        AnalysisSuccessful,
        CompilationSuccessful
    };

    /// An import written in a file whose name starts with `context`, and whose path starts with `prefix`, has
    /// that prefix replaced by `target`.
    struct Remapping
    {
        std::string context;
        std::string prefix;
        std::string target;
    };

    explicit CompilerStack(ReadCallback::Callback _readFile = ReadCallback::Callback());
    ~CompilerStack();

    /// Replaces every remapping by those of the "[context:]prefix=target" texts; texts without "=" are dropped.
    void setRemappings(std::vector<std::string> const& _remappings);
    void setLibraries(std::map<std::string, h256> const& _libraries);
    /// Raises `InternalCompilerError` once parsing has succeeded.
    void setOrvixVersion(OrvixVersion _version);
    void setOptimiserSettings(bool _enabled, unsigned _runs = 200);
    /// The metadata then carries the source texts instead of their hashes' URLs.
    void useMetadataLiteralSources(bool _literalSources)
    {
        if (_literalSources != m_metadataLiteralSources)
            m_metadataSourceEntries.clear();
        m_metadataLiteralSources = _literalSources;
    }
    /// An empty set requests every contract.
    void setRequestedContractNames(std::set<std::string> const& _contractNames) { m_requestedContractNames = _contractNames; }

    /// Discards every result; keeps remappings, requested names, the literal-sources flag and the callbacks.
    void reset(bool _keepSources = false);
    /// Adds or replaces a source; true when the name was present. A library source is compiled only when another
    /// source imports it.
    bool addSource(std::string const& _name, std::string const& _content, bool _isLibrary = false);

    /// Parses every source and every file they import; true when only warnings were reported.
    bool parse();
    /// Runs every analysis pass over the parsed sources; true when none reported an error.
    bool analyze();
    bool parseAndAnalyze();
    /// Parses and analyses where that has not succeeded yet, then generates the code of the requested contracts.
    bool compile();

    ErrorList const& errors() const { return m_errorList; }
    State state() const { return m_stackState; }

    /// Every source name in sorted order, the imported files included.
    std::vector<std::string> sourceNames() const;
    /// The position of each name in `sourceNames`: source maps and syntax-tree locations name sources by it.
    std::map<std::string, unsigned> const& sourceIndices() const;
    /// Needs at least one source.
    Scanner const& scanner(std::string const& _sourceName) const;
    /// Needs a successful parse.
    SourceUnit const& ast(std::string const& _sourceName) const;
    /// (start line, start column, end line, end column), counted from 1.
    std::tuple<int, int, int, int> positionFromSourceLocation(SourceLocation const& _location) const;

    /// The accessors below take a fully qualified name ("source:Contract") or a plain contract name, which finds
    /// the first record in name order whose second ":" piece is that name. A contract that was not compiled
    /// (not requested, abstract, or with a non-public constructor) gives empty results.

    /// Every fully qualified contract name, sorted; needs a successful analysis.
    std::vector<std::string> contractNames() const;
    /// The last contract of the last source, in name order, that holds one.
    std::string lastContractName() const;
    /// The plain contract name, or, when another source has a contract of that name, the fully qualified name
    /// with "/", ":" and "." replaced by "_".
    std::string filesystemFriendlyName(std::string const& _contractName) const;
    /// Needs a successful compilation.
    ContractDefinition const& contractDefinition(std::string const& _contractName) const;

    zol::LinkerObject const& object(std::string const& _contractName) const;
    zol::LinkerObject const& runtimeObject(std::string const& _contractName) const;
    zol::LinkerObject const& cloneObject(std::string const& _contractName) const;
    /// Null without a compiled contract.
    zol::AssemblyItems const* assemblyItems(std::string const& _contractName) const;
    zol::AssemblyItems const* runtimeAssemblyItems(std::string const& _contractName) const;
    std::string assemblyString(std::string const& _contractName, zol::StringMap const& _sourceCodes) const;
    Json::Value assemblyJSON(std::string const& _contractName, zol::StringMap const& _sourceCodes) const;
    /// The index of the function's entry tag among the runtime items; 0 when there is none.
    size_t functionEntryPoint(std::string const& _contractName, FunctionDefinition const& _function) const;

    /// Computed on first request and kept; need a successful analysis.
    Json::Value const& contractABI(std::string const& _contractName) const;
    Json::Value const& lumadocUser(std::string const& _contractName) const;
    Json::Value const& lumadocDev(std::string const& _contractName) const;
    /// External signature to selector (8 hexadecimal digits); needs a successful compilation.
    Json::Value methodIdentifiers(std::string const& _contractName) const;
    /// The metadata text whose hash ends the runtime code; needs a successful compilation.
    std::string const& metadata(std::string const& _contractName) const;
    /// The compressed source map of the creation or the runtime items, computed on first request and kept; null
    /// without a compiled contract.
    std::string const* sourceMapping(std::string const& _contractName) const;
    std::string const* runtimeSourceMapping(std::string const& _contractName) const;
    /// Upper bounds of the gas that deploying the contract and running each of its functions use, for the
    /// revision set; JSON null without a compiled contract.
    Json::Value gasEstimates(std::string const& _contractName) const;

private:
    struct Source
    {
        /// The only holder of the text.
        std::shared_ptr<Scanner> scanner;
        std::shared_ptr<SourceUnit> ast;
        bool isLibrary = false;

        void reset()
        {
            scanner.reset();
            ast.reset();
        }
    };

    /// The results of one contract, under its fully qualified name. The caches are filled by read-only accessors.
    struct Contract
    {
        Contract();
        Contract(Contract&&) noexcept;
        ~Contract();

        ContractDefinition const* contract = nullptr;
        std::shared_ptr<Compiler> compiler;
        zol::LinkerObject object;
        zol::LinkerObject runtimeObject;
        /// Built and linked on first request.
        mutable std::optional<zol::LinkerObject> cloneObject;
        std::string metadata;
        mutable std::unique_ptr<Json::Value const> abi;
        mutable std::unique_ptr<Json::Value const> userDocumentation;
        mutable std::unique_ptr<Json::Value const> devDocumentation;
        mutable std::optional<std::string> sourceMapping;
        mutable std::optional<std::string> runtimeSourceMapping;
    };

    /// The files that the imports of `_ast` name and that are not sources yet, read through the callback, by name.
    /// Records each import's resolved path.
    std::map<std::string, std::string> loadMissingSources(SourceUnit const& _ast, std::string const& _sourcePath);
    /// `_path` with the remapping of the longest matching context and then the longest matching prefix applied.
    std::string applyRemapping(std::string const& _path, std::string const& _context) const;
    /// A path that starts with "." or ".." resolved against the directory of `_reference`; others unchanged.
    static std::string absolutePath(std::string const& _path, std::string const& _reference);
    static std::string sanitizePath(std::string const& _path);

    /// Orders the sources so that every imported source comes before its importer, and binds each import to its
    /// unit.
    void resolveImports();
    /// The passes of `analyze` from the syntax check on; false when one reported an error.
    bool runAnalysisPasses();

    /// The creation assembly of each contract compiled so far, owned by its record's compiler.
    using CompiledContracts = std::map<ContractDefinition const*, zol::Assembly const*>;

    /// Compiles the requested contracts into their records and links them.
    void generateCode();
    bool isRequestedContract(ContractDefinition const& _contract) const;
    /// Compiles the contract after the contracts it creates, unless it is compiled already or cannot be deployed.
    /// `_inProgress` holds the contracts whose compilation has begun and not ended: creating one of them is a cycle.
    void compileContract(ContractDefinition const& _contract, CompiledContracts& _compiled,
                         std::set<ContractDefinition const*>& _inProgress);
    /// Writes every known library identity into every object.
    void link();
    std::string createMetadata(Contract const& _contract) const;
    /// The linked clone of a compiled contract; empty for a library and when the assembler fails.
    zol::LinkerObject compileClone(Contract const& _contract) const;

    Contract const& contract(std::string const& _contractName) const;
    Json::Value const& contractABI(Contract const& _contract) const;
    Json::Value const& lumadocUser(Contract const& _contract) const;
    Json::Value const& lumadocDev(Contract const& _contract) const;

    Source const& source(std::string const& _sourceName) const;

    ReadCallback::Callback m_readFile;
    ReadCallback::Callback m_smtQuery;
    bool m_optimise = false;
    unsigned m_optimiseRuns = 200;
    OrvixVersion m_orvixVersion;
    std::set<std::string> m_requestedContractNames;
    std::map<std::string, h256> m_libraries;
    std::vector<Remapping> m_remappings;
    std::map<std::string, Source> m_sources;
    std::shared_ptr<GlobalContext> m_globalContext;
    std::map<ASTNode const*, std::shared_ptr<DeclarationContainer>> m_scopes;
    std::vector<Source const*> m_sourceOrder;
    std::map<std::string, Contract> m_contracts;
    /// How many records hold a contract of each plain name.
    std::map<std::string, size_t> m_contractsByName;
    /// The contracts of the last compilation, shared by the code generator and the clones.
    CompiledContracts m_compiledContracts;
    /// The names of the sources that the unit whose contract was compiled last depends on: the contracts of one
    /// unit share them, and finding them walks the unit.
    mutable std::pair<SourceUnit const*, std::set<std::string>> m_lastMetadataSources;
    /// Built once for the source maps of all contracts; sources are only ever added between two resets, so a
    /// count that still matches means the same sources.
    mutable std::map<std::string, unsigned> m_sourceIndices;
    /// The member of the metadata's "sources" object for each source, its name and its value as compact JSON, written
    /// once for the metadata of all contracts: the Keccak-256 and Hivel hashes of its text, or the text itself.
    mutable std::map<std::string, std::string> m_metadataSourceEntries;
    /// The members of the metadata's "settings" after "compilationTarget", as compact JSON without the opening brace:
    /// the same for every contract of a compilation, and as long as its lists of libraries and remappings.
    mutable std::string m_metadataSharedSettings;
    ErrorList m_errorList;
    ErrorReporter m_errorReporter;
    bool m_metadataLiteralSources = false;
    State m_stackState = Empty;
};

} // namespace dev::corvel
