#include "Platform/Services/FullScreenAd.h"

#include <algorithm>

namespace
{
const int kMaxTicks = 60 * 60 * 10; // ten minutes at 60 ticks a second
}

void FullScreenAd::InstallEnginePause(EnginePauseFunction pause)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Pause = pause;
}

bool FullScreenAd::Show(const std::string& what, int ticks, std::function<void()> closed)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Asked || m_Up)
        return false;
    m_Asked = true;
    m_What = what;
    m_TicksLeft = std::max(1, std::min(ticks, kMaxTicks));
    m_PausedTicks = 0;
    m_Closed = std::move(closed);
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

void FullScreenAd::Tick()
{
    std::function<void()> closed;
    bool pause = false, resume = false;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (m_Asked)
        {
            m_Asked = false;
            m_Up = true;
            pause = true;
            ++m_PausedTicks;
        }
        else if (m_Up && --m_TicksLeft > 0)
            ++m_PausedTicks;
        else if (m_Up)
        {
            m_Up = false;
            resume = true;
            closed = std::move(m_Closed);
            m_Closed = nullptr;
        }
    }
    if (pause)
        SetPaused(true);
    if (resume)
    {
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

void FullScreenAd::Reset()
{
    bool wasUp;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        wasUp = m_Up;
        m_Asked = m_Up = false;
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
