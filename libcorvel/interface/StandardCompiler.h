#pragma once

#include <libcorvel/interface/CompilerStack.h>
#include <libcorvel/interface/ReadCallback.h>

#include <json/json.h>

#include <boost/noncopyable.hpp>

#include <map>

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

    /// Imports go through the request's digests before the driver sees their text.
    ReadCallback::Result readImport(std::string const& _path) const;

    CompilerStack m_compilerStack;
    ReadCallback::Callback m_readFile;
    /// Source name → expected digest text, of the request being compiled.
    std::map<std::string, std::string> m_expectedDigests;
};

} // namespace dev::corvel
