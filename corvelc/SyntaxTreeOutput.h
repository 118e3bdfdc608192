#pragma once

#include <libcorvel/interface/CompilerStack.h>

#include <liborvixasm/OrvixVersion.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>

namespace dev::corvel
{

enum class SyntaxTreeForm
{
    Text,
    LegacyJson,
    CompactJson
};

/// The name of the file that holds the tree of `_sourceName` in the output directory: the last element of the source
/// name and ".ast", or "_json.ast" for both JSON forms.
std::string syntaxTreeFileName(std::string const& _sourceName, SyntaxTreeForm _form);

/// Writes the syntax tree of every source, in name order. With `_createFile` each tree goes into the file that
/// `syntaxTreeFileName` names, and text trees carry no gas figures;
/// otherwise everything goes to `_out` under `_title`, text trees with the statement-level gas figures of the
/// last contract when it has code.
void outputSyntaxTrees(SyntaxTreeForm _form, std::string const& _title, CompilerStack const& _compiler,
                       std::map<std::string, std::string> const& _sources, OrvixVersion _orvixVersion,
                       std::function<void(std::string const&, std::string const&)> const& _createFile, std::ostream& _out);

} // namespace dev::corvel
