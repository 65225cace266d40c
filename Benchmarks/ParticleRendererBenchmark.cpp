// The legacy particle renderer's draw for 1,000 to 16,250 billboards (ns per particle and bytes
// written into the dynamic buffer per draw) beside a plain C++ loop writing the same quads, and
// mode 2's depth sort on sorted, reversed and random input beside std::stable_sort of the same
// records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/ParticleRenderer.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

namespace
{
// A dynamic buffer that hands out one growing block and only counts what is written: the draw's
// own cost, without a GL driver behind it.
struct StreamingVBO : DynamicVBO
{
    // Sizes the block for the largest vertex count a draw may ask for and hands back its start, so
    // each chunk overwrites the one before. The storage never shrinks: once the biggest request
    // has been served, later draws allocate nothing and the timed loop holds only the renderer's
    // own work.
    bool GetChunk(uint32_t, uint32_t maxVertices, uint32_t, int, void** outVertices, void** outIndices) override
    {
        const size_t bytes = size_t(maxVertices) * sizeof(ParticleVertex);
        if (storage.size() < bytes)
            storage.resize(bytes);
        *outVertices = storage.data();
        // There is no index storage behind this buffer, so a caller that passes a place for
        // indices gets null there.
        if (outIndices)
            *outIndices = nullptr;
        return true;
    }
    // Counts the vertices really used, not the maximum reserved in GetChunk. One quad is 4
    // vertices of 36 bytes, so 1,000 quads add 144,000 bytes.
    void ReleaseChunk(uint32_t vertexCount, uint32_t) override { written += uint64_t(vertexCount) * sizeof(ParticleVertex); }
    void DrawChunk(const ChannelAssigns&) override {}
    std::vector<uint8_t> storage;
    uint64_t written = 0;
};

class StreamingDevice : public RecordingGfxDevice
{
public:
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    StreamingVBO vbo;
};

StreamingDevice& StartEngineOnce()
{
    // The lambda runs on the first call only, because a static local is initialised once. The
    // device is never deleted, so the reference handed out stays valid for the whole process,
    // through each rerun of the benchmark.
    static StreamingDevice* device = [] {
        StartObjectModel();
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        InitializeGraphicsCaps();
        StreamingDevice* made = new StreamingDevice();
        SetGfxDevice(made);
        GetRenderManager().SetWindowRect(Rectf(0, 0, 1024, 768));
        GameObject& cameraObject = CreateGameObjectWithTransform("bench camera");
        Camera* camera = static_cast<Camera*>(AddComponent(cameraObject, Camera::GetClassIDStatic()));
        GetRenderManager().SetCurrentCamera(camera);
        return made;
    }();
    return *device;
}

// Particles spread in front of the camera (camera space is world space here), some turned.
std::vector<Particle> MakeParticles(size_t count)
{
    // The fixed seed gives the same particles for the same count on each call, so the renderer and
    // the plain loop work on equal input.
    std::mt19937 random(11);
    // Depths are negative because the camera looks down negative z. At the nearest depth, -5, the
    // plain loop's size limit is 1.25, above the size of 0.5 set below, so that limit never
    // shrinks a quad here.
    std::uniform_real_distribution<float> spread(-5.0f, 5.0f), depth(-40.0f, -5.0f), angle(-3.0f, 3.0f);
    std::vector<Particle> particles(count);
    for (size_t i = 0; i < count; ++i)
    {
        Particle& p = particles[i];
        p = Particle();
        p.position = Vector3f(spread(random), spread(random), depth(random));
        p.size = 0.5f;
        // Even particles get exactly zero and odd ones an angle, so the cheap unrotated path and
        // the sine and cosine path each take about half the particles.
        p.rotation = (i % 2) ? angle(random) : 0.0f;
        p.energy = p.startEnergy = 1.0f;
        p.color = ColorRGBA32(255, 255, 255, 255);
    }
    return particles;
}

void BM_ParticleRendererRender(benchmark::State& state)
{
    StreamingDevice& device = StartEngineOnce();
    // With an identity view, camera space equals world space, which matches the identity matrix
    // the plain loop multiplies by.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    const size_t count = size_t(state.range(0));
    GameObject& gameObject = CreateGameObjectWithTransform("bench particles");
    auto& emitter = *static_cast<EllipsoidParticleEmitter*>(AddComponent(gameObject, EllipsoidParticleEmitter::GetClassIDStatic()));
    auto& renderer = *static_cast<ParticleRenderer*>(AddComponent(gameObject, ParticleRenderer::GetClassIDStatic()));
    emitter.SetEmit(false);
    const std::vector<Particle> particles = MakeParticles(count);
    emitter.GetParticles().assign(particles.begin(), particles.end());
    ChannelAssigns channels;
    // The device is shared by all runs and its count keeps adding up, so it is zeroed here to make
    // bytes/draw cover this run alone.
    device.vbo.written = 0;
    for (auto _ : state)
    {
        renderer.Render(0, channels);
        benchmark::DoNotOptimize(device.vbo.storage.data());
    }
    // kIsRate divides by the measured time and kInvert flips the result, so the stored value is
    // seconds per particle: 1,000 particles drawn in 20 microseconds give 2e-8, which is 20 ns.
    state.counters["ns/particle"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The lower bound of one keeps the division defined when no iteration ran.
    state.counters["bytes/draw"] = double(device.vbo.written) / double(std::max<int64_t>(1, state.iterations()));
    // The library may call this function several times while it settles on an iteration count, so
    // each call removes its own object.
    DestroyObjectHighLevel(&gameObject, true);
}
BENCHMARK(BM_ParticleRendererRender)->Name("ParticleRender@mirel")->Arg(1000)->Arg(4000)->Arg(16250);

// The same camera-facing quads by a plain loop: the view matrix applied, the size limit, the
// rotation for turned particles, four vertices of 36 bytes.
void BM_PlainQuadLoop(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    const std::vector<Particle> particles = MakeParticles(count);
    // Allocated before timing starts, so the loop measures computing and writing vertices only.
    std::vector<ParticleVertex> out(count * 4);
    const Matrix4x4f m = Matrix4x4f::identity;
    const float k1 = 0.25f;
    for (auto _ : state)
    {
        ParticleVertex* v = out.data();
        for (const Particle& p : particles)
        {
            const Vector3f c = m.MultiplyPoint3(p.position);
            // The size is capped at a quarter of the distance, then halved to reach from centre to
            // edge. At z = -5 the cap is 1.25, so a size of 0.5 stays and h is 0.25. The cap is
            // positive only while z is negative, in front of the camera.
            const float h = std::min(p.size, c.z * -k1) * 0.5f;
            Vector3f d[4];
            if (p.rotation == 0.0f)
            {
                d[0] = Vector3f(-h, h, 0);
                d[1] = Vector3f(h, h, 0);
                d[2] = Vector3f(h, -h, 0);
                d[3] = Vector3f(-h, -h, 0);
            }
            else
            {
                // Folding h into the sine and cosine leaves only additions for the corners. An
                // angle of zero would give cs = h and sn = 0, the same four corners as the branch
                // above, which merely skips the trigonometry.
                const float cs = std::cos(p.rotation) * h, sn = std::sin(p.rotation) * h;
                d[0] = Vector3f(-cs + sn, sn + cs, 0);
                d[1] = Vector3f(cs + sn, cs - sn, 0);
                d[2] = Vector3f(cs - sn, -sn - cs, 0);
                d[3] = Vector3f(-cs - sn, sn - cs, 0);
            }
            const Vector2f uv[4] = {Vector2f(0, 1), Vector2f(1, 1), Vector2f(1, 0), Vector2f(0, 0)};
            for (int k = 0; k < 4; ++k, ++v)
            {
                v->position = c + d[k];
                v->normal = Vector3f(0, 0, 1);
                v->color = p.color;
                v->uv = uv[k];
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns/particle"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainQuadLoop)->Name("ParticleRender@plain-quad-loop")->Arg(1000)->Arg(4000)->Arg(16250);

// Depths of the three inputs: 0 sorted, 1 reversed, 2 random.
std::vector<float> MakeDepths(size_t count, int kind)
{
    std::vector<float> depths(count);
    std::mt19937 random(5);
    // Kind 1 counts down 0, -1, -2 and so on. Kind 2 draws whole numbers from 0 to 99,999, so
    // equal depths can occur and the order of ties comes into play.
    for (size_t i = 0; i < count; ++i)
        depths[i] = kind == 0 ? float(i) : kind == 1 ? -float(i) : float(random() % 100000);
    return depths;
}

// Each iteration sorts a fresh copy of the input (the copy is timed on both sides).
void BM_ModeTwoSort(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    const std::vector<float> input = MakeDepths(count, int(state.range(1)));
    ParticleArray source(kMemParticles), particles(kMemParticles);
    source.resize(count);
    std::vector<float> depths(count);
    for (auto _ : state)
    {
        // Both arrays are refilled each round. Without this, the second iteration would get
        // particles already sorted by the first.
        particles.assign(source.begin(), source.end());
        depths = input;
        ParticleRenderer::SortByDepth(particles, depths.data());
        benchmark::DoNotOptimize(particles.data());
    }
    state.counters["ns/particle"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StdStableSort(benchmark::State& state)
{
    const size_t count = size_t(state.range(0));
    const std::vector<float> input = MakeDepths(count, int(state.range(1)));
    std::vector<Particle> source(count), particles(count), sorted(count);
    std::vector<uint32_t> order(count);
    std::vector<float> depths(count);
    for (auto _ : state)
    {
        particles = source;
        depths = input;
        // The indices restart at 0, 1, 2 and so on, so that ties fall back to input order and no
        // round profits from the previous one.
        std::iota(order.begin(), order.end(), 0u);
        // Sorts indices, not particles, so each large record moves just once in the gather below.
        // Depths 3, 1, 3 give the order 1, 0, 2: the smallest comes first and the two equal ones
        // keep their places.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return depths[a] < depths[b]; });
        for (size_t i = 0; i < count; ++i)
            sorted[i] = particles[order[i]];
        benchmark::DoNotOptimize(sorted.data());
    }
    state.counters["ns/particle"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SortInputs(benchmark::internal::Benchmark* b)
{
    // Gives six runs, two counts for each of the three kinds. The argument order matters: the sort
    // benchmarks read the count from range(0) and the kind from range(1).
    for (int kind : {0, 1, 2})
        for (int count : {1000, 16250})
            b->Args({count, kind});
}
BENCHMARK(BM_ModeTwoSort)->Name("ParticleSort@mirel")->Apply(SortInputs);
BENCHMARK(BM_StdStableSort)->Name("ParticleSort@std-stable-sort")->Apply(SortInputs);
} // namespace
