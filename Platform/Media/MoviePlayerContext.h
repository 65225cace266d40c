#pragma once
// Full-screen movie playback: a context pauses the engine (paused by the system), starts the
// movie on the next pass and resumes the engine when the movie ends, when the player taps the
// screen (if asked, and not within the first half second) or when it is stopped. Without a
// player for the address (always, on this machine) the start finds none and the context ends
// there. While a context plays, IsPlaying is true. Main thread only.

#include "Platform/Media/MediaHost.h"

#include <cstdint>
#include <memory>
#include <string>

class MoviePlayerContext;

// The touch-catching view over the window while a movie that the player may cancel plays.
struct CancelMovieView
{
    MoviePlayerContext* moviePlayerContext = nullptr;
    float movieStartTime = 0.0f; // engine real time when the movie started
    // A tap: within 0.5 s of the start it is ignored; after that the view goes and the movie stops.
    void TouchesEnded();
};

// The shell's movie view controller: the content address and its player.
struct MirelVideoViewController
{
    std::string contentURL;
    std::unique_ptr<MoviePlayer> moviePlayer;
};

class MoviePlayerContext
{
public:
    MoviePlayerContext();
    ~MoviePlayerContext();
    MoviePlayerContext(const MoviePlayerContext&) = delete;
    MoviePlayerContext& operator=(const MoviePlayerContext&) = delete;

    static bool IsPlaying();

    // backgroundColor: r, g, b, a.
    void InitAndPlay(const std::string& url, const float backgroundColor[4], int32_t movieControlMode,
                     int32_t scalingMode, bool cancelOnTouch);
    void Stop();
    // The player reports the movie finished or left full screen.
    void MoviePlayBackDidFinish();
    void MoviePreloadDidFinish() {}

    MoviePlayer* GetMoviePlayer() const { return moviePlayer; }
    CancelMovieView* GetAuxView() const { return auxView.get(); }
    bool HasController() const { return movieController != nullptr; }

private:
    void ActuallyStartTheMovie(const std::string& url);
    void Finish();

    MoviePlayer* moviePlayer = nullptr; // the controller's
    std::unique_ptr<MirelVideoViewController> movieController;
    std::unique_ptr<CancelMovieView> auxView;
    int32_t movieControlMode = 0;
    float backgroundColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t scalingMode = 0;
    bool cancelOnTouch = false;
    bool m_Started = false; // between InitAndPlay and Finish
    std::shared_ptr<bool> m_Alive; // the next pass's start finds the context gone
};
