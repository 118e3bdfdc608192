// Stand-alone assembly sources of every dialect, assembled for every machine.
// The first byte chooses the dialect, the machine and the revision; the rest is the source text.

#include "FuzzSupport.h"

#include <libcorvel/interface/AssemblyStack.h>

#include <libsource/SourceReferenceFormatter.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace dev;
using namespace dev::corvel;
using namespace dev::corvel::fuzz;

namespace
{

// A revision, language or machine is picked by position in these arrays, so reordering or resizing
// one changes what an existing input selects.
std::array const c_languages{AssemblyStack::Language::Assembly, AssemblyStack::Language::StrictAssembly,
                             AssemblyStack::Language::Plix};
std::array const c_machines{AssemblyStack::Machine::Orvix, AssemblyStack::Machine::Orvix15, AssemblyStack::Machine::kWasm};
std::array const c_revisions{OrvixVersion::marnwick(),  OrvixVersion::pelvaRidge(), OrvixVersion::lornaFell(),
                             OrvixVersion::quevarium(), OrvixVersion::draventhal(), OrvixVersion()};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* _data, size_t _size)
{
    // An empty input has no settings byte to read. One byte alone is enough and gives an empty
    // source.
    if (_size < 1)
        return 0;
    uint8_t const flags = _data[0];
    // Bits 0 and 1 pick the language, 2 and 3 the machine, 4 to 7 the revision. The remainder
    // wraps surplus values: 0x5D gives StrictAssembly (1), Orvix (3 wraps to 0) and the default
    // revision (5).
    AssemblyStack::Language const language = c_languages[(flags & 3) % c_languages.size()];
    AssemblyStack::Machine const machine = c_machines[((flags >> 2) & 3) % c_machines.size()];
    OrvixVersion const revision = c_revisions[(flags >> 4) % c_revisions.size()];
    std::string const source(reinterpret_cast<char const*>(_data + 1), _size - 1);

    AssemblyStack stack(revision, language);
    bool analysed = false;
    if (!survives("analysis", [&] { analysed = stack.parseAndAnalyze("fuzz.asm", source); }))
        return 0;
    // The text is dropped, and the try sits inside the loop so that an exception for one error
    // still lets the next be formatted.
    for (auto const& error : stack.errors())
        try
        {
            SourceReferenceFormatter::formatExceptionInformation(
                *error, error->typeName(), [&](std::string const&) -> Scanner const& { return stack.scanner(); });
        }
        catch (...)
        {
        }
    if (!analysed)
    {
        // A rejected source has to leave at least one diagnostic that is more than a warning.
        if (Error::containsOnlyWarnings(stack.errors()))
            fault("analysis failed without an error");
        return 0;
    }
    // Both steps need a successful analysis. The result of printing is ignored, so assembling is
    // tried either way.
    survives("printing", [&] { stack.print(); });
    survives("assembling", [&] { stack.assemble(machine); });
    return 0;
}
