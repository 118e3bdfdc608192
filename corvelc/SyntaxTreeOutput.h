#pragma once

#include <libcorvel/interface/CompilerStack.h>

#include <liborvixasm/OrvixVersion.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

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

/// The tree of one source as a file of the output directory.
struct SyntaxTreeFile
{
    std::string const& sourceName;
    /// As `syntaxTreeFileName` names it.
    std::string fileName;
    /// Makes the file's text; a text tree carries no gas figures there.
    std::function<std::string()> content;
};

/// The files of the trees of every source, in name order. Each holds references to `_compiler` and `_sources`.
std::vector<SyntaxTreeFile> syntaxTreeFiles(SyntaxTreeForm _form, CompilerStack const& _compiler,
                                            std::map<std::string, std::string> const& _sources);

/// Writes the syntax tree of every source, in name order, to `_out` under `_title`, text trees with the
/// statement-level gas figures of the last contract when it has code.
void outputSyntaxTrees(SyntaxTreeForm _form, std::string const& _title, CompilerStack const& _compiler,
                       std::map<std::string, std::string> const& _sources, OrvixVersion _orvixVersion, std::ostream& _out);

} // namespace dev::corvel
