/*
 * Checks a hash table that stores four-integer values per grid cell and dominant normal face, and
 * a helper that merges vertices at equal positions. The table is driven through two doors:
 * positions and normals, which are first turned into a 64-bit key, and raw keys, which let a test
 * choose collisions and fill levels itself. The merging tests follow positions, indices and the
 * remap table together, since the three must agree afterwards.
 */
#include "Runtime/Utilities/CellTable.h"
#include "Runtime/Utilities/MurmurHash.h"
#include "Runtime/Utilities/RemoveDuplicateVertexPositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Vec3
{
    float x, y, z;
};

const uint64_t kEmpty = ~0ull;
const uint64_t kDeleted = ~0ull - 1;

// Rebuilds the expected key independently: the twelve bytes of the cell are hashed with fixed
// seeds, then the face number 0 to 5 is XORed in. Two faces of one cell therefore differ only in
// the lowest three bits.
uint64_t ExpectedKey(int32_t x, int32_t y, int32_t z, uint32_t face)
{
    const int32_t cell[3] = {x, y, z};
    return MurmurHash64(cell, sizeof(cell), 0x186726FE, 0xDEADBEEF) ^ face;
}
}

TEST(CellTable, KeysFollowCellAndDominantFace)
{
    const float s = 0.5f;
    struct Case { Vec3 position; Vec3 normal; int32_t x, y, z; uint32_t face; };
    // Cells are s wide in x and z but 4s high in y. With s = 0.5, z = 1.2 gives 2.4 and lands in
    // cell 2, while x = -0.1 gives -0.2 and lands in cell -1.
    const Case cases[] = {
        {{0.1f, 0.1f, 0.1f}, {0, 1, 0}, 0, 0, 0, 2},
        {{0.1f, 1.9f, 0.1f}, {0, -1, 0}, 0, 0, 0, 3},   // y below 4s = 2 shares the row
        {{0.1f, 2.1f, 0.1f}, {0, -1, 0}, 0, 1, 0, 3},
        {{-0.1f, 0, 1.2f}, {1, 0.5f, 0.5f}, -1, 0, 2, 0}, // floor, not truncation
        {{0, 0, 0}, {-1, 1, 1}, 0, 0, 0, 1},             // ties go to x first
        {{0, 0, 0}, {0, 1, -1}, 0, 0, 0, 2},             // then y
        {{0, 0, 0}, {0, 0.2f, 0.9f}, 0, 0, 0, 4},
        {{0, 0, 0}, {0, 0, -1}, 0, 0, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.position.x << "," << c.position.y << "," << c.position.z);
        EXPECT_EQ(ExpectedKey(c.x, c.y, c.z, c.face), CellTable::CellKey(c.position, c.normal, s));
    }
    EXPECT_NE(CellTable::CellKey(Vec3{0, 0, 0}, Vec3{0, 1, 0}, s), CellTable::CellKey(Vec3{0, 0, 0}, Vec3{0, -1, 0}, s));
}

TEST(CellTable, SetReplacesAndGetFindsValues)
{
    CellTable table(kEmpty);
    uint32_t value[4];
    EXPECT_FALSE(table.Get(Vec3{1, 1, 1}, Vec3{0, 1, 0}, value, 1.0f));
    const uint32_t first[4] = {1, 2, 3, 4};
    const uint32_t second[4] = {5, 6, 7, 8};
    EXPECT_TRUE(table.Set(Vec3{1.2f, 1, 1}, Vec3{0, 1, 0}, first, 1.0f));
    // With s = 1, x 1.2 and 1.7 both floor to 1, y 1 and 2 become 0.25 and 0.5 and floor to 0, and
    // z 1 and 1.5 floor to 1.
    EXPECT_TRUE(table.Get(Vec3{1.7f, 2, 1.5f}, Vec3{0, 1, 0}, value, 1.0f)); // same cell and face
    EXPECT_EQ(std::vector<uint32_t>(first, first + 4), std::vector<uint32_t>(value, value + 4));
    EXPECT_FALSE(table.Get(Vec3{1.2f, 1, 1}, Vec3{0, -1, 0}, value, 1.0f));
    table.Set(Vec3{1.2f, 1, 1}, Vec3{0, 1, 0}, second, 1.0f);
    EXPECT_TRUE(table.Get(Vec3{1.2f, 1, 1}, Vec3{0, 1, 0}, value, 1.0f));
    EXPECT_EQ(5u, value[0]);
    EXPECT_EQ(1u, table.GetSize());
}

TEST(CellTable, GrowsAtHalfAndShrinksAfterErasing)
{
    CellTable table(kEmpty);
    table.SetDeletedKey(kDeleted);
    const uint32_t value[4] = {9, 9, 9, 9};
    for (uint64_t key = 1; key <= 16; ++key)
        table.SetKey(key << 32 | key, value); // all start in different buckets
    // Sixteen entries fill exactly half of 32 buckets, which is still allowed; the seventeenth
    // crosses the limit and doubles the table.
    EXPECT_EQ(32u, table.GetBucketCount());
    table.SetKey(uint64_t(17) << 32 | 17, value);
    EXPECT_EQ(64u, table.GetBucketCount());
    EXPECT_EQ(17u, table.GetSize());

    // Colliding keys (same high word) still all come back.
    for (uint64_t low = 100; low < 120; ++low)
        table.SetKey(uint64_t(5) << 32 | low, value);
    uint32_t out[4];
    for (uint64_t low = 100; low < 120; ++low)
        EXPECT_TRUE(table.GetKey(uint64_t(5) << 32 | low, out)) << low;
    const size_t grown = table.GetBucketCount();
    // 17 + 20 = 37 entries exceed half of 64, hence 128 buckets.
    EXPECT_EQ(128u, grown);

    for (uint64_t low = 100; low < 120; ++low)
        EXPECT_TRUE(table.EraseKey(uint64_t(5) << 32 | low));
    // Erasing a key that is already gone reports false and must leave the size alone.
    EXPECT_FALSE(table.EraseKey(uint64_t(5) << 32 | 100));
    EXPECT_FALSE(table.GetKey(uint64_t(5) << 32 | 110, out));
    for (uint64_t key = 1; key <= 14; ++key)
        table.EraseKey(key << 32 | key);
    // 37 entries less the 20 colliding ones and keys 1 to 14 leave 15, 16 and 17.
    EXPECT_EQ(3u, table.GetSize());
    // The next insertion shrinks towards the live count, keeping the survivors.
    table.SetKey(uint64_t(77) << 32, value);
    EXPECT_LT(table.GetBucketCount(), grown);
    EXPECT_GE(table.GetBucketCount(), 32u);
    EXPECT_EQ(4u, table.GetSize());
    for (uint64_t key = 15; key <= 17; ++key)
        EXPECT_TRUE(table.GetKey(key << 32 | key, out)) << key;
}

TEST(RemoveDuplicateVertexPositions, MergesEqualPositionsAndRewritesIndices)
{
    std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    std::vector<uint16_t> indices = {0, 1, 2};
    std::vector<int32_t> remap;
    EXPECT_TRUE(RemoveDuplicateVertexPositions(positions, indices, remap));
    ASSERT_EQ(2u, positions.size());
    EXPECT_EQ(1.0f, positions[1].x);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 0}), indices);
    // The remap is indexed by old vertex and holds the new one, so old vertex 2 now points at 0.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 0}), remap);

    // Many duplicates: kept vertices stay in first-seen order.
    std::vector<Vec3> grid;
    std::vector<uint16_t> triangles;
    // Three passes over the same 50 points give 150 vertices; vertex 73 repeats vertex 23, and 73
    // % 50 = 23.
    for (int repeat = 0; repeat < 3; ++repeat)
        for (int i = 0; i < 50; ++i)
        {
            grid.push_back(Vec3{float(i % 10), float(i / 10), 0.5f});
            triangles.push_back(static_cast<uint16_t>(grid.size() - 1));
        }
    EXPECT_TRUE(RemoveDuplicateVertexPositions(grid, triangles, remap));
    ASSERT_EQ(50u, grid.size());
    for (size_t t = 0; t < triangles.size(); ++t)
        EXPECT_EQ(t % 50, triangles[t]);
}

TEST(RemoveDuplicateVertexPositions, DistinctAndNaNPositionsAreLeftAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<uint16_t> indices = {2, 1, 0};
    std::vector<int32_t> remap;
    EXPECT_FALSE(RemoveDuplicateVertexPositions(positions, indices, remap));
    EXPECT_EQ(3u, positions.size());
    EXPECT_EQ((std::vector<uint16_t>{2, 1, 0}), indices);

    // NaN compares unequal even to itself, so the first two vertices do not count as duplicates.
    std::vector<Vec3> withNaN = {{nan, 0, 0}, {nan, 0, 0}, {2, 2, 2}};
    EXPECT_FALSE(RemoveDuplicateVertexPositions(withNaN, indices, remap));
    EXPECT_EQ(3u, withNaN.size());
}
