// The small value records: colours, packing, quaternion and vector operators, and their transfer names.
#include "Runtime/Utilities/AABB.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Plane.h"
#include "Runtime/Utilities/Quaternion.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Sphere.h"
#include "Runtime/Utilities/Vector2.h"
#include "Runtime/Utilities/Vector4.h"
#include "Tests/TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Checks small math records against hand-worked values: colour conversion and packing, the field
// names each record reports, object sizes and a few plane and sphere queries. Names are gathered
// by passing a recording transfer to a record's Transfer method, and the opposite direction feeds
// a value in by name and looks at the resulting colour. The tests share no state, so their order
// does not matter.
TEST(MathColor, PackingPutsRedInTheLowestByte)
{
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.GetUInt32(), 0x44332211u);
    EXPECT_EQ(ColorRGBA32(0x44332211u), c);

    struct Case
    {
        ColorRGBAf input;
        ColorRGBA32 expected;
    };
    // Channels are clamped to 0..1 and rounded to the nearest step: 0.5 * 255 = 127.5 becomes 128
    // and 0.25 * 255 = 63.75 becomes 64. NaN is expected to become 0.
    const Case cases[] = {
        {ColorRGBAf(0, 0.5f, 1, 1), ColorRGBA32(0, 128, 255, 255)},
        {ColorRGBAf(-1, 2, NAN, 0.25f), ColorRGBA32(0, 255, 0, 64)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ColorRGBA32(k.input), k.expected);

    // 51 / 255 is 0.2.
    EXPECT_TRUE(CompareApproximately(ColorRGBA32(255, 0, 51, 255).ToColorRGBAf(), ColorRGBAf(1, 0, 0.2f, 1), 1e-6f));
    EXPECT_EQ(Lerp(ColorRGBAf(0, 0, 0, 0), ColorRGBAf(1, 2, 3, 4), 0.5f), ColorRGBAf(0.5f, 1, 1.5f, 2));
}

namespace
{
template<class Record>
std::vector<std::string> TransferredNames(Record value)
{
    MathTest::RecordingTransfer recorder;
    value.Transfer(recorder);
    return recorder.Names();
}
} // namespace

TEST(MathRecords, TransferNames)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(TransferredNames(Vector2f()), (Names{"x", "y"}));
    EXPECT_EQ(TransferredNames(Vector4f()), (Names{"x", "y", "z", "w"}));
    EXPECT_EQ(TransferredNames(Quaternionf()), (Names{"x", "y", "z", "w"}));
    EXPECT_EQ(TransferredNames(ColorRGBA32()), (Names{"rgba"}));
    EXPECT_EQ(TransferredNames(ColorRGBAf()), (Names{"r", "g", "b", "a"}));
    EXPECT_EQ(TransferredNames(Rectf()), (Names{"x", "y", "width", "height"}));
    EXPECT_EQ(TransferredNames(Sphere()), (Names{"center.x", "center.y", "center.z", "radius"}));
    EXPECT_EQ(TransferredNames(MinMaxAABB()), (Names{"m_Min.x", "m_Min.y", "m_Min.z", "m_Max.x", "m_Max.y", "m_Max.z"}));
}

TEST(MathRecords, ReadingAColourThroughItsPackedWord)
{
    MathTest::TableReadingTransfer reader;
    // A double holds any 32-bit integer exactly. From the lowest byte up, the word reads 01, 00,
    // FF, 80: red 1, green 0, blue 255, alpha 128.
    reader.values["rgba"] = static_cast<double>(0x80FF0001u);
    ColorRGBA32 c;
    c.Transfer(reader);
    EXPECT_EQ(c, ColorRGBA32(1, 0, 255, 128));
}

TEST(MathRecords, LayoutsThatOtherCodeReadsAsFloatArrays)
{
    // The sizes equal the number of floats times four, so a padding byte, an extra field or a
    // virtual method would stop the build here.
    static_assert(sizeof(Vector2f) == 8 && sizeof(Vector3f) == 12 && sizeof(Vector4f) == 16, "vector layouts");
    static_assert(sizeof(Quaternionf) == 16 && sizeof(Matrix4x4f) == 64 && sizeof(Matrix3x3f) == 36, "rotation layouts");
    static_assert(sizeof(AABB) == 24 && sizeof(MinMaxAABB) == 24 && sizeof(Rectf) == 16, "box layouts");
    Plane p(Vector3f(0, 0, 2), -4);
    // Normal and distance are both divided by the normal's length 2, so the plane stays in place:
    // (0, 0, 2), -4 becomes (0, 0, 1), -2. The point at z = 5 is then 5 - 2 = 3 away.
    p.NormalizeRobust();
    EXPECT_EQ(p.normal, Vector3f(0, 0, 1));
    EXPECT_EQ(p.distance, -2.0f);
    EXPECT_EQ(p.GetDistanceToPoint(Vector3f(0, 0, 5)), 3.0f);
    // The point lies exactly one radius from the centre, so the surface counts as inside.
    EXPECT_TRUE(Sphere(Vector3f(1, 0, 0), 1).Contains(Vector3f(2, 0, 0)));
}
