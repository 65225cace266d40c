// AnimationState: the playback state of one clip inside one Animation component: time, wrap mode,
// speed, weight and fade, layer, the position in the clip's event list, and the per-binding curve
// slots that sampling reads. The Animation owns its states; scripts see them as AnimationState.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Utilities/LinkedList.h"

class Animation;
class AnimationClip;
class Transform;
struct AnimationEvent;

// The time mapped into [start, stop] by a public wrap mode (1/8 clamp, 2 loop, 4 ping-pong; other
// modes leave it unchanged). A range of length 0 maps every time to its start.
float WrapTime(float time, float start, float stop, int wrapMode);

class AnimationState
{
public:
    enum Flags : uint32_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kDestroyWhenStopped = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeOutStarted = 0x20,
        kMarkedForDeletion = 0x40,
        kHasEvents = 0x80,
        kIsClone = 0x100,
        kCursorMask = 0x600,
        kCursorValid = 0x0,
        kCursorSearch = 0x200,
        kCursorNotFound = 0x400,
        kCursorPaused = 0x600,
    };
    enum BlendMode { kBlend = 0, kAdditive = 1 };
    // One slot per bound curve of the owner: the clip curve feeding that binding, or null. The
    // curve type (rotation, vector or float) follows from the binding's kind.
    typedef std::vector<const void*> CurveSlots;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone);
    // Advances to the global time, firing the events passed; true when the state stopped.
    bool UpdateAnimationState(double globalTime, Animation& owner);

    void SetTime(double time);
    void SetSpeed(float speed);
    void SetWrapMode(int mode);
    void SetEnabled(bool enable);
    void FadeTo(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    void Stop();

    // True when the mixing-transform map is empty or lists the Transform (recursively or not).
    bool ShouldMixTransform(Transform& transform) const;
    void AddMixingTransform(Transform& transform, bool recursive);

    // A stopped state is sampled once more at its stop time, with a weight just above the
    // contribution threshold.
    void PrepareFinalSample();
    void RestoreAfterFinalSample();

    void AllocateCurves(size_t count);
    void ReleaseCurves();
    static void ShareCurves(AnimationState& clone, const AnimationState& source);

    // The clip-changed hook (clip null when it is being destroyed).
    static void OnClipChanged(AnimationClip* clip, List<ListNode<AnimationState>>& states);

    // Accessors.
    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    // The name by which Stop and IsPlaying find the state: a queued clone answers to its parent's.
    const std::string& GetMatchName() const { return (m_Flags & kIsClone) ? m_ParentName : m_Name; }
    AnimationClip* GetClip() const { return m_Clip; }
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    uint32_t GetFlags() const { return m_Flags; }
    void AddFlags(uint32_t flags) { m_Flags |= flags; }
    bool IsMarkedForDeletion() const { return (m_Flags & kMarkedForDeletion) != 0; }
    float GetWeight() const { return m_Weight; }
    void SetWeightRaw(float weight) { m_Weight = weight; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetWrappedTime() const { return m_WrappedTime; }
    double GetTime() const { return m_Time; }
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    float GetStopTime() const { return m_StopTime; }
    float GetStopWrappedTime() const { return m_StopWrappedTime; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer) { m_Layer = layer; }
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    int GetWrapMode() const { return m_WrapMode; }
    float GetRangeStart() const { return m_Range[0]; }
    float GetRangeStop() const { return m_Range[1]; }
    int GetEventCursor() const { return m_EventCursor; }
    uint32_t GetCursorState() const { return m_Flags & kCursorMask; }
    uint32_t TakeOwnerDirtyBits()
    {
        const uint32_t bits = m_OwnerDirtyBits;
        m_OwnerDirtyBits = 0;
        return bits;
    }
    const void* GetCurve(size_t slot) const { return m_Curves && slot < m_Curves->size() ? (*m_Curves)[slot] : nullptr; }
    void SetCurve(size_t slot, const void* curve) { (*m_Curves)[slot] = curve; }
    bool HasCurveSlots() const { return m_Curves != nullptr; }

    // The managed AnimationState object's GC handle (0 when none was made).
    ScriptingGCHandle GetScriptingHandle() const { return m_ScriptingHandle; }
    void SetScriptingHandle(ScriptingGCHandle handle) { m_ScriptingHandle = handle; }

    // The clip's event dispatcher (FireEvent unless a host replaced it).
    typedef bool EventDispatcher(AnimationEvent& event, AnimationState* state, Animation& animation);
    static void SetEventDispatcher(EventDispatcher* dispatcher);
    static EventDispatcher* GetEventDispatcher();

private:
    // Fires the events between the wrapped time and `to`; true when the pass reached `to`.
    bool FireEvents(float to, bool forward, Animation& owner);
    bool UpdateFading(float delta);
    bool StepFade(float dt, bool immediate);
    void RecalculateStopTime();
    void SetCursorState(uint32_t state) { m_Flags = (m_Flags & ~uint32_t(kCursorMask)) | state; }
    float WrapOwnTime(double time) const { return WrapTime(float(time), m_Range[0], m_Range[1], m_WrapMode); }
    // The ping-pong lap of a time (even laps travel with the speed, odd ones against it).
    int PingPongLap(double time) const;
    // Unwrapped time of a clip time in the pass that `time` lies in (for the event redirect).
    double UnwrappedTimeInCurrentPass(float clipTime) const;
    // Releases the managed wrapper: its native pointer is cleared, the handle freed.
    void ReleaseScriptingObject();

    ScriptingGCHandle m_ScriptingHandle = 0;
    std::shared_ptr<CurveSlots> m_Curves; // shared with the source state by a queued clone
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;            // seconds, unwrapped
    double m_LastGlobalTime = 0.0;  // seconds
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint32_t m_Flags = kCursorSearch;
    int32_t m_EventCursor = -1;
    uint32_t m_OwnerDirtyBits = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = kBlend;
    float m_FadeRate = 0.0f;        // weight per second
    float m_StopWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_Range[2] = {0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;      // not owned; cleared by the clip-changed hook
    ListNode<AnimationState> m_ClipNode;  // membership in the clip's state list
    std::string m_Name;
    std::string m_ParentName;
    std::map<int, bool> m_MixingTransforms; // Transform instance ID -> recursive
};
