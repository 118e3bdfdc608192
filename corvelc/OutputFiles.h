#pragma once

#include <string>

namespace dev::corvel
{

/// Writes `_data` as the file `_path`. Without `_overwrite` the file is created exclusively and false is returned
/// when an entry of that name exists (a dangling link included), with nothing written. With it an existing
/// regular file is truncated and written in place. Raises `FileError` "Could not write to file: " and the path
/// when the entry is not a regular file (a directory, a pipe, a device, a link that leads nowhere) or the write
/// fails.
bool writeOutputFile(std::string const& _path, std::string const& _data, bool _overwrite);

/// Replaces the regular file behind `_path` (a link stays a link and its target is replaced) by one holding
/// `_data`. The data goes to a new file beside it that is renamed into place, so a failed write leaves the old
/// file whole; the new file keeps the old one's owner and group. A file its user may not write is refused as a
/// write in place would be. Raises `FileError` "Could not write to file: " and `_path` on any refusal or failure.
void replaceFile(std::string const& _path, std::string const& _data);

} // namespace dev::corvel
