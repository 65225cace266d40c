// Eight particle systems sharing 1,000 to 100,000 particles, stepped a frame at a time through the
// engine's frame calls on the job scheduler (0 and N workers), beside tbb::parallel_for running
// the same update jobs; and the optimized min-max curve beside AnimationCurve::Evaluate.
#include <benchmark/benchmark.h>

#include <tbb/parallel_for.h>

#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/GameObjectCreation.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/JobScheduler.h"
#include "Runtime/Utilities/Thread.h"
#include "Tests/TestSupport/ManualClock.h"

namespace
{
// The frame runs one job per system, so no more than eight jobs can run side by side, however many
// workers there are.
const int kSystems = 8;
const double kFrame = 1.0 / 60.0;

void StartEngineOnce()
{
    // Being a static local, this starts the engine on the first call only, so the benchmarks can
    // run in any order or be filtered.
    static bool started = [] {
        StartObjectModel(ObjectModelHost());
        LoadedObjectActivationQueue empty;
        BindGameManagers(empty);
        return true;
    }();
    (void)started;
}

// Listed systems whose particles never die and never multiply: gravity and motion every step.
struct Scene
{
    std::vector<GameObject*> objects;
    std::vector<ParticleSystem*> systems;

    explicit Scene(int particles)
    {
        for (int i = 0; i < kSystems; ++i)
        {
            GameObject& gameObject = CreateGameObjectWithTransform("bench");
            ParticleSystem& system =
                *static_cast<ParticleSystem*>(AddComponent(gameObject, ParticleSystem::GetClassIDStatic()));
            system.emissionModule.enabled = 0;
            system.initialModule.maxParticles = uint32_t(particles);
            // A million frames of 1/60 s are under 17,000 seconds, far below this lifetime, so the
            // particle count stays constant through a run.
            system.initialModule.startLifetime.SetConstant(1e9f);
            system.initialModule.startSpeed.SetRandomConstants(1.0f, 3.0f);
            system.initialModule.gravityModifier = 1.0f;
            // With emission switched off, this one call supplies all the particles. The division
            // drops any remainder: 1,000 particles make 125 for each system.
            system.EmitCount(system.particles, 0.0f, 0.0f, 0, particles / kSystems, 0.0f);
            ParticleSystem::AddToManager(system);
            objects.push_back(&gameObject);
            systems.push_back(&system);
        }
    }
    ~Scene()
    {
        // Comes before the objects are destroyed, while the listed systems still exist.
        ParticleSystem::CleanupManager();
        for (GameObject* gameObject : objects)
            DestroyObjectHighLevel(gameObject, true);
    }
};

void StepClock(ManualClock& clock)
{
    // The clock has to move before the time manager updates, so that the update sees a step of one
    // frame. The fixed step keeps the simulated time independent of how fast the machine runs.
    clock.Advance(kFrame);
    static_cast<TimeManager*>(GetTimeManagerIfExists())->Update();
}

// The engine's frame: prepare, one job per system on the scheduler, finish.
void BM_ParticleSystemFrame(benchmark::State& state, bool onWorkers)
{
    StartEngineOnce();
    const int particles = int(state.range(0));
    const int workers = onWorkers ? JobScheduler::WorkerCountForProcessorCount(GetProcessorCount()) : 0;
    JobScheduler scheduler(workers, 4);
    ParticleSystem::SetJobSchedulerForTests(&scheduler);
    ManualClock clock;
    // Declared after the scheduler and the clock, so it is destroyed before them.
    Scene scene(particles);
    for (auto _ : state)
    {
        StepClock(clock);
        ParticleSystem::BeginUpdateAll();
        ParticleSystem::EndUpdateAll();
    }
    // Takes the local scheduler out of the particle systems before it is destroyed at the end of
    // this function.
    ParticleSystem::ResetJobSchedulerForTests();
    // Dividing and multiplying by the system count gives the particles really emitted: a request
    // for 1,004 would count as 1,000.
    state.SetItemsProcessed(state.iterations() * int64_t(particles / kSystems * kSystems));
    state.counters["workers"] = workers;
}
// Wall time is used because the work is spread over other threads, which the main thread's CPU
// time would leave out.
BENCHMARK_CAPTURE(BM_ParticleSystemFrame, workers, true)->Name("ParticleSystemFrame@mirel")->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_ParticleSystemFrame, main_thread, false)->Name("ParticleSystemFrame@mirel-no-workers")->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();

// The same jobs handed to TBB; preparation and finish as in the engine's frame.
void BM_TbbParallelForFrame(benchmark::State& state)
{
    StartEngineOnce();
    const int particles = int(state.range(0));
    ManualClock clock;
    Scene scene(particles);
    for (auto _ : state)
    {
        StepClock(clock);
        const float dt = static_cast<TimeManager*>(GetTimeManagerIfExists())->GetDeltaTime();
        for (ParticleSystem* system : scene.systems)
        {
            // All systems are prepared on the calling thread before any job starts. The job
            // receives only the system pointer, so the time step is stored in the system itself.
            system->PrepareUpdate(dt, false);
            system->jobDeltaTime = dt;
        }
        // Returns only when all indices are done, so FinishUpdate below never overlaps a running
        // job. Each index works on a different system.
        tbb::parallel_for(size_t(0), scene.systems.size(), [&scene](size_t i) { ParticleSystem::UpdateJob(scene.systems[i]); });
        for (ParticleSystem* system : scene.systems)
            system->FinishUpdate();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(particles / kSystems * kSystems));
}
BENCHMARK(BM_TbbParallelForFrame)->Name("ParticleSystemFrame@tbb")->Arg(1000)->Arg(10000)->Arg(100000)->UseRealTime();

AnimationCurve ThreeKeyCurve()
{
    AnimationCurve curve;
    const Keyframe keys[3] = {Keyframe(0.0f, 0.0f, 0.0f, 3.0f), Keyframe(0.4f, 1.0f, 0.5f, 0.5f), Keyframe(1.0f, 0.2f, -1.0f, 0.0f)};
    curve.Assign(keys, keys + 3);
    return curve;
}

// Per-particle evaluation at scattered normalized ages, as a module's loop does it.
void BM_MinMaxCurveOptimizedEvaluate(benchmark::State& state)
{
    MinMaxCurve curve;
    // Both curves are the same, so blending between them changes nothing, and the scale of 2
    // matches the factor in the plain curve's loop.
    curve.SetRandomCurves(2.0f, ThreeKeyCurve(), ThreeKeyCurve());
    std::vector<float> ages(4096);
    for (size_t i = 0; i < ages.size(); ++i)
        ages[i] = float((i * 2654435761u) % 4096) / 4095.0f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : ages)
            sum += curve.Evaluate(t, 0.5f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(ages.size()));
}
BENCHMARK(BM_MinMaxCurveOptimizedEvaluate)->Name("MinMaxCurveEvaluate@mirel");

void BM_AnimationCurveEvaluate(benchmark::State& state)
{
    const AnimationCurve curve = ThreeKeyCurve();
    std::vector<float> ages(4096);
    // The same ages in the same order as in the benchmark above, so both evaluators meet the same
    // jumps between curve segments.
    for (size_t i = 0; i < ages.size(); ++i)
        ages[i] = float((i * 2654435761u) % 4096) / 4095.0f;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : ages)
            sum += 2.0f * curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(ages.size()));
}
BENCHMARK(BM_AnimationCurveEvaluate)->Name("MinMaxCurveEvaluate@animation-curve");
} // namespace
