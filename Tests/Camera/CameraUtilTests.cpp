/*
 * Checks the camera maths helpers against hand-worked numbers and against a second computation in
 * GLM: rounding rectangles to pixels, an orthographic matrix built from a rectangle, frustum
 * planes taken from a matrix, and projection to the screen and back. The GLM comparison goes plane
 * by plane, so order, sign and scale must all agree. The projection tests share a fixture that
 * rebuilds its matrices before each test, and they copy a matrix before inverting it because
 * Invert works in place.
 */
#include "Runtime/Camera/CameraUtil.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace
{
Matrix4x4f FromGlm(const glm::mat4& m)
{
    // Both are column-major.
    return Matrix4x4f(glm::value_ptr(m));
}

// Gribb-Hartmann done the textbook way in GLM: glm indexes columns, so row i is (m[0][i] .. m[3][i]).
void GlmExtractPlanes(const glm::mat4& m, glm::vec4 planes[6])
{
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    // A clip-space point is inside when -w <= x <= w, and likewise for y and z, so each row added
    // to or subtracted from the w row is a plane facing inwards. The order is left, right, bottom,
    // top, near, far.
    const glm::vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // Dividing all four numbers by the length of the normal alone makes w a true distance.
    for (int i = 0; i < 6; ++i)
        planes[i] = raw[i] / glm::length(glm::vec3(raw[i]));
}
} // namespace

TEST(RoundToPixelRect, RoundsOriginHalfUpAndTruncatesSize)
{
    // The halves are the telling inputs: -0.5 must give 0, not -1, and 2.5 must give 3, not the
    // even 2. The expected sizes go up at the half too: 10.5 gives 11 and 0.5 gives 1, while 0.49
    // gives 0.
    struct Case
    {
        Rectf in;
        RectInt out;
    } cases[] = {
        {Rectf(-0.5f, 0.49f, 10.4f, 10.5f), {0, 0, 10, 11}},
        {Rectf(-0.51f, 0.49f, 10.4f, 10.5f), {-1, 0, 10, 11}},
        {Rectf(1.5f, 2.5f, 0.49f, 0.5f), {2, 3, 0, 1}},
        {Rectf(-1.6f, -2.4f, 3.0f, 4.0f), {-2, -2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in.x << "," << c.in.y << "," << c.in.width << "," << c.in.height);
        const RectInt r = RoundToPixelRect(c.in);
        EXPECT_EQ(c.out.x, r.x);
        EXPECT_EQ(c.out.y, r.y);
        EXPECT_EQ(c.out.width, r.width);
        EXPECT_EQ(c.out.height, r.height);
    }
}

TEST(OrthoMatrixForRect, SpansTheRectWithNearMinusOneFarHundred)
{
    const Matrix4x4f m = GetOrthoMatrixForRect(Rectf(10.0f, 20.0f, 100.0f, 50.0f));
    // With near -1 and far 100 the depth is 101, so the z scale is -2 / 101 and the z offset -(100
    // - 1) / 101.
    EXPECT_NEAR(-2.0f / 101.0f, m[10], 1e-7f);
    EXPECT_NEAR(-99.0f / 101.0f, m[14], 1e-7f);
    // The right edge is 10 + 100 = 110 and the lowest y is 20, which must land on clip x = 1 and y
    // = -1.
    const Vector3f corner = m.MultiplyPoint3(Vector3f(110.0f, 20.0f, 0.0f));
    EXPECT_NEAR(1.0f, corner.x, 1e-6f);
    EXPECT_NEAR(-1.0f, corner.y, 1e-6f);
}

TEST(ExtractProjectionPlanes, IdentityGivesTheUnitCube)
{
    Plane planes[kPlaneFrustumNum];
    ExtractProjectionPlanes(Matrix4x4f(Matrix4x4f::kIdentity), planes);
    // With the identity the w row is (0, 0, 0, 1), so the first plane is (1, 0, 0, 1), meaning x +
    // 1 >= 0.
    const float expected[6][4] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(expected[i][0], planes[i].normal.x);
        EXPECT_FLOAT_EQ(expected[i][1], planes[i].normal.y);
        EXPECT_FLOAT_EQ(expected[i][2], planes[i].normal.z);
        EXPECT_FLOAT_EQ(expected[i][3], planes[i].distance);
    }
}

TEST(ExtractProjectionPlanes, MatchesGlmForCameraMatrices)
{
    struct Case
    {
        // An orthographic case ignores fov: its half height is fixed at 5, so aspect 1.5 gives a
        // half width of 7.5.
        bool ortho;
        float fov, aspect, zNear, zFar;
        glm::vec3 eye, target;
    } cases[] = {
        {false, 60.0f, 4.0f / 3.0f, 0.3f, 1000.0f, {0, 0, 0}, {0, 0, -1}},
        {false, 90.0f, 1.0f, 0.01f, 50.0f, {3, 4, 5}, {-2, 1, 0}},
        {false, 25.0f, 2.0f, 1.0f, 2.0f, {-10, 2, 7}, {10, 0, -3}},
        {true, 0.0f, 1.5f, -5.0f, 20.0f, {1, 2, 3}, {1, 2, -3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fov);
        const glm::mat4 projection =
            c.ortho ? glm::ortho(-c.aspect * 5.0f, c.aspect * 5.0f, -5.0f, 5.0f, c.zNear, c.zFar)
                    : glm::perspective(glm::radians(c.fov), c.aspect, c.zNear, c.zFar);
        const glm::mat4 view = glm::lookAt(c.eye, c.target, glm::vec3(0, 1, 0));
        const glm::mat4 worldToClip = projection * view;
        glm::vec4 expected[6];
        GlmExtractPlanes(worldToClip, expected);
        Plane planes[kPlaneFrustumNum];
        ExtractProjectionPlanes(FromGlm(worldToClip), planes);
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NEAR(expected[i].x, planes[i].normal.x, 1e-5f);
            EXPECT_NEAR(expected[i].y, planes[i].normal.y, 1e-5f);
            EXPECT_NEAR(expected[i].z, planes[i].normal.z, 1e-5f);
            // The tolerance grows with the distance because the far plane comes from subtracting
            // nearly equal rows. For near 0.3 and far 1000 its raw z is about 0.0006 and its raw w
            // about 0.6, so rounding is magnified in the quotient of 1000.
            EXPECT_NEAR(expected[i].w, planes[i].distance, 1e-3f * std::max(1.0f, std::fabs(expected[i].w)));
        }
        // The eye's target point lies inside all six when it is between near and far.
        const glm::vec3 inside = c.eye + glm::normalize(c.target - c.eye) * (0.5f * (std::max(c.zNear, 0.0f) + c.zFar));
        for (int i = 0; i < 6; ++i)
            EXPECT_GE(planes[i].GetDistanceToPoint(Vector3f(inside.x, inside.y, inside.z)), 0.0f) << i;
    }
}

class ProjectionFixture : public testing::Test
{
protected:
    // A camera at (1, 2, 10) looking down -z (its z axis is +z), viewport 200 x 100 at (10, 20).
    void SetUp() override
    {
        cameraToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 10.0f));
        // The view matrix is the inverse of the camera's placement, and it stands on the right of
        // the products below so that it applies before the projection.
        Matrix4x4f worldToCamera = cameraToWorld;
        worldToCamera.Invert();
        perspective.SetPerspective(60.0f, 2.0f, 0.3f, 100.0f);
        orthographic.SetOrtho(-10.0f, 10.0f, -5.0f, 5.0f, 0.3f, 100.0f);
        perspectiveWorldToClip = perspective * worldToCamera;
        orthoWorldToClip = orthographic * worldToCamera;
        viewport = RectInt{10, 20, 200, 100};
    }
    Matrix4x4f cameraToWorld, perspective, orthographic, perspectiveWorldToClip, orthoWorldToClip;
    RectInt viewport;
};

TEST_F(ProjectionFixture, ProjectThenUnprojectReturnsThePoint)
{
    // The last point is 5 in front of the camera and 3 above its axis, where the perspective half
    // height is only about 2.89. It lands near y = 122, above the viewport's top at 120, and must
    // still project.
    const Vector3f points[] = {{1.0f, 2.0f, 0.0f}, {4.0f, -1.0f, -20.0f}, {-3.0f, 5.0f, 5.0f}};
    const Matrix4x4f* worldToClips[] = {&perspectiveWorldToClip, &orthoWorldToClip};
    for (const Matrix4x4f* worldToClip : worldToClips)
        for (const Vector3f& p : points)
        {
            Vector3f screen, back;
            ASSERT_TRUE(ProjectPoint(p, cameraToWorld, *worldToClip, viewport, screen));
            // Screen z is the distance in front of the camera in world units, not a clip depth: a
            // point at z = -20 gives 30.
            EXPECT_NEAR(10.0f - p.z, screen.z, 1e-4f);
            Matrix4x4f clipToWorld = *worldToClip;
            ASSERT_TRUE(clipToWorld.Invert());
            ASSERT_TRUE(UnprojectPoint(screen, cameraToWorld, clipToWorld, viewport, back));
            EXPECT_NEAR(p.x, back.x, 1e-3f);
            EXPECT_NEAR(p.y, back.y, 1e-3f);
            EXPECT_NEAR(p.z, back.z, 1e-3f);
        }
    Vector3f centre;
    ASSERT_TRUE(ProjectPoint(Vector3f(1.0f, 2.0f, 0.0f), cameraToWorld, perspectiveWorldToClip, viewport, centre));
    // A point on the camera's axis lands mid-viewport: 10 + 200 / 2 and 20 + 100 / 2.
    EXPECT_NEAR(110.0f, centre.x, 1e-4f);
    EXPECT_NEAR(70.0f, centre.y, 1e-4f);
}

TEST_F(ProjectionFixture, PointInTheCameraPlaneDoesNotProject)
{
    // Starts non-zero so that the zeros below prove the failing call wrote its output.
    Vector3f screen(5.0f, 5.0f, 5.0f);
    // The point shares the camera's z of 10, so its perspective w is 0 and there is nothing to
    // divide by.
    EXPECT_FALSE(ProjectPoint(Vector3f(3.0f, 2.0f, 10.0f), cameraToWorld, perspectiveWorldToClip, viewport, screen));
    EXPECT_EQ(0.0f, screen.x);
    EXPECT_EQ(0.0f, screen.y);
    EXPECT_EQ(0.0f, screen.z);
}

TEST_F(ProjectionFixture, OrthographicUnprojectKeepsTheAskedDistance)
{
    Matrix4x4f clipToWorld = orthoWorldToClip;
    ASSERT_TRUE(clipToWorld.Invert());
    Vector3f world;
    ASSERT_TRUE(UnprojectPoint(Vector3f(60.0f, 30.0f, 7.5f), cameraToWorld, clipToWorld, viewport, world));
    // The camera looks along its negative z axis, hence the minus sign. Only depth is checked: 7.5
    // in front of z = 10 is world z 2.5.
    EXPECT_NEAR(7.5f, -Dot(cameraToWorld.GetAxisZ(), world - cameraToWorld.GetPosition()), 1e-4f);
}
