/*
 * Pins down UTF-8 validation, edit distance, quoted lists and cycle detection. The validation and
 * distance tables pair inputs with expected results and loop over them, while one test holds the
 * bounded distance check against the full distance over generated words. The cycle tests wrap the
 * detector in a small graph: edges are assigned first, then a search from a start vertex gives
 * back a vertex index or -1.
 */
#include <libcore/CycleDetector.h>
#include <libcore/StringUtils.h>
#include <libcore/UTF8.h>

#include <gtest/gtest.h>

#include <map>

using namespace dev;

TEST(UTF8, Validation)
{
    struct Case
    {
        std::string text;
        bool valid;
        // Byte offset expected for invalid text; rows with valid text carry a 0 that is not
        // compared.
        size_t position;
    };
    // A cut-off sequence is reported at its lead byte, a wrong continuation byte at its own
    // offset. In "ab\xE2\x82\xAC\xE2" the letters take bytes 0 and 1 and the full character 2 to
    // 4, so the lone lead gives 5; "\xE2\x82\x28" breaks at its third byte and gives 2.
    std::vector<Case> const cases{
        {"", true, 0},
        {"plain", true, 0},
        {"\xE2\x82\xAC", true, 0},
        {"\xF0\x9F\x98\x80", true, 0},
        {"\xF4\x8F\xBF\xBF", true, 0},
        {"\xE2\x82", false, 0},
        {"ab\xE2\x82\xAC\xE2", false, 5},
        {"\xC3\x28", false, 1},
        {"\xED\xA0\x80", false, 1},
        {"\xC0\x80", false, 1},
        {"\xE0\x9F\xBF", false, 1},
        {"\xF0\x8F\xBF\xBF", false, 1},
        {"\xF4\x90\x80\x80", false, 1},
        {"\xF5\x80\x80\x80", false, 1},
        {"\xE2\x82\x28", false, 2},
        {"\x80", false, 0},
        {"\xF8\x88\x80\x80\x80", false, 0},
    };
    for (auto const& c : cases)
    {
        // A value that no row expects, so invalid text for which the position is not written fails
        // the comparison below.
        size_t position = 12345;
        EXPECT_EQ(validateUTF8(c.text, position), c.valid) << testing::PrintToString(c.text);
        EXPECT_EQ(validateUTF8(c.text), c.valid);
        if (!c.valid)
        {
            EXPECT_EQ(position, c.position) << testing::PrintToString(c.text);
        }
    }
}

TEST(StringDistance, Table)
{
    struct Case
    {
        std::string a;
        std::string b;
        size_t distance;
        // Expected result for a maximum of 2. This is stricter than distance <= 2: unequal strings
        // must also differ by less than either length, so "a" and "b" fail with distance 1.
        bool withinTwo;
    };
    // Swapping two neighbours counts as one edit, so "ab" to "ba" costs 1 and the four swapped
    // pairs of the last row cost 4.
    std::vector<Case> const cases{
        {"", "", 0, true},
        {"abc", "abc", 0, true},
        {"ab", "ba", 1, true},
        {"a", "b", 1, false},
        {"", "ab", 2, false},
        {"balance", "balanse", 1, true},
        {"balance", "blaance", 1, true},
        {"transfer", "transfre", 1, true},
        {"ca", "abc", 3, false}, // a swapped pair is not edited again
        {"abc", "ac", 1, true},
        {"abcd", "ab", 2, false}, // not below the shorter length
        {"abcde", "ab", 3, false},
        {"kitten", "sitting", 3, false},
        {"owner", "ownerX", 1, true},
        {"abcdefgh", "badcfehg", 4, false},
    };
    for (auto const& c : cases)
    {
        EXPECT_EQ(stringDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
        EXPECT_EQ(stringDistance(c.b, c.a), c.distance) << c.b << " " << c.a;
        EXPECT_EQ(stringWithinDistance(c.a, c.b, 2), c.withinTwo) << c.a << " " << c.b;
    }
}

TEST(StringDistance, BandAgreesWithFullTable)
{
    // Every pair over a small alphabet: within-distance must match the full distance for each maximum.
    std::vector<std::string> words{""};
    // Grows the vector while walking it, which works because index and size are read anew each
    // round. Words of up to four letters over two characters give 1 + 2 + 4 + 8 + 16 = 31, so the
    // cap of 400 is not reached.
    for (size_t i = 0; i < words.size() && words.size() < 400; ++i)
        if (words[i].size() < 4)
            for (char c : std::string("ab"))
                words.push_back(words[i] + c);
    for (auto const& a : words)
        for (auto const& b : words)
            for (size_t maximum = 0; maximum < 4; ++maximum)
            {
                size_t const d = stringDistance(a, b);
                // Equal words pass even with maximum 0. For "ab" and "ba" the distance is 1: false
                // for maximum 0, true from 1 on, since 1 is below both lengths.
                bool const expected = a == b || (d <= maximum && d < a.size() && d < b.size());
                // ASSERT ends the test at the first mismatch, where EXPECT could print up to 31 *
                // 31 * 4 = 3844 messages.
                ASSERT_EQ(stringWithinDistance(a, b, maximum), expected) << a << " " << b << " " << maximum;
            }
}

TEST(StringDistance, QuotedAlternatives)
{
    EXPECT_EQ(quotedAlternativesList({}), "");
    EXPECT_EQ(quotedAlternativesList({"a"}), "\"a\"");
    EXPECT_EQ(quotedAlternativesList({"a", "b"}), "\"a\" or \"b\"");
    EXPECT_EQ(quotedAlternativesList({"a", "b", "c"}), "\"a\", \"b\" or \"c\"");
}

namespace
{

/// Vertices are the indices into one vector, so that the detector can tell them apart by address.
struct Graph
{
    explicit Graph(size_t _size)
        : vertices(_size)
    {
        for (size_t i = 0; i < _size; ++i)
            vertices[i] = static_cast<int>(i);
    }
    int const* run(size_t _start)
    {
        CycleDetector<int> detector(
            [&](int const& _vertex, CycleDetector<int>& _detector)
            {
                // Looking up a vertex without edges inserts an empty list, so end points need no
                // entry. Nested searches may insert while this loop runs; std::map keeps
                // references to its values valid then.
                for (size_t next : edges[static_cast<size_t>(_vertex)])
                    _detector.run(vertices[next]);
            });
        int const* found = detector.run(vertices[_start]);
        // Has to be read before the detector goes out of scope. Each run overwrites the flag, so
        // it describes the latest search only.
        depthExceeded = detector.depthExceeded();
        return found;
    }
    int answer(size_t _start)
    {
        int const* found = run(_start);
        // No vertex is negative, so -1 can stand for a search without result.
        return found ? *found : -1;
    }

    std::vector<int> vertices;
    std::map<size_t, std::vector<size_t>> edges;
    bool depthExceeded = false;
};

} // namespace

TEST(CycleDetector, Cycles)
{
    // Vertex 3 is reached through both 1 and 2; meeting a vertex twice on separate paths must not
    // count as a cycle.
    Graph acyclic(4);
    acyclic.edges = {{0, {1, 2}}, {1, {3}}, {2, {3}}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(acyclic.answer(i), -1);

    Graph selfLoop(1);
    selfLoop.edges = {{0, {0}}};
    EXPECT_EQ(selfLoop.answer(0), 0);

    // 0 -> 1 -> 2 -> 3 -> 2: the cycle is reported through the outermost vertex's neighbour.
    Graph deep(4);
    deep.edges = {{0, {1}}, {1, {2}}, {2, {3}}, {3, {2}}};
    EXPECT_EQ(deep.answer(0), 1);
    // Started inside the cycle, it names the neighbour of the start through which it closes.
    EXPECT_EQ(deep.answer(2), 3);
    EXPECT_FALSE(deep.depthExceeded);

    // A cycle closing at the outermost vertex names its neighbour too.
    Graph ring(3);
    ring.edges = {{0, {1}}, {1, {2}}, {2, {0}}};
    EXPECT_EQ(ring.answer(0), 1);

    // The search stops at the first cycle: the later neighbour is never entered.
    Graph first(4);
    first.edges = {{0, {1, 2}}, {1, {1}}, {2, {3}}, {3, {3}}};
    EXPECT_EQ(first.answer(0), 1);
}

TEST(CycleDetector, DepthLimit)
{
    size_t const limit = CycleDetector<int>::c_maxDepth;
    auto chain = [](size_t _length)
    {
        Graph graph(_length);
        // Writing the bound as i + 1 < _length keeps a length of 0 from wrapping around.
        for (size_t i = 0; i + 1 < _length; ++i)
            graph.edges[i] = {i + 1};
        return graph;
    };
    Graph fits = chain(limit);
    EXPECT_EQ(fits.answer(0), -1);
    EXPECT_FALSE(fits.depthExceeded);

    // One vertex past the limit gives a result although the chain has no cycle, so a non-null
    // answer has to be read together with depthExceeded.
    Graph oneMore = chain(limit + 1);
    EXPECT_EQ(oneMore.answer(0), 1);
    EXPECT_TRUE(oneMore.depthExceeded);

    Graph tooLong = chain(30000);
    EXPECT_NE(tooLong.run(0), nullptr);
    EXPECT_TRUE(tooLong.depthExceeded);
}
