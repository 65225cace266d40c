// Test helper: a host clock that moves only when the test says so; installed for its lifetime in
// place of the clock that the time manager reads, which it puts back when it goes.
#pragma once

#include "Runtime/Utilities/TimeSinceStartup.h"

class ManualClock : public TimeSinceStartupClock
{
public:
    explicit ManualClock(double start = 100.0) : m_Now(start), m_Previous(GetTimeSinceStartupClock())
    {
        SetTimeSinceStartupClock(this);
    }
    ~ManualClock() override { SetTimeSinceStartupClock(m_Previous); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    double GetTimeSinceStartup() override { return m_Now; }
    void Advance(double seconds) { m_Now += seconds; }

private:
    double m_Now;
    TimeSinceStartupClock* m_Previous; // may be null: the monotonic clock
};
