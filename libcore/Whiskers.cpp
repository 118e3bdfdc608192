/*
 * Fills text templates from named values and named lists of rows. The call operators collect both
 * in two maps and keep each name unique across them; rendering then scans the template once and
 * appends to a single output string. A section body is scanned again for each row, with that row's
 * values beside the outer ones. Inserted values go straight to the output and are not scanned, so
 * a "<" inside a value stays plain text.
 */
#include <libcore/Whiskers.h>

#include <libcore/Assertions.h>

#include <string_view>

using namespace dev;

namespace
{

/// The value parameters visible in a body: the outer ones and, inside a list section, those of the current row.
/// Looking through both replaces joining them into a fresh map for every row.
struct Scope
{
    // Both members refer to maps held elsewhere, so a Scope must not outlive the render call it is
    // built for.
    Whiskers::StringMap const& outer;
    Whiskers::StringMap const* row = nullptr;

    std::string const* find(std::string const& _name) const
    {
        if (row)
            if (auto it = row->find(_name); it != row->end())
                return &it->second;
        if (auto it = outer.find(_name); it != outer.end())
            return &it->second;
        return nullptr;
    }
};

/// Renders by one left-to-right scan. At each "<" the value tag "<name>" (a name free of "#", "/" and ">")
/// is tried first, then the section "<#name>body</name>" whose body ends at the first matching closing tag;
/// a "<" that starts neither is copied and the scan goes on after it.
void render(std::string_view _template, Scope const& _scope, Whiskers::StringListMap const* _lists, std::string& _out)
{
    size_t position = 0;
    while (position < _template.size())
    {
        size_t const open = _template.find('<', position);
        if (open == std::string_view::npos)
            break;
        _out.append(_template.substr(position, open - position));
        position = open + 1;

        size_t const nameEnd = _template.find_first_of("#/>", open + 1);
        // A first hit other than ">" rules out a value tag, so "<a/b>" is copied as text; so is
        // "<>", whose name is empty.
        if (nameEnd != std::string_view::npos && nameEnd > open + 1 && _template[nameEnd] == '>')
        {
            std::string const name(_template.substr(open + 1, nameEnd - open - 1));
            std::string const* value = _scope.find(name);
            assertOrThrow(value, WhiskersError,
                          "Value for tag " + name + " not provided.\n" + "Template:\n" + std::string(_template));
            _out += *value;
            position = nameEnd + 1;
            continue;
        }

        if (open + 1 < _template.size() && _template[open + 1] == '#')
        {
            size_t const listNameEnd = _template.find('>', open + 2);
            if (listNameEnd != std::string_view::npos && listNameEnd > open + 2)
            {
                std::string const name(_template.substr(open + 2, listNameEnd - open - 2));
                std::string const closing = "</" + name + ">";
                // The first closing tag wins, so a section cannot hold another of its own name: in
                // "<#a>x<#a>y</a>z</a>" the body is "x<#a>y".
                size_t const bodyEnd = _template.find(closing, listNameEnd + 1);
                if (bodyEnd != std::string_view::npos)
                {
                    auto const list = _lists ? _lists->find(name) : Whiskers::StringListMap::const_iterator();
                    // Without lists the iterator is a mere placeholder, and _lists is tested first
                    // so that it is not compared. A complete section inside a body therefore
                    // raises this error even when the outer map has the list.
                    assertOrThrow(_lists && list != _lists->end(), WhiskersError, "List parameter " + name + " not set.");
                    std::string_view const body = _template.substr(listNameEnd + 1, bodyEnd - listNameEnd - 1);
                    for (Whiskers::StringMap const& row : list->second)
                    {
                        // Each row is checked in full before its body is rendered, even for names
                        // the body does not use; an empty list checks nothing and adds nothing.
                        for (auto const& entry : row)
                            assertOrThrow(!_scope.outer.count(entry.first), WhiskersError, "Parameter collision");
                        // List parameters do not reach into a body.
                        render(body, Scope{_scope.outer, &row}, nullptr, _out);
                    }
                    position = bodyEnd + closing.size();
                    continue;
                }
            }
        }
        // The position already stands behind this "<", so the text after it, such as the rest of a
        // stray closing tag, is scanned as usual.
        _out += '<';
    }
    if (position < _template.size())
        _out.append(_template.substr(position));
}

} // namespace

Whiskers::Whiskers(std::string _template)
    : m_template(std::move(_template))
{
}

Whiskers& Whiskers::operator()(std::string _parameter, std::string _value)
{
    assertOrThrow(!m_parameters.count(_parameter), WhiskersError, _parameter + " already set.");
    assertOrThrow(!m_listParameters.count(_parameter), WhiskersError, _parameter + " already set as list parameter.");
    // The move comes last because the checks and their messages still read the name.
    m_parameters[std::move(_parameter)] = std::move(_value);
    return *this;
}

Whiskers& Whiskers::operator()(std::string _listParameter, std::vector<StringMap> _values)
{
    assertOrThrow(!m_listParameters.count(_listParameter), WhiskersError, _listParameter + " already set.");
    assertOrThrow(!m_parameters.count(_listParameter), WhiskersError, _listParameter + " already set as value parameter.");
    m_listParameters[std::move(_listParameter)] = std::move(_values);
    return *this;
}

std::string Whiskers::render() const
{
    return replace(m_template, m_parameters, m_listParameters);
}

std::string Whiskers::replace(std::string const& _template, StringMap const& _parameters, StringListMap const& _listParameters)
{
    std::string ret;
    ret.reserve(_template.size());
    ::render(_template, Scope{_parameters}, &_listParameters, ret);
    return ret;
}

Whiskers::StringMap Whiskers::joinMaps(StringMap const& _mainParameters, StringMap const& _extraParameters)
{
    StringMap ret = _mainParameters;
    // emplace leaves an existing entry alone and answers false, which turns a shared name into the
    // error instead of an overwrite.
    for (auto const& [name, value] : _extraParameters)
        assertOrThrow(ret.emplace(name, value).second, WhiskersError, "Parameter collision");
    return ret;
}
