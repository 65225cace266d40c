#pragma once
// What the media layer needs of the shell, handed over as functions at start-up: the engine's
// pause state, the engine's real-time clock, the main view that ad banners join, and movie
// players. Until the shell sets them, pausing does nothing, the clock stands at 0 and no movie has
// a player. The layer's delayed work runs on the shell's next pass (RunMediaPass, once a frame).

#include <functional>
#include <memory>
#include <string>

struct ADBannerView;

// A platform movie player. None exists on this machine.
class MoviePlayer
{
public:
    virtual ~MoviePlayer() {}
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
};

struct MediaHost
{
    void (*setPlayerPause)(int state) = nullptr;    // 0 running, 2 paused by the system
    void (*setEnginePaused)(bool paused) = nullptr; // the shell's pause: preferences are saved too
    double (*realTime)() = nullptr;                 // seconds of engine real time
    void (*addToMainView)(ADBannerView& banner) = nullptr;
    // A player for the content address; null when none can play it.
    std::unique_ptr<MoviePlayer> (*createMoviePlayer)(const std::string& url) = nullptr;
};

void SetMediaHost(const MediaHost& host);
const MediaHost& GetMediaHost();

// Work for the next pass of the shell's run loop (a delayed perform with delay 0).
void PerformOnNextMediaPass(std::function<void()> work);
// The shell's pass: runs the work queued before it began; work queued meanwhile waits.
void RunMediaPass();
size_t GetQueuedMediaWork();
