#pragma once

// Types built by hand and the assembly tools that the routine tests run the generated text through.

#include <test/unit/types/DeclarationFixtures.h>

#include <libcorvel/codegen/abi/ABIFunctions.h>

#include <libplix/backends/orvix/AsmCodeGen.h>
#include <libplix/inlineasm/AsmAnalysis.h>
#include <libplix/inlineasm/AsmAnalysisInfo.h>
#include <libplix/inlineasm/AsmParser.h>

#include <libsource/CharStream.h>
#include <libsource/ErrorReporter.h>
#include <libsource/Scanner.h>

#include <liborvixasm/Assembly.h>

#include <test/unit/ExceptionComments.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace dev::corvel::test
{

using dev::test::commentOf;

inline TypePointer memoryBytes(bool _isString = false)
{
    return std::make_shared<ArrayType>(DataLocation::Memory, _isString);
}

inline TypePointer arrayOf(DataLocation _location, TypePointer const& _element, std::optional<unsigned> _length = std::nullopt)
{
    if (_length)
        return std::make_shared<ArrayType>(_location, _element, u256(*_length));
    return std::make_shared<ArrayType>(_location, _element);
}

inline TypePointer externalFunction()
{
    return std::make_shared<FunctionType>(std::vector<std::string>{"uint256"}, std::vector<std::string>{},
                                          FunctionType::Kind::External);
}

/// An enum of `_count` values.
inline ASTPointer<EnumDefinition> enumDefinition(std::string const& _name, size_t _count)
{
    std::vector<ASTPointer<EnumValue>> values;
    for (size_t i = 0; i < _count; ++i)
        values.push_back(std::make_shared<EnumValue>(SourceLocation(), text("v" + std::to_string(i))));
    auto definition = std::make_shared<EnumDefinition>(SourceLocation(), text(_name), values);
    definition->annotation().canonicalName = _name;
    return definition;
}

/// A parsed and analysed block of strict assembly; `block` is null when either step failed, and `errors`
/// then says why.
struct AnalysedRoutines
{
    std::shared_ptr<assembly::Block> block;
    std::shared_ptr<assembly::AsmAnalysisInfo> info = std::make_shared<assembly::AsmAnalysisInfo>();
    std::string errors;
};

inline AnalysedRoutines analyse(std::string const& _source, OrvixVersion _revision)
{
    ErrorList errors;
    ErrorReporter reporter(errors);
    AnalysedRoutines result;
    auto scanner = std::make_shared<Scanner>(CharStream(_source), "--CODEGEN--");
    auto block = assembly::Parser(reporter, assembly::AsmFlavour::Strict).parse(scanner, false);
    if (block &&
        assembly::AsmAnalyzer(*result.info, reporter, _revision, std::nullopt, assembly::AsmFlavour::Strict, {}).analyze(*block))
        result.block = block;
    for (auto const& error : errors)
        result.errors += std::string(error->what()) + "\n";
    return result;
}

/// A plain struct with a dynamic member, one whose members pack into two slots, and an enum of three values.
struct Shapes
{
    Shapes()
    {
        setMemberTypes(*plain, {TypeProvider::uint(16), std::make_shared<ArrayType>(DataLocation::Storage)});
        setMemberTypes(*packed, {TypeProvider::uint(128), TypeProvider::uint(128), TypeProvider::uint(256)});
    }
    ASTPointer<StructDefinition> plain = structDefinition("S", {"a", "b"});
    ASTPointer<StructDefinition> packed = structDefinition("P", {"x", "y", "z"});
    ASTPointer<EnumDefinition> colours = enumDefinition("E", 3);
};

/// The bytecode of a block of strict assembly that must parse and analyse.
inline bytes assemble(std::string const& _source, OrvixVersion _revision)
{
    AnalysedRoutines analysed = analyse(_source, _revision);
    EXPECT_TRUE(analysed.block) << analysed.errors << _source;
    if (!analysed.block)
        return {};
    zol::Assembly assembly;
    assembly::CodeGenerator::assemble(*analysed.block, *analysed.info, assembly);
    return assembly.assemble().bytecode;
}

} // namespace dev::corvel::test
