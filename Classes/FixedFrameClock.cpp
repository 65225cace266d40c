#include "Classes/FixedFrameClock.h"

#include "Runtime/Utilities/FrameTimeSetting.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <atomic>
#include <cstdlib>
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

bool ReadFixedFrameTime(double& seconds, std::string& error)
{
    seconds = 0.0;
    const char* text = std::getenv(kFrameTimeVariable);
    if (!text || !*text)
        return true;
    if (ParseFrameTimeSeconds(text, seconds))
        return true;
    seconds = 0.0;
    error = std::string(kFrameTimeVariable) + " must be a number of seconds above 0, not '" + text + "'";
    return false;
}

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
