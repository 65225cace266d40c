// The host's real-time clock as the time manager reads it: seconds since the first reading, from a
// monotonic source. Tests install their own clock so that frame timing is deterministic.
#pragma once

class TimeSinceStartupClock
{
public:
    virtual ~TimeSinceStartupClock() {}
    // Seconds; never decreases.
    virtual double GetTimeSinceStartup() = 0;
};

// Seconds since the first call, from the installed clock (CLOCK_MONOTONIC unless replaced).
double GetTimeSinceStartup();
// Null restores the monotonic clock. The clock is not owned and must outlive its installation.
void SetTimeSinceStartupClock(TimeSinceStartupClock* clock);
// The installed clock; null while the monotonic clock answers.
TimeSinceStartupClock* GetTimeSinceStartupClock();
