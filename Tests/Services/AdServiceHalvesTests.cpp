// The interstitial and analytics services' local halves: a full-screen ad holds the engine for its
// scripted ticks and the tick that resumes it posts the closing answer; the analytics half keeps
// what would leave the device, one JSON line each, with the session key only as its digest.
#include "Platform/Services/AdBurstHalf.h"
#include "Platform/Services/FullScreenAd.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/StatwiseHalf.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace
{
// What happened, in order, with the shell tick it happened in: "pause 1", "resume 4",
// "post 4 AdBurstManager.didDismissInterstitial(LevelEnd)". Within a tick the screen goes up or
// down before the frame posts.
std::vector<std::string> g_Happened;
// The tick number stamped into the records below. It carries on across Tick calls within a test,
// so a later expectation counts on from the tick where the previous step ended.
int g_Tick = 0;

// Stamps the tick in which the frame delivers a post, not the one in which it was asked for. The
// three pointers are joined into a std::string, so none of them may be null.
void RecordPost(const char* object, const char* method, const char* text)
{
    g_Happened.push_back("post " + std::to_string(g_Tick) + " " + object + "." + method + "(" + text + ")");
}

void RecordPause(bool paused)
{
    g_Happened.push_back((paused ? "pause " : "resume ") + std::to_string(g_Tick));
}

// The services are reached through global getters and keep their state between tests, so the
// fixture puts them back both before and after each one.
class AdServiceHalvesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Happened.clear();
        g_Tick = 0;
        GetLocalServiceFrame().Reset();
        GetLocalServiceFrame().InstallPost(&RecordPost);
        // The pause hook goes in before the ad's reset and has to outlive it, since the tests
        // still expect its "pause" and "resume" records afterwards.
        GetFullScreenAd().InstallEnginePause(&RecordPause);
        GetFullScreenAd().Reset();
        GetAdBurstHalf().Reset();
        GetStatwiseHalf().Reset();
    }

    void TearDown() override
    {
        // The hook comes out before the reset because resetting while an ad is up resumes the
        // engine, which would call RecordPause once more.
        GetFullScreenAd().InstallEnginePause(nullptr);
        GetFullScreenAd().Reset();
        GetLocalServiceFrame().InstallPost(nullptr);
        GetLocalServiceFrame().Reset();
        GetAdBurstHalf().Reset();
        GetStatwiseHalf().Reset();
    }

    // Shell ticks, in the shell's order: the full-screen ad, then the frame's posts.
    static void Tick(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Counted up before the services run, so whatever they report carries the number of
            // the tick in progress; the first tick after SetUp is 1.
            ++g_Tick;
            // The ad has to tick before the frame: its closing answer is queued here and delivered
            // by the next call, which puts "resume 4" and "post 4" in the same tick.
            GetFullScreenAd().Tick();
            GetLocalServiceFrame().Tick();
        }
    }

    // Swapping leaves g_Happened empty, so the next expectation in a test sees new events alone.
    // The tick number is left as it is.
    static std::vector<std::string> TakeHappened()
    {
        std::vector<std::string> happened;
        happened.swap(g_Happened);
        return happened;
    }

    // Parses the record file line by line. A file that cannot be opened gives an empty list, while
    // a malformed or blank line makes the parser throw and so fails the test.
    static std::vector<nlohmann::json> RecordLines()
    {
        std::vector<nlohmann::json> lines;
        std::ifstream record(StatwiseHalf::RecordPath());
        for (std::string line; std::getline(record, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }
};

TEST_F(AdServiceHalvesTest, AnInterstitialHoldsTheEngineForItsTicksAndTheResumingTickPostsItsClosing)
{
    struct Case
    {
        std::string script;
        int ticks;
        std::string closing;
    };
    // The last row sets a result but no length and still expects 3 ticks, so each missing member
    // falls back to its own default.
    const Case cases[] = {
        {"", 3, "didDismissInterstitial"},
        {R"({"interstitialTicks": 1})", 1, "didDismissInterstitial"},
        {R"({"interstitialTicks": 5, "interstitialResult": "close"})", 5, "didCloseInterstitial"},
        {R"({"interstitialResult": "click"})", 3, "didClickInterstitial"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        // Configuring must start from the defaults and not from the previous script: the last case
        // expects 3 ticks straight after one that asked for 5.
        GetAdBurstHalf().Configure(c.script);
        AdBurstHalfInit("app-id-1", "app-sig-1");
        // Rewound so that each case can state its expected ticks from zero.
        g_Tick = 0;
        AdBurstHalfShowInterstitial("LevelEnd"); // asked during tick 0's player loop
        EXPECT_TRUE(GetFullScreenAd().IsShowing());
        // One tick more than the hold to resume, and a spare one to show that nothing follows the
        // closing.
        Tick(c.ticks + 2);
        // The screen goes up in tick 1 and holds for the given number of ticks. With 5, ticks 1 to
        // 5 are held and the engine resumes in tick 6.
        const int resumed = c.ticks + 1;
        const std::vector<std::string> expected = {
            "pause 1", "resume " + std::to_string(resumed),
            "post " + std::to_string(resumed) + " AdBurstManager." + c.closing + "(LevelEnd)"};
        EXPECT_EQ(expected, TakeHappened());
        // The count belongs to one showing and is no running total: the second case expects 1
        // after the first one's 3.
        EXPECT_EQ(c.ticks, GetFullScreenAd().PausedTicks());
        EXPECT_FALSE(GetFullScreenAd().IsShowing());
    }
}

TEST_F(AdServiceHalvesTest, ShowsAndCachesFailWithoutCredentialsOrWhileAnotherScreenIsUp)
{
    AdBurstHalfShowInterstitial("LevelEnd");
    AdBurstHalfCacheInterstitial("LevelEnd");
    AdBurstHalfShowMoreApps();
    AdBurstHalfCacheMoreApps();
    AdBurstHalfInit("app-id", ""); // a signature is missing: still not initialised
    EXPECT_FALSE(GetAdBurstHalf().Initialised());
    AdBurstHalfShowInterstitial("LevelEnd");
    Tick(1);
    // Five requests give five answers, in the order asked and all in the next tick. Showing and
    // caching share one failure method, hence the equal lines, and no "pause" appears because no
    // screen went up.
    EXPECT_EQ((std::vector<std::string>{"post 1 AdBurstManager.didFailToLoadInterstitial(LevelEnd)",
                                        "post 1 AdBurstManager.didFailToLoadInterstitial(LevelEnd)",
                                        "post 1 AdBurstManager.didFailToLoadMoreApps()",
                                        "post 1 AdBurstManager.didFailToLoadMoreApps()",
                                        "post 1 AdBurstManager.didFailToLoadInterstitial(LevelEnd)"}),
              TakeHappened());
    EXPECT_EQ(0, AdBurstHalfHasCachedInterstitial("LevelEnd"));

    // One screen at a time: the more-apps screen asked while an interstitial is up fails at once.
    AdBurstHalfInit("app-id", "app-sig");
    AdBurstHalfCacheInterstitial("LevelEnd");
    // The cache is filled at once, although its didCacheInterstitial answer waits for the next
    // tick.
    EXPECT_EQ(1, AdBurstHalfHasCachedInterstitial("LevelEnd"));
    EXPECT_EQ(0, AdBurstHalfHasCachedInterstitial("Elsewhere"));
    AdBurstHalfShowInterstitial("LevelEnd");
    EXPECT_EQ(0, AdBurstHalfHasCachedInterstitial("LevelEnd")) << "a shown interstitial is used up";
    AdBurstHalfShowMoreApps();
    Tick(5);
    // The ticks run from 2 to 6. The interstitial holds 2, 3 and 4 and resumes in 5, so the
    // refused more-apps request neither shortens nor extends it.
    EXPECT_EQ((std::vector<std::string>{"pause 2", "post 2 AdBurstManager.didCacheInterstitial(LevelEnd)",
                                        "post 2 AdBurstManager.didFailToLoadMoreApps()", "resume 5",
                                        "post 5 AdBurstManager.didDismissInterstitial(LevelEnd)"}),
              TakeHappened());

    GetAdBurstHalf().Configure(R"({"moreAppsTicks": 2, "moreAppsResult": "click", "cache": "fail"})");
    AdBurstHalfInit("app-id", "app-sig");
    AdBurstHalfCacheMoreApps();
    AdBurstHalfCacheInterstitial("LevelEnd");
    // Failing caches do not stop the screen from being shown. With 2 ticks it goes up in 7 and
    // resumes in 9, and its result travels as the argument of didFinishMoreApps, whereas an
    // interstitial has a method for each result.
    AdBurstHalfShowMoreApps();
    Tick(3);
    EXPECT_EQ((std::vector<std::string>{"pause 7", "post 7 AdBurstManager.didFailToLoadMoreApps()",
                                        "post 7 AdBurstManager.didFailToLoadInterstitial(LevelEnd)", "resume 9",
                                        "post 9 AdBurstManager.didFinishMoreApps(click)"}),
              TakeHappened());
}

TEST_F(AdServiceHalvesTest, TheEngineIsResumedWhateverAnswersTheClosingAndAResetResumesAHeldEngine)
{
    // No post installed (the manager's scene gone, or no queue): the engine still resumes.
    GetLocalServiceFrame().InstallPost(nullptr);
    AdBurstHalfInit("app-id", "app-sig");
    AdBurstHalfShowInterstitial("LevelEnd");
    {
        LogCapture log;
        // Ticks 1 to 4 take the ad through its default hold. The closing falls due in tick 4 with
        // nowhere to go, so it ends as a warning.
        Tick(4);
        EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "AdBurstManager.didDismissInterstitial was dropped"));
    }
    EXPECT_EQ((std::vector<std::string>{"pause 1", "resume 4"}), TakeHappened());

    AdBurstHalfShowInterstitial("LevelEnd");
    Tick(2);
    // The reset resumes the engine itself, without waiting for a tick: the record says 6, where
    // the ad left alone would have resumed in 8. The ticks after it pass that point and must not
    // resume a second time.
    GetFullScreenAd().Reset();
    Tick(3);
    EXPECT_EQ((std::vector<std::string>{"pause 5", "resume 6"}), TakeHappened()) << "nothing is posted after a reset";
}

TEST_F(AdServiceHalvesTest, OnlyTheFourFixedOrientationsAreForced)
{
    // The order of the rows matters. The service is not reset between them, and a name it does not
    // accept leaves the previous orientation in force: "AutoRotation" still reads LandscapeLeft
    // and "Unknown" still reads LandscapeRight.
    const std::pair<const char*, const char*> cases[] = {
        {"LandscapeLeft", "LandscapeLeft"}, {"AutoRotation", "LandscapeLeft"}, {"Portrait", "Portrait"},
        {"portrait", "Portrait"},           {nullptr, "Portrait"},             {"PortraitUpsideDown", "PortraitUpsideDown"},
        {"LandscapeRight", "LandscapeRight"}, {"Unknown", "LandscapeRight"},
    };
    for (const auto& c : cases)
    {
        AdBurstHalfForceOrientation(c.first);
        EXPECT_EQ(c.second, GetAdBurstHalf().ForcedOrientation()) << (c.first ? c.first : "(null)");
    }
}

TEST_F(AdServiceHalvesTest, AWrongScriptMemberIsOneErrorAndKeepsItsDefault)
{
    LogCapture log;
    // A number out of range, an unknown word and a value of the wrong type. Each is reported, so
    // reading goes on after the first bad member.
    GetAdBurstHalf().Configure(R"({"interstitialTicks": 0, "interstitialResult": "stay", "cache": true})");
    // The total has to be checked before the next Configure call, which adds a fourth error to the
    // same capture.
    EXPECT_EQ(3u, log.Count());
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "'interstitialTicks'"));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "'interstitialResult' is none of dismiss, close, click"));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "'cache'"));
    GetStatwiseHalf().Configure("[1, 2]");
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "statwise service script: the section is not a JSON object"));

    AdBurstHalfInit("app-id", "app-sig");
    AdBurstHalfCacheInterstitial("LevelEnd");
    AdBurstHalfShowInterstitial("LevelEnd");
    Tick(5);
    // The defaults show in the outcome: caching succeeds, the hold lasts 3 ticks from 1 to 4, and
    // the closing is a dismissal.
    EXPECT_EQ((std::vector<std::string>{"pause 1", "post 1 AdBurstManager.didCacheInterstitial(LevelEnd)", "resume 4",
                                        "post 4 AdBurstManager.didDismissInterstitial(LevelEnd)"}),
              TakeHappened());
}

TEST_F(AdServiceHalvesTest, TheAnalyticsRecordHoldsWhatWouldLeaveTheDeviceAndTheKeyOnlyAsItsDigest)
{
    // Must exist before the first record is written, because the record's path lies under this
    // home.
    TemporaryHome home;
    LogCapture log;
    const std::string key = "statwise-key-pad-2c91";
    StatwiseHalfStartSession("");
    StatwiseHalfStartSession(key.c_str());
    StatwiseHalfSetSessionReportsOnCloseEnabled(1);
    StatwiseHalfSetSessionReportsOnPauseEnabled(1);
    StatwiseHalfLogEventWithParameters("LevelStart", R"({"LevelName": "Level02"})", 0);
    StatwiseHalfLogEvent("LevelCreated", 0);
    StatwiseHalfLogEventWithParameters("RecordingOn", "{\"OS\": \"Linux\", \"Model\": \"iPad3,4\"}", 1);
    // The JSON is cut short. The event is still recorded, with an empty parameters object, and the
    // fault is logged.
    StatwiseHalfLogEventWithParameters("Broken", "{\"OS\": ", 0);
    StatwiseHalfEndTimedEvent("RecordingOn", "{}");

    EXPECT_TRUE(GetStatwiseHalf().SessionStarted());
    EXPECT_TRUE(GetStatwiseHalf().SessionReportsOnClose());
    EXPECT_TRUE(GetStatwiseHalf().SessionReportsOnPause());
    // The start without a key leaves no line, so the list opens with a single session. Values are
    // compared after parsing, so the order of members within a line does not matter. Empty
    // parameters are written as object() because bare braces would make a JSON null.
    const std::vector<nlohmann::json> expected = {
        {{"type", "session"}, {"keyDigest", StatwiseHalf::KeyDigest(key)}},
        {{"type", "event"}, {"name", "LevelStart"}, {"parameters", {{"LevelName", "Level02"}}}, {"timed", false}},
        {{"type", "event"}, {"name", "LevelCreated"}, {"parameters", nlohmann::json::object()}, {"timed", false}},
        {{"type", "event"}, {"name", "RecordingOn"}, {"parameters", {{"OS", "Linux"}, {"Model", "iPad3,4"}}}, {"timed", true}},
        {{"type", "event"}, {"name", "Broken"}, {"parameters", nlohmann::json::object()}, {"timed", false}},
        {{"type", "endTimedEvent"}, {"name", "RecordingOn"}, {"parameters", nlohmann::json::object()}},
    };
    // The file is read while the service is still running, so each line must have reached it by
    // the time its call returned.
    EXPECT_EQ(expected, RecordLines());
    EXPECT_EQ(home.Path() + "/Caches/statwise-record.jsonl", StatwiseHalf::RecordPath());

    // FNV-1a of "a" and of nothing, as published for the 64-bit variant.
    EXPECT_EQ("af63dc4c8601ec8c", StatwiseHalf::KeyDigest("a"));
    EXPECT_EQ("cbf29ce484222325", StatwiseHalf::KeyDigest(""));

    EXPECT_EQ(2u, log.Count());
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "a session was started without an API key"));
    EXPECT_EQ(1u, log.CountMatching(kLogTypeError, "the event parameters are not a JSON object"));
    std::ifstream record(StatwiseHalf::RecordPath());
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string::npos, text.find(key));
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find("Linux")) << "no parameter text reaches the log";
}

TEST_F(AdServiceHalvesTest, AnAdSpaceAnswersItsFetchAndADisplayedAdHoldsTheEngineUntilItsDismissal)
{
    StatwiseHalfFetchAdForSpace("menu", 1); // no inventory by default
    StatwiseHalfDisplayAdForSpace("menu", 1);
    Tick(1);
    // Without an ad the display request fails on its own account, and the engine is not paused.
    EXPECT_EQ((std::vector<std::string>{"post 1 StatwiseManager.spaceDidFailToReceiveAd(menu)",
                                        "post 1 StatwiseManager.spaceDidFailToRender(menu)"}),
              TakeHappened());
    EXPECT_EQ(0, StatwiseHalfIsAdAvailableForSpace("menu", 1));

    GetStatwiseHalf().Configure(R"({"ads": "receive", "adTicks": 2})");
    StatwiseHalfFetchAdForSpace("menu", 1);
    EXPECT_EQ(1, StatwiseHalfIsAdAvailableForSpace("menu", 1));
    StatwiseHalfFetchAdForSpace("level", 1);
    // Removing the ad empties the space but does not take back the spaceDidReceiveAd answer
    // already waiting in the frame.
    StatwiseHalfRemoveAdFromSpace("level");
    EXPECT_EQ(0, StatwiseHalfIsAdAvailableForSpace("level", 1));
    StatwiseHalfDisplayAdForSpace("menu", 1);
    EXPECT_EQ(0, StatwiseHalfIsAdAvailableForSpace("menu", 1)) << "a displayed ad is used up";
    StatwiseHalfFetchAndDisplayAdForSpace("level", 1); // a second screen while one is up
    Tick(4);
    // "level" is received twice, once from the plain fetch and once from the combined call, whose
    // fetch succeeds even though its display is refused. The menu ad holds ticks 2 and 3 and
    // resumes in 4.
    EXPECT_EQ((std::vector<std::string>{"pause 2", "post 2 StatwiseManager.spaceDidReceiveAd(menu)",
                                        "post 2 StatwiseManager.spaceDidReceiveAd(level)",
                                        "post 2 StatwiseManager.spaceDidReceiveAd(level)",
                                        "post 2 StatwiseManager.spaceDidFailToRender(level)", "resume 4",
                                        "post 4 StatwiseManager.spaceDidDismiss(menu)"}),
              TakeHappened());
}
} // namespace
