// The Game Center controller in `mirel`, headless, answered by the plug-in's local half: the
// GameCenterReport scene reports three achievements and then shows a leaderboard. With Ada
// signed in after three frames and each confirmation two frames after its report, the
// controller's AchievementsReported(true) comes in the first update after the third
// confirmation and the half shows the leaderboard with time scope 1. When the sign-in fails,
// the leaderboard's request hides the busy text and shows the Game-Center-failed message. A list
// the records cannot be read from stops its receiver with one logged error and no event.
#include "Tests/Game/GoldenShot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// The director's lines ("7 confirmed first_drive"), frame first, in order.
std::vector<std::string> DirectorLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    const std::string prefix = "GameCenterReport frame ";
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(prefix, 0) == 0 && line.find(" busy ") == std::string::npos)
            lines.push_back(line.substr(prefix.size()));
    return lines;
}

std::string Environment(const char* script)
{
    return std::string("MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_SERVICE_SCRIPT='") + MIREL_SOURCE_FIXTURES +
           "/Services/" + script + "'";
}

// How often the text occurs in the output.
size_t Count(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++count;
    return count;
}

// The director's malformed score list, posted on frame 3 through the native message queue: the
// delivery logs the one error of the records and the manager raises no event (no "scores" line).
void ExpectTheMalformedListLoggedOnce(const std::string& output)
{
    EXPECT_EQ(1u, Count(output, "Exception")) << output;
    EXPECT_EQ(1u, Count(output, "FormatException: \"rank\" is not a 32-bit integer: 1.5")) << output;
}

int ScreenWidth() { return TestProfileName() == "desktop" ? 1280 : 2048; }
int ScreenHeight() { return TestProfileName() == "desktop" ? 720 : 1536; }

struct Rgb
{
    double r, g, b;
};

// The scene camera's background and the popup box texture's fill over it
// (Content/Resources/Textures/PopupBox.recipe: 40, 44, 56 at 240/255).
const Rgb kBackground = {0.2, 0.6, 0.8};

Rgb BoxOver(Rgb under)
{
    const double a = 240 / 255.0;
    return {40 / 255.0 * a + under.r * (1 - a), 44 / 255.0 * a + under.g * (1 - a), 56 / 255.0 * a + under.b * (1 - a)};
}

// A point in GUI coordinates (origin top left).
void ExpectPixel(const Image& shot, double x, double y, Rgb expected, const char* what)
{
    const int row = shot.GetHeight() - 1 - int(y);
    const uint8_t* pixel = shot.GetImageData() + (size_t(row) * size_t(shot.GetWidth()) + size_t(int(x))) * 4;
    const double channels[3] = {expected.r, expected.g, expected.b};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channels[c] * 255.0, double(pixel[c]), 2.0) << what << " channel " << c << " at " << x << ", " << y;
}

// The last line of the director's popup state.
std::string LastPopupState(const std::string& output)
{
    std::istringstream stream(output);
    std::string last;
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("GameCenterReport frame ", 0) == 0 && line.find(" busy ") != std::string::npos)
            last = line.substr(line.find(" busy ") + 1);
    return last;
}
} // namespace

TEST(GameCenterReportScene, ThreeConfirmationsThenAchievementsReportedAndTheLeaderboardWithTimeScopeOne)
{
    Image small;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("GameCenterReport", 20, 64, 64 * ScreenHeight() / ScreenWidth(), small, output, nullptr,
                                   Environment("gamecenter-report.json")))
        << output;
    ExpectTheMalformedListLoggedOnce(output);
    const std::vector<std::string> lines = DirectorLines(output);
    if (TestProfileName() != "ipad")
    {
        // Off the handheld player the binding does nothing: nobody signs in within the run.
        const std::vector<std::string> expected = {"1 popup True", "2 report first_drive,full_load,secret"};
        EXPECT_EQ(expected, lines) << output;
        EXPECT_EQ(std::string::npos, output.find("-> Game Center")) << output;
        return;
    }
    // Asked on frame 2, Ada is signed in after the layer's three frames; the three reports are
    // confirmed together two frames later, and the update of that frame raises the event once.
    const std::vector<std::string> expected = {"1 popup True",
                                               "2 report first_drive,full_load,secret",
                                               "6 authenticated True",
                                               "8 confirmed first_drive",
                                               "8 confirmed full_load",
                                               "8 confirmed secret",
                                               "8 AchievementsReported(true)"};
    EXPECT_EQ(expected, lines) << output;
    const size_t reported = output.find("GameCenterReport frame 8 AchievementsReported(true)");
    const std::string screen = "-> Game Center leaderboard 'best_time' (time scope 1) screen shown";
    const size_t shown = output.find(screen);
    ASSERT_NE(std::string::npos, shown) << output;
    EXPECT_LT(reported, shown) << "shown once the report was confirmed";
    EXPECT_EQ(std::string::npos, output.find("screen shown", shown + screen.size())) << "one screen";
    EXPECT_EQ("busy False message False ''", LastPopupState(output)) << "reports and a signed-in request show no busy text";
}

TEST(GameCenterReportScene, AFailedSignInHidesTheBusyTextAndShowsTheFailedMessage)
{
    Image small, full;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("GameCenterReport", 20, 256, 256 * ScreenHeight() / ScreenWidth(), small, output, &full,
                                   Environment("gamecenter-report-fail.json")))
        << output;
    ExpectTheMalformedListLoggedOnce(output);
    if (TestProfileName() != "ipad")
    {
        EXPECT_EQ(std::string::npos, output.find("authenticated")) << "no answer off the handheld player" << output;
        return;
    }
    const std::vector<std::string> expected = {"1 popup True", "2 report first_drive,full_load,secret",
                                               "6 authenticated False", "7 show leaderboard", "11 authenticated False"};
    EXPECT_EQ(expected, DirectorLines(output)) << output;
    EXPECT_NE(std::string::npos, output.find("GameCenterReport frame 10 busy True message False")) << "busy while signing in";
    EXPECT_NE(std::string::npos, output.find("the leaderboard best_time is not shown: The player cancelled the sign-in."))
        << output;
    EXPECT_EQ("busy False message True 'Game Center did not sign you in. Please check your Game Center account and try again.'", LastPopupState(output)) << output;
    EXPECT_EQ(std::string::npos, output.find("screen shown")) << output;

    // The message box (270 x 170, centred) over the scene's background; no busy box under it.
    const double left = ScreenWidth() / 2 - 135.0, top = ScreenHeight() / 2 - 85.0;
    ExpectPixel(full, 5, 5, kBackground, "the background");
    ExpectPixel(full, left + 24, top + 108, BoxOver(kBackground), "the message box's fill");
    ExpectPixel(full, left - 10, top + 85, kBackground, "beside the box");
    ExpectNearGolden(small, "GameCenterReport/SignInFailed-" + TestProfileName() + ".png", 0.01);
}
