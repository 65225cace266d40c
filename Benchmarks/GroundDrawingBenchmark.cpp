// Freehand ground drawing: the cost of one accepted point once the stroke holds 100, 500 or 2,000
// points. GroundPoint@mirel is what the game does per point: both strips grown through the game's
// strip routine (every array of both meshes copied, normals and bounds recomputed) and the grown
// band handed to a mesh collider again, which re-cooks its triangles; GroundPoint@arrays-only
// grows the strips alone. Beside them, raw Bullet on the same band: GroundPoint@bullet-rebuild
// builds a btBvhTriangleMeshShape of its triangles from scratch, GroundPoint@bullet-refit refits
// one in place after its vertices moved (what a fixed-capacity band could do instead of a
// rebuild).
#include "Benchmarks/GameScriptsBench.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/TestSupport/PhysicsSlots.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace GameScriptsBench;
// Points accepted between two fresh strokes: the stroke stays within 1% of its size.
constexpr int kPointsPerStroke = 8;

MonoManager* StartEngine()
{
    static MonoManager* engine = [] {
        MonoManager* manager = StartRuntime(MIREL_GROUND_BENCH_DATA_DIR, "MirelGroundDrawingBench.dll", &SilenceAudio);
        if (!manager)
            return manager;
        // The mesh collider cooks its triangles through the physics SDK the program's wiring gives.
        static ScopedPhysicsSlots physics;
        SetGameManager(kTimeManager, Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kPhysicsManager, Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        RegisterBehaviourScripts(*manager, kGameImage);
        return manager;
    }();
    return engine;
}

void AcceptedPoint(benchmark::State& state, bool rebuildCollider)
{
    MonoManager* manager = StartEngine();
    MonoMethod* prepare = manager ? BenchMethod(*manager, "GroundDrawingScenes", "Prepare") : nullptr;
    MonoMethod* accept = manager ? BenchMethod(*manager, "GroundDrawingScenes", "AcceptPoint") : nullptr;
    if (!prepare || !accept)
    {
        state.SkipWithError("the ground drawing benchmark assembly did not load");
        return;
    }
    int points = int(state.range(0));
    bool rebuild = rebuildCollider;
    void* prepareArguments[] = {&points};
    void* acceptArguments[] = {&rebuild};
    int taken = kPointsPerStroke;
    for (auto _ : state)
    {
        if (taken == kPointsPerStroke)
        {
            state.PauseTiming();
            InvokeStatic(prepare, prepareArguments);
            taken = 0;
            state.ResumeTiming();
        }
        MonoObject* vertices = nullptr;
        if (!InvokeStatic(accept, acceptArguments, &vertices))
        {
            state.SkipWithError("accepting a point failed");
            break;
        }
        ++taken;
        benchmark::DoNotOptimize(vertices);
    }
    state.SetItemsProcessed(state.iterations());
}

void ArraysOnly(benchmark::State& state) { AcceptedPoint(state, false); }
void ArraysAndCollider(benchmark::State& state) { AcceptedPoint(state, true); }

// The collision band of a stroke of `points` points as the builder lays it out: a line vertex
// and one 6 units along +X per point, two triangles per segment.
struct Band
{
    std::vector<btScalar> vertices;
    std::vector<int> indices;

    explicit Band(int points)
    {
        for (int i = 0; i < points; ++i)
        {
            const btScalar y = btScalar(std::sin(i * 0.05) * 3.0), z = btScalar(i * 0.6);
            const btScalar pair[6] = {0, y, z, 6, y, z};
            vertices.insert(vertices.end(), pair, pair + 6);
        }
        for (int k = 0; k + 3 < 2 * points; k += 2)
        {
            const int segment[6] = {k, k + 3, k + 1, k, k + 2, k + 3};
            indices.insert(indices.end(), segment, segment + 6);
        }
    }

    std::unique_ptr<btTriangleIndexVertexArray> Array()
    {
        return std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), indices.data(), int(3 * sizeof(int)),
                                                            int(vertices.size() / 3), vertices.data(), int(3 * sizeof(btScalar)));
    }
};

void BulletRebuild(benchmark::State& state)
{
    Band band(int(state.range(0)));
    for (auto _ : state)
    {
        std::unique_ptr<btTriangleIndexVertexArray> array = band.Array();
        btBvhTriangleMeshShape shape(array.get(), true);
        benchmark::DoNotOptimize(&shape);
    }
    state.SetItemsProcessed(state.iterations());
}

void BulletRefit(benchmark::State& state)
{
    Band band(int(state.range(0)));
    std::unique_ptr<btTriangleIndexVertexArray> array = band.Array();
    btBvhTriangleMeshShape shape(array.get(), true);
    btScalar lift = 0;
    for (auto _ : state)
    {
        // The newest point moves, as a grown band's last pair would; the tree is refitted whole.
        lift = lift > 1 ? 0 : lift + btScalar(0.01);
        const size_t last = band.vertices.size() - 6;
        band.vertices[last + 1] = lift;
        band.vertices[last + 4] = lift;
        btVector3 low, high;
        array->calculateAabbBruteForce(low, high);
        shape.refitTree(low, high);
        benchmark::DoNotOptimize(&shape);
    }
    state.SetItemsProcessed(state.iterations());
}
} // namespace

BENCHMARK(ArraysOnly)->Name("GroundPoint@arrays-only")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(ArraysAndCollider)->Name("GroundPoint@mirel")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletRebuild)->Name("GroundPoint@bullet-rebuild")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletRefit)->Name("GroundPoint@bullet-refit")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
