// The video-ad service's local half: campaigns come after the scripted ticks, a show holds the
// engine and its answers reach the facade's object, and the shell's real-time bound takes down a
// show its half never closes.
#include "Platform/Services/AdBurstHalf.h"
#include "Platform/Services/FullScreenAd.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/VideoAdHalf.h"
#include "Runtime/Utilities/FrameTimeSetting.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// "pause 2", "resume 5", "post 5 Ads.onImpactClose()"; within a tick the screen goes up or down
// before the frame posts.
std::vector<std::string> g_Happened;
// Number of the current shell tick, stamped on each entry. Tick() raises it before anything runs,
// so the first tick is 1.
int g_Tick = 0;
// The time the screen's clock reads in these tests. It moves only when Tick() or a test moves it,
// so two minutes pass without waiting.
double g_Seconds = 0;

void RecordPost(const char* object, const char* method, const char* text)
{
    // Text is placed unquoted between the parentheses, so a message without text ends in "()" and
    // one with a reward reads "onVideoCompleted(gems)".
    g_Happened.push_back("post " + std::to_string(g_Tick) + " " + object + "." + method + "(" + text + ")");
}

void RecordPause(bool paused)
{
    g_Happened.push_back((paused ? "pause " : "resume ") + std::to_string(g_Tick));
}

double FakeSeconds()
{
    return g_Seconds;
}

class VideoAdHalfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Happened.clear();
        g_Tick = 0;
        g_Seconds = 1000;
        GetLocalServiceFrame().Reset();
        // The hooks go in before the screen's Reset() and the tests rely on them afterwards, so a
        // reset must leave installed hooks in place. The same holds for the frame, which one test
        // resets again between its rows.
        GetLocalServiceFrame().InstallPost(&RecordPost);
        GetFullScreenAd().InstallEnginePause(&RecordPause);
        GetFullScreenAd().InstallClock(&FakeSeconds);
        GetFullScreenAd().Reset();
        GetVideoAdHalf().Reset();
        GetAdBurstHalf().Reset();
    }

    void TearDown() override
    {
        // The pause hook and the clock come out before the screen is reset, so ending a show that
        // a test left up cannot add entries to g_Happened.
        GetFullScreenAd().InstallEnginePause(nullptr);
        GetFullScreenAd().InstallClock(nullptr);
        GetFullScreenAd().Reset();
        GetLocalServiceFrame().InstallPost(nullptr);
        GetLocalServiceFrame().Reset();
        GetVideoAdHalf().Reset();
        GetAdBurstHalf().Reset();
    }

    // Shell ticks in the shell's order, each `seconds` of real time apart.
    static void Tick(int count, double seconds = 1.0 / 60)
    {
        for (int i = 0; i < count; ++i)
        {
            // Counter and clock move first, so both ticks below see the new values. The screen
            // ticks before the frame, which is why a pause or resume stands ahead of the posts of
            // the same tick.
            ++g_Tick;
            g_Seconds += seconds;
            GetFullScreenAd().Tick();
            GetLocalServiceFrame().Tick();
        }
    }

    static std::vector<std::string> TakeHappened()
    {
        // Swapping empties the shared list, so each check sees only what happened since the
        // previous one.
        std::vector<std::string> happened;
        happened.swap(g_Happened);
        return happened;
    }

    static bool Show()
    {
        // A nonzero answer means the show was accepted; the screen itself goes up on the next
        // tick, not inside this call.
        return VideoAdHalfShowImpact(1, 0, "sid", 0, 1) != 0;
    }
};

TEST_F(VideoAdHalfTest, CampaignsComeAfterTheirTicksAndAShowHoldsTheEngineUntilItsClosingIsPosted)
{
    // Traced through: the campaign message comes on tick 3, the show asked for after it goes up on
    // tick 4, and its 2 ticks bring it down on tick 6.
    GetVideoAdHalf().Configure(R"({"campaignTicks": 3, "impactTicks": 2, "rewardItems": ["gems", "coins"]})");
    VideoAdHalfInit("game-id", 0, 1, "Ads", 0);
    EXPECT_FALSE(Show()) << "no campaign before its message";
    EXPECT_FALSE(VideoAdHalfCanShowCampaigns());
    Tick(2);
    EXPECT_FALSE(VideoAdHalfCanShowImpact());
    Tick(1);
    EXPECT_EQ(TakeHappened(), std::vector<std::string>{"post 3 Ads.onCampaignsAvailable()"});
    EXPECT_TRUE(VideoAdHalfCanShowCampaigns());
    EXPECT_TRUE(VideoAdHalfCanShowImpact());

    ASSERT_TRUE(Show());
    EXPECT_FALSE(Show()) << "a second show while one is up";
    EXPECT_FALSE(VideoAdHalfCanShowImpact());
    // Runs ticks 4 to 7, one past the closing, so a repeated resume or a late post would appear as
    // an extra entry.
    Tick(4);
    // The reward is "gems" because it is the first item of the script and no other key was chosen.
    // The resume comes before the closing is posted, both on tick 6.
    const std::vector<std::string> expected = {
        "pause 4", "post 4 Ads.onImpactOpen()", "post 4 Ads.onVideoStarted()", "post 4 Ads.onVideoCompleted(gems)",
        "resume 6", "post 6 Ads.onImpactClose()"};
    EXPECT_EQ(TakeHappened(), expected);
    EXPECT_TRUE(VideoAdHalfCanShowImpact());
}

TEST_F(VideoAdHalfTest, TheCampaignAnswerFollowsTheScriptAndTheGameId)
{
    const struct
    {
        const char* script;
        const char* gameId;
        const char* posted;
        bool ready;
    } kCases[] = {
        {"", "game-id", "post 2 Ads.onCampaignsAvailable()", true},
        {R"({"campaigns": "fail"})", "game-id", "post 2 Ads.onCampaignsFetchFailed()", false},
        {"", "", "post 2 Ads.onCampaignsFetchFailed()", false},
        {"", nullptr, "post 2 Ads.onCampaignsFetchFailed()", false},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(std::string(row.script) + " / " + (row.gameId ? row.gameId : "(null)"));
        // Drops what the previous row left queued and restarts the count, so each row's answer is
        // due on tick 2.
        GetLocalServiceFrame().Reset();
        g_Tick = 0;
        GetVideoAdHalf().Configure(row.script);
        VideoAdHalfInit(row.gameId, 0, 0, "Ads", 0);
        Tick(3);
        EXPECT_EQ(TakeHappened(), std::vector<std::string>{row.posted});
        EXPECT_EQ(Show(), row.ready);
        // A ready row has just asked for a show. It is dropped here, and whatever the reset
        // recorded is thrown away, before the next row starts.
        GetFullScreenAd().Reset();
        TakeHappened();
    }
}

TEST_F(VideoAdHalfTest, AShowItsHalfNeverClosesIsTakenDownAfterTwoMinutesOfRealTime)
{
    GetVideoAdHalf().Configure(R"({"campaignTicks": 1, "impactTicks": "never"})");
    VideoAdHalfInit("game-id", 0, 0, "Ads", 0);
    Tick(1);
    ASSERT_TRUE(Show());
    TakeHappened();
    LogCapture log;
    Tick(1, 0.5); // the screen goes up on this tick
    // Tick() moves the clock before the screen ticks, so this is exactly the time at which the
    // screen went up.
    const double upSince = g_Seconds;
    Tick(1000, 0.1); // 100 s of ticks: still up
    EXPECT_TRUE(GetFullScreenAd().IsShowing());
    // Set from upSince instead of adding steps, so the rounding of a thousand additions of 0.1
    // does not matter this close to the bound. The clock now stands at 119.95 s of showing.
    g_Seconds = upSince + FullScreenAd::kLongestSeconds - 0.05;
    Tick(1, 0);
    EXPECT_TRUE(GetFullScreenAd().IsShowing()) << "just under the bound";
    // The video counts as completed on the tick the screen goes up, even for a show that is not
    // going to close. Nothing further is posted during the 1001 ticks after that.
    const std::vector<std::string> held = TakeHappened();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.front(), "pause 2");
    EXPECT_EQ(held.back(), "post 2 Ads.onVideoCompleted(coins)");
    // The last 0.05 s reaches the 120 s on tick 1004 (1 + 1 + 1000 + 1 + 1). The facade still gets
    // its closing message, so it is not left waiting for a show that is gone.
    Tick(1, 0.05);
    EXPECT_FALSE(GetFullScreenAd().IsShowing());
    EXPECT_EQ(TakeHappened(), (std::vector<std::string>{"resume 1004", "post 1004 Ads.onImpactClose()"}));
    EXPECT_EQ(log.CountMatching(kLogTypeWarning, "up for 120 s"), 1u);

    // The bound is the shell's: it ends any screen, an interstitial too.
    GetAdBurstHalf().Configure(R"({"interstitialTicks": 100000})");
    AdBurstHalfInit("app", "signature");
    AdBurstHalfShowInterstitial("LevelEnd");
    Tick(1);
    // The clock jumps between two ticks: the screen went up on tick 1005 and the next tick finds
    // the whole bound used up.
    g_Seconds += FullScreenAd::kLongestSeconds;
    Tick(1, 0);
    EXPECT_FALSE(GetFullScreenAd().IsShowing());
    EXPECT_EQ(TakeHappened(), (std::vector<std::string>{"pause 1005", "resume 1006",
                                                        "post 1006 AdBurstManager.didDismissInterstitial(LevelEnd)"}));
}

TEST_F(VideoAdHalfTest, InAReproducibleRunTheBoundIsTwoMinutesOfTicksWhateverTheClockSays)
{
    // A fixed frame time of half a second, and no clock but the host's: the bound is 240 ticks.
    GetFullScreenAd().InstallClock(nullptr);
    // The destructor puts the frame time back even when an ASSERT leaves the test early, so later
    // tests do not run with half-second frames.
    struct FrameTime
    {
        FrameTime() { SetFixedFrameTime(0.5); }
        ~FrameTime() { SetFixedFrameTime(0.0); }
    } frameTime;
    GetVideoAdHalf().Configure(R"({"campaignTicks": 1, "impactTicks": "never"})");
    VideoAdHalfInit("game-id", 0, 0, "Ads", 0);
    Tick(1);
    ASSERT_TRUE(Show());
    Tick(1); // the screen goes up on this tick
    TakeHappened();
    LogCapture log;
    // The screen went up on tick 2, so this ends on tick 241 with 239 * 0.5 = 119.5 s. The next
    // tick, 242, makes it 120 s.
    Tick(239, 0);
    EXPECT_TRUE(GetFullScreenAd().IsShowing()) << "119.5 s of ticks";
    Tick(1, 0);
    EXPECT_FALSE(GetFullScreenAd().IsShowing());
    const std::vector<std::string> happened = TakeHappened();
    ASSERT_FALSE(happened.empty());
    // The closing post is the last entry, so the resume is the one before it.
    EXPECT_EQ("resume 242", happened[happened.size() - 2]);
    EXPECT_EQ(log.CountMatching(kLogTypeWarning, "up for 120 s"), 1u);
}

TEST_F(VideoAdHalfTest, HidingOrStoppingTakesTheShowDownOnTheNextTick)
{
    // The second pass carries on from the first without a reset: the tick count keeps rising, and
    // the show of the first pass has to be gone for the second to be accepted.
    for (const char* how : {"hide", "stop"})
    {
        SCOPED_TRACE(how);
        GetVideoAdHalf().Configure(R"({"campaignTicks": 1, "impactTicks": "never"})");
        VideoAdHalfInit("game-id", 0, 0, "Ads", 0);
        Tick(1);
        EXPECT_FALSE(VideoAdHalfHideImpact()) << "nothing to hide yet";
        ASSERT_TRUE(Show());
        // The first tick puts the screen up and the second finds it still there; their entries are
        // dropped so that only the end of the show is compared.
        Tick(2);
        TakeHappened();
        if (std::string(how) == "hide")
            EXPECT_TRUE(VideoAdHalfHideImpact());
        else
            VideoAdHalfStopAll();
        // Neither call ends the show at once. The resume and the closing belong to the following
        // tick, whose number is worked out before it runs.
        const std::string tick = std::to_string(g_Tick + 1);
        Tick(1);
        EXPECT_EQ(TakeHappened(), (std::vector<std::string>{"resume " + tick, "post " + tick + " Ads.onImpactClose()"}));
    }
}

TEST_F(VideoAdHalfTest, RewardItemsAnswerFromTheScriptAndTheCallsAreKeptInOrder)
{
    // Only "gems" has details in the script. For "coins" they are made from the key, giving
    // "coins;coins.png", and a key that is not among the items answers with an empty string.
    GetVideoAdHalf().Configure(R"({"rewardItems": ["coins", "gems"], "rewardDetails": {"gems": "Gems;gem.png"}})");
    VideoAdHalfInit("game-id", 0, 0, "Ads", 0);
    EXPECT_STREQ(VideoAdHalfGetRewardItemKeys(), "coins;gems");
    EXPECT_TRUE(VideoAdHalfHasMultipleRewardItems());
    EXPECT_STREQ(VideoAdHalfGetDefaultRewardItemKey(), "coins");
    EXPECT_STREQ(VideoAdHalfGetRewardItemDetailsKeys(), "name;picture");
    EXPECT_STREQ(VideoAdHalfGetRewardItemDetailsWithKey("gems"), "Gems;gem.png");
    EXPECT_STREQ(VideoAdHalfGetRewardItemDetailsWithKey("coins"), "coins;coins.png");
    EXPECT_STREQ(VideoAdHalfGetRewardItemDetailsWithKey("stars"), "");
    // A key outside rewardItems is refused, while the call itself is still recorded;
    // setRewardItemKey therefore stands twice in the list below.
    EXPECT_FALSE(VideoAdHalfSetRewardItemKey("stars"));
    EXPECT_TRUE(VideoAdHalfSetRewardItemKey("gems"));
    EXPECT_STREQ(VideoAdHalfGetCurrentRewardItemKey(), "gems");
    EXPECT_TRUE(VideoAdHalfSetDefaultRewardItemAsRewardItem());
    EXPECT_STREQ(VideoAdHalfGetCurrentRewardItemKey(), "coins");
    const std::vector<std::string> expected = {
        "init", "getRewardItemKeys", "hasMultipleRewardItems", "getDefaultRewardItemKey", "getRewardItemDetailsKeys",
        "getRewardItemDetailsWithKey", "getRewardItemDetailsWithKey", "getRewardItemDetailsWithKey", "setRewardItemKey",
        "setRewardItemKey", "getCurrentRewardItemKey", "setDefaultRewardItemAsRewardItem", "getCurrentRewardItemKey"};
    EXPECT_EQ(GetVideoAdHalf().TakeCalls(), expected);
    EXPECT_TRUE(GetVideoAdHalf().TakeCalls().empty());
    // A new entry point changes this count, so adding one means updating the number here.
    EXPECT_EQ(VideoAdEntryPoints().size(), 16u);
}

TEST_F(VideoAdHalfTest, AWrongScriptMemberIsOneErrorAndTheGameIdIsNeverLogged)
{
    const struct
    {
        const char* script;
        const char* culprit;
    } kCases[] = {
        {R"({"rewardItems": ["a;b"]})", "rewardItems"},
        {R"({"rewardItems": []})", "rewardItems"},
        {R"({"rewardDetails": ["x"]})", "rewardDetails"},
        {R"({"impactTicks": "forever"})", "impactTicks"},
        {R"({"campaigns": "maybe"})", "campaigns"},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.script);
        // A fresh capture for each row, so the count of one error cannot include those of earlier
        // rows.
        LogCapture log;
        GetVideoAdHalf().Configure(row.script);
        EXPECT_EQ(log.CountMatching(kLogTypeError, row.culprit), 1u);
        EXPECT_STREQ(VideoAdHalfGetRewardItemKeys(), "coins") << "the default stays";
    }
    // Three ticks take the run past the failed campaign answer, so messages from both the init and
    // the failure are searched. Only the digits are looked for, which also finds an id that was
    // logged in part.
    LogCapture log;
    GetVideoAdHalf().Configure(R"({"campaigns": "fail"})");
    VideoAdHalfInit("secret-game-id-4711", 1, 1, "Ads", 1);
    Tick(3);
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(entry.message.find("4711"), std::string::npos) << entry.message;
}
} // namespace
