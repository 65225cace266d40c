// The Game Center in `mirel`, headless, on the GameCenter scene: its script goes through the
// social platform (sign-in, friends, achievement descriptions, achievements, reports, scores,
// leaderboards, users, screens, reset) against the service script's Game Center (Ada, two
// friends, three achievements with images, a five-score leaderboard) and logs every record its
// callbacks receive, with the update they came in; none may run off the main thread.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// The lines of the log that start with the prefix, the prefix cut off.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::stringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

// "1000 '1000' best_time " followed by a date and time of the form 2026-12-17 12:30:05 becomes
// "1000 '1000' best_time <reported>"; anything else stays as it is.
std::string ReplaceReportedDates(const std::string& line)
{
    const std::string prefix = "1000 '1000' best_time ";
    const std::string form = "dddd-dd-dd dd:dd:dd";
    std::string out;
    size_t from = 0;
    for (size_t at = line.find(prefix); at != std::string::npos; at = line.find(prefix, at + 1))
    {
        const size_t date = at + prefix.size();
        if (line.size() - date < form.size())
            break;
        bool matches = true;
        for (size_t i = 0; i < form.size() && matches; ++i)
        {
            const char c = line[date + i];
            matches = form[i] == 'd' ? (c >= '0' && c <= '9') : c == form[i];
        }
        if (!matches)
            continue;
        out += line.substr(from, at - from) + prefix + "<reported>";
        from = date + form.size();
        at = from - 1;
    }
    return out + line.substr(from);
}
} // namespace

TEST(GameCenterScene, EveryRecordOfTheServiceScriptReachesTheScriptInItsFrame)
{
    const MirelRun run = RunTestSceneHeadless(
        "GameCenter", 26, std::string("MIREL_FRAME_TIME=0.02 MIREL_SERVICE_SCRIPT='") + MIREL_SOURCE_FIXTURES + "/Services/gamecenter.json'");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("off-main-thread")) << run.output;
    // The score Ada reports is dated when it was reported: only its form is checked.
    std::vector<std::string> lines = LinesStartingWith(run.output, "GameCenter ");
    for (std::string& line : lines)
        line = ReplaceReportedDates(line);
    // Ada (photo 8 x 4), her friends Bo (4 x 4) and Cy (2 x 6), the three achievements and their
    // descriptions (16 x 16 images), her reported 1000 going to the top of the five scores, and the
    // friends' board keeping the global ranks. Data arrives at once; ends one a frame.
    const std::vector<std::string> expected = {
        "localUser False 0 - Uninitialized - False - 3 image 32x32 underage False @1",
        "authenticated True True G:100 - Ada - False - 3 image 8x4 underage False @2",
        "friends True 2 @5",
        "friend G:200 - Bo - True - 3 image 4x4 @5",
        "friend G:300 - Cy - True - 3 image 2x6 @5",
        "achievements 3 @6",
        "achievement first_drive 100 True False 2011-03-13 07:06:40 @6",
        "achievement full_load 75 False False 2011-03-13 07:08:20 @6",
        "achievement secret 0 False True 1970-01-01 00:00:00 @6",
        "descriptions 3 @7",
        "description first_drive - First drive - You drove - Drive once - 10 - False image 16x16 @7",
        "description full_load - Full load - All aboard - Carry everyone - 25 - False image 16x16 @7",
        "description secret - Secret - Found it - ? - 50 - True image 16x16 @7",
        "progress reported True @9",
        "score reported True @11",
        "loading True @13",
        "scores 1 @13",
        "score #1 G:100 1000 '1000' best_time <reported> @13",
        "board True ID: 'best_time' Title: 'Best time' Loading: 'False' Range: [1,3] MaxRange: '5' Scores: '3' UserScope: '0' "
        "TimeScope: '2' UserFilter: '0' @13",
        "board score #1 G:100 1000 '1000' best_time <reported> @13",
        "board score #2 G:200 900 '0:09.00' best_time 2011-03-13 07:10:00 @13",
        "board score #3 G:300 700 '0:07.00' best_time 2011-03-13 07:13:20 @13",
        "board local #1 G:100 1000 '1000' best_time <reported> @13",
        "friendsBoard True ID: 'best_time' Title: 'Best time' Loading: 'False' Range: [1,10] MaxRange: '5' Scores: '2' "
        "UserScope: '0' TimeScope: '2' UserFilter: '2' @15",
        "friendsBoard score #2 G:200 900 '0:09.00' best_time 2011-03-13 07:10:00 @15",
        "friendsBoard score #3 G:300 700 '0:07.00' best_time 2011-03-13 07:13:20 @15",
        "friendsBoard local #1 G:100 1000 '1000' best_time <reported> @15",
        "users 1 @18",
        "user G:400 - Di - False - 3 image 76x76 @18",
        "achievements reset True @19",
        "loading False @21",
    };
    EXPECT_EQ(expected, lines) << run.output;
    // The screens log and close in the next frame.
    for (const char* screen : {"achievements", "leaderboard", "leaderboard 'best_time' (time scope 1)"})
    {
        EXPECT_NE(std::string::npos, run.output.find(std::string("-> Game Center ") + screen + " screen shown\n")) << screen;
        EXPECT_NE(std::string::npos, run.output.find(std::string("-> Game Center ") + screen + " screen closed\n")) << screen;
    }
    EXPECT_NE(std::string::npos, run.output.find("Reporting achievement full_load, with 90.000000\n")) << run.output;
}

TEST(GameCenterScene, WithoutAGameCenterEveryRequestAnswersFalseOrEmpty)
{
    const MirelRun run = RunTestSceneHeadless("GameCenter", 6, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, run.status) << run.output;
    // The engine refuses sign-in and friends at once; the platform itself answers the verified
    // requests, each after one line.
    const std::vector<std::string> expected = {
        "localUser False 0 - Uninitialized - False - 3 image 32x32 underage False @1",
        "authenticated False False  -  - False - 3 image 76x76 underage False @1",
        "friends False 0 @3",
        "descriptions 0 @6",
        "achievements 0 @6",
    };
    EXPECT_EQ(expected, LinesStartingWith(run.output, "GameCenter ")) << run.output;
    auto count = [&run](const std::string& line) {
        size_t found = 0;
        for (size_t at = run.output.find(line); at != std::string::npos; at = run.output.find(line, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(1u, count("Warning, GameCenter is not supported on this device\n")) << run.output;
    EXPECT_EQ(2u, count("Not authenticated to Game Center: the local user must authenticate first")) << run.output;
}
