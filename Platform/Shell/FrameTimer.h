#pragma once
// The display link of this build: ticks on a 60 Hz refresh grid, one tick every `frame interval`
// refreshes, by sleeping on the monotonic clock. The clock and the sleep can be replaced (tests).

class FrameTimer
{
public:
    typedef double (*ClockFunction)();         // seconds, monotonic
    typedef void (*SleepFunction)(double seconds);

    // Null functions take the monotonic clock and a real sleep.
    explicit FrameTimer(double refreshRate = 60.0, ClockFunction clock = nullptr, SleepFunction sleep = nullptr);

    // Refreshes per tick; below 1 counts as 1.
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }
    double GetTickPeriod() const { return m_FrameInterval / m_RefreshRate; }

    // Waits until the next tick is due and returns its time. The first call ticks at once. A
    // caller that comes back late is not made to catch up with a burst: the missed ticks are
    // dropped and the next tick is the next refresh, as a display's vertical sync would give.
    double WaitForNextTick();

    static double MonotonicSeconds();

private:
    double m_RefreshRate;
    ClockFunction m_Clock;
    SleepFunction m_Sleep;
    int m_FrameInterval = 1;
    bool m_Started = false;
    double m_GridStart = 0.0; // time of the first tick; refreshes fall on its grid
    double m_LastTick = 0.0;
};
