// Procedural light effects and shadow-caster culling:
//   Halos@mirel         HaloManager::BuildHaloVertices for N halos in front of the camera (21 each)
//   Flares@mirel        FlareManager::BuildFlareVertices for a flare of N elements (4 each)
//   Halos@eigen-quads   the same points as camera-facing quads (4 vertices, colour, uv) with Eigen
//   CasterCulling@mirel a directional light's caster planes from the camera frustum, then N boxes
//   CasterCulling@glm   the six frustum planes swept along the light by hand in GLM, then N boxes
// Vertices (or boxes) per second; the note reports the ratios.
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/Utilities/Intersection.h"
#include "Runtime/Utilities/Quaternion.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <random>
#include <vector>

namespace
{
// Times the vertex building for halos and flares and the culling of shadow casters, with
// hand-written Eigen and GLM loops as yardsticks. Points supplies seeded positions to the halo,
// quad and culling runs, so within one build the same count gives both sides of a comparison the
// same input. MakeCullScene adds a camera, boxes and a light for the two culling runs. Setup stays
// outside the timed loops, and results go to DoNotOptimize so that the work cannot be dropped.
std::vector<Vector3f> Points(int count)
{
    std::mt19937 random(11);
    // x spans -20 to 20, y half of that after the scaling below, and z -80 to -5, which is in
    // front of a camera looking down negative z.
    std::uniform_real_distribution<float> lateral(-20.0f, 20.0f), depth(-80.0f, -5.0f);
    std::vector<Vector3f> points(static_cast<size_t>(count));
    for (Vector3f& p : points)
        p = Vector3f(lateral(random), lateral(random) * 0.5f, depth(random));
    return points;
}

void HalosMirel(benchmark::State& state)
{
    const std::vector<Vector3f> points = Points(int(state.range(0)));
    std::vector<HaloManager::Halo> halos(points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        halos[i].position = points[i];
        halos[i].size = 1.5f;
        halos[i].color = ColorRGBA32(255, 200, 100, 255);
    }
    // Sized for the case where every halo is emitted, so the write offset below stays in bounds.
    std::vector<HaloManager::Vertex> vertices(halos.size() * HaloManager::kVerticesPerHalo);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.5f, -0.25f, 0.0f));
    for (auto _ : state)
    {
        size_t emitted = 0;
        // The slot advances only when BuildHaloVertices returns true, so a rejected halo's slot is
        // reused by the next one and the output stays packed.
        for (const HaloManager::Halo& halo : halos)
            if (HaloManager::BuildHaloVertices(halo, view, ~0u, vertices.data() + emitted * HaloManager::kVerticesPerHalo))
                ++emitted;
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(emitted);
    }
    // Counts the halos put in, not the ones emitted: 64 halos at 21 vertices are 1,344 items per
    // iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(halos.size()) * HaloManager::kVerticesPerHalo);
}

void FlaresMirel(benchmark::State& state)
{
    Flare flare;
    flare.textureLayout = 1;
    flare.halfTexelX = flare.halfTexelY = 0.001f;
    for (int i = 0; i < state.range(0); ++i)
    {
        FlareElement element;
        // Images cycle through 0 to 10 and positions through 0 to 1.9, while the two low bits of i
        // give the four mixes of rotate and zoom: element 3 has both, element 4 neither.
        element.imageIndex = i % 11;
        element.position = float(i % 20) * 0.1f;
        element.rotate = (i & 1) != 0;
        element.zoom = (i & 2) != 0;
        flare.elements.push_back(element);
    }
    // BuildFlareVertices writes through a bare pointer, so the four vertices per element must be
    // allocated beforehand.
    std::vector<FlareManager::Vertex> vertices(flare.elements.size() * 4);
    FlareManager::FlareEntry entry;
    for (auto _ : state)
    {
        const int written = FlareManager::BuildFlareVertices(flare, Vector3f(3.0f, 2.0f, 20.0f), 0.8f, entry, 0.0f,
                                                             vertices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(vertices.size()));
}

// 24 bytes: three floats, a packed colour and two floats. Neither Eigen type is one of the
// fixed-size vectorizable ones, so a plain std::vector needs no special alignment.
struct RibbonVertex
{
    Eigen::Vector3f position;
    uint32_t color;
    Eigen::Vector2f uv;
};

void RibbonQuadsEigen(benchmark::State& state)
{
    const std::vector<Vector3f> points = Points(int(state.range(0)));
    std::vector<Eigen::Vector3f> eigenPoints;
    for (const Vector3f& p : points)
        eigenPoints.emplace_back(p.x, p.y, p.z);
    // Eigen leaves a default-constructed transform uninitialised, so it must start from Identity
    // before translate. The offset is the one HalosMirel uses.
    Eigen::Affine3f view = Eigen::Affine3f::Identity();
    view.translate(Eigen::Vector3f(0.5f, -0.25f, 0.0f));
    std::vector<RibbonVertex> vertices(points.size() * 4);
    // Half-axes in view space, where x and y are already the camera's right and up. Adding them to
    // a transformed centre gives a quad 3 units wide that faces the camera, with no basis to work
    // out per point.
    const Eigen::Vector3f right(1.5f, 0, 0), up(0, 1.5f, 0);
    for (auto _ : state)
    {
        RibbonVertex* out = vertices.data();
        for (const Eigen::Vector3f& p : eigenPoints)
        {
            const Eigen::Vector3f c = view * p;
            *out++ = {c - right - up, 0xffffffffu, Eigen::Vector2f(0, 0)};
            *out++ = {c + right - up, 0xffffffffu, Eigen::Vector2f(1, 0)};
            *out++ = {c + right + up, 0xffffffffu, Eigen::Vector2f(1, 1)};
            *out++ = {c - right + up, 0xffffffffu, Eigen::Vector2f(0, 1)};
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(vertices.size()));
}

// What both culling runs share. The GLM run takes the camera planes and boxes from here but writes
// its light direction out by hand.
struct CullScene
{
    ShadowCullData cullData;
    std::vector<AABB> boxes;
    Matrix4x4f lightTransform;
};

CullScene MakeCullScene(int count)
{
    CullScene scene;
    ShadowCameraValues camera;
    camera.projectionForClipPlanes.SetPerspective(60.0f, 1.333f, 0.3f, 150.0f);
    camera.farClip = camera.projectionFar = 150.0f;
    // With no view matrix multiplied in, the camera sits at the origin and world space equals view
    // space. All fields must be filled before CalculateShadowCullData reads them.
    camera.worldToClip = camera.projectionForClipPlanes;
    camera.viewportWidth = 1024.0f;
    camera.viewportHeight = 768.0f;
    CalculateShadowCullData(camera, scene.cullData);
    const std::vector<Vector3f> points = Points(count);
    for (const Vector3f& p : points)
        scene.boxes.push_back(AABB(p, Vector3f(0.8f, 0.8f, 0.8f)));
    // A sun from above and behind.
    Matrix4x4f rotation;
    // About 45 degrees around x, which turns +z to roughly (0, -0.70, 0.71). CasterCullingGlm
    // hard-codes the same direction, so change both together.
    rotation.SetTRS(Vector3f(0, 0, 0), Quaternionf(0.38f, 0.0f, 0.0f, 0.92f), Vector3f(1, 1, 1));
    scene.lightTransform = rotation;
    return scene;
}

void CasterCullingMirel(benchmark::State& state)
{
    CullScene scene = MakeCullScene(int(state.range(0)));
    Plane planes[kMaxShadowCasterCullPlanes];
    for (auto _ : state)
    {
        // The planes are rebuilt once per iteration and are part of the time; their share shrinks
        // as the box count grows. Only the first count entries of the array are used.
        const int count = CullShadowCastersForLight(scene.cullData.shadowCullPlanes, scene.cullData.clipToWorld,
                                                    scene.cullData.position, 1.0f, scene.cullData.farPlaneScale,
                                                    kShadowDirectionalLight, scene.lightTransform, planes);
        int kept = 0;
        for (const AABB& box : scene.boxes)
            kept += IntersectAABBPlaneBounds(box, planes, count) ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(scene.boxes.size()));
}

void CasterCullingGlm(benchmark::State& state)
{
    CullScene scene = MakeCullScene(int(state.range(0)));
    const glm::vec3 towardsLight = -glm::normalize(glm::vec3(0.0f, -0.7f, 0.7f));
    std::vector<glm::vec4> planes;
    // Centre and half-extent, converted before timing so that the loop measures only the culling.
    std::vector<std::pair<glm::vec3, glm::vec3>> boxes;
    for (const AABB& box : scene.boxes)
        boxes.emplace_back(glm::vec3(box.m_Center.x, box.m_Center.y, box.m_Center.z),
                           glm::vec3(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z));
    for (auto _ : state)
    {
        // The frustum's planes that face away from the light bound the casters; the others are
        // pushed out to infinity along the light.
        planes.clear();
        for (const Plane& p : scene.cullData.shadowCullPlanes)
        {
            const glm::vec3 n(p.normal.x, p.normal.y, p.normal.z);
            // A shadow moves against towardsLight. When this dot product is not negative, a box
            // outside the plane casts further outside and can be dropped. The near plane's inward
            // normal (0, 0, -1) gives 0.71 and is kept; the far plane's gives -0.71 and is
            // skipped, since a shadow from beyond it can come back in.
            if (glm::dot(n, towardsLight) >= 0.0f)
                planes.emplace_back(n, p.distance);
        }
        int kept = 0;
        for (const auto& box : boxes)
        {
            bool inside = true;
            for (const glm::vec4& plane : planes)
            {
                const glm::vec3 n(plane);
                // The box's reach along the normal: for n = (0, 0.6, -0.8) and half-extents of 0.8
                // it is 0.48 + 0.64 = 1.12. The box is outside only if its centre lies further
                // than that behind the plane, so touching counts as inside.
                const float r = glm::dot(glm::abs(n), box.second);
                if (glm::dot(n, box.first) + plane.w + r < 0.0f)
                {
                    inside = false;
                    break;
                }
            }
            kept += inside ? 1 : 0;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(boxes.size()));
}
} // namespace

// The same counts as for the Eigen quads, but the rates are per vertex: 64 halos are 1,344 items
// here and 256 there.
BENCHMARK(HalosMirel)->Name("Halos@mirel")->Arg(64)->Arg(3120);
BENCHMARK(FlaresMirel)->Name("Flares@mirel")->Arg(16)->Arg(1024);
BENCHMARK(RibbonQuadsEigen)->Name("Halos@eigen-quads")->Arg(64)->Arg(3120);
BENCHMARK(CasterCullingMirel)->Name("CasterCulling@mirel")->Arg(1000)->Arg(100000);
BENCHMARK(CasterCullingGlm)->Name("CasterCulling@glm")->Arg(1000)->Arg(100000);
