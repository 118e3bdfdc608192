#include <libcore/JSON.h>

#include <memory>
#include <sstream>

namespace
{

/// Every setting is given, so that the text (which enters hashes) does not follow a library version's defaults.
/// Non-ASCII text is escaped as \u sequences.
std::unique_ptr<Json::StreamWriter> makeWriter(std::string const& _indentation)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = _indentation;
    builder["commentStyle"] = "All";
    builder["enableYAMLCompatibility"] = false;
    builder["dropNullPlaceholders"] = false;
    builder["useSpecialFloats"] = false;
    builder["emitUTF8"] = false;
    builder["precision"] = 17;
    builder["precisionType"] = "significant";
    return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
}

std::string print(Json::StreamWriter& _writer, Json::Value const& _value)
{
    std::ostringstream out;
    _writer.write(_value, &out);
    return out.str();
}

} // namespace

std::string dev::jsonPrettyPrint(Json::Value const& _value)
{
    thread_local std::unique_ptr<Json::StreamWriter> const writer = makeWriter("  ");
    return print(*writer, _value);
}

std::string dev::jsonCompactPrint(Json::Value const& _value)
{
    thread_local std::unique_ptr<Json::StreamWriter> const writer = makeWriter("");
    return print(*writer, _value);
}

bool dev::jsonParseStrict(std::string const& _input, Json::Value& _json, std::string* _errors)
{
    thread_local std::unique_ptr<Json::CharReader> const reader = []
    {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = false;
        builder["allowTrailingCommas"] = false;
        builder["strictRoot"] = true;
        builder["allowDroppedNullPlaceholders"] = false;
        builder["allowNumericKeys"] = false;
        builder["allowSingleQuotes"] = false;
        builder["stackLimit"] = 1000;
        builder["failIfExtra"] = true;
        builder["rejectDupKeys"] = true;
        builder["allowSpecialFloats"] = false;
        builder["skipBom"] = false;
        return std::unique_ptr<Json::CharReader>(builder.newCharReader());
    }();
    std::string errors;
    bool const success = reader->parse(_input.data(), _input.data() + _input.size(), &_json, &errors);
    if (!success && _errors)
        *_errors = errors;
    return success;
}
