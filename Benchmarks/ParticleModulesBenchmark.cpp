// The particle system's per-step modules on 10,000 particles (ns per particle per step) with
// every module off and on, beside a plain structure-of-arrays loop doing the integration alone;
// the collision cache's stores and lookups beside google::dense_hash_map with the same keys; and
// world-collision rays per second for 1 to 8 systems colliding with a ground box at once.
#include <benchmark/benchmark.h>

#include <sparsehash/dense_hash_map>

#include <memory>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
// Measures particle stepping at three levels: one system stepped directly, the collision cache
// alone, and several systems driven through the manager with worker threads. The first and last
// need the engine started once per process and create scene objects that they destroy again. The
// reference loop and the two cache benchmarks work on plain data and need no engine. Collision
// modules are owned by the benchmarks and linked to systems by raw pointer, so the systems must be
// destroyed before their modules.
const int kParticles = 10000;

void StartEngineOnce()
{
    // The initialiser of a static local runs once, so later calls do nothing. The object model is
    // started before the managers are bound.
    static bool started = [] {
        StartObjectModel(ObjectModelHost());
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        return true;
    }();
    (void)started;
}

// One system whose particles never die, with its optional modules owned here.
struct ModuleScene
{
    GameObject* gameObject;
    GameObject* plane;
    ParticleSystem* system;
    // The system gets the addresses of these members. They stay valid during teardown because
    // members are destroyed only after the destructor body, which has destroyed the system by
    // then.
    VelocityOverLifetimeModule velocity;
    ForceOverLifetimeModule force;
    LimitVelocityOverLifetimeModule limit;
    ExternalForcesModule wind;
    RotationOverLifetimeModule rotation;
    RotationBySpeedModule rotationBySpeed;
    CollisionModule collision;
    std::unique_ptr<WindZone> zone;

    explicit ModuleScene(bool modulesOn)
    {
        gameObject = &CreateGameObjectWithTransform("bench");
        plane = &CreateGameObjectWithTransform("plane");
        plane->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -1000.0f, 0.0f));
        system = static_cast<ParticleSystem*>(AddComponent(*gameObject, ParticleSystem::GetClassIDStatic()));
        // With emission off, the single EmitCount below is the only source of particles, so the
        // count stays at the number by which the results are divided.
        system->emissionModule.enabled = 0;
        system->initialModule.maxParticles = kParticles;
        system->initialModule.startLifetime.SetConstant(1e9f);
        system->initialModule.startSpeed.SetRandomConstants(1.0f, 3.0f);
        system->initialModule.gravityModifier = 1.0f;
        if (modulesOn)
        {
            // Curves where a module has them, so the per-particle paths run.
            velocity.enabled = force.enabled = limit.enabled = wind.enabled = rotation.enabled =
                rotationBySpeed.enabled = collision.enabled = 1;
            velocity.x.SetRandomConstants(-1.0f, 1.0f);
            force.y.SetRandomConstants(0.0f, 2.0f);
            limit.magnitude.SetRandomConstants(5.0f, 8.0f);
            limit.dampen = 0.5f;
            rotation.angularVelocity.SetRandomConstants(-1.0f, 1.0f);
            rotationBySpeed.angularVelocity.SetRandomConstants(0.0f, 1.0f);
            rotationBySpeed.speedRange[1] = 10.0f;
            collision.planes[0] = PPtr<Object>(plane);
            zone.reset(new WindZone(gameObject->QueryComponent<Transform>()));
            // Linked only when modules are on, and before PrepareUpdate and EmitCount, so that the
            // whole set is in place for the first step.
            system->velocityOverLifetime = &velocity;
            system->forceOverLifetime = &force;
            system->limitVelocity = &limit;
            system->externalForces = &wind;
            system->rotationOverLifetime = &rotation;
            system->rotationBySpeed = &rotationBySpeed;
            system->collision = &collision;
        }
        system->PrepareUpdate(0.0f, false);
        system->EmitCount(system->particles, 0.0f, 0.0f, 0, kParticles, 0.0f);
    }
    ~ModuleScene()
    {
        // Order matters: the manager is cleaned up while the system still exists, and the wind
        // zone goes before the game object whose Transform it was given. Resetting the zone does
        // nothing when modules are off, as it is then null.
        ParticleSystem::CleanupManager();
        zone.reset();
        DestroyObjectHighLevel(gameObject, true);
        DestroyObjectHighLevel(plane, true);
    }
};

void BM_ModuleStep(benchmark::State& state, bool modulesOn)
{
    StartEngineOnce();
    ModuleScene scene(modulesOn);
    // Steps the system directly by a fixed 0.02, without the manager or the clock. The particles
    // are carried over from one iteration to the next.
    for (auto _ : state)
        scene.system->Step(scene.system->particles, 0, 0.02f);
    state.SetItemsProcessed(state.iterations() * kParticles);
    // The rate flag divides by elapsed time and the invert flag flips the result into seconds per
    // particle. For example, 100 iterations of 10,000 particles in 0.01 s make 1e8 per second,
    // shown as 1e-8 s, or 10 ns.
    state.counters["ns/particle"] =
        benchmark::Counter(double(state.iterations()) * kParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// With every module off the step does what the plain loop does; with them on it is ours alone.
BENCHMARK_CAPTURE(BM_ModuleStep, off, false)->Name("ParticleStep@mirel")->UseRealTime();
BENCHMARK_CAPTURE(BM_ModuleStep, on, true)->Name("ParticleStepAllModules@mirel")->UseRealTime();

// The reference: gravity, ageing and integration over plain arrays, nothing else.
void BM_PlainLoop(benchmark::State& state)
{
    std::vector<Vector3f> position(kParticles), velocity(kParticles, Vector3f(0.0f, 2.0f, 0.0f));
    // Floats near 1e9 lie 64 apart, so subtracting 0.02 leaves the value as it was. The
    // subtraction is still carried out, but no particle ages.
    std::vector<float> lifetime(kParticles, 1e9f);
    // Gravity is multiplied by the step once, giving -0.1962 per step.
    const Vector3f g(0.0f, -9.81f * 0.02f, 0.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kParticles; ++i)
        {
            // Velocity changes before position, so the new velocity moves the particle: in the
            // first step 2 - 0.1962 = 1.8038, which adds about 0.036 to y.
            velocity[i] += g;
            lifetime[i] -= 0.02f;
            position[i] += velocity[i] * 0.02f;
        }
        benchmark::DoNotOptimize(position.data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    state.counters["ns/particle"] =
        benchmark::Counter(double(state.iterations()) * kParticles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainLoop)->Name("ParticleStep@plain-loop");

// Makes repeatable points from a fixed seed, so the cache and the hash map get identical input.
// The unsigned arithmetic wraps by design. The first value ends in 868 modulo 4000, which gives x
// = 868 * 0.05 = 43.4. x and z stay below 200 and y below 20.
std::vector<Vector3f> RayStarts(int count)
{
    std::vector<Vector3f> starts(static_cast<size_t>(count));
    uint32_t s = 12345u;
    for (Vector3f& p : starts)
    {
        s = s * 1664525u + 1013904223u;
        p.x = float(s % 4000) * 0.05f;
        s = s * 1664525u + 1013904223u;
        p.y = float(s % 400) * 0.05f;
        s = s * 1664525u + 1013904223u;
        p.z = float(s % 4000) * 0.05f;
    }
    return starts;
}

// 4096 stores, then 4096 lookups, into a fresh cache.
void BM_CollisionCache(benchmark::State& state)
{
    const std::vector<Vector3f> starts = RayStarts(4096);
    const Vector3f down(0.0f, -1.0f, 0.0f);
    const CollisionPlane plane{Vector3f(0.0f, 1.0f, 0.0f), 0.0f};
    for (auto _ : state)
    {
        // A new cache each time means that every iteration starts empty, and that building and
        // destroying it are part of the measured time.
        CollisionCache cache;
        for (const Vector3f& p : starts)
            cache.Store(p, down, 0.5f, plane);
        int found = 0;
        CollisionPlane out;
        for (const Vector3f& p : starts)
            found += cache.Lookup(p, down, 0.5f, out);
        benchmark::DoNotOptimize(found);
    }
    // Counts each point twice, once for its store and once for its lookup.
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(starts.size()));
}
BENCHMARK(BM_CollisionCache)->Name("CollisionCache@mirel");

struct KeyHash
{
    // Folds the upper half of the key into the lower, because the map picks a bucket from the low
    // bits. Without this, keys that differ only in the upper half would collide.
    size_t operator()(uint64_t key) const { return size_t(key ^ (key >> 32)); }
};

void BM_DenseHashMap(benchmark::State& state)
{
    const std::vector<Vector3f> starts = RayStarts(4096);
    const Vector3f down(0.0f, -1.0f, 0.0f);
    const CollisionPlane plane{Vector3f(0.0f, 1.0f, 0.0f), 0.0f};
    for (auto _ : state)
    {
        google::dense_hash_map<uint64_t, CollisionPlane, KeyHash> map;
        // dense_hash_map needs its empty key before the first insertion, and that value must never
        // occur as a real key.
        map.set_empty_key(~0ull);
        for (const Vector3f& p : starts)
            map[CellTable::CellKey(p, down, 0.5f)] = plane;
        int found = 0;
        // Builds each key again, so both passes include its cost. Points that share a key share
        // one entry, yet each still counts as found.
        for (const Vector3f& p : starts)
            found += map.find(CellTable::CellKey(p, down, 0.5f)) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(starts.size()));
}
BENCHMARK(BM_DenseHashMap)->Name("CollisionCache@dense_hash_map");

// n systems of 1,000 particles each falling onto a ground box, colliding exactly every step, on
// the process's workers; items are rays.
void BM_CollidingSystems(benchmark::State& state)
{
    StartEngineOnce();
    const int count = int(state.range(0));
    GameObject& ground = CreateGameObjectWithTransform("ground");
    // A box 1 high centred at -0.5 has its top at y = 0.
    ground.QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
    static_cast<BoxCollider*>(AddComponent(ground, BoxCollider::GetClassIDStatic()))->SetSize(Vector3f(200.0f, 1.0f, 200.0f));
    JobScheduler scheduler(JobScheduler::WorkerCountForProcessorCount(GetProcessorCount()), 4);
    // The particle system now uses a scheduler that lives on this stack frame, so it must be reset
    // before the function returns.
    ParticleSystem::SetJobSchedulerForTests(&scheduler);
    std::vector<GameObject*> objects;
    std::vector<std::unique_ptr<CollisionModule>> modules;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < count; ++i)
    {
        GameObject& gameObject = CreateGameObjectWithTransform("bench");
        // Systems stand 10 apart, from x = -40 for the first to x = 30 for the eighth, all above
        // the 200-wide ground.
        gameObject.QueryComponent<Transform>()->SetPosition(Vector3f(float(i) * 10.0f - 40.0f, 3.0f, 0.0f));
        ParticleSystem& system = *static_cast<ParticleSystem*>(AddComponent(gameObject, ParticleSystem::GetClassIDStatic()));
        system.emissionModule.enabled = 0;
        system.initialModule.startLifetime.SetConstant(1e9f);
        system.initialModule.startSpeed.SetConstant(0.0f);
        system.initialModule.gravityModifier = 1.0f;
        system.shapeModule.enabled = 1;
        system.shapeModule.type = kShapeBox;
        system.shapeModule.boxSize = Vector3f(4.0f, 2.0f, 4.0f);
        // Each module has its own heap block, so the raw pointer stored in the system stays valid
        // when the vector grows.
        modules.emplace_back(new CollisionModule);
        modules.back()->enabled = 1;
        modules.back()->type = CollisionModule::kWorld;
        modules.back()->bounce = 1.0f;
        system.collision = modules.back().get();
        system.EmitCount(system.particles, 0.0f, 0.0f, 0, 1000, 0.0f);
        ParticleSystem::AddToManager(system);
        objects.push_back(&gameObject);
        systems.push_back(&system);
    }
    ManualClock clock;
    int64_t rays = 0;
    for (auto _ : state)
    {
        // The clock moves first, then the time manager takes up the new time, then the particles
        // update. The manager pointer is used directly, which relies on StartEngineOnce having
        // bound the managers.
        clock.Advance(1.0 / 60.0);
        static_cast<TimeManager*>(GetTimeManagerIfExists())->Update();
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
        // Counts are read after EndUpdateAll, once the update is complete. One ray is counted for
        // each particle present.
        for (ParticleSystem* system : systems)
            rays += int64_t(system->particles.GetCount());
    }
    state.SetItemsProcessed(rays);
    // The manager is cleaned up first, then the scheduler is detached, and only then are the
    // objects destroyed. The modules vector is released on return, after the systems that point
    // into it.
    ParticleSystem::CleanupManager();
    ParticleSystem::ResetJobSchedulerForTests();
    for (GameObject* gameObject : objects)
        DestroyObjectHighLevel(gameObject, true);
    DestroyObjectHighLevel(&ground, true);
}
// Runs once for each count from 1 to 8, both included. Wall-clock time is used because work done
// on other threads would be missing from the main thread's CPU time.
BENCHMARK(BM_CollidingSystems)->Name("RaysOfCollidingSystems@mirel")->DenseRange(1, 8)->UseRealTime();
} // namespace
