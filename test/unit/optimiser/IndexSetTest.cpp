#include <liborvixasm/gas/IndexSet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

using namespace dev::zol;

namespace
{

/// The indices a test looks at: both ends of leaves and of the reach of each height of root, and far ones.
std::vector<uint64_t> probes()
{
    std::vector<uint64_t> indices{
        0, 1, 63, 64, 65, 511, 512, 4095, 4096, 1u << 20, (uint64_t(1) << 40) + 7, ~uint64_t(0) - 1, ~uint64_t(0)};
    for (uint64_t i = 0; i < 300; i += 7)
        indices.push_back(i);
    return indices;
}

void expectHolds(IndexSet const& _set, std::set<uint64_t> const& _expected)
{
    for (uint64_t index : probes())
        EXPECT_EQ(_set.contains(index), _expected.count(index) > 0) << index;
    for (uint64_t index : _expected)
        EXPECT_TRUE(_set.contains(index)) << index;
}

} // namespace

TEST(IndexSet, insertContainsAndEquality)
{
    IndexSet set;
    std::set<uint64_t> expected;
    expectHolds(set, expected);
    // Out of order, across leaves and heights of the root, and again.
    for (uint64_t index : {uint64_t(5), uint64_t(4096), uint64_t(0), uint64_t(63), uint64_t(64), uint64_t(5), ~uint64_t(0),
                           uint64_t(511), uint64_t(4096)})
    {
        EXPECT_EQ(set.insert(index), expected.insert(index).second) << index;
        expectHolds(set, expected);
    }

    // The same indices in another order, one at a time, are equal only when all are in; so is a union of halves.
    IndexSet other;
    IndexSet firstHalf;
    IndexSet secondHalf;
    size_t position = 0;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it, ++position)
    {
        EXPECT_FALSE(other == set);
        other.insert(*it);
        (position % 2 ? firstHalf : secondHalf).insert(*it);
    }
    EXPECT_TRUE(other == set);
    EXPECT_FALSE(firstHalf == set);
    firstHalf.unite(secondHalf);
    EXPECT_TRUE(firstHalf == set);
    expectHolds(firstHalf, expected);
    EXPECT_TRUE(IndexSet() == IndexSet());
    IndexSet low;
    low.insert(3);
    IndexSet high;
    high.insert(1 << 12);
    EXPECT_FALSE(low == high);
}

TEST(IndexSet, copiesAreIndependent)
{
    // Paths copy their sets at every branch and go on adding to each copy and joining them: a random history of
    // copies, new sets, insertions, intersection tests and unions, held against ordered sets.
    std::mt19937_64 random(7);
    std::vector<IndexSet> sets(1);
    std::vector<std::set<uint64_t>> expected(1);
    auto expectedIntersect = [&](size_t _i, size_t _j)
    {
        return std::any_of(expected[_i].begin(), expected[_i].end(),
                           [&](uint64_t _index) { return expected[_j].count(_index) > 0; });
    };
    // How often intersects answered no and yes, which the history must both reach.
    size_t intersections[2] = {0, 0};
    auto checkIntersects = [&](size_t _i, size_t _j)
    {
        bool const intersect = expectedIntersect(_i, _j);
        EXPECT_EQ(sets[_i].intersects(sets[_j]), intersect) << _i << " " << _j;
        EXPECT_EQ(sets[_j].intersects(sets[_i]), intersect) << _j << " " << _i;
        ++intersections[intersect];
    };
    for (int step = 0; step < 3000; ++step)
    {
        size_t const i = random() % sets.size();
        switch (random() % 5)
        {
        case 0:
            sets.push_back(sets[i]);
            expected.push_back(expected[i]);
            break;
        case 4:
            // A path of its own, sharing nothing.
            sets.emplace_back();
            expected.emplace_back();
            break;
        case 1:
        {
            size_t const j = random() % sets.size();
            checkIntersects(i, j);
            sets[i].unite(sets[j]);
            expected[i].insert(expected[j].begin(), expected[j].end());
            break;
        }
        default:
        {
            // Mostly small indices, so that copies share leaves, now and then a far one.
            uint64_t const index = random() % 16 == 0 ? random() : random() % 2000;
            EXPECT_EQ(sets[i].insert(index), expected[i].insert(index).second);
            break;
        }
        }
    }
    for (size_t i = 0; i < sets.size(); ++i)
    {
        expectHolds(sets[i], expected[i]);
        for (size_t j = 0; j < sets.size(); j += 5)
        {
            EXPECT_EQ(sets[i] == sets[j], expected[i] == expected[j]) << i << " " << j;
            checkIntersects(i, j);
        }
    }
    EXPECT_GT(intersections[0], 100u);
    EXPECT_GT(intersections[1], 100u);
}
