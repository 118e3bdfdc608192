/*
 * Takes inline assembly source to bytecode in two steps. analysedBlock parses and analyses the
 * text, reporting problems as googletest failures, and its result goes to orvixCode or
 * byteLevelCode, which generate code through different assemblers. A block and its info belong
 * together, since the generators receive both.
 */
#pragma once

#include <libplix/backends/orvix/AsmCodeGen.h>
#include <libplix/backends/orvix/OrvixAssembly.h>
#include <libplix/backends/orvix/OrvixCodeTransform.h>
#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmParser.h>

#include <libsource/CharStream.h>
#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <liborvixasm/Assembly.h>

#include <libcore/CommonData.h>
#include <libcore/Exceptions.h>

#include <test/unit/ExceptionComments.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dev::test
{

using corvel::assembly::AsmFlavour;

/// A parsed block with its analysis, which must have found no error (the loose dialect's warnings aside).
struct AnalysedBlock
{
    std::shared_ptr<corvel::assembly::Block> block;
    std::shared_ptr<corvel::assembly::AsmAnalysisInfo> info = std::make_shared<corvel::assembly::AsmAnalysisInfo>();
};

// The expectations here are non-fatal: after a failed parse the function skips the analysis and
// returns a null block, with the failure already recorded.
inline AnalysedBlock analysedBlock(std::string const& _source, AsmFlavour _flavour = AsmFlavour::Strict,
                                   plix::ExternalIdentifierResolver _resolver = {}, std::string const& _sourceName = "input")
{
    corvel::ErrorList errors;
    corvel::ErrorReporter reporter(errors);
    AnalysedBlock result;
    auto scanner = std::make_shared<corvel::Scanner>(corvel::CharStream(_source), _sourceName);
    result.block = corvel::assembly::Parser(reporter, _flavour).parse(scanner, false);
    EXPECT_TRUE(result.block) << _source;
    if (result.block)
    {
        // The analyzer fills result.info through this reference, so the findings travel with the
        // returned block.
        corvel::assembly::AsmAnalyzer analyzer(*result.info, reporter, corvel::OrvixVersion(), std::nullopt, _flavour,
                                               std::move(_resolver));
        EXPECT_TRUE(analyzer.analyze(*result.block)) << _source;
    }
    // Checks the list separately from the return values above, so an error that was only reported
    // still fails the test.
    for (auto const& error : errors)
        if (error->type() != corvel::Error::Warning)
            ADD_FAILURE() << "diagnostic: " << error->what() << " in " << _source;
    return result;
}

/// The 1.0 form through a zol assembly, assembled.
inline bytes orvixCode(AnalysedBlock const& _analysed)
{
    // Dereferences the block, which must therefore not be null.
    zol::Assembly assembly;
    corvel::assembly::CodeGenerator::assemble(*_analysed.block, *_analysed.info, assembly);
    return assembly.assemble().bytecode;
}

/// The 1.0 or the 1.5 form from the byte-level assembler.
inline bytes byteLevelCode(AnalysedBlock const& _analysed, bool _orvix15)
{
    // The assembler and the transform must get the same mode: the assembler refuses plain jumps in
    // 1.5 mode and subroutine operations in 1.0 mode.
    plix::OrvixAssembly assembly(_orvix15);
    plix::CodeTransform(assembly, *_analysed.info, false, _orvix15, {}, false)(*_analysed.block);
    return assembly.finalize().bytecode;
}

/// Expected bytes are written with blanks between the instructions; the blanks carry no meaning.
inline std::string unspaced(std::string _hex)
{
    std::erase(_hex, ' ');
    return _hex;
}

} // namespace dev::test
