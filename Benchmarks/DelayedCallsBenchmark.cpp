// One frame's delayed-call pass with 10,000 pending calls: every call repeats each frame (as
// InvokeRepeating and per-frame coroutines do), so a pass runs, removes and re-queues all of them.
// The reference keeps the same calls in a std::multimap keyed by time and applies the same rules
// (mode mask, frame gate, live-object lookup, re-insertion after equal times).
#include <benchmark/benchmark.h>

#include <map>
#include <random>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
const int kCallCount = 10000;
const float kFrameStep = 0.02f; // seconds of game time per frame, also the repeat rate

void CountCall(Object*, void* userData)
{
    ++*static_cast<int*>(userData);
}

struct World
{
    World()
    {
        StartObjectModel();
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID, 0, kMemManager, kCreateObjectDefault));
        SetGameManager(kTimeManager, time);
        owner = static_cast<GameObject*>(
            Object::Produce(GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        time->SetTime(1.0);
        std::mt19937 random(7);
        // Kept away from the frame boundaries, so float rounding never makes a call due twice.
        std::uniform_real_distribution<float> offset(0.05f * kFrameStep, 0.95f * kFrameStep);
        for (int i = 0; i < kCallCount; ++i)
            delays.push_back(offset(random));
    }

    // Both queues start from the same game time.
    void Restart()
    {
        counter = 0;
        time->ResetTime();
        time->SetTime(1.0);
    }

    // Game time moves by exactly one step (the real clock is left out; no call uses the frame gate).
    void NextFrame()
    {
        time->SetTime(time->GetCurTime() + kFrameStep);
    }

    TimeManager* time;
    GameObject* owner;
    std::vector<float> delays;
    int counter = 0;
};

World& GetWorld()
{
    static World world;
    return world;
}

void DelayedCallUpdateMirel(benchmark::State& state)
{
    World& world = GetWorld();
    world.Restart();
    DelayedCallManager* calls =
        static_cast<DelayedCallManager*>(Object::Produce(DelayedCallManager::kClassID, 0, kMemManager, kCreateObjectDefault));
    for (float delay : world.delays)
        calls->CallDelayed(&CountCall, PPtr<Object>(world.owner), delay, &world.counter, kFrameStep, nullptr,
                           DelayedCallManager::kRunDynamicFrameRate);
    world.NextFrame();
    for (auto _ : state)
    {
        calls->Update(DelayedCallManager::kRunDynamicFrameRate);
        world.NextFrame();
    }
    // Every call ran once per frame, or the comparison is void.
    state.counters["callsPerFrame"] = double(world.counter) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCallCount);
    DestroySingleObject(calls);
}
BENCHMARK(DelayedCallUpdateMirel)->Name("DelayedCallUpdate@mirel");

// The reference queue: the same record, ordered by a std::multimap on the due time.
struct ReferenceCall
{
    int frame;
    float repeatRate;
    void* userData;
    DelayedCallManager::DelayedCall* callback;
    int object;
    int mode;
    int timeStamp;
};
typedef std::multimap<float, ReferenceCall> ReferenceQueue;

void ReferencePass(ReferenceQueue& queue, int modeMask, float now, int frame, int& updateCount)
{
    ++updateCount;
    ReferenceQueue::iterator it = queue.begin();
    while (it != queue.end() && it->first <= now)
    {
        ReferenceQueue::iterator next = std::next(it);
        const ReferenceCall& call = it->second;
        if ((call.mode & modeMask) == 0 || call.timeStamp == updateCount || call.frame > frame)
        {
            it = next;
            continue;
        }
        Object* object = FindObjectInIDMap(call.object);
        ReferenceCall copy = call;
        float time = it->first + copy.repeatRate;
        // std::multimap inserts after every element of an equal key.
        queue.insert(std::make_pair(time, copy));
        queue.erase(it);
        if (object)
            copy.callback(object, copy.userData);
        it = next;
    }
}

void DelayedCallUpdateMultimap(benchmark::State& state)
{
    World& world = GetWorld();
    world.Restart();
    ReferenceQueue queue;
    int updateCount = 0;
    for (float delay : world.delays)
    {
        ReferenceCall call{-1, kFrameStep, &world.counter, &CountCall, world.owner->GetInstanceID(),
                           DelayedCallManager::kRunDynamicFrameRate, updateCount};
        float time = float(world.time->GetCurTime() + delay);
        queue.insert(std::make_pair(time, call));
    }
    world.NextFrame();
    for (auto _ : state)
    {
        ReferencePass(queue, DelayedCallManager::kRunDynamicFrameRate, float(world.time->GetCurTime()),
                      world.time->GetFrameCount(), updateCount);
        world.NextFrame();
    }
    // Every call ran once per frame, or the comparison is void.
    state.counters["callsPerFrame"] = double(world.counter) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * kCallCount);
}
BENCHMARK(DelayedCallUpdateMultimap)->Name("DelayedCallUpdate@multimap");
} // namespace
