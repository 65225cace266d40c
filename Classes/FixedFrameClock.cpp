#include "Classes/FixedFrameClock.h"

#include "Runtime/Utilities/TimeSinceStartup.h"

#include <atomic>
#include <memory>

namespace
{
class SteppedClock : public TimeSinceStartupClock
{
public:
    explicit SteppedClock(double step) : m_Step(step) {}
    double GetTimeSinceStartup() override { return double(m_Frames.load(std::memory_order_relaxed)) * m_Step; }
    // Time is frames times the step, not a running sum, so that no rounding builds up over a
    // long run and every frame's step reads the same.
    void Advance() { m_Frames.fetch_add(1, std::memory_order_relaxed); }

private:
    double m_Step; // seconds per frame
    // Advanced on the main thread; the loading thread reads the clock too.
    std::atomic<long long> m_Frames{0};
};

std::unique_ptr<SteppedClock> g_Clock;
} // namespace

void InstallFixedFrameClock(double seconds)
{
    g_Clock.reset(new SteppedClock(seconds));
    SetTimeSinceStartupClock(g_Clock.get());
}

void UninstallFixedFrameClock()
{
    if (!g_Clock)
        return;
    SetTimeSinceStartupClock(nullptr);
    g_Clock.reset();
}

bool IsFixedFrameClockInstalled()
{
    return g_Clock != nullptr;
}

void AdvanceFixedFrameClock()
{
    if (g_Clock)
        g_Clock->Advance();
}
