/*
 * Assembles the version texts once, during static initialisation, from macros set by the build,
 * and packs such a text into eight bytes. The texts use the tags defined above them, so the order
 * of definitions matters: objects like these are initialised from top to bottom within one source
 * file. The packing moves a single index through the three numbers and raises an internal error at
 * the first mismatch.
 */
#include <libcorvel/interface/Version.h>

#include <libcore/Ascii.h>
#include <libcore/Assertions.h>
#include <libcore/CommonData.h>

using namespace std;
using namespace dev;
using namespace dev::corvel;

namespace
{

/// `_part` after `_separator`, or nothing when the part is empty.
string optionalPart(char _separator, string const& _part)
{
    return _part.empty() ? string() : _separator + _part;
}

string const c_commitTag = string(CORVEL_COMMIT_HASH).empty() ? string() : "commit." + string(CORVEL_COMMIT_HASH);
string const c_buildTag = c_commitTag.empty() ? string() : c_commitTag + "." + CORVEL_PLATFORM_TAG;

} // namespace

char const* dev::corvel::VersionNumber = CORVEL_VERSION_NUMBER;

string const dev::corvel::VersionString =
    string(CORVEL_VERSION_NUMBER) + optionalPart('-', CORVEL_PRERELEASE_TAG) + optionalPart('+', c_buildTag);

string const dev::corvel::VersionStringStrict =
    string(CORVEL_VERSION_NUMBER) + optionalPart('-', CORVEL_PRERELEASE_TAG) + optionalPart('+', c_commitTag);

bytes dev::corvel::binaryVersion()
{
    return binaryVersion(VersionString);
}

bytes dev::corvel::binaryVersion(string const& _version)
{
    bytes result{0};
    size_t i = 0;
    // Takes one or more digits and stores the low 8 bits: 300 becomes 44. Should `value` wrap on a
    // very long number, those bits are still right.
    auto readNumber = [&]()
    {
        internalAssert(i < _version.size() && isAsciiDigit(_version[i]), "");
        unsigned value = 0;
        while (i < _version.size() && isAsciiDigit(_version[i]))
            value = value * 10 + static_cast<unsigned>(_version[i++] - '0');
        result.push_back(static_cast<byte>(value & 0xff));
    };
    auto expect = [&](char _character)
    {
        internalAssert(i < _version.size() && _version[i] == _character, "");
        ++i;
    };

    readNumber();
    expect('.');
    readNumber();
    expect('.');
    readNumber();
    internalAssert(i < _version.size() && (_version[i] == '-' || _version[i] == '+'), "");

    size_t const commit = _version.find("commit.");
    // Index `commit + 14` is the eighth character after "commit.", so passing this test means
    // `substr` yields all eight digits, the four bytes still needed.
    internalAssert(commit != string::npos && commit + 7 + 7 < _version.size(), "");
    bytes const hash = fromHex(_version.substr(commit + 7, 8));
    internalAssert(!hash.empty(), "");
    result += hash;
    internalAssert(result.size() == 8, "");
    return result;
}
