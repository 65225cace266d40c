// The local Game Center on its own: requests answered on its worker after their frames, the
// script's data and failures, and malformed script members refused one by one.
#include "Platform/GameKit/GameKitLayer.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace
{
std::string GameCenterSection()
{
    std::ifstream file(std::string(MIREL_SERVICE_FIXTURES) + "/gamecenter.json");
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    // The fixture's one section, without the outer object.
    const size_t open = all.find('{', all.find("\"gameKit\""));
    // The last brace closes the outer object and the one before it closes the section, so
    // "gameKit" must be the last member. In {"gameKit": {"a": 1}} the section opens at 12 and
    // closes at 19, which gives the 8 characters {"a": 1}.
    const size_t close = all.rfind('}', all.rfind('}') - 1);
    return all.substr(open, close - open + 1);
}

// What a callback leaves behind for the test's thread. A default thread ID stands for no thread,
// so it differs from the test's own even if nothing ran; that is why the test first asserts that
// the callback ran.
struct Answer
{
    bool ran = false;
    std::thread::id thread;
    GameKitError error;
};

// Asking alone signs nobody in: the player counts as authenticated once the answer has run. One
// Tick is enough here because the scripts used with this helper leave the sign-in at a delay of
// one frame.
void Authenticate(GameKitLayer& layer)
{
    layer.Authenticate([](const GameKitError&) {});
    layer.Tick();
}
} // namespace

TEST(GameKitLayer, AnswersOnItsWorkerInTheFrameTheDelayEndsAndTickWaitsForIt)
{
    GameKitLayer layer;
    ASSERT_TRUE(layer.Configure(R"({"localPlayer": {"id": "G:1", "alias": "Ada"}, "delays": {"authenticate": 3}})", "."));
    Answer answer;
    // The callback runs on the layer's worker and writes to the test's locals without a lock. That
    // works because Tick does not return before a due answer has finished, so the reads after it
    // come later.
    layer.Authenticate([&answer](const GameKitError& error) {
        answer.ran = true;
        answer.thread = std::this_thread::get_id();
        answer.error = error;
    });
    // A delay of 3 counts the Ticks after the request: two pass without an answer, and the player
    // stays signed out until the third.
    layer.Tick();
    layer.Tick();
    EXPECT_FALSE(answer.ran);
    EXPECT_FALSE(layer.GetLocalPlayer().authenticated);
    layer.Tick();
    ASSERT_TRUE(answer.ran) << "the third frame's Tick returns once the answer has run";
    EXPECT_NE(std::this_thread::get_id(), answer.thread);
    EXPECT_FALSE(answer.error.Failed());
    EXPECT_TRUE(layer.GetLocalPlayer().authenticated);
    EXPECT_EQ("Ada", layer.GetLocalPlayer().alias);
    EXPECT_EQ(1, layer.GetRequestCount("authenticate"));
}

TEST(GameKitLayer, ScriptedFailuresAnswerWithTheirCodeAndNamedSubjectsWin)
{
    GameKitLayer layer;
    // The section's closing brace is cut off, the "failures" member is added, and the last of the
    // three braces at its end closes the section again.
    ASSERT_TRUE(layer.Configure(GameCenterSection().substr(0, GameCenterSection().size() - 1) +
                                    R"(, "failures": {"reportScore": {"code": 5, "message": "down"},
                                                     "reportScore:best_time": {"code": 7, "message": "this one"}}})",
                                MIREL_SERVICE_FIXTURES));
    Authenticate(layer);
    GameKitError other, named;
    // "other" has no entry of its own and falls back to the general "reportScore" with code 5.
    // "best_time" matches both entries, and the one that names it wins with code 7.
    layer.ReportScore("other", 1, [&other](const GameKitError& error) { other = error; });
    layer.ReportScore("best_time", 1, [&named](const GameKitError& error) { named = error; });
    layer.Tick();
    EXPECT_EQ(5, other.code);
    EXPECT_EQ("down", other.description);
    EXPECT_EQ(7, named.code);
    EXPECT_EQ("this one", named.description);
}

TEST(GameKitLayer, LeaderboardsRankBestFirstAndAnswerTheAskedRangeScopeAndPlayers)
{
    GameKitLayer layer;
    ASSERT_TRUE(layer.Configure(GameCenterSection(), MIREL_SERVICE_FIXTURES));
    Authenticate(layer);
    // Ranges start at rank 1, so from 2 with count 2 gives G:100 and G:300. Scope 1 keeps friends
    // and the local player G:100. A player list is answered in rank order, not in the order asked:
    // G:500, G:300 comes back as G:300, G:500.
    struct Case
    {
        const char* what;
        int from, count, playerScope;
        std::vector<std::string> players; // empty: no player list
        std::vector<std::string> expected;
    } cases[] = {
        {"everyone 1..10", 1, 10, 0, {}, {"G:200", "G:100", "G:300", "G:400", "G:500"}},
        {"ranks 2..3", 2, 2, 0, {}, {"G:100", "G:300"}},
        {"friends", 1, 10, 1, {}, {"G:200", "G:100", "G:300"}},
        {"players", 1, 10, 0, {"G:500", "G:300"}, {"G:300", "G:500"}},
        {"past the end", 9, 5, 0, {}, {}},
    };
    for (const Case& c : cases)
    {
        auto board = std::make_shared<GameKitLeaderboard>();
        board->query.category = "best_time";
        board->query.rangeFrom = c.from;
        board->query.rangeCount = c.count;
        board->query.playerScope = c.playerScope;
        // A flag of its own tells a query for named players from one without a list, so the list's
        // contents alone do not decide it.
        board->query.forPlayerIDs = !c.players.empty();
        board->query.playerIDs = c.players;
        GameKitLeaderboardResult result;
        layer.LoadScores(board, [&result](const GameKitLeaderboardResult& r, const GameKitError&) { result = r; });
        // The board is marked as loading from the call itself until its answer has run, not just
        // from the next Tick.
        EXPECT_TRUE(board->loading) << c.what;
        layer.Tick();
        EXPECT_FALSE(board->loading) << c.what;
        std::vector<std::string> players;
        for (const GameKitScore& score : result.scores)
            players.push_back(score.playerID);
        EXPECT_EQ(c.expected, players) << c.what;
        // The local player's score comes along whatever the filter is, even for an empty range or
        // a list without G:100, and its rank stays the one on the full board.
        EXPECT_TRUE(result.hasLocalPlayerScore) << c.what;
        EXPECT_EQ(2, result.localPlayerScore.rank) << c.what;
        EXPECT_EQ("Best time", result.title);
        EXPECT_EQ(5u, result.maxRange);
    }
}

TEST(GameKitLayer, ReportsNeedTheSignedInPlayerAndKeepTheBestScoreAndProgress)
{
    GameKitLayer layer;
    ASSERT_TRUE(layer.Configure(GameCenterSection(), MIREL_SERVICE_FIXTURES));
    GameKitError early;
    layer.ReportScore("best_time", 1000, [&early](const GameKitError& error) { early = error; });
    layer.Tick();
    EXPECT_EQ(6, early.code) << "not authenticated yet";
    Authenticate(layer);
    // The lower values are sent last on purpose. If the latest report simply replaced the earlier
    // one, the results would be 10 and 20 instead of 1000 and 80. All four reports are answered in
    // the one Tick below.
    layer.ReportScore("best_time", 1000, [](const GameKitError&) {});
    layer.ReportScore("best_time", 10, [](const GameKitError&) {});
    layer.ReportAchievement("full_load", 80, false, [](const GameKitError&) {});
    layer.ReportAchievement("full_load", 20, false, [](const GameKitError&) {});
    layer.Tick();
    auto board = std::make_shared<GameKitLeaderboard>();
    board->query.category = "best_time";
    GameKitLeaderboardResult result;
    // Only the category is set, so this also relies on the query's default range and scope.
    layer.LoadScores(board, [&result](const GameKitLeaderboardResult& r, const GameKitError&) { result = r; });
    std::vector<GameKitAchievement> achievements;
    layer.LoadAchievements([&achievements](const std::vector<GameKitAchievement>& a, const GameKitError&) { achievements = a; });
    layer.Tick();
    ASSERT_TRUE(result.hasLocalPlayerScore);
    EXPECT_EQ(1000, result.localPlayerScore.value);
    EXPECT_EQ(1, result.localPlayerScore.rank);
    ASSERT_EQ(3u, achievements.size());
    EXPECT_EQ(80.0, achievements[1].percentComplete);
}

TEST(GameKitLayer, PhotosComeFromTheScriptsFolderAndScreensCloseNextFrame)
{
    GameKitLayer layer;
    ASSERT_TRUE(layer.Configure(GameCenterSection(), MIREL_SERVICE_FIXTURES));
    std::vector<uint8_t> ada, di;
    // No sign-in comes first: the layer itself hands out photos without one, while the plug-in
    // half refuses the local player's photo until then.
    layer.LoadPhoto("G:100", [&ada](const std::vector<uint8_t>& png, const GameKitError&) { ada = png; });
    layer.LoadPhoto("G:400", [&di](const std::vector<uint8_t>& png, const GameKitError&) { di = png; });
    bool closed = false;
    // The screen's callback waits for the next Tick and does not run inside the call, so a caller
    // can finish its own work before the close arrives.
    layer.PresentScreen("achievements", [&closed] { closed = true; });
    EXPECT_FALSE(closed);
    layer.Tick();
    EXPECT_TRUE(closed);
    // This has to be an ASSERT, because the lines below index into the data and must not run on an
    // empty vector.
    ASSERT_GT(ada.size(), 8u);
    EXPECT_EQ(0x89, ada[0]);
    EXPECT_EQ('P', ada[1]);
    EXPECT_TRUE(di.empty()) << "Di has no photo";
}

TEST(GameKitLayer, MalformedMembersAreLoggedOneByOneAndLeftOut)
{
    // Each section holds a single bad member, and the second text is a fragment that the one
    // logged error must contain. The friend is refused because no user with that ID is scripted,
    // and the delay because 0 lies below the smallest allowed.
    struct Case
    {
        const char* section;
        const char* logged;
    } cases[] = {
        {R"({"localPlayer": {"alias": "no id"}})", "\"localPlayer\""},
        {R"({"friends": ["G:9"]})", "friend \"G:9\""},
        {R"({"failures": {"fly": {"code": 1}}})", "failure 'fly'"},
        {R"({"delays": {"authenticate": 0}})", "delay 'authenticate' 0"},
        {R"({"leaderboards": [{"category": "x", "scores": [{"player": "G:1", "value": "high"}]}]})", "score"},
        {R"({"achievements": [{"id": "a"}]})", "achievement"},
        {R"([1, 2])", "is not an object"},
    };
    for (const Case& c : cases)
    {
        // A new capture and a new layer for each case keep one case's error from being counted in
        // the next.
        LogCapture log;
        GameKitLayer layer;
        EXPECT_FALSE(layer.Configure(c.section, ".")) << c.section;
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, c.logged)) << c.section;
    }
    GameKitLayer none;
    // An empty section is no error, unlike a malformed one: Configure succeeds and Game Center is
    // just not available.
    EXPECT_TRUE(none.Configure("", "."));
    EXPECT_FALSE(none.IsAvailable()) << "no section: no Game Center";
}
