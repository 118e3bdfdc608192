/*
 * Takes assembly text or a ready block through analysis and on to code for a chosen machine. Both
 * entry points end in analyzeParsed, which sets the success flag that assemble insists on. They
 * clear errors and flag before anything else, so a failed run cannot be followed by assembling on
 * the strength of an earlier success.
 */
#include <libcorvel/interface/AssemblyStack.h>

#include <libplix/backends/orvix/AsmCodeGen.h>
#include <libplix/backends/orvix/OrvixAssembly.h>
#include <libplix/backends/orvix/OrvixCodeTransform.h>
#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmParser.h>
#include <libplix/inlineasm/AsmPrinter.h>

#include <libsource/CharStream.h>

#include <liborvixasm/Assembly.h>

#include <libcore/Assertions.h>

using namespace dev;
using namespace dev::corvel;

// There is no fallback flavour: a value outside the listed cases runs into the assertion.
assembly::AsmFlavour dev::corvel::languageToAsmFlavour(AssemblyStack::Language _language)
{
    switch (_language)
    {
    case AssemblyStack::Language::Plix:
        return assembly::AsmFlavour::Plix;
    case AssemblyStack::Language::Assembly:
        return assembly::AsmFlavour::Loose;
    case AssemblyStack::Language::StrictAssembly:
        return assembly::AsmFlavour::Strict;
    }
    internalAssert(false, "");
}

// Members are initialised in the order the class declares them, so m_errors has to be declared
// before m_errorReporter, which is built from the list it points to.
AssemblyStack::AssemblyStack(OrvixVersion _orvixVersion, Language _language)
    : m_language(_language)
    , m_orvixVersion(_orvixVersion)
    , m_errors(std::make_unique<ErrorList>())
    , m_errorReporter(std::make_unique<ErrorReporter>(*m_errors))
{
}

bool AssemblyStack::parseAndAnalyze(std::string const& _sourceName, std::string const& _source)
{
    // Emptied in place, because the reporter was built on this very list. Leftover entries would
    // also make the test after the parse take a good source for a failed one.
    m_errors->clear();
    m_analysisSuccessful = false;
    m_scanner = std::make_shared<Scanner>(CharStream(_source), _sourceName);
    m_parserResult = assembly::Parser(*m_errorReporter, languageToAsmFlavour(m_language)).parse(m_scanner, false);
    // The parser reports nothing but fatal errors, so any entry means that the parse failed.
    if (!m_errors->empty())
        return false;
    internalAssert(m_parserResult, "");
    return analyzeParsed();
}

bool AssemblyStack::analyze(assembly::Block const& _block, Scanner const* _scanner)
{
    m_errors->clear();
    m_analysisSuccessful = false;
    // A null scanner is allowed; scanner() then works only if an earlier call has set one. Scanner
    // and block are both copied, so the caller's own objects are not held.
    if (_scanner)
        m_scanner = std::make_shared<Scanner>(*_scanner);
    m_parserResult = std::make_shared<assembly::Block>(_block);
    return analyzeParsed();
}

bool AssemblyStack::analyzeParsed()
{
    // A fresh object for each run keeps entries about an earlier block out of this one.
    m_analysisInfo = std::make_shared<assembly::AsmAnalysisInfo>();
    assembly::AsmAnalyzer analyzer(*m_analysisInfo, *m_errorReporter, m_orvixVersion, std::nullopt,
                                   languageToAsmFlavour(m_language));
    try
    {
        m_analysisSuccessful = analyzer.analyze(*m_parserResult);
    }
    catch (FatalError const&)
    {
        // The reporter's error limit: the diagnostics up to it are in the list.
        m_analysisSuccessful = false;
    }
    return m_analysisSuccessful;
}

MachineAssemblyObject AssemblyStack::assemble(Machine _machine) const
{
    // Code generation relies on what the analyzer recorded, so a successful analysis must come
    // first; a parse alone is not enough.
    internalAssert(m_analysisSuccessful, "");
    internalAssert(m_parserResult, "");
    internalAssert(m_analysisInfo, "");

    switch (_machine)
    {
    case Machine::Orvix:
    {
        // This machine fills both parts of the result, the bytecode and its readable text.
        MachineAssemblyObject object;
        zol::Assembly assembly;
        assembly::CodeGenerator::assemble(*m_parserResult, *m_analysisInfo, assembly);
        object.bytecode = std::make_shared<zol::LinkerObject>(assembly.assemble());
        object.assembly = assembly.assemblyString();
        return object;
    }
    case Machine::Orvix15:
    {
        MachineAssemblyObject object;
        plix::OrvixAssembly assembly(true);
        // The transform is a temporary that is called at once on the block and writes into
        // assembly, so finalize has to come after it. Only the bytecode is set for this machine.
        plix::CodeTransform(assembly, *m_analysisInfo, m_language == Language::Plix, true, plix::ExternalIdentifierAccess(),
                            false)(*m_parserResult);
        object.bytecode = std::make_shared<zol::LinkerObject>(assembly.finalize());
        return object;
    }
    case Machine::kWasm:
        unimplementedAssert(false, "kWasm backend is not yet implemented.");
    }
    return MachineAssemblyObject();
}

std::string AssemblyStack::print() const
{
    // A parsed block is enough here, so printing also works after a failed analysis.
    internalAssert(m_parserResult, "");
    return assembly::AsmPrinter(m_language == Language::Plix)(*m_parserResult);
}

Scanner const& AssemblyStack::scanner() const
{
    internalAssert(m_scanner, "");
    return *m_scanner;
}
