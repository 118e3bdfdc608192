#pragma once

#include <libcore/FixedHash.h>

#include <map>
#include <ostream>
#include <string>

namespace dev::corvel
{

/// Library name to the identity its calls are linked to.
using LibraryIdentities = std::map<std::string, h256>;

/// Reads one value of --libraries: a file holding the list, or the list itself, of "name:identity" pieces
/// separated by white space or commas. False, after a message on `_errors`, on the first bad piece. Raises
/// `FileError` when the named file cannot be read.
bool parseLibraryIdentities(std::string const& _value, LibraryIdentities& _libraries, std::ostream& _errors);

/// Fills the identity of every known library into the placeholders of the hexadecimal objects, in place.
/// Unknown placeholders are reported and left alone; false on a truncated placeholder or one shared by libraries
/// of different identities, after which the texts must not be written.
bool linkBinaries(std::map<std::string, std::string>& _binaries, LibraryIdentities const& _libraries, std::ostream& _errors);

/// Writes every linked object back to its file (`replaceFile`); the one named `_stdinName` goes to `_out` instead.
/// Raises `FileError` at the first file that is refused or cannot be written.
void writeLinkedBinaries(std::map<std::string, std::string> const& _binaries, std::string const& _stdinName, std::ostream& _out);

} // namespace dev::corvel
