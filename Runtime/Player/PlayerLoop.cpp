/*
 * Runs one frame of the player by calling a table of function pointers in a fixed order: time and
 * input, zero or more fixed steps, per-frame updates, rendering, present and end-of-frame input.
 * The table starts with the engine's own steps, which forward to managers where these exist, and
 * other subsystems fill the remaining entries; a null entry is skipped. Scoped timers add the cost
 * of the steps to two shared records, one zeroed when a frame starts and the other when it is
 * presented. Rendering and presenting can also be called on their own.
 */
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/InputManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Serialize/PreloadManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/MainThreadReleaseQueue.h"

namespace
{
bool gInsidePlayerLoop = false;
// True from the end of drawing in PlayerRender until a present, whichever of the two functions
// performs it.
bool gPresentPending = false;
// Timers add to these counters throughout the frame, and PlayerPresentFrame zeroes them after the
// present step has run.
FrameTimeCounters gCounters;
// Zeroed at the start of PlayerLoop, not at the present, so a caller can still read the finished
// frame's values after the loop returns.
FramePhaseTimes gPhases;
bool gPhaseTiming = false;
uint32_t gTextCachingFrameNumber = 0;

// Nanoseconds from the monotonic clock: 2 s and 5 ns give 2000000005. Setting the wall clock
// doesn't move it, which matters because the timers subtract unsigned values and a backward jump
// would wrap to a huge duration.
uint64_t HostTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

// Adds the ticks spent in its scope to one counter.
class ScopedTicks
{
public:
    explicit ScopedTicks(uint64_t& counter) : m_Counter(counter), m_Start(HostTicks()) {}
    ~ScopedTicks() { m_Counter += HostTicks() - m_Start; }

private:
    uint64_t& m_Counter;
    uint64_t m_Start;
};

// Like ScopedTicks for one of the frame's phases: it reads the clock only while phase times are
// asked for, so that a frame nobody accounts for pays nothing for them.
class PhaseTicks
{
public:
    // m_Start's initialiser reads m_Counter, so m_Counter must stay declared first. The switch is
    // sampled here once: if timing is turned on or off inside the scope, the destructor still
    // matches what the constructor did and never subtracts a start that wasn't taken.
    explicit PhaseTicks(uint64_t& counter) : m_Counter(gPhaseTiming ? &counter : nullptr), m_Start(m_Counter ? HostTicks() : 0) {}
    ~PhaseTicks()
    {
        if (m_Counter)
            *m_Counter += HostTicks() - m_Start;
    }

private:
    uint64_t* m_Counter;
    uint64_t m_Start;
};

// The cast is unchecked, so the slot must hold a GameManager; an empty slot comes back as null,
// which the callers test.
GameManager* ManagerInSlot(int slot)
{
    return static_cast<GameManager*>(GetGameManagerIfExists(slot));
}

TimeManager* Time()
{
    return static_cast<TimeManager*>(GetTimeManagerIfExists());
}

InputManager* Input()
{
    return static_cast<InputManager*>(GetInputManagerIfExists());
}

void UpdateTime()
{
    if (TimeManager* time = Time())
        time->Update();
}

void UpdatePreloading()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloadingSingleStep();
}

void ProcessInput()
{
    if (InputManager* input = Input())
        input->ProcessInput();
}

void UpdateDelayedCalls(int modeMask)
{
    if (DelayedCallManager* calls = static_cast<DelayedCallManager*>(GetDelayedCallManagerIfExists()))
        calls->Update(modeMask);
}

// Without a time manager the scale reads 1, so PlayerLoop doesn't take the branch meant for
// stopped time.
float GetTimeScale()
{
    TimeManager* time = Time();
    return time ? time->GetTimeScale() : 1.0f;
}

// False without a time manager, which ends the fixed-step loop at once instead of letting it spin.
bool StepFixedTime()
{
    TimeManager* time = Time();
    return time && time->StepFixedTime();
}

void FixedBehaviourUpdate()
{
    if (BehaviourManagersExist())
        GetFixedBehaviourManager().Update();
}

void BehaviourUpdate()
{
    if (BehaviourManagersExist())
        GetBehaviourManager().Update();
}

void LateBehaviourUpdate()
{
    if (BehaviourManagersExist())
        GetLateBehaviourManager().Update();
}

void UpdateManagerUpdate()
{
    if (BehaviourManagersExist())
        GetUpdateManager().Update();
}

// The physics manager in slot 10 answers through the GameManager hook slots; without one these
// steps do nothing.
void PhysicsSyncScene()
{
    if (GameManager* physics = ManagerInSlot(kPhysicsManager))
        physics->SyncScene();
}

void PhysicsRestoreInterpolatedTransforms()
{
    if (GameManager* physics = ManagerInSlot(kPhysicsManager))
        physics->RestoreInterpolatedTransforms();
}

// Needs both managers: the step length comes from the time manager, so without one nothing is
// simulated.
void PhysicsSimulate()
{
    GameManager* physics = ManagerInSlot(kPhysicsManager);
    TimeManager* time = Time();
    if (physics && time)
        physics->Simulate(time->GetFixedDeltaTime());
}

void PhysicsInterpolateTransforms()
{
    if (GameManager* physics = ManagerInSlot(kPhysicsManager))
        physics->InterpolateTransforms();
}

void NavMeshUpdate()
{
    if (INavMeshManager* navigation = GetNavMeshManager())
        navigation->Update();
}

void PhysicsUpdateCloth()
{
    if (GameManager* physics = ManagerInSlot(kPhysicsManager))
        physics->UpdateCloth();
}

// Slot 14 stays empty in this player; slot 15 holds the master-server interface once it exists.
void NetworkUpdate()
{
    for (int slot : {int(kNetworkManager), int(kMasterServerInterface)})
        if (GameManager* manager = ManagerInSlot(slot))
            manager->NetworkUpdate();
}

bool GetTextFieldInput()
{
    InputManager* input = Input();
    return input && input->GetTextFieldInput();
}

bool UsesOnMouseEvents()
{
    BuildSettings* build = GetBuildSettingsPtrIfExists();
    return build && build->usesOnMouseEvents;
}

void InputEndFrame()
{
    if (InputManager* input = Input())
        input->InputEndFrame();
}

void ResetInputState()
{
    if (InputManager* input = Input())
        input->ResetInputState();
}

// Calls a table entry if it is set. Any result is discarded, so steps whose answer matters, such
// as stepFixedTime, are tested and called directly in the loop.
template<class F, class... A>
void Run(F* step, A... arguments)
{
    if (step)
        step(arguments...);
}

// Built from the defaults on first use, which lets another subsystem register a step early without
// depending on the order of static initialisation.
PlayerLoopSteps& Steps()
{
    static PlayerLoopSteps steps = GetDefaultPlayerLoopSteps();
    return steps;
}
} // namespace

// The steps the engine leaves empty for other subsystems to fill.
DECLARE_ENGINE_HOOK(PlayerLoopSteps.proceduralMaterialUpdate);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.updateCursorInsideWindow);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.updateWebStreams);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.rendererSceneApplyPendingChanges);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.temporaryRenderTexturesGarbageCollect);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.textMeshGeneratorGarbageCollect);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.audioFixedUpdate);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.animatorFixedUpdateEvaluate);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.animationManagerUpdate);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.animatorFixedUpdateApply);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.guiSendQueuedEvents);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.sendMouseEvents);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.guiLastEventUsed);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.animatorUpdateEvaluate);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.animatorUpdateApply);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.particleSystemBeginUpdateAll);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.audioUpdate);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.particleEmitterUpdateAll);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.particleSystemEndUpdateAll);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.particleSystemSyncJobs);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.rendererProcessPendingUpdates);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.skinnedMeshUpdateAll);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.nativeMessageQueueDeliverAll);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.gfxIsInsideFrame);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.gfxBeginFrame);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.renderOffscreenCameras);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.renderCameras);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.guiRepaint);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.drawSoftwareCursor);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.gfxEndFrame);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.gfxPresentFrame);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.gfxResetFrameStats);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.clearIntermediateRenderers);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.screenApplyPendingChanges);
DECLARE_ENGINE_HOOK(PlayerLoopSteps.processGameCenterCallbacks);

PlayerLoopSteps GetDefaultPlayerLoopSteps()
{
    PlayerLoopSteps steps;
    // Entries not assigned below must read as null, since Run and the direct checks rely on that.
    // Clearing by bytes requires the table to remain a plain struct of pointers.
    std::memset(&steps, 0, sizeof(steps));
    steps.updateTime = &UpdateTime;
    steps.updatePreloading = &UpdatePreloading;
    steps.processInput = &ProcessInput;
    steps.updateDelayedCalls = &UpdateDelayedCalls;
    steps.getTimeScale = &GetTimeScale;
    steps.physicsSyncScene = &PhysicsSyncScene;
    steps.stepFixedTime = &StepFixedTime;
    steps.physicsRestoreInterpolatedTransforms = &PhysicsRestoreInterpolatedTransforms;
    steps.fixedBehaviourUpdate = &FixedBehaviourUpdate;
    steps.physicsSimulate = &PhysicsSimulate;
    steps.navMeshUpdate = &NavMeshUpdate;
    steps.physicsInterpolateTransforms = &PhysicsInterpolateTransforms;
    steps.getTextFieldInput = &GetTextFieldInput;
    steps.usesOnMouseEvents = &UsesOnMouseEvents;
    steps.behaviourUpdate = &BehaviourUpdate;
    steps.networkUpdate = &NetworkUpdate;
    steps.lateBehaviourUpdate = &LateBehaviourUpdate;
    steps.physicsUpdateCloth = &PhysicsUpdateCloth;
    steps.updateManagerUpdate = &UpdateManagerUpdate;
    steps.inputEndFrame = &InputEndFrame;
    steps.resetInputState = &ResetInputState;
    return steps;
}

// Hands out the live table: a step replaced during a frame takes effect the next time the loop
// reaches that entry, even within the same frame.
PlayerLoopSteps& GetPlayerLoopSteps()
{
    return Steps();
}

void ResetPlayerLoopSteps()
{
    // This also drops steps registered by other subsystems; they have to register again to be
    // called.
    Steps() = GetDefaultPlayerLoopSteps();
}

FrameTimeCounters* GetFrameTimeCounters()
{
    // Outside the loop these mostly read zero, because presenting clears them; a frame's totals
    // are there for the gfxPresentFrame step to read.
    return &gCounters;
}

const FramePhaseTimes& GetFramePhaseTimes()
{
    return gPhases;
}

void SetFramePhaseTiming(bool on)
{
    // Affects scopes opened from now on, so switching it on in mid-frame yields partial phase
    // times for that frame.
    gPhaseTiming = on;
}

uint32_t GetTextCachingFrameNumber()
{
    return gTextCachingFrameNumber;
}

bool IsPresentPending()
{
    return gPresentPending;
}

// Draws offscreen cameras first, then the others, then the GUI and the software cursor on top.
// With present false the graphics frame is left open: the caller must still run gfxEndFrame and
// then PlayerPresentFrame, as PlayerLoop does.
void PlayerRender(bool present)
{
    const PlayerLoopSteps& s = Steps();
    // A frame that is already open isn't begun again. Without a gfxIsInsideFrame step, the frame
    // counts as not open.
    if (s.gfxBeginFrame && !(s.gfxIsInsideFrame && s.gfxIsInsideFrame()))
        s.gfxBeginFrame();
    Run(s.renderOffscreenCameras);
    Run(s.renderCameras);
    {
        PhaseTicks ticks(gPhases.guiRepaint);
        Run(s.guiRepaint);
    }
    Run(s.drawSoftwareCursor);
    gPresentPending = true;
    if (present)
    {
        Run(s.gfxEndFrame);
        Run(s.gfxPresentFrame);
        gPresentPending = false;
    }
}

// Presents a frame that was already ended, as gfxEndFrame isn't called here. The pending flag is
// cleared even when no present step is registered.
void PlayerPresentFrame()
{
    const PlayerLoopSteps& s = Steps();
    Run(s.gfxPresentFrame);
    gPresentPending = false;
    // The shell's present has read this frame's values; the next frame starts from zero.
    std::memset(&gCounters, 0, sizeof(gCounters));
    Run(s.gfxResetFrameStats);
}

bool PlayerLoop()
{
    // A step that calls back into the loop gets true and no second frame; running one would zero
    // the phase times and repeat steps in the middle of the outer frame.
    if (gInsidePlayerLoop)
    {
        ErrorString("PlayerLoop called recursively!");
        return true;
    }
    gInsidePlayerLoop = true;
    std::memset(&gPhases, 0, sizeof(gPhases));
    FramePhaseTimes& phases = gPhases;
    // Steps may register or replace entries; each frame reads the table as it stands now.
    const PlayerLoopSteps& s = Steps();
    {
        PhaseTicks ticks(phases.housekeeping);
        // Records that managed finalisers let go of since the last frame are freed here, on the
        // main thread, before any step could touch engine data they shared.
        RunQueuedMainThreadReleases();
        Run(s.proceduralMaterialUpdate);
        Run(s.updateCursorInsideWindow);
        Run(s.updateTime);
        Run(s.updateWebStreams);
        Run(s.updatePreloading);
    }
    {
        PhaseTicks ticks(phases.transforms);
        Run(s.rendererSceneApplyPendingChanges);
    }
    {
        PhaseTicks ticks(phases.housekeeping);
        Run(s.temporaryRenderTexturesGarbageCollect);
        Run(s.textMeshGeneratorGarbageCollect);
    }
    {
        PhaseTicks ticks(phases.input);
        Run(s.processInput);
    }
    {
        // coroutineTime gathers the startup, fixed and both dynamic passes of delayed calls. The
        // end-of-frame pass counts towards renderTime instead.
        ScopedTicks ticks(gCounters.coroutineTime);
        Run(s.updateDelayedCalls, int(DelayedCallManager::kRunStartupFrame));
    }

    // While time stands still no fixed step runs, so scene changes reach physics here.
    if (s.getTimeScale && std::fabs(s.getTimeScale()) < 1e-6f)
    {
        // A scale of 0.0000005 still counts as stopped here, and so does a negative one that
        // small, as the absolute value is compared.
        PhaseTicks ticks(phases.transforms);
        Run(s.physicsSyncScene);
    }

    uint32_t fixedSteps = 0;
    for (;;)
    {
        {
            PhaseTicks ticks(phases.housekeeping);
            // stepFixedTime decides how many steps this frame gets. If it answers true, true,
            // false, the body runs twice and fixedUpdateCount becomes 2. Leaving through break
            // still runs the timer's destructor, so the last, refused call is timed too.
            if (!(s.stepFixedTime && s.stepFixedTime()))
                break;
        }
        // Interpolated poses are undone once, before the first step, so that scripts and physics
        // work from simulated poses. A frame without fixed steps has nothing to restore for and
        // skips this.
        if (fixedSteps == 0)
        {
            PhaseTicks ticks(phases.transforms);
            Run(s.physicsRestoreInterpolatedTransforms);
        }
        ++fixedSteps;
        {
            PhaseTicks ticks(phases.audio);
            Run(s.audioFixedUpdate);
        }
        {
            ScopedTicks ticks(gCounters.fixedBehaviourManager);
            Run(s.fixedBehaviourUpdate);
        }
        {
            // Animators evaluate before the physics step and apply after it, so the simulation
            // sits between the two halves; scripts have already had their fixed update.
            PhaseTicks ticks(phases.animation);
            Run(s.animatorFixedUpdateEvaluate);
            {
                // Nested timers overlap: this time lands in animationUpdate and, while phase
                // timing is on, in phases.animation as well, so the two records can't simply be
                // summed.
                ScopedTicks animation(gCounters.animationUpdate);
                Run(s.animationManagerUpdate);
            }
        }
        {
            ScopedTicks ticks(gCounters.fixedPhysicsManager);
            Run(s.physicsSimulate);
        }
        {
            PhaseTicks ticks(phases.animation);
            Run(s.animatorFixedUpdateApply);
        }
        {
            ScopedTicks ticks(gCounters.coroutineTime);
            Run(s.updateDelayedCalls, int(DelayedCallManager::kRunFixedFrameRate));
        }
    }
    gCounters.fixedUpdateCount = fixedSteps;

    {
        PhaseTicks ticks(phases.transforms);
        // Runs in frames without a fixed step too, which lets rendered motion advance between
        // simulation steps.
        Run(s.physicsInterpolateTransforms);
    }

    bool textFieldHadFocus = false;
    {
        PhaseTicks ticks(phases.input);
        // Focus is sampled before GUI events and scripts run, to be compared with its state at the
        // end of the frame.
        textFieldHadFocus = s.getTextFieldInput && s.getTextFieldInput();
    }
    {
        PhaseTicks ticks(phases.gui);
        Run(s.guiSendQueuedEvents);
        // Mouse events go out when the build uses them and a sender is registered. The first
        // argument is 1 if the GUI used the last event, which is asked after the queued GUI events
        // were sent.
        if (s.usesOnMouseEvents && s.usesOnMouseEvents() && s.sendMouseEvents)
            s.sendMouseEvents(s.guiLastEventUsed && s.guiLastEventUsed() ? 1 : 0, 1);
    }
    {
        PhaseTicks ticks(phases.housekeeping);
        Run(s.navMeshUpdate);
    }

    {
        ScopedTicks ticks(gCounters.dynamicBehaviourManager);
        Run(s.behaviourUpdate);
    }
    {
        ScopedTicks ticks(gCounters.coroutineTime);
        Run(s.updateDelayedCalls, int(DelayedCallManager::kRunDynamicFrameRate));
    }
    {
        PhaseTicks ticks(phases.animation);
        ScopedTicks animation(gCounters.animationUpdate);
        Run(s.animatorUpdateEvaluate);
        Run(s.animationManagerUpdate);
        Run(s.animatorUpdateApply);
    }
    {
        PhaseTicks ticks(phases.housekeeping);
        Run(s.networkUpdate);
    }
    {
        PhaseTicks ticks(phases.particles);
        // Particle systems are begun here and ended further down, with late updates, audio,
        // emitters and cloth in between; the begin and end steps must stay paired in this order.
        Run(s.particleSystemBeginUpdateAll);
    }
    {
        ScopedTicks ticks(gCounters.dynamicBehaviourManager);
        Run(s.lateBehaviourUpdate);
    }
    {
        ScopedTicks ticks(gCounters.coroutineTime);
        // Second pass with the same mask as after behaviourUpdate, this time behind the late
        // updates.
        Run(s.updateDelayedCalls, int(DelayedCallManager::kRunDynamicFrameRate));
    }
    {
        PhaseTicks ticks(phases.audio);
        Run(s.audioUpdate);
    }
    {
        PhaseTicks ticks(phases.particles);
        Run(s.particleEmitterUpdateAll);
    }
    {
        PhaseTicks ticks(phases.transforms);
        Run(s.physicsUpdateCloth);
    }
    {
        PhaseTicks ticks(phases.particles);
        Run(s.particleSystemEndUpdateAll);
        Run(s.particleSystemSyncJobs);
    }
    {
        PhaseTicks ticks(phases.transforms);
        Run(s.rendererProcessPendingUpdates);
    }
    {
        PhaseTicks ticks(phases.animation);
        // Skinning follows the animation, late update and transform steps, so it sees this frame's
        // poses before rendering starts.
        ScopedTicks skinning(gCounters.skinMeshUpdate);
        Run(s.skinnedMeshUpdateAll);
    }
    {
        PhaseTicks ticks(phases.housekeeping);
        Run(s.nativeMessageQueueDeliverAll);
    }
    {
        PhaseTicks ticks(phases.transforms);
        Run(s.updateManagerUpdate);
    }

    {
        // The present zeroes the counters, so the render time is added to a local first.
        uint64_t renderTicks = 0;
        {
            ScopedTicks ticks(renderTicks);
            // Presenting is held back so that end-of-frame calls run after everything is drawn but
            // before gfxEndFrame closes the frame.
            PlayerRender(false);
            Run(s.updateDelayedCalls, int(DelayedCallManager::kEndOfFrame));
            Run(s.gfxEndFrame);
        }
        // The inner scope has closed by now, so its timer has written renderTicks. Adding it
        // before the present lets the present step see this frame's render time.
        gCounters.renderTime += renderTicks;
        PhaseTicks ticks(phases.present);
        PlayerPresentFrame();
    }

    {
        PhaseTicks ticks(phases.housekeeping);
        Run(s.clearIntermediateRenderers);
        Run(s.screenApplyPendingChanges);
    }
    {
        PhaseTicks ticks(phases.input);
        Run(s.inputEndFrame);
        ++gTextCachingFrameNumber;
        // Input state is reset when a text field gained focus during this frame: false before and
        // true now. A field that kept or lost its focus leaves the state alone.
        if (!textFieldHadFocus && s.getTextFieldInput && s.getTextFieldInput())
            Run(s.resetInputState);
    }
    {
        PhaseTicks ticks(phases.housekeeping);
        Run(s.processGameCenterCallbacks);
    }

    // Cleared last, so that a call from any step above is still recognised as recursive.
    gInsidePlayerLoop = false;
    return true;
}
