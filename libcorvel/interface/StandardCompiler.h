#pragma once

#include <libcorvel/interface/CompilerStack.h>
#include <libcorvel/interface/ReadCallback.h>

#include <json/json.h>

#include <boost/noncopyable.hpp>

#include <map>
#include <optional>

#include <string>

namespace dev::corvel
{

/// JSON in, JSON out: one request document compiled into one response document. No exception leaves `compile`.
class StandardCompiler : private boost::noncopyable
{
public:
    /// The callback reads the "urls" of sources and serves the driver's imports; it may be empty.
    explicit StandardCompiler(ReadCallback::Callback _readFile = ReadCallback::Callback());

    /// Answers with compact JSON text.
    std::string compile(std::string const& _input);
    Json::Value compile(Json::Value const& _input);

private:
    Json::Value compileInternal(Json::Value const& _input);
    // The steps of a compilation. Those that can refuse the request answer with the error document.
    /// Gives the request's sources to the compiler; a source that cannot be read adds to `o_errors`.
    std::optional<Json::Value> addSources(Json::Value const& _sources, Json::Value& o_errors);
    std::optional<Json::Value> applySettings(Json::Value const& _settings);
    /// The compiler's diagnostics, and what it throws, go to `o_errors`.
    void compileSources(Json::Value& o_errors);
    /// The answer's "sources", after a successful analysis.
    Json::Value sourcesOutput(Json::Value const& _outputSelection);
    /// The answer's "contracts", after a successful compilation.
    Json::Value contractsOutput(Json::Value const& _input, Json::Value const& _outputSelection);

    /// Imports go through the request's digests before the driver sees their text.
    ReadCallback::Result readImport(std::string const& _path) const;

    CompilerStack m_compilerStack;
    ReadCallback::Callback m_readFile;
    /// Source name → expected digest text, of the request being compiled.
    std::map<std::string, std::string> m_expectedDigests;
};

} // namespace dev::corvel
