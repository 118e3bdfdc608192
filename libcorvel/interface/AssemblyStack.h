#pragma once

#include <libplix/inlineasm/AsmData.h>

#include <libsource/Error.h>
#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <liborvixasm/LinkerObject.h>
#include <liborvixasm/OrvixVersion.h>

#include <memory>
#include <string>

namespace dev::corvel
{

namespace assembly
{
struct AsmAnalysisInfo;
}

/// The result of assembling: the bytecode (null when nothing was assembled) and, for the Orvix target only,
/// the text listing.
struct MachineAssemblyObject
{
    std::shared_ptr<zol::LinkerObject> bytecode;
    std::string assembly;
};

/// Runs one stand-alone source of assembly, strict assembly or Plix through parsing, analysis, printing and
/// assembly for a machine. Every diagnostic comes from the parser and the analyser.
class AssemblyStack
{
public:
    enum class Language
    {
        Plix,
        Assembly,
        StrictAssembly
    };
    enum class Machine
    {
        Orvix,
        Orvix15,
        kWasm
    };

    explicit AssemblyStack(OrvixVersion _orvixVersion = OrvixVersion(), Language _language = Language::Assembly);

    /// True when the source parsed without error and the analysis succeeded; warnings stay in `errors()`.
    bool parseAndAnalyze(std::string const& _sourceName, std::string const& _source);
    /// Analyses a copy of an already parsed block.
    bool analyze(assembly::Block const& _block, Scanner const* _scanner = nullptr);

    /// Needs a successful analysis. Errors of code generation pass through.
    MachineAssemblyObject assemble(Machine _machine) const;

    /// The text of the parsed block, typed exactly for Plix.
    std::string print() const;

    ErrorList const& errors() const { return *m_errors; }
    Scanner const& scanner() const;

private:
    bool analyzeParsed();

    Language m_language = Language::Assembly;
    OrvixVersion m_orvixVersion;
    std::shared_ptr<Scanner> m_scanner;
    bool m_analysisSuccessful = false;
    std::shared_ptr<assembly::Block> m_parserResult;
    std::shared_ptr<assembly::AsmAnalysisInfo> m_analysisInfo;
    /// Both held by pointer, so that the reporter keeps referring to this stack's list when the stack is moved.
    std::unique_ptr<ErrorList> m_errors;
    std::unique_ptr<ErrorReporter> m_errorReporter;
};

/// The dialect of a language.
assembly::AsmFlavour languageToAsmFlavour(AssemblyStack::Language _language);

} // namespace dev::corvel
