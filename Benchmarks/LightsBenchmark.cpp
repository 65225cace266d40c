// Light cost of one camera: LightManager::CullLights, then FindForwardLightsForObject for every
// visible object ("@mirel": world-box and exact local tests, importance, sort, block with SH and
// fades), against a GLM loop that tests each light's sphere against each box, weighs by distance
// and sorts the hits ("@glm"). Arguments: object count, light count.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Times how lights are picked for each visible object, through LightManager and through a plain
// GLM loop. MakeScene describes the same lights twice, as live Light components for the manager
// and as position-and-range vectors for GLM. The visible nodes share one renderer that draws
// nothing and only answers the queries made of it. DestroyScene has to end each run, because Scene
// holds the light objects by bare pointer. Both report objects per second.
class FixedBoxRenderer : public BaseRenderer
{
public:
    FixedBoxRenderer() : BaseRenderer(::kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialPPtr(int) const override { return 0; }
};

// Nodes point at the renderer member, so a filled Scene must stay where it is; MakeScene therefore
// fills one by reference.
struct Scene
{
    std::vector<VisibleNode> nodes;
    std::vector<glm::vec4> lights; // position and range
    std::vector<GameObject*> lightObjects;
    FixedBoxRenderer renderer;
};

void MakeScene(Scene& scene, int objects, int lights)
{
    StartObjectModel();
    // The fixed seed gives both benchmarks the same scene for the same arguments. Boxes draw from
    // it first, so light positions change with the object count.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> lateral(-15.0f, 15.0f), depth(5.0f, 60.0f), extent(0.2f, 1.5f);
    for (int i = 0; i < objects; ++i)
    {
        const Vector3f center(lateral(random), lateral(random) * 0.3f, -depth(random));
        const Vector3f half(extent(random), extent(random), extent(random));
        VisibleNode node;
        node.worldMatrix.SetTranslate(center);
        // The node is only translated, so the world box is the local box moved to center, with the
        // same half-extents and a scale of 1.
        node.worldAABB = AABB(center, half);
        node.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), half);
        node.invScale = 1.0f;
        node.transformType = 0;
        node.renderer = &scene.renderer;
        node.lodFade = 0.999f;
        scene.nodes.push_back(node);
    }
    for (int i = 0; i < lights; ++i)
    {
        const Vector3f position(lateral(random), 2.0f, -depth(random));
        const float range = 12.0f;
        GameObject* gameObject = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        AddComponent(*gameObject, Transform::GetClassIDStatic());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        Light* light = static_cast<Light*>(AddComponent(*gameObject, Light::GetClassIDStatic()));
        light->Reset();
        light->SetType(kLightPoint);
        light->SetRange(range);
        // Rises from 0.5 for the first light to 0.85 for the eighth, so the lights differ in
        // strength. The GLM loop does not use it.
        light->SetIntensity(0.5f + 0.05f * float(i));
        // Comes last, so the light has its type, range and intensity when the object becomes
        // active.
        gameObject->Activate();
        scene.lightObjects.push_back(gameObject);
        scene.lights.push_back(glm::vec4(position.x, position.y, position.z, range));
    }
}

// The manager is never handed the scene's lights; it finds them through engine state. Lights left
// alive would therefore count in the next run as well.
void DestroyScene(Scene& scene)
{
    for (GameObject* gameObject : scene.lightObjects)
        DestroyObjectHighLevel(gameObject, true);
}

void LightsPerCameraMirel(benchmark::State& state)
{
    Scene scene;
    MakeScene(scene, int(state.range(0)), int(state.range(1)));
    ShadowCameraValues camera;
    camera.projectionForClipPlanes.SetPerspective(60.0f, 1.333f, 0.3f, 500.0f);
    camera.farClip = camera.projectionFar = 500.0f;
    camera.worldToClip = camera.projectionForClipPlanes;
    ShadowCullData cullData;
    CalculateShadowCullData(camera, cullData);
    LightManager& manager = GetLightManager();
    LightsBlockBuffer buffer;
    LightCandidateArray scratch(kMemTempAlloc);
    const ColorRGBAf ambient(0.2f, 0.2f, 0.2f, 1.0f);
    for (auto _ : state)
    {
        // Without this the light blocks of every iteration would pile up in the buffer.
        buffer.Clear();
        // The per-object searches belong between BeginLightCulling, which takes this camera's cull
        // data, and EndLightCulling.
        manager.BeginLightCulling(cullData);
        for (const VisibleNode& node : scene.nodes)
            manager.FindForwardLightsForObject(node, false, false, false, 2, false, ambient, buffer, scratch);
        manager.EndLightCulling();
        benchmark::DoNotOptimize(buffer.GetData());
    }
    // Lights are not part of the item count, so the rate for a given object count shows what extra
    // lights cost.
    state.SetItemsProcessed(state.iterations() * int64_t(scene.nodes.size()));
    DestroyScene(scene);
}

struct GlmCandidate
{
    int light;
    float importance;
};

void LightsPerCameraGlm(benchmark::State& state)
{
    Scene scene;
    MakeScene(scene, int(state.range(0)), int(state.range(1)));
    std::vector<GlmCandidate> candidates;
    std::vector<int> picked;
    // Room for every light hitting every object, 5,000 x 8 = 40,000 at most, so the timed loop
    // never reallocates this vector.
    picked.reserve(scene.nodes.size() * scene.lights.size());
    for (auto _ : state)
    {
        picked.clear();
        for (const VisibleNode& node : scene.nodes)
        {
            candidates.clear();
            const glm::vec3 center(node.worldAABB.m_Center.x, node.worldAABB.m_Center.y, node.worldAABB.m_Center.z);
            const glm::vec3 half(node.worldAABB.m_Extent.x, node.worldAABB.m_Extent.y, node.worldAABB.m_Extent.z);
            for (size_t i = 0; i < scene.lights.size(); ++i)
            {
                const glm::vec3 position(scene.lights[i]);
                const float range = scene.lights[i].w;
                // The point of the box nearest the light. For a box from -1 to 1 in x and a light
                // at x = 5 it is 1, and the squared offset 16 is within 12 x 12 = 144. A light
                // inside the box gives a zero offset and always hits.
                const glm::vec3 closest = glm::clamp(position, center - half, center + half);
                const glm::vec3 offset = closest - position;
                if (glm::dot(offset, offset) > range * range)
                    continue;
                const glm::vec3 toCenter = center - position;
                // Falls from 1 at the light to 1/26 at its range; at half the range it is 1 /
                // 7.25, about 0.14. It uses the box's centre, which may lie beyond the range
                // although the box is touched, and still stays positive.
                candidates.push_back({int(i), 1.0f / (1.0f + glm::dot(toCenter, toCenter) * 25.0f / (range * range))});
            }
            // Strongest first. std::sort keeps no order among equal weights.
            std::sort(candidates.begin(), candidates.end(),
                      [](const GlmCandidate& a, const GlmCandidate& b) { return a.importance > b.importance; });
            for (const GlmCandidate& candidate : candidates)
                picked.push_back(candidate.light);
        }
        benchmark::DoNotOptimize(picked.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.nodes.size()));
    DestroyScene(scene);
}

// Registers all nine pairs, objects as range(0) and lights as range(1). Both benchmarks apply it,
// so their rows line up.
void Arguments(benchmark::internal::Benchmark* benchmark)
{
    for (int objects : {100, 1000, 5000})
        for (int lights : {1, 4, 8})
            benchmark->Args({objects, lights});
}
} // namespace

BENCHMARK(LightsPerCameraMirel)->Name("LightsPerCamera@mirel")->Apply(Arguments);
BENCHMARK(LightsPerCameraGlm)->Name("LightsPerCamera@glm")->Apply(Arguments);
