/*
 * Turns a JSON compile request into a JSON answer. The string form of compile() parses the text
 * and hands it to the JSON form, which turns exceptions from compileInternal into an error
 * document. compileInternal resets the shared m_compilerStack and m_expectedDigests, loads the
 * sources, applies the settings, compiles, and then reads the selected outputs back from the
 * stack, an order the later steps depend on. A problem that makes the request unusable comes back
 * as a finished document that replaces the answer, while other problems are gathered in an
 * "errors" array beside the output.
 */
#include <libcorvel/interface/StandardCompiler.h>

#include <libcorvel/ast/AST.h>
#include <libcorvel/outputs/ASTJsonConverter.h>

#include <libsource/Scanner.h>
#include <libsource/SourceReferenceFormatter.h>

#include <liborvixasm/Instruction.h>

#include <libcore/JSON.h>
#include <libcore/Keccak256.h>

#include <boost/exception/diagnostic_information.hpp>

#include <algorithm>
#include <optional>
#include <string_view>

using namespace std;

namespace dev::corvel
{

namespace
{

Json::Value formatError(bool _warning, string const& _type, string const& _component, string const& _message,
                        string const& _formattedMessage = "", Json::Value const& _sourceLocation = Json::Value())
{
    // The text for display falls back to the plain message. The default location is a null value,
    // not an object, so the "sourceLocation" member is then left out altogether.
    Json::Value error(Json::objectValue);
    error["type"] = _type;
    error["component"] = _component;
    error["severity"] = _warning ? "warning" : "error";
    error["message"] = _message;
    error["formattedMessage"] = _formattedMessage.empty() ? _message : _formattedMessage;
    if (_sourceLocation.isObject())
        error["sourceLocation"] = _sourceLocation;
    return error;
}

Json::Value formatFatalError(string const& _type, string const& _message)
{
    // Builds a complete answer with a single error and neither "sources" nor "contracts", ready to
    // be returned in place of the normal output.
    Json::Value output(Json::objectValue);
    output["errors"] = Json::Value(Json::arrayValue);
    output["errors"].append(formatError(false, _type, "general", _message));
    return output;
}

Json::Value formatErrorWithException(Exception const& _exception, bool _warning, string const& _type, string const& _component,
                                     string const& _message,
                                     SourceReferenceFormatter::ScannerFromSourceNameFun const& _scannerFromSourceName)
{
    string const formatted = SourceReferenceFormatter::formatExceptionInformation(_exception, _type, _scannerFromSourceName);
    // Joins the caller's text and the exception's own comment: "Compiler error (x)" and "bad type"
    // give "Compiler error (x):bad type". With an empty _message the comment stands alone, and
    // without a comment _message is used unchanged.
    string message = _message;
    if (string const* description = _exception.comment())
        message = _message.empty() ? *description : _message + ":" + *description;

    // Stays null unless the exception carries a location that names a source, and formatError then
    // omits it. get_error_info gives a null pointer when nothing was attached.
    Json::Value sourceLocation;
    if (SourceLocation const* location = boost::get_error_info<errinfo_sourceLocation>(_exception))
        if (location->sourceName)
        {
            sourceLocation = Json::Value(Json::objectValue);
            sourceLocation["file"] = *location->sourceName;
            sourceLocation["start"] = location->start;
            sourceLocation["end"] = location->end;
        }
    return formatError(_warning, _type, _component, message, formatted, sourceLocation);
}

/// A digest text that is not hexadecimal, or does not decode to 32 bytes, matches nothing.
bool hashMatchesContent(string const& _hash, string const& _content)
{
    bytes const digest = fromHex(_hash, WhenError::ReturnEmpty);
    // The size is tested first, so an empty or short result from fromHex never reaches the h256
    // constructor.
    return digest.size() == h256::size && h256(digest) == keccak256(_content);
}

/// The empty set compiles every contract.
set<string> requestedContractNames(Json::Value const& _outputSelection)
{
    set<string> names;
    for (string const& sourceName : _outputSelection.getMemberNames())
        for (string const& contractName : _outputSelection[sourceName].getMemberNames())
        {
            // One wildcard or empty contract name anywhere ends the search, since the whole set
            // then has to be compiled. An empty name stands for source-level outputs such as the
            // AST, so asking for these widens the compilation too.
            if (contractName == "*" || contractName.empty())
                return set<string>();
            // {"a.cv": {"C": [...]}} gives "a.cv:C", while {"*": {"C": [...]}} gives plain "C".
            // CompilerStack::isRequestedContract accepts both forms.
            names.insert(sourceName == "*" ? contractName : sourceName + ":" + contractName);
        }
    // A null selection, or one whose sources list no contracts, arrives here with no names and so
    // compiles everything as well.
    return names;
}

bool isArtifactRequested(Json::Value const& _outputs, string const& _artifact)
{
    // Compares whole names, not prefixes: an entry "orvix" does not select "orvix.bytecode".
    for (Json::Value const& output : _outputs)
        if (output == "*" || output == _artifact)
            return true;
    return false;
}

/// "*" keys widen the selection, never narrow it; a source-level output (empty contract name) is selected only under
/// the contract key "".
bool isArtifactRequested(Json::Value const& _outputSelection, string const& _source, string const& _contract,
                         string const& _artifact)
{
    // Without a selection object nothing is output, although the contracts are still compiled.
    if (!_outputSelection.isObject())
        return false;
    // Tries the source's own key and then "*". A match under either is enough, so a specific key
    // without the artifact does not hide a wildcard that has it.
    for (string const& sourceKey : {_source, string("*")})
    {
        if (!_outputSelection.isMember(sourceKey) || !_outputSelection[sourceKey].isObject())
            continue;
        Json::Value const& contracts = _outputSelection[sourceKey];
        vector<string> contractKeys{_contract};
        // Source-level outputs skip the wildcard: with {"*": {"*": ["*"]}} the artifact "ast" is
        // not selected, but {"*": {"": ["ast"]}} selects it.
        if (!_contract.empty())
            contractKeys.emplace_back("*");
        for (string const& contractKey : contractKeys)
            if (contracts.isMember(contractKey) && contracts[contractKey].isArray() &&
                isArtifactRequested(contracts[contractKey], _artifact))
                return true;
    }
    return false;
}

bool isArtifactRequested(Json::Value const& _outputSelection, string const& _source, string const& _contract,
                         vector<string> const& _artifacts)
{
    for (string const& artifact : _artifacts)
        if (isArtifactRequested(_outputSelection, _source, _contract, artifact))
            return true;
    return false;
}

// The name of the whole object and the names of its parts. contractsOutput asks whether any of
// them is selected and then writes the complete object, so "orvix.bytecode.opcodes" alone also
// brings the others.
vector<string> const bytecodeOutputs{"orvix.bytecode", "orvix.bytecode.object", "orvix.bytecode.opcodes",
                                     "orvix.bytecode.sourceMap", "orvix.bytecode.linkReferences"};
vector<string> const deployedBytecodeOutputs{"orvix.deployedBytecode", "orvix.deployedBytecode.object",
                                             "orvix.deployedBytecode.opcodes", "orvix.deployedBytecode.sourceMap",
                                             "orvix.deployedBytecode.linkReferences"};

/// Splits at the last ":", which a source name may itself contain.
pair<string, string> splitAtLastColon(string const& _name)
{
    // "lib:a.cv:C" splits into "lib:a.cv" and "C". A name without a colon cannot be placed in the
    // nested output and is an internal error.
    size_t const colon = _name.rfind(':');
    if (colon == string::npos)
        CORVEL_THROW(InternalCompilerError() << errinfo_comment("Name without source part: " + _name));
    return {_name.substr(0, colon), _name.substr(colon + 1)};
}

Json::Value formatLinkReferences(map<size_t, string> const& _linkReferences)
{
    Json::Value references(Json::objectValue);
    for (auto const& [offset, fullName] : _linkReferences)
    {
        auto const [sourceName, libraryName] = splitAtLastColon(fullName);
        Json::Value entry(Json::objectValue);
        entry["start"] = Json::UInt(offset);
        // A library identity is an h256, so a reference covers 32 bytes.
        entry["length"] = 32;
        // Indexing creates the nested members as null on first use, and the null check turns a new
        // one into an array. A library "a.cv:L" referenced at 40 and 200 ends up with two entries
        // under ["a.cv"]["L"], in ascending order of offset.
        Json::Value& places = references[sourceName][libraryName];
        if (places.isNull())
            places = Json::Value(Json::arrayValue);
        places.append(std::move(entry));
    }
    return references;
}

Json::Value collectOrvixObject(zol::LinkerObject const& _object, string const* _sourceMap)
{
    Json::Value output(Json::objectValue);
    output["object"] = _object.toHex();
    output["opcodes"] = disassemble(_object.bytecode);
    // The source map getters return null for a contract without code, and the output then carries
    // an empty text instead of lacking the member.
    output["sourceMap"] = _sourceMap ? *_sourceMap : "";
    output["linkReferences"] = formatLinkReferences(_object.linkReferences);
    return output;
}

/// The texts the assembly printers quote from: inline "content" only, never a text read for an import.
zol::StringMap createSourceList(Json::Value const& _input)
{
    zol::StringMap sources;
    Json::Value const& jsonSources = _input["sources"];
    if (jsonSources.isObject())
        for (string const& sourceName : jsonSources.getMemberNames())
            sources[sourceName] = jsonSources[sourceName]["content"].asString();
    return sources;
}

// Kept as finished text, because it is returned where parsing or printing JSON has itself thrown.
string const fallbackParseError =
    R"({"errors":[{"type":"JSONError","component":"general","severity":"error","message":"Error parsing input JSON."}]})";
string const fallbackWriteError =
    R"({"errors":[{"type":"JSONError","component":"general","severity":"error","message":"Error writing output JSON."}]})";

} // namespace

// The callback captures this and reads m_readFile only when an import is asked for, so the member
// may be initialised after the stack is built. Copying or moving the object would leave the stack
// calling into the old one.
StandardCompiler::StandardCompiler(ReadCallback::Callback _readFile)
    : m_compilerStack([this](string const& _path) { return readImport(_path); })
    , m_readFile(std::move(_readFile))
{
}

ReadCallback::Result StandardCompiler::readImport(string const& _path) const
{
    // Calling an empty std::function throws, so a missing host callback is turned into an ordinary
    // failed read.
    if (!m_readFile)
        return {false, "File not supplied initially."};
    ReadCallback::Result result = m_readFile(_path);
    auto const digest = m_expectedDigests.find(_path);
    // The digest is checked only after a successful read, and only for paths the request gave one
    // for. This matters when addSources rejected a source: if it is then imported by name, the
    // host's text is held to the same digest.
    if (result.success && digest != m_expectedDigests.end() && !hashMatchesContent(digest->second, result.payload))
        return {false, "Mismatch between content and supplied hash for \"" + _path + "\""};
    return result;
}

Json::Value StandardCompiler::compileInternal(Json::Value const& _input)
{
    // The object serves several requests, so sources and digests of the previous one have to go
    // before anything else, including the early returns below.
    m_compilerStack.reset(false);
    m_expectedDigests.clear();

    // Looking up a member of a value that is neither an object nor null throws, so the type is
    // checked before the first lookup.
    if (!_input.isObject())
        return formatFatalError("JSONError", "Input is not a JSON object.");
    if (_input["language"] != "Corvel")
        return formatFatalError("JSONError", "Only \"Corvel\" is supported as a language.");

    Json::Value const& sources = _input["sources"];
    if (!sources.isNull() && !sources.isObject())
        return formatFatalError("JSONError", "\"sources\" is not a JSON object.");
    // A missing "sources" is null and passes the type check above. Both null and {} count as empty
    // here.
    if (sources.empty())
        return formatFatalError("JSONError", "No input sources specified.");

    // Collects problems that do not stop the request. A fatal document from the next two steps is
    // returned alone, without what was gathered so far.
    Json::Value errors(Json::arrayValue);
    if (optional<Json::Value> fatal = addSources(sources, errors))
        return *fatal;
    Json::Value const settings = _input.get("settings", Json::Value());
    if (optional<Json::Value> fatal = applySettings(settings))
        return *fatal;
    compileSources(errors);

    // Read once, after compiling. Finished compilation implies finished analysis, so a failure in
    // code generation still leaves the sources output available.
    CompilerStack::State const state = m_compilerStack.state();
    bool const analysisSuccess = state == CompilerStack::AnalysisSuccessful || state == CompilerStack::CompilationSuccessful;
    bool const compilationSuccess = state == CompilerStack::CompilationSuccessful;

    // A failed run must not look like a success, so one that left no message is reported as an
    // internal error.
    if (!compilationSuccess && errors.empty())
        return formatFatalError("InternalCompilerError", "No error reported, but compilation failed.");

    Json::Value output(Json::objectValue);
    if (!errors.empty())
        output["errors"] = std::move(errors);

    Json::Value const outputSelection = settings.get("outputSelection", Json::Value());
    // Both members are present in a normal answer, as empty objects when the stage they need was
    // not reached.
    output["sources"] = analysisSuccess ? sourcesOutput(outputSelection) : Json::Value(Json::objectValue);
    output["contracts"] = compilationSuccess ? contractsOutput(_input, outputSelection) : Json::Value(Json::objectValue);
    return output;
}

optional<Json::Value> StandardCompiler::addSources(Json::Value const& _sources, Json::Value& o_errors)
{
    for (string const& sourceName : _sources.getMemberNames())
    {
        Json::Value const& source = _sources[sourceName];
        if (!source.isObject())
            return formatFatalError("JSONError", "Source input is not a JSON object.");
        string hash;
        // A digest that is missing, not a string or empty means no check. One that is given is
        // recorded even for inline content, for readImport to use.
        if (source["keccak256"].isString())
            hash = source["keccak256"].asString();
        if (!hash.empty())
            m_expectedDigests[sourceName] = hash;

        if (source["content"].isString())
        {
            string const content = source["content"].asString();
            // A mismatch drops this source but does not end the loop, so the remaining sources are
            // still loaded and their mismatches are reported in the same answer.
            if (!hash.empty() && !hashMatchesContent(hash, content))
                o_errors.append(formatError(false, "IOError", "general",
                                            "Mismatch between content and supplied hash for \"" + sourceName + "\""));
            else
                m_compilerStack.addSource(sourceName, content);
        }
        else if (source["urls"].isArray() && !source["urls"].empty())
        {
            if (!m_readFile)
                return formatFatalError("JSONError", "No import callback supplied, but URL is requested.");
            bool found = false;
            vector<string> failures;
            // Tries the locations in order and stops at the first whose text loads and matches the
            // digest. A mismatch is reported as an error at once, while a failed read waits until
            // the outcome is known.
            for (Json::Value const& url : source["urls"])
            {
                string const location = url.asString();
                ReadCallback::Result result = m_readFile(location);
                if (result.success)
                {
                    if (!hash.empty() && !hashMatchesContent(hash, result.payload))
                        o_errors.append(formatError(false, "IOError", "general",
                                                    "Mismatch between content and supplied hash for \"" + sourceName +
                                                        "\" at \"" + location + "\""));
                    else
                    {
                        m_compilerStack.addSource(sourceName, result.payload);
                        found = true;
                        break;
                    }
                }
                else
                    failures.push_back("Cannot import url (\"" + location + "\"): " + result.payload);
            }
            // Failed reads are warnings if another location supplied the source, and errors
            // otherwise: with two locations, a failure followed by a success gives one warning,
            // and two failures give two errors.
            for (string const& failure : failures)
                o_errors.append(formatError(found, "IOError", "general", failure));
        }
        else
            return formatFatalError("JSONError", "Invalid input source specified.");
    }

    // An empty optional tells compileInternal to go on.
    return {};
}

optional<Json::Value> StandardCompiler::applySettings(Json::Value const& _settings)
{
    // The driver's default unless the request names one; the gas figures are priced for it.
    OrvixVersion revision;

    if (_settings.isMember("orvixVersion"))
    {
        optional<OrvixVersion> const version = OrvixVersion::fromString(_settings["orvixVersion"].asString());
        // A null value reads as an empty string, so it is also tested directly beside the failed
        // lookup.
        if (!version || _settings["orvixVersion"].isNull())
            return formatFatalError("JSONError", "Invalid Orvix version requested.");
        revision = *version;
        m_compilerStack.setOrvixVersion(revision);
    }

    Json::Value const& jsonRemappings = _settings.get("remappings", Json::Value());
    // Unlike the problems answered with a fatal document, this one is thrown and becomes an
    // "InternalCompilerError" document in compile().
    if (!jsonRemappings.isNull() && !jsonRemappings.isArray())
        throw Json::LogicError("\"remappings\" is not an array");
    vector<string> remappings;
    for (Json::Value const& remapping : jsonRemappings)
        remappings.push_back(remapping.asString());
    m_compilerStack.setRemappings(remappings);

    // Missing settings read as null, and get() on null returns the default, so without an
    // "optimizer" member the optimiser is off with 200 runs.
    Json::Value const& optimiser = _settings.get("optimizer", Json::Value());
    m_compilerStack.setOptimiserSettings(optimiser.get("enabled", Json::Value(false)).asBool(),
                                         optimiser.get("runs", Json::Value(200u)).asUInt());

    // The input is nested as source, then library, then identity, for example {"a.cv": {"L":
    // "0x..."}}. It is regrouped by library name first, because the final key depends on what the
    // other sources say about that name.
    Json::Value const& jsonLibraries = _settings.get("libraries", Json::Value(Json::objectValue));
    if (!jsonLibraries.isObject())
        return formatFatalError("JSONError", "\"libraries\" is not a JSON object.");
    // Library name → source name → identity; a name keeps its plain key unless its sources disagree.
    map<string, map<string, h256>> identities;
    for (string const& sourceName : jsonLibraries.getMemberNames())
    {
        Json::Value const& libraries = jsonLibraries[sourceName];
        if (!libraries.isObject())
            return formatFatalError("JSONError", "library entry is not a JSON object.");
        for (string const& libraryName : libraries.getMemberNames())
        {
            string const identity = libraries[libraryName].asString();
            if (identity.substr(0, 2) != "0x")
                return formatFatalError("JSONError", "Library identity is not prefixed with \"0x\".");
            // Two characters of prefix and 64 digits, which make the 32 bytes of an h256.
            if (identity.length() != 66)
                return formatFatalError("JSONError", "Library identity is of invalid length.");
            // Exactly the 64 characters after the prefix: a second "0x" is not a digit.
            optional<h256> const value = h256::fromHexDigits(string_view(identity).substr(2));
            if (!value)
                return formatFatalError("JSONError", "Invalid library identity (\"" + identity + "\") supplied.");
            identities[libraryName][sourceName] = *value;
        }
    }
    map<string, h256> libraries;
    for (auto const& [libraryName, bySource] : identities)
    {
        // Two sources giving "L" the same identity yield the key "L". With different identities
        // the keys become "a.cv:L" and "b.cv:L". A library gets into the map along with its first
        // identity, so begin() has an entry. The capture is spelled out because C++17 lambdas
        // cannot capture a structured binding directly.
        bool const agree =
            all_of(bySource.begin(), bySource.end(),
                   [&bySource = bySource](auto const& _entry) { return _entry.second == bySource.begin()->second; });
        if (agree)
            libraries[libraryName] = bySource.begin()->second;
        else
            for (auto const& [sourceName, identity] : bySource)
                libraries[sourceName + ":" + libraryName] = identity;
    }
    m_compilerStack.setLibraries(libraries);

    Json::Value const& metadata = _settings.get("metadata", Json::Value());
    m_compilerStack.useMetadataLiteralSources(metadata.get("useLiteralContent", Json::Value(false)).asBool());

    Json::Value const& outputSelection = _settings.get("outputSelection", Json::Value());
    // Limits code generation to the contracts the selection names, so it must be set before
    // compile().
    m_compilerStack.setRequestedContractNames(requestedContractNames(outputSelection));

    return {};
}

void StandardCompiler::compileSources(Json::Value& o_errors)
{
    // Lets the formatter quote the source lines around an error, using the scanner the stack keeps
    // for that source.
    auto const scannerFromSourceName = [&](string const& _sourceName) -> Scanner const&
    { return m_compilerStack.scanner(_sourceName); };

    try
    {
        // Nothing thrown here leaves the method: it becomes an entry in o_errors, and the stack's
        // state then tells compileInternal how far the run got. The first handler that fits wins,
        // so the general Exception handler has to stay below the specific ones.
        m_compilerStack.compile();
        // Read after a normal return as well, since a successful run can still have warnings.
        for (shared_ptr<Error const> const& error : m_compilerStack.errors())
            o_errors.append(formatErrorWithException(*error, error->type() == Error::Warning, error->typeName(), "general", "",
                                                     scannerFromSourceName));
    }
    catch (Error const& _error)
    {
        o_errors.append(
            formatErrorWithException(_error, false, _error.typeName(), "general", "Uncaught error: ", scannerFromSourceName));
    }
    catch (FatalError const& _exception)
    {
        o_errors.append(
            formatError(false, "FatalError", "general", "Uncaught fatal error: " + boost::diagnostic_information(_exception)));
    }
    catch (CompilerError const& _exception)
    {
        o_errors.append(formatErrorWithException(_exception, false, "CompilerError", "general",
                                                 "Compiler error (" + _exception.lineInfo() + ")", scannerFromSourceName));
    }
    catch (InternalCompilerError const& _exception)
    {
        o_errors.append(formatErrorWithException(_exception, false, "InternalCompilerError", "general",
                                                 "Internal compiler error (" + _exception.lineInfo() + ")",
                                                 scannerFromSourceName));
    }
    catch (UnimplementedFeatureError const& _exception)
    {
        o_errors.append(formatErrorWithException(_exception, false, "UnimplementedFeatureError", "general",
                                                 "Unimplemented feature (" + _exception.lineInfo() + ")", scannerFromSourceName));
    }
    catch (Exception const& _exception)
    {
        o_errors.append(formatError(false, "Exception", "general",
                                    "Exception during compilation: " + boost::diagnostic_information(_exception)));
    }
    catch (...)
    {
        o_errors.append(formatError(false, "Exception", "general", "Unknown exception during compilation."));
    }
}

Json::Value StandardCompiler::sourcesOutput(Json::Value const& _outputSelection)
{
    // One converter of each form for all sources: each would copy the list of every source.
    ASTJsonConverter compact(false, m_compilerStack.sourceIndices());
    ASTJsonConverter legacy(true, m_compilerStack.sourceIndices());
    Json::Value sources(Json::objectValue);
    // The id is the source's place in sourceNames(), counted from 0. It advances for sources
    // without a selected AST too.
    unsigned sourceIndex = 0;
    for (string const& sourceName : m_compilerStack.sourceNames())
    {
        Json::Value sourceResult(Json::objectValue);
        sourceResult["id"] = sourceIndex++;
        // The empty contract name marks a source-level output.
        if (isArtifactRequested(_outputSelection, sourceName, "", "ast"))
            sourceResult["ast"] = compact.toJson(m_compilerStack.ast(sourceName));
        if (isArtifactRequested(_outputSelection, sourceName, "", "legacyAST"))
            sourceResult["legacyAST"] = legacy.toJson(m_compilerStack.ast(sourceName));
        sources[sourceName] = std::move(sourceResult);
    }
    return sources;
}

Json::Value StandardCompiler::contractsOutput(Json::Value const& _input, Json::Value const& _outputSelection)
{
    Json::Value contracts(Json::objectValue);
    // Built once, on the first contract whose assembly is selected.
    optional<zol::StringMap> sourceList;
    // Copying the source texts is spared when no assembly is selected, and the contracts that do
    // need them share one copy.
    auto const sourceTexts = [&]() -> zol::StringMap const&
    {
        if (!sourceList)
            sourceList = createSourceList(_input);
        return *sourceList;
    };
    // Lists the analysed contracts, including those that got no code, and an entry is written for
    // each even when nothing is selected for it. Such an entry holds just an empty "orvix" object.
    for (string const& contractName : m_compilerStack.contractNames())
    {
        auto const [file, name] = splitAtLastColon(contractName);
        // The file and name are captured by explicit initialisers, as structured bindings cannot
        // be captured directly in C++17.
        auto const requested = [&, &file = file, &name = name](string const& _artifact)
        { return isArtifactRequested(_outputSelection, file, name, _artifact); };

        Json::Value contractData(Json::objectValue);
        if (requested("abi"))
            contractData["abi"] = m_compilerStack.contractABI(contractName);
        if (requested("metadata"))
            contractData["metadata"] = m_compilerStack.metadata(contractName);
        if (requested("userdoc"))
            contractData["userdoc"] = m_compilerStack.lumadocUser(contractName);
        if (requested("devdoc"))
            contractData["devdoc"] = m_compilerStack.lumadocDev(contractName);

        Json::Value orvixData(Json::objectValue);
        if (requested("orvix.assembly"))
            orvixData["assembly"] = m_compilerStack.assemblyString(contractName, sourceTexts());
        if (requested("orvix.legacyAssembly"))
            orvixData["legacyAssembly"] = m_compilerStack.assemblyJSON(contractName, sourceTexts());
        if (requested("orvix.methodIdentifiers"))
            orvixData["methodIdentifiers"] = m_compilerStack.methodIdentifiers(contractName);
        if (requested("orvix.gasEstimates"))
            orvixData["gasEstimates"] = m_compilerStack.gasEstimates(contractName);

        if (isArtifactRequested(_outputSelection, file, name, bytecodeOutputs))
        {
            // Null for a contract without code, in which case object() gives the shared empty
            // object and the output is made of empty parts.
            string const* map = m_compilerStack.sourceMapping(contractName);
            orvixData["bytecode"] = collectOrvixObject(m_compilerStack.object(contractName), map);
        }
        if (isArtifactRequested(_outputSelection, file, name, deployedBytecodeOutputs))
        {
            string const* map = m_compilerStack.runtimeSourceMapping(contractName);
            orvixData["deployedBytecode"] = collectOrvixObject(m_compilerStack.runtimeObject(contractName), map);
        }

        contractData["orvix"] = std::move(orvixData);
        contracts[file][name] = std::move(contractData);
    }
    return contracts;
}

Json::Value StandardCompiler::compile(Json::Value const& _input)
{
    // A value of the wrong type, such as an object where a text is expected, makes the JSON
    // library throw in the middle of compileInternal. The handlers turn this into a document, so
    // the caller gets an answer in the usual form.
    try
    {
        return compileInternal(_input);
    }
    catch (Json::LogicError const& _exception)
    {
        return formatFatalError("InternalCompilerError", string("JSON logic exception: ") + _exception.what());
    }
    catch (Json::RuntimeError const& _exception)
    {
        return formatFatalError("InternalCompilerError", string("JSON runtime exception: ") + _exception.what());
    }
    catch (Exception const& _exception)
    {
        return formatFatalError("InternalCompilerError", "Internal exception in StandardCompiler::compileInternal: " +
                                                             boost::diagnostic_information(_exception));
    }
    catch (...)
    {
        return formatFatalError("InternalCompilerError", "Internal exception in StandardCompiler::compileInternal");
    }
}

string StandardCompiler::compile(string const& _input)
{
    Json::Value input;
    try
    {
        string errors;
        // Malformed text gives an answer with the parser's own message. An exception from parsing,
        // or from printing that answer, falls back to the fixed text.
        if (!jsonParseStrict(_input, input, &errors))
            return jsonCompactPrint(formatFatalError("JSONError", errors));
    }
    catch (...)
    {
        return fallbackParseError;
    }
    // Stands outside the try blocks because this overload already turns exceptions from
    // compileInternal into documents. What remains is the printing below, which has its own
    // fallback.
    Json::Value const output = compile(input);
    try
    {
        return jsonCompactPrint(output);
    }
    catch (...)
    {
        return fallbackWriteError;
    }
}

} // namespace dev::corvel
