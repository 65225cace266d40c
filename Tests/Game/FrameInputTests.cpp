// Reproducible headless runs of the real `mirel`: a fixed time per frame (MIREL_FRAME_TIME) makes
// every frame's deltaTime and realtimeSinceStartup step that time, also after a frame that really
// took longer, and a value that is no frame time stops the start naming the variable; an input
// script (MIREL_INPUT) reaches the scripts' input API on the frames it names, run after run; the
// scripts see the profile's platform code and device generation.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
std::vector<std::string> TaggedLines(const std::string& output, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            lines.push_back(line.substr(tag.size() + 1));
    return lines;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct FrameClocks
{
    int frame = 0;
    double deltaTime = 0.0;
    double realtime = 0.0;
};

std::vector<FrameClocks> LoggedClocks(const std::string& output)
{
    std::vector<FrameClocks> clocks;
    for (const std::string& line : TaggedLines(output, "FrameTime"))
    {
        std::istringstream fields(line);
        FrameClocks c;
        fields >> c.frame >> c.deltaTime >> c.realtime;
        clocks.push_back(c);
    }
    return clocks;
}
} // namespace

TEST(FixedFrameTime, EveryFrameStepsGameAndRealTimeByTheFrameTimeEvenAfterASlowUpdate)
{
    const int ticks = 8;
    const MirelRun run = RunTestSceneHeadless("FrameInput", ticks, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<FrameClocks> clocks = LoggedClocks(run.output);
    // Two frames before the first tick, then one per tick; the probe sleeps 0.1 s in frame 4.
    ASSERT_EQ(size_t(ticks + 2), clocks.size()) << run.output;
    for (size_t i = 0; i < clocks.size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(clocks[i].frame));
        EXPECT_EQ(int(i + 1), clocks[i].frame);
        // The clocks are floats on the managed side: 0.02 to a few units in the last place.
        EXPECT_NEAR(0.02, clocks[i].deltaTime, 1e-6);
        if (i > 0)
        {
            EXPECT_NEAR(0.02, clocks[i].realtime - clocks[i - 1].realtime, 1e-6);
        }
    }
    // The second run of the same scene logs the same clocks, to the last digit.
    const MirelRun again = RunTestSceneHeadless("FrameInput", ticks, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, again.status) << again.output;
    EXPECT_EQ(TaggedLines(run.output, "FrameTime"), TaggedLines(again.output, "FrameTime"));
}

TEST(FixedFrameTime, WithoutAFrameTimeTheSlowUpdateReachesTheClocks)
{
    // The same scene on the host clock: the 0.1 s sleep of frame 4 shows in the next frame's
    // step of real time, which tells that the test above would catch a clock left in place.
    const MirelRun run = RunTestSceneHeadless("FrameInput", 5, "");
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<FrameClocks> clocks = LoggedClocks(run.output);
    ASSERT_GE(clocks.size(), size_t(5)) << run.output;
    EXPECT_GE(clocks[4].realtime - clocks[3].realtime, 0.1) << run.output;
}

TEST(FixedFrameTime, AValueThatIsNoFrameTimeStopsTheStartNamingTheVariable)
{
    const char* const values[] = {"0", "-0.02", "fast", "0.02s"};
    for (const char* value : values)
    {
        SCOPED_TRACE(value);
        const MirelRun run = RunTestSceneHeadless("FrameInput", 3, std::string("MIREL_FRAME_TIME='") + value + "'");
        EXPECT_EQ(1, run.status) << run.output;
        EXPECT_EQ(1u, CountOf(run.output, "MIREL_FRAME_TIME")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(std::string("'") + value + "'")) << run.output;
        EXPECT_EQ(0u, CountOf(run.output, "FrameTime ")) << "no frame ran\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("-> applicationDidFinishLaunching()")) << run.output;
    }
}

// The game test suite runs once per profile: the scripts see the profile's player and generation.
TEST(DeviceProfileInScripts, ApplicationPlatformAndGenerationFollowTheProfile)
{
    const MirelRun run = RunTestSceneHeadless("FrameInput", 1, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, run.status) << run.output;
    const std::string expected = TestProfileName() == "desktop" ? "platform 2 generation 0" : "platform 8 generation 16";
    EXPECT_EQ(std::vector<std::string>{expected}, TaggedLines(run.output, "Device")) << run.output;
}

// A click, two fingers, a key and a tilt, one after the other, and one malformed line.
TEST(InputScriptRun, EveryEventReachesTheScriptsOnItsFrameTheSameInTwoRuns)
{
    char folder[] = "/tmp/mirel-input-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/run.input";
    {
        std::ofstream file(script);
        file << "# frame event arguments\n"
                "3 pointer down 0 512 384\n"
                "5 pointer up 0 512 384\n"
                "6 touch 1 began 100 200\n"
                "7 touch 2 began 300 400\n"
                "8 touch 1 ended 100 200\n"
                "8 touch 2 ended 300 400\n"
                "9 key down 13\n"
                "10 key up 13\n"
                "11 accel 0.5 0 -1\n"
                "12 shake 3\n"; // line 11: no such event
    }
    const std::string environment = "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + script + "'";
    const MirelRun run = RunTestSceneHeadless("FrameInput", 12, environment);
    ASSERT_EQ(0, run.status) << run.output;
    // "<frame> ...": what the probe saw; the mouse of the touches is the mean of their positions.
    const std::vector<std::string> expected = {
        "3 mouse down 0 at 512 384 0",
        "5 mouse up 0 at 512 384 0",
        "6 mouse down 0 at 100 200 0",
        "6 touches 1 held 10 [0 0 100 200 0 0]",
        "7 mouse down 1 at 200 300 0",
        "7 touches 2 held 11 [0 2 100 200 0 0] [1 0 300 400 0 0]",
        "8 mouse up 0 at 200 300 0",
        "8 mouse up 1 at 200 300 0",
        "8 touches 2 held 00 [0 3 100 200 0 0] [1 3 300 400 0 0]",
        "9 key down 13",
        "10 key up 13",
        "11 acceleration 0.5 0 -1",
    };
    EXPECT_EQ(expected, TaggedLines(run.output, "Input")) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, script + ":11: unknown event 'shake'")) << run.output;
    EXPECT_EQ(size_t(14), TaggedLines(run.output, "FrameTime").size()) << "the run goes on after the refused line";

    const MirelRun again = RunTestSceneHeadless("FrameInput", 12, environment);
    ASSERT_EQ(0, again.status) << again.output;
    EXPECT_EQ(TaggedLines(run.output, "Input"), TaggedLines(again.output, "Input"));
    EXPECT_EQ(TaggedLines(run.output, "FrameTime"), TaggedLines(again.output, "FrameTime"));
    std::remove(script.c_str());
    rmdir(folder);
}

// The touch table, the emulated mouse and the accelerometer as a scripted run's scripts read them
// every frame, against the committed table (the same on both profiles), and the same in a second
// run: two fingers down and one lifted before the next frame, a drag, a finger that begins and
// ends between two frames, and two acceleration lines.
TEST(InputScriptRun, TouchesTheMouseAndTheAccelerationOfEveryFrameMatchTheCommittedTable)
{
    const std::string fixtures = std::string(std::getenv("MIREL_SOURCE_DIR")) + "/Tests/Fixtures/Input/";
    const std::string environment = "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + fixtures + "TouchRun.input'";
    const MirelRun run = RunTestSceneHeadless("TouchInput", 10, environment);
    ASSERT_EQ(0, run.status) << run.output;
    std::vector<std::string> expected;
    {
        std::ifstream table(fixtures + "TouchRun.expected");
        ASSERT_TRUE(table.good());
        for (std::string line; std::getline(table, line);)
            if (!line.empty() && line[0] != '#')
                expected.push_back(line);
    }
    EXPECT_EQ(expected, TaggedLines(run.output, "Touches")) << run.output;

    const MirelRun again = RunTestSceneHeadless("TouchInput", 10, environment);
    ASSERT_EQ(0, again.status) << again.output;
    EXPECT_EQ(TaggedLines(run.output, "Touches"), TaggedLines(again.output, "Touches"));
}

namespace
{
// The position of the touch that began in a frame's "Touches" line ("[<id> 0 <x> <y> ...").
std::string BeganTouchPosition(const std::vector<std::string>& lines, int frame)
{
    const std::string prefix = std::to_string(frame) + " ";
    for (const std::string& line : lines)
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            const size_t open = line.find('[');
            if (open == std::string::npos)
                return "no touch in: " + line;
            std::istringstream fields(line.substr(open + 1));
            std::string id, phase, x, y;
            fields >> id >> phase >> x >> y;
            return phase == "0" ? x + " " + y : "no began touch in: " + line;
        }
    return "no line for frame " + std::to_string(frame);
}
} // namespace

// Auto-rotation with both landscapes allowed, the device held in landscape left: an allowed turn
// to landscape right posts both notifications and applies orientation 3; a turn to portrait is
// refused by the answers; a touch at one point lands on the same screen position before and after.
TEST(InputScriptRun, DeviceTurnsRotateTheGameViewOnlyWhereTheAnswersAllowAndTouchesStayPut)
{
    const std::string fixtures = std::string(std::getenv("MIREL_SOURCE_DIR")) + "/Tests/Fixtures/Input/";
    const std::string environment = "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + fixtures + "ViewRotation.input'";
    const MirelRun run = RunTestSceneHeadless("ViewRotation", 10, environment);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "-> kMirelViewWillRotate\n")) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "-> kMirelViewDidRotate\n")) << run.output;
    EXPECT_LT(run.output.find("-> kMirelViewWillRotate"), run.output.find("-> kMirelViewDidRotate"));
    EXPECT_EQ(1u, CountOf(run.output, "-> orientation 3\n")) << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "-> orientation 1\n")) << run.output;
    EXPECT_EQ(1u, CountOf(run.output, "-> splash Default")) << run.output;
    const std::vector<std::string> touches = TaggedLines(run.output, "Touches");
    EXPECT_EQ("100 200", BeganTouchPosition(touches, 2)) << run.output;
    EXPECT_EQ(BeganTouchPosition(touches, 2), BeganTouchPosition(touches, 6)) << run.output;
}

namespace
{
// One touch of a "Touches" line: "[<id> <phase> <x> <y> <dx> <dy> <dt>]".
struct LoggedTouch
{
    int frame = 0;
    int id = -1, phase = -1;
    double x = 0.0, y = 0.0;
};

std::vector<LoggedTouch> LoggedTouches(const std::string& output)
{
    std::vector<LoggedTouch> touches;
    for (const std::string& line : TaggedLines(output, "Touches"))
    {
        const int frame = std::atoi(line.c_str());
        for (size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1))
        {
            std::istringstream fields(line.substr(open + 1));
            LoggedTouch touch;
            touch.frame = frame;
            fields >> touch.id >> touch.phase >> touch.x >> touch.y;
            touches.push_back(touch);
        }
    }
    return touches;
}

size_t LineAt(const std::string& output, const std::string& start)
{
    const size_t at = output.find("\n" + start);
    return at == std::string::npos ? at : at + 1;
}
} // namespace

// Two turns that change the view's size (to portrait, allowed here, and back), each brought by
// one frame's input. The views turn after that frame, and the turn draws its two frames (the
// rebuilt surface's, not presented, then the rotated one) outside any other frame: every frame
// steps the fixed clock once, each finger is reported as begun once whatever the turns, it keeps
// the screen position it was given before, across and after them, and the script's frames are
// the player's, the turn's own frames included.
TEST(InputScriptRun, ATurnThatResizesTheViewDrawsItsFramesBetweenFramesAndTouchesKeepTheirFramesAndPositions)
{
    const std::string fixtures = std::string(std::getenv("MIREL_SOURCE_DIR")) + "/Tests/Fixtures/Input/";
    const std::string environment = "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + fixtures + "ViewTurn.input'";
    const int ticks = 10;
    const MirelRun run = RunTestSceneHeadless("ViewTurn", ticks, environment);
    ASSERT_EQ(0, run.status) << run.output;
    const std::string& out = run.output;

    // Both turns: each posts its notifications once, between the frame whose input brought it
    // and the first frame it draws.
    EXPECT_EQ(2u, CountOf(out, "-> kMirelViewWillRotate\n")) << out;
    EXPECT_EQ(2u, CountOf(out, "-> kMirelViewDidRotate\n")) << out;
    EXPECT_EQ(1u, CountOf(out, "-> orientation 1\n")) << out;
    EXPECT_EQ(2u, CountOf(out, "-> orientation 4\n")) << "the splash's, then the turn back\n" << out;
    const size_t first = out.find("-> kMirelViewWillRotate\n");
    const size_t second = out.find("-> kMirelViewWillRotate\n", first + 1);
    EXPECT_LT(LineAt(out, "FrameTime 4 "), first) << out;
    EXPECT_LT(first, out.find("-> orientation 1\n")) << out;
    EXPECT_LT(out.find("-> orientation 1\n"), out.find("-> kMirelViewDidRotate\n")) << out;
    EXPECT_LT(out.find("-> kMirelViewDidRotate\n"), LineAt(out, "FrameTime 5 ")) << out;
    EXPECT_LT(LineAt(out, "FrameTime 9 "), second) << out;
    EXPECT_LT(second, LineAt(out, "FrameTime 10 ")) << out;

    // Two frames before the first tick, one per tick, and two per turn, of which one is shown.
    const std::vector<FrameClocks> clocks = LoggedClocks(out);
    ASSERT_EQ(size_t(ticks + 2 + 2 * 2), clocks.size()) << out;
    for (size_t i = 0; i < clocks.size(); ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(int(i + 1), clocks[i].frame);
        EXPECT_NEAR(0.02, clocks[i].deltaTime, 1e-6);
        if (i > 0)
        {
            EXPECT_NEAR(0.02, clocks[i].realtime - clocks[i - 1].realtime, 1e-6);
        }
    }
    EXPECT_EQ(1u, CountOf(out, "-> presented " + std::to_string(ticks + 2 + 2) + " frames\n")) << out;
    EXPECT_EQ(1u, CountOf(out, "-> 5 screenshots in "))
        << "one per screenshot tick (the second turn follows one), none of a turn's frames\n" << out;

    // Each finger by the position the script gave it: the frames it began and ended on, and the
    // same position in every frame it was reported in.
    const struct
    {
        double x, y;
        int began, ended;
    } fingers[] = {{100, 200, 2, 13}, {300, 400, 4, 6}, {500, 600, 5, 7}, {600, 650, 10, 12}};
    const std::vector<LoggedTouch> touches = LoggedTouches(out);
    for (const auto& finger : fingers)
    {
        SCOPED_TRACE("the finger that began at " + std::to_string(int(finger.x)) + " " + std::to_string(int(finger.y)));
        std::vector<int> beganFrames, endedFrames, framesReported;
        int id = -1;
        for (const LoggedTouch& touch : touches)
            if (touch.frame >= finger.began && touch.frame <= finger.ended && touch.x == finger.x &&
                touch.y == finger.y)
                id = touch.id;
        for (const LoggedTouch& touch : touches)
        {
            if (touch.id != id || touch.frame < finger.began || touch.frame > finger.ended)
                continue;
            framesReported.push_back(touch.frame);
            EXPECT_EQ(finger.x, touch.x) << "frame " << touch.frame;
            EXPECT_EQ(finger.y, touch.y) << "frame " << touch.frame;
            if (touch.phase == 0)
                beganFrames.push_back(touch.frame);
            if (touch.phase == 3)
                endedFrames.push_back(touch.frame);
        }
        // A touch begun at that position anywhere else in the run would be a second report.
        for (const LoggedTouch& touch : touches)
            if (touch.phase == 0 && touch.x == finger.x && touch.y == finger.y && touch.frame != finger.began)
                beganFrames.push_back(touch.frame);
        EXPECT_EQ(std::vector<int>{finger.began}, beganFrames) << out;
        EXPECT_EQ(std::vector<int>{finger.ended}, endedFrames) << out;
        EXPECT_EQ(size_t(finger.ended - finger.began + 1), framesReported.size())
            << "reported in every frame it was down";
    }
}

// A portrait start on a screen wider than high: the screen's size takes the portrait shape
// before the first scene's scripts see it, the same size as a landscape start with the sides
// swapped.
TEST(ViewOrientationRun, APortraitStartOnALandscapeScreenGivesThePortraitSize)
{
    const MirelRun landscape = RunTestSceneHeadless("ViewTurn", 1, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, landscape.status) << landscape.output;
    const MirelRun portrait = RunTestSceneHeadless("PortraitStart", 1, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, portrait.status) << portrait.output;
    const std::vector<std::string> wide = TaggedLines(landscape.output, "Screen");
    const std::vector<std::string> tall = TaggedLines(portrait.output, "Screen");
    ASSERT_EQ(1u, wide.size()) << landscape.output;
    ASSERT_EQ(1u, tall.size()) << portrait.output;
    int wideW = 0, wideH = 0, tallW = 0, tallH = 0;
    ASSERT_EQ(2, std::sscanf(wide[0].c_str(), "%d %d", &wideW, &wideH));
    ASSERT_EQ(2, std::sscanf(tall[0].c_str(), "%d %d", &tallW, &tallH));
    EXPECT_GT(wideW, wideH);
    EXPECT_EQ(wideW, tallH) << portrait.output;
    EXPECT_EQ(wideH, tallW) << portrait.output;
    EXPECT_EQ(0u, CountOf(portrait.output, "-> orientation "))
        << "portrait needs no turn of the view\n" << portrait.output;
}
