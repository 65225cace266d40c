// Ribbon geometry of the line and trail renderers: side vectors of straight, bent and doubled-back
// polylines, widths, texture coordinates, both colour blends and the bounds of a build.
#include "Runtime/Camera/LineBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// What one build hands back, with the vertices in point order, two to a point: vertices[2 * i] is
// the minus side and vertices[2 * i + 1] the plus side of point i.
struct Built
{
    std::vector<LineVertex> vertices;
    MinMaxAABB bounds;
};

// Runs one build into buffers of its own and returns them by value. The vertex array gets its full
// size before its address is taken, because BuildLineStrip receives only a raw pointer and the
// point count; resizing it afterwards would leave outVertices dangling. Colours stay at their
// defaults.
Built Build(const std::vector<Vector3f>& points, float startWidth, float endWidth,
            const LineGradient* gradient = nullptr, const Matrix4x4f& worldToCamera = Matrix4x4f::identity)
{
    Built built;
    built.vertices.resize(points.size() * 2);
    LineParameters parameters;
    parameters.outVertices = built.vertices.data();
    parameters.bounds = &built.bounds;
    parameters.gradient = gradient;
    parameters.worldToCamera = worldToCamera;
    parameters.startWidth = startWidth;
    parameters.endWidth = endWidth;
    BuildLineStrip(parameters, points.data(), int(points.size()));
    return built;
}

// Allows each component an error of 1e-5, so that rounding in the side vectors does not fail a
// case.
void ExpectNear(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-5f);
    EXPECT_NEAR(expected.y, actual.y, 1e-5f);
    EXPECT_NEAR(expected.z, actual.z, 1e-5f);
}
} // namespace

// The camera sits at the origin looking down -z (identity world-to-camera), so each vertex pair
// is the point moved by half the width along the side vector, minus side first.
TEST(BuildLineStrip, WidensEachPointSidewaysAcrossTheLineAndTheEyeRay)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        float startWidth, endWidth;
        std::vector<Vector3f> expected; // 2n vertex positions
    };
    // A width is split evenly over both sides, so width 1 moves a vertex by 0.5. The side has no
    // depth part in these cases, which is why each expected vertex keeps the z of its point. For
    // the taper, the middle of three points has width 0.5 and its vertices lie at y = -0.25 and
    // 0.25.
    const Case cases[] = {
        {"straight along x: the side is +-y",
         {{0, 0, -10}, {1, 0, -10}, {2, 0, -10}},
         1, 1,
         {{0, -0.5f, -10}, {0, 0.5f, -10}, {1, -0.5f, -10}, {1, 0.5f, -10}, {2, -0.5f, -10}, {2, 0.5f, -10}}},
        {"bent upwards: the corner takes the outgoing segment's side",
         {{0, 0, -10}, {1, 0, -10}, {1, 1, -10}},
         1, 1,
         {{0, -0.5f, -10}, {0, 0.5f, -10}, {1.5f, 0, -10}, {0.5f, 0, -10}, {1.5f, 1, -10}, {0.5f, 1, -10}}},
        {"doubled back: the side flips at the turn",
         {{0, 0, -10}, {1, 0, -10}, {0, 0, -10}},
         1, 1,
         {{0, -0.5f, -10}, {0, 0.5f, -10}, {1, 0.5f, -10}, {1, -0.5f, -10}, {0, 0.5f, -10}, {0, -0.5f, -10}}},
        {"two points: the last pair keeps the first pair's side",
         {{0, 0, -10}, {0, 3, -10}},
         2, 2,
         {{1, 0, -10}, {-1, 0, -10}, {1, 3, -10}, {-1, 3, -10}}},
        {"on the eye axis pointing away: a zero side vector joins both vertices",
         {{0, 0, -1}, {0, 0, -2}},
         1, 1,
         {{0, 0, -1}, {0, 0, -1}, {0, 0, -2}, {0, 0, -2}}},
        {"start width 1 and end width 0: the last pair collapses to the point",
         {{0, 0, -10}, {1, 0, -10}, {2, 0, -10}},
         1, 0,
         {{0, -0.5f, -10}, {0, 0.5f, -10}, {1, -0.25f, -10}, {1, 0.25f, -10}, {2, 0, -10}, {2, 0, -10}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Built built = Build(c.points, c.startWidth, c.endWidth);
        // A size mismatch has to stop the test here, because the loop below indexes both arrays by
        // the expected count.
        ASSERT_EQ(c.expected.size(), built.vertices.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectNear(c.expected[i], built.vertices[i].position);
        }
    }
}

// The point (4, 0, 0) becomes (4, 0, -10) in view space, and half the width of 2 puts its plus
// side at y = 1. The bounds stay in world space and flat in y, as they take neither the view
// transform nor the width.
TEST(BuildLineStrip, WorksInViewSpaceAndGrowsTheBoundsWithTheWorldPointsOnly)
{
    Matrix4x4f worldToCamera;
    worldToCamera.SetTranslate(Vector3f(0, 0, -10)); // the camera stands at z = +10
    const std::vector<Vector3f> points = {{0, 0, 0}, {4, 0, 0}};
    const Built built = Build(points, 2, 2, nullptr, worldToCamera);
    ExpectNear(Vector3f(0, -1, -10), built.vertices[0].position);
    ExpectNear(Vector3f(4, 1, -10), built.vertices[3].position);
    ExpectNear(Vector3f(0, 0, 0), built.bounds.GetMin());
    ExpectNear(Vector3f(4, 0, 0), built.bounds.GetMax());
}

// With five points u advances by 1 / (5 - 1), so it runs 0, 0.25, 0.5, 0.75, 1 and reaches 1
// exactly at the last point.
TEST(BuildLineStrip, TextureCoordinatesRunAlongTheLineAndAcrossItsSides)
{
    const Built built = Build({{0, 0, -10}, {1, 0, -10}, {2, 0, -10}, {3, 0, -10}, {4, 0, -10}}, 1, 1);
    for (size_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(float(i) / 4.0f, built.vertices[2 * i].u);
        EXPECT_FLOAT_EQ(float(i) / 4.0f, built.vertices[2 * i + 1].u);
        EXPECT_EQ(1.0f, built.vertices[2 * i].v) << "minus side";
        EXPECT_EQ(0.0f, built.vertices[2 * i + 1].v) << "plus side";
    }
}

TEST(BuildLineStrip, BlendsStartToEndColourWithoutAGradient)
{
    // Three points need six vertices. No gradient is set, so the two colours decide the result.
    std::vector<LineVertex> vertices(6);
    LineParameters parameters;
    parameters.outVertices = vertices.data();
    parameters.startColor = ColorRGBA32(255, 0, 0, 255);
    parameters.endColor = ColorRGBA32(0, 0, 255, 51);
    const Vector3f points[] = {{0, 0, -1}, {1, 0, -1}, {2, 0, -1}};
    BuildLineStrip(parameters, points, 3);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255).GetUInt32(), vertices[0].color);
    // Red and blue are 127.5 and round up to 128; alpha is (255 + 51) / 2 = 153.
    EXPECT_EQ(ColorRGBA32(128, 0, 128, 153).GetUInt32(), vertices[2].color) << "half way, rounded";
    EXPECT_EQ(vertices[2].color, vertices[3].color);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 51).GetUInt32(), vertices[4].color);
}

// Five keys bound four segments. The position t becomes an integer x of 18 bits: its top two bits
// pick the segment k and the next eight give the fraction f in 256ths. As f ends at 255, even t =
// 1 stops just short of the last key.
TEST(EvaluateLineGradient, PicksTheKeyPairAndBlendsInStepsOf256)
{
    LineGradient gradient;
    gradient.m_Color[0] = ColorRGBA32(10, 0, 0, 255);
    gradient.m_Color[1] = ColorRGBA32(0, 200, 0, 255);
    gradient.m_Color[2] = ColorRGBA32(255, 100, 0, 255);
    gradient.m_Color[3] = ColorRGBA32(0, 0, 40, 255);
    gradient.m_Color[4] = ColorRGBA32(0, 0, 240, 0);
    struct Case
    {
        float t;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {0.0f, ColorRGBA32(10, 0, 0, 255)},    // key 0 exactly
        // t = 0.5: x = 131071, k = 1, f = 255: almost key 2 (a falling channel floors downwards)
        {0.5f, ColorRGBA32(254, 100, 0, 255)},
        {0.25f, ColorRGBA32(0, 199, 0, 255)},  // x = 65535: k = 0, f = 255 reaches key 1 only in the limit
        {1.0f, ColorRGBA32(0, 0, 239, 0)},     // k = 3, f = 255: 40 -> 239 of 240; alpha floors to 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        const ColorRGBA32 color = EvaluateLineGradient(gradient, c.t);
        EXPECT_EQ(c.expected.r, color.r);
        EXPECT_EQ(c.expected.g, color.g);
        EXPECT_EQ(c.expected.b, color.b);
        EXPECT_EQ(c.expected.a, color.a);
    }
}
