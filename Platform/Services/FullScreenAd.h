#pragma once
// The one full-screen ad the local ad halves can show at a time. While it is up the engine is
// paused through the callback the shell installs, so no player loop runs; it stays up for the
// scripted number of shell ticks, and the tick that takes it down resumes the engine before the
// half's closing answer is posted (that answer reaches scripts in the same tick's player loop).
// The engine is resumed whatever became of the scene or the manager meanwhile.
//
// A paused engine runs no script, so nothing inside the game could end a screen its half never
// takes down: the bound is here. A screen up for kLongestSeconds of real time is taken down like
// any other (engine resumed, then its closing answer), with one warning; in a reproducible run (a
// fixed frame time) the bound is that many seconds of ticks.

#include <functional>
#include <mutex>
#include <string>

using EnginePauseFunction = void (*)(bool paused);
// Seconds of real time from any fixed start.
using RealClockFunction = double (*)();

class FullScreenAd
{
public:
    // The shell's engine pause (null: none, as in a host without a shell).
    void InstallEnginePause(EnginePauseFunction pause);
    EnginePauseFunction GetEnginePause() const { return m_Pause; }

    static constexpr double kLongestSeconds = 120.0;
    // The ticks of a screen that stays up until Close or the real-time bound takes it down.
    static constexpr int kUntilClosed = -1;

    // The real-time clock of the bound (null: the steady clock); tests install their own.
    void InstallClock(RealClockFunction clock);

    // Asks to put up a screen for `ticks` shell ticks (at least 1, or kUntilClosed); `closed` runs
    // on the tick that takes it down, after the engine is resumed. False, and nothing changes,
    // while one is up or asked for.
    bool Show(const std::string& what, int ticks, std::function<void()> closed);

    // Asks to take the screen down on the next tick (one only asked for goes up first); false
    // when there is none.
    bool Close();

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
    double Now() const;

    mutable std::mutex m_Lock;
    EnginePauseFunction m_Pause = nullptr;
    RealClockFunction m_Clock = nullptr;
    double m_UpSince = 0;
    int m_UpTicks = 0; // ticks since the screen went up
    bool m_CloseAsked = false;
    bool m_Asked = false;
    bool m_Up = false;
    int m_TicksLeft = 0;
    int m_PausedTicks = 0;
    std::string m_What;
    std::function<void()> m_Closed;
};

FullScreenAd& GetFullScreenAd();
