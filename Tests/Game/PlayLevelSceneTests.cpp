// The shipped play scene's objects in `mirel`, headless on a fixed frame time (the PlayLevel test
// scene includes them whole and adds a probe that logs every tenth frame what the HUD shows): the
// built-in first level with twelve passengers aboard, Escape pausing and resuming, the truck's bed
// tipped until every passenger is lost, and the shots of the pause and end panels.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneShotChecks.h"
#include "Tests/TestSupport/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// The HUD's camera shows 10 units of height; a panel's backing is 7 × 4.5 units about the middle
// of the screen, its buttons' faces 1.8 × 0.9 with their centres 0.8 below it.
const double kPanelHalfWidth = 3.5;
const double kPanelHalfHeight = 2.25;
const SceneShot::Rgb kPausePanel{0.12, 0.25, 0.45};
const SceneShot::Rgb kEndPanel{0.55, 0.12, 0.1};
const SceneShot::Rgb kButton{0.95, 0.78, 0.25};

// What the probe logged of one frame.
struct ProbeLine
{
    int frame = 0;
    std::string counter;
    double scale = -1, pauseY = -1, endY = -1;
    int paused = -1, controls = -1, aboard = -1, inPlay = -1;
    double z = 0, bar = -1;
    std::string clock;
};

std::vector<ProbeLine> ProbeLines(const std::string& output)
{
    std::vector<ProbeLine> lines;
    for (const std::vector<std::string>& words : LinesTagged(output, "PlayLevel"))
    {
        // PlayLevel frame F counter C scale S paused P controls K pause Y end Y aboard A inplay I
        if (words.size() < 19)
            continue;
        ProbeLine line;
        line.frame = std::atoi(words[2].c_str());
        line.counter = words[4];
        line.scale = std::atof(words[6].c_str());
        line.paused = std::atoi(words[8].c_str());
        line.controls = std::atoi(words[10].c_str());
        line.pauseY = std::atof(words[12].c_str());
        line.endY = std::atof(words[14].c_str());
        line.aboard = std::atoi(words[16].c_str());
        line.inPlay = std::atoi(words[18].c_str());
        // ... z Z y Y clock C bar B
        if (words.size() >= 27)
        {
            line.z = std::atof(words[20].c_str());
            line.clock = words[24];
            line.bar = std::atof(words[26].c_str());
        }
        lines.push_back(line);
    }
    return lines;
}

const ProbeLine* At(const std::vector<ProbeLine>& lines, int frame)
{
    for (const ProbeLine& line : lines)
        if (line.frame == frame)
            return &line;
    return nullptr;
}

struct PlayRun
{
    bool taken = false;
    std::string output;
    Image small, full;
};

// `keyFrames`: frames on which Escape goes down (up two frames later); `probeMode` is the probe's
// PLAY_LEVEL_PROBE.
void RunPlayLevel(int frames, const std::vector<int>& keyFrames, const std::string& probeMode, PlayRun& run)
{
    char folder[] = "/tmp/mirel-playlevel-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const fs::path input = fs::path(folder) / "input.txt";
    {
        std::ofstream script(input);
        for (int frame : keyFrames)
            script << frame << " key down 27\n" << frame + 2 << " key up 27\n";
    }
    std::string environment = "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input.string() + "'";
    if (!probeMode.empty())
        environment += " PLAY_LEVEL_PROBE=" + probeMode;
    run.taken = RunAndTakeLastShot("PlayLevel", frames, 128, 96, run.small, run.output, &run.full, environment);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// The panel's backing at its corners' insides and beside its title, its first button's face,
// and the world beside the panel, which is not the panel's colour.
void ExpectPanelShown(const Image& shot, const SceneShot::Rgb& panel, double firstButtonX)
{
    using SceneShot::ToScreen;
    SceneShot::ExpectPixel(shot, ToScreen(-kPanelHalfWidth + 0.2, -kPanelHalfHeight + 0.2), panel, "lower left of the backing");
    SceneShot::ExpectPixel(shot, ToScreen(kPanelHalfWidth - 0.2, kPanelHalfHeight - 0.2), panel, "upper right of the backing");
    SceneShot::ExpectPixel(shot, ToScreen(kPanelHalfWidth - 0.4, 0.4), panel, "beside the title");
    SceneShot::ExpectPixel(shot, ToScreen(firstButtonX - 0.8, -0.8 + 0.4), kButton, "the first button's face");
    const SceneShot::ScreenPoint outside = ToScreen(-kPanelHalfWidth - 0.3, 0);
    const uint8_t* pixel = shot.GetImageData() + (size_t(outside.y) * size_t(shot.GetWidth()) + size_t(outside.x)) * 4;
    EXPECT_GT(std::abs(int(pixel[2]) - int(panel.b * 255)) + std::abs(int(pixel[0]) - int(panel.r * 255)), 20)
        << "the world beside the panel";
}
// The committed Tutorial01 drive (Tests/Fixtures/Drives), a finger on the right half, lifted before the ramp and the bump; the prefs the run
// stored come back in `prefs`.
MirelRun RunTutorialDrive(std::string& prefs)
{
    MirelRun run;
    char folder[] = "/tmp/mirel-playlevel-drive-XXXXXX";
    if (!mkdtemp(folder))
        return run;
    const fs::path data = fs::path(folder) / "Data";
    LinkTestSceneData(fs::path(MIREL_TEST_DATA) / "PlayLevel", data, true);
    const std::string input = std::string(MIREL_SOURCE_FIXTURES) + "/Drives/Tutorial01.input";
    run = RunMirelHeadless(data.string(), 1400, folder, "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    std::ifstream prefsFile(fs::path(folder) / "home" / "prefs.xml");
    prefs.assign((std::istreambuf_iterator<char>(prefsFile)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return run;
}
} // namespace

// Twelve passengers board in the first frames and the counter says so; Escape stops time and
// slides the pause panel in (in real time, with the game stopped), a second Escape resumes and
// slides it out again.
TEST(PlayLevelScene, TheCounterShowsTwelveAndEscapePausesAndResumes)
{
    PlayRun run;
    RunPlayLevel(300, {100, 200}, "", run);
    ASSERT_TRUE(run.taken) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::vector<ProbeLine> lines = ProbeLines(run.output);
    ASSERT_EQ(30u, lines.size()) << run.output;

    // frame, counter, scale, paused, pause panel's height (12 hidden, 0 shown)
    const struct
    {
        int frame;
        double scale;
        int paused;
        double pauseY;
    } rows[] = {
        {10, 1, 0, 12}, {90, 1, 0, 12}, {140, 0, 1, 0}, {190, 0, 1, 0}, {260, 1, 0, 12}, {300, 1, 0, 12},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("frame " + std::to_string(row.frame));
        const ProbeLine* line = At(lines, row.frame);
        ASSERT_NE(nullptr, line);
        EXPECT_EQ("12", line->counter);
        EXPECT_EQ(12, line->aboard);
        EXPECT_NEAR(row.scale, line->scale, 1e-3);
        EXPECT_EQ(row.paused, line->paused);
        EXPECT_EQ(row.paused == 0 ? 1 : 0, line->controls);
        EXPECT_NEAR(row.pauseY, line->pauseY, 1e-3);
        EXPECT_NEAR(12.0, line->endY, 1e-3) << "the end panel stays away";
    }
}

// Paused, the shot shows the pause panel where the HUD's orthographic camera puts it.
TEST(PlayLevelScene, ThePausePanelShotShowsThePanelWhereTheHudCameraPutsIt)
{
    PlayRun run;
    RunPlayLevel(200, {100}, "", run);
    ASSERT_TRUE(run.taken) << run.output;
    const std::vector<ProbeLine> lines = ProbeLines(run.output);
    ASSERT_FALSE(lines.empty()) << run.output;
    ASSERT_EQ(200, lines.back().frame);
    ASSERT_EQ(1, lines.back().paused);
    ASSERT_NEAR(0.0, lines.back().pauseY, 1e-3);
    ExpectPanelShown(run.full, kPausePanel, -2.2);
    ExpectMatchesGolden(run.small, "PlayLevel/PausePanel-" + TestProfileName() + ".png", 2);
}

// The truck's bed tipped nose up drops every passenger: the last loss slows time down to a tenth
// and the end panel slides in; the shot shows it.
TEST(PlayLevelScene, TippingTheBedLosesEveryPassengerAndShowsTheEndPanelAtATenthOfTheSpeed)
{
    PlayRun run;
    RunPlayLevel(400, {}, "tip", run);
    ASSERT_TRUE(run.taken) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::vector<ProbeLine> lines = ProbeLines(run.output);
    ASSERT_EQ(40u, lines.size()) << run.output;
    const ProbeLine* before = At(lines, 60);
    ASSERT_NE(nullptr, before);
    EXPECT_EQ(12, before->inPlay);
    EXPECT_EQ("12", before->counter);
    const ProbeLine& last = lines.back();
    EXPECT_EQ(0, last.inPlay);
    EXPECT_EQ(0, last.aboard);
    EXPECT_EQ("0", last.counter);
    EXPECT_EQ(0, last.controls);
    EXPECT_EQ(0, last.paused);
    EXPECT_NEAR(0.1, last.scale, 1e-3);
    EXPECT_NEAR(0.0, last.endY, 1e-3);
    EXPECT_NEAR(12.0, last.pauseY, 1e-3);
    // Time never goes below the tenth while the end panel is out.
    for (const ProbeLine& line : lines)
    {
        if (line.endY < 11.0)
        {
            EXPECT_NEAR(0.1, line.scale, 1e-3) << "frame " << line.frame;
        }
    }
    ExpectPanelShown(run.full, kEndPanel, -1.2);
    // Where the passengers fall follows chaotic contacts: where multiply-adds are fused they land
    // elsewhere beside the panel (1.4% of the pixels seen on the desktop, 0.1% on the iPad). Up to
    // 5% may differ there; elsewhere every pixel holds to 2/255. The panel is checked above.
    ExpectNearGolden(run.small, "PlayLevel/EndPanel-" + TestProfileName() + ".png", MathTest::kMayFuseMultiplyAdd ? 0.05 : 0.0);
}

// The shipped build started on its play scene: Escape pauses, and the pause panel's MENU button,
// tapped where the HUD's camera shows it, goes back to the menu scene, which wakes once.
TEST(PlayLevelScene, TheShippedPlaySceneGoesBackToTheMenuFromThePausePanel)
{
    char folder[] = "/tmp/mirel-playlevel-menu-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const SceneShot::ScreenPoint menu = SceneShot::ToScreen(2.2, -0.8);
    const std::string at = std::to_string(menu.x) + " " + std::to_string(menu.y);
    const std::string input = std::string(folder) + "/input.txt";
    std::ofstream(input) << "60 key down 27\n62 key up 27\n100 pointer move " << at << "\n100 pointer down 0 " << at
                         << "\n101 pointer up 0 " << at << "\n";
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, 200, folder,
                                          "MIREL_START_LEVEL=2 MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const size_t level = run.output.find("LevelController: no level chosen; playing the built-in first level");
    ASSERT_NE(std::string::npos, level) << run.output;
    const size_t awake = run.output.find("PauseMenu: the menu is awake", level);
    ASSERT_NE(std::string::npos, awake) << "the menu scene after the level\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("PauseMenu: the menu is awake", awake + 1)) << run.output;
}

// A finger on the right half drives the built-in first level through its finish gate (the drive
// of the PlayDrive scene, here with twelve passengers): the stored result counts the passengers
// the HUD showed aboard at the end and a clock time, and the completion hands over to the menu
// (made from its prefab, as no menu came before): it finds every child its slides name, then the
// level's progress object goes; a second run stores the same result. The desktop has no touch
// zones: there the truck stays and nothing is stored.
TEST(PlayLevelScene, ADriveThroughTheGateStoresWhatTheHudShowedAndHandsOverToTheMenu)
{
    const bool desktop = TestProfileName() == "desktop";
    std::string prefs;
    const MirelRun run = RunTutorialDrive(prefs);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    const std::vector<ProbeLine> lines = ProbeLines(run.output);
    ASSERT_EQ(140u, lines.size()) << run.output;
    if (desktop)
    {
        EXPECT_EQ(std::string::npos, prefs.find("Result_Tutorial01")) << prefs;
        EXPECT_EQ(1, lines.back().controls);
        EXPECT_EQ("12", lines.back().counter);
        return;
    }
    // The last line with controls on, and the last with the progress object still there.
    const ProbeLine* driving = nullptr;
    const ProbeLine* ended = nullptr;
    for (const ProbeLine& line : lines)
    {
        if (line.controls == 1)
            driving = &line;
        if (line.aboard >= 0)
            ended = &line;
    }
    ASSERT_NE(nullptr, driving);
    ASSERT_NE(nullptr, ended);
    ASSERT_LT(driving->frame, 1000) << "the gate ends the level";
    EXPECT_EQ(-1, lines.back().aboard) << "the completion destroys the level's progress object";
    EXPECT_NEAR(1.0, lines.back().scale, 1e-3) << "the score report gives time back";
    EXPECT_EQ(std::to_string(ended->aboard), ended->counter);
    EXPECT_GT(ended->aboard, 0);
    // While driving, the clock's text counts up, and the track bar follows the truck's place
    // along the level (the bar never runs ahead of the truck, and the gate is near its end).
    const ProbeLine* first = At(lines, 60);
    ASSERT_NE(nullptr, first);
    EXPECT_LT(first->clock, driving->clock) << "the clock's digits rise";
    EXPECT_LT(first->bar, driving->bar);
    EXPECT_GT(driving->bar, 0.5);
    EXPECT_GT(driving->z, first->z);

    // rank % ... % time in hundredths % passengers %
    const std::string key = "<string key=\"Result_Tutorial01\">";
    const size_t at = prefs.find(key);
    ASSERT_NE(std::string::npos, at) << prefs;
    std::vector<std::string> fields;
    std::string field;
    for (size_t i = at + key.size(); i < prefs.size() && prefs[i] != '<'; ++i)
        if (prefs[i] == '%')
        {
            fields.push_back(field);
            field.clear();
        }
        else
            field += prefs[i];
    ASSERT_GE(fields.size(), 5u) << prefs;
    EXPECT_EQ(std::to_string(ended->aboard), fields[4]);
    // The clock ran from the load to the gate, at 60 frames a second.
    const int hundredths = std::atoi(fields[3].c_str());
    EXPECT_GT(hundredths, 0);
    EXPECT_LE(hundredths, (driving->frame + 10) * 100 / 60);

    // The menu made from its prefab finds every child the completion slides in.
    EXPECT_EQ(std::string::npos, run.output.find("no child named")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("MenuSystem.SlideInLevelPanel")) << run.output;

    std::string again;
    const MirelRun second = RunTutorialDrive(again);
    ASSERT_EQ(0, second.status) << second.output;
    const size_t againAt = again.find(key);
    ASSERT_NE(std::string::npos, againAt) << again;
    const auto storedText = [&key](const std::string& text, size_t from) {
        return text.substr(from, text.find('<', from + key.size()) - from);
    };
    EXPECT_EQ(storedText(prefs, at), storedText(again, againAt));
}
