#include <libcorvel/outputs/SourceMaps.h>

#include <libcorvel/codegen/Compiler.h>
#include <libcorvel/interface/CompilerStack.h>

#include <libcorvel/ast/AST.h>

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
auto const nameUnknown = make_shared<string const>("z.cvl");

struct ItemShape
{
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
    array<string, 4> current{"-1", "-1", "-1", "-"};
    size_t position = 0;
    while (position <= _map.size() && !_map.empty())
    {
        size_t const end = min(_map.find(';', position), _map.size());
        string const entry = _map.substr(position, end - position);
        size_t fieldStart = 0;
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
        if (entry[2] == "-1")
            continue;
        ASSERT_TRUE(texts.count(entry[2])) << i;
        string const& text = texts.at(entry[2]);
        size_t const start = stoul(entry[0]);
        size_t const length = stoul(entry[1]);
        ASSERT_LE(start + length, text.size()) << i;
        if (items[i] == zol::AssemblyItem(Instruction::SSTORE))
        {
            EXPECT_EQ(text.substr(start, length), "x = L.twice(v)");
            storeSeen = true;
        }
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

} // namespace dev::corvel::test
