/*
 * Plays a movie over a paused engine and ends the pause however playback ends. InitAndPlay pauses
 * at once but only queues the start, which ActuallyStartTheMovie makes on the next media pass.
 * Stop, the end of playback, a missing player and the destructor all lead to Finish, which frees
 * the player and resumes. g_Playing is shared by all contexts, while m_Started tells whether this
 * one still owes a resume.
 */
#include "Platform/Media/MoviePlayerContext.h"

#include "Runtime/Utilities/LogAssert.h"

namespace
{
bool g_Playing = false;
const int kPausedBySystem = 2;
const int kRunning = 0;

void SetPlayerPause(int state)
{
    if (GetMediaHost().setPlayerPause)
        GetMediaHost().setPlayerPause(state);
}

float RealTime()
{
    return GetMediaHost().realTime ? float(GetMediaHost().realTime()) : 0.0f;
}
} // namespace

void CancelMovieView::TouchesEnded()
{
    // With a start at 10.0 s, a tap at 10.3 is ignored and one at 10.5 stops the movie.
    if (RealTime() - movieStartTime < 0.5f)
        return;
    if (MoviePlayerContext* context = moviePlayerContext)
    {
        moviePlayerContext = nullptr;
        context->Stop(); // frees this view
    }
}

MoviePlayerContext::MoviePlayerContext() : m_Alive(std::make_shared<bool>(true)) {}

MoviePlayerContext::~MoviePlayerContext()
{
    *m_Alive = false;
    if (movieController || m_Started)
        Finish();
}

bool MoviePlayerContext::IsPlaying()
{
    return g_Playing;
}

void MoviePlayerContext::InitAndPlay(const std::string& url, const float color[4], int32_t controlMode,
                                     int32_t scaling, bool cancel)
{
    g_Playing = true;
    m_Started = true;
    SetPlayerPause(kPausedBySystem);
    for (int i = 0; i < 4; ++i)
        backgroundColor[i] = color[i];
    movieControlMode = controlMode;
    scalingMode = scaling;
    cancelOnTouch = cancel;
    // The queued work may outlive this context, so it checks a weak pointer before touching any
    // member. A Stop() before the pass clears m_Started and so cancels the start.
    std::weak_ptr<bool> alive = m_Alive;
    PerformOnNextMediaPass([this, alive, url] {
        const std::shared_ptr<bool> still = alive.lock();
        if (still && *still && m_Started)
            ActuallyStartTheMovie(url);
    });
}

void MoviePlayerContext::ActuallyStartTheMovie(const std::string& url)
{
    movieController.reset(new MirelVideoViewController());
    movieController->contentURL = url;
    if (GetMediaHost().createMoviePlayer)
        movieController->moviePlayer = GetMediaHost().createMoviePlayer(url);
    moviePlayer = movieController->moviePlayer.get();
    if (!moviePlayer)
    {
        WarningString("MoviePlayerContext: movie playback is not available: '" + url + "' is not played");
        Finish();
        return;
    }
    moviePlayer->Play();
    if (cancelOnTouch)
    {
        auxView.reset(new CancelMovieView());
        auxView->moviePlayerContext = this;
        auxView->movieStartTime = RealTime();
    }
}

void MoviePlayerContext::Stop()
{
    Finish();
}

void MoviePlayerContext::MoviePlayBackDidFinish()
{
    Finish();
}

void MoviePlayerContext::Finish()
{
    auxView.reset();
    // The player is halted before movieController.reset() destroys it; moviePlayer only borrows
    // it.
    if (moviePlayer)
    {
        moviePlayer->Pause();
        moviePlayer->Stop();
    }
    moviePlayer = nullptr;
    movieController.reset();
    // A repeated Finish() finds m_Started false and does not resume the engine again.
    if (m_Started)
    {
        m_Started = false;
        SetPlayerPause(kRunning);
        g_Playing = false;
    }
}
