// The tweening engine's costs: each of eight ease curves evaluated in C# (through the tween's
// curve dispatch, as the per-frame steps call it) beside tweeny's twin of the same curve in C++;
// and whole player-loop frames of 10 to 5,000 looping value tweens, one tween disposed and one
// launched every frame, beside a plain C# behaviour that does the same lerp and message; frames
// of 1,000 looping move tweens on plain objects and on rigidbodies beside a plain behaviour that
// writes the same positions (with the managed bytes each frame leaves on the heap); and points
// and lengths of a five-point path in C# beside the same uniform Catmull-Rom curve over Eigen.
#include "Benchmarks/ManagedExceptions.h"
#include "Game/GameAOT.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/ExportGenerated/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedRuntimeStartup.h"
#include "Runtime/Mono/MirelEngineAOT.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Tests/TestSupport/ManagedHostSlots.h"
#include "Tests/TestSupport/ManualClock.h"

#include <Eigen/Core>
#include <benchmark/benchmark.h>
#include <tweeny/easing.h>

#include <mono/metadata/mono-gc.h>
#include <mono/metadata/tokentype.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Each benchmark iteration evaluates this many points in both languages, so that in C# the cost of
// the one call into the runtime is spread over 10,000 evaluations.
constexpr int kEvaluations = 10000;
constexpr double kFrameSeconds = 1.0 / 60.0;

// Made once by StartEngine and kept until the process ends, so the managed benchmarks share one
// runtime, one set of managers and one clock.
struct Engine
{
    MonoManager* manager = nullptr;
    // The frame loops advance this by kFrameSeconds before each PlayerLoop, which gives each frame
    // the same 1/60 s step however long it takes to compute.
    ManualClock* clock = nullptr;
};

// Positions in StartEngine's assembly list, counted from 0: MirelEngine.dll is 0, the empty entry
// still takes up 1, MirelGame.dll is 2 and MirelTweenBench.dll is 3. A change to the list has to
// be carried over here.
const int kGameImage = 2, kBenchImage = 3;

// Walks every type defined in `image` and makes a script for those that derive from MonoBehaviour;
// `engine` is only where that base class is looked up.
void RegisterScripts(MonoImage* image, MonoImage* engine)
{
    MonoClass* behaviour = mono_class_from_name(engine, "MirelEngine", "MonoBehaviour");
    const int types = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1, and a token is the table's tag with the row in its low bits, so
    // row 5 is MONO_TOKEN_TYPE_DEF | 5. Mono counts a class as a subclass of itself, hence the
    // separate test that leaves the base class out.
    for (int row = 1; row <= types; ++row)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | row))
            if (klass != behaviour && mono_class_is_subclass_of(klass, behaviour, false))
                CreateMonoScriptForClass(klass);
}

// The work happens on the first call only. A failure is kept as null by the same static, so later
// calls don't try again and each managed benchmark skips itself.
Engine* StartEngine()
{
    static Engine* engine = [] {
        StartObjectModel();
        // Ahead-of-time modules have to be registered before the runtime starts, because Mono
        // looks among the registered ones as it loads the assemblies.
        RegisterMirelEngineAOTModule();
        RegisterGameAOTModule();
        // Static, so that the slots stay in place after this lambda returns, as the runtime does.
        static ScopedManagedHostSlots managedHost;
        std::string error;
        MonoManager* manager = StartManagedRuntimeWithAssemblies(
            {MIREL_TWEEN_BENCH_DATA_DIR, {"MirelEngine.dll", "", "MirelGame.dll", "MirelTweenBench.dll"}, &RegisterInternalCalls},
            error);
        if (!manager || !manager->GetImage(kGameImage) || !manager->GetImage(kBenchImage))
            return static_cast<Engine*>(nullptr);
        Engine* created = new Engine();
        created->manager = manager;
        created->clock = new ManualClock();
        // These three managers are put in place by hand before a benchmark makes its scene or runs
        // its first frame.
        SetGameManager(kTimeManager, Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kPhysicsManager, Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        // Needs the loaded images, so it follows the runtime's start. Image 0 is the engine's,
        // where MonoBehaviour is defined.
        RegisterScripts(manager->GetImage(kGameImage), manager->GetImage(0));
        RegisterScripts(manager->GetImage(kBenchImage), manager->GetImage(0));
        return created;
    }();
    return engine;
}

// Finds a method of a class in the MirelBench namespace, or null if either is missing. The -1
// accepts any number of parameters, so an overloaded name would be ambiguous here.
MonoMethod* BenchMethod(Engine& engine, const char* klass, const char* method)
{
    MonoClass* found = mono_class_from_name(engine.manager->GetImage(kBenchImage), "MirelBench", klass);
    return found ? mono_class_get_method_from_name(found, method, -1) : nullptr;
}

// Calls a static method, hence the null object. Null comes back after a managed exception but also
// from a method that returns void, so the result can be tested for failure only where the method
// returns an object.
MonoObject* Invoke(MonoMethod* method, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    return bench_managed::ReportThrown(exception, "a tween benchmark call") ? nullptr : result;
}

// Our curve types beside tweeny's twins.
enum Curve
{
    // CurveMirel hands these numbers to C# as they stand, so they have to agree with the curve
    // numbers on the managed side.
    kQuadInOut = 2,
    kCubicInOut = 5,
    kSineInOut = 14,
    kExpoOut = 16,
    kCircInOut = 20,
    kBounceOut = 23,
    kBackInOut = 26,
    kElasticOut = 27,
};

void CurveMirel(benchmark::State& state)
{
    Engine* engine = StartEngine();
    MonoMethod* evaluate = engine ? BenchMethod(*engine, "TweenCurves", "Evaluate") : nullptr;
    if (!evaluate)
    {
        state.SkipWithError("the tween benchmark assembly did not load");
        return;
    }
    int type = int(state.range(0)), count = kEvaluations;
    // Mono takes value arguments by address, so both variables have to outlive the loop that
    // reuses this array.
    void* arguments[] = {&type, &count};
    for (auto _ : state)
        benchmark::DoNotOptimize(Invoke(evaluate, arguments));
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

// The parameter serves only to deduce Easing: `run` is called on the type, so each curve gets its
// own instantiation with no dispatch per point. Positions go from 0 to 0.9999 in steps of 0.0001,
// for a tween from 0 to 10, and the returned sum keeps the evaluations from being optimised away.
template<class Easing>
float EvaluateTweeny(const Easing&)
{
    float sum = 0, step = 1.0f / kEvaluations;
    for (int i = 0; i < kEvaluations; ++i)
        sum += Easing::template run<float>(float(i) * step, 0.0f, 10.0f);
    return sum;
}

void CurveTweeny(benchmark::State& state)
{
    const int type = int(state.range(0));
    for (auto _ : state)
    {
        float sum = 0;
        // The choice is made once per 10,000 evaluations, so it adds next to nothing to the time.
        // A type without a case would leave the sum at 0 and measure an empty loop.
        switch (type)
        {
            case kQuadInOut: sum = EvaluateTweeny(tweeny::easing::quadraticInOut); break;
            case kCubicInOut: sum = EvaluateTweeny(tweeny::easing::cubicInOut); break;
            case kSineInOut: sum = EvaluateTweeny(tweeny::easing::sinusoidalInOut); break;
            case kExpoOut: sum = EvaluateTweeny(tweeny::easing::exponentialOut); break;
            case kCircInOut: sum = EvaluateTweeny(tweeny::easing::circularInOut); break;
            case kBounceOut: sum = EvaluateTweeny(tweeny::easing::bounceOut); break;
            case kBackInOut: sum = EvaluateTweeny(tweeny::easing::backInOut); break;
            case kElasticOut: sum = EvaluateTweeny(tweeny::easing::elasticOut); break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kEvaluations);
}

// Both curve benchmarks take their arguments from this list, which keeps their rows in pairs. A
// new curve needs a value in Curve, an entry here and a case in CurveTweeny.
void CurveArguments(benchmark::internal::Benchmark* b)
{
    for (int type : {kQuadInOut, kCubicInOut, kSineInOut, kExpoOut, kCircInOut, kBounceOut, kBackInOut, kElasticOut})
        b->Arg(type);
}

// Frames of `count` objects whose values change every frame, one replaced per frame.
void Frames(benchmark::State& state, bool tweens)
{
    Engine* engine = StartEngine();
    MonoMethod* make = engine ? BenchMethod(*engine, "TweenScenes", "Make") : nullptr;
    MonoMethod* churn = engine ? BenchMethod(*engine, "TweenScenes", "Churn") : nullptr;
    MonoMethod* clear = engine ? BenchMethod(*engine, "TweenScenes", "Clear") : nullptr;
    if (!make || !churn || !clear)
    {
        state.SkipWithError("the tween benchmark assembly did not load");
        return;
    }
    int count = int(state.range(0));
    void* makeArguments[] = {&count, &tweens};
    MonoObject* made = Invoke(make, makeArguments);
    if (!made)
    {
        state.SkipWithError("the scene could not be made");
        return;
    }
    // Kept alive across the frames by a pinned handle: the collector moves young objects.
    const uint32_t handle = mono_gchandle_new(made, true);
    // Three untimed frames let the new objects get their first-frame work done before measuring
    // starts.
    for (int i = 0; i < 3; ++i)
    {
        engine->clock->Advance(kFrameSeconds);
        PlayerLoop();
    }
    int index = 0;
    for (auto _ : state)
    {
        // An object goes in as its own pointer, while the integer and the flag go in by address.
        // The call to Churn is timed along with the frame it precedes.
        void* churnArguments[] = {made, &index, &tweens};
        Invoke(churn, churnArguments);
        ++index;
        engine->clock->Advance(kFrameSeconds);
        PlayerLoop();
    }
    void* clearArguments[] = {made};
    // The scene is cleared while the handle still holds it, and only then is the handle freed. The
    // frame that follows is untimed, so work left over from clearing isn't charged to the next
    // benchmark.
    Invoke(clear, clearArguments);
    mono_gchandle_free(handle);
    engine->clock->Advance(kFrameSeconds);
    PlayerLoop();
    // An item is one object in one frame: 600 iterations of 1,000 objects report 600,000, which
    // makes the rates of different counts comparable.
    state.SetItemsProcessed(state.iterations() * count);
}

void FramesMirel(benchmark::State& state) { Frames(state, true); }
void FramesPlain(benchmark::State& state) { Frames(state, false); }

// Frames of 1,000 movers; the managed heap's growth is summed over the frames in which no
// collection ran (a collection shrinks it), and reported per frame.
void MoveFrames(benchmark::State& state, bool tweens, bool bodies)
{
    Engine* engine = StartEngine();
    MonoClass* scenes = engine ? mono_class_from_name(engine->manager->GetImage(kBenchImage), "MirelBench", "MoveScenes") : nullptr;
    // Asked for by its three parameters: count, tweens and bodies. Clear is the one of
    // TweenScenes, shared with Frames.
    MonoMethod* make = scenes ? mono_class_get_method_from_name(scenes, "Make", 3) : nullptr;
    MonoMethod* clear = engine ? BenchMethod(*engine, "TweenScenes", "Clear") : nullptr;
    if (!make || !clear)
    {
        state.SkipWithError("the tween benchmark assembly did not load");
        return;
    }
    int count = 1000;
    void* makeArguments[] = {&count, &tweens, &bodies};
    MonoObject* made = Invoke(make, makeArguments);
    if (!made)
    {
        state.SkipWithError("the scene could not be made");
        return;
    }
    const uint32_t handle = mono_gchandle_new(made, true);
    for (int i = 0; i < 3; ++i)
    {
        engine->clock->Advance(kFrameSeconds);
        PlayerLoop();
    }
    double grown = 0;
    int64_t counted = 0;
    for (auto _ : state)
    {
        // The two readings bracket the whole player loop, so the counter takes in whatever the
        // frame allocates on the managed heap, not just what the movers do.
        const int64_t before = mono_gc_get_used_size();
        engine->clock->Advance(kFrameSeconds);
        PlayerLoop();
        const int64_t after = mono_gc_get_used_size();
        // Growth from 1,000,000 to 1,004,000 bytes adds 4,000 and counts the frame; a drop to
        // 600,000 is left out of both the sum and the count, so the average isn't pulled down.
        if (after >= before)
        {
            grown += double(after - before);
            ++counted;
        }
    }
    // If no frame was counted, 0 is reported instead of dividing by zero.
    state.counters["managed_bytes_per_frame"] = counted ? grown / double(counted) : 0.0;
    void* clearArguments[] = {made};
    Invoke(clear, clearArguments);
    mono_gchandle_free(handle);
    engine->clock->Advance(kFrameSeconds);
    PlayerLoop();
    state.SetItemsProcessed(state.iterations() * count);
}

// Argument 0 moves plain objects, 1 moves rigidbodies.
void MoveTweens(benchmark::State& state) { MoveFrames(state, true, state.range(0) != 0); }
void MovePlain(benchmark::State& state) { MoveFrames(state, false, state.range(0) != 0); }

constexpr int kPathSamples = 10000;

void PathPointsMirel(benchmark::State& state)
{
    Engine* engine = StartEngine();
    MonoMethod* points = engine ? BenchMethod(*engine, "PathCurves", "Points") : nullptr;
    if (!points)
    {
        state.SkipWithError("the tween benchmark assembly did not load");
        return;
    }
    int count = kPathSamples;
    void* arguments[] = {&count};
    for (auto _ : state)
        benchmark::DoNotOptimize(Invoke(points, arguments));
    state.SetItemsProcessed(state.iterations() * kPathSamples);
}

void PathLengthsMirel(benchmark::State& state)
{
    Engine* engine = StartEngine();
    MonoMethod* lengths = engine ? BenchMethod(*engine, "PathCurves", "Lengths") : nullptr;
    if (!lengths)
    {
        state.SkipWithError("the tween benchmark assembly did not load");
        return;
    }
    // One call computes 100 lengths, as one iteration of PathLengthsEigen does, and each length is
    // one item.
    int count = 100;
    void* arguments[] = {&count};
    for (auto _ : state)
        benchmark::DoNotOptimize(Invoke(lengths, arguments));
    state.SetItemsProcessed(state.iterations() * count);
}

// The same path and curve in C++: end controls mirrored (the path is open) and uniform
// Catmull-Rom sections.
std::vector<Eigen::Vector3f> EigenControls()
{
    const std::vector<Eigen::Vector3f> path = {{0, 0, 0}, {4, 1, 0}, {4, 2, 4}, {0, 1, 4}, {-2, 0, 2}};
    std::vector<Eigen::Vector3f> c;
    // Mirroring the second point through the first gives 2 * (0, 0, 0) - (4, 1, 0) = (-4, -1, 0).
    // With another control mirrored at the far end, the five points become seven controls.
    c.push_back(path[0] + (path[0] - path[1]));
    c.insert(c.end(), path.begin(), path.end());
    c.push_back(path.back() + (path.back() - path[path.size() - 2]));
    return c;
}

// Maps t in 0 to 1 onto the curve, giving each section an equal share of t whatever its length.
// Needs at least four controls.
Eigen::Vector3f EigenPoint(const std::vector<Eigen::Vector3f>& c, float t)
{
    const int sections = int(c.size()) - 3;
    // Seven controls make four sections, so t = 0.3 gives 1.2: section 1 with u = 0.2. At t = 1
    // the floor is 4, and the clamp turns it into section 3 with u = 1, the end of the path,
    // instead of reading past the controls.
    const int i = std::max(0, std::min(sections - 1, int(std::floor(t * float(sections)))));
    const float u = t * float(sections) - float(i);
    const Eigen::Vector3f &a = c[i], &b = c[i + 1], &d1 = c[i + 2], &d2 = c[i + 3];
    // At u = 0 this reduces to b and at u = 1 to d1, so neighbouring sections meet at the path's
    // points; a and d2 only shape the bend between them.
    return 0.5f * ((-a + 3 * b - 3 * d1 + d2) * (u * u * u) + (2 * a - 5 * b + 4 * d1 - d2) * (u * u) + (-a + d1) * u + 2 * b);
}

void PathPointsEigen(benchmark::State& state)
{
    // Built once outside the timing, so only the evaluation of points is measured.
    const std::vector<Eigen::Vector3f> c = EigenControls();
    for (auto _ : state)
    {
        float sum = 0, step = 1.0f / kPathSamples;
        for (int i = 0; i < kPathSamples; ++i)
            sum += EigenPoint(c, float(i) * step).x();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPathSamples);
}

void PathLengthsEigen(benchmark::State& state)
{
    for (auto _ : state)
    {
        float total = 0;
        for (int n = 0; n < 100; ++n)
        {
            // Rebuilt for each length, so here the controls and their allocations are part of the
            // measured time.
            const std::vector<Eigen::Vector3f> c = EigenControls();
            // Twenty samples for each of the five path points. The length is the sum of 100
            // straight chords, the last ending at t = 1.
            const int samples = 20 * 5;
            Eigen::Vector3f previous = EigenPoint(c, 0);
            for (int i = 1; i <= samples; ++i)
            {
                const Eigen::Vector3f current = EigenPoint(c, float(i) / float(samples));
                total += (current - previous).norm();
                previous = current;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
} // namespace

BENCHMARK(CurveMirel)->Name("EaseCurve@mirel")->Apply(CurveArguments);
BENCHMARK(CurveTweeny)->Name("EaseCurve@tweeny")->Apply(CurveArguments);
BENCHMARK(FramesMirel)->Name("ValueTweenFrame@mirel")->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FramesPlain)->Name("ValueTweenFrame@plain-behaviour")->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(MoveTweens)->Name("MoveTweenFrame1000@mirel")->ArgName("bodies")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(MovePlain)->Name("MoveTweenFrame1000@plain-behaviour")->ArgName("bodies")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Each path row carries its sample count, so that the rows of repeated runs (whose aggregate
// names end in "_median" and the like) still pair up by implementation.
BENCHMARK(PathPointsMirel)->Name("PathPoint@mirel")->Arg(kPathSamples);
BENCHMARK(PathPointsEigen)->Name("PathPoint@eigen")->Arg(kPathSamples);
// The path functions don't read their argument, which only shows up in the row's name. The counts
// they really use are kPathSamples and the literal 100 in their bodies, so both have to change
// together.
BENCHMARK(PathLengthsMirel)->Name("PathLength@mirel")->Arg(100);
BENCHMARK(PathLengthsEigen)->Name("PathLength@eigen")->Arg(100);
