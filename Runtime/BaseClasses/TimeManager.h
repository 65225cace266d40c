// TimeManager: owns game time. Once per frame it advances the frame clock from the host clock,
// scaled and limited, and the player loop asks it for the fixed steps the frame runs; scripts and
// engine code read the active clock, which is the fixed clock while a fixed step runs.
#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, 5, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    // One clock: the frame clock, the fixed clock and the active copy of one of them.
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;       // seconds
        double m_LastFrameTime = 0.0;      // seconds
        float m_DeltaTime = 0.0f;          // seconds
        float m_SmoothDeltaTime = 0.0f;    // seconds
        float m_SmoothingWeight = 0.0f;    // 0 right after a reset or a pause step
        float m_InvDeltaTime = 0.0f;       // 1 / seconds
    };

    TimeManager(MemoryLabel label, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    void ResetTime();
    // Once per frame from the player loop.
    virtual void Update();
    void SetTime(double time);
    // True while another fixed step is due this frame; the active clock is then the fixed clock.
    bool StepFixedTime();

    void SetFixedDeltaTime(float seconds);
    void SetTimeScale(float scale);
    void DidPause() { m_FirstFrameAfterPause = true; }
    void DidFinishLoadingLevel();

    double GetRealtimeSinceStartup() const;

    // What the managed Time class and engine code read.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    double GetFixedTime() const { return m_FixedTime.m_CurFrameTime; }
    double GetFrameTime() const { return m_DynamicTime.m_CurFrameTime; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_UseFixedTimeStep; }
    const TimeHolder& GetFrameClock() const { return m_DynamicTime; }
    const TimeHolder& GetActiveClock() const { return m_ActiveTime; }

    // The most fixed steps one frame runs: enough for a maximum timestep at time scale 1 (plus one
    // for rounding), so that a large time scale slows physics instead of stalling the frame.
    int GetMaximumFixedStepsPerFrame() const;

private:
    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_FirstFrameAfterReset;
    bool m_FirstFrameAfterPause;
    bool m_FirstFixedFrameAfterReset;
    int m_FrameCount;
    int m_RenderFrameCount;
    double m_ZeroTime;             // host time at which game time 0 would have been
    double m_RealZeroTime;         // host time of the last ResetTime
    double m_LevelLoadOffset;      // minus the current time at the last level load
    double m_RealtimeStartOfFrame; // host time since m_ZeroTime, recorded by Update
    bool m_UseFixedTimeStep;
    float m_TimeScale;             // serialized "m_TimeScale", in [0, 100)
    float m_MaximumTimestep;       // serialized "Maximum Allowed Timestep", seconds
    int m_FixedStepsThisFrame;     // advancing fixed steps since the last Update
};

TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtrIfExists();

template<class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep", kDebugPropertyMask);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kDebugPropertyMask);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kDebugPropertyMask);
}
