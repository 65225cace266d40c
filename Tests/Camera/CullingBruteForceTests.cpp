// A thousand scattered renderers culled by the scene must give exactly the set a plain GLM
// box-against-six-planes check finds, for cameras of every kind.
#include "CameraTestSupport.h"

#include "Runtime/Camera/CameraCuller.h"
#include "Runtime/Utilities/Intersection.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Frustum
{
    const char* name;
    bool ortho;
    float fov, aspect, zNear, zFar;
    glm::vec3 eye, target;
};

// Conservative box test done independently: the box is outside when its most positive corner is
// behind some plane.
bool GlmBoxOutsidePlanes(const glm::vec3& center, const glm::vec3& extent, const glm::mat4& worldToClip)
{
    for (int i = 0; i < 6; ++i)
    {
        const int axis = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        glm::vec4 plane;
        for (int c = 0; c < 4; ++c)
            plane[c] = worldToClip[c][3] + sign * worldToClip[c][axis];
        plane /= glm::length(glm::vec3(plane));
        const float reach = glm::dot(glm::abs(glm::vec3(plane)), extent);
        if (glm::dot(glm::vec3(plane), center) + plane.w + reach < 0.0f)
            return true;
    }
    return false;
}
} // namespace

TEST_F(RendererSceneFixture, ThousandRenderersCullToTheBruteForceSet)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> position(-60.0f, 60.0f), size(0.05f, 3.0f);
    std::vector<std::unique_ptr<BoxRenderer>> renderers;
    for (int i = 0; i < 1000; ++i)
    {
        renderers.emplace_back(new BoxRenderer(Vector3f(position(random), position(random), position(random)),
                                               Vector3f(size(random), size(random), size(random)), i % 4));
        Add(*renderers.back());
    }

    const Frustum frusta[] = {
        {"forward", false, 60.0f, 1.333f, 0.3f, 1000.0f, {0, 0, 0}, {0, 0, -1}},
        {"narrow far", false, 20.0f, 1.0f, 1.0f, 200.0f, {0, 0, 70}, {0, 0, 0}},
        {"wide short", false, 120.0f, 2.0f, 0.1f, 30.0f, {5, -5, 5}, {-20, 10, -3}},
        {"from above", false, 45.0f, 0.75f, 5.0f, 150.0f, {0, 80, 0.01f}, {0, 0, 0}},
        {"orthographic", true, 0.0f, 1.5f, -50.0f, 50.0f, {10, 10, 10}, {0, 0, 0}},
        {"outside looking away", false, 60.0f, 1.0f, 0.3f, 100.0f, {0, 0, 200}, {0, 0, 400}},
    };
    for (const Frustum& f : frusta)
    {
        SCOPED_TRACE(f.name);
        const glm::mat4 projection = f.ortho ? glm::ortho(-20.0f * f.aspect, 20.0f * f.aspect, -20.0f, 20.0f, f.zNear, f.zFar)
                                             : glm::perspective(glm::radians(f.fov), f.aspect, f.zNear, f.zFar);
        const glm::mat4 worldToClip = projection * glm::lookAt(f.eye, f.target, glm::vec3(0, 1, 0));

        std::set<const BaseRenderer*> expected;
        for (const std::unique_ptr<BoxRenderer>& r : renderers)
        {
            const AABB& box = r->GetWorldAABB();
            const glm::vec3 c(box.m_Center.x, box.m_Center.y, box.m_Center.z), e(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z);
            if (!GlmBoxOutsidePlanes(c, e, worldToClip) && r->GetLayer() != 3)
                expected.insert(r.get());
        }

        // The table must test something: every camera but the last sees a good part of the level.
        if (std::string(f.name) == "outside looking away")
            EXPECT_TRUE(expected.empty());
        else
            EXPECT_GT(expected.size(), 10u);

        CullingParameters parameters;
        parameters.worldToClipMatrix = Matrix4x4f(glm::value_ptr(worldToClip));
        ExtractProjectionPlanes(parameters.worldToClipMatrix, parameters.cullingPlanes);
        parameters.cullingMask = ~(1u << 3);
        CameraCuller culler;
        dynamic_array<VisibleNode> visible(kMemDynamicArray);
        CullScene(culler, parameters, visible);
        std::set<const BaseRenderer*> culled;
        for (const VisibleNode& node : visible)
            culled.insert(node.renderer);
        EXPECT_EQ(visible.size(), culled.size()) << "each renderer at most once";
        EXPECT_EQ(expected, culled);
        Scene().NotifyInvisible();
    }
}

// The scene tests its boxes several at a time; every count of planes (the frustum alone, fewer, or
// with extra planes) and every count of renderers (a tail that fills no whole group) must keep the
// set the one-box-at-a-time test gives, in the scene's order, boxes that just touch a plane included.
TEST_F(RendererSceneFixture, EveryPlaneAndRendererCountCullsLikeTheOneBoxTest)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> position(-8.0f, 8.0f), size(0.1f, 2.0f), unit(-1.0f, 1.0f);
    Plane planes[kMaxCullingPlanes];
    // Two axis planes that boxes below touch exactly (x >= -2 and y <= 3), then random ones through
    // points near the origin.
    planes[0].SetNormalAndPosition(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-2.0f, 0.0f, 0.0f));
    planes[1].SetNormalAndPosition(Vector3f(0.0f, -1.0f, 0.0f), Vector3f(0.0f, 3.0f, 0.0f));
    for (int p = 2; p < kMaxCullingPlanes; ++p)
    {
        const Vector3f normal = Normalize(Vector3f(unit(random), unit(random), unit(random)));
        planes[p].SetNormalAndPosition(normal, normal * -6.0f);
    }

    for (int rendererCount : {1, 3, 4, 5, 7, 402})
        for (int planeCount : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
        {
            SCOPED_TRACE(testing::Message() << rendererCount << " renderers, " << planeCount << " planes");
            std::vector<std::unique_ptr<BoxRenderer>> renderers;
            for (int i = 0; i < rendererCount; ++i)
            {
                Vector3f center(position(random), position(random), position(random));
                const Vector3f extent(size(random), size(random), size(random));
                // Every third box touches one of the axis planes from outside (to rounding).
                if (i % 3 == 1)
                    center.x = -2.0f - extent.x;
                else if (i % 3 == 2)
                    center.y = 3.0f + extent.y;
                renderers.emplace_back(new BoxRenderer(center, extent));
                Add(*renderers.back());
            }

            CullingParameters parameters;
            for (int p = 0; p < kMaxCullingPlanes; ++p)
                parameters.cullingPlanes[p] = planes[p];
            parameters.cullingPlaneCount = planeCount;
            std::vector<const BaseRenderer*> expected;
            for (const std::unique_ptr<BoxRenderer>& r : renderers)
                if (IntersectAABBPlaneBounds(r->GetWorldAABB(), planes, planeCount))
                    expected.push_back(r.get());
            if (planeCount == 0)
            {
                EXPECT_EQ(expected.size(), renderers.size());
            }

            CameraCuller culler;
            dynamic_array<VisibleNode> visible(kMemDynamicArray);
            CullScene(culler, parameters, visible);
            std::vector<const BaseRenderer*> culled;
            for (const VisibleNode& node : visible)
                culled.push_back(node.renderer);
            EXPECT_EQ(expected, culled);
            culler.Flush();
            Scene().NotifyInvisible();
            // Last first, so that no removal moves another node.
            for (auto r = renderers.rbegin(); r != renderers.rend(); ++r)
                Scene().RemoveRenderer((*r)->handle);
        }
}
