/*
 * Checks compressed source maps against the text they are supposed to point at. Hand-built items
 * test the compression alone through mapOf(), while the other tests compile small contracts. Two
 * of those expand the maps with decompress(), so that entry i can be set beside assembly item or
 * instruction i. An entry holds start, length, source index and jump type in that order; the index
 * selects the text from which start and length cut a piece. Tests with a CompilerStack add the
 * sources first, then analyse or compile, and only then read indices or maps.
 */
#include <libcorvel/outputs/SourceMaps.h>

#include <test/unit/outputs/SourceMapDecoding.h>

#include <libcorvel/codegen/Compiler.h>
#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/ast/AST.h>

#include <libcore/Exceptions.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace std;

namespace dev::corvel::test
{

namespace
{

using JumpType = zol::AssemblyItem::JumpType;

auto const nameA = make_shared<string const>("a.cvl");
auto const nameB = make_shared<string const>("b.cvl");
// Another object with the text of nameA: the index must follow the text, not the pointer.
auto const nameAAgain = make_shared<string const>("a.cvl");
// Missing from the table in mapOf(), so an item located here is expected to get index -1, just
// like an item with a null name.
auto const nameUnknown = make_shared<string const>("z.cvl");

// One assembly item reduced to what its map entry depends on. The end is exclusive: {2, 5} is
// written as start 2 and length 3.
struct ItemShape
{
    // A -1 in either position means that this position is unknown. The length then comes out as -1
    // too: {3, -1} after {3, 8} gives `:-1`.
    int start;
    int end;
    shared_ptr<string const> name;
    JumpType jump = JumpType::Ordinary;
};

struct MapCase
{
    char const* what;
    vector<ItemShape> items;
    string expected;
};

// Gives every item the same instruction, so the resulting entries can differ only through location
// and jump type.
string mapOf(vector<ItemShape> const& _shapes)
{
    zol::AssemblyItems items;
    for (ItemShape const& shape : _shapes)
    {
        zol::AssemblyItem item(Instruction::ADD, SourceLocation(shape.start, shape.end, shape.name));
        item.setJumpType(shape.jump);
        items.push_back(item);
    }
    return computeSourceMapping(items, {{"a.cvl", 0}, {"b.cvl", 1}});
}

/// The entries of a compressed map with every field filled in from the entries before it.
vector<array<string, 4>> decompress(string const& _map)
{
    vector<array<string, 4>> entries;
    // Carried from entry to entry and never reset: `0:10:0:-;;2:3::i` expands to {0, 10, 0, -},
    // the same again, then {2, 3, 0, i}.
    array<string, 4> current{"-1", "-1", "-1", "-"};
    size_t position = 0;
    // With `<=` an empty last entry still counts: in `0:1:0:-;` the position after the semicolon
    // equals the size and stands for a second instruction. An empty map is excluded separately,
    // since it means no entries, not one.
    while (position <= _map.size() && !_map.empty())
    {
        // After the last semicolon find() returns npos, which min() turns into the end of the
        // text; position then lands one past the size and ends the loop.
        size_t const end = min(_map.find(';', position), _map.size());
        string const entry = _map.substr(position, end - position);
        size_t fieldStart = 0;
        // An entry may have fewer than four fields. Past its last one, fieldStart is entry.size()
        // + 1, so the loop stops and the remaining fields keep their values.
        for (unsigned field = 0; field < 4 && fieldStart <= entry.size(); ++field)
        {
            size_t const fieldEnd = min(entry.find(':', fieldStart), entry.size());
            if (fieldEnd > fieldStart)
                current[field] = entry.substr(fieldStart, fieldEnd - fieldStart);
            fieldStart = fieldEnd + 1;
        }
        entries.push_back(current);
        position = end + 1;
    }
    return entries;
}

} // namespace

TEST(SourceMaps, CompiledCodePointsAtItsText)
{
    // The first source sorts after the second, so it has index 1.
    string const library =
        "pragma corvel >=0.0;\nlibrary L { function twice(uint a) internal pure returns (uint) { return a + a; } }\n";
    string const main = "pragma corvel >=0.0;\nimport \"b.cvl\";\ncontract C {\n    uint x;\n    function set(uint v) "
                        "public { x = L.twice(v); }\n}\n";
    CompilerStack stack;
    stack.addSource("c.cvl", main);
    stack.addSource("b.cvl", library);
    ASSERT_TRUE(stack.parseAndAnalyze());
    // The library is a contract node too, but of b.cvl, so searching the nodes of c.cvl alone
    // finds C.
    ContractDefinition const* contract = nullptr;
    for (auto const& node : stack.ast("c.cvl").nodes())
        if (auto const* found = dynamic_cast<ContractDefinition const*>(node.get()))
            contract = found;
    ASSERT_TRUE(contract);
    Compiler compiler;
    compiler.compileContract(*contract, {}, bytes());

    zol::AssemblyItems const& items = compiler.runtimeAssemblyItems();
    vector<array<string, 4>> const entries = decompress(computeSourceMapping(items, stack.sourceIndices()));
    ASSERT_EQ(entries.size(), items.size());
    map<string, string> const texts{{"0", library}, {"1", main}};
    set<string> pieces;
    bool jumpsIn = false;
    bool storeSeen = false;
    for (size_t i = 0; i < items.size(); ++i)
    {
        array<string, 4> const& entry = entries[i];
        jumpsIn = jumpsIn || entry[3] == "i";
        // Without a source there is no text to cut from, and start or length may be -1, which
        // stoul() would turn into a huge number.
        if (entry[2] == "-1")
            continue;
        ASSERT_TRUE(texts.count(entry[2])) << i;
        string const& text = texts.at(entry[2]);
        size_t const start = stoul(entry[0]);
        size_t const length = stoul(entry[1]);
        // substr() silently shortens a range that runs past the end, so a wrong length has to be
        // caught before the text is compared.
        ASSERT_LE(start + length, text.size()) << i;
        if (items[i] == zol::AssemblyItem(Instruction::SSTORE))
        {
            EXPECT_EQ(text.substr(start, length), "x = L.twice(v)");
            storeSeen = true;
        }
        // Collected in a set because the library's code may hold additions with other ranges; one
        // of them has to cover `a + a`.
        if (items[i] == zol::AssemblyItem(Instruction::ADD) && entry[2] == "0")
            pieces.insert(text.substr(start, length));
    }
    // The addition of the library function is located in the library's source.
    EXPECT_TRUE(pieces.count("a + a"));
    EXPECT_TRUE(jumpsIn);
    EXPECT_TRUE(storeSeen);
}

TEST(SourceMaps, CompressionTable)
{
    // A field equal to the one in the entry before is left empty, and empty fields at the end lose
    // their colons too. In the last case the ranges 5..7, 5..9 and 6..10 have lengths 2, 4 and 4,
    // so the second entry changes only its length (`:4`) and the third only its start (`6`). The
    // first entry leaves out fields that are -1, yet spells out its jump type even when that is
    // ordinary.
    vector<MapCase> const cases{
        {"empty list", {}, ""},
        {"repeat, jump into, back to ordinary",
         {{0, 10, nameA}, {0, 10, nameA}, {2, 5, nameA, JumpType::IntoFunction}, {2, 5, nameA}},
         "0:10:0:-;;2:3::i;:::-"},
        {"first item without location", {{-1, -1, nullptr}}, ":::-"},
        {"start without end", {{3, 8, nameA}, {3, -1, nameA}}, "3:5:0:-;:-1"},
        {"end without start", {{3, 8, nameA}, {-1, 8, nameA}}, "3:5:0:-;-1:-1"},
        {"back to no source", {{1, 4, nameB}, {1, 4, nullptr}}, "1:3:1:-;::-1"},
        {"name that is no source, first entry leaves -1 empty", {{0, 1, nameUnknown}}, "0:1::-"},
        {"name that is no source after one", {{0, 1, nameA}, {0, 1, nameUnknown}}, "0:1:0:-;::-1"},
        {"jump out of a function", {{0, 1, nameA, JumpType::OutOfFunction}, {0, 1, nameA}}, "0:1:0:o;:::-"},
        {"only the jump changes", {{0, 1, nameA}, {0, 1, nameA, JumpType::IntoFunction}}, "0:1:0:-;:::i"},
        {"sources alternate, names by text",
         {{0, 1, nameA}, {0, 1, nameB}, {0, 1, nameAAgain}, {0, 1, nameUnknown}},
         "0:1:0:-;::1;::0;::-1"},
        {"middle field changes, later ones kept", {{5, 7, nameA}, {5, 9, nameA}, {6, 10, nameA}}, "5:2:0:-;:4;6"},
    };
    for (MapCase const& c : cases)
        EXPECT_EQ(mapOf(c.items), c.expected) << c.what;
}

TEST(SourceMaps, DriverMapsHaveOneEntryPerDecodedInstruction)
{
    string const library =
        "pragma corvel >=0.0;\nlibrary L { function inc(uint a) internal pure returns (uint) { return a + 1; } }\n";
    string const main =
        "pragma corvel >=0.0;\nimport \"b.cvl\";\ncontract C {\n    uint x;\n    constructor() public { x = "
        "3; }\n    function set(uint v) public { x = L.inc(v); }\n}\ncontract Abstract { function f() public; }\n";
    for (bool optimise : {false, true})
    {
        SCOPED_TRACE(optimise ? "optimised" : "unoptimised");
        CompilerStack stack;
        stack.addSource("a.cvl", main);
        stack.addSource("b.cvl", library);
        stack.setOptimiserSettings(optimise);
        ASSERT_TRUE(stack.compile());
        // Indices follow the sorted names, not the order of analysis, which takes the imported library first.
        map<string, string> const texts{{"0", main}, {"1", library}};

        bytes const& runtime = stack.runtimeObject("a.cvl:C").bytecode;
        bytes const& creation = stack.object("a.cvl:C").bytecode;
        // runtimeCodeEnd() reads the last two bytes, so code too short for that has to stop the
        // test here.
        ASSERT_GT(runtime.size(), 2u);
        size_t const runtimeEnd = runtimeCodeEnd(runtime);
        // The creation code is followed by a zero byte and the runtime code.
        ASSERT_LT(runtime.size(), creation.size());
        // With 100 bytes of creation code and 60 of runtime code this gives 39: byte 39 is the
        // zero and the runtime code starts at 40. The size check above keeps the subtraction from
        // wrapping around.
        size_t const creationEnd = creation.size() - runtime.size() - 1;
        ASSERT_EQ(runtime[runtimeEnd], 0);
        ASSERT_EQ(creation[creationEnd], 0);
        ASSERT_TRUE(equal(runtime.begin(), runtime.end(), creation.begin() + ptrdiff_t(creationEnd + 1)));

        // One of the two code objects with its map and the source text expected for its first
        // storage write. The bytecode is only referred to, so it must outlive this struct.
        struct Code
        {
            char const* what;
            bytes const& code;
            size_t end;
            string const* map;
            string storedText;
        };
        for (Code const& c : {Code{"creation", creation, creationEnd, stack.sourceMapping("a.cvl:C"), "x = 3"},
                              Code{"runtime", runtime, runtimeEnd, stack.runtimeSourceMapping("a.cvl:C"), "x = L.inc(v)"}})
        {
            SCOPED_TRACE(c.what);
            // A missing map is a null pointer, so this has to come before the map is dereferenced.
            ASSERT_TRUE(c.map);
            vector<size_t> const offsets = instructionOffsets(c.code, c.end);
            vector<array<string, 4>> const entries = decompress(*c.map);
            // Offsets count instructions, not bytes: a push and its immediate bytes share one
            // entry.
            ASSERT_EQ(entries.size(), offsets.size());

            bool const isRuntime = string(c.what) == "runtime";
            bool storeSeen = false;
            bool libraryCodeSeen = false;
            bool jumpsIn = false;
            for (size_t i = 0; i < offsets.size(); ++i)
            {
                uint8_t const opcode = c.code[offsets[i]];
                array<string, 4> const& entry = entries[i];
                // Only jumps go into or out of a function.
                if (entry[3] != "-")
                {
                    EXPECT_EQ(opcode, uint8_t(Instruction::JUMP)) << i;
                }
                jumpsIn = jumpsIn || entry[3] == "i";
                if (entry[2] == "-1")
                    continue;
                ASSERT_TRUE(texts.count(entry[2])) << i;
                string const& text = texts.at(entry[2]);
                size_t const start = stoul(entry[0]);
                size_t const length = stoul(entry[1]);
                ASSERT_LE(start + length, text.size()) << i;
                libraryCodeSeen = libraryCodeSeen || entry[2] == "1";
                if (opcode == uint8_t(Instruction::SSTORE) && !storeSeen)
                {
                    EXPECT_EQ(text.substr(start, length), c.storedText);
                    EXPECT_EQ(entry[2], "0");
                    storeSeen = true;
                }
            }
            EXPECT_TRUE(storeSeen);
            // The library's internal function is called from the runtime code only.
            EXPECT_EQ(libraryCodeSeen, isRuntime);
            // The constructor only assigns a constant, so its code has no call whose jump would be
            // marked `i`.
            EXPECT_EQ(jumpsIn, isRuntime);
        }

        // Cached: the same text is handed out again.
        EXPECT_EQ(stack.sourceMapping("a.cvl:C"), stack.sourceMapping("C"));
        // The results are pointers, so equality means one shared string, reached by the full name
        // or by `C` alone.
        EXPECT_EQ(stack.runtimeSourceMapping("a.cvl:C"), stack.runtimeSourceMapping("C"));
        // A contract without code has no map, not an empty one.
        EXPECT_EQ(stack.sourceMapping("a.cvl:Abstract"), nullptr);
        EXPECT_EQ(stack.runtimeSourceMapping("a.cvl:Abstract"), nullptr);
        // An unknown name throws; null is kept for a known contract without code.
        EXPECT_THROW(stack.sourceMapping("a.cvl:Missing"), CompilerError);
    }
}

TEST(SourceMaps, RecompilationRenewsTheMaps)
{
    CompilerStack stack;
    stack.addSource("a.cvl", "pragma corvel >=0.0;\ncontract C { function f(uint a) public pure returns (uint) { return a * 8 + "
                             "2 * 3; } }\n");
    ASSERT_TRUE(stack.compile());
    // Copied by value, so the first text is still there to compare with after the second
    // compilation.
    string const before = *stack.runtimeSourceMapping("C");
    stack.setOptimiserSettings(true);
    ASSERT_TRUE(stack.compile());
    // The optimiser folds the constant product, so the items differ; the maps must follow them.
    EXPECT_EQ(*stack.runtimeSourceMapping("C"), computeSourceMapping(*stack.runtimeAssemblyItems("C"), stack.sourceIndices()));
    // The expected text is computed afresh from the current items, so a map kept from the first
    // compilation would not go unnoticed.
    EXPECT_EQ(*stack.sourceMapping("C"), computeSourceMapping(*stack.assemblyItems("C"), stack.sourceIndices()));
    EXPECT_NE(*stack.runtimeSourceMapping("C"), before);
}

} // namespace dev::corvel::test
