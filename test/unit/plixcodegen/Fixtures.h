#pragma once

#include <libcorvel/interface/AssemblyStack.h>

#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmParser.h>

#include <libsource/CharStream.h>

#include <libcore/CommonData.h>
#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <string>

namespace dev::test
{

using Language = corvel::AssemblyStack::Language;
using Target = corvel::AssemblyStack::Machine;

/// A stack that has parsed and analysed `_source` without any error (the loose dialect's warnings aside).
inline corvel::AssemblyStack analysed(std::string const& _source, Language _language = Language::StrictAssembly)
{
    corvel::AssemblyStack stack(corvel::OrvixVersion(), _language);
    bool const success = stack.parseAndAnalyze("input", _source);
    EXPECT_TRUE(success) << _source;
    for (auto const& error : stack.errors())
        if (error->type() != corvel::Error::Warning)
            ADD_FAILURE() << "diagnostic: " << error->what() << " in " << _source;
    return stack;
}

inline bytes bytecodeOf(std::string const& _source, Language _language, Target _target)
{
    corvel::AssemblyStack stack = analysed(_source, _language);
    return stack.assemble(_target).bytecode->bytecode;
}

/// A parsed block with its analysis, for driving the code transform directly.
struct AnalysedBlock
{
    std::shared_ptr<corvel::assembly::Block> block;
    std::shared_ptr<corvel::assembly::AsmAnalysisInfo> info = std::make_shared<corvel::assembly::AsmAnalysisInfo>();
};

inline AnalysedBlock analysedBlock(std::string const& _source, corvel::assembly::AsmFlavour _flavour,
                                   plix::ExternalIdentifierResolver _resolver = {})
{
    corvel::ErrorList errors;
    corvel::ErrorReporter reporter(errors);
    AnalysedBlock result;
    auto scanner = std::make_shared<corvel::Scanner>(corvel::CharStream(_source), "input");
    result.block = corvel::assembly::Parser(reporter, _flavour).parse(scanner, false);
    EXPECT_TRUE(result.block) << _source;
    if (result.block)
    {
        corvel::assembly::AsmAnalyzer analyzer(*result.info, reporter, corvel::OrvixVersion(), std::nullopt, _flavour,
                                               std::move(_resolver));
        EXPECT_TRUE(analyzer.analyze(*result.block)) << _source;
    }
    for (auto const& error : errors)
        if (error->type() != corvel::Error::Warning)
            ADD_FAILURE() << "diagnostic: " << error->what() << " in " << _source;
    return result;
}

/// Expected bytes are written with blanks between the instructions; the blanks carry no meaning.
inline std::string unspaced(std::string _hex)
{
    std::erase(_hex, ' ');
    return _hex;
}

/// The comment of the `Exception` that `_action` raises; a test failure when it raises none.
template<class Exception, class Action>
std::string commentOf(Action&& _action)
{
    try
    {
        _action();
    }
    catch (Exception const& _exception)
    {
        return _exception.comment() ? *_exception.comment() : "<no comment>";
    }
    ADD_FAILURE() << "nothing raised";
    return "<nothing raised>";
}

} // namespace dev::test
