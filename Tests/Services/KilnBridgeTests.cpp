// The desktop store's local bridge, driven through its entry points as the managed hook drives
// them: answers only from within KilnLink_Update and on its thread, boards that are found or made
// as the script says, pages of ascending times, the overlay over two updates, and texts cut short.
#include "Platform/Services/KilnBridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

extern "C" {
// Exercises the bridge through the same C functions that a caller outside C++ would bind to, with
// callbacks that write one text line per answer into g_Heard. The usual path is to configure a
// script, call KilnLink_Init, register the callbacks with Listen, make requests, and then call
// KilnLink_Update, which delivers the queued answers. Values such as ids, names and achievements
// are returned directly and need no update. The bridge is one shared object, so the fixture resets
// it on both sides of a test.
int KilnLink_Init();
void KilnLink_Update();
void KilnLink_Shutdown();
void KilnLink_FindOrCreateLeaderboard_Specific(const char*, int32_t, int32_t);
void KilnLink_FindLeaderboard(const char*);
void KilnLink_SetLeaderboardScore(const char*, int32_t);
void KilnLink_DownloadLeaderboardEntries(const char*, int32_t, int32_t);
// Gives 0 for a board that has no id, which the tests use to tell found boards from the rest.
uint64_t KilnLink_GetLeaderboardID(const char*);
void KilnLink_ActivateGameOverlayToWebPage(const char*);
const char* KilnLink_User_GetPersonaName();
uint64_t KilnLink_User_GetLocalUserKilnID();
void KilnLink_StoreAchievement(const char*);
int KilnLink_GetAchievement(const char*);
void KilnLink_ClearAchievement(const char*);
const char* KilnLink_Matchmaking_GetLobbyData(uint64_t, const char*);
int32_t KilnLink_Matchmaking_GetLobbyDataCount(uint64_t);
// The setters take untyped pointers, so the compiler cannot check that a callback has the
// signature the bridge will call it with.
void KilnLink_SetFindOrCreateLeaderboardCallbackPtr(void*);
void KilnLink_SetFindLeaderboardCallbackPtr(void*);
void KilnLink_SetSetLeaderboardScoreCallbackPtr(void*);
void KilnLink_SetDownloadLeaderboardEntriesCallbackPtr(void*);
void KilnLink_SetGameOverlayCallbackPtr(void*);
void KilnLink_SetDataReceivedCallbackPtr(void*);
}

namespace
{
std::vector<std::string> g_Heard;
// Set by HeardFind and HeardOverlay only; the other callbacks leave it as it was.
std::thread::id g_HeardOn;

int HeardFind(const char* name, int found)
{
    g_Heard.push_back(std::string("find ") + name + " " + std::to_string(found));
    g_HeardOn = std::this_thread::get_id();
    return 0;
}

// Writes a different prefix from HeardFind, so an answer sent to the wrong one of the two find
// callbacks would show in the text.
int HeardFindOnly(const char* name, int found)
{
    g_Heard.push_back(std::string("findOnly ") + name + " " + std::to_string(found));
    return 0;
}

int HeardScore(const char* name, int stored)
{
    g_Heard.push_back(std::string("score ") + name + " " + std::to_string(stored));
    return 0;
}

int HeardEntries(const char* first, const char* entries)
{
    g_Heard.push_back(std::string("entries ") + first + " [" + entries + "]");
    return 0;
}

int HeardOverlay(int active)
{
    g_Heard.push_back("overlay " + std::to_string(active));
    g_HeardOn = std::this_thread::get_id();
    return 0;
}

// Records the length alone and does not keep the pointer, so nothing here depends on how long the
// packet's bytes live.
void HeardPacket(int32_t length, const uint8_t*)
{
    g_Heard.push_back("packet " + std::to_string(length));
}

class KilnBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Heard.clear();
        GetLocalKilnBridge().Reset();
    }
    void TearDown() override { GetLocalKilnBridge().Reset(); }

    // Each function must match its setter by hand, because the casts to void* hide a wrong pairing
    // until the call.
    static void Listen()
    {
        KilnLink_SetFindOrCreateLeaderboardCallbackPtr(reinterpret_cast<void*>(&HeardFind));
        KilnLink_SetFindLeaderboardCallbackPtr(reinterpret_cast<void*>(&HeardFindOnly));
        KilnLink_SetSetLeaderboardScoreCallbackPtr(reinterpret_cast<void*>(&HeardScore));
        KilnLink_SetDownloadLeaderboardEntriesCallbackPtr(reinterpret_cast<void*>(&HeardEntries));
        KilnLink_SetGameOverlayCallbackPtr(reinterpret_cast<void*>(&HeardOverlay));
        KilnLink_SetDataReceivedCallbackPtr(reinterpret_cast<void*>(&HeardPacket));
    }

    // 25 entries P00..P24 with times 1000 + 10 * i, written in reverse order so the sort shows.
    static std::string TwentyFive(bool known)
    {
        std::string entries;
        for (int i = 24; i >= 0; --i)
            entries += std::string(entries.empty() ? "" : ",") + "{\"name\":\"P" + (i < 10 ? "0" : "") +
                       std::to_string(i) + "\",\"score\":" + std::to_string(1000 + 10 * i) + "}";
        // With known set to true the board has its id from the start; with false it gets one only
        // through a find request.
        return std::string("{\"persona\":\"Ada\",\"id\":76561190000000001,\"leaderboards\":{\"Level02\":{\"known\":") +
               (known ? "true" : "false") + ",\"entries\":[" + entries + "]}}}";
    }

    // The expected entries text of ranks [from, to) of TwentyFive.
    static std::string Ranks(int from, int to)
    {
        // Stops at rank 25 however far the range reaches, so Ranks(20, 31) equals Ranks(20, 25).
        // Ranks(0, 2) gives P00, 1000, P01 and 1010 on four lines.
        std::string text;
        for (int i = from; i < to && i < 25; ++i)
            text += std::string(text.empty() ? "" : "\n") + "P" + (i < 10 ? "0" : "") + std::to_string(i) + "\n" +
                    std::to_string(1000 + 10 * i);
        return text;
    }
};

TEST_F(KilnBridgeTest, AnswersWaitForTheNextUpdateAndArriveOnItsThreadWhoeverRaisedThem)
{
    GetLocalKilnBridge().Configure(TwentyFive(false));
    ASSERT_EQ(1, KilnLink_Init());
    Listen();
    KilnLink_FindOrCreateLeaderboard_Specific("Level02", 1, 3);
    EXPECT_TRUE(g_Heard.empty()) << "nothing is answered inside the request";

    std::thread other([] { GetLocalKilnBridge().PostOverlay(true); });
    // Joined before the checks, so the event is certainly queued and an empty record can only mean
    // that it waits for the update.
    other.join();
    EXPECT_TRUE(g_Heard.empty()) << "an event raised on another thread waits for an update";
    EXPECT_EQ(2u, GetLocalKilnBridge().QueuedCount());

    // Cleared to the id of no thread, so the comparison below cannot pass on a value left from
    // earlier.
    g_HeardOn = std::thread::id();
    KilnLink_Update();
    // The two answers come out in the order they were queued, although different threads queued
    // them.
    EXPECT_EQ((std::vector<std::string>{"find Level02 1", "overlay 1"}), g_Heard);
    EXPECT_EQ(std::this_thread::get_id(), g_HeardOn);
    EXPECT_EQ(0u, GetLocalKilnBridge().QueuedCount());
}

TEST_F(KilnBridgeTest, FindOrCreateFollowsTheScriptAndOnlyAFoundBoardHasAnId)
{
    struct Case
    {
        const char* mode;
        const char* board;
        const char* heard; // empty: no answer at all
        bool hasId;
    } cases[] = {
        {"create", "Level02", "find Level02 1", true}, {"create", "Level09", "find Level09 1", true},
        {"notFound", "Level02", "find Level02 1", true}, {"notFound", "Level09", "find Level09 0", false},
        {"silent", "Level02", "", false},              {"create", "", "find  0", false},
    };
    // The modes differ in how they treat a board the script does not list: "create" makes Level09
    // and "notFound" answers 0 for it. "silent" does not answer even for the listed Level02, and
    // an empty name is refused under "create".
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mode) + " " + c.board);
        g_Heard.clear();
        GetLocalKilnBridge().Configure(std::string("{\"findOrCreate\":\"") + c.mode +
                                       "\",\"leaderboards\":{\"Level02\":{\"entries\":[]}}}");
        KilnLink_Init();
        Listen();
        // Also shows that Configure discards the ids handed out in the case before, since Level02
        // comes up repeatedly.
        EXPECT_EQ(0u, KilnLink_GetLeaderboardID(c.board)) << "unknown before an answer";
        KilnLink_FindOrCreateLeaderboard_Specific(c.board, 1, 3);
        KilnLink_Update();
        // An empty text stands for an empty list here, not for a list holding one empty line.
        EXPECT_EQ(c.heard[0] ? std::vector<std::string>{c.heard} : std::vector<std::string>{}, g_Heard);
        EXPECT_EQ(c.hasId, KilnLink_GetLeaderboardID(c.board) != 0);
    }
}

TEST_F(KilnBridgeTest, PagesAreAscendingTimesAsNameAndScoreLinesAndTheBestTimeStays)
{
    GetLocalKilnBridge().Configure(TwentyFive(true));
    KilnLink_Init();
    Listen();
    EXPECT_NE(0u, KilnLink_GetLeaderboardID("Level02")) << "a known board has its id at once";
    // The range is half open: 0 to 11 asks for the eleven entries P00 to P10.
    KilnLink_DownloadLeaderboardEntries("Level02", 0, 11);
    KilnLink_DownloadLeaderboardEntries("Level02", 20, 31);
    // A range past the last entry, like an unknown board below, still gets an answer with an empty
    // page, so a caller waiting for it is not left hanging.
    KilnLink_DownloadLeaderboardEntries("Level02", 40, 51);
    KilnLink_DownloadLeaderboardEntries("Nowhere", 0, 11);
    KilnLink_Update();
    ASSERT_EQ(4u, g_Heard.size());
    EXPECT_EQ("entries Level02 [" + Ranks(0, 11) + "]", g_Heard[0]);
    EXPECT_EQ("entries Level02 [" + Ranks(20, 25) + "]", g_Heard[1]);
    EXPECT_EQ("entries Level02 []", g_Heard[2]);
    EXPECT_EQ("entries Nowhere []", g_Heard[3]);

    // Ada's 1005 goes second; a worse time later leaves it there; a board without an id stores nothing.
    g_Heard.clear();
    KilnLink_SetLeaderboardScore("Level02", 1005);
    // Answered with 1 although the slower time changes nothing: the flag does not say whether the
    // score improved.
    KilnLink_SetLeaderboardScore("Level02", 5000);
    KilnLink_SetLeaderboardScore("Nowhere", 10);
    // Queued in the same update as the scores, yet its page must already show the 1005 between
    // 1000 and 1010.
    KilnLink_DownloadLeaderboardEntries("Level02", 0, 3);
    KilnLink_Update();
    EXPECT_EQ((std::vector<std::string>{"score Level02 1", "score Level02 1", "score Nowhere 0",
                                        "entries Level02 [P00\n1000\nAda\n1005\nP01\n1010]"}),
              g_Heard);
}

TEST_F(KilnBridgeTest, TheOverlayLogsItsPageAndReportsOpenThenClosedOverTwoUpdates)
{
    KilnLink_Init();
    Listen();
    testing::internal::CaptureStdout();
    KilnLink_ActivateGameOverlayToWebPage("https://profiles.invalid/1/stats");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("https://profiles.invalid/1/stats")) << printed;
    EXPECT_TRUE(g_Heard.empty());
    // Open and closed come in separate updates, so the caller sees the overlay as active for at
    // least one update. The third call checks that nothing follows the close.
    KilnLink_Update();
    EXPECT_EQ((std::vector<std::string>{"overlay 1"}), g_Heard);
    KilnLink_Update();
    EXPECT_EQ((std::vector<std::string>{"overlay 1", "overlay 0"}), g_Heard);
    KilnLink_Update();
    EXPECT_EQ(2u, g_Heard.size());
}

TEST_F(KilnBridgeTest, TheUserAchievementsAndUnusedEntryPointsAnswerFromTheScriptOrEmpty)
{
    GetLocalKilnBridge().Configure(R"({"persona": "Ada", "id": 76561190000000001, "achievements": ["FirstWin"]})");
    KilnLink_Init();
    EXPECT_STREQ("Ada", KilnLink_User_GetPersonaName());
    // The id is odd and larger than 2 to the power 53, so it would not survive a detour through a
    // double.
    EXPECT_EQ(76561190000000001ull, KilnLink_User_GetLocalUserKilnID());
    EXPECT_EQ(1, KilnLink_GetAchievement("FirstWin"));
    EXPECT_EQ(0, KilnLink_GetAchievement("AllGold"));
    // Storing and clearing show in the queries straight away, with no KilnLink_Update in between.
    KilnLink_StoreAchievement("AllGold");
    KilnLink_ClearAchievement("FirstWin");
    EXPECT_EQ(1, KilnLink_GetAchievement("AllGold"));
    EXPECT_EQ(0, KilnLink_GetAchievement("FirstWin"));
    // The answer has to be a real empty string: EXPECT_STREQ does not accept null in its place.
    EXPECT_STREQ("", KilnLink_Matchmaking_GetLobbyData(5, "key"));
    EXPECT_EQ(0, KilnLink_Matchmaking_GetLobbyDataCount(5));
    // Counts the entry points called above: one init, two user queries, four achievement queries,
    // one store, one clear and two lobby queries make 11. Configure is not among them.
    EXPECT_EQ(11u, GetLocalKilnBridge().CallCount());
}

TEST_F(KilnBridgeTest, LongTextsAreCutAndABadScriptLeavesAWorkingEmptyBridge)
{
    const std::string longName(100000, 'n');
    GetLocalKilnBridge().Configure("{\"persona\":\"" + longName + "\"}");
    // The name is read without KilnLink_Init, so the script alone is enough for it.
    EXPECT_EQ(LocalKilnBridge::kMaxTextBytes, std::string(KilnLink_User_GetPersonaName()).size());

    struct Case
    {
        const char* script;
        int init;
    } cases[] = {{"[1, 2]", 1}, {"{\"init\": false}", 0}, {"{\"id\": -4, \"persona\": 7}", 1}, {"", 1}};
    // The long name from above must be gone after each Configure. Members of the wrong kind, such
    // as a negative id or a numeric persona, fall back to 0 and an empty text, while
    // initialisation fails only where the script asks for it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        GetLocalKilnBridge().Configure(c.script);
        EXPECT_EQ(c.init, KilnLink_Init());
        EXPECT_STREQ("", KilnLink_User_GetPersonaName());
        EXPECT_EQ(0u, KilnLink_User_GetLocalUserKilnID());
    }
}

TEST_F(KilnBridgeTest, ShutdownDropsWhatWasQueuedAndTheCallbacks)
{
    GetLocalKilnBridge().Configure(TwentyFive(true));
    KilnLink_Init();
    Listen();
    KilnLink_DownloadLeaderboardEntries("Level02", 0, 11);
    KilnLink_Shutdown();
    // Raised after the shutdown, so emptying the queue at that moment cannot account for its
    // silence; it must not reach the callback registered earlier either.
    GetLocalKilnBridge().PostPacket({1, 2, 3});
    KilnLink_Update();
    EXPECT_TRUE(g_Heard.empty());
}
} // namespace
