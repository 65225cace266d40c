// Movie playback and ad views on a machine without a movie player: a movie pauses the engine and
// ends on the next pass; with a player, a cancel tap within half a second does nothing and a later
// one ends playback; a bottom banner that follows orientation hides while rotating and sits on the
// bottom edge at its landscape height; the ad delegates pause and resume the engine.
#include "Platform/Media/BannerAds.h"
#include "Platform/Media/MediaHost.h"
#include "Platform/Media/MoviePlayerContext.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One log shared by the fake player and all host callbacks, so a test can compare the order of
// calls across them.
std::vector<std::string> g_Calls;
// The clock the host reads. It moves when a test assigns it, so no test has to wait.
double g_Now = 0.0;
// Records its calls and does nothing else. It never finishes by itself, so a test must end
// playback with a tap, a finish notice or by releasing the context.
struct FakePlayer : MoviePlayer
{
    void Play() override { g_Calls.push_back("play"); }
    void Pause() override { g_Calls.push_back("pause"); }
    void Stop() override { g_Calls.push_back("stop"); }
};

void RecordPause(int state)
{
    g_Calls.push_back("pause state " + std::to_string(state));
}
void RecordEnginePaused(bool paused)
{
    g_Calls.push_back(paused ? "engine paused" : "engine resumed");
}
double Now()
{
    return g_Now;
}
// Logs before the player exists, so "player for ..." precedes the player's own "play".
std::unique_ptr<MoviePlayer> MakePlayer(const std::string& url)
{
    g_Calls.push_back("player for " + url);
    return std::unique_ptr<MoviePlayer>(new FakePlayer());
}

class MediaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        // Not zero, so that a recorded start time can be told from one that was never set.
        g_Now = 10.0;
        // createMoviePlayer is left unset, which makes a machine without a player the default;
        // tests that want one add it.
        MediaHost host;
        host.setPlayerPause = &RecordPause;
        host.setEnginePaused = &RecordEnginePaused;
        host.realTime = &Now;
        SetMediaHost(host);
    }
    void TearDown() override
    {
        // Work still queued runs while the fakes are installed. Afterwards an empty host replaces
        // them, so nothing carries over to the next test.
        RunMediaPass();
        SetMediaHost(MediaHost());
    }
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
} // namespace

TEST_F(MediaTest, WithoutAPlayerAMoviePausesFindsNoneOnTheNextPassAndResumes)
{
    MoviePlayerContext movie;
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    movie.InitAndPlay("file:///intro.m4v", black, 1, 2, true);
    EXPECT_TRUE(MoviePlayerContext::IsPlaying());
    // The pause comes at once, before any player is looked for. Its state is 2 here and in the
    // tests that pass other mode numbers, so it does not come from those arguments.
    EXPECT_EQ(std::vector<std::string>({"pause state 2"}), g_Calls);
    EXPECT_EQ(1u, GetQueuedMediaWork()) << "the start waits for the next pass";
    LogCapture log;
    RunMediaPass();
    EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "movie playback is not available: 'file:///intro.m4v'"));
    // State 0 ends the pause that state 2 began, so a movie that cannot play does not leave the
    // application paused.
    EXPECT_EQ(std::vector<std::string>({"pause state 2", "pause state 0"}), g_Calls);
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    EXPECT_EQ(nullptr, movie.GetAuxView());
    EXPECT_FALSE(movie.HasController());
}

TEST_F(MediaTest, ACancelTapWithinHalfASecondDoesNothingAndALaterOneEndsPlayback)
{
    // Starts from the current host and adds the player factory, so the recorders from SetUp stay
    // in place.
    MediaHost host = GetMediaHost();
    host.createMoviePlayer = &MakePlayer;
    SetMediaHost(host);
    // The limit itself already counts as later: a tap at 0.49 is ignored and one at 0.5 ends
    // playback. The ending tap must stay last, because the view that takes the taps is gone after
    // it.
    const struct
    {
        double tapAfter;
        bool ends;
    } taps[] = {{0.0, false}, {0.25, false}, {0.49, false}, {0.5, true}};
    MoviePlayerContext movie;
    movie.InitAndPlay("file:///intro.m4v", black, 0, 1, true);
    RunMediaPass();
    // This view exists because the last argument of InitAndPlay is true; with false there is none.
    ASSERT_NE(nullptr, movie.GetAuxView());
    EXPECT_FLOAT_EQ(10.0f, movie.GetAuxView()->movieStartTime);
    EXPECT_EQ(std::vector<std::string>({"pause state 2", "player for file:///intro.m4v", "play"}), g_Calls);
    for (const auto& tap : taps)
    {
        g_Now = 10.0 + tap.tapAfter;
        // Cleared for each tap, so the lists below hold what that tap caused and nothing from the
        // start.
        g_Calls.clear();
        ASSERT_NE(nullptr, movie.GetAuxView());
        movie.GetAuxView()->TouchesEnded();
        EXPECT_EQ(!tap.ends, MoviePlayerContext::IsPlaying()) << tap.tapAfter;
        if (tap.ends)
            EXPECT_EQ(std::vector<std::string>({"pause", "stop", "pause state 0"}), g_Calls);
        else
            EXPECT_TRUE(g_Calls.empty()) << tap.tapAfter;
    }
    EXPECT_EQ(nullptr, movie.GetAuxView());
    EXPECT_FALSE(movie.HasController());
}

TEST_F(MediaTest, AMovieWithoutCancelOnTouchEndsWhenThePlayerFinishesAndAGoneContextStartsNothing)
{
    MediaHost host = GetMediaHost();
    host.createMoviePlayer = &MakePlayer;
    SetMediaHost(host);
    {
        MoviePlayerContext movie;
        // With false as the last argument no view takes taps, and playback lasts until the player
        // reports its end.
        movie.InitAndPlay("a.m4v", black, 0, 1, false);
        RunMediaPass();
        EXPECT_EQ(nullptr, movie.GetAuxView());
        EXPECT_TRUE(MoviePlayerContext::IsPlaying());
        // Called by the test in place of a real player, which would send this notice itself.
        movie.MoviePlayBackDidFinish();
        EXPECT_FALSE(MoviePlayerContext::IsPlaying());
        EXPECT_EQ("pause state 0", g_Calls.back());
    }
    // Drops the first movie's calls, so that the final list describes the second alone.
    g_Calls.clear();
    {
        MoviePlayerContext movie;
        movie.InitAndPlay("b.m4v", black, 0, 1, false);
    } // released before the pass: playback ends, and the pass starts nothing
    EXPECT_FALSE(MoviePlayerContext::IsPlaying());
    RunMediaPass();
    // Neither "player for b.m4v" nor "play" appears: the queued start found its context gone. The
    // pause was still ended, by the release.
    EXPECT_EQ(std::vector<std::string>({"pause state 2", "pause state 0"}), g_Calls);
}

// An identifier outside the two gives a height of 0 rather than an error.
TEST(BannerSizes, TheTwoIdentifiersHaveTheirSizesAndOthersNone)
{
    EXPECT_FLOAT_EQ(320.0f, SizeFromBannerContentSizeIdentifier(kBannerContentSizePortrait).width);
    EXPECT_FLOAT_EQ(50.0f, SizeFromBannerContentSizeIdentifier(kBannerContentSizePortrait).height);
    EXPECT_FLOAT_EQ(480.0f, SizeFromBannerContentSizeIdentifier(kBannerContentSizeLandscape).width);
    EXPECT_FLOAT_EQ(32.0f, SizeFromBannerContentSizeIdentifier(kBannerContentSizeLandscape).height);
    EXPECT_FLOAT_EQ(0.0f, SizeFromBannerContentSizeIdentifier("728x90").height);
}

// Rotations of a banner: the placement's y, the identifier it takes, and that it is hidden
// between the two notifications and shown again after only when it showed before.
TEST(BannerPlacement, ARotatedBannerTakesItsPlacesYAndOnlyAShowingOneShowsAgain)
{
    // Orientation 1 is treated as portrait, 3 and 4 as landscape. The second row shows the scale
    // at work: 1536 pixels / 2 = 768, less 32 for the landscape banner, gives y = 736.
    const struct
    {
        int placement;
        bool follows;
        bool hiddenBefore;
        int orientation;
        float heightPixels, scale;
        float expectedY;
        const char* identifier;
    } cases[] = {
        // bottom: screen height in pixels / scale - the banner's height for its identifier
        {2, true, false, 3, 768.0f, 1.0f, 768.0f - 32.0f, kBannerContentSizeLandscape},
        {2, true, false, 4, 1536.0f, 2.0f, 768.0f - 32.0f, kBannerContentSizeLandscape},
        {2, true, false, 1, 1024.0f, 1.0f, 1024.0f - 50.0f, kBannerContentSizePortrait},
        {2, false, false, 3, 768.0f, 1.0f, 768.0f - 50.0f, kBannerContentSizePortrait}, // keeps its identifier
        // top: the status bar's height, or its width in landscape
        {1, true, false, 1, 1024.0f, 1.0f, 20.0f, kBannerContentSizePortrait},
        {1, true, true, 3, 768.0f, 1.0f, 1024.0f, kBannerContentSizeLandscape},
        // none: stays where it is
        {0, true, false, 3, 768.0f, 1.0f, 7.0f, kBannerContentSizeLandscape},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "placement " << c.placement << " orientation " << c.orientation);
        ADBannerView view;
        // Neither coordinate is 0, so a banner without a placement shows that it was left alone,
        // and a placed one that its x was really set to 0.
        view.x = 5.0f;
        view.y = 7.0f;
        view.hidden = c.hiddenBefore;
        iPhoneADBannerView banner;
        banner.view = &view;
        banner.followsOrientation = c.follows;
        banner.placement = c.placement;
        ADBannerViewObserver observer(banner);
        // The first notice must come before the second: it notes whether the banner was hidden and
        // then hides it, and the second restores that.
        observer.OrientationWillChange();
        EXPECT_TRUE(view.hidden) << "hidden while rotating";
        BannerScreen screen;
        screen.orientation = c.orientation;
        screen.screenHeightPixels = c.heightPixels;
        screen.contentScale = c.scale;
        screen.statusBarWidth = 1024.0f;
        screen.statusBarHeight = 20.0f;
        observer.OrientationDidChange(screen);
        EXPECT_FLOAT_EQ(c.expectedY, view.y);
        // Top and bottom banners start at the left edge; without a placement x stays at 5.
        EXPECT_FLOAT_EQ(c.placement == 0 ? 5.0f : 0.0f, view.x);
        EXPECT_EQ(c.identifier, view.currentContentSizeIdentifier);
        // A banner that was hidden before the rotation stays hidden, as in the row with
        // hiddenBefore set.
        EXPECT_EQ(c.hiddenBefore, view.hidden);
        EXPECT_FLOAT_EQ(320.0f, view.width) << "its size stays";
    }
}

TEST_F(MediaTest, AdActionsThatStayInTheApplicationPauseTheEngineAndErrorsAreKept)
{
    iPhoneADBannerViewDelegate banner;
    // The argument says whether the ad leaves the application. The action is allowed either way,
    // but the engine is paused only when it stays inside.
    EXPECT_TRUE(banner.BannerViewActionShouldBegin(true));
    EXPECT_TRUE(g_Calls.empty()) << "leaving the application pauses nothing here";
    EXPECT_TRUE(banner.BannerViewActionShouldBegin(false));
    banner.BannerViewActionDidFinish();
    EXPECT_EQ(std::vector<std::string>({"engine paused", "engine resumed"}), g_Calls);

    // The reason is null here, and the kept error holds it as an empty string.
    banner.BannerViewDidFailToReceiveAd(3, "no fill", nullptr);
    ASSERT_NE(nullptr, banner.error());
    EXPECT_EQ(3, banner.error()->code);
    EXPECT_EQ("no fill", banner.error()->description);
    EXPECT_EQ("", banner.error()->failureReason);
    ADBannerView view;
    // A loaded ad clears the kept error and puts the view into its superview.
    banner.BannerViewDidLoadAd(view);
    EXPECT_EQ(nullptr, banner.error());
    EXPECT_TRUE(view.inSuperview);

    g_Calls.clear();
    iPhoneADInterstitialAdDelegate interstitial;
    EXPECT_TRUE(interstitial.InterstitialAdActionShouldBegin(false));
    interstitial.InterstitialAdDidFail(7, nullptr, "offline");
    ASSERT_NE(nullptr, interstitial.error());
    EXPECT_EQ("offline", interstitial.error()->failureReason);
    interstitial.InterstitialAdDidLoad();
    EXPECT_EQ(nullptr, interstitial.error());
    interstitial.InterstitialAdDidUnload();
    // The list covers everything since the clear: the interstitial's start recorded no pause of
    // its own, and the whole sequence resumed the engine once.
    EXPECT_EQ(std::vector<std::string>({"engine resumed"}), g_Calls);
}
