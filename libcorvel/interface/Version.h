#pragma once

#include <libcore/Common.h>

#include <string>

namespace dev::corvel
{

/// MAJOR.MINOR.PATCH of this compiler.
extern char const* VersionNumber;
/// The version number, then "-" and the pre-release tag, then "+" and the commit and platform tags, each part only
/// when the build gives it. Read as a semantic version by the version pragma check.
extern std::string const VersionString;
/// As `VersionString` without the platform tag: the form recorded in the metadata, equal on every platform.
extern std::string const VersionStringStrict;

/// Eight bytes: 0, the major, minor and patch numbers (low 8 bits each), and the four bytes of the commit tag.
/// Raises `InternalCompilerError` when `VersionString` lacks that shape, as a build without commit tag does.
bytes binaryVersion();

/// The same read from any version text.
bytes binaryVersion(std::string const& _version);

} // namespace dev::corvel
