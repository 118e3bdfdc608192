// The stand-alone driver, and the failures of code generation that a program accepted by the analyser can reach.
#include <test/unit/plixcodegen/Fixtures.h>

#include <libcore/CommonData.h>

#include <functional>

namespace dev::test
{
namespace
{

using corvel::AssemblyStack;

// Numbers start at 1 and the separator precedes all names but the first: ("a", 3) gives "a1, a2,
// a3", and a count of 0 gives an empty string.
std::string manyNames(std::string const& _prefix, int _count)
{
    std::string names;
    for (int i = 1; i <= _count; ++i)
        names += (i > 1 ? ", " : "") + _prefix + std::to_string(i);
    return names;
}

// Sizes (2, 1) give "{ function f(a1, a2) -> r1 { } }". The body is empty, so only the frame
// itself can exceed the reach of the stack instructions.
std::string functionOfSize(int _parameters, int _returns)
{
    return "{ function f(" + manyNames("a", _parameters) + ") -> " + manyNames("r", _returns) + " { } }";
}

/// `_count` variables, then `_use`, which reaches the first of them.
std::string variables(int _count, std::string const& _use)
{
    // A count of 2 with "pop(v1)" gives "{ let v1 let v2 pop(v1) }". Each declaration adds one
    // stack slot, which leaves v1 the deepest.
    std::string source = "{";
    for (int i = 1; i <= _count; ++i)
        source += " let v" + std::to_string(i);
    return source + " " + _use + " }";
}

TEST(AssemblyStack, targets)
{
    AssemblyStack stack = analysed("{ let x := 1 sstore(x, 2) }");
    corvel::MachineAssemblyObject const orvix = stack.assemble(Target::Orvix);
    ASSERT_TRUE(orvix.bytecode);
    // Arguments are evaluated from last to first: 1 is pushed for x, then the value 2, then 81
    // (DUP2) copies x from below the 2 as the key. 55 stores, and 50 pops x at the end of the
    // block.
    EXPECT_EQ(toHex(orvix.bytecode->bytecode), unspaced("6001 6002 81 55 50"));
    EXPECT_NE(orvix.assembly.find("sstore"), std::string::npos) << orvix.assembly;

    // Without jumps or functions the two targets produce the same bytes, but this one leaves the
    // text listing empty.
    corvel::MachineAssemblyObject const orvix15 = stack.assemble(Target::Orvix15);
    ASSERT_TRUE(orvix15.bytecode);
    EXPECT_EQ(toHex(orvix15.bytecode->bytecode), unspaced("6001 6002 81 55 50"));
    EXPECT_EQ(orvix15.assembly, "");

    EXPECT_EQ(commentOf<corvel::UnimplementedFeatureError>([&] { stack.assemble(Target::kWasm); }),
              "kWasm backend is not yet implemented.");
}

// The label and the jump are reported in the loose dialect, yet only as warnings, so the analysis
// returns true and both targets can still be assembled.
TEST(AssemblyStack, looseWarningsDoNotFailTheAnalysis)
{
    AssemblyStack stack(corvel::OrvixVersion(), Language::Assembly);
    EXPECT_TRUE(stack.parseAndAnalyze("input", "{ a: jump(a) }"));
    ASSERT_FALSE(stack.errors().empty());
    for (auto const& error : stack.errors())
        EXPECT_EQ(error->type(), corvel::Error::Warning);
    // The label sits at offset 0. Target 1.0 pushes that offset in one byte and jumps with 56,
    // while 1.5 uses a single jump instruction followed by a four-byte label.
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix).bytecode->bytecode), unspaced("5b 6000 56"));
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix15).bytecode->bytecode), unspaced("5b b000000000"));
}

TEST(AssemblyStack, printsTypesForPlixOnly)
{
    AssemblyStack plix = analysed("{ let x:u256 := 1:u256 }", Language::Plix);
    EXPECT_NE(plix.print().find("x:u256"), std::string::npos) << plix.print();
    AssemblyStack strict = analysed("{ let x := 1 }");
    // Equal positions mean that the first colon printed is the one of `:=`; a type after x would
    // put a colon before it.
    EXPECT_EQ(strict.print().find(":"), strict.print().find(":="));
}

TEST(AssemblyStack, failures)
{
    AssemblyStack stack(corvel::OrvixVersion(), Language::StrictAssembly);
    // Moved before use: the reporter must still fill the list that `errors` shows.
    stack = AssemblyStack(corvel::OrvixVersion(), Language::StrictAssembly);
    // No source has been given yet, so there is no scanner to return.
    EXPECT_THROW(stack.scanner(), corvel::InternalCompilerError);

    // The block itself is complete; the error is the token left after it. Once parsing has failed,
    // neither printing nor assembling is allowed.
    EXPECT_FALSE(stack.parseAndAnalyze("input", "{ } x"));
    EXPECT_EQ(stack.errors().size(), 1u);
    EXPECT_EQ(stack.errors().front()->type(), corvel::Error::ParserError);
    EXPECT_THROW(stack.print(), corvel::InternalCompilerError);
    EXPECT_THROW(stack.assemble(Target::Orvix), corvel::InternalCompilerError);

    EXPECT_FALSE(stack.parseAndAnalyze("input", "{ pop(x) }"));
    // The same stack is used again, and a count of 1 shows that the parser error of the previous
    // call was dropped rather than added to.
    ASSERT_EQ(stack.errors().size(), 1u);
    EXPECT_STREQ(stack.errors().front()->what(), "Identifier not found.");
    // This source parses but fails the analysis, and that alone is enough to make assembling
    // throw.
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
    // Each of the 300 statements has one unknown name, which is enough to pass the limit of 256.
    for (int i = 0; i < 300; ++i)
        tooManyErrors += " pop(unknown)";
    AssemblyStack limited(corvel::OrvixVersion(), Language::StrictAssembly);
    EXPECT_FALSE(limited.parseAndAnalyze("input", tooManyErrors + " }"));
    // The 256 errors that were kept, plus the closing notice as the last entry.
    ASSERT_EQ(limited.errors().size(), 257u);
    EXPECT_STREQ(limited.errors().back()->what(), "There are more than 256 errors. Aborting.");
}

// Enters through `analyze` with a block parsed elsewhere, so the stack assembles without ever
// having been given source text. The bytes push 7 before 0, as the last argument is evaluated
// first.
TEST(AssemblyStack, analysesAParsedBlock)
{
    AnalysedBlock const parsed = analysedBlock("{ sstore(0, 7) }", corvel::assembly::AsmFlavour::Strict);
    AssemblyStack stack(corvel::OrvixVersion(), Language::StrictAssembly);
    ASSERT_TRUE(stack.analyze(*parsed.block));
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix).bytecode->bytecode), unspaced("6007 6000 55"));
}

TEST(AssemblyStack, deepestNesting)
{
    int const depth = 1000;
    std::string const source = std::string(depth, '{') + "let x := 1" + std::string(depth, '}');
    AssemblyStack stack = analysed(source);
    // Blocks add no code of their own, so the thousand levels leave just the push of 1 and the pop
    // of x.
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix).bytecode->bytecode), unspaced("6001 50"));
    EXPECT_EQ(toHex(stack.assemble(Target::Orvix15).bytecode->bytecode), unspaced("6001 50"));

    // Each function body is compiled by a transform of its own, nested in that of the enclosing body.
    int const functions = 600;
    std::string nested = "{";
    for (int i = 0; i < functions; ++i)
        nested += " function f" + std::to_string(i) + "() {";
    // One closing brace for each function body and one for the outer block, 601 in all.
    nested += std::string(functions + 1, '}');
    // At seven bytes per function the 1.0 code is 4200 bytes long, so its tags need two bytes; at
    // eight bytes the 1.5 code takes 4800.
    AssemblyStack nestedFunctions = analysed(nested);
    // 1.0: a two-byte tag push and JUMP around the body, its JUMPDEST, the return JUMP, the JUMPDEST after.
    EXPECT_EQ(nestedFunctions.assemble(Target::Orvix).bytecode->bytecode.size(), functions * 7u);
    // 1.5: the jump around the body with its four-byte label, the subroutine's start and return, the label after.
    EXPECT_EQ(nestedFunctions.assemble(Target::Orvix15).bytecode->bytecode.size(), functions * 8u);
}

TEST(AssemblyStack, deepestVariablesAndLargestFrames)
{
    // Reads reach 16 items down, stores 17; a 1.0 frame holds 17 slots with its return label, a 1.5 frame 17
    // without.
    EXPECT_NO_THROW(bytecodeOf(variables(16, "pop(v1)"), Language::StrictAssembly, Target::Orvix));
    // The new value lies on top of the 16 variables, which makes v1 the 17th item, the deepest
    // that a swap can reach.
    EXPECT_NO_THROW(bytecodeOf(variables(16, "v1 := 0"), Language::StrictAssembly, Target::Orvix));
    // 8 parameters, 8 return values and the return label make 17 slots. The 1.5 case below has no
    // label on the stack and so has room for a ninth parameter.
    EXPECT_NO_THROW(bytecodeOf(functionOfSize(8, 8), Language::StrictAssembly, Target::Orvix));
    EXPECT_NO_THROW(bytecodeOf(functionOfSize(9, 8), Language::StrictAssembly, Target::Orvix15));
}

struct FailureCase
{
    std::string source;
    Language language;
    Target target;
    // Runs the given action and returns the comment of the exception expected from it. Hiding the
    // exception type behind a function lets cases with different types share one table.
    std::function<std::string(std::function<void()>)> comment;
    std::string message;
};

// Binds the exception type for a row of the table: the returned function passes its action to
// `commentOf` for that type.
template<class Exception>
std::function<std::string(std::function<void()>)> raises()
{
    return [](std::function<void()> _action) { return commentOf<Exception>(_action); };
}

TEST(AssemblyStack, codeGenerationFailures)
{
    std::string const tooDeep = "Stack too deep, try removing local variables.";
    // The first four rows are each one step past a limit that the test above still accepts. With
    // 17 variables a read finds v1 at depth 17, and a store at 18 because the new value lies above
    // it. The frames need 18 slots: 9 + 8 and the return label for 1.0, 9 + 9 for 1.5. The other
    // rows are loose programs whose jumps or labels have no 1.5 form, since the target of a jump
    // must be a label known when the code is generated.
    FailureCase const cases[] = {
        {variables(17, "pop(v1)"), Language::StrictAssembly, Target::Orvix, raises<corvel::UnimplementedFeatureError>(),
         "Variable inaccessible, too deep inside stack (17)"},
        {variables(17, "v1 := 0"), Language::StrictAssembly, Target::Orvix, raises<corvel::UnimplementedFeatureError>(),
         "Variable inaccessible, too deep inside stack (18)"},
        {functionOfSize(9, 8), Language::StrictAssembly, Target::Orvix, raises<corvel::CompilerError>(), tooDeep},
        {functionOfSize(9, 9), Language::StrictAssembly, Target::Orvix15, raises<corvel::CompilerError>(), tooDeep},
        {"{ a: pop(a) }", Language::Assembly, Target::Orvix15, raises<corvel::InternalCompilerError>(),
         "Cannot use plain label references in Ovrix1.5 mode."},
        {"{ 0 jump }", Language::Assembly, Target::Orvix15, raises<corvel::InternalCompilerError>(),
         "Bare JUMP instruction used for Orvix1.5"},
        {"{ 1 0 jumpi }", Language::Assembly, Target::Orvix15, raises<corvel::InternalCompilerError>(),
         "Bare JUMPI instruction used for Orvix1.5"},
        {"{ jump(0) }", Language::Assembly, Target::Orvix15, raises<corvel::InternalCompilerError>(), "Expected label"},
        {"{ let x := 0 jump(x) }", Language::Assembly, Target::Orvix15, raises<corvel::InternalCompilerError>(),
         "Expected label"},
    };
    for (auto const& c : cases)
    {
        // The analysis runs outside the checked action, so a row passes only if the failure comes
        // from `assemble`.
        AssemblyStack stack = analysed(c.source, c.language);
        EXPECT_EQ(c.comment([&] { stack.assemble(c.target); }), c.message) << c.source;
    }
}

/// The location that the stack-too-deep error of the source carries, or null.
std::shared_ptr<SourceLocation> stackTooDeepLocation(std::string const& _sourceName, std::string const& _source)
{
    AssemblyStack stack(corvel::OrvixVersion(), Language::StrictAssembly);
    EXPECT_TRUE(stack.parseAndAnalyze(_sourceName, _source));
    try
    {
        stack.assemble(Target::Orvix);
        // Records the failure without leaving the function, which then returns null like an error
        // without a location.
        ADD_FAILURE() << "nothing raised";
    }
    catch (corvel::CompilerError const& _error)
    {
        // The location belongs to the exception, which ends with this handler, so a copy is
        // returned.
        if (SourceLocation const* location = boost::get_error_info<corvel::errinfo_sourceLocation>(_error))
            return std::make_shared<SourceLocation>(*location);
    }
    return nullptr;
}

TEST(AssemblyStack, stackTooDeepIsLocatedAtTheFunction)
{
    std::string const source = "{ " + functionOfSize(9, 8) + " }";
    auto const location = stackTooDeepLocation("input", source);
    ASSERT_TRUE(location);
    // The added "{ " and the one from `functionOfSize` put the function at offset 4. Behind its
    // closing brace come two times " }", so its exclusive end is 4 before the end of the source.
    EXPECT_EQ(location->start, 4);
    EXPECT_EQ(location->end, static_cast<int>(source.size()) - 4);
    EXPECT_EQ(*location->sourceName, "input");
    // The code generator's own snippets have no text to show.
    EXPECT_FALSE(stackTooDeepLocation("--CODEGEN--", source));
}

} // namespace
} // namespace dev::test
