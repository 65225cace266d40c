// Triangle strips: conversions both ways keep every triangle and its winding, strips join with
// degenerate triangles, a non-manifold edge refuses, and the radix sorter orders like a stable sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "Runtime/Filters/TriangleStripConversion.h"
#include "Runtime/Filters/TriangleStripper.h"

namespace
{
// Conversions are judged by turning a triangle list into a strip and back, then comparing both
// lists as multisets of triangles. Triangle order and starting corner therefore do not matter,
// while winding and repeats do. Small hand-written lists pin exact strips and refusals, and
// generated grids feed the same round trip. The sorter is checked separately, against
// std::stable_sort. The generators have fixed seeds, so a failing round comes up again on the next
// run.
typedef std::tuple<uint32_t, uint32_t, uint32_t> Triangle;

// Triangles with their smallest corner first: the same triangle and winding compare equal.
std::multiset<Triangle> Rotated(const std::vector<uint32_t>& list)
{
    // A multiset keeps repeats, so a triangle that comes back twice or goes missing makes the
    // comparison fail.
    std::multiset<Triangle> out;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
    {
        uint32_t a = list[i], b = list[i + 1], c = list[i + 2];
        // Turning the corners keeps the winding, where a swap would reverse it: (2, 1, 3) becomes
        // (1, 3, 2). The strict comparisons let equal corners stop the loop.
        while (a > b || a > c)
            std::tie(a, b, c) = std::make_tuple(b, c, a);
        out.insert(Triangle(a, b, c));
    }
    return out;
}

// A grid of random diagonals with random cells left out: every edge has at most two triangles.
std::vector<uint32_t> RandomManifold(std::mt19937& random, int width, int height)
{
    std::vector<uint32_t> triangles;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // A row holds width + 1 corners. With width 2, cell (1, 1) has a = 4, b = 5, d = 7 and
            // c = 8.
            const uint32_t a = uint32_t(y * (width + 1) + x), b = a + 1, d = a + uint32_t(width) + 1, c = d + 1;
            const bool flip = random() & 1;
            const int keep = int(random() % 4);  // 0: empty cell, 1-2: one triangle, 3: both
            // Without flip the cell splits along a-c into (a, b, c) and (a, c, d); with it, along
            // b-d into (a, b, d) and (b, c, d). Either way both triangles wind in the order a, b,
            // c, d, so they run along the shared edge in opposite directions.
            const uint32_t first[3] = {a, b, flip ? d : c}, second[3] = {flip ? b : a, c, d};
            if (keep == 1 || keep == 3)
                triangles.insert(triangles.end(), first, first + 3);
            if (keep == 2 || keep == 3)
                triangles.insert(triangles.end(), second, second + 3);
        }
    return triangles;
}
} // namespace

TEST(TriangleStrips, SmallCases)
{
    std::vector<uint32_t> strip;
    const uint32_t one[3] = {0, 1, 2};
    ASSERT_TRUE(Stripify(one, 3, strip));
    // The strip may start at another corner: 2, 0, 1 is 0, 1, 2 turned, with the same winding.
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 1}), strip);

    const uint32_t shared[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(Stripify(shared, 6, strip));
    // Two triangles sharing edge 1-2 need four indices, which leaves no room for joining ones.
    EXPECT_EQ(4u, strip.size());
    std::vector<uint32_t> back;
    Destripify(strip.data(), strip.size(), back);
    EXPECT_EQ(Rotated({0, 1, 2, 2, 1, 3}), Rotated(back));

    const uint32_t apart[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(Stripify(apart, 6, strip));
    back.clear();
    Destripify(strip.data(), strip.size(), back);
    EXPECT_EQ(Rotated({0, 1, 2, 3, 4, 5}), Rotated(back));
    // These triangles share no corner, so the strip needs extra indices to join them; the count
    // must leave out the degenerate triangles those make.
    EXPECT_EQ(2u, CountStripTriangles(strip.data(), strip.size()));

    const uint32_t fan[9] = {0, 1, 2, 1, 0, 3, 0, 1, 4};  // edge (0, 1) in three triangles
    EXPECT_FALSE(Stripify(fan, 9, strip));
    // The strip still held the previous case's result, so this shows that a refusal empties it.
    EXPECT_TRUE(strip.empty());
    EXPECT_FALSE(Stripify(one, 2, strip));
}

TEST(TriangleStrips, StripsConvertToTrianglesInTheirWinding)
{
    const uint32_t strip[6] = {0, 1, 2, 3, 3, 4};  // the 3, 3 pair makes two degenerate triangles
    std::vector<uint32_t> triangles;
    StripToTriangles(strip, 6, triangles);
    // Every second window is reversed to keep the winding: 0, 1, 2 stays, and 1, 2, 3 comes out as
    // 2, 1, 3. The windows 2, 3, 3 and 3, 3, 4 repeat a corner and are dropped.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 2, 1, 3}), triangles);
    EXPECT_EQ(2u, CountStripTriangles(strip, 6));
}

TEST(TriangleStrips, DestripifyOfStripifyGivesBackEveryTriangleOnRandomManifolds)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        // Widths run from 2 to 10 and heights from 1 to 7. The cycles of 9 and 7 have no common
        // factor, so no pair of sizes repeats within 40 rounds.
        const std::vector<uint32_t> triangles = RandomManifold(random, 2 + round % 9, 1 + round % 7);
        // On a small grid every cell can come out empty, which leaves nothing to convert.
        if (triangles.empty())
            continue;
        std::vector<uint32_t> strip, back;
        ASSERT_TRUE(Stripify(triangles.data(), triangles.size(), strip));
        Destripify(strip.data(), strip.size(), back);
        EXPECT_EQ(Rotated(triangles), Rotated(back));
    }
}

TEST(RadixSorter, OrdersLikeAStableSortSignedAndUnsigned)
{
    std::mt19937 random(99);
    for (bool signedKeys : {false, true})
        for (size_t count : {size_t(1), size_t(7), size_t(300), size_t(5000)})
        {
            SCOPED_TRACE(count);
            std::vector<uint32_t> keys(count);
            // The subtraction wraps on purpose: 5 - 20 gives 0xFFFFFFF1, which is -15 when signed
            // and a huge key when unsigned. The two orders therefore differ on the same keys.
            for (uint32_t& key : keys)
                key = (random() % 3 == 0) ? random() : uint32_t(random() % 40) - 20u;  // many repeats
            std::vector<uint32_t> expected(count);
            for (size_t i = 0; i < count; ++i)
                expected[i] = uint32_t(i);
            // Indices are sorted, not keys, so equal keys must keep their indices in rising order.
            // The ranks are compared with that exact order.
            std::stable_sort(expected.begin(), expected.end(), [&](uint32_t a, uint32_t b) {
                return signedKeys ? int32_t(keys[a]) < int32_t(keys[b]) : keys[a] < keys[b];
            });
            RadixSorter sorter;
            const uint32_t* ranks = sorter.Sort(keys.data(), count, signedKeys);
            EXPECT_EQ(expected, std::vector<uint32_t>(ranks, ranks + count));
        }
}
