/*
 * Paces a loop by working out when the next tick is due on a grid fixed by the first call,
 * sleeping until then and returning the due time rather than the actual wake-up time.
 */
#include "Platform/Shell/FrameTimer.h"

#include <cmath>
#include <time.h>

namespace
{
void SleepSeconds(double seconds)
{
    if (seconds <= 0.0)
        return;
    timespec interval;
    interval.tv_sec = static_cast<time_t>(seconds);
    interval.tv_nsec = static_cast<long>((seconds - static_cast<double>(interval.tv_sec)) * 1e9);
    // An interrupted nanosleep writes the time left back into `interval`, so the loop sleeps only
    // the rest.
    while (nanosleep(&interval, &interval) != 0)
    {
    }
}
}

FrameTimer::FrameTimer(double refreshRate, ClockFunction clock, SleepFunction sleep)
    : m_RefreshRate(refreshRate > 0.0 ? refreshRate : 60.0)
    , m_Clock(clock ? clock : &FrameTimer::MonotonicSeconds)
    , m_Sleep(sleep ? sleep : &SleepSeconds)
{
}

void FrameTimer::SetFrameInterval(int interval)
{
    m_FrameInterval = interval < 1 ? 1 : interval;
}

double FrameTimer::WaitForNextTick()
{
    const double now = m_Clock();
    if (!m_Started)
    {
        m_Started = true;
        m_GridStart = now;
        m_LastTick = now;
        return now;
    }
    const double refreshPeriod = 1.0 / m_RefreshRate;
    // Counted from the last due time, not from now, so late wake-ups don't add up.
    double next = m_LastTick + m_FrameInterval * refreshPeriod;
    if (now > next)
    {
        // Late: the next refresh after now. The small tolerance keeps a caller that returns
        // exactly on a refresh from losing it to rounding.
        const double refreshes = std::ceil((now - m_GridStart) / refreshPeriod - 1e-6);
        // At 60 Hz with the grid at 0, a return at 0.040 s is 2.4 refreshes in, so the tick falls
        // on refresh 3, at 0.050 s.
        next = m_GridStart + refreshes * refreshPeriod;
    }
    m_Sleep(next - now);
    m_LastTick = next;
    return next;
}

double FrameTimer::MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
