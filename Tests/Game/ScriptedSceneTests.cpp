// Scenes whose C# scripts run in the real `mirel`, headless: a script that moves its object every
// frame (its logged positions checked frame by frame against the motion its code describes),
// native messages posted to a behaviour from a worker thread (each delivered once, after that
// frame's LateUpdate), and an engine assembly with an internal call that has no native side
// (start-up fails naming it, with the runtime-start message and status 1).
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The lines of the run that start with the tag, with the tag removed, in output order.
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

class ScriptedSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mirel-scene-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Scratch = folder;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Scratch, ignored);
    }

    std::string m_Scratch;
};

struct Position
{
    float x, y, z;
};

// What MovingObjectScript's Update does to its object: one unit along its own forward axis, then
// a quarter turn about y; after `frame` updates it has taken `frame` steps, step k (0-based)
// along the forward axis turned k quarter turns.
Position MoverAfter(int frame)
{
    Position p{0.0f, 0.0f, 0.0f};
    for (int k = 0; k < frame; ++k)
    {
        const double angle = k * M_PI / 2.0;
        p.x += float(std::sin(angle));
        p.z += float(std::cos(angle));
    }
    return p;
}

// The rider stays where the scene puts it until the third update hangs it two units above the
// mover, which carries it from then on (the offset lies on the turning axis).
Position RiderAfter(int frame)
{
    if (frame < 3)
        return Position{5.0f, 0.0f, 5.0f};
    const Position mover = MoverAfter(frame);
    return Position{mover.x, mover.y + 2.0f, mover.z};
}

void ExpectLoggedPosition(const std::string& line, const std::string& what, const Position& expected)
{
    SCOPED_TRACE(line);
    std::istringstream fields(line);
    std::string loggedWhat;
    fields >> loggedWhat;
    if (loggedWhat == "rider")
    {
        std::string frame;
        fields >> frame;
        loggedWhat += " " + frame;
    }
    Position logged{NAN, NAN, NAN};
    fields >> logged.x >> logged.y >> logged.z;
    EXPECT_EQ(what, loggedWhat);
    // The script logs three decimals.
    EXPECT_NEAR(expected.x, logged.x, 2e-3f);
    EXPECT_NEAR(expected.y, logged.y, 2e-3f);
    EXPECT_NEAR(expected.z, logged.z, 2e-3f);
}
} // namespace

TEST_F(ScriptedSceneTest, TheMovingObjectScriptMovesItsObjectEveryFrameOfTheRun)
{
    // The scene as the data builder writes it, with the assemblies its scripts come from in the
    // Managed folder beside it, as in the game's own Data folder.
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "MovingObject";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    const fs::path data = fs::path(m_Scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");

    const int ticks = 7;
    const MirelRun run = RunMirelHeadless(data.string(), ticks, m_Scratch);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("cant resolve internal call")) << run.output;
    // A script exception is logged as "<Type>Exception: <message>".
    EXPECT_EQ(std::string::npos, run.output.find("Exception:")) << run.output;

    // Two frames before the first tick, then one per tick: each runs Update once.
    const int frames = ticks + 2;
    const std::vector<std::string> lines = TaggedLines(run.output, "MovingObject");
    ASSERT_EQ(size_t(1 + 2 * frames), lines.size()) << run.output;
    ExpectLoggedPosition(lines[0], "start", Position{0.0f, 0.0f, 0.0f});
    for (int frame = 1; frame <= frames; ++frame)
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ExpectLoggedPosition(lines[size_t(2 * frame - 1)], std::to_string(frame), MoverAfter(frame));
        ExpectLoggedPosition(lines[size_t(2 * frame)], "rider " + std::to_string(frame), RiderAfter(frame));
    }
}

TEST_F(ScriptedSceneTest, NativeMessagesPostedFromAThreadReachTheScriptOnceAfterThatFramesLateUpdate)
{
    const std::string data = std::string(MIREL_TEST_DATA) + "/GameNativeMessage";
    const MirelRun run = RunMirelHeadless(data, 4, m_Scratch);
    ASSERT_EQ(0, run.status) << run.output;

    // Frame by frame, as the probe logs it: the posts at the third Update arrive in that frame,
    // after its LateUpdate and before the next Update, in posting order, the empty text as "".
    const std::vector<std::string> expected = {
        "1 update", "1 lateupdate", "2 update", "2 lateupdate",
        "3 update", "3 lateupdate", "3 received 'posted at frame 3'", "3 received ''",
        "4 update", "4 lateupdate", "5 update", "5 lateupdate", "6 update", "6 lateupdate",
    };
    EXPECT_EQ(expected, TaggedLines(run.output, "NativeMessageProbe")) << run.output;
    // A message for an object the scene lacks is reported once and dropped.
    EXPECT_EQ(1u, CountOf(run.output, "SendMessage: object NoSuchObject not found!\n")) << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "does not have receiver")) << run.output;
}

TEST_F(ScriptedSceneTest, AnEngineInternalCallWithoutNativeSideFailsStartUpBeforeAnyScriptRuns)
{
    const std::string data = std::string(MIREL_TEST_DATA) + "/GameUnboundInternalCall";
    const MirelRun run = RunMirelHeadless(data, 3, m_Scratch);
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("MirelEngine.StartupProbe::UnboundProbe")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("   mono intialization failed\n")) << run.output;
    // Every other call of the engine assembly is bound: only the probe is named.
    EXPECT_EQ(1u, CountOf(run.output, "VerifyInternalCallsBound: internal call ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("UnboundCaller got")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("-> presented")) << run.output;
}

TEST_F(ScriptedSceneTest, ScriptsLoadedFromTheLevelAwakeStartAndUpdateInTheirScriptsExecutionOrder)
{
    // The scene's file holds the late behaviour (order +50) before the early one (order -50).
    const std::string data = std::string(MIREL_TEST_DATA) + "/GameExecutionOrder";
    const MirelRun run = RunMirelHeadless(data, 2, m_Scratch);
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<std::string> expected = {
        "Early Awake", "Late Awake", "Early Start", "Late Start",
        "Early Update", "Late Update", "Early Update", "Late Update",
    };
    EXPECT_EQ(expected, TaggedLines(run.output, "ExecutionOrder")) << run.output;
}
