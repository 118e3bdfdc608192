// Standard JSON requests, answered with a callback that reads nothing.
// The answer must be JSON; the fatal answers to values of the wrong JSON type ("JSON logic exception", "JSON runtime
// exception") are refusals, while an internal error reported in it is a fault.

#include "FuzzSupport.h"

#include <libcorvel/interface/StandardCompiler.h>

#include <libcore/JSON.h>

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::fuzz;

namespace
{

/// The answer nests as deep as the syntax trees in it, deeper than the compiler's own reader accepts.
bool parseAnswer(std::string const& _answer, Json::Value& _output)
{
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 1000000;
    std::unique_ptr<Json::CharReader> const reader(builder.newCharReader());
    std::string errors;
    return reader->parse(_answer.data(), _answer.data() + _answer.size(), &_output, &errors);
}

bool startsWith(std::string const& _text, std::string const& _prefix)
{
    return _text.compare(0, _prefix.size(), _prefix) == 0;
}

/// An error entry that stands for a failure of the compiler rather than of the request.
bool isInternal(Json::Value const& _error)
{
    std::string const type = _error["type"].isString() ? _error["type"].asString() : std::string();
    std::string const message = _error["message"].isString() ? _error["message"].asString() : std::string();
    if (type == "Exception")
        return true;
    if (type != "InternalCompilerError")
        return false;
    if (startsWith(message, "JSON logic exception: ") || startsWith(message, "JSON runtime exception: "))
        return false;
    // An output computed outside the driver's protected region arrives here with its exception's description.
    return message.find("UnimplementedFeatureError") == std::string::npos && message.find("::CompilerError") == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* _data, size_t _size)
{
    std::string const request(reinterpret_cast<char const*>(_data), _size);
    StandardCompiler compiler(refuseRead);
    std::string answer;
    survives("standard JSON", [&] { answer = compiler.compile(request); });
    Json::Value output;
    if (!parseAnswer(answer, output) || !output.isObject())
        fault("the answer is not a JSON object: " + answer);
    for (Json::Value const& error : output["errors"])
        if (isInternal(error))
            fault("internal error in the answer: " + jsonCompactPrint(error));
    return 0;
}
