#pragma once

#include <libcore/vector_ref.h>

#include <boost/filesystem/path.hpp>

#include <string>

namespace dev
{

/// The whole file, read in binary mode. Raises `FileError` "Could not read file: " and the path when the file
/// cannot be opened or read.
std::string readFileAsString(std::string const& _path);

/// The bytes of standard input followed by exactly one line feed. Raises `FileError`
/// "Could not read file: <stdin>" on a read error.
std::string readStandardInput();

/// Writes the bytes, creating missing directories (owner-only access), and leaves the file readable and
/// writable by its owner only. With `_writeDeleteRename` the data goes to a temporary name first and is
/// renamed into place. Raises `FileError` "Could not write to file: " and the path when writing fails.
void writeFile(std::string const& _path, bytesConstRef _data, bool _writeDeleteRename = false);
void writeFile(std::string const& _path, std::string const& _data, bool _writeDeleteRename = false);

/// The canonical form of the longest leading part of the path that exists, followed by the rest of the path
/// unchanged, so that ".." after a missing component is never folded against it. A part whose status cannot be
/// read (a loop of links, a name too long for the system) counts as missing.
boost::filesystem::path weaklyCanonicalFilesystemPath(boost::filesystem::path const& _path);

} // namespace dev
