#pragma once

#include <json/json.h>

#include <string>

namespace dev
{

/// Two spaces a level.
std::string jsonPrettyPrint(Json::Value const& _value);
/// On one line.
std::string jsonCompactPrint(Json::Value const& _value);
/// Strict: no comments, an object or array as root, no trailing text, no duplicate keys. On failure the
/// reader's messages go to `_errors` when given.
bool jsonParseStrict(std::string const& _input, Json::Value& _json, std::string* _errors = nullptr);

} // namespace dev
