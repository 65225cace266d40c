/*
 * Holds one full-screen slot that pauses the engine while it is taken. Show only files the
 * request; the next Tick raises the screen and pauses, and later ticks count it down until the
 * count, a Close or the time bound ends it. Tick decides under m_Lock but calls the pause function
 * and the closing callback after releasing it, so either may call back into this object.
 */
#include "Platform/Services/FullScreenAd.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include "Runtime/Utilities/FrameTimeSetting.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <chrono>

namespace
{
const int kMaxTicks = 60 * 60 * 10; // ten minutes at 60 ticks a second
}

DECLARE_ENGINE_HOOK(FullScreenAd::InstallEnginePause);
void FullScreenAd::InstallEnginePause(EnginePauseFunction pause)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Pause = pause;
}

void FullScreenAd::InstallClock(RealClockFunction clock)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Clock = clock;
}

// Takes no lock, since Tick calls it with m_Lock held. An installed clock must therefore not call
// back into this object.
double FullScreenAd::Now() const
{
    if (m_Clock)
        return m_Clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Refuses while another screen is asked for or up, and then drops the callback uncalled. Other
// counts than kUntilClosed are held between 1 and kMaxTicks, so 0 becomes 1.
bool FullScreenAd::Show(const std::string& what, int ticks, std::function<void()> closed)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Asked || m_Up)
        return false;
    m_Asked = true;
    m_What = what;
    m_TicksLeft = ticks == kUntilClosed ? kUntilClosed : std::max(1, std::min(ticks, kMaxTicks));
    m_PausedTicks = 0;
    m_CloseAsked = false;
    m_Closed = std::move(closed);
    return true;
}

// Only leaves a request for Tick. A screen closed before it is raised still goes up for one tick
// and comes down on the next.
bool FullScreenAd::Close()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (!m_Asked && !m_Up)
        return false;
    m_CloseAsked = true;
    return true;
}

void FullScreenAd::SetPaused(bool paused)
{
    EnginePauseFunction pause;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        pause = m_Pause;
    }
    // Outside the lock: the pause tells every script, which may ask for another screen.
    if (pause)
        pause(paused);
}

// For 3 ticks, the first call raises the screen, the next two leave 2 and 1, and the fourth
// reaches 0 and resumes, so PausedTicks ends at 3.
void FullScreenAd::Tick()
{
    std::function<void()> closed;
    bool pause = false, resume = false, overran = false;
    std::string what;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_Asked)
        {
            m_Asked = false;
            m_Up = true;
            m_UpSince = Now();
            m_UpTicks = 0;
            pause = true;
            ++m_PausedTicks;
        }
        else if (m_Up)
        {
            // A reproducible run's time is its ticks, each a frame time long (its clock stands
            // still while the engine is paused), so the bound falls at a tick fixed by the inputs.
            const double frameTime = GetFixedFrameTime();
            ++m_UpTicks;
            // With a fixed frame time of 0.02 s, 100 ticks count as 2 s. An installed clock takes
            // precedence over this.
            overran = !m_Clock && frameTime > 0.0 ? double(m_UpTicks) * frameTime >= kLongestSeconds
                                                  : Now() - m_UpSince >= kLongestSeconds;
            const bool counted = m_TicksLeft != kUntilClosed && --m_TicksLeft <= 0;
            if (counted || overran || m_CloseAsked)
            {
                m_Up = false;
                m_CloseAsked = false;
                resume = true;
                // Moved out before the call, with m_Up already false, so the callback can show the
                // next screen at once.
                closed = std::move(m_Closed);
                m_Closed = nullptr;
                what = m_What;
                // A screen that ends by its own count on the same tick gives no warning.
                overran = overran && !counted;
            }
            else
                ++m_PausedTicks;
        }
    }
    if (pause)
        SetPaused(true);
    if (resume)
    {
        if (overran)
            WarningString("FullScreenAd: the " + what + " screen was up for 120 s of real time; taken down");
        // The engine resumes before the callback runs.
        SetPaused(false);
        if (closed)
            closed();
    }
}

bool FullScreenAd::IsShowing() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Asked || m_Up;
}

int FullScreenAd::PausedTicks() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_PausedTicks;
}

// Drops the closing callback without calling it. The engine is resumed only if the screen was up,
// as a screen merely asked for has not paused it.
void FullScreenAd::Reset()
{
    bool wasUp;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        wasUp = m_Up;
        m_Asked = m_Up = m_CloseAsked = false;
        m_TicksLeft = m_PausedTicks = 0;
        m_Closed = nullptr;
        m_What.clear();
    }
    if (wasUp)
        SetPaused(false);
}

FullScreenAd& GetFullScreenAd()
{
    static FullScreenAd screen;
    return screen;
}
