// The Game Center in `mirel`, headless, on the GameCenter scene: its script makes the 22 internal
// calls over its updates, against the service script's Game Center (Ada, two friends, three
// achievements, a five-score leaderboard); the recording GameCenterPlatform logs every call the
// engine makes back, with the update it came in, and none off the main thread.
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
} // namespace

TEST(GameCenterScene, EveryInternalCallAndEveryAnswerInItsFrame)
{
    const MirelRun run = RunTestSceneHeadless(
        "GameCenter", 26, std::string("MIREL_FRAME_TIME=0.02 MIREL_SERVICE_SCRIPT='") + MIREL_SOURCE_FIXTURES + "/Services/gamecenter.json'");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("off-main-thread")) << run.output;
    // Requests made in an update are answered at that frame's end (the script's delay is one
    // frame); a request made while answers are delivered waits for the next frame. Data calls
    // come at once; the completion signals one a frame, in the order they were queued.
    const std::vector<std::string> expected = {
        "answer Internal_Authenticated False @1",
        "call AuthenticateCallbackWrapper(1) @2",
        "answer Internal_Authenticated True @3",
        "answer Internal_UserName Ada @3",
        "answer Internal_UserID G:100 @3",
        "answer Internal_Underage False @3",
        "answer Internal_UserImage 8x4 @3",
        "call ClearFriends(2) @4",
        "call SetFriends({Bo G:200 friend 1 null}, 0) @4",
        "call SetFriends({Cy G:300 friend 1 null}, 1) @4",
        "call SetFriendImage(image 4x4, 0) @5",
        "call SetFriendImage(image 2x6, 1) @5",
        "call TriggerFriendsCallbackWrapper(1) @5",
        "call ClearAchievementDescriptions(3) @6",
        "call SetAchievementDescription({first_drive 'First drive' null 'You drove' 'Drive once' hidden 0 points 10}, 0) @6",
        "call SetAchievementDescription({full_load 'Full load' null 'All aboard' 'Carry everyone' hidden 0 points 25}, 1) @6",
        "call SetAchievementDescription({secret 'Secret' null 'Found it' '?' hidden 1 points 50}, 2) @6",
        "call AchievementCallbackWrapper([{first_drive 100% completed 1 hidden 0 date 1300000000}, {full_load 75% completed 0 hidden 0 date 1300000100}, {secret 0% completed 0 hidden 1 date 0}]) @6",
        "call SetAchievementDescriptionImage(image 16x16, 0) @7",
        "call SetAchievementDescriptionImage(image 16x16, 1) @7",
        "call SetAchievementDescriptionImage(image 16x16, 2) @7",
        "call TriggerAchievementDescriptionCallback() @7",
        "call ProgressCallbackWrapper(0) @9",
        "call ProgressCallbackWrapper(1) @10",
        "call ScoreCallbackWrapper(1) @11",
        "answer Loading True @13",
        "call ScoreLoaderCallbackWrapper([{best_time 1000 '1000' G:100 #1}]) @13",
        "call board.SetScores([{best_time 1000 '1000' G:100 #1}, {best_time 900 '0:09.00' G:200 #2}, {best_time 700 '0:07.00' G:300 #3}]) @13",
        "call board.SetLocalScore({best_time 1000 '1000' G:100 #1}) @13",
        "call board.SetMaxRange(5) @13",
        "call board.SetTitle('Best time') @13",
        "call LeaderboardCallbackWrapper(1) @13",
        "call friendsBoard.SetScores([{best_time 900 '0:09.00' G:200 #2}, {best_time 700 '0:07.00' G:300 #3}]) @15",
        "call friendsBoard.SetLocalScore({best_time 1000 '1000' G:100 #1}) @15",
        "call friendsBoard.SetMaxRange(5) @15",
        "call friendsBoard.SetTitle('Best time') @15",
        "call ClearUsers(1) @15",
        "call SetUser({Di G:400 friend 0 null}, 0) @15",
        "call LeaderboardCallbackWrapper(1) @15",
        "call SetUserImage(image 76x76, 0) @16",
        "call TriggerUsersCallbackWrapper(-1000) @16",
        "call TriggerResetAchievementCallback(1) @18",
        "answer Loading False @20",
    };
    EXPECT_EQ(expected, LinesStartingWith(run.output, "GameCenter ")) << run.output;
    // The screens log and close in the next frame.
    for (const char* screen : {"achievements", "leaderboard", "leaderboard 'best_time' (time scope 1)"})
    {
        EXPECT_NE(std::string::npos, run.output.find(std::string("-> Game Center ") + screen + " screen shown\n")) << screen;
        EXPECT_NE(std::string::npos, run.output.find(std::string("-> Game Center ") + screen + " screen closed\n")) << screen;
    }
    EXPECT_NE(std::string::npos, run.output.find("Already reported full_load\n")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("Reporting achievement full_load, with 90.000000\n")) << run.output;
}

TEST(GameCenterScene, WithoutAGameCenterEveryQueryIsEmptyAndAuthenticationAnswersZeroAtOnce)
{
    const MirelRun run = RunTestSceneHeadless("GameCenter", 6, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<std::string> expected = {
        "answer Internal_Authenticated False @1",
        "call AuthenticateCallbackWrapper(0) @1",
        "answer Internal_Authenticated False @3",
        "answer Internal_UserName  @3",
        "answer Internal_UserID  @3",
        "answer Internal_Underage False @3",
        "answer Internal_UserImage 76x76 @3",
        "call FriendsCallbackWrapper(0) @3",
    };
    EXPECT_EQ(expected, LinesStartingWith(run.output, "GameCenter ")) << run.output;
    size_t warnings = 0;
    for (size_t at = run.output.find("Warning, GameCenter is not supported on this device\n"); at != std::string::npos;
         at = run.output.find("Warning, GameCenter is not supported on this device\n", at + 1))
        ++warnings;
    EXPECT_EQ(1u, warnings) << run.output;
}
