// The Game Center plug-in's local half: each request is answered by the local Game Center after
// its scripted delay with one message to "GameCenterManager", lists as the JSON the managed
// records read; player IDs and aliases stay text inside that JSON and never name a file.
#include "Platform/GameKit/GameCenterPluginHalf.h"
#include "Platform/GameKit/GameKitLayer.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One message as the frame service handed it over, together with the value of g_Frame at that
// moment, so a test can check when an answer came as well as what it said.
struct Posted
{
    std::string object, method, text;
    int frame;
};

// RecordPost is a free function with no argument for a context, so it can only leave its messages
// in globals. SetUp empties them, since they outlive each fixture object.
std::vector<Posted> g_Posted;
int g_Frame = 0;

// Copies the three texts into strings, so a record does not depend on how long the caller's
// pointers stay valid. None of them may be null, because a std::string cannot be built from a null
// pointer.
void RecordPost(const char* object, const char* method, const char* text)
{
    g_Posted.push_back({object, method, text, g_Frame});
}

// Gives the fixture file's "gameKit" member as JSON text, which a test passes straight to
// Configure or parses again to change single members. A file that cannot be opened leaves the text
// empty, and the parse then throws, which ends the test as failed.
std::string Fixture()
{
    std::ifstream file(std::string(MIREL_SERVICE_FIXTURES) + "/gamecenter.json");
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(text.str())["gameKit"].dump();
}

// Drives a half and its layer by hand: a test makes a request on the half, Next() runs frames
// until the answer is posted, and the test checks that one message. Nothing moves between calls to
// Frame().
class GameCenterPluginHalfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Posted.clear();
        g_Frame = 0;
        GetLocalServiceFrame().Reset();
        GetLocalServiceFrame().InstallPost(&RecordPost);
    }

    // The frame service is shared by the process, so RecordPost is taken out again here; left
    // installed, it would keep collecting messages from tests that do not use this fixture.
    void TearDown() override
    {
        layer.Reset();
        GetLocalServiceFrame().InstallPost(nullptr);
        GetLocalServiceFrame().Reset();
    }

    void Configure(const std::string& section)
    {
        // ASSERT_TRUE leaves only this helper when it fails, not the test that called it, so the
        // test still runs on to its own checks.
        ASSERT_TRUE(layer.Configure(section, MIREL_SERVICE_FIXTURES));
    }

    // One shell frame: the layer answers what fell due, then the frame posts.
    void Frame()
    {
        // The count goes up before the ticks, so a message posted in the first frame carries 1.
        // The layer must tick before the frame service: the other way round, an answer due in this
        // frame would be posted one frame later.
        ++g_Frame;
        layer.Tick();
        GetLocalServiceFrame().Tick();
    }

    // Frames until something is posted (at most 10); the one message.
    Posted Next()
    {
        // If a message is already waiting, no frame is run at all. Otherwise the loop stops after
        // the frame that posted, so a second message from the same frame shows up in the count
        // below.
        for (int i = 0; i < 10 && g_Posted.empty(); ++i)
            Frame();
        EXPECT_EQ(1u, g_Posted.size());
        // front() on an empty vector is undefined, so a missing answer becomes an empty Posted and
        // the checks on it fail in the ordinary way.
        Posted first = g_Posted.empty() ? Posted{} : g_Posted.front();
        // Without this the next call would return the old message at once instead of waiting for
        // the new answer.
        g_Posted.clear();
        EXPECT_EQ("GameCenterManager", first.object);
        return first;
    }

    // Signs in and also consumes the sign-in message, so the next call of Next() sees the answer
    // to the test's own request.
    void SignIn()
    {
        half.Authenticate();
        ASSERT_EQ("playerDidAuthenticate", Next().method);
    }

    // The layer is declared before the half because the half is constructed from it; members are
    // destroyed in reverse, so the half goes first.
    GameKitLayer layer;
    GameCenterPluginHalf half{layer};
};

TEST_F(GameCenterPluginHalfTest, SignInAnswersAfterTheScriptedDelayAndTheQueriesFollowIt)
{
    nlohmann::json section = nlohmann::json::parse(Fixture());
    // A braced list of pairs that begin with a string becomes a JSON object, here {"authenticate":
    // 3}. It replaces the whole "delays" member.
    section["delays"] = {{"authenticate", 3}};
    Configure(section.dump());
    EXPECT_TRUE(half.IsAvailable());
    EXPECT_FALSE(half.IsAuthenticated());
    EXPECT_EQ("", half.PlayerIdentifier()) << "nothing of the player before the sign-in";
    EXPECT_EQ("", half.PlayerAlias());

    half.Authenticate();
    const Posted answer = Next();
    EXPECT_EQ("playerDidAuthenticate", answer.method);
    EXPECT_EQ(3, answer.frame) << "answered in the third frame, posted by that frame's tick";
    EXPECT_TRUE(half.IsAuthenticated());
    EXPECT_EQ("G:100", half.PlayerIdentifier());
    EXPECT_EQ("Ada", half.PlayerAlias());
    EXPECT_FALSE(half.IsUnderage());

    // This free function asks the process's own half, not the fixture's, so the sign-in above does
    // not show in it. The text is allocated for the caller, who releases it with std::free, even
    // when it is empty.
    char* alias = GameCenterHalfPlayerAlias();
    ASSERT_NE(nullptr, alias);
    EXPECT_STREQ("", alias) << "the process's half has no script here";
    std::free(alias);
}

TEST_F(GameCenterPluginHalfTest, FailuresAnswerTheirFailureMessagesWithTheErrorText)
{
    // The operation is the key under "failures" in the script; a part after the first colon
    // narrows it to one subject, such as a board or a player. The method is the message expected
    // when that operation fails.
    struct Case
    {
        const char* operation;
        void (*call)(GameCenterPluginHalf&);
        const char* method;
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers. Both score
    // requests share one operation key but fail with different messages, while loading players and
    // loading friends have different keys and share one message.
    const Case cases[] = {
        {"authenticate", [](GameCenterPluginHalf& h) { h.Authenticate(); }, "playerAuthenticationFailed"},
        {"reportAchievement:first_drive", [](GameCenterPluginHalf& h) { h.ReportAchievement("first_drive", 100); },
         "reportAchievementDidFail"},
        {"reportScore:best_time", [](GameCenterPluginHalf& h) { h.ReportScore(5, "best_time"); }, "reportScoreDidFail"},
        {"loadScores:best_time", [](GameCenterPluginHalf& h) { h.RetrieveScores(false, 2, 1, 10, "best_time"); },
         "retrieveScoresDidFail"},
        {"loadScores:best_time", [](GameCenterPluginHalf& h) { h.RetrieveScoresForPlayer("G:200", "best_time"); },
         "retrieveScoresForPlayerIdDidFail"},
        {"loadAchievements", [](GameCenterPluginHalf& h) { h.GetAchievements(); }, "loadAchievementsDidFail"},
        {"resetAchievements", [](GameCenterPluginHalf& h) { h.ResetAchievements(); }, "resetAchievementsDidFail"},
        {"loadDescriptions", [](GameCenterPluginHalf& h) { h.RetrieveAchievementMetadata(); },
         "retrieveAchievementsMetaDataDidFail"},
        {"loadPlayers", [](GameCenterPluginHalf& h) { h.LoadPlayerData("G:200", false); }, "loadPlayerDataDidFail"},
        {"loadFriends", [](GameCenterPluginHalf& h) { h.RetrieveFriends(false); }, "loadPlayerDataDidFail"},
        {"photo:G:100", [](GameCenterPluginHalf& h) { h.LoadLocalPlayerPhoto(); }, "loadProfilePhotoDidFail"},
    };
    for (const Case& c : cases)
    {
        nlohmann::json section = nlohmann::json::parse(Fixture());
        // For "loadFriends" this builds {"loadFriends": {"code": 3, "message": "scripted
        // loadFriends"}}. With the operation in the text, the check below can tell the scripted
        // failure from one that has another cause.
        section["failures"] = {{c.operation, {{"code", 3}, {"message", std::string("scripted ") + c.operation}}}};
        Configure(section.dump());
        // SignIn expects success, which the scripted sign-in failure rules out. The other requests
        // need a signed-in player, or they would fail for that reason and not with the scripted
        // text.
        if (std::string(c.operation) != "authenticate")
            SignIn();
        c.call(half);
        const Posted answer = Next();
        EXPECT_EQ(c.method, answer.method) << c.operation;
        EXPECT_EQ(std::string("scripted ") + c.operation, answer.text) << c.operation;
    }
}

TEST_F(GameCenterPluginHalfTest, ListsArriveAsTheJsonTheRecordsRead)
{
    Configure(Fixture());
    SignIn();

    // The IDs are split at commas: of the four parts, "G:999" is unknown and the third is empty,
    // so two players remain, in the order asked.
    half.LoadPlayerData("G:200,G:999,,G:400", false);
    Posted answer = Next();
    EXPECT_EQ("loadPlayerDataDidLoad", answer.method);
    EXPECT_EQ(nlohmann::json::parse(R"([{"playerId": "G:200", "alias": "Bo", "isFriend": true},
                                        {"playerId": "G:400", "alias": "Di", "isFriend": false}])"),
              nlohmann::json::parse(answer.text))
        << "unknown and empty IDs are left out";

    half.RetrieveFriends(true);
    answer = Next();
    EXPECT_EQ("loadPlayerDataDidLoad", answer.method);
    EXPECT_EQ(2u, nlohmann::json::parse(answer.text).size());

    // The last two numbers are a first rank, counted from 1, and a count: 2 and 2 give ranks 2 and
    // 3. Were the second an end rank, only one score would come back.
    half.RetrieveScores(false, 2, 2, 2, "best_time");
    answer = Next();
    EXPECT_EQ("retrieveScoresDidLoad", answer.method);
    const nlohmann::json scores = nlohmann::json::parse(answer.text);
    ASSERT_EQ(2u, scores.size());
    // Rank and maxRange describe the whole board of five scores, not the two that were asked for.
    EXPECT_EQ(nlohmann::json::parse(R"({"category": "best_time", "formattedValue": "0:08.00", "playerId": "G:100",
                                        "alias": "Ada", "value": 800, "date": 1300000300, "rank": 2,
                                        "isFriend": false, "maxRange": 5})"),
              scores[0]);
    EXPECT_EQ("Cy", scores[1]["alias"]);
    EXPECT_EQ(true, scores[1]["isFriend"]);

    half.RetrieveScores(false, 2, 5, 1, "");
    answer = Next();
    const nlohmann::json unknown = nlohmann::json::parse(answer.text);
    ASSERT_EQ(1u, unknown.size()) << "no leaderboard named: the first";
    EXPECT_EQ("G:500", unknown[0]["playerId"]);
    EXPECT_FALSE(unknown[0].contains("alias")) << "an unknown player's score has no alias: the records give the default";

    // One player's answer still carries the rank on the full board, so the only entry has rank 3
    // and not 1.
    half.RetrieveScoresForPlayer("G:300", "best_time");
    answer = Next();
    EXPECT_EQ("retrieveScoresForPlayerIdDidLoad", answer.method);
    ASSERT_EQ(1u, nlohmann::json::parse(answer.text).size());
    EXPECT_EQ(3, nlohmann::json::parse(answer.text)[0]["rank"]);

    half.GetAchievements();
    answer = Next();
    EXPECT_EQ("achievementsDidLoad", answer.method);
    const nlohmann::json achievements = nlohmann::json::parse(answer.text);
    ASSERT_EQ(3u, achievements.size());
    EXPECT_EQ(nlohmann::json::parse(R"({"identifier": "first_drive", "hidden": false, "completed": true,
                                        "lastReportedDate": 1300000000, "percentComplete": 100.0})"),
              achievements[0]);
    EXPECT_EQ(false, achievements[1]["completed"]);

    half.RetrieveAchievementMetadata();
    answer = Next();
    EXPECT_EQ("achievementMetadataDidLoad", answer.method);
    EXPECT_EQ(nlohmann::json::parse(R"({"identifier": "full_load", "title": "Full load", "achievedDescription": "All aboard",
                                        "unachievedDescription": "Carry everyone", "hidden": false, "maximumPoints": 25})"),
              nlohmann::json::parse(answer.text)[1]);

    // Titles come as one object from category to title, unlike the other lists, which are arrays.
    half.LoadLeaderboardTitles();
    answer = Next();
    EXPECT_EQ("categoriesDidLoad", answer.method);
    EXPECT_EQ(nlohmann::json::parse(R"({"best_time": "Best time"})"), nlohmann::json::parse(answer.text));
}

TEST_F(GameCenterPluginHalfTest, ReportsConfirmWithTheirIdentifierAndChangeTheLocalGameCenter)
{
    Configure(Fixture());
    SignIn();
    half.ReportAchievement("full_load", 100.0f);
    Posted answer = Next();
    EXPECT_EQ("reportAchievementDidFinish", answer.method);
    EXPECT_EQ("full_load", answer.text);
    // The player's scripted best is 800 at rank 2. A report of 950 replaces it and moves the
    // player to rank 1, which the query below reads back.
    half.ReportScore(950, "best_time");
    answer = Next();
    EXPECT_EQ("reportScoreDidFinish", answer.method);
    EXPECT_EQ("best_time", answer.text);
    half.RetrieveScoresForPlayer("G:100", "best_time");
    answer = Next();
    EXPECT_EQ(950, nlohmann::json::parse(answer.text)[0]["value"]) << "the reported score is the player's best now";
    EXPECT_EQ(1, nlohmann::json::parse(answer.text)[0]["rank"]);

    half.ResetAchievements();
    answer = Next();
    EXPECT_EQ("resetAchievementsDidFinish", answer.method);
    EXPECT_EQ("", answer.text);
    EXPECT_EQ(1, layer.GetRequestCount("resetAchievements"));
}

TEST_F(GameCenterPluginHalfTest, UnsignedRequestsFailAndThePhotoFileIsNamedByADigestOfTheId)
{
    TemporaryHome home;
    nlohmann::json section = nlohmann::json::parse(Fixture());
    // The ID holds path steps and characters with a meaning in addresses, so any use of it as a
    // file name would show in the photo path.
    section["localPlayer"]["id"] = "../../escape/G:100?x=1&y";
    Configure(section.dump());

    half.LoadLeaderboardTitles();
    EXPECT_EQ("loadCategoryTitlesDidFail", Next().method);
    half.LoadLocalPlayerPhoto();
    EXPECT_EQ("loadProfilePhotoDidFail", Next().method);
    // No failure is scripted in this test, so the three failures up to here come from the missing
    // sign-in alone.
    half.ReportAchievement("first_drive", 100);
    EXPECT_EQ("reportAchievementDidFail", Next().method) << "not signed in";

    SignIn();
    EXPECT_EQ("../../escape/G:100?x=1&y", half.PlayerIdentifier()) << "handed on as it is: it is only text";
    // The answer is the path of a PNG file on disk, not the picture itself. The same ID gives the
    // same path each time, so PhotoPath can predict it.
    half.LoadLocalPlayerPhoto();
    const Posted answer = Next();
    ASSERT_EQ("loadProfilePhotoDidLoad", answer.method);
    const std::filesystem::path photo(answer.text);
    EXPECT_EQ(GameCenterPluginHalf::PhotoPath("../../escape/G:100?x=1&y"), answer.text);
    const std::string name = photo.filename().string();
    EXPECT_EQ(0u, name.find("gamecenter-photo-"));
    EXPECT_EQ(std::string::npos, name.find("escape"));
    EXPECT_EQ(std::string::npos, photo.parent_path().string().find(".."));
    EXPECT_TRUE(std::filesystem::exists(photo));
    std::ifstream png(photo, std::ios::binary);
    // The zeroed buffer makes a failed or short read compare unequal instead of comparing
    // uninitialised bytes.
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string("\x89PNG", 4), std::string(magic, 4));
    EXPECT_NE(GameCenterPluginHalf::PhotoPath("G:1"), GameCenterPluginHalf::PhotoPath("G:2"));
}

TEST_F(GameCenterPluginHalfTest, AliasesThatAreNotPlainTextStayInsideTheirJsonString)
{
    nlohmann::json section = nlohmann::json::parse(Fixture());
    // The first piece tries to close the JSON string and add members, and ends in a backslash
    // escape spelled out as six characters. The real zero byte is appended on its own because it
    // would end a C string, and the last piece is one two-byte UTF-8 letter.
    const std::string alias = std::string("Bo\", \"isFriend\": false, \"x\": \"\\u0000") + '\0' + "\xC3\xA4";
    section["users"][0]["alias"] = alias;
    Configure(section.dump());
    SignIn();
    half.LoadPlayerData("G:200", false);
    const nlohmann::json players = nlohmann::json::parse(Next().text);
    ASSERT_EQ(1u, players.size());
    EXPECT_EQ(3u, players[0].size()) << "the alias added no member";
    EXPECT_EQ(true, players[0]["isFriend"]);
    EXPECT_EQ(alias, players[0]["alias"].get<std::string>()) << "whole, quotes, escapes and the zero byte kept";
}

TEST_F(GameCenterPluginHalfTest, ScreensAreShownWithTheirTimeScopeAndPostNothing)
{
    Configure(Fixture());
    half.ShowLeaderboard(1, "best_time");
    half.ShowAchievements();
    // Frames are run directly because Next() expects exactly one message and would fail when none
    // comes.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(g_Posted.empty());
}
} // namespace
