// The skybox's projection: with the far plane moved to infinity, every face of a cube scaled far
// beyond the camera's far clip still lands inside the depth range, just short of the far plane.
#include "Runtime/Camera/Skybox.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Skybox, TheInfiniteProjectionKeepsEveryFaceInsideTheFarPlane)
{
    struct Case
    {
        float nearClip, farClip, fieldOfView;
    };
    const Case cases[] = {{0.3f, 1000.0f, 60.0f}, {0.01f, 50.0f, 90.0f}, {1.0f, 100000.0f, 30.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.farClip);
        const float skyNear = c.nearClip * 0.01f;
        const float scale = c.farClip * 10.0f;
        Matrix4x4f perspective;
        perspective.SetPerspective(c.fieldOfView, 1.0f, skyNear, c.farClip);
        const Matrix4x4f projection = Skybox::CalculateInfiniteProjection(perspective, skyNear);
        EXPECT_EQ(-1.0f, projection.Get(3, 2));
        int inFront = 0;
        for (const auto& face : kSkyboxFaces)
            for (const auto& vertex : face)
            {
                const float x = vertex[0] * scale, y = vertex[1] * scale, z = vertex[2] * scale;
                const float clipZ = projection.Get(2, 0) * x + projection.Get(2, 1) * y + projection.Get(2, 2) * z +
                                    projection.Get(2, 3);
                const float clipW = projection.Get(3, 0) * x + projection.Get(3, 1) * y + projection.Get(3, 2) * z +
                                    projection.Get(3, 3);
                if (clipW <= 0.0f)
                    continue; // behind the camera: clipped by the near plane, not the far one
                ++inFront;
                const float depth = clipZ / clipW;
                EXPECT_LT(depth, 1.0f) << "never beyond the far plane";
                EXPECT_GT(depth, 0.99f) << "and behind everything the camera draws";
            }
        EXPECT_EQ(12, inFront) << "the -z half of the cube lies in front";
    }
}
