// Corvel sources through the whole driver and every output of the command line.
// The first byte chooses the settings; the rest is the source text, split into several sources at lines of the
// form "==== Source: NAME ====".

#include "FuzzSupport.h"

#include <corvelc/CombinedJson.h>
#include <corvelc/GasOutput.h>
#include <corvelc/SyntaxTreeOutput.h>

#include <libcorvel/interface/CompilerStack.h>

#include <libsource/Scanner.h>
#include <libsource/SourceReferenceFormatter.h>

#include <liborvixasm/Instruction.h>

#include <libcore/JSON.h>

#include <json/json.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::fuzz;

namespace
{

std::array const c_revisions{OrvixVersion::marnwick(),  OrvixVersion::pelvaRidge(), OrvixVersion::lornaFell(),
                             OrvixVersion::quevarium(), OrvixVersion::draventhal(), OrvixVersion()};
// Indexed by the top two bits of the first byte without a remainder, so it has to keep at least
// four entries.
std::array const c_runs{200u, 1u, 0u, 1000000u};

std::set<std::string> const c_combinedItems{"abi",    "metadata",       "bin",    "bin-runtime", "clone-bin", "opcodes", "asm",
                                            "srcmap", "srcmap-runtime", "hashes", "devdoc",      "userdoc",   "ast"};

// Maps each source name to its text. For example "a", "==== Source: b ====", "c" on three lines
// gives fuzz.cvl the text "a" and b the text "c", each ending in a newline. When a name is
// repeated, the later text replaces the earlier one.
std::map<std::string, std::string> splitSources(std::string const& _text)
{
    std::string const header = "==== Source: ";
    std::string const headerEnd = " ====";
    std::map<std::string, std::string> sources;
    std::string name = "fuzz.cvl";
    std::string content;
    std::istringstream lines(_text);
    // A header line must be longer than its two fixed parts together, so the name has at least one
    // character and the parts cannot overlap. Any trailing character, even a space, makes the line
    // ordinary text.
    for (std::string line; std::getline(lines, line);)
        if (line.size() > header.size() + headerEnd.size() && line.compare(0, header.size(), header) == 0 &&
            line.compare(line.size() - headerEnd.size(), headerEnd.size(), headerEnd) == 0)
        {
            // Text before the first header becomes fuzz.cvl only if there is some, whereas a
            // source named otherwise is kept even when empty.
            if (!content.empty() || name != "fuzz.cvl")
                sources[name] = content;
            name = line.substr(header.size(), line.size() - header.size() - headerEnd.size());
            content.clear();
        }
        else
            content += line + "\n";
    // The last source has no header after it to store it. It is stored even when empty, so the map
    // has at least one entry.
    sources[name] = content;
    return sources;
}

/// The diagnostic texts the command line prints; a place outside the held texts is tolerated there, so here too.
void formatDiagnostics(CompilerStack const& _compiler)
{
    // Each error has its own try, so one that cannot be formatted does not keep the rest from
    // being tried.
    for (auto const& error : _compiler.errors())
        try
        {
            SourceReferenceFormatter::formatExceptionInformation(
                *error, error->typeName(), [&](std::string const& _name) -> Scanner const& { return _compiler.scanner(_name); });
        }
        catch (...)
        {
        }
}

// Expects a compiler whose compile() succeeded. Every output is a separate step whose result is
// ignored, so a failing one does not keep the later ones from running.
void writeOutputs(CompilerStack const& _compiler, std::map<std::string, std::string> const& _sources, OrvixVersion _revision,
                  bool _pretty)
{
    // Each output is computed in full and dropped, so that large outputs do not pile up across the steps.
    std::ostream sink(nullptr);
    // A stream without a buffer discards what is written, but the operand of << is still
    // evaluated, and that evaluation is what is exercised.
    survives("combined JSON", [&] { sink << combinedJson(_compiler, _sources, c_combinedItems, _pretty); });
    // The shared item set is constant, so the extra item goes into a copy and the same outputs are
    // requested a second time with it.
    std::set<std::string> compactItems = c_combinedItems;
    compactItems.insert("compact-format");
    survives("compact combined JSON", [&] { sink << combinedJson(_compiler, _sources, compactItems, _pretty); });
    for (SyntaxTreeForm form : {SyntaxTreeForm::Text, SyntaxTreeForm::LegacyJson, SyntaxTreeForm::CompactJson})
        survives("syntax tree", [&] { outputSyntaxTrees(form, "trees", _compiler, _sources, _revision, sink); });

    for (std::string const& contract : _compiler.contractNames())
    {
        survives("file name", [&] { sink << _compiler.filesystemFriendlyName(contract); });
        survives("assembly text", [&] { sink << _compiler.assemblyString(contract, _sources); });
        survives("assembly JSON", [&] { sink << jsonPrettyPrint(_compiler.assemblyJSON(contract, _sources)); });
        survives("gas", [&] { printGasEstimates(_compiler.gasEstimates(contract), sink); });
        // Both documents share one step, so an exception from the first skips the second.
        survives(
            "lumadoc",
            [&] { sink << jsonPrettyPrint(_compiler.lumadocDev(contract)) << jsonPrettyPrint(_compiler.lumadocUser(contract)); });
        survives("opcodes", [&] { sink << disassemble(_compiler.runtimeObject(contract).bytecode); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* _data, size_t _size)
{
    if (_size < 1)
        return 0;
    // Bit 0 switches the optimiser, bits 1 to 3 pick the revision (6 and 7 wrap to the first two),
    // bit 4 literal sources, bit 5 pretty output and bits 6 and 7 the runs. 0xB5, for example,
    // means optimised, lornaFell, literal, pretty and 0 runs.
    uint8_t const flags = _data[0];
    bool const optimise = flags & 1;
    OrvixVersion const revision = c_revisions[((flags >> 1) & 7) % c_revisions.size()];
    bool const literalSources = flags & 16;
    bool const pretty = flags & 32;
    unsigned const runs = c_runs[flags >> 6];
    std::map<std::string, std::string> const sources =
        splitSources(std::string(reinterpret_cast<char const*>(_data + 1), _size - 1));

    CompilerStack compiler(refuseRead);
    compiler.useMetadataLiteralSources(literalSources);
    for (auto const& [name, content] : sources)
        compiler.addSource(name, content);
    // Has to follow the loop above, because adding a source resets the revision.
    compiler.setOrvixVersion(revision);
    compiler.setOptimiserSettings(optimise, runs);

    bool successful = false;
    if (!survives("compilation", [&] { successful = compiler.compile(); }))
        return 0;
    // Runs before the success check, so the warnings of a successful compilation are formatted as
    // well.
    formatDiagnostics(compiler);
    if (!successful)
    {
        // A failed compilation has to report something beyond warnings, otherwise the user would
        // get no reason for it.
        if (Error::containsOnlyWarnings(compiler.errors()))
            fault("compilation failed without an error");
        return 0;
    }
    // The outputs read the texts the driver holds, imported files included.
    std::map<std::string, std::string> held;
    for (std::string const& name : compiler.sourceNames())
        held[name] = compiler.scanner(name).source();
    writeOutputs(compiler, held, revision, pretty);
    return 0;
}
