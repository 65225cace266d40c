// The engine's Game Center over the local layer, seen through the engine assembly's
// GameCenterPlatform: what a script's callbacks receive, in which frame, on which thread, and
// what the console says. Each test's frames are ProcessGameCenterCallbacks calls; the probe
// stamps every delivery with the frame and marks deliveries that ran off the main thread.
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
// Guards s_Console: the recorder, the fixture's reader and the places that clear the text all take
// it.
std::mutex s_ConsoleMutex;
std::string s_Console;

// Appends the formatted text and ignores the log type. vsnprintf cuts off what does not fit, so
// one message keeps at most 4095 characters; the lock is taken only for the append.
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
    // mono_object_to_string runs managed code that can itself throw. Such a second exception lands
    // in nested, and the text is then not used.
    MonoObject* nested = nullptr;
    MonoString* text = mono_object_to_string(exception, &nested);
    return nested ? std::string("an exception that cannot be described") : ScriptingStringToStdString(text);
}

// Calls a static method of the managed probe class and records a test failure if it throws. The
// result is null after an exception and also for a method that returns nothing, so callers that
// unbox it test it first. In the arguments, strings go in as objects and numbers as addresses of
// variables.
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

// Blank lines are dropped, so a text with no deliveries gives an empty vector and "a\n\nb\n" gives
// two entries.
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

// Cuts the gameKit object out of the fixture as text, without parsing it. The last brace of the
// file closes the root and the one before it is taken as the section's end, so gameKit must be the
// root's last member. For {"gameKit":{"b":2}} open is 11 and close is 17, which gives the seven
// characters {"b":2}.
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
    // Drops the closing brace, appends the members after a comma and closes the object again:
    // {"b":2} with "c":3 becomes {"b":2, "c":3}. The section must already have a member, or the
    // comma would follow the opening brace.
    const std::string section = FixtureSection();
    return section.substr(0, section.rfind('}')) + ", " + members + "}";
}

// Drives the engine frame by frame. The engine, the layer, the device profile and the console
// callback are shared by the process, so the fixture resets or restores them around each test.
class GameCenterBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before Configure replaces the system version; TearDown puts it back.
        m_Profile = GetDeviceProfile();
        ResetGameCenter();
        GetGameKitLayer().Reset();
        Probe("Begin");
        {
            std::lock_guard<std::mutex> lock(s_ConsoleMutex);
            s_Console.clear();
        }
        // Installed last, so text printed by the resets above stays out of the record that the
        // tests count lines in.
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

    // Sets the system version and the layer's script; call it before the first request. It starts
    // from the saved profile, so repeated calls in one test do not build on one another. A failed
    // assert leaves this helper alone, not the calling test.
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
        // Taking the calls empties the probe's record, so they are also kept in m_AllCalls, where
        // TearDown looks for deliveries off the main thread.
        const std::string calls = ProbeString("Take");
        m_AllCalls += calls + "\n";
        return SplitLines(calls);
    }

    // Runs frames and returns what they delivered.
    std::vector<std::string> Frames(int count)
    {
        // Begins with what arrived before the first frame, so a callback that ran inside the
        // request itself also shows up in the result, with its older stamp.
        std::vector<std::string> calls = Calls();
        for (int i = 0; i < count; ++i)
        {
            // The stamp is set before the callbacks are processed, so a delivery carries the
            // number of the frame that made it. The calls are taken after each frame, which keeps
            // them in order.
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
        // Returns a copy made under the lock, so callers can search it without holding the lock.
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
        // Continues after the end of each match, so overlapping matches are not counted twice.
        for (size_t at = console.find(line); at != std::string::npos; at = console.find(line, at + line.size()))
            ++count;
        return count;
    }

    // A request through the platform's managed API (the probe's methods of that name).
    void Request(const char* method) { Probe(method); }

    void RequestWith(const char* method, const char* text)
    {
        // The managed string is passed as the object itself, unlike the numbers in the helpers
        // below.
        void* arguments[] = {CreateScriptingString(text)};
        Probe(method, arguments);
    }

    void ReportProgress(const char* identifier, double percent)
    {
        // The double goes in by address; the parameter is a local copy that lives until the probe
        // returns.
        void* arguments[] = {CreateScriptingString(identifier), &percent};
        Probe("ReportProgress", arguments);
    }

    void ReportScore(long long value, const char* category)
    {
        void* arguments[] = {&value, CreateScriptingString(category)};
        Probe("ReportScore", arguments);
    }

    // Signs Ada in through the platform and runs the frames of her authentication to the end.
    void SignIn()
    {
        // Authentication takes frame 1 and the photo frame 2, so three frames cover it and its
        // deliveries are thrown away. Starting from m_Frame 0 this leaves the counter at 3, which
        // is why so many tests expect their first answer at @4.
        Request("Authenticate");
        Frames(3);
        ASSERT_TRUE(GameCenterIsAuthenticated());
    }

    // A Leaderboard record loaded through the platform; ids: its comma-separated user filter.
    void LoadBoard(const char* category, int from, int count, int userScope = 0, int timeScope = 2, const char* ids = "")
    {
        // The order must match the parameters of the managed LoadBoard. By default the load has
        // user scope 0 and time scope 2.
        void* arguments[] = {CreateScriptingString(category), &from, &count, &userScope, &timeScope, CreateScriptingString(ids)};
        Probe("LoadBoard", arguments);
    }

    bool ProbeBool(const char* method)
    {
        MonoObject* result = Probe(method);
        // A failed probe gives null and so reads as false. An expectation of false would still
        // hold then, but Probe has already recorded the failure.
        return result && *static_cast<MonoBoolean*>(mono_object_unbox(result));
    }

    GameCenterLeaderboard* ProbeRecord(const char* method)
    {
        // The managed side hands the record's address over as a boxed 64-bit integer. An address
        // says nothing about lifetime, so check IsLive before reading through it.
        MonoObject* result = Probe(method);
        return result ? reinterpret_cast<GameCenterLeaderboard*>(*static_cast<int64_t*>(mono_object_unbox(result))) : nullptr;
    }

    DeviceProfile m_Profile;
    // The number of the last frame run. It keeps counting within a test, so a test that starts
    // over sets it back to 0 to get stamps from 1 again.
    int m_Frame = 0;
    std::string m_AllCalls;
};
} // namespace

TEST_F(GameCenterBindings, AuthenticationLoadsThePhotoThenAnswersAndASecondAsksNobody)
{
    Configure(FixtureSection());
    EXPECT_EQ("False Uninitialized 0 False image 32x32", ProbeString("LocalUser")) << "the placeholder before";
    Request("Authenticate");
    EXPECT_TRUE(Calls().empty()) << "nothing at once";
    // Frame 1 authenticates; the photo asked for then comes in frame 2 with the signal.
    EXPECT_EQ(std::vector<std::string>{"Authenticate(True) @2"}, Frames(3));
    ExpectConsoleHas("User authenticated (>iOS5)\n");
    EXPECT_EQ(1, GetGameKitLayer().GetRequestCount("photo"));
    EXPECT_EQ("True 'Ada' 'G:100' False", ProbeString("Queries"));
    EXPECT_EQ("True Ada G:100 False image 8x4", ProbeString("LocalUser")) << "filled from the engine, photo included";

    Request("Authenticate");
    // No frame has run since Frames(3), so an answer given inside the request carries the old
    // stamp 3. The two empty frames checked below show that it is not delivered a second time.
    EXPECT_EQ(std::vector<std::string>{"Authenticate(True) @3"}, Calls()) << "at once";
    EXPECT_EQ(1, GetGameKitLayer().GetRequestCount("authenticate")) << "the layer was not asked again";
    EXPECT_TRUE(Frames(2).empty());
    // The user image is Ada's photo (8 x 4), the same one each time.
    const std::string images = ProbeString("TwoUserImages");
    // The probe's text has the form "id,id size". Cutting at the space and then at the comma gives
    // the two texture ids; equal ids mean that both requests got the same image.
    const std::string ids = images.substr(0, images.find(' '));
    EXPECT_EQ(ids.substr(0, ids.find(',')), ids.substr(ids.find(',') + 1)) << images;
    EXPECT_NE(std::string::npos, images.find(" 8x4")) << images;
}

TEST_F(GameCenterBindings, AuthenticationOutcomesByVersionAndFailure)
{
    // Both cases end in frame 1, one frame sooner than a full sign-in, because neither waits for a
    // photo.
    struct Case
    {
        const char* what;
        std::string section;
        const char* version;
        std::vector<std::string> calls;
        const char* console;
        int photos;
        const char* localUser;
    } cases[] = {
        {"below 5.0: a blank image, no photo", FixtureSection(), "4.3", {"Authenticate(True) @1"}, "User authenticated\n", 0,
         "True Ada G:100 False image 76x76"},
        {"refused", FixtureWith(R"("failures": {"authenticate": {"code": 2, "message": "The user cancelled"}})"), "6.1",
         {"Authenticate(False) @1"}, "Failed to authenticate local user The user cancelled\n", 0, "False Ada G:100 False image 76x76"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetGameCenter();
        Probe("Begin");
        Configure(c.section, c.version);
        // Begin starts the probe over and this starts the frame counter over, so both cases can
        // expect @1.
        m_Frame = 0;
        Request("Authenticate");
        EXPECT_EQ(c.calls, Frames(3));
        ExpectConsoleHas(c.console);
        EXPECT_EQ(c.photos, GetGameKitLayer().GetRequestCount("photo"));
        EXPECT_EQ(c.localUser, ProbeString("LocalUser"));
    }
    // The console is not cleared between the cases, so this one look covers both runs.
    ExpectConsoleLacks("(>iOS5)");
}

// A failed photo does not fail the sign-in: the user is authenticated and gets the 76 x 76 blank
// image. Code 3 adds the hint about a missing profile photo, code 2 does not.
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
        Probe("Begin");
        {
            std::lock_guard<std::mutex> lock(s_ConsoleMutex);
            // Cleared for each case, since the hint is counted exactly and the first case's line
            // would otherwise still be there in the second.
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

// Three ways to be without Game Center, an old system, a scripted refusal and no configuration,
// must look the same to a script: plain empty answers, immediate failures and a single warning.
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
        Probe("Begin");
        {
            std::lock_guard<std::mutex> lock(s_ConsoleMutex);
            // The warning is counted as exactly one per case, so the previous case's text must go
            // first.
            s_Console.clear();
        }
        Configure(c.section, c.version);
        EXPECT_EQ("False '' '' False", ProbeString("Queries"));
        // Both answered before any frame ran.
        Request("Authenticate");
        // The stamp is 0 in later cases too, although m_Frame runs on: after Begin no frame number
        // is set until Frames is called below.
        EXPECT_EQ(std::vector<std::string>{"Authenticate(False) @0"}, Calls());
        Request("LoadFriends");
        EXPECT_EQ(std::vector<std::string>{"Friends(False) [] @0"}, Calls());
        ExpectConsoleHas("Must authenticate first\n");
        // Straight to the engine, past the platform's own check: nothing happens there either.
        GameCenterLoadAchievements();
        GameCenterReportProgress("full_load", 90);
        EXPECT_TRUE(Frames(3).empty());
        EXPECT_EQ(0, GetGameKitLayer().GetRequestCount("authenticate"));
        // Several calls were made in this case, yet the warning came once. The reset at the top of
        // the loop lets it be printed again in the next case.
        EXPECT_EQ(1u, ConsoleCount("Warning, GameCenter is not supported on this device\n"));
    }
}

// The platform's requests before anyone signed in: the callback runs before the request returns,
// after one line, and nothing reaches the engine.
TEST_F(GameCenterBindings, VerifiedRequestsBeforeAuthenticationAnswerAtOnce)
{
    // The layer is fully available here, so the missing sign-in is the one reason for the answers
    // below.
    Configure(FixtureSection());
    struct Case
    {
        const char* request;
        const char* argument;
        std::string delivered;
    } cases[] = {
        {"LoadAchievementDescriptions", nullptr, "Descriptions([]) @0"},
        {"LoadAchievements", nullptr, "Achievements([]) @0"},
        {"LoadScores", "best_time", "Scores([]) @0"},
        {"LoadUsers", "G:200", "Users([]) @0"},
    };
    // Counts the warnings so far, one for each request. The four cases bring it to 4 and the three
    // reports and loads after them to 7.
    size_t lines = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        if (c.argument)
            RequestWith(c.request, c.argument);
        else
            Request(c.request);
        EXPECT_EQ(std::vector<std::string>{c.delivered}, Calls());
        EXPECT_EQ(++lines, ConsoleCount("the local user must authenticate first"));
    }
    ReportProgress("full_load", 90);
    ReportScore(5, "best_time");
    LoadBoard("best_time", 1, 10);
    const std::vector<std::string> flags = {"Progress(False) @0", "Score(False) @0", "Leaderboard(False) best_time 'unnamed' max 0 [] local {unnamed 0 '' 0 #-1}"};
    std::vector<std::string> got = Calls();
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(flags[0], got[0]);
    EXPECT_EQ(flags[1], got[1]);
    // rfind with position 0 can match at the very start alone, so this tests how the text begins.
    EXPECT_EQ(0u, got[2].rfind("Leaderboard(False)", 0)) << got[2];
    EXPECT_EQ(lines + 3, ConsoleCount("the local user must authenticate first"));
    EXPECT_FALSE(ProbeBool("BoardLoading"));
    EXPECT_TRUE(ProbeString("Take").empty());
    // Request counts are not negative, so a sum of 0 means that none of the four kinds reached the
    // layer.
    EXPECT_EQ(0, GetGameKitLayer().GetRequestCount("loadAchievements") + GetGameKitLayer().GetRequestCount("loadScores") +
                     GetGameKitLayer().GetRequestCount("reportAchievement") + GetGameKitLayer().GetRequestCount("reportScore"));
    EXPECT_TRUE(Frames(2).empty());
}

// The record's value in two 32-bit words, the low one first: each word reaches its field and
// the platform puts the value back together.
TEST_F(GameCenterBindings, ScoreValuesReachTheRecordWholeAcrossTheTwoWords)
{
    // Chosen for the split into words: 2147483648 sets the low word's top bit, which a signed join
    // would turn negative; -1 fills both words; 2^40 has a low word of 0 and a high word of 256;
    // 4294967295 fills the low word alone; the last negative value has something in both.
    const long long values[] = {2147483648LL, -1LL, 1LL << 40, -(1LL << 40) - 5, 4294967295LL};
    std::string scores;
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        scores += std::string(i == 0 ? "" : ", ") + R"({"player": "P)" + std::to_string(i) + R"(", "value": )" +
                  std::to_string(values[i]) + R"(, "formatted": "v"})";
    Configure(FixtureWith(R"("leaderboards": [{"category": "words", "scores": [)" + scores + "]}]"));
    SignIn();
    LoadBoard("words", 1, 10);
    const std::vector<std::string> calls = Frames(1);
    ASSERT_EQ(1u, calls.size());
    // The board comes back sorted from the highest value down, not in the order written: P2, P4,
    // P0, P1, P3. The check covers the beginning of the text because the local score follows the
    // list.
    EXPECT_EQ(0u, calls[0].find("Leaderboard(True) words '' max 5 [{words 1099511627776 'v' P2 #1}, {words 4294967295 'v' P4 #2}, "
                                "{words 2147483648 'v' P0 #3}, {words -1 'v' P1 #4}, {words -1099511627781 'v' P3 #5}]"))
        << calls[0];
}

// A score reported through the platform reaches the layer whole.
TEST_F(GameCenterBindings, AReportedScoreOfTwoToTheFortyReachesTheLayerWhole)
{
    Configure(FixtureSection());
    SignIn();
    ReportScore(1LL << 40, "best_time");
    EXPECT_EQ(std::vector<std::string>{"Score(True) @4"}, Frames(1));
    // Asks for one entry from rank 1. The new score of 1099511627776 leads the board, so it is
    // both the list's first entry and the local user's score.
    LoadBoard("best_time", 1, 1);
    const std::vector<std::string> calls = Frames(1);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::string::npos, calls[0].find("[{best_time 1099511627776 ")) << calls[0];
    EXPECT_NE(std::string::npos, calls[0].find("local {best_time 1099511627776 ")) << calls[0];
}

// The engine hands out one of these signals per frame. The refused score keeps its place between
// the two accepted ones, so a failure neither overtakes nor holds up its neighbours.
TEST_F(GameCenterBindings, ThreeSignalsQueuedInOneFrameArriveInThreeFramesInOrder)
{
    Configure(FixtureWith(R"("failures": {"reportScore:broken": {"code": 1, "message": "no"}})"));
    SignIn();
    ReportScore(1000, "best_time");
    ReportScore(5, "broken");
    ReportScore(2000, "best_time");
    // Reporting queues the work; no callback runs inside the call itself.
    EXPECT_EQ(0u, Calls().size());
    const std::vector<std::string> expected = {"Score(True) @4", "Score(False) @5", "Score(True) @6"};
    // The fourth frame has nothing left to deliver, which shows that no signal comes twice.
    EXPECT_EQ(expected, Frames(4));
}

// The cases build on one another: a report goes out only if its percentage is above the cached
// one, and it then becomes the cached value. That is why 80 succeeds once and fails the second
// time.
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
    Request("LoadAchievements");
    // Fills the cache with the three achievements of the fixture, which the lines about the cache
    // count refer to.
    Frames(1);
    ExpectConsoleHas("Achievements loaded 3\n");
    int reports = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.identifier) + " " + std::to_string(c.percent));
        ReportProgress(c.identifier, c.percent);
        const std::vector<std::string> calls = Frames(2);
        ASSERT_EQ(1u, calls.size());
        // The frame stamp is cut off, as it grows with every case.
        EXPECT_EQ(std::string("Progress(") + (c.reported ? "True" : "False") + ")", calls[0].substr(0, calls[0].find(" @")));
        reports += c.reported ? 1 : 0;
        // The running total rises for accepted reports alone, to 2 by the end: full_load at 80 and
        // new_one at 10. A refused report is answered without asking the layer.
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
    ReportProgress("full_load", 90);
    // One frame later than a report against a filled cache: frame 4 loads the achievements, and
    // the report, 90 against the loaded 75, ends in frame 5.
    EXPECT_EQ(std::vector<std::string>{"Progress(True) @5"}, Frames(3));
    ExpectConsoleHas("Adding to cache full_load - 75.000000\n");
    ExpectConsoleHas("Reporting achievement full_load, with 90.000000\n");

    // Starts over as in SetUp, so the second half begins without a cache and without a signed-in
    // user, and its frames are numbered from 1 again.
    ResetGameCenter();
    GetGameKitLayer().Reset();
    Probe("Begin");
    Configure(FixtureWith(R"("failures": {"loadAchievements": {"code": 1, "message": "no"}})"));
    m_Frame = 0;
    SignIn();
    ReportProgress("full_load", 90);
    // When the cache cannot be filled, the report is dropped and its callback does not run, not
    // even with False. A script sees nothing of it but the console line.
    EXPECT_TRUE(Frames(4).empty());
    ExpectConsoleHas("Failed to populate achievement cache\n");
    EXPECT_EQ(0, GetGameKitLayer().GetRequestCount("reportAchievement"));
}

TEST_F(GameCenterBindings, FriendsWithPhotosOnFiveAndBlankImagesBelow)
{
    Configure(FixtureSection());
    SignIn();
    Request("LoadFriends");
    // Frame 4: the friend list; 5: the players; 6: both photos, then the end, with the local
    // user's friends filled.
    EXPECT_EQ(std::vector<std::string>{"Friends(True) [{Bo G:200 friend image 4x4}, {Cy G:300 friend image 2x6}] @6"}, Frames(4));

    ResetGameCenter();
    GetGameKitLayer().Reset();
    Probe("Begin");
    Configure(FixtureSection(), "4.3");
    m_Frame = 0;
    SignIn();
    // Taken after the sign-in, so the comparison below sees the photos asked for by the friend
    // load alone.
    const int photosBefore = GetGameKitLayer().GetRequestCount("photo");
    Request("LoadFriends");
    // Without the photo step the load ends in frame 5, one frame sooner than on 6.1, and both
    // friends have the 76 x 76 blank image.
    EXPECT_EQ(std::vector<std::string>{"Friends(True) [{Bo G:200 friend image 76x76}, {Cy G:300 friend image 76x76}] @5"}, Frames(4));
    EXPECT_EQ(photosBefore, GetGameKitLayer().GetRequestCount("photo")) << "no photo asked below 5.0";
}

TEST_F(GameCenterBindings, NoFriendsClearsTheListThenQueuesTheEnd)
{
    std::string section = FixtureSection();
    // Edits the fixture as text: everything from the key to the first closing bracket gives way to
    // an empty list. This relies on the friends array holding no nested array.
    const size_t friends = section.find("\"friends\"");
    section.replace(friends, section.find(']', friends) + 1 - friends, "\"friends\": []");
    Configure(section);
    SignIn();
    Request("LoadFriends");
    // With no friends there are no players or photos to ask for, so the end comes in frame 4, not
    // 6.
    EXPECT_EQ(std::vector<std::string>{"Friends(True) [] @4"}, Frames(3));
}

TEST_F(GameCenterBindings, TwoFriendLoadsInFlightEachEndOnceWithTheirOwnCount)
{
    // Bo's photo takes three frames, Cy's one: a count shared by the loads would reach 2 with the
    // two Cy photos and end a load before any Bo photo is in (Bo then still without an image).
    Configure(FixtureWith(R"("delays": {"photo:G:200": 3})"));
    // The delay names Bo's photo alone, so Ada's still arrives within the three frames of the
    // sign-in.
    SignIn();
    Request("LoadFriends");
    Request("LoadFriends");
    const std::vector<std::string> calls = Frames(9);
    // Both loads end in frame 8; their two signals take one frame each.
    const std::string whole = "Friends(True) [{Bo G:200 friend image 4x4}, {Cy G:300 friend image 2x6}]";
    // The players arrive in frame 5 and Bo's photo three frames later, in frame 8. The second end
    // waits for frame 9 because one signal is delivered per frame.
    EXPECT_EQ((std::vector<std::string>{whole + " @8", whole + " @9"}), calls);
}

TEST_F(GameCenterBindings, UsersAndAchievementDescriptionsWithTheirImages)
{
    Configure(FixtureWith(R"("failures": {"image:secret": {"code": 1, "message": "gone"}})"));
    SignIn();
    // G:999 is not known to the layer. It is left out of the answer without failing the load, and
    // the other two keep the order in which they were asked for.
    RequestWith("LoadUsers", "G:400,G:999,G:200");
    Request("LoadAchievementDescriptions");
    // Frame 4: the players and the descriptions; 5: photos and images, the users' end; 6: the
    // descriptions' end (one signal a frame).
    const std::string users = "Users([{Di G:400 stranger image 76x76}, {Bo G:200 friend image 4x4}])";
    const std::vector<std::string> expected = {
        users + " @5",
        "Descriptions([{first_drive 'First drive' image 16x16 'You drove' 'Drive once' points 10}, "
        "{full_load 'Full load' image 16x16 'All aboard' 'Carry everyone' points 25}, "
        "{secret 'Secret' null 'Found it' '?' hidden points 50}]) @6",
    };
    EXPECT_EQ(expected, Frames(3));
    // The number in the message counts from zero, so 2 is the third description, "secret", whose
    // image is null in the delivery above.
    ExpectConsoleHas("Failed to load achievement image nr 2\n");

    // Unknown players only: the list fails and still ends, handing over the cache as it stands.
    RequestWith("LoadUsers", "G:999");
    // The answer still holds Di and Bo from the earlier load, so the callback must not be read as
    // proof that the ids just asked for were found.
    EXPECT_EQ(std::vector<std::string>{users + " @7"}, Frames(1));
    ExpectConsoleHas("Error while loading user list\n");
}

TEST_F(GameCenterBindings, AchievementsLoadedIntoRecordsOrAnEmptyArrayOnError)
{
    Configure(FixtureSection());
    SignIn();
    Request("LoadAchievements");
    // An achievement with no report date, here "secret", comes out as the start of 1970.
    const std::vector<std::string> expected = {
        "Achievements([{first_drive 100% completed shown 2011-03-13 07:06:40}, {full_load 75% open shown 2011-03-13 07:08:20}, "
        "{secret 0% open hidden 1970-01-01 00:00:00}]) @4"};
    EXPECT_EQ(expected, Frames(1));
    ExpectConsoleHas("Nr 1: full_load - 0 - 2011-03-13 07:08:20 +0000\n");
    ExpectConsoleLacks("no achievements returned");

    // Only the layer is reset here. The engine and the frame counter carry on, so the expected
    // stamp is worked out from m_Frame: 4 so far, 3 more in SignIn, hence @8.
    GetGameKitLayer().Reset();
    Configure(FixtureWith(R"("failures": {"loadAchievements": {"code": 9, "message": "no"}})"));
    SignIn();
    Request("LoadAchievements");
    const std::string next = std::to_string(m_Frame + 1);
    // A failed load still calls back, with an empty array, so a script cannot tell it from a list
    // without entries except by the console.
    EXPECT_EQ(std::vector<std::string>{"Achievements([]) @" + next}, Frames(1));
    ExpectConsoleHas("Failed to load achievements Error Domain=GameKit Code=9 \"no\"\n");
    ExpectConsoleHas("no achievements returned");
}

TEST_F(GameCenterBindings, AnEmptyDescriptionListIsLoggedAndDelivered)
{
    std::string section = FixtureSection();
    // The same text edit as for the friends: the descriptions array is replaced up to its first
    // closing bracket, so it must not contain another array.
    const size_t descriptions = section.find("\"descriptions\"");
    section.replace(descriptions, section.find(']', descriptions) + 1 - descriptions, "\"descriptions\": []");
    Configure(section);
    SignIn();
    Request("LoadAchievementDescriptions");
    // No images are left to wait for, so the empty list arrives in the first frame after the
    // request.
    EXPECT_EQ(std::vector<std::string>{"Descriptions([]) @4"}, Frames(2));
    ExpectConsoleHas("no achievement descriptions returned");
}

TEST_F(GameCenterBindings, LocalScoreLoadsAndLeaderboardLoads)
{
    // Two boards: "empty" has no scores, so no local score can be found, and "best_time" holds one
    // score of Bo's and one of Ada's, the local user.
    Configure(FixtureWith(R"("leaderboards": [{"category": "empty", "title": "Nobody yet"},
        {"category": "best_time", "title": "Best time", "maxRange": 5, "scores": [
         {"player": "G:200", "value": 900, "formatted": "0:09.00", "date": 1300000200},
         {"player": "G:100", "value": 800, "formatted": "0:08.00", "date": 1300000300}]}])"));
    SignIn();
    RequestWith("LoadScores", "best_time");
    // The board holds two scores, but this request hands over the one at rank 1 alone, and that is
    // not the local user's.
    EXPECT_EQ(std::vector<std::string>{"Scores([{best_time 900 '0:09.00' G:200 #1}]) @4"}, Frames(1));
    ExpectConsoleHas("Nr 0: G:200 - 0:09.00 - 2011-03-13 07:10:00 +0000\n");

    LoadBoard("empty", 1, 10);
    // No local score came: the record keeps its own (value 0, rank -1).
    EXPECT_EQ(std::vector<std::string>{"Leaderboard(True) empty 'Nobody yet' max 0 [] local {unnamed 0 '' 0 #-1} @5"}, Frames(1));
    ExpectConsoleHas("No local player score found\n");

    LoadBoard("best_time", 1, 10);
    // The board counts as loading from the request until the frame that delivers its result.
    EXPECT_TRUE(ProbeBool("BoardLoading"));
    // The maximum of 5 comes from the scripted maxRange, not from the two scores present; boards
    // scripted without it report their number of scores. The local score is Ada's, at rank 2.
    const std::vector<std::string> two = {
        "Leaderboard(True) best_time 'Best time' max 5 [{best_time 900 '0:09.00' G:200 #1}, {best_time 800 '0:08.00' G:100 #2}] "
        "local {best_time 800 '0:08.00' G:100 #2} @6"};
    EXPECT_EQ(two, Frames(1));
    EXPECT_FALSE(ProbeBool("BoardLoading"));
}

TEST_F(GameCenterBindings, ALeaderboardLoadFailureAnswersZero)
{
    Configure(FixtureWith(R"("failures": {"loadScores": {"code": 4, "message": "offline"}})"));
    SignIn();
    LoadBoard("best_time", 1, 10);
    RequestWith("LoadScores", "best_time");
    // Both failures arrive in frame 4, the scores first although the board was asked for before
    // them. The board keeps its initial values: no title, maximum 0 and a local score of rank -1.
    const std::vector<std::string> expected = {"Scores([]) @4", "Leaderboard(False) best_time 'unnamed' max 0 [] local {unnamed 0 '' 0 #-1} @4"};
    EXPECT_EQ(expected, Frames(2));
    ExpectConsoleHas("Failed to load scores Error Domain=GameKit Code=4 \"offline\"\n");
}

// A leaderboard with a user filter takes the with-users call: ranks 1 to 10 of everyone, whatever
// its own range and user scope.
TEST_F(GameCenterBindings, ALeaderboardWithUsersTakesTheWithUsersCallAndIgnoresRangeAndScope)
{
    // Twelve scores of 1000 - i, so that player Pi stands at rank i: P1 has 999 and P12 has 988.
    std::string scores;
    for (int i = 1; i <= 12; ++i)
        scores += std::string(i == 1 ? "" : ", ") + R"({"player": "P)" + std::to_string(i) + R"(", "value": )" +
                  std::to_string(1000 - i) + "}";
    Configure(FixtureWith(R"("leaderboards": [{"category": "many", "scores": [)" + scores + "]}]"));
    SignIn();
    // Range 3 with 2 entries and user scope 1 are there to be ignored. The filter is out of rank
    // order, to show that the result follows the ranks.
    LoadBoard("many", 3, 2, 1, 1, "P12,P1,P10,P11,P2");
    GameCenterLeaderboard* record = ProbeRecord("LiveBoardAddress");
    // Checked before the record is read: the pointer came through managed code as a plain number.
    ASSERT_TRUE(GameCenterLeaderboard::IsLive(record));
    const GameKitLeaderboardQuery& query = record->GetQuery()->query;
    // From rank 1, ten entries, player scope 0: none of these is what the board asked for. The
    // time scope of 1 is the one setting passed on unchanged.
    EXPECT_EQ(1, query.rangeFrom);
    EXPECT_EQ(10, query.rangeCount);
    EXPECT_EQ(0, query.playerScope);
    EXPECT_EQ(1, query.timeScope);
    EXPECT_TRUE(query.forPlayerIDs);
    const std::vector<std::string> calls = Frames(1);
    ASSERT_EQ(1u, calls.size());
    // Ranks 11 and 12 are out of 1..10.
    EXPECT_EQ(0u, calls[0].find("Leaderboard(True) many '' max 12 [{many 999 '999' P1 #1}, {many 998 '998' P2 #2}, "
                                "{many 990 '990' P10 #10}]"))
        << calls[0];
}

// A leaderboard record that is no Leaderboard cannot be loaded; GetLoading, with a load in the
// platform's list, cannot look for it either.
TEST_F(GameCenterBindings, ALeaderboardOfAnotherTypeRaisesAnInvalidCast)
{
    Configure(FixtureSection());
    SignIn();
    // Puts a load into the platform's list first, so that GetLoading has an entry to compare with
    // and gets as far as the cast.
    LoadBoard("best_time", 1, 2);
    // The first name comes from the load and the second from GetLoading.
    EXPECT_EQ("InvalidCastException InvalidCastException", ProbeString("LoadForeignBoards"));
    // The two are the board loaded above and the subclass instance, which is accepted; both also
    // end in the frames below.
    EXPECT_EQ(2u, GameCenterLeaderboard::GetLiveCount()) << "the Leaderboard subclass loads; the other type reached nothing";
    EXPECT_EQ(2u, Frames(2).size());
}

// The platform keeps a leaderboard load only while it runs: a thousand loads one after the
// other, and a thousand in flight at once that then finish, leave nothing behind.
TEST_F(GameCenterBindings, FinishedLoadsLeaveThePlatformAndTheEngine)
{
    Configure(FixtureSection());
    SignIn();
    for (int i = 0; i < 1000; ++i)
    {
        // One load, one frame, one end: the platform's list must be empty again before the next
        // round, so a leak is reported at the load that caused it.
        LoadBoard("best_time", 1, 2);
        ASSERT_EQ(1u, Frames(1).size());
        MonoObject* live = Probe("LiveLeaderboards");
        ASSERT_TRUE(live);
        ASSERT_EQ(0, *static_cast<int*>(mono_object_unbox(live))) << "after load " << i;
    }
    EXPECT_EQ(0u, GameCenterLeaderboard::GetLiveCount());
    // No frame runs in this loop, so all the loads stay in flight together and both sides must
    // count 1000.
    for (int i = 0; i < 1000; ++i)
        LoadBoard("best_time", 1, 2);
    EXPECT_EQ(1000, *static_cast<int*>(mono_object_unbox(Probe("LiveLeaderboards"))));
    EXPECT_EQ(1000u, GameCenterLeaderboard::GetLiveCount());
    // A thousand frames for a thousand ends and one to spare.
    Frames(1001); // one end a frame
    // One more load makes the counts meaningful: a finished load left behind would raise them
    // above 1.
    LoadBoard("best_time", 1, 2);
    EXPECT_EQ(1, *static_cast<int*>(mono_object_unbox(Probe("LiveLeaderboards")))) << "only the load in flight";
    EXPECT_EQ(1u, GameCenterLeaderboard::GetLiveCount());
}

TEST_F(GameCenterBindings, ASecondLoadReleasesTheFirstRecordAndDisposeDropsResults)
{
    Configure(FixtureSection());
    SignIn();
    Probe("ListenToLeaderboards");
    Probe("NewRawBoard");
    EXPECT_FALSE(ProbeBool("RawBoardLoading")) << "never loaded";
    // Loads the raw board with the given count, from rank 1. The address of from is filled in
    // after its declaration and stays valid until the probe returns.
    auto load = [this](int count) {
        void* arguments[] = {CreateScriptingString("best_time"), nullptr, &count};
        int from = 1;
        arguments[1] = &from;
        Probe("LoadRawBoard", arguments);
    };
    load(10);
    EXPECT_EQ(1u, GameCenterLeaderboard::GetLiveCount());
    // Starts while the first load is still in flight. The live count stays at 1, so the old record
    // goes when the new one is made, and its results are not delivered.
    load(2);
    EXPECT_EQ(1u, GameCenterLeaderboard::GetLiveCount()) << "the first record was released";
    EXPECT_TRUE(GameCenterLeaderboard::IsLive(ProbeRecord("RawBoardAddress")));
    const std::vector<std::string> calls = Frames(3);
    ASSERT_EQ(1u, calls.size()) << "only the second load ends: " << ::testing::PrintToString(calls);
    EXPECT_EQ(0u, calls[0].find("Leaderboard(True) unnamed 'Best time' max 5 [{best_time 900 '0:09.00' G:200 #1}, "
                                "{best_time 800 '0:08.00' G:100 #2}]"))
        << calls[0];

    // A new load, so that the dispose below happens with a request still under way.
    load(10);
    EXPECT_TRUE(ProbeBool("RawBoardLoading"));
    Probe("DisposeRawBoard");
    // Dispose clears the address, and a board without an address reports that it is not loading.
    EXPECT_EQ(nullptr, ProbeRecord("RawBoardAddress"));
    EXPECT_FALSE(ProbeBool("RawBoardLoading")) << "disposed";
    Probe("DisposeRawBoard"); // finds no record: only clears the address
    EXPECT_EQ(nullptr, ProbeRecord("RawBoardAddress"));
    EXPECT_TRUE(Frames(3).empty()) << "a disposed leaderboard takes no results";
}

TEST_F(GameCenterBindings, ALoadingLeaderboardThatOnlyTheEngineHoldsSurvivesACollection)
{
    // The delay of two frames keeps the load running across the first one, so the second
    // collection happens while the result is still to come.
    Configure(FixtureWith(R"("delays": {"loadScores": 2})"));
    SignIn();
    void* arguments[] = {CreateScriptingString("best_time")};
    Probe("LoadUnreferencedBoard", arguments);
    // No script holds the board at this point. If the engine did not keep it alive, the collection
    // could take it and the delivery in frame 5 would be lost.
    Probe("Collect");
    Frames(1);
    Probe("Collect");
    const std::vector<std::string> calls = Frames(1);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0u, calls[0].find("Leaderboard(True) unnamed 'Best time' max 5 [{best_time 900 '0:09.00' G:200 #1}")) << calls[0];
    EXPECT_NE(std::string::npos, calls[0].find(" @5")) << calls[0];
    // Collected once delivered: its finalizer's release reaches the engine in the next frame.
    Probe("Collect");
    Frames(1);
    EXPECT_EQ(0u, GameCenterLeaderboard::GetLiveCount());
}

TEST_F(GameCenterBindings, UserImagesUnauthenticatedAreNewBlankTexturesEachTime)
{
    Configure(FixtureSection());
    // The counterpart to the signed-in case: two requests give two different texture ids, both for
    // a blank 76 x 76 image, so nothing is cached before the sign-in.
    const std::string images = ProbeString("TwoUserImages");
    const std::string ids = images.substr(0, images.find(' '));
    EXPECT_NE(ids.substr(0, ids.find(',')), ids.substr(ids.find(',') + 1)) << images;
    EXPECT_NE(std::string::npos, images.find(" 76x76")) << images;
}

TEST_F(GameCenterBindings, ScreensAndTheResetAndTheBannerFlag)
{
    Configure(FixtureSection());
    SignIn();
    // Both screens are asked for without a frame between them. The line for the closed
    // achievements screen is looked for at the end of the test.
    GameCenterShowAchievementsUI();
    GameCenterShowSpecificLeaderboardUI("best_time", 1);
    ExpectConsoleHas("-> Game Center achievements screen shown\n");
    ExpectConsoleHas("-> Game Center leaderboard 'best_time' (time scope 1) screen shown\n");
    GameCenterSetShowDefaultAchievementBanner(true);
    // Goes through the platform like the other requests: the answer is a queued signal that
    // arrives in the next frame, the fourth.
    Request("ResetAllAchievements");
    EXPECT_EQ(std::vector<std::string>{"Reset(True) @4"}, Frames(1));
    ExpectConsoleHas("-> Game Center achievements screen closed\n");
}
