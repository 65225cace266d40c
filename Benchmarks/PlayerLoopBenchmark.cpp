// One PlayerLoop frame with the engine's own steps (time, input, delayed calls, the behaviour
// managers): empty, and with 10,000 behaviours that each take part in Update, FixedUpdate and
// LateUpdate. Every frame advances the host clock by one fixed step, so each frame runs exactly
// one fixed step. The reference makes the same three virtual calls per object in a plain loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/LoadedObjectActivationQueue.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/EngineInitialization.h"
#include "Runtime/Utilities/Thread.h"

namespace
{
const int kObjectCount = 10000;
const double kFrameSeconds = 0.02; // equal to the fixed step

class SteppedClock : public TimeSinceStartupClock
{
public:
    double GetTimeSinceStartup() override { return m_Now; }
    void Advance() { m_Now += kFrameSeconds; }

private:
    double m_Now = 10.0;
};

SteppedClock gClock;
volatile int gSink = 0;

void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    StartObjectModel();
    LoadedObjectActivationQueue empty;
    BindGameManagers(empty);
    SetTimeSinceStartupClock(&gClock);
    static_cast<TimeManager*>(GetTimeManagerIfExists())->SetFixedDeltaTime(float(kFrameSeconds));
    static_cast<TimeManager*>(GetTimeManagerIfExists())->ResetTime();
}

// A behaviour in all three phases whose work is one increment, so the walk is what is measured.
class BenchBehaviour : public Behaviour
{
public:
    BenchBehaviour() : Behaviour(kMemBaseObject, kCreateObjectDefault), m_Update(this), m_Fixed(this), m_Late(this) {}
    ~BenchBehaviour() override { RemoveFromManager(); }
    void Update() override { gSink = gSink + 1; }
    void FixedUpdate() override { gSink = gSink + 1; }
    void LateUpdate() override { gSink = gSink + 1; }
    void AddToManager() override
    {
        GetBehaviourManager().AddBehaviour(m_Update, 0);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
        GetLateBehaviourManager().AddBehaviour(m_Late, 0);
    }
    void RemoveFromManager() override
    {
        GetBehaviourManager().RemoveBehaviour(m_Update);
        GetFixedBehaviourManager().RemoveBehaviour(m_Fixed);
        GetLateBehaviourManager().RemoveBehaviour(m_Late);
    }
    void Enable() { UpdateEnabledState(true); }

private:
    BehaviourListNode m_Update, m_Fixed, m_Late;
};

void RunFrames(benchmark::State& state)
{
    for (auto _ : state)
    {
        gClock.Advance();
        PlayerLoop();
    }
    benchmark::DoNotOptimize(gSink);
}

void EmptyFrameMirel(benchmark::State& state)
{
    StartEngine();
    RunFrames(state);
}

void Frame10kObjectsMirel(benchmark::State& state)
{
    StartEngine();
    std::vector<std::unique_ptr<BenchBehaviour>> behaviours;
    for (int i = 0; i < kObjectCount; ++i)
    {
        behaviours.emplace_back(new BenchBehaviour());
        behaviours.back()->Enable();
    }
    RunFrames(state);
}

struct PlainObject
{
    virtual ~PlainObject() {}
    virtual void Update() { gSink = gSink + 1; }
    virtual void FixedUpdate() { gSink = gSink + 1; }
    virtual void LateUpdate() { gSink = gSink + 1; }
};

struct DerivedPlainObject : PlainObject
{
    void Update() override { gSink = gSink + 1; }
};

void Frame10kObjectsVirtual(benchmark::State& state)
{
    std::vector<std::unique_ptr<PlainObject>> objects;
    for (int i = 0; i < kObjectCount; ++i)
        objects.emplace_back(i % 2 ? new PlainObject() : new DerivedPlainObject());
    for (auto _ : state)
    {
        for (auto& object : objects)
            object->FixedUpdate();
        for (auto& object : objects)
            object->Update();
        for (auto& object : objects)
            object->LateUpdate();
    }
    benchmark::DoNotOptimize(gSink);
}
} // namespace

BENCHMARK(EmptyFrameMirel)->Name("EmptyFrame@mirel");
BENCHMARK(Frame10kObjectsMirel)->Name("Frame10kObjects@mirel");
BENCHMARK(Frame10kObjectsVirtual)->Name("Frame10kObjects@virtual");
