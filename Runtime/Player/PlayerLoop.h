// PlayerLoop: one frame of the player, its steps in a fixed order. Steps of subsystems that are not
// running (or not written yet) are null entries of the step table and are skipped; a subsystem
// plugs in by filling its entry, so the order itself never changes.
#pragma once

#include <cstdint>

// Per-frame timing handed to the shell's present: host-clock ticks spent in each step kind.
struct FrameTimeCounters
{
    uint64_t fixedBehaviourManager;
    uint64_t fixedPhysicsManager;
    uint64_t dynamicBehaviourManager;
    uint64_t coroutineTime;   // delayed calls
    uint64_t skinMeshUpdate;
    uint64_t animationUpdate;
    uint64_t renderTime;
    uint32_t fixedUpdateCount;
};

// Host-clock ticks of one whole PlayerLoop by phase, for whoever accounts for a frame's time: the
// parts FrameTimeCounters leaves out. Each phase is apart from the others and from the counters'
// physics, behaviour, delayed-call and render times, except guiRepaint, which is the GUI's share of
// the render time. Zeroed when a PlayerLoop starts, complete when it returns. Taken only while
// SetFramePhaseTiming is on (each phase costs clock reads); all zero otherwise.
struct FramePhaseTimes
{
    uint64_t present;      // the frame's present: the device's and the shell's (its finish or swap, shots)
    uint64_t gui;          // queued GUI events and the mouse messages
    uint64_t guiRepaint;   // the GUI's repaint, inside the render time
    uint64_t animation;    // animators, the animation manager, skinned meshes
    uint64_t particles;    // particle systems and legacy emitters
    uint64_t audio;        // the fixed and per-frame audio updates
    uint64_t transforms;   // pending renderer and scene changes, physics sync and interpolation, cloth
    uint64_t input;        // input processing and the end of the input frame
    uint64_t housekeeping; // releases, time, preloading, collections, the fixed-step clock and the rest
};

// The frame's steps. Engine steps of this branch are filled by default; the optional entries stay
// null until their subsystem registers them. Entries run in the order of PlayerLoop, not of this
// declaration.
struct PlayerLoopSteps
{
    void (*proceduralMaterialUpdate)();
    void (*updateCursorInsideWindow)();
    void (*updateTime)();
    void (*updateWebStreams)();
    void (*updatePreloading)();
    void (*rendererSceneApplyPendingChanges)();
    void (*temporaryRenderTexturesGarbageCollect)();
    void (*textMeshGeneratorGarbageCollect)();
    void (*processInput)();
    void (*updateDelayedCalls)(int modeMask);
    float (*getTimeScale)();
    void (*physicsSyncScene)();
    bool (*stepFixedTime)();
    void (*physicsRestoreInterpolatedTransforms)();
    void (*audioFixedUpdate)();
    void (*fixedBehaviourUpdate)();
    void (*animatorFixedUpdateEvaluate)();
    void (*animationManagerUpdate)();
    void (*physicsSimulate)();
    void (*animatorFixedUpdateApply)();
    void (*physicsInterpolateTransforms)();
    bool (*getTextFieldInput)();
    void (*guiSendQueuedEvents)();
    bool (*usesOnMouseEvents)();
    // Arguments: 1 when the last event given to the GUI was used by a GUI script, else 0; and 1.
    void (*sendMouseEvents)(int lastEventUsed, int one);
    bool (*guiLastEventUsed)();
    void (*navMeshUpdate)();
    void (*behaviourUpdate)();
    void (*animatorUpdateEvaluate)();
    void (*animatorUpdateApply)();
    void (*networkUpdate)();
    void (*particleSystemBeginUpdateAll)();
    void (*lateBehaviourUpdate)();
    void (*audioUpdate)();
    void (*particleEmitterUpdateAll)();
    void (*physicsUpdateCloth)();
    void (*particleSystemEndUpdateAll)();
    void (*particleSystemSyncJobs)();
    void (*rendererProcessPendingUpdates)();
    void (*skinnedMeshUpdateAll)();
    void (*nativeMessageQueueDeliverAll)();
    void (*updateManagerUpdate)();
    // PlayerRender's parts.
    bool (*gfxIsInsideFrame)();
    void (*gfxBeginFrame)();
    void (*renderOffscreenCameras)();
    void (*renderCameras)();
    void (*guiRepaint)();
    void (*drawSoftwareCursor)();
    void (*gfxEndFrame)();
    void (*gfxPresentFrame)();
    void (*gfxResetFrameStats)();
    void (*clearIntermediateRenderers)();
    void (*screenApplyPendingChanges)();
    void (*inputEndFrame)();
    void (*resetInputState)();
    void (*processGameCenterCallbacks)();
};

// The table the loop reads; subsystems fill their entries at start-up.
PlayerLoopSteps& GetPlayerLoopSteps();
// The engine's own steps only, every optional entry null.
PlayerLoopSteps GetDefaultPlayerLoopSteps();
void ResetPlayerLoopSteps();

// One frame; always true, also when a nested call is refused.
bool PlayerLoop();
void PlayerRender(bool present);
void PlayerPresentFrame();
FrameTimeCounters* GetFrameTimeCounters();
const FramePhaseTimes& GetFramePhaseTimes();
void SetFramePhaseTiming(bool on);
// Incremented once per frame; read by the glyph cache.
uint32_t GetTextCachingFrameNumber();
bool IsPresentPending();
