#pragma once
// The one full-screen ad the local ad halves can show at a time. While it is up the engine is
// paused through the callback the shell installs, so no player loop runs; it stays up for the
// scripted number of shell ticks, and the tick that takes it down resumes the engine before the
// half's closing answer is posted (that answer reaches scripts in the same tick's player loop).
// The engine is resumed whatever became of the scene or the manager meanwhile.

#include <functional>
#include <mutex>
#include <string>

using EnginePauseFunction = void (*)(bool paused);

class FullScreenAd
{
public:
    // The shell's engine pause (null: none, as in a host without a shell).
    void InstallEnginePause(EnginePauseFunction pause);

    // Asks to put up a screen for `ticks` shell ticks (at least 1); `closed` runs on the tick that
    // takes it down, after the engine is resumed. False, and nothing changes, while one is up or
    // asked for.
    bool Show(const std::string& what, int ticks, std::function<void()> closed);

    // One shell tick, before the local service frame posts what is due: puts up an asked-for
    // screen (pausing the engine), counts a shown one down, or takes it down.
    void Tick();

    bool IsShowing() const;
    // Ticks that ran with the screen up so far (for a test to count).
    int PausedTicks() const;

    // Takes down a screen without posting its answer, resuming the engine if it was paused.
    void Reset();

private:
    void SetPaused(bool paused);

    mutable std::mutex m_Lock;
    EnginePauseFunction m_Pause = nullptr;
    bool m_Asked = false;
    bool m_Up = false;
    int m_TicksLeft = 0;
    int m_PausedTicks = 0;
    std::string m_What;
    std::function<void()> m_Closed;
};

FullScreenAd& GetFullScreenAd();
