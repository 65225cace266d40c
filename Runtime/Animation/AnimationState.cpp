/*
 * Advances one clip's playback against a global clock: an update turns elapsed time into an
 * unwrapped time and a wrapped clip time, fires the events in between, then steps the weight fade.
 * The event cursor and its state bits in m_Flags link these parts. Setters that jump or reverse
 * time request a new cursor search, and a running event pass reads that request as a sign that a
 * callback changed the state. Init supplies the range, clock and cursor that updates rely on. A
 * finished fade may call Stop, after which PrepareFinalSample and RestoreAfterFinalSample bracket
 * one last sample.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Scripting/ScriptingObjectHelpers.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

bool DispatchWithFireEvent(AnimationEvent& event, AnimationState* state, Animation& animation)
{
    return FireEvent(event, state, animation);
}

// Shared by all states and never null, because SetEventDispatcher puts the default back when given
// null; FireEvents therefore calls it without a test.
AnimationState::EventDispatcher* s_EventDispatcher = &DispatchWithFireEvent;

// Zero is a sign of its own, so pausing counts as a change of direction just as reversing does.
int Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// Loop wrap in double precision, so that long-running loops keep their sub-frame position.
double LoopWrap(double time, double start, double stop)
{
    const double length = stop - start;
    if (!(length > 0.0))
        return start;
    const double d = time - start;
    // The floor also handles times before the start: with range 0 to 2 and time -0.5, floor(-0.25)
    // is -1 and the result is 1.5.
    return start + d - length * std::floor(d / length);
}

double CurrentGlobalTime()
{
    TimeManager* time = GetTimeManagerPtrIfExists();
    return time ? time->GetCurTime() : 0.0;
}
} // namespace

float WrapTime(float t, float start, float stop, int wrapMode)
{
    if (wrapMode == kWrapModeOnce || wrapMode == kWrapModeClampForever)
    {
        if (t >= stop)
            return stop;
        if (t < start)
            return start;
        return t;
    }
    // Times already in range come back bit for bit, without rounding from the arithmetic below.
    // The stop is excluded, so a loop maps it to the start while ping-pong still yields the stop.
    if (t >= start && t < stop)
        return t;
    const float length = stop - start;
    if (wrapMode == kWrapModeLoop || wrapMode == kWrapModePingPong)
    {
        // A clip of one instant (a single event or key) has nothing to wrap over.
        if (!(length > 0.0f))
            return start;
        const float d = t - start;
        if (wrapMode == kWrapModeLoop)
            return start + d - length * std::floor(d / length);
        // A triangle wave with a period of two lengths. For range 0 to 2, time 3 gives 2 - |3 - 2|
        // = 1 on the way back, and time 5 gives 2 - |5 - 4 - 2| = 1 on the way forward again.
        return start + length - std::fabs(d - 2.0f * length * std::floor(d / (2.0f * length)) - length);
    }
    return t;
}

AnimationState::AnimationState() : m_ClipNode(this) {}

AnimationState::~AnimationState()
{
    // The clip's list links to this node, so it must be unlinked before the state's memory goes
    // away.
    m_ClipNode.RemoveFromList();
    m_MixingTransforms.clear();
    ReleaseCurves();
    ReleaseScriptingObject();
}

void AnimationState::SetEventDispatcher(EventDispatcher* dispatcher)
{
    s_EventDispatcher = dispatcher ? dispatcher : &DispatchWithFireEvent;
}

AnimationState::EventDispatcher* AnimationState::GetEventDispatcher()
{
    return s_EventDispatcher;
}

void AnimationState::ReleaseScriptingObject()
{
    if (!m_ScriptingHandle)
        return;
    if (MonoObject* wrapper = ScriptingGCHandleGetTarget(m_ScriptingHandle))
    {
        // The wrapper's first instance field is the native address; a cleared one makes every
        // later script access fail in the bindings instead of reaching freed memory.
        void* iterator = nullptr;
        MonoClass* klass = mono_object_get_class(wrapper);
        while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        {
            if (mono_field_get_flags(field) & 0x10 /* static */)
                continue;
            void* none = nullptr;
            mono_field_set_value(wrapper, field, &none);
            break;
        }
    }
    ScriptingGCHandleRelease(m_ScriptingHandle);
    // Zeroing the handle makes a repeated call return at the top instead of releasing it twice.
    m_ScriptingHandle = 0;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    m_Flags &= ~uint32_t(kHasEvents | kIsClone);
    if (isClone)
        m_Flags |= kIsClone;
    if (clip)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_Range[0] = range.first;
        m_Range[1] = range.second;
        // Joining the clip's state list is what lets OnClipChanged reach this state later, to
        // refresh its range or drop its clip pointer.
        clip->GetStateList().push_back(m_ClipNode);
        m_Name = name;
        if (!clip->GetEvents().empty())
            m_Flags |= kHasEvents;
    }
    m_BlendMode = kBlend;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_EventCursor = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    m_Flags &= ~uint32_t(kFading | kEnabled | kStopWhenFaded | kDestroyWhenStopped | kAutoFadeOutStarted | kMarkedForDeletion | kCursorMask);
    SetCursorState(kCursorSearch);
    // Range and speed must be set by now: this call wraps the time over the range and picks the
    // stop time from the speed's sign.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapOwnTime(0.0);
    SetCursorState(kCursorSearch);
    // Both bits start out set, and they stay until TakeOwnerDirtyBits reads and clears them.
    // Changes to the clip or the mixing transforms set bit 1 again.
    m_OwnerDirtyBits = 3;
}

int AnimationState::PingPongLap(double time) const
{
    const double length = double(m_Range[1]) - double(m_Range[0]);
    if (!(length > 0.0))
        return 0;
    double quotient = (time - double(m_Range[0])) / length;
    // The int cast truncates towards zero, so negative quotients are shifted down by just under
    // one to act like a floor: -0.25 becomes lap -1, while an exact -1.0 stays -1.
    if (quotient < 0.0)
        quotient -= 0.99999994;
    return int(quotient);
}

double AnimationState::UnwrappedTimeInCurrentPass(float clipTime) const
{
    const double start = m_Range[0];
    const double length = double(m_Range[1]) - start;
    if (!(length > 0.0))
        return clipTime;
    if (m_WrapMode == kWrapModeLoop)
        return start + length * std::floor((m_Time - start) / length) + (clipTime - start);
    if (m_WrapMode == kWrapModePingPong)
    {
        const int lap = PingPongLap(m_Time);
        const double passStart = start + length * lap;
        return (lap & 1) ? passStart + (double(m_Range[1]) - clipTime) : passStart + (clipTime - start);
    }
    return clipTime;
}

// The cursor names the next event to fire, and stepping it relies on the events being ordered by
// time. An event exactly at the target fires and the cursor moves past it, so the next update
// doesn't repeat it. False means that a callback redirected playback, and the caller must not fire
// the rest of its step.
bool AnimationState::FireEvents(float to, bool forward, Animation& owner)
{
    if (!m_Clip)
        return true;
    const int startSign = Sign(m_EffectiveSpeed);
    const float startWrapped = m_WrappedTime;
    int count = int(m_Clip->GetEvents().size());

    // The search includes an event exactly at the current time, so one placed where SetTime landed
    // still fires.
    if (GetCursorState() == kCursorSearch)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventCursor = found;
            SetCursorState(kCursorValid);
        }
        else
        {
            // Nothing lies ahead: park the cursor past the end it travels towards, so that no
            // event behind the time fires from a stale index.
            m_EventCursor = forward ? count : -1;
            SetCursorState(kCursorNotFound);
        }
    }

    while (m_EventCursor >= 0 && m_EventCursor < count)
    {
        // A copy: the callback may add events to the clip, which moves its array.
        AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventCursor)];
        // The cursor stays on this event, which a later update will reach.
        if ((forward && event.time > to) || (!forward && event.time < to))
            return true;
        s_EventDispatcher(event, this, owner);
        // A callback can lead to the clip being destroyed, in which case OnClipChanged has cleared
        // m_Clip and there is no event array left to read.
        if (!m_Clip)
            return true;
        count = int(m_Clip->GetEvents().size());
        if (GetCursorState() == kCursorSearch)
        {
            // The callback set the time, reversed the speed or stopped the state.
            if (Sign(m_EffectiveSpeed) == startSign || m_WrappedTime != startWrapped)
                return false;
            // Playback turns at the event itself rather than at the end of the step, so both times
            // are moved back to it.
            m_WrappedTime = event.time;
            m_Time = UnwrappedTimeInCurrentPass(event.time);
            if (m_EffectiveSpeed == 0.0f)
            {
                // The cursor is left on the event that has already fired; SetSpeed steps off it
                // when playback resumes.
                SetCursorState(kCursorPaused);
            }
            else
            {
                SetCursorState(kCursorValid);
                // Steps away from the fired event in the new direction, so that reversing doesn't
                // fire it again.
                m_EventCursor += forward ? -1 : 1;
            }
            return false;
        }
        m_EventCursor += forward ? 1 : -1;
    }
    return true;
}

bool AnimationState::UpdateAnimationState(double globalTime, Animation& owner)
{
    const float delta = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = delta * m_EffectiveSpeed;
    if (step != 0.0f)
    {
        const double previousTime = m_Time;
        m_Time += step;
        const float old = m_WrappedTime;
        float next = old + step;
        const bool forward = m_EffectiveSpeed >= 0.0f;
        const bool events = (m_Flags & kHasEvents) != 0 && m_Clip;
        const float start = m_Range[0], stop = m_Range[1];
        switch (m_WrapMode)
        {
        case kWrapModeDefault:
            if (events)
                FireEvents(next, forward, owner);
            break;
        case kWrapModeOnce:
        case kWrapModeClampForever:
            // The clip time is clamped from the unwrapped time, whereas events are fired up to the
            // unclamped one.
            next = float(m_Time) >= stop ? stop : (float(m_Time) < start ? start : float(m_Time));
            if (events)
                FireEvents(float(m_Time), forward, owner);
            break;
        case kWrapModeLoop:
            if (next >= stop)
            {
                // Wrapping the double time avoids building up float error from lap to lap. For
                // range 0 to 2, moving from 1.8 by 0.5 gives 0.3: events up to 2 fire first, then
                // the cursor restarts at 0 and those up to 0.3 follow.
                next = float(LoopWrap(m_Time, start, stop));
                if (events && FireEvents(stop, true, owner))
                {
                    m_EventCursor = 0;
                    SetCursorState(kCursorValid);
                    FireEvents(next, true, owner);
                }
            }
            else if (next < start)
            {
                next = float(LoopWrap(m_Time, start, stop));
                // The clip is tested again because the first leg's callbacks may have cleared it,
                // and the next line reads its event count.
                if (events && FireEvents(start, false, owner) && m_Clip)
                {
                    m_EventCursor = int(m_Clip->GetEvents().size()) - 1;
                    SetCursorState(kCursorValid);
                    FireEvents(next, false, owner);
                }
            }
            else if (events)
            {
                FireEvents(next, forward, owner);
            }
            break;
        case kWrapModePingPong:
        {
            next = WrapOwnTime(m_Time);
            const int lap = PingPongLap(m_Time);
            // Clip time rises on even laps at forward speed and on odd laps at backward speed. At
            // time 3 in a range of 0 to 2 the lap is 1, so forward speed moves the clip time down.
            const bool travelForward = ((lap & 1) == 0) == (m_EffectiveSpeed >= 0.0f);
            if (!events)
                break;
            if (PingPongLap(previousTime) == lap)
            {
                FireEvents(next, travelForward, owner);
            }
            else if (travelForward)
            {
                // Rising now but on a different lap before means that the step bounced at the
                // start: finish the falling leg first, then fire the rising one.
                if (FireEvents(start, false, owner) && m_Clip)
                {
                    const AnimationClip::Events& list = m_Clip->GetEvents();
                    // An event exactly at the start already fired as the end of the first leg, so
                    // the second leg begins at index 1.
                    m_EventCursor = !list.empty() && list[0].time == start ? 1 : 0;
                    SetCursorState(kCursorValid);
                    FireEvents(next, true, owner);
                }
            }
            else if (FireEvents(stop, true, owner) && m_Clip)
            {
                const AnimationClip::Events& list = m_Clip->GetEvents();
                m_EventCursor = int(list.size()) - 1;
                // The same rule at the other end: a last event exactly at the stop fired on the
                // way up and is skipped on the way down.
                if (!list.empty() && list.back().time == stop)
                    --m_EventCursor;
                SetCursorState(kCursorValid);
                FireEvents(next, false, owner);
            }
            break;
        }
        default:
            ErrorString("Unknown wrapMode");
            break;
        }
        // A wrapped time that differs from the old one was set during a callback and must not be
        // overwritten.
        if (m_WrappedTime == old)
            m_WrappedTime = next;
    }
    // Fading uses elapsed time, not time scaled by speed, so a paused state still fades.
    return UpdateFading(delta);
}

bool AnimationState::UpdateFading(float delta)
{
    bool stopped = false;
    if (!(m_Flags & kAutoFadeOutStarted) && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // How far playback has gone into the fade-out window, measured in the direction of travel.
        // With stop time 2, fade length 0.5 and time 1.6 the overshoot is 0.1.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeOutLength)
                                                 : (double(m_StopTime) + m_FadeOutLength) - m_Time;
        if (overshoot > 0.0)
        {
            FadeTo(0.0f, m_FadeOutLength, true);
            // Set after FadeTo, which clears this flag, and before StepFade, which clears it again
            // if the fade ends at once.
            m_Flags |= kAutoFadeOutStarted;
            stopped = StepFade(float(overshoot), m_FadeOutLength == 0.0f);
        }
    }
    if (IsFading())
        stopped = StepFade(delta, false);
    return stopped;
}

bool AnimationState::StepFade(float dt, bool immediate)
{
    m_Weight += m_FadeRate * dt;
    // The target must be passed, not just met, unless the caller asks for an immediate end, as a
    // zero fade-out length does.
    const bool ended = immediate || (m_FadeRate > 0.0f && m_Weight > m_FadeTarget) || (m_FadeRate <= 0.0f && m_Weight < m_FadeTarget);
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    m_Flags &= ~uint32_t(kFading | kAutoFadeOutStarted);
    if (m_Flags & kStopWhenFaded)
    {
        // Saved before Stop rewinds the time, because the final sample needs the pose at which
        // playback ended.
        m_StopWrappedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

void AnimationState::FadeTo(float target, float length, bool stopWhenFaded)
{
    const float rate = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // A running fade to the same target keeps its rate if that is faster. At weight 0.5 and rate 2
    // towards 1, a new call with length 1 would give only 0.5, so repeated calls can't keep
    // stretching a fade.
    const bool keepCurrent = IsFading() && std::fabs(m_FadeTarget - target) < 0.0001f && std::fabs(rate) < std::fabs(m_FadeRate);
    if (!keepCurrent)
        m_FadeRate = rate;
    // A weight already at its target gives a rate near zero, which would never pass the target.
    // The large positive rate ends the fade on the next step that has elapsed time.
    if (std::fabs(m_FadeRate) < 0.0001f)
        m_FadeRate = 100000.0f;
    m_FadeTarget = target;
    m_Flags |= kFading;
    m_Flags = stopWhenFaded ? (m_Flags | kStopWhenFaded) : (m_Flags & ~uint32_t(kStopWhenFaded));
    m_Flags &= ~uint32_t(kAutoFadeOutStarted);
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= ~uint32_t(kFading | kAutoFadeOutStarted);
    m_Flags = stopWhenFaded ? (m_Flags | kStopWhenFaded) : (m_Flags & ~uint32_t(kStopWhenFaded));
}

void AnimationState::Stop()
{
    // Tested before kEnabled is cleared below, so only a state that was still enabled gets marked;
    // the mark itself deletes nothing here.
    if ((m_Flags & kEnabled) && (m_Flags & kDestroyWhenStopped))
        m_Flags |= kMarkedForDeletion;
    m_Flags &= ~uint32_t(kEnabled | kFading | kStopWhenFaded);
    m_Time = 0.0;
    m_WrappedTime = WrapOwnTime(0.0);
    SetCursorState(kCursorSearch);
}

// Events between the old and new time are skipped, not fired. The time may lie outside the range:
// m_Time keeps it as given and only the clip time is wrapped.
void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = WrapOwnTime(time);
    SetCursorState(kCursorSearch);
}

void AnimationState::SetSpeed(float speed)
{
    if (GetCursorState() == kCursorPaused)
    {
        if (speed != 0.0f)
        {
            // The paused cursor sits on a fired event, so resuming moves it one step in the
            // direction of clip time, which on odd ping-pong laps is opposite to the speed.
            bool forward = speed > 0.0f;
            if (m_WrapMode == kWrapModePingPong && (PingPongLap(m_Time) & 1))
                forward = !forward;
            SetCursorState(kCursorValid);
            m_EventCursor += forward ? 1 : -1;
        }
    }
    else if (Sign(speed) != Sign(m_Speed))
    {
        SetCursorState(kCursorSearch);
    }
    m_Speed = speed;
    m_EffectiveSpeed = speed;
    RecalculateStopTime();
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapOwnTime(m_Time);
    RecalculateStopTime();
}

// Only the default and once modes end by themselves, at the range end they travel towards; zero
// speed counts as forward. Depends on mode, speed and range, so it must be rerun when one of them
// changes.
void AnimationState::RecalculateStopTime()
{
    if (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce)
        m_StopTime = m_Speed >= 0.0f ? m_Range[1] : m_Range[0];
    else
        m_StopTime = m_Speed >= 0.0f ? kInfinity : -kInfinity;
}

void AnimationState::SetEnabled(bool enable)
{
    // Restarts the clock only when going from disabled to enabled, so time spent disabled doesn't
    // arrive as one big step, and enabling a running state loses no time.
    if (enable && !GetEnabled())
        m_LastGlobalTime = CurrentGlobalTime();
    m_Flags = enable ? (m_Flags | kEnabled) : (m_Flags & ~uint32_t(kEnabled));
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        if (entry.first == transform.GetInstanceID())
            return true;
        if (entry.second)
        {
            // The map holds instance IDs rather than pointers, so an entry is resolved on use, and
            // one that no longer leads to a Transform is passed over.
            Object* object = FindObjectInIDMap(entry.first);
            Transform* mixing = object && object->IsDerivedFrom(Transform::GetClassIDStatic()) ? static_cast<Transform*>(object) : nullptr;
            if (mixing && transform.IsChildOf(mixing))
                return true;
        }
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // Adding the same Transform again replaces its recursive setting.
    m_MixingTransforms[transform.GetInstanceID()] = recursive;
    m_OwnerDirtyBits |= 1;
}

// Must be paired with RestoreAfterFinalSample: the swap there undoes this one, and the saved
// weight has room for only one pending sample. Enabling is needed because Stop cleared the flag.
void AnimationState::PrepareFinalSample()
{
    std::swap(m_WrappedTime, m_StopWrappedTime);
    m_SavedWeight = m_Weight;
    const uint32_t bits = 0x38D1ECC8u; // 0.0001001: just above the contribution threshold
    std::memcpy(&m_Weight, &bits, sizeof(m_Weight));
    m_Flags |= kEnabled;
}

void AnimationState::RestoreAfterFinalSample()
{
    std::swap(m_WrappedTime, m_StopWrappedTime);
    m_Weight = m_SavedWeight;
    m_Flags &= ~uint32_t(kEnabled);
}

void AnimationState::AllocateCurves(size_t count)
{
    // Makes a fresh set of null slots; a clone sharing the earlier set keeps it. SetCurve needs
    // this or ShareCurves to have run first.
    m_Curves = std::make_shared<CurveSlots>(count, nullptr);
    m_Flags |= kOwnsCurves;
}

void AnimationState::ReleaseCurves()
{
    // Drops only this state's reference, so the slots live on while another state shares them.
    m_Curves.reset();
}

void AnimationState::ShareCurves(AnimationState& clone, const AnimationState& source)
{
    clone.m_Flags &= ~uint32_t(kOwnsCurves);
    // Both states now point to one slot array, so a slot set through either is seen by both.
    clone.m_Curves = source.m_Curves;
}

void AnimationState::OnClipChanged(AnimationClip* clip, List<ListNode<AnimationState>>& states)
{
    for (auto it = states.begin(); it != states.end(); ++it)
    {
        AnimationState& state = *it->GetData();
        if (clip)
        {
            const std::pair<float, float> range = clip->GetRange();
            state.m_Range[0] = range.first;
            state.m_Range[1] = range.second;
            state.m_Flags = clip->GetEvents().empty() ? (state.m_Flags & ~uint32_t(kHasEvents)) : (state.m_Flags | kHasEvents);
            state.RecalculateStopTime();
        }
        else
        {
            state.m_Clip = nullptr;
            state.m_Flags &= ~uint32_t(kHasEvents);
        }
        state.m_OwnerDirtyBits |= 1;
    }
    // The list is emptied only after the loop, which still walks its nodes.
    if (!clip)
        states.clear();
}
