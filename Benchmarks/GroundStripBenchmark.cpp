// The game's endless ground strip. StripSegment: µs and managed bytes per segment as the strip
// builds it (a copy of the segment prefab, a new six-vertex wedge mesh given to its filter and to
// its mesh collider, which cooks the triangles) beside DirectMesh, the same mesh built directly.
// StripSoak: 10 minutes of game time at menu speed (30000 frames of 0.02 s, 30 units a second)
// in front of a 1280 x 720 camera, one strip update and the frame's deferred destructions per
// frame; it reports the live segments, the segment objects in the scene and the managed heap
// (after a full collection) once the first screen is built and at the end: they stay flat.
#include "Benchmarks/GameScriptsBench.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/TestSupport/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/mono-gc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
// Times managed scene methods, called through the embedded Mono runtime, that build ground
// segments and run the strip. Each benchmark starts with StartEngine, which sets up the runtime
// and its managers once per process, then looks up its methods and skips with an error if one is
// missing. Methods are called through Invoke, and boxed results are read with Unboxed. Managed
// objects that native code keeps between calls are held by pinned GC handles. StripSegment and
// DirectMesh build the same number of segments per iteration, so their per-segment figures compare
// directly.
constexpr int kSegments = 50;
constexpr int kSoakFrames = 30000;  // 600 s of 0.02 s frames
// At 0.02 s a frame, 30 units a second gives 30 x 0.02 = 0.6 units per frame.
constexpr float kSoakStep = 0.6f;   // 30 units a second
constexpr int kFirstScreenFrames = 50;
using namespace GameScriptsBench;

void SilentAudioAndRecordedDrawing()
{
    AudioKit::SetDriverCountOverride(0);
    AudioKit::SetStepLockedNoSound(true);
    // The device is a function static, so it is made on the first call and stays alive after this
    // callback returns.
    static ScopedRecordingGfxDevice device;
}

MonoManager* StartEngine()
{
    // The static's initializer runs once, and a null result is kept too: after a failed start,
    // later benchmarks skip instead of trying again.
    static MonoManager* engine = [] {
        MonoManager* manager = StartRuntime(MIREL_STRIP_BENCH_DATA_DIR, "MirelGroundStripBench.dll", &SilentAudioAndRecordedDrawing);
        if (!manager)
            return manager;
        ScreenManager* screen = new ScreenManager();
        screen->SetWidthAndHeight(1280, 720);
        SetScreenManager(screen);
        SetGameManager(kTimeManager, Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        // StripSoak runs this manager at the end of each frame to carry out the deferred
        // destructions.
        SetGameManager(kDelayedCallManager, Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kPhysicsManager, Object::Produce(PhysicsManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        RegisterTag(5, "MainCamera"); // Camera.main finds the soak's camera by it
        RegisterBehaviourScripts(*manager, kGameImage);
        return manager;
    }();
    return engine;
}

// Fixes the managed class for this group of benchmarks. The call inside must be qualified, because
// this function hides the three-argument one from unqualified lookup.
MonoMethod* BenchMethod(MonoManager& manager, const char* method)
{
    return GameScriptsBench::BenchMethod(manager, "GroundStripScenes", method);
}

bool Invoke(MonoMethod* method, void** arguments, MonoObject** result = nullptr)
{
    return InvokeStatic(method, arguments, result);
}

// T must match the managed value type exactly, since the boxed bytes are read as they lie: int64_t
// for byte counts, int for object counts. A null object gives T(), which is 0 for these types.
template<class T>
T Unboxed(MonoObject* boxed)
{
    return boxed ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
}

// One iteration builds kSegments segments in a single managed call, so the cost of entering
// managed code is spread over 50 segments.
void StripSegment(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    MonoMethod* make = manager ? BenchMethod(*manager, "MakeBuilder") : nullptr;
    MonoMethod* build = manager ? BenchMethod(*manager, "BuildSegments") : nullptr;
    MonoMethod* clear = manager ? BenchMethod(*manager, "DestroyBuilt") : nullptr;
    MonoObject* strip = nullptr;
    // Short-circuiting matters here: the builder is made only after all three methods were found.
    if (!make || !build || !clear || !Invoke(make, nullptr, &strip) || !strip)
    {
        state.SkipWithError("the ground strip benchmark assembly did not load");
        return;
    }
    // The strip is passed to each iteration from a native pointer, so the pinned handle keeps the
    // collector from freeing or moving it until the loop ends.
    const uint32_t handle = mono_gchandle_new(strip, true);
    int count = kSegments;
    double bytes = 0;
    for (auto _ : state)
    {
        // Mono takes a reference argument as the object pointer itself and a value type by its
        // address, hence strip beside &count.
        void* arguments[] = {strip, &count};
        MonoObject* allocated = nullptr;
        if (!Invoke(build, arguments, &allocated))
        {
            state.SkipWithError("building segments failed");
            break;
        }
        bytes += double(Unboxed<int64_t>(allocated));
        // Built segments are destroyed with the clock stopped, so each iteration starts without
        // the previous one's segments and their removal is not measured.
        state.PauseTiming();
        Invoke(clear, nullptr);
        state.ResumeTiming();
    }
    mono_gchandle_free(handle);
    state.SetItemsProcessed(state.iterations() * kSegments);
    // The sum covers all iterations, so it is divided by iterations times segments: three
    // iterations divide by 150.
    state.counters["managed_bytes_per_segment"] = benchmark::Counter(bytes / double(state.iterations() * kSegments));
}

// Passes only a count and keeps no managed object between iterations, so it needs no GC handle.
void DirectMesh(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    MonoMethod* build = manager ? BenchMethod(*manager, "BuildMeshes") : nullptr;
    if (!build)
    {
        state.SkipWithError("the ground strip benchmark assembly did not load");
        return;
    }
    int count = kSegments;
    double bytes = 0;
    for (auto _ : state)
    {
        void* arguments[] = {&count};
        MonoObject* allocated = nullptr;
        if (!Invoke(build, arguments, &allocated))
        {
            state.SkipWithError("building meshes failed");
            break;
        }
        bytes += double(Unboxed<int64_t>(allocated));
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
    state.counters["managed_bytes_per_segment"] = benchmark::Counter(bytes / double(state.iterations() * kSegments));
}

// Collecting up to the highest generation first leaves garbage out of the figure, so two readings
// differ by what is still reachable and not by when the collector last ran.
int64_t CollectedHeap()
{
    mono_gc_collect(mono_gc_max_generation());
    return mono_gc_get_used_size();
}

// One iteration is a whole soak. The counters are assigned, not summed, so they describe the last
// soak run.
void StripSoak(benchmark::State& state)
{
    MonoManager* manager = StartEngine();
    MonoMethod* make = manager ? BenchMethod(*manager, "MakeTravel") : nullptr;
    MonoMethod* travel = manager ? BenchMethod(*manager, "Travel") : nullptr;
    MonoMethod* count = manager ? BenchMethod(*manager, "Count") : nullptr;
    MonoMethod* made = manager ? BenchMethod(*manager, "Made") : nullptr;
    if (!make || !travel || !count || !made)
    {
        state.SkipWithError("the ground strip benchmark assembly did not load");
        return;
    }
    // The name is used for the count after the first screen and again at the end, so it is pinned
    // for as long as the native pointer is in use.
    MonoString* segmentName = mono_string_new(mono_domain_get(), "Segment(Clone)");
    const uint32_t nameHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(segmentName), true);
    for (auto _ : state)
    {
        MonoObject* strip = nullptr;
        if (!Invoke(make, nullptr, &strip) || !strip)
        {
            state.SkipWithError("the soak strip could not be made");
            break;
        }
        const uint32_t handle = mono_gchandle_new(strip, true);
        float step = kSoakStep;
        int live = 0, firstLive = 0, firstObjects = 0, mostLive = 0;
        int64_t firstHeap = 0;
        for (int frame = 0; frame < kSoakFrames; ++frame)
        {
            void* arguments[] = {strip, &step};
            MonoObject* result = nullptr;
            Invoke(travel, arguments, &result);
            live = Unboxed<int>(result);
            // The peak is tracked on each frame, so a rise between the two sampled points still
            // shows.
            mostLive = std::max(mostLive, live);
            // The end of the frame: the segments dropped in it go now.
            GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
            // Frame numbers start at 0, so this sample follows 51 updates, about 51 x 0.6 = 30.6
            // units of travel. It is taken after the frame's destructions, as the final count is,
            // so the two can be compared.
            if (frame == kFirstScreenFrames)
            {
                void* name[] = {segmentName};
                MonoObject* objects = nullptr;
                Invoke(count, name, &objects);
                firstLive = live;
                firstObjects = Unboxed<int>(objects);
                firstHeap = CollectedHeap();
            }
        }
        void* name[] = {segmentName};
        MonoObject* objects = nullptr;
        Invoke(count, name, &objects);
        void* self[] = {strip};
        MonoObject* segments = nullptr;
        Invoke(made, self, &segments);
        state.counters["segments_made"] = Unboxed<int>(segments);
        state.counters["live_segments_first_screen"] = firstLive;
        state.counters["live_segments_end"] = live;
        state.counters["live_segments_most"] = mostLive;
        state.counters["segment_objects_first_screen"] = firstObjects;
        state.counters["segment_objects_end"] = Unboxed<int>(objects);
        state.counters["managed_heap_kb_first_screen"] = double(firstHeap) / 1024.0;
        // The strip's handle is still held during this collection, as it was for the first
        // reading, so both heap figures include the strip.
        state.counters["managed_heap_kb_end"] = double(CollectedHeap()) / 1024.0;
        mono_gchandle_free(handle);
    }
    mono_gchandle_free(nameHandle);
    state.SetItemsProcessed(state.iterations() * kSoakFrames);
}
} // namespace

BENCHMARK(StripSegment)->Name("GroundStripSegment@mirel")->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectMesh)->Name("GroundStripSegment@direct-mesh")->Unit(benchmark::kMicrosecond);
// The fixed single iteration stops the library from choosing its own repeat count for a run of
// 30000 frames.
BENCHMARK(StripSoak)->Name("GroundStripSoak@mirel")->Iterations(1)->Unit(benchmark::kMillisecond);
