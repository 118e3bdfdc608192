#include <libcore/JSON.h>

#include <algorithm>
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

/// Printable ASCII but the quote and the backslash: the library writes such text as it stands, between quotes.
bool isPlain(char const* _begin, char const* _end)
{
    return std::all_of(_begin, _end, [](char _c) { return _c >= 0x20 && _c <= 0x7e && _c != '"' && _c != '\\'; });
}

/// Appends what the library's writer gives for @a _value, written through it.
void appendThroughLibrary(std::string& _out, Json::StreamWriter& _writer, Json::Value const& _value)
{
    std::ostringstream text;
    _writer.write(_value, &text);
    _out += text.str();
}

void appendString(std::string& _out, Json::StreamWriter& _writer, char const* _begin, char const* _end)
{
    if (!isPlain(_begin, _end))
        return appendThroughLibrary(_out, _writer, Json::Value(_begin, _end));
    _out += '"';
    _out.append(_begin, _end);
    _out += '"';
}

/// The text of the library's writer without indentation, written here for speed: that writer copies the member
/// names of every object and looks each member up again. Escaped strings and real numbers, where the text takes
/// care, still go through it. No value carries a comment: the one reader refuses them.
void appendCompact(std::string& _out, Json::StreamWriter& _writer, Json::Value const& _value)
{
    switch (_value.type())
    {
    case Json::nullValue:
        _out += "null";
        return;
    case Json::booleanValue:
        _out += _value.asBool() ? "true" : "false";
        return;
    case Json::intValue:
        _out += std::to_string(_value.asLargestInt());
        return;
    case Json::uintValue:
        _out += std::to_string(_value.asLargestUInt());
        return;
    case Json::stringValue:
    {
        char const* begin = nullptr;
        char const* end = nullptr;
        _value.getString(&begin, &end);
        return appendString(_out, _writer, begin, end);
    }
    case Json::arrayValue:
    {
        // An array holds only the elements that were set; the ones below the largest index that were not read
        // as null.
        _out += '[';
        Json::ArrayIndex next = 0;
        for (auto it = _value.begin(); it != _value.end(); ++it, ++next)
        {
            for (; next < it.index(); ++next)
                _out += next > 0 ? ",null" : "null";
            if (next > 0)
                _out += ',';
            appendCompact(_out, _writer, *it);
        }
        _out += ']';
        return;
    }
    case Json::objectValue:
    {
        _out += '{';
        for (auto it = _value.begin(); it != _value.end(); ++it)
        {
            if (it != _value.begin())
                _out += ',';
            char const* end = nullptr;
            char const* begin = it.memberName(&end);
            appendString(_out, _writer, begin, end);
            _out += ':';
            appendCompact(_out, _writer, *it);
        }
        _out += '}';
        return;
    }
    case Json::realValue:
        return appendThroughLibrary(_out, _writer, _value);
    }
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
    std::string out;
    appendCompact(out, *writer, _value);
    return out;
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
