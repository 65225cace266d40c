// The engine's Game Center over the local layer, with the recording GameCenterPlatform of the
// binding tests' assembly: what the scripts receive, in which frame, on which thread, and what
// the console says. Each test's frames are ProcessGameCenterCallbacks calls; the recorder stamps
// every call with the frame and marks calls that ran off the main thread.
#include "Tests/ExportGenerated/BindingsTestHost.h"

#include "Platform/GameKit/GameKitLayer.h"
#include "Platform/Shell/DeviceProfile.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Social/GameCenter.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::mutex s_ConsoleMutex;
std::string s_Console;

void RecordConsole(int, const char* format, va_list arguments)
{
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, arguments);
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_Console += text;
}

std::string Describe(MonoObject* exception)
{
    if (!exception)
        return std::string();
    MonoObject* nested = nullptr;
    MonoString* text = mono_object_to_string(exception, &nested);
    return nested ? std::string("an exception that cannot be described") : ScriptingStringToStdString(text);
}

MonoObject* Probe(const char* method, void** arguments = nullptr)
{
    MonoObject* result = nullptr;
    MonoObject* exception = InvokeTestMethod("GameCenterProbes", method, arguments, &result);
    EXPECT_EQ(nullptr, exception) << method << ": " << Describe(exception);
    return exception ? nullptr : result;
}

std::string ProbeString(const char* method)
{
    return ScriptingStringToStdString(reinterpret_cast<MonoString*>(Probe(method)));
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::string FixtureSection()
{
    std::ifstream file(std::string(MIREL_SERVICE_FIXTURES) + "/gamecenter.json");
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    const size_t open = all.find('{', all.find("\"gameKit\""));
    const size_t close = all.rfind('}', all.rfind('}') - 1);
    return all.substr(open, close - open + 1);
}

// The fixture's section with more members.
std::string FixtureWith(const std::string& members)
{
    const std::string section = FixtureSection();
    return section.substr(0, section.rfind('}')) + ", " + members + "}";
}

class GameCenterBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Profile = GetDeviceProfile();
        ResetGameCenter();
        GetGameKitLayer().Reset();
        Probe("Begin");
        {
            std::lock_guard<std::mutex> lock(s_ConsoleMutex);
            s_Console.clear();
        }
        SetConsoleOutputCallback(&RecordConsole);
    }

    void TearDown() override
    {
        SetConsoleOutputCallback(nullptr);
        // Every managed call of the test ran on the main thread.
        EXPECT_EQ(std::string::npos, m_AllCalls.find("off-main-thread")) << m_AllCalls;
        ResetGameCenter();
        GetGameKitLayer().Reset();
        SetDeviceProfileForTests(m_Profile);
    }

    void Configure(const std::string& section, const char* systemVersion = "6.1")
    {
        DeviceProfile profile = m_Profile;
        profile.systemVersion = systemVersion;
        SetDeviceProfileForTests(profile);
        ASSERT_TRUE(GetGameKitLayer().Configure(section, MIREL_SERVICE_FIXTURES));
    }

    // The calls recorded since the last look.
    std::vector<std::string> Calls()
    {
        const std::string calls = ProbeString("Take");
        m_AllCalls += calls + "\n";
        return SplitLines(calls);
    }

    // Runs frames and returns what they delivered.
    std::vector<std::string> Frames(int count)
    {
        std::vector<std::string> calls = Calls();
        for (int i = 0; i < count; ++i)
        {
            int frame = ++m_Frame;
            void* arguments[] = {&frame};
            Probe("SetFrame", arguments);
            ProcessGameCenterCallbacks();
            for (const std::string& call : Calls())
                calls.push_back(call);
        }
        return calls;
    }

    std::string Console()
    {
        std::lock_guard<std::mutex> lock(s_ConsoleMutex);
        return s_Console;
    }

    void ExpectConsoleHas(const std::string& line)
    {
        EXPECT_NE(std::string::npos, Console().find(line)) << "missing: " << line << "\n" << Console();
    }

    void ExpectConsoleLacks(const std::string& line)
    {
        EXPECT_EQ(std::string::npos, Console().find(line)) << "present: " << line << "\n" << Console();
    }

    size_t ConsoleCount(const std::string& line)
    {
        const std::string console = Console();
        size_t count = 0;
        for (size_t at = console.find(line); at != std::string::npos; at = console.find(line, at + line.size()))
            ++count;
        return count;
    }

    // Signs Ada in and runs the frames of her authentication to the end.
    void SignIn()
    {
        GameCenterAuthenticateLocalUser();
        Frames(3);
        ASSERT_TRUE(GameCenterIsAuthenticated());
    }

    void NewBoard(const char* name)
    {
        void* arguments[] = {CreateScriptingString(name)};
        Probe("NewBoard", arguments);
    }

    void LoadBoard(const char* category, int from, int count, int playerScope = 0, int timeScope = 2)
    {
        void* arguments[] = {CreateScriptingString(category), &from, &count, &playerScope, &timeScope};
        Probe("LoadBoard", arguments);
    }

    void LoadBoardWithUsers(const char* category, int timeScope, const char* ids)
    {
        void* arguments[] = {CreateScriptingString(category), &timeScope, CreateScriptingString(ids)};
        Probe("LoadBoardWithUsers", arguments);
    }

    bool BoardLoading()
    {
        MonoObject* result = Probe("BoardLoading");
        return result && *static_cast<MonoBoolean*>(mono_object_unbox(result));
    }

    GameCenterLeaderboard* BoardRecord()
    {
        MonoObject* result = Probe("BoardAddress");
        return result ? reinterpret_cast<GameCenterLeaderboard*>(*static_cast<int64_t*>(mono_object_unbox(result))) : nullptr;
    }

    DeviceProfile m_Profile;
    int m_Frame = 0;
    std::string m_AllCalls;
};
} // namespace

TEST_F(GameCenterBindings, AuthenticationLoadsThePhotoThenAnswersAndASecondAsksNobody)
{
    Configure(FixtureSection());
    GameCenterAuthenticateLocalUser();
    EXPECT_TRUE(Calls().empty()) << "nothing at once";
    // Frame 1 authenticates; the photo asked for then comes in frame 2 with the signal.
    EXPECT_EQ(std::vector<std::string>{"AuthenticateCallbackWrapper(1) @2"}, Frames(3));
    ExpectConsoleHas("User authenticated (>iOS5)\n");
    EXPECT_EQ(1, GetGameKitLayer().GetRequestCount("photo"));
    EXPECT_EQ("True 'Ada' 'G:100' False", ProbeString("Queries"));

    GameCenterAuthenticateLocalUser();
    EXPECT_EQ(std::vector<std::string>{"AuthenticateCallbackWrapper(1) @3"}, Calls()) << "at once";
    EXPECT_EQ(1, GetGameKitLayer().GetRequestCount("authenticate")) << "the layer was not asked again";
    EXPECT_TRUE(Frames(2).empty());
    // The user image is Ada's photo (8 x 4), the same one each time.
    const std::string images = ProbeString("TwoUserImages");
    const std::string ids = images.substr(0, images.find(' '));
    EXPECT_EQ(ids.substr(0, ids.find(',')), ids.substr(ids.find(',') + 1)) << images;
    EXPECT_NE(std::string::npos, images.find(" 8x4")) << images;
}

TEST_F(GameCenterBindings, AuthenticationOutcomesByVersionAndFailure)
{
    struct Case
    {
        const char* what;
        std::string section;
        const char* version;
        std::vector<std::string> calls;
        const char* console;
        int photos;
    } cases[] = {
        {"below 5.0: a blank image, no photo", FixtureSection(), "4.3", {"AuthenticateCallbackWrapper(1) @1"},
         "User authenticated\n", 0},
        {"refused", FixtureWith(R"("failures": {"authenticate": {"code": 2, "message": "The user cancelled"}})"), "6.1",
         {"AuthenticateCallbackWrapper(0) @1"}, "Failed to authenticate local user The user cancelled\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetGameCenter();
        Configure(c.section, c.version);
        m_Frame = 0;
        GameCenterAuthenticateLocalUser();
        EXPECT_EQ(c.calls, Frames(3));
        ExpectConsoleHas(c.console);
        EXPECT_EQ(c.photos, GetGameKitLayer().GetRequestCount("photo"));
    }
    ExpectConsoleLacks("(>iOS5)");
}

TEST_F(GameCenterBindings, APhotoErrorPrintsItsLinesAndGivesABlankImage)
{
    struct Case
    {
        int code;
        bool hint;
    } cases[] = {{3, true}, {2, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        ResetGameCenter();
        {
            std::lock_guard<std::mutex> lock(s_ConsoleMutex);
            s_Console.clear();
        }
        Configure(FixtureWith(R"("failures": {"photo": {"code": )" + std::to_string(c.code) +
                              R"(, "message": "The photo is not there"}})"));
        SignIn();
        ExpectConsoleHas("Failed to download image: The photo is not there\n");
        EXPECT_EQ(c.hint ? 1u : 0u, ConsoleCount("The user probably does not have a profile photo set up\n"));
        const std::string images = ProbeString("TwoUserImages");
        EXPECT_NE(std::string::npos, images.find(" 76x76")) << images;
    }
}

TEST_F(GameCenterBindings, UnavailableGameCenterAnswersFalseEmptyAndZeroAndWarnsOnce)
{
    struct Case
    {
        const char* what;
        std::string section;
        const char* version;
    } cases[] = {
        {"below 4.1", FixtureSection(), "4.0"},
        {"scripted unavailable", FixtureWith(R"("available": false)"), "6.1"},
        {"no gameKit section", "", "6.1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetGameCenter();
        {
            std::lock_guard<std::mutex> lock(s_ConsoleMutex);
            s_Console.clear();
        }
        Configure(c.section, c.version);
        EXPECT_EQ("False '' '' False", ProbeString("Queries"));
        GameCenterAuthenticateLocalUser();
        EXPECT_EQ(std::vector<std::string>{"AuthenticateCallbackWrapper(0) @" + std::to_string(m_Frame)}, Calls());
        GameCenterLoadFriends();
        EXPECT_EQ(std::vector<std::string>{"FriendsCallbackWrapper(0) @" + std::to_string(m_Frame)}, Calls());
        ExpectConsoleHas("Must authenticate first\n");
        GameCenterLoadAchievements();
        GameCenterReportProgress("full_load", 90);
        EXPECT_TRUE(Frames(3).empty());
        EXPECT_EQ(0, GetGameKitLayer().GetRequestCount("authenticate"));
        EXPECT_EQ(1u, ConsoleCount("Warning, GameCenter is not supported on this device\n"));
    }
}

// The record's value in two 32-bit words, the low one first: each word reaches its field.
TEST_F(GameCenterBindings, ScoreValuesReachTheRecordWholeAcrossTheTwoWords)
{
    const long long values[] = {2147483648LL, -1LL, 1LL << 40, -(1LL << 40) - 5, 4294967295LL};
    std::string scores;
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        scores += std::string(i == 0 ? "" : ", ") + R"({"player": "P)" + std::to_string(i) + R"(", "value": )" +
                  std::to_string(values[i]) + R"(, "formatted": "v"})";
    Configure(FixtureWith(R"("leaderboards": [{"category": "words", "scores": [)" + scores + "]}]"));
    SignIn();
    NewBoard("words");
    LoadBoard("words", 1, 10);
    const std::vector<std::string> calls = Frames(1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("words.SetScores([{words 1099511627776 'v' P2 #1}, {words 4294967295 'v' P4 #2}, {words 2147483648 'v' P0 #3}, "
              "{words -1 'v' P1 #4}, {words -1099511627781 'v' P3 #5}]) @4",
              calls[0]);
}

TEST_F(GameCenterBindings, ThreeSignalsQueuedInOneFrameArriveInThreeFramesInOrder)
{
    Configure(FixtureWith(R"("failures": {"reportScore:broken": {"code": 1, "message": "no"}})"));
    SignIn();
    GameCenterReportScore(1000, "best_time");
    GameCenterReportScore(5, "broken");
    GameCenterReportScore(2000, "best_time");
    EXPECT_EQ(0u, Calls().size());
    const std::vector<std::string> expected = {"ScoreCallbackWrapper(1) @4", "ScoreCallbackWrapper(0) @5",
                                               "ScoreCallbackWrapper(1) @6"};
    EXPECT_EQ(expected, Frames(4));
}

TEST_F(GameCenterBindings, ProgressReportsAgainstTheCache)
{
    struct Case
    {
        const char* identifier;
        double percent;
        bool reported;
    } cases[] = {
        {"full_load", 50, false},   // cached at 75
        {"full_load", 75, false},   // not above
        {"first_drive", 100, false}, // completed
        {"full_load", 80, true},
        {"full_load", 80, false},   // the cache holds 80 now
        {"new_one", 10, true},      // not cached: made
    };
    Configure(FixtureSection());
    SignIn();
    GameCenterLoadAchievements();
    Frames(1);
    ExpectConsoleHas("Achievements loaded 3\n");
    int reports = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.identifier) + " " + std::to_string(c.percent));
        GameCenterReportProgress(c.identifier, c.percent);
        const std::vector<std::string> calls = Frames(2);
        ASSERT_EQ(1u, calls.size());
        EXPECT_EQ(std::string("ProgressCallbackWrapper(") + (c.reported ? "1" : "0") + ")", calls[0].substr(0, calls[0].find(" @")));
        reports += c.reported ? 1 : 0;
        EXPECT_EQ(reports, GetGameKitLayer().GetRequestCount("reportAchievement"));
    }
    ExpectConsoleHas("Looking for full_load, cache count is 3\n");
    ExpectConsoleHas("Already reported full_load\n");
    ExpectConsoleHas("Reporting achievement full_load, with 80.000000\n");
    ExpectConsoleHas("Looking for new_one, cache count is 3\n");
}

TEST_F(GameCenterBindings, AReportWithoutACacheFillsItFirstAndAFailedFillEndsWithoutCallback)
{
    Configure(FixtureSection());
    SignIn();
    GameCenterReportProgress("full_load", 90);
    EXPECT_EQ(std::vector<std::string>{"ProgressCallbackWrapper(1) @5"}, Frames(3));
    ExpectConsoleHas("Adding to cache full_load - 75.000000\n");
    ExpectConsoleHas("Reporting achievement full_load, with 90.000000\n");

    ResetGameCenter();
    GetGameKitLayer().Reset();
    Configure(FixtureWith(R"("failures": {"loadAchievements": {"code": 1, "message": "no"}})"));
    m_Frame = 0;
    SignIn();
    GameCenterReportProgress("full_load", 90);
    EXPECT_TRUE(Frames(4).empty());
    ExpectConsoleHas("Failed to populate achievement cache\n");
    EXPECT_EQ(0, GetGameKitLayer().GetRequestCount("reportAchievement"));
}

TEST_F(GameCenterBindings, FriendsWithPhotosOnFiveAndBlankImagesBelow)
{
    Configure(FixtureSection());
    SignIn();
    GameCenterLoadFriends();
    // Frame 4: the friend list; 5: the players, their records at once; 6: both photos, then the end.
    const std::vector<std::string> expected = {
        "ClearFriends(2) @5",
        "SetFriends({Bo G:200 friend 1 null}, 0) @5",
        "SetFriends({Cy G:300 friend 1 null}, 1) @5",
        "SetFriendImage(image 4x4, 0) @6",
        "SetFriendImage(image 2x6, 1) @6",
        "TriggerFriendsCallbackWrapper(1) @6",
    };
    EXPECT_EQ(expected, Frames(4));

    ResetGameCenter();
    GetGameKitLayer().Reset();
    Configure(FixtureSection(), "4.3");
    m_Frame = 0;
    SignIn();
    const int photosBefore = GetGameKitLayer().GetRequestCount("photo");
    GameCenterLoadFriends();
    const std::vector<std::string> old = {
        "ClearFriends(2) @5",
        "SetFriends({Bo G:200 friend 1 image 76x76}, 0) @5",
        "SetFriends({Cy G:300 friend 1 image 76x76}, 1) @5",
        "TriggerFriendsCallbackWrapper(1) @5",
    };
    EXPECT_EQ(old, Frames(4));
    EXPECT_EQ(photosBefore, GetGameKitLayer().GetRequestCount("photo")) << "no photo asked below 5.0";
}

TEST_F(GameCenterBindings, NoFriendsClearsTheListThenQueuesTheEnd)
{
    std::string section = FixtureSection();
    const size_t friends = section.find("\"friends\"");
    section.replace(friends, section.find(']', friends) + 1 - friends, "\"friends\": []");
    Configure(section);
    SignIn();
    GameCenterLoadFriends();
    const std::vector<std::string> expected = {"ClearFriends(0) @4", "TriggerFriendsCallbackWrapper(1) @4"};
    EXPECT_EQ(expected, Frames(3));
}

TEST_F(GameCenterBindings, TwoFriendLoadsInFlightEachEndOnceWithTheirOwnCount)
{
    // Bo's photo takes three frames, Cy's one: a count shared by the loads would reach 2 with the
    // two Cy photos and end a load before any Bo photo is in.
    Configure(FixtureWith(R"("delays": {"photo:G:200": 3})"));
    SignIn();
    GameCenterLoadFriends();
    GameCenterLoadFriends();
    const std::vector<std::string> calls = Frames(8);
    std::vector<std::string> ends, images;
    size_t lastImage = 0, firstEnd = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (calls[i].rfind("TriggerFriendsCallbackWrapper(1)", 0) == 0)
        {
            ends.push_back(calls[i]);
            firstEnd = std::min(firstEnd, i);
        }
        if (calls[i].rfind("SetFriendImage", 0) == 0)
        {
            images.push_back(calls[i]);
            lastImage = i;
        }
    }
    EXPECT_EQ(4u, images.size());
    ASSERT_EQ(2u, ends.size()) << ::testing::PrintToString(calls);
    EXPECT_GT(firstEnd, lastImage) << "a load ended before its photos were in: " << ::testing::PrintToString(calls);
}

TEST_F(GameCenterBindings, UsersAndAchievementDescriptionsWithTheirImages)
{
    Configure(FixtureWith(R"("failures": {"image:secret": {"code": 1, "message": "gone"}})"));
    SignIn();
    void* ids[] = {CreateScriptingString("G:400,G:999,G:200")};
    Probe("LoadUsers", ids);
    GameCenterLoadAchievementDescriptions();
    const std::vector<std::string> expected = {
        // frame 4: the players and the descriptions, each at once
        "ClearUsers(2) @4",
        "SetUser({Di G:400 friend 0 null}, 0) @4",
        "SetUser({Bo G:200 friend 1 null}, 1) @4",
        "ClearAchievementDescriptions(3) @4",
        "SetAchievementDescription({first_drive 'First drive' null 'You drove' 'Drive once' hidden 0 points 10}, 0) @4",
        "SetAchievementDescription({full_load 'Full load' null 'All aboard' 'Carry everyone' hidden 0 points 25}, 1) @4",
        "SetAchievementDescription({secret 'Secret' null 'Found it' '?' hidden 1 points 50}, 2) @4",
        // frame 5: photos and images; the two ends, one a frame
        "SetUserImage(image 76x76, 0) @5",
        "SetUserImage(image 4x4, 1) @5",
        "SetAchievementDescriptionImage(image 16x16, 0) @5",
        "SetAchievementDescriptionImage(image 16x16, 1) @5",
        "TriggerUsersCallbackWrapper(-1000) @5",
        "TriggerAchievementDescriptionCallback() @6",
    };
    EXPECT_EQ(expected, Frames(3));
    ExpectConsoleHas("Failed to load achievement image nr 2\n");

    // Unknown players only: the list fails and still ends.
    void* unknown[] = {CreateScriptingString("G:999")};
    Probe("LoadUsers", unknown);
    EXPECT_EQ(std::vector<std::string>{"TriggerUsersCallbackWrapper(-1000) @7"}, Frames(1));
    ExpectConsoleHas("Error while loading user list\n");
}

TEST_F(GameCenterBindings, AchievementsLoadedIntoRecordsOrAnEmptyArrayOnError)
{
    Configure(FixtureSection());
    SignIn();
    GameCenterLoadAchievements();
    const std::vector<std::string> expected = {
        "AchievementCallbackWrapper([{first_drive 100% completed 1 hidden 0 date 1300000000}, "
        "{full_load 75% completed 0 hidden 0 date 1300000100}, {secret 0% completed 0 hidden 1 date 0}]) @4"};
    EXPECT_EQ(expected, Frames(1));
    ExpectConsoleHas("Nr 1: full_load - 0 - 2011-03-13 07:08:20 +0000\n");

    GetGameKitLayer().Reset();
    Configure(FixtureWith(R"("failures": {"loadAchievements": {"code": 9, "message": "no"}})"));
    SignIn();
    GameCenterLoadAchievements();
    const std::string next = std::to_string(m_Frame + 1);
    EXPECT_EQ(std::vector<std::string>{"AchievementCallbackWrapper([]) @" + next}, Frames(1));
    ExpectConsoleHas("Failed to load achievements Error Domain=GameKit Code=9 \"no\"\n");
}

TEST_F(GameCenterBindings, LocalScoreLoadsAndLeaderboardLoads)
{
    Configure(FixtureWith(R"("leaderboards": [{"category": "empty", "title": "Nobody yet"},
        {"category": "best_time", "title": "Best time", "maxRange": 5, "scores": [
         {"player": "G:200", "value": 900, "formatted": "0:09.00", "date": 1300000200},
         {"player": "G:100", "value": 800, "formatted": "0:08.00", "date": 1300000300}]}])"));
    SignIn();
    GameCenterLoadLocalScore("best_time");
    EXPECT_EQ(std::vector<std::string>{"ScoreLoaderCallbackWrapper([{best_time 900 '0:09.00' G:200 #1}]) @4"}, Frames(1));
    ExpectConsoleHas("Nr 0: G:200 - 0:09.00 - 2011-03-13 07:10:00 +0000\n");

    NewBoard("empty");
    LoadBoard("empty", 1, 10);
    const std::vector<std::string> none = {"empty.SetScores([]) @5", "empty.SetMaxRange(0) @5", "empty.SetTitle('Nobody yet') @5",
                                           "LeaderboardCallbackWrapper(1) @5"};
    EXPECT_EQ(none, Frames(1));
    ExpectConsoleHas("No local player score found\n");

    NewBoard("best");
    LoadBoard("best_time", 1, 10);
    EXPECT_TRUE(BoardLoading());
    const std::vector<std::string> two = {
        "best.SetScores([{best_time 900 '0:09.00' G:200 #1}, {best_time 800 '0:08.00' G:100 #2}]) @6",
        "best.SetLocalScore({best_time 800 '0:08.00' G:100 #2}) @6", "best.SetMaxRange(5) @6", "best.SetTitle('Best time') @6",
        "LeaderboardCallbackWrapper(1) @6"};
    EXPECT_EQ(two, Frames(1));
    EXPECT_FALSE(BoardLoading());
}

TEST_F(GameCenterBindings, ALeaderboardLoadFailureAnswersZero)
{
    Configure(FixtureWith(R"("failures": {"loadScores": {"code": 4, "message": "offline"}})"));
    SignIn();
    NewBoard("best");
    LoadBoard("best_time", 1, 10);
    GameCenterLoadLocalScore("best_time");
    const std::vector<std::string> expected = {"ScoreLoaderCallbackWrapper([]) @4", "LeaderboardCallbackWrapper(0) @4"};
    EXPECT_EQ(expected, Frames(2));
    ExpectConsoleHas("Failed to load scores Error Domain=GameKit Code=4 \"offline\"\n");
}

TEST_F(GameCenterBindings, LoadScoresWithUsersAsksRanksOneToTenOfEveryoneWhateverTheRange)
{
    std::string scores;
    for (int i = 1; i <= 12; ++i)
        scores += std::string(i == 1 ? "" : ", ") + R"({"player": "P)" + std::to_string(i) + R"(", "value": )" +
                  std::to_string(1000 - i) + "}";
    Configure(FixtureWith(R"("leaderboards": [{"category": "many", "scores": [)" + scores + "]}]"));
    SignIn();
    NewBoard("users");
    LoadBoard("many", 3, 2, 1, 0); // a range and scope of its own first
    LoadBoardWithUsers("many", 1, "P12,P1,P10,P11,P2");
    GameCenterLeaderboard* record = BoardRecord();
    ASSERT_TRUE(GameCenterLeaderboard::IsLive(record));
    const GameKitLeaderboardQuery& query = record->GetQuery()->query;
    EXPECT_EQ(1, query.rangeFrom);
    EXPECT_EQ(10, query.rangeCount);
    EXPECT_EQ(0, query.playerScope);
    EXPECT_EQ(1, query.timeScope);
    EXPECT_TRUE(query.forPlayerIDs);
    const std::vector<std::string> calls = Frames(1);
    ASSERT_FALSE(calls.empty());
    // Only the first load's replacement delivers; ranks 11 and 12 are out of 1..10.
    EXPECT_EQ("users.SetScores([{many 999 '999' P1 #1}, {many 998 '998' P2 #2}, {many 990 '990' P10 #10}]) @4", calls[0]);
    EXPECT_EQ(1u, std::count(calls.begin(), calls.end(), std::string("LeaderboardCallbackWrapper(1) @4")));
}

TEST_F(GameCenterBindings, ASecondLoadReleasesTheFirstRecordAndDisposeDropsResults)
{
    Configure(FixtureSection());
    SignIn();
    NewBoard("twice");
    EXPECT_FALSE(BoardLoading()) << "never loaded";
    LoadBoard("best_time", 1, 10);
    EXPECT_EQ(1u, GameCenterLeaderboard::GetLiveCount());
    LoadBoard("best_time", 1, 2);
    EXPECT_EQ(1u, GameCenterLeaderboard::GetLiveCount()) << "the first record was released";
    EXPECT_TRUE(GameCenterLeaderboard::IsLive(BoardRecord()));
    const std::vector<std::string> calls = Frames(1);
    EXPECT_EQ(1u, std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find(".SetScores(") != std::string::npos; }))
        << ::testing::PrintToString(calls);

    LoadBoard("best_time", 1, 10);
    EXPECT_TRUE(BoardLoading());
    Probe("DisposeBoard");
    EXPECT_EQ(nullptr, BoardRecord());
    EXPECT_FALSE(BoardLoading()) << "disposed";
    Probe("DisposeBoard"); // finds no record: only clears the address
    EXPECT_EQ(nullptr, BoardRecord());
    EXPECT_TRUE(Frames(3).empty()) << "a disposed leaderboard takes no results";
}

TEST_F(GameCenterBindings, ALoadingLeaderboardThatOnlyTheEngineHoldsSurvivesACollection)
{
    Configure(FixtureWith(R"("delays": {"loadScores": 2})"));
    SignIn();
    void* arguments[] = {CreateScriptingString("best_time")};
    Probe("LoadUnreferencedBoard", arguments);
    Probe("Collect");
    Frames(1);
    Probe("Collect");
    const std::vector<std::string> calls = Frames(1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(0u, calls[0].rfind("unreferenced.SetScores([{best_time 900", 0)) << calls[0];
    EXPECT_EQ("LeaderboardCallbackWrapper(1) @5", calls.back());
}

TEST_F(GameCenterBindings, UserImagesUnauthenticatedAreNewBlankTexturesEachTime)
{
    Configure(FixtureSection());
    const std::string images = ProbeString("TwoUserImages");
    const std::string ids = images.substr(0, images.find(' '));
    EXPECT_NE(ids.substr(0, ids.find(',')), ids.substr(ids.find(',') + 1)) << images;
    EXPECT_NE(std::string::npos, images.find(" 76x76")) << images;
}

TEST_F(GameCenterBindings, ScreensAndTheResetAndTheBannerFlag)
{
    Configure(FixtureSection());
    SignIn();
    GameCenterShowAchievementsUI();
    GameCenterShowSpecificLeaderboardUI("best_time", 1);
    ExpectConsoleHas("-> Game Center achievements screen shown\n");
    ExpectConsoleHas("-> Game Center leaderboard 'best_time' (time scope 1) screen shown\n");
    GameCenterSetShowDefaultAchievementBanner(true);
    GameCenterResetAllAchievements();
    EXPECT_EQ(std::vector<std::string>{"TriggerResetAchievementCallback(1) @4"}, Frames(1));
    ExpectConsoleHas("-> Game Center achievements screen closed\n");
}
