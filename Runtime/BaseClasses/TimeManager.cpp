/*
 * Keeps a frame clock and a fixed clock, plus a copy of whichever is active for readers. Update
 * advances the frame clock; StepFixedTime is then called until it returns false, moving the fixed
 * clock up to the frame clock and finally making the frame clock active again. SetTime also moves
 * the origin m_ZeroTime, so host time dropped by a pause or the timestep limit is not made up
 * later.
 */
#include "Runtime/BaseClasses/TimeManager.h"

#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/TimeSinceStartup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const float kDefaultFixedTimestep = 0.02f;
const float kDefaultMaximumTimestep = 1.0f / 3.0f;
const float kPauseStep = 0.02f;
const float kMinimumFixedTimestep = 0.0001f;
const float kMaximumFixedTimestep = 10.0f;
const float kMinimumGap = 1e-5f;
const float kMaximumTimeScale = 100.0f;
const char* const kTimeScaleOutOfRange = "Time.timeScale is out of range. Needs to be between 0.01 and 100.";

float ClampFixedTimestep(float seconds)
{
    if (!(seconds >= kMinimumFixedTimestep)) // NaN too
        return kMinimumFixedTimestep;
    return seconds > kMaximumFixedTimestep ? kMaximumFixedTimestep : seconds;
}

// Negative scales would run game time backwards (the fixed clock would never catch up and
// delayed calls would wait forever), so only [0, 100) is stored; 0 stops time.
bool IsValidTimeScale(float scale)
{
    return scale >= 0.0f && scale < kMaximumTimeScale;
}
} // namespace

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // The fixed step must be set before ResetTime, which divides by it.
    m_FixedTime.m_DeltaTime = kDefaultFixedTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_TimeScale = 1.0f;
    m_UseFixedTimeStep = false;
    m_FixedStepsThisFrame = 0;
    ResetTime();
}

void TimeManager::ResetTime()
{
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_DynamicTime.m_DeltaTime = 0.02f;
    m_DynamicTime.m_InvDeltaTime = 50.0f;
    m_DynamicTime.m_SmoothDeltaTime = 0.0f;
    m_DynamicTime.m_SmoothingWeight = 0.0f;

    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;

    m_ActiveTime = m_DynamicTime;
    m_UseFixedTimeStep = false;
    // With both flags set, the first Update only counts the frame, the second takes the fixed
    // pause step, and the third is the first to measure host time.
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    m_FirstFixedFrameAfterReset = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_ZeroTime = GetTimeSinceStartup();
    // SetTime never moves this second origin, so GetRealtimeSinceStartup ignores pauses, the time
    // scale and the timestep limit.
    m_RealZeroTime = m_ZeroTime;
    m_LevelLoadOffset = 0.0;
    m_RealtimeStartOfFrame = 0.0;
    m_FixedStepsThisFrame = 0;
}

void TimeManager::SetTime(double time)
{
    TimeHolder& clock = m_DynamicTime;
    clock.m_LastFrameTime = clock.m_CurFrameTime;
    clock.m_CurFrameTime = time;
    clock.m_DeltaTime = float(time - clock.m_LastFrameTime);
    // Tiny, zero or negative deltas, such as those at time scale 0, give 1 instead of a huge or
    // infinite value.
    clock.m_InvDeltaTime = clock.m_DeltaTime > 1e-5f ? 1.0f / clock.m_DeltaTime : 1.0f;

    // The weight grows towards 1 from 0, so the first value after a reset equals the delta and
    // later ones approach an exponential average with factor 0.2.
    clock.m_SmoothingWeight = clock.m_SmoothingWeight * 0.8f + 0.2f;
    // Starting from weight 0, k is 0.2 / 0.2 = 1, then 0.2 / 0.36 = 0.56, and falls towards 0.2.
    float k = 0.2f / clock.m_SmoothingWeight;
    clock.m_SmoothDeltaTime = clock.m_DeltaTime * k + clock.m_SmoothDeltaTime * (1.0f - k);

    m_ActiveTime = m_DynamicTime;
    m_UseFixedTimeStep = false;
    // Ties the new game time to the host clock as it is now. Setting 10 at host time 50 gives
    // origin 40, so 0.1 seconds later Update sees real time 10.1 and a gap of 0.1.
    m_ZeroTime = GetTimeSinceStartup() - clock.m_CurFrameTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    m_FixedStepsThisFrame = 0;

    if (m_FirstFrameAfterReset)
    {
        m_FirstFrameAfterReset = false;
        return;
    }

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // The host time spent paused is never measured: the clock moves by 0.02 times the scale,
        // and SetTime shifts the origin past the rest.
        SetTime(m_DynamicTime.m_CurFrameTime + kPauseStep * m_TimeScale);
        // Must follow SetTime, which has raised the weight and copied it to the active clock. At
        // 0, the next delta replaces the smoothed one entirely.
        m_DynamicTime.m_SmoothingWeight = 0.0f;
        m_ActiveTime.m_SmoothingWeight = 0.0f;
        return;
    }

    double real = GetTimeSinceStartup() - m_ZeroTime;
    m_RealtimeStartOfFrame = real;
    double gap = real - m_DynamicTime.m_CurFrameTime;

    // The limit applies before scaling. With a limit of 1/3, a gap of 2 seconds advances the clock
    // by 0.33 at scale 1 and by 0.67 at scale 2. The lower bound also covers a host clock that
    // stands still or steps back.
    if (gap > m_MaximumTimestep)
        SetTime(m_DynamicTime.m_CurFrameTime + double(m_MaximumTimestep) * m_TimeScale);
    else if (gap < kMinimumGap)
        SetTime(m_DynamicTime.m_CurFrameTime + double(kMinimumGap) * m_TimeScale);
    else if (std::fabs(m_TimeScale - 1.0f) >= 1e-6f)
        SetTime(m_DynamicTime.m_CurFrameTime + gap * m_TimeScale);
    else
    {
        // Scale 1: game time is the real time since the origin, which therefore stays put.
        double zeroTime = m_ZeroTime;
        // SetTime reads the host clock again, slightly later than real. Keeping its origin would
        // lose that difference every frame, so the old one is put back.
        SetTime(real);
        m_ZeroTime = zeroTime;
    }
}

int TimeManager::GetMaximumFixedStepsPerFrame() const
{
    // With the defaults, 0.333 / 0.02 = 16.7 rounds up to 17, and one more makes 18.
    return int(std::ceil(m_MaximumTimestep / m_FixedTime.m_DeltaTime)) + 1;
}

bool TimeManager::StepFixedTime()
{
    double next = m_FixedTime.m_CurFrameTime + m_FixedTime.m_DeltaTime;
    // The first step after a reset runs even when it is not due. It leaves the fixed clock where
    // it is and does not count towards the limit.
    if (next > m_DynamicTime.m_CurFrameTime && !m_FirstFixedFrameAfterReset)
    {
        m_ActiveTime = m_DynamicTime;
        m_UseFixedTimeStep = false;
        return false;
    }

    if (!m_FirstFixedFrameAfterReset)
    {
        // The loop runs no more steps than a frame at time scale 1 can need; the backlog that a
        // large time scale leaves is dropped, so the fixed clock again trails the frame clock by
        // less than one step and the next frame does not inherit it.
        if (m_FixedStepsThisFrame >= GetMaximumFixedStepsPerFrame())
        {
            double behind = m_DynamicTime.m_CurFrameTime - m_FixedTime.m_CurFrameTime;
            // Dropping whole steps keeps the clock on its step grid. With step 0.02, fixed time
            // 1.00 and frame time 1.51, 25 steps are skipped and the clock lands on 1.50.
            double skipped = std::floor(behind / m_FixedTime.m_DeltaTime);
            m_FixedTime.m_CurFrameTime += skipped * m_FixedTime.m_DeltaTime;
            m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime - m_FixedTime.m_DeltaTime;
            m_ActiveTime = m_DynamicTime;
            m_UseFixedTimeStep = false;
            return false;
        }
        ++m_FixedStepsThisFrame;
    }

    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime = next;
    m_ActiveTime = m_FixedTime;
    m_UseFixedTimeStep = true;
    m_FirstFixedFrameAfterReset = false;
    return true;
}

void TimeManager::SetFixedDeltaTime(float seconds)
{
    seconds = ClampFixedTimestep(seconds);
    m_FixedTime.m_DeltaTime = seconds;
    m_FixedTime.m_SmoothDeltaTime = seconds;
    m_FixedTime.m_InvDeltaTime = 1.0f / seconds;
    // The maximum timestep may not be shorter than one fixed step; CheckConsistency keeps the same
    // rule for stored data. A step of 0.5 raises the default 1/3 to 0.5.
    if (m_MaximumTimestep < seconds)
        m_MaximumTimestep = seconds;
}

void TimeManager::SetTimeScale(float scale)
{
    // A refused scale, NaN included, leaves the previous one in force.
    if (IsValidTimeScale(scale))
        m_TimeScale = scale;
    else
        ErrorString(kTimeScaleOutOfRange);
}

void TimeManager::DidFinishLoadingLevel()
{
    // Added to the active time, this counts from the load: loading at 12.5 stores -12.5, so time
    // 14.5 reads as 2. The flags below keep the loading time out of the frame clock, as after a
    // reset.
    m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return GetTimeSinceStartup() - m_RealZeroTime;
}

void TimeManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only the step itself is serialized, so its reciprocal and smoothed value are derived again
    // here.
    m_FixedTime.m_InvDeltaTime = 1.0f / m_FixedTime.m_DeltaTime;
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_FixedTime.m_DeltaTime = ClampFixedTimestep(m_FixedTime.m_DeltaTime);
    // Written as a negated comparison so that a NaN limit is replaced too.
    if (!(m_MaximumTimestep >= m_FixedTime.m_DeltaTime))
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
    // Stored data bypasses SetTimeScale: a scale it would refuse is reported and replaced by 1.
    if (!IsValidTimeScale(m_TimeScale))
    {
        ErrorString(Format("TimeManager::CheckConsistency: stored time scale %g replaced by 1. %s", double(m_TimeScale),
                           kTimeScaleOutOfRange));
        m_TimeScale = 1.0f;
    }
}

TimeManager& GetTimeManager()
{
    return static_cast<TimeManager&>(GetGameManager(kTimeManager));
}

TimeManager* GetTimeManagerPtrIfExists()
{
    return static_cast<TimeManager*>(GetTimeManagerIfExists());
}
