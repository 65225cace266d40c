// The README's "Make a scene" guide, followed as a new user would: the example under
// Content/Examples/FallingBox is copied to a fresh folder outside the repository, the guide's own
// commands (read from the README, so that the guide cannot go stale) compile its script, build its
// data and run it headless, and the box's logged heights are checked against a semi-implicit
// Euler fall at the fixed step until it rests on the ground. The mistakes a scene's author makes
// most (an assembly list without its empty slot, no settings include, no debug information) each
// end in the one message that names them.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{
std::string FromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadText(const fs::path& path)
{
    std::ifstream input(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The commands of the guide: the lines of the first shell block after the "Make a scene"
// heading, without comments and blank lines.
std::vector<std::string> GuideCommands()
{
    const std::string readme = ReadText(fs::path(FromEnvironment("MIREL_SOURCE_DIR")) / "README.md");
    std::vector<std::string> commands;
    const size_t section = readme.find("\n## Make a scene");
    if (section == std::string::npos)
        return commands;
    const size_t open = readme.find("\n```sh\n", section);
    const size_t close = open == std::string::npos ? open : readme.find("\n```", open + 6);
    if (close == std::string::npos)
        return commands;
    std::istringstream block(readme.substr(open + 7, close - open - 7));
    std::string line;
    while (std::getline(block, line))
    {
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line[start] != '#')
            commands.push_back(line.substr(start));
    }
    return commands;
}

// The text of the first fenced block of the language after the "Make a scene" heading.
std::string GuideBlock(const std::string& language)
{
    const std::string readme = ReadText(fs::path(FromEnvironment("MIREL_SOURCE_DIR")) / "README.md");
    const size_t section = readme.find("\n## Make a scene");
    const std::string fence = "\n```" + language + "\n";
    const size_t open = section == std::string::npos ? section : readme.find(fence, section);
    const size_t close = open == std::string::npos ? open : readme.find("\n```", open + fence.size() - 1);
    if (close == std::string::npos)
        return std::string();
    return readme.substr(open + fence.size(), close - open - fence.size() + 1);
}

struct Step
{
    int step;
    double height;
};

// "FallingBox step <n> height <y>" lines, in output order.
std::vector<Step> LoggedSteps(const std::string& output)
{
    std::vector<Step> steps;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
    {
        std::istringstream fields(line);
        std::string tag, stepWord, heightWord;
        Step step{};
        if (fields >> tag >> stepWord >> step.step >> heightWord >> step.height && tag == "FallingBox" &&
            stepWord == "step" && heightWord == "height")
            steps.push_back(step);
    }
    return steps;
}

class ExampleSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mirel-example-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Scratch = folder;
        m_Scene = m_Scratch / "my-scene";
        fs::copy(fs::path(FromEnvironment("MIREL_SOURCE_DIR")) / "Content/Examples/FallingBox", m_Scene,
                 fs::copy_options::recursive);
        m_Commands = GuideCommands();
        ASSERT_EQ(3u, m_Commands.size()) << "the guide's steps are three commands";
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Scratch, ignored);
    }

    // Runs one of the guide's commands in the scene's folder, as the guide says, with the build
    // folder the guide calls $MIREL_BUILD; the run is headless with a fresh home.
    MirelRun RunGuideCommand(size_t index, const std::string& replace = "", const std::string& with = "")
    {
        std::string command = m_Commands[index];
        if (!replace.empty() && command.find(replace) != std::string::npos)
            command.replace(command.find(replace), replace.size(), with);
        const std::string quoted = "'" + command + "'";
        return RunCapturingOutput("cd '" + m_Scene.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen MIREL_PROFILE=" +
                                  TestProfileName() + " MIREL_HOME='" + (m_Scratch / "home").string() + "' MIREL_SHOTS='" +
                                  (m_Scratch / "shots").string() + "' MIREL_BUILD='" + FromEnvironment("MIREL_BUILD_DIR") +
                                  "' timeout 200 sh -c " + quoted + " 2>&1");
    }

    // The three commands in order; the output of each is kept, and the run's is returned.
    MirelRun FollowGuide(const std::string& compileReplace = "", const std::string& compileWith = "")
    {
        const MirelRun compiled = RunGuideCommand(0, compileReplace, compileWith);
        EXPECT_EQ(0, compiled.status) << m_Commands[0] << "\n" << compiled.output;
        m_Built = RunGuideCommand(1);
        EXPECT_EQ(0, m_Built.status) << m_Commands[1] << "\n" << m_Built.output;
        return RunGuideCommand(2);
    }

    void EditDescription(const std::function<void(json&)>& edit)
    {
        json description;
        std::ifstream(m_Scene / "mainData.json") >> description;
        edit(description);
        std::ofstream(m_Scene / "mainData.json") << description.dump(2);
    }

    fs::path m_Scratch;
    fs::path m_Scene;
    std::vector<std::string> m_Commands;
    MirelRun m_Built;
};

// The fixed step the example's settings give (the engine's shared settings piece).
double FixedStepSeconds()
{
    json settings;
    std::ifstream(fs::path(FromEnvironment("MIREL_SOURCE_DIR")) / "Content/GameSettings.include.json") >> settings;
    for (const json& object : settings["objects"])
        if (object["class"] == "TimeManager")
            return object["fields"]["Fixed Timestep"].get<double>();
    return NAN;
}

// The box of the example starts at 3 m, half a metre of it above its centre, over a ground whose
// top is at 0, under the physics manager's default gravity. Resting contacts sink by the physics
// manager's default minimum penetration (0.01 m), so the box rests at 0.5 - 0.01.
const double kStartHeight = 3.0;
const double kDefaultMinPenetration = 0.01;
const double kRestingHeight = 0.5 - kDefaultMinPenetration;
const double kGravity = 9.81;

void ExpectFallAndRest(const std::vector<Step>& steps, const std::string& output)
{
    const double dt = FixedStepSeconds();
    ASSERT_NEAR(0.025, dt, 1e-9);
    ASSERT_GT(steps.size(), 60u) << output;
    // Semi-implicit Euler at the fixed step: v(n) = v(n-1) - g dt, y(n) = y(n-1) + v(n) dt, so
    // y(n) = y0 - g dt^2 n (n + 1) / 2. FixedUpdate of step k runs before that step's simulation,
    // so it sees y(k - 1).
    size_t free = 0;
    for (const Step& step : steps)
    {
        const double n = step.step - 1;
        const double predicted = kStartHeight - kGravity * dt * dt * n * (n + 1) / 2;
        if (predicted < kRestingHeight + 0.15)
            break; // contact starts within the collision margins from here on
        SCOPED_TRACE("step " + std::to_string(step.step));
        EXPECT_NEAR(predicted, step.height, 2e-5);
        ++free;
    }
    // From 3 m the fall takes about 0.7 s: some 26 steps in the air before contact.
    EXPECT_GE(free, 25u) << output;
    EXPECT_LE(free, 28u) << output;
    // Then it comes to rest on the ground. At some 7 m/s the step of contact pushes it into the
    // ground by a fraction of its size, never through it.
    for (const Step& step : steps)
        EXPECT_GT(step.height, kRestingHeight - 0.25) << "step " << step.step;
    const std::vector<Step> last(steps.end() - 20, steps.end());
    for (const Step& step : last)
        EXPECT_NEAR(kRestingHeight, step.height, 1e-3) << "step " << step.step;
    EXPECT_NEAR(last.front().height, last.back().height, 1e-4);
}
} // namespace

TEST(ExampleScene, TheGuideShowsTheCommittedExampleWhole)
{
    const fs::path example = fs::path(FromEnvironment("MIREL_SOURCE_DIR")) / "Content/Examples/FallingBox";
    const std::string shown = GuideBlock("json");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(json::parse(ReadText(example / "mainData.json")), json::parse(shown));
    EXPECT_EQ(ReadText(example / "FallingBox.cs"), GuideBlock("cs"));
}

TEST_F(ExampleSceneTest, TheGuidesThreeCommandsBuildAndRunTheExampleAndTheBoxFallsAndRests)
{
    const MirelRun run = FollowGuide();
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, m_Built.output.find("wrote " + (m_Scene / "Data/mainData").string())) << m_Built.output;
    EXPECT_TRUE(fs::exists(m_Scene / "Data/Managed/MirelEngine.dll"));
    EXPECT_TRUE(fs::exists(m_Scene / "Data/Managed/FallingBox.dll.mdb"));
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("does not match the file name")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("-> presented")) << run.output;
    ExpectFallAndRest(LoggedSteps(run.output), run.output);

    // Built with debug information, each log line names the script's file and line, not the
    // engine's binding.
    EXPECT_EQ(0u, CountOf(run.output, "MirelEngineDebug")) << run.output;
    const size_t logged = LoggedSteps(run.output).size();
    EXPECT_EQ(logged, CountOf(run.output, "FallingBox.cs Line: 12)")) << run.output;
}

TEST_F(ExampleSceneTest, WithoutDebugInformationALogLineNamesNoFile)
{
    const MirelRun run = FollowGuide("-debug ", "");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_FALSE(fs::exists(m_Scene / "Data/Managed/FallingBox.dll.mdb"));
    const size_t logged = LoggedSteps(run.output).size();
    ASSERT_GT(logged, 60u) << run.output;
    EXPECT_EQ(0u, CountOf(run.output, "MirelEngineDebug")) << run.output;
    EXPECT_EQ(logged, CountOf(run.output, " \n(Filename:  Line: 0)\n")) << run.output;
}

TEST_F(ExampleSceneTest, AnAssemblyListWithoutTheEmptySlotIsMendedByTheBuilderAndTheScriptRuns)
{
    EditDescription([](json& description) {
        for (json& object : description["objects"])
            if (object["class"] == "MonoManager")
                object["fields"]["m_AssemblyNames"] = json::array({"MirelEngine.dll", "FallingBox.dll"});
    });
    const MirelRun run = FollowGuide();
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1u, CountOf(m_Built.output, "field 'm_AssemblyNames': slot 1 is kept empty for the engine's first-pass "
                                          "assembly, so 'FallingBox.dll' moves to slot 2"))
        << m_Built.output;
    EXPECT_EQ(std::string::npos, run.output.find("does not match the file name")) << run.output;
    ExpectFallAndRest(LoggedSteps(run.output), run.output);
}

TEST_F(ExampleSceneTest, ASceneWithoutTheSettingsIncludeNamesTheMissingManagerAndItsFile)
{
    EditDescription([](json& description) { description.erase("include"); });
    const MirelRun run = FollowGuide();
    EXPECT_EQ(1, run.status) << run.output;
    // The fixed start-up lines stay, and one line after them names the class and the file.
    EXPECT_NE(std::string::npos, run.output.find("PlayerInitEngineNoGraphics settings: Could not preload global game manager #0\n"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("   engine intialization failed\n")) << run.output;
    const std::string naming = "PlayerInitEngineNoGraphics: \"" + (m_Scene / "Data/mainData").string() +
                               "\" holds no PlayerSettings (game-manager slot 0, local ID 1); a scene's description gets "
                               "the settings managers with \"include\": \"GameSettings.include.json\".\n";
    EXPECT_EQ(1u, CountOf(run.output, naming)) << run.output;
}
