// What a program that the analyser accepts can still reach in code generation: the limits of DUP and SWAP, the
// largest function frames, the constructs that the 1.5 form cannot express, and the deepest nesting.
#include <test/unit/plixcodegen/Fixtures.h>

#include <functional>

namespace dev::test
{
namespace
{

std::string manyNames(std::string const& _prefix, int _count)
{
    std::string names;
    for (int i = 1; i <= _count; ++i)
        names += (i > 1 ? ", " : "") + _prefix + std::to_string(i);
    return names;
}

std::string functionOfSize(int _parameters, int _returns)
{
    return "{ function f(" + manyNames("a", _parameters) + ") -> " + manyNames("r", _returns) + " { } }";
}

/// `_count` variables, then `_use`, which reaches the first of them.
std::string variables(int _count, std::string const& _use)
{
    std::string source = "{";
    for (int i = 1; i <= _count; ++i)
        source += " let v" + std::to_string(i);
    return source + " " + _use + " }";
}

TEST(CodeGeneration, deepestNesting)
{
    int const limit = 1280;
    AnalysedBlock const empty = analysedBlock(std::string(limit, '{') + std::string(limit, '}'));
    EXPECT_TRUE(orvixCode(empty).empty());
    EXPECT_TRUE(byteLevelCode(empty, true).empty());

    int const depth = 1000;
    std::string const source = std::string(depth, '{') + "let x := 1" + std::string(depth, '}');
    AnalysedBlock const variable = analysedBlock(source);
    EXPECT_EQ(toHex(orvixCode(variable)), unspaced("6001 50"));
    EXPECT_EQ(toHex(byteLevelCode(variable, true)), unspaced("6001 50"));

    // Each function body is compiled by a transform of its own, nested in that of the enclosing body.
    int const functions = 600;
    std::string nested = "{";
    for (int i = 0; i < functions; ++i)
        nested += " function f" + std::to_string(i) + "() {";
    nested += std::string(functions + 1, '}');
    AnalysedBlock const nestedFunctions = analysedBlock(nested);
    // 1.0: a two-byte tag push and JUMP around the body, its JUMPDEST, the return JUMP, the JUMPDEST after.
    EXPECT_EQ(orvixCode(nestedFunctions).size(), functions * 7u);
    // 1.5: the jump around the body with its four-byte label, the subroutine's start and return, the label after.
    EXPECT_EQ(byteLevelCode(nestedFunctions, true).size(), functions * 8u);
}

TEST(CodeGeneration, deepestVariablesAndLargestFrames)
{
    // Reads reach 16 items down, stores 17; a 1.0 frame holds 17 slots with its return label, a 1.5 frame 17
    // without.
    EXPECT_NO_THROW(orvixCode(analysedBlock(variables(16, "pop(v1)"))));
    EXPECT_NO_THROW(orvixCode(analysedBlock(variables(16, "v1 := 0"))));
    EXPECT_NO_THROW(orvixCode(analysedBlock(functionOfSize(8, 8))));
    EXPECT_NO_THROW(byteLevelCode(analysedBlock(functionOfSize(9, 8)), true));
}

struct FailureCase
{
    std::string source;
    AsmFlavour flavour;
    bool orvix15;
    std::function<std::string(std::function<void()>)> comment;
    std::string message;
};

template<class Exception>
std::function<std::string(std::function<void()>)> raises()
{
    return [](std::function<void()> _action) { return commentOf<Exception>(_action); };
}

TEST(CodeGeneration, codeGenerationFailures)
{
    std::string const tooDeep = "Stack too deep, try removing local variables.";
    FailureCase const cases[] = {
        {variables(17, "pop(v1)"), AsmFlavour::Strict, false, raises<corvel::UnimplementedFeatureError>(),
         "Variable inaccessible, too deep inside stack (17)"},
        {variables(17, "v1 := 0"), AsmFlavour::Strict, false, raises<corvel::UnimplementedFeatureError>(),
         "Variable inaccessible, too deep inside stack (18)"},
        {functionOfSize(9, 8), AsmFlavour::Strict, false, raises<corvel::CompilerError>(), tooDeep},
        {functionOfSize(9, 9), AsmFlavour::Strict, true, raises<corvel::CompilerError>(), tooDeep},
        {"{ a: pop(a) }", AsmFlavour::Loose, true, raises<corvel::UnimplementedFeatureError>(),
         "Cannot use plain label references in Ovrix1.5 mode."},
        {"{ 0 jump }", AsmFlavour::Loose, true, raises<corvel::UnimplementedFeatureError>(),
         "Bare JUMP instruction used for Orvix1.5"},
        {"{ 1 0 jumpi }", AsmFlavour::Loose, true, raises<corvel::UnimplementedFeatureError>(),
         "Bare JUMPI instruction used for Orvix1.5"},
        {"{ jump(0) }", AsmFlavour::Loose, true, raises<corvel::UnimplementedFeatureError>(), "Expected label"},
        {"{ let x := 0 jump(x) }", AsmFlavour::Loose, true, raises<corvel::UnimplementedFeatureError>(), "Expected label"},
    };
    for (auto const& c : cases)
    {
        AnalysedBlock const analysed = analysedBlock(c.source, c.flavour);
        EXPECT_EQ(c.comment([&] { c.orvix15 ? byteLevelCode(analysed, true) : orvixCode(analysed); }), c.message) << c.source;
    }
}

/// The location that the stack-too-deep error of the source carries, or null.
std::shared_ptr<SourceLocation> stackTooDeepLocation(std::string const& _sourceName, std::string const& _source)
{
    AnalysedBlock const analysed = analysedBlock(_source, AsmFlavour::Strict, {}, _sourceName);
    try
    {
        orvixCode(analysed);
        ADD_FAILURE() << "nothing raised";
    }
    catch (corvel::CompilerError const& _error)
    {
        if (SourceLocation const* location = boost::get_error_info<corvel::errinfo_sourceLocation>(_error))
            return std::make_shared<SourceLocation>(*location);
    }
    return nullptr;
}

TEST(CodeGeneration, stackTooDeepIsLocatedAtTheFunction)
{
    std::string const source = "{ " + functionOfSize(9, 8) + " }";
    auto const location = stackTooDeepLocation("input", source);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->start, 4);
    EXPECT_EQ(location->end, static_cast<int>(source.size()) - 4);
    EXPECT_EQ(*location->sourceName, "input");
    // The code generator's own snippets have no text to show.
    EXPECT_FALSE(stackTooDeepLocation("--CODEGEN--", source));
}

} // namespace
} // namespace dev::test
