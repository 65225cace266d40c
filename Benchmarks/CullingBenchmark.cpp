// Culling cost per scene node: RendererScene::Cull through a camera culler ("@mirel", box against six
// planes, layer and LOD tests, visible records) against a GLM loop that only tests bounding spheres
// against the six planes and collects indices ("@glm"). Arguments: node count, percent visible.
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraCuller.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/LODGroupManager.h"
#include "Runtime/Camera/RendererScene.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <memory>
#include <random>
#include <vector>

namespace
{
// Compares the engine's scene culling with a bare sphere loop over identical boxes and an
// identical camera. MakeBoxes and WorldToClip feed both sides. CullingMirel wraps each box in a
// renderer whose bounds never change and registers it with a scene made for that run, while
// CullingGlm reduces each box to a sphere and derives its own planes from the matrix. Both refill
// a preallocated list on each iteration and report its final size, so the visible counts can be
// compared.
class FixedBoxRenderer : public BaseRenderer
{
public:
    explicit FixedBoxRenderer(const AABB& box) : BaseRenderer(::kRendererMesh) { m_TransformInfo.worldAABB = box; }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialPPtr(int) const override { return 0; }
};

const glm::mat4& WorldToClip()
{
    // The camera sits at the origin looking down -z, with near and far planes at 0.3 and 500.
    // MakeBoxes depends on this when it places boxes in front of or behind it.
    static const glm::mat4 m = glm::perspective(glm::radians(60.0f), 1.333f, 0.3f, 500.0f) *
                               glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    return m;
}

// The centres: visiblePercent of them straight ahead, the rest behind the camera.
std::vector<AABB> MakeBoxes(int count, int visiblePercent)
{
    // The fixed seed makes calls with equal arguments produce equal boxes, so both benchmarks cull
    // the same set.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> lateral(-20.0f, 20.0f), depth(30.0f, 400.0f), extent(0.2f, 1.5f);
    std::vector<AABB> boxes;
    boxes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Integer percentages split the list by index. With 1000 boxes and 50 percent, box 499
        // gives 49 and is visible, while box 500 gives 50 and is not. At 0 percent none qualifies,
        // and at 100 all do, since the quotient stops at 99.
        const bool visible = (i * 100) / count < visiblePercent;
        const float z = visible ? -depth(random) : depth(random);
        // Scaling the lateral range to ±2 keeps visible boxes well inside the view: at the nearest
        // depth of 30 the frustum's half height is about 17.
        boxes.push_back(AABB(Vector3f(lateral(random) * 0.1f, lateral(random) * 0.1f, z),
                             Vector3f(extent(random), extent(random), extent(random))));
    }
    return boxes;
}

void CullingMirel(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<AABB> boxes = MakeBoxes(count, static_cast<int>(state.range(1)));
    CreateRendererScene();
    CreateLODGroupManager();
    // The scene is given references, so each renderer is allocated separately and keeps its
    // address when this vector grows. The vector is released at the end of the function, after the
    // scene has been destroyed.
    std::vector<std::unique_ptr<FixedBoxRenderer>> renderers;
    for (const AABB& box : boxes)
    {
        renderers.emplace_back(new FixedBoxRenderer(box));
        GetRendererScene().AddRenderer(*renderers.back());
    }
    CullingParameters parameters;
    parameters.worldToClipMatrix = Matrix4x4f(glm::value_ptr(WorldToClip()));
    ExtractProjectionPlanes(parameters.worldToClipMatrix, parameters.cullingPlanes);
    CameraCuller culler;
    dynamic_array<VisibleNode> visible(kMemDynamicArray);
    // Reserving room for every node up front keeps list growth out of the timed loop.
    visible.reserve(boxes.size());
    for (auto _ : state)
    {
        visible.clear();
        CullScene(culler, parameters, visible);
        // This call is inside the timed loop, so its cost is part of the reported figure.
        GetRendererScene().NotifyInvisible();
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = static_cast<double>(visible.size());
    // The inverted rate is elapsed time divided by nodes times iterations. A pass over 10000 nodes
    // that takes 50 microseconds reports 5 ns.
    state.counters["ns/node"] = benchmark::Counter(static_cast<double>(count),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    culler.Flush();
    DestroyLODGroupManager();
    DestroyRendererScene();
}

void CullingGlm(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<AABB> boxes = MakeBoxes(count, static_cast<int>(state.range(1)));
    std::vector<glm::vec4> spheres;
    // The radius is the length of the extent vector, so the sphere encloses the box: extents of 1,
    // 1, 1 give about 1.73.
    for (const AABB& box : boxes)
        spheres.push_back(glm::vec4(box.m_Center.x, box.m_Center.y, box.m_Center.z,
                                    glm::length(glm::vec3(box.m_Extent.x, box.m_Extent.y, box.m_Extent.z))));
    const glm::mat4& m = WorldToClip();
    glm::vec4 planes[6];
    for (int i = 0; i < 6; ++i)
    {
        // Each pair of planes shares a clip axis and differs in sign: planes 0 and 1 are w + x and
        // w - x, and 4 and 5 do the same for z. GLM indexes the column first, so m[c][3] walks
        // along the w row.
        const int axis = i / 2;
        const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        for (int c = 0; c < 4; ++c)
            planes[i][c] = m[c][3] + sign * m[c][axis];
        // Dividing all four components by the normal's length turns the plane equation into a
        // world-space distance, which can then be compared with a radius.
        planes[i] /= glm::length(glm::vec3(planes[i]));
    }
    std::vector<int> visible;
    visible.reserve(spheres.size());
    for (auto _ : state)
    {
        visible.clear();
        for (int i = 0; i < count; ++i)
        {
            const glm::vec4& s = spheres[static_cast<size_t>(i)];
            bool inside = true;
            // The loop stops at the first plane that rejects the sphere. A sphere is kept until
            // its centre lies more than one radius outside: with radius 1, a signed distance of
            // -0.5 passes and -1.5 fails.
            for (int p = 0; p < 6 && inside; ++p)
                inside = glm::dot(glm::vec3(planes[p]), glm::vec3(s)) + planes[p].w >= -s.w;
            if (inside)
                visible.push_back(i);
        }
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = static_cast<double>(visible.size());
    state.counters["ns/node"] = benchmark::Counter(static_cast<double>(count),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void Arguments(benchmark::internal::Benchmark* b)
{
    // Three counts by three percentages give nine runs for each side.
    for (int count : {1000, 10000, 100000})
        for (int percent : {0, 50, 100})
            b->Args({count, percent});
}
} // namespace

BENCHMARK(CullingMirel)->Name("Culling@mirel")->Apply(Arguments);
BENCHMARK(CullingGlm)->Name("Culling@glm")->Apply(Arguments);
