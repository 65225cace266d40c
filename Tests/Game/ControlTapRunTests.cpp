// The input script's taps on named controls, through the shipped menu headless on the test's
// profile: a tap on the news button presses it where the menu shows it (the panel opens and fetches
// its picture), the way the profile's device presses (a finger on the iPad, the mouse on the
// desktop), and a tap on a name the screen does not show is refused once, naming what is there.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/ShippedRunReaders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace ShippedRun;

namespace
{
struct ControlRect
{
    bool found = false;
    double x = 0, y = 0, width = 0, height = 0;
};

// The named control's rectangle (screen pixels, origin top left) in the report's last frame whose
// player frame is at most `lastFrame`, and that frame's screen height.
ControlRect ControlBefore(const std::string& report, const std::string& name, int lastFrame, int& screenHeight)
{
    ControlRect rect, current;
    bool taking = false;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "frame")
        {
            if (taking)
                rect = current;
            int tick, frame, width, height;
            fields >> tick >> frame >> width >> height;
            taking = frame <= lastFrame;
            if (taking)
                screenHeight = height;
            current = ControlRect();
            continue;
        }
        if (!taking || kind != "control")
            continue;
        ControlRect candidate;
        fields >> candidate.x >> candidate.y >> candidate.width >> candidate.height;
        std::string rest;
        std::getline(fields, rest);
        if (rest == " " + name)
        {
            candidate.found = true;
            current = candidate;
        }
    }
    return taking ? current : rect;
}
} // namespace

TEST(ControlTapRun, ATapPressesTheNamedControlWhereTheScreenShowsItAndAMissingNameIsRefused)
{
    char scratch[] = "/tmp/mirel-control-tap-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string folder = scratch;
    fs::create_directories(folder + "/home");
    // The menu has settled well before frame 120, and nothing moves its buttons until the tap; a
    // shot every ten frames reports where they are.
    std::ofstream(folder + "/input.txt") << "121 tap NewsButton\n151 tap No Such Control|Nor This\n";
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, 170, folder,
                                          "MIREL_START_LEVEL=1 MIREL_FRAME_TIME=0.025 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 "
                                          "MIREL_SHOT_INTERVAL=10 MIREL_INPUT='" + folder + "/input.txt' MIREL_LAYOUT_REPORT='" +
                                              folder + "/layout.txt'");
    const std::string report = ReadFile(folder + "/layout.txt");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    const std::string& out = run.output;
    ASSERT_EQ(0, run.status) << out;

    // Pressed at the middle of the button as the frames before the tap show it, in the script's
    // pixels from the bottom left.
    int screenHeight = 0;
    const ControlRect button = ControlBefore(report, "NewsButton", 120, screenHeight);
    ASSERT_TRUE(button.found) << "the menu shows no NewsButton\n" << report;
    const std::string pressed = "InputScript: frame 121 taps 'NewsButton' at (";
    const size_t tapAt = out.find(pressed);
    ASSERT_NE(std::string::npos, tapAt) << out;
    int x = -1, y = -1;
    ASSERT_EQ(2, std::sscanf(out.c_str() + tapAt + pressed.size(), "%d, %d)", &x, &y)) << out.substr(tapAt, 80);
    // The menu's views ease by a fraction of the way each frame, so the button may still creep by
    // less than a pixel between the reported frame and the one the tap took it from.
    EXPECT_NEAR(button.x + button.width / 2, x, 1.0) << out.substr(tapAt, 80);
    EXPECT_NEAR(screenHeight - (button.y + button.height / 2), y, 1.0) << out.substr(tapAt, 80);
    // The button fired: the panel slides out and fetches its picture.
    EXPECT_NE(std::string::npos, out.find("NewsPanel: fetching the news picture", tapAt)) << out;

    const std::string refusal = "InputScript: the tap of frame 151 finds no control 'No Such Control|Nor This' on the screen (there are: ";
    const size_t refusedAt = out.find(refusal);
    ASSERT_NE(std::string::npos, refusedAt) << out;
    EXPECT_EQ(std::string::npos, out.find(refusal, refusedAt + 1)) << "refused once";
    const std::string named = out.substr(refusedAt, out.find('\n', refusedAt) - refusedAt);
    EXPECT_NE(std::string::npos, named.find("NewsButton")) << named;
    EXPECT_EQ(std::string::npos, out.find("taps 'No Such Control")) << out;
}
