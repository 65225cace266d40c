// A thousand scattered renderers culled by the scene must give exactly the set a plain GLM
// box-against-six-planes check finds, for cameras of every kind.
#include "CameraTestSupport.h"

#include "Runtime/Camera/CameraCuller.h"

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
