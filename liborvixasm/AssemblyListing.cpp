/*
 * Renders an assembly, and the sub-assemblies nested in it, as a text listing or as JSON. For the
 * text, assemblyStream feeds the items in order to a Functionalizer, which keeps a stack of
 * unprinted expressions, folds operands into the instruction that takes them and writes them out
 * when folding stops. Data and sub-assemblies follow, the latter by recursion with a deeper
 * prefix. The JSON path does no folding and appends one or two entries per item, then recurses in
 * the same way.
 */
#include <liborvixasm/Assembly.h>

#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

#include <json/json.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string_view>

namespace dev::zol
{

namespace
{

/// The start of the source text of `_location`, cut at its first line break.
std::string locationFromSources(StringMap const& _sourceCodes, SourceLocation const& _location)
{
    // Negative or reversed ranges have to be turned away here, before the casts below make huge
    // sizes of them.
    if (_location.isEmpty() || _sourceCodes.empty() || _location.start >= _location.end || _location.start < 0 ||
        !_location.sourceName)
        return "";
    auto const it = _sourceCodes.find(*_location.sourceName);
    if (it == _sourceCodes.end())
        return "";
    std::string_view const source = it->second;
    auto const start = static_cast<size_t>(_location.start);
    if (start >= source.size())
        return "";
    // substr throws for a start beyond the text but clamps a length that runs past it, so only the
    // start needed a check.
    std::string_view const excerpt = source.substr(start, static_cast<size_t>(_location.end - _location.start));
    size_t const lineEnd = excerpt.find('\n');
    if (lineEnd == std::string_view::npos)
        return std::string(excerpt);
    // The dots tell a cut excerpt from a whole one.
    return std::string(excerpt.substr(0, lineEnd)) + "...";
}

/// Folds runs of items that compute nested values into call notation, "pop(add(0x2, 0x1))", and prints a
/// comment with the source excerpt wherever the location changes.
class Functionalizer
{
public:
    Functionalizer(std::ostream& _out, std::string const& _prefix, StringMap const& _sourceCodes)
        : m_out(_out)
        , m_prefix(_prefix)
        , m_sourceCodes(_sourceCodes)
    {
    }

    // Feeding Push 1, Push 2, ADD, POP: the pending list grows to "0x1", "0x2", then ADD replaces
    // both with "add(0x2, 0x1)", and POP wraps that and has it printed, because it leaves no
    // value.
    void feed(AssemblyItem const& _item)
    {
        if (!_item.location().isEmpty() && _item.location() != m_location)
        {
            // Pending values belong to the old location and have to come out above the new
            // comment.
            flush();
            m_location = _item.location();
            printLocation();
        }

        int const arguments = _item.arguments();
        // An item that needs more values than are pending takes some that were already printed or
        // were never listed as expressions, so it cannot be folded and gets its own line.
        if (!_item.canBeFunctional() || _item.returnValues() > 1 || arguments > static_cast<int>(m_pending.size()))
        {
            // Printing the pending values first keeps the lines in execution order; afterwards no
            // later item can fold them.
            flush();
            m_out << m_prefix << (_item.type() == Tag ? "" : "  ") << _item.toAssemblyText() << "\n";
            return;
        }
        std::string expression = _item.toAssemblyText();
        if (arguments > 0)
        {
            // The value pushed last is the first argument.
            expression += "(";
            for (int i = 0; i < arguments; ++i)
            {
                if (i > 0)
                    expression += ", ";
                expression += m_pending.back();
                m_pending.pop_back();
            }
            expression += ")";
        }
        m_pending.push_back(std::move(expression));
        // More than one result was handled above, so this means none. Such an item must be printed
        // at once, or the next instruction would take it for an operand.
        if (_item.returnValues() != 1)
            flush();
    }

    void flush()
    {
        for (std::string const& expression : m_pending)
            m_out << m_prefix << "  " << expression << "\n";
        m_pending.clear();
    }

private:
    void printLocation()
    {
        if (!m_location.sourceName && m_location.isEmpty())
            return;
        m_out << m_prefix << "    /*";
        if (m_location.sourceName)
            m_out << " \"" << *m_location.sourceName << "\"";
        if (!m_location.isEmpty())
            m_out << ":" << m_location.start << ":" << m_location.end;
        m_out << "  " << locationFromSources(m_sourceCodes, m_location) << " */\n";
    }

    /// Values still on the stack, oldest first.
    std::vector<std::string> m_pending;
    SourceLocation m_location;
    std::ostream& m_out;
    std::string const& m_prefix;
    StringMap const& m_sourceCodes;
};

} // namespace

std::ostream& Assembly::assemblyStream(std::ostream& _out, std::string const& _prefix, StringMap const& _sourceCodes) const
{
    Functionalizer functionalizer(_out, _prefix, _sourceCodes);
    for (AssemblyItem const& item : m_items)
        functionalizer.feed(item);
    // Values still pending after the last item would otherwise be missing, and they have to come
    // before the data section.
    functionalizer.flush();

    if (!m_data.empty() || !m_subs.empty())
    {
        _out << _prefix << "stop\n";
        // Keys below the number of sub-assemblies are not listed.
        for (auto const& [key, blob] : m_data)
            if (u256(key) >= m_subs.size())
                _out << _prefix << "data_" << key.hex() << " " << toHex(blob) << "\n";
        for (size_t i = 0; i < m_subs.size(); ++i)
        {
            _out << "\n" << _prefix << "sub_" << i << ": assembly {\n";
            m_subs[i]->assemblyStream(_out, _prefix + "    ", _sourceCodes);
            _out << _prefix << "}\n";
        }
    }

    if (!m_auxiliaryData.empty())
        _out << "\n" << _prefix << "auxdata: 0x" << toHex(m_auxiliaryData) << "\n";
    return _out;
}

std::string Assembly::assemblyString(StringMap const& _sourceCodes) const
{
    std::ostringstream out;
    assemblyStream(out, "", _sourceCodes);
    return out.str();
}

Json::Value Assembly::createJsonValue(std::string const& _name, int _begin, int _end, std::string const& _value,
                                      std::string const& _jumpType)
{
    Json::Value value(Json::objectValue);
    value["name"] = _name;
    value["begin"] = _begin;
    value["end"] = _end;
    if (!_value.empty())
        value["value"] = _value;
    if (!_jumpType.empty())
        value["jumpType"] = _jumpType;
    return value;
}

std::string Assembly::toStringInHex(u256 const& _value)
{
    std::ostringstream out;
    out << std::hex << std::uppercase << _value;
    return out.str();
}

Json::Value Assembly::assemblyJSON(StringMap const& _sourceCodes) const
{
    Json::Value root(Json::objectValue);
    Json::Value& code = root[".code"] = Json::Value(Json::arrayValue);
    for (AssemblyItem const& item : m_items)
    {
        int const begin = item.location().start;
        int const end = item.location().end;
        auto const add = [&](std::string const& _name, std::string const& _value = "", std::string const& _jumpType = "")
        { code.append(createJsonValue(_name, begin, end, _value, _jumpType)); };
        switch (item.type())
        {
        case Operation:
            add(corvel::instructionInfo(item.instruction()).name, "", item.getJumpTypeAsString());
            break;
        case Push:
            add("PUSH", toStringInHex(item.data()), item.getJumpTypeAsString());
            break;
        case PushString:
            // Lists the string itself, looked up by its key, where the text listing shows the key.
            add("PUSH tag", m_strings.at(h256(item.data())));
            break;
        case PushTag:
            // Data 0 is listed as the error tag, without a value. Other data appears as the whole
            // packed number: tag 7 of sub-assembly 2 is 3 * 2^64 + 7 in decimal, where the text
            // has tag_2_7.
            if (item.data() == 0)
                add("PUSH [ErrorTag]");
            else
                add("PUSH [tag]", item.data().str());
            break;
        case PushSub:
            add("PUSH [$]", toHex(item.data()));
            break;
        case PushSubSize:
            add("PUSH #[$]", toHex(item.data()));
            break;
        case PushProgramSize:
            add("PUSHSIZE");
            break;
        case Tag:
            add("tag", item.data().str());
            add("JUMPDEST");
            break;
        case PushData:
            add("PUSH data", toStringInHex(item.data()));
            break;
        case PushLibraryIdentity:
            add("PUSHLIB", m_libraries.at(h256(item.data())));
            break;
        case PushDeployTimeIdentity:
            add("PUSHDEPLOYIDENTITY");
            break;
        default:
            CORVEL_THROW(corvel::InvalidOpcode());
        }
    }

    if (!m_data.empty() || !m_subs.empty())
    {
        // Blobs and sub-assemblies share this object, named by key and by index. A blob with key 1
        // would have the same name as sub-assembly 1, so keys below the number of sub-assemblies
        // are passed over.
        Json::Value& data = root[".data"] = Json::Value(Json::objectValue);
        for (auto const& [key, blob] : m_data)
            if (u256(key) >= m_subs.size())
                data[toStringInHex(u256(key))] = toHex(blob);
        for (size_t i = 0; i < m_subs.size(); ++i)
        {
            std::ostringstream index;
            // The index is hexadecimal here: the eleventh sub-assembly is "a", while the text
            // listing calls it sub_10.
            index << std::hex << i;
            data[index.str()] = m_subs[i]->assemblyJSON(_sourceCodes);
        }
    }

    if (!m_auxiliaryData.empty())
        root[".auxdata"] = toHex(m_auxiliaryData);
    return root;
}

} // namespace dev::zol
