// The stand-alone driver: its targets, its printing and how it reports failures.
#include <libcorvel/interface/AssemblyStack.h>

#include <test/unit/plixcodegen/Fixtures.h>

#include <libcore/CommonData.h>

namespace dev::test
{
namespace
{

using corvel::AssemblyStack;
using Language = AssemblyStack::Language;
using Target = AssemblyStack::Machine;

/// A stack that has parsed and analysed `_source` without any error (the loose dialect's warnings aside).
AssemblyStack analysed(std::string const& _source, Language _language = Language::StrictAssembly)
{
    AssemblyStack stack(corvel::OrvixVersion(), _language);
    // These checks record a failure and go on, so the caller gets a stack even then and its own
    // checks still run.
    EXPECT_TRUE(stack.parseAndAnalyze("input", _source)) << _source;
    for (auto const& error : stack.errors())
        if (error->type() != corvel::Error::Warning)
            ADD_FAILURE() << "diagnostic: " << error->what() << " in " << _source;
    return stack;
}

TEST(AssemblyStack, targets)
{
    AssemblyStack stack = analysed("{ let x := 1 sstore(x, 2) }");
    corvel::MachineAssemblyObject const orvix = stack.assemble(Target::Orvix);
    ASSERT_TRUE(orvix.bytecode);
    // Arguments are evaluated from last to first: the initial value 1 of x, then 2, then a copy of
    // x, the store, and the removal of x at the end of the block.
    EXPECT_EQ(toHex(orvix.bytecode->bytecode), unspaced("6001 6002 81 55 50"));
    EXPECT_NE(orvix.assembly.find("sstore"), std::string::npos) << orvix.assembly;

    // Without a jump in the source the bytes match those of the first target, but the assembly
    // text stays empty.
    corvel::MachineAssemblyObject const orvix15 = stack.assemble(Target::Orvix15);
    ASSERT_TRUE(orvix15.bytecode);
    EXPECT_EQ(toHex(orvix15.bytecode->bytecode), unspaced("6001 6002 81 55 50"));
    EXPECT_EQ(orvix15.assembly, "");

    EXPECT_EQ(commentOf<corvel::UnimplementedFeatureError>([&] { stack.assemble(Target::kWasm); }),
              "kWasm backend is not yet implemented.");
}

TEST(AssemblyStack, looseWarningsDoNotFailTheAnalysis)
{
    AssemblyStack stack(corvel::OrvixVersion(), Language::Assembly);
    EXPECT_TRUE(stack.parseAndAnalyze("input", "{ a: jump(a) }"));
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(stack.errors().empty());
    for (auto const& error : stack.errors())
        EXPECT_EQ(error->type(), corvel::Error::Warning);
    // The label a stands at offset 0, which is the pushed jump target. The other target encodes
    // the same jump differently, so the two results differ.
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix).bytecode->bytecode), unspaced("5b 6000 56"));
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix15).bytecode->bytecode), unspaced("5b b000000000"));
}

TEST(AssemblyStack, printsTypesForPlixOnly)
{
    AssemblyStack plix = analysed("{ let x:u256 := 1:u256 }", Language::Plix);
    EXPECT_NE(plix.print().find("x:u256"), std::string::npos) << plix.print();
    AssemblyStack strict = analysed("{ let x := 1 }");
    // The first colon in the output is the one of :=, so no type was printed after x.
    EXPECT_EQ(strict.print().find(':'), strict.print().find(":="));
}

TEST(AssemblyStack, failures)
{
    AssemblyStack stack(corvel::OrvixVersion(), Language::StrictAssembly);
    // Moved before use: the reporter must still fill the list that `errors` shows.
    stack = AssemblyStack(corvel::OrvixVersion(), Language::StrictAssembly);
    EXPECT_THROW(stack.scanner(), corvel::InternalCompilerError);

    // The same stack is used again for the sources that follow, and one error each time shows that
    // a new run does not keep the errors of the last. After a parser error neither printing nor
    // assembling is allowed.
    EXPECT_FALSE(stack.parseAndAnalyze("input", "{ } x"));
    EXPECT_EQ(stack.errors().size(), 1u);
    EXPECT_EQ(stack.errors().front()->type(), corvel::Error::ParserError);
    EXPECT_THROW(stack.print(), corvel::InternalCompilerError);
    EXPECT_THROW(stack.assemble(Target::Orvix), corvel::InternalCompilerError);

    // This source parses but fails in the analysis, which must block assembling just the same.
    EXPECT_FALSE(stack.parseAndAnalyze("input", "{ pop(x) }"));
    ASSERT_EQ(stack.errors().size(), 1u);
    EXPECT_STREQ(stack.errors().front()->what(), "Identifier not found.");
    EXPECT_THROW(stack.assemble(Target::Orvix), corvel::InternalCompilerError);

    // Jumps are for the loose dialect alone.
    for (std::string const source : {"{ jump(0) }", "{ jumpi(0, 1) }"})
    {
        EXPECT_FALSE(stack.parseAndAnalyze("input", source)) << source;
        ASSERT_EQ(stack.errors().size(), 1u) << source;
        EXPECT_EQ(stack.errors().front()->type(), corvel::Error::SyntaxError) << source;
    }

    // The reporter's limit ends the analysis with its notice, not with an exception.
    std::string tooManyErrors = "{";
    for (int i = 0; i < 300; ++i)
        tooManyErrors += " pop(unknown)";
    AssemblyStack limited(corvel::OrvixVersion(), Language::StrictAssembly);
    EXPECT_FALSE(limited.parseAndAnalyze("input", tooManyErrors + " }"));
    // 256 errors and the closing notice make 257; the remaining unknown names are not reported.
    ASSERT_EQ(limited.errors().size(), 257u);
    EXPECT_STREQ(limited.errors().back()->what(), "There are more than 256 errors. Aborting.");
}

TEST(AssemblyStack, analysesAParsedBlock)
{
    AnalysedBlock const parsed = analysedBlock("{ sstore(0, 7) }");
    AssemblyStack stack(corvel::OrvixVersion(), Language::StrictAssembly);
    // A block that was parsed elsewhere can be analysed without a call to parseAndAnalyze. In the
    // bytes 7 comes before 0, since the last argument is evaluated first.
    ASSERT_TRUE(stack.analyze(*parsed.block));
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix).bytecode->bytecode), unspaced("6007 6000 55"));
}

} // namespace
} // namespace dev::test
