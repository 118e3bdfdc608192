#pragma once

#include <map>
#include <string>
#include <vector>

namespace dev
{

/// A text template. `<name>` is replaced by the value of `name`; `<#list>body</list>` repeats the body once
/// for each row of `list`, with the row's values beside the outer ones. Every other character is copied.
/// Templates are constants of the compiler, so any mismatch with the parameters raises `WhiskersError`.
class Whiskers
{
public:
    using StringMap = std::map<std::string, std::string>;
    using StringListMap = std::map<std::string, std::vector<StringMap>>;

    explicit Whiskers(std::string _template);

    /// Each name may be set once, as a value or as a list.
    Whiskers& operator()(std::string _parameter, std::string _value);
    Whiskers& operator()(std::string _listParameter, std::vector<StringMap> _values);

    std::string render() const;

    static std::string replace(std::string const& _template, StringMap const& _parameters,
                               StringListMap const& _listParameters = StringListMap());
    /// The outer values with the row's added; a name in both raises "Parameter collision".
    static StringMap joinMaps(StringMap const& _mainParameters, StringMap const& _extraParameters);

private:
    std::string m_template;
    StringMap m_parameters;
    StringListMap m_listParameters;
};

} // namespace dev
