/*
 * Routes time queries through one replaceable clock pointer that starts at the built-in monotonic
 * clock and is never null.
 */
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <time.h>

namespace
{
// Measures from its first reading, so game time starts near 0 whatever the machine's uptime.
class MonotonicClock : public TimeSinceStartupClock
{
public:
    double GetTimeSinceStartup() override
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double seconds = double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
        // The first reading becomes the origin and returns 0: if it was taken at 500.25 s, a
        // reading at 502.75 s returns 2.5.
        if (!m_Started)
        {
            m_Start = seconds;
            m_Started = true;
        }
        return seconds - m_Start;
    }

private:
    bool m_Started = false;
    double m_Start = 0.0;
};

MonotonicClock s_MonotonicClock;
TimeSinceStartupClock* s_Clock = &s_MonotonicClock;
} // namespace

double GetTimeSinceStartup()
{
    return s_Clock->GetTimeSinceStartup();
}

void SetTimeSinceStartupClock(TimeSinceStartupClock* clock)
{
    // Restoring the built-in clock keeps its origin, so its time does not restart at 0.
    s_Clock = clock ? clock : &s_MonotonicClock;
}

TimeSinceStartupClock* GetTimeSinceStartupClock()
{
    return s_Clock == &s_MonotonicClock ? nullptr : s_Clock;
}
