#include <corvelc/Linking.h>
#include <corvelc/OutputFiles.h>

#include <libcore/Ascii.h>
#include <libcore/CommonData.h>
#include <libcore/CommonIO.h>
#include <libcore/IdentityChecksum.h>

#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/operations.hpp>

#include <optional>
#include <string_view>
#include <vector>

using namespace std;

namespace dev::corvel
{

namespace
{

/// Two underscores, the first 36 characters of the name padded with underscores, two underscores and 24 zeros:
/// the 64 characters that stand for the identity in an unlinked object.
string placeholderFor(string const& _name)
{
    string placeholder = "__" + _name.substr(0, 36);
    placeholder.resize(38, '_');
    return placeholder + "__" + string(24, '0');
}

/// The text to parse: the content of the named regular file, or the value itself.
string libraryListText(string const& _value)
{
    bool isFile = false;
    try
    {
        isFile = boost::filesystem::is_regular_file(_value);
    }
    catch (boost::filesystem::filesystem_error const&)
    {
        // A value that cannot even be tested as a path (too long, say) is a list.
    }
    return isFile ? readFileAsString(_value) : _value;
}

} // namespace

bool parseLibraryIdentities(string const& _value, LibraryIdentities& _libraries, ostream& _errors)
{
    vector<string> pieces;
    string const text = libraryListText(_value);
    boost::split(
        pieces, text, [](char _c) { return isAsciiSpace(_c) || _c == ','; }, boost::token_compress_on);
    for (string const& piece : pieces)
    {
        if (piece.empty())
            continue;
        size_t const colon = piece.rfind(':');
        if (colon == string::npos)
        {
            _errors << "Colon separator missing in library address specifier \"" << piece << "\"" << endl;
            return false;
        }
        string const name = piece.substr(0, colon);
        string const identityText = piece.substr(colon + 1);
        if (!passesIdentityChecksum(identityText, false))
        {
            _errors << "Invalid checksum on library address \"" << name << "\": " << identityText << endl;
            return false;
        }
        // The checksum test leaves exactly 64 characters after an optional prefix; a second "0x" is no digit.
        string_view digits = identityText;
        if (digits.starts_with("0x"))
            digits.remove_prefix(2);
        optional<h256> const value = h256::fromHexDigits(digits);
        if (!value || *value == h256())
        {
            _errors << "Invalid address for library \"" << name << "\": " << identityText << endl;
            return false;
        }
        _libraries[name] = *value;
    }
    return true;
}

bool linkBinaries(map<string, string>& _binaries, LibraryIdentities const& _libraries, ostream& _errors)
{
    // Names agreeing in their first 36 characters share a placeholder: every owner is kept, so that a slot
    // claimed by two different identities is refused instead of filled with whichever comes last.
    map<string, vector<LibraryIdentities::value_type const*>> owners;
    for (auto const& entry : _libraries)
        owners[placeholderFor(entry.first)].push_back(&entry);

    for (auto& [name, text] : _binaries)
        for (size_t position = text.find('_'); position != string::npos; position = text.find('_', position))
        {
            if (text.size() - position < 64)
            {
                _errors << "Error in binary object file " << name << " at position " << text.size() << endl;
                return false;
            }
            string const placeholder = text.substr(position, 64);
            auto const found = owners.find(placeholder);
            if (found == owners.end())
                _errors << "Reference \"" << placeholder << "\" in file \"" << name << "\" still unresolved." << endl;
            else
            {
                auto const& candidates = found->second;
                for (auto const* other : candidates)
                    if (other->second != candidates.front()->second)
                    {
                        _errors << "Libraries \"" << candidates.front()->first << "\" and \"" << other->first
                                << "\" have the same placeholder." << endl;
                        return false;
                    }
                text.replace(position, 64, toHex(candidates.front()->second.asBytes()));
            }
            position += 64;
        }
    return true;
}

void writeLinkedBinaries(map<string, string> const& _binaries, string const& _stdinName, ostream& _out)
{
    for (auto const& [name, text] : _binaries)
        if (name == _stdinName)
            _out << text << endl;
        else
            replaceFile(name, text);
}

} // namespace dev::corvel
