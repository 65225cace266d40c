// The shipped build started on its play scene: a finger on the right half drives the built-in first
// level through its finish gate, and the completion hands over to the menu made from its prefab,
// parked beside the play area. Once the level's own camera is switched off, the play scene's menu
// camera shows the menu's level panel and medal row where that camera's projection puts them.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneShotChecks.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
using SceneShot::Rgb;
using SceneShot::ScreenPoint;

// The play scene's menu camera (Content/Scenes/Play/PlayScene.include.json): at (85, 0, 0), turned
// 90° about y to look along +x, a vertical field of 60°.
const glm::dvec3 kMenuCamera{85, 0, 0};
const double kFieldOfView = 60.0;
const Rgb kMenuBackground{0.55, 0.75, 0.95};
// Where the menu parks in a level scene, turned the same way (MenuSystem.ParkedPosition/Euler).
const glm::dvec3 kParked{105, 0, 0};
// The prefab's parts (Content/Resources/GameResources.resources.json), in the menu's own space.
// The tab column's backing beside the list, the list's, and the level panel's behind the details.
const Rgb kLevelPanel{0.16, 0.28, 0.46};
const Rgb kListPanel{0.2, 0.24, 0.32};
const Rgb kDetailsBacking{0.2, 0.24, 0.32};
const Rgb kUnearned{0.30, 0.30, 0.30};
// The first two medals' earned looks (the prefab's MedalEarned0 and MedalEarned1 materials).
const Rgb kEarned[] = {{0.8, 0.5, 0.2}, {0.75, 0.75, 0.8}};
// The panels' backings stand half a unit behind the menu's plane.
const double kBackingZ = 0.5;

const glm::dquat kTurned = glm::angleAxis(glm::radians(90.0), glm::dvec3(0, 1, 0));

// A point of the parked menu in screen pixels (origin bottom left) through the menu camera.
ScreenPoint MenuToScreen(double x, double y, double z = 0)
{
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    const glm::dvec3 world = kParked + kTurned * glm::dvec3(x, y, z);
    // World to camera: undo the camera's place and turn, then flip z, as the engine's view looks
    // down -z of a right-handed space while the scene's space is left-handed.
    const glm::dmat4 view = glm::scale(glm::dmat4(1.0), glm::dvec3(1, 1, -1)) * glm::mat4_cast(glm::inverse(kTurned)) *
                            glm::translate(glm::dmat4(1.0), -kMenuCamera);
    const glm::dmat4 projection =
        glm::perspective(glm::radians(kFieldOfView), double(screen.width) / screen.height, 0.3, 200.0);
    const glm::dvec4 clip = projection * view * glm::dvec4(world, 1.0);
    const glm::dvec3 ndc = glm::dvec3(clip) / clip.w;
    return {int((ndc.x + 1) / 2 * screen.width + 0.5), int((ndc.y + 1) / 2 * screen.height + 0.5)};
}

// The last value a "Recording metadata: <what> " line of the finish gave, "" for none.
std::string FinishValue(const std::string& output, const std::string& what)
{
    const std::string tag = "Recording metadata: " + what + " ";
    const size_t at = output.rfind(tag);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

struct CompletionRun
{
    MirelRun run;
    Image full, small;
    bool shot = false;
};

// #73's finger script of the drive test on the right half, lifted before the ramp and the bump.
void RunShippedDrive(int frames, CompletionRun& result)
{
    char folder[] = "/tmp/mirel-level-completion-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string input = std::string(folder) + "/input.txt";
    std::ofstream(input) << "1 touch 1 began 1536 384\n120 touch 1 ended 1536 384\n200 touch 2 began 1536 384\n"
                            "330 touch 2 ended 1536 384\n420 touch 3 began 1536 384\n470 touch 3 ended 1536 384\n";
    // Two thousand frames can outlast the usual two minutes on a busy machine.
    const std::string scratch(folder);
    result.run = RunCapturingOutput("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen MIREL_PROFILE=" + TestProfileName() +
                                    " MIREL_START_LEVEL=2 MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input +
                                    "' MIREL_HOME='" + scratch + "/home' MIREL_SHOTS='" + scratch + "/shots' MIREL_DATA_PATH='" MIREL_BUILT_DATA
                                    "' MIREL_FRAMES=" + std::to_string(frames) + " timeout 280 '" MIREL_EXECUTABLE "' 2>&1");
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", frames - 1);
    std::ifstream file(fs::path(folder) / "shots" / name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image shot;
    if (!bytes.empty() && LoadPNGIntoImage(shot, bytes.data(), bytes.size()))
    {
        result.shot = true;
        // Copied as the other scene shots are, so that rows count from the bottom.
        result.full.ReformatImage(shot.GetWidth(), shot.GetHeight(), kTexFormatRGBA32);
        result.full.BlitImage(shot, kBlitNoScale);
        result.small.ReformatImage(128, 96, kTexFormatRGBA32);
        result.small.BlitImage(shot, kBlitScaleBilinear);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
} // namespace

// Long enough for the gate, the completion's slides and waits and the result sequence's medals.
const int kFrames = 2000;

TEST(LevelCompletionScene, TheFinishedLevelEndsOnTheMenusLevelPanelAndMedalRowThroughTheMenuCamera)
{
    CompletionRun drive;
    RunShippedDrive(kFrames, drive);
    const std::string& output = drive.run.output;
    ASSERT_EQ(0, drive.run.status) << output;
    ASSERT_TRUE(drive.shot) << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    EXPECT_EQ(std::string::npos, output.find("no child named")) << output;
    EXPECT_EQ(std::string::npos, output.find("SlideInLevelPanel")) << output;
    using SceneShot::ExpectPixel;
    if (TestProfileName() == "desktop")
    {
        // No touch zones: the truck stays, the level goes on, and the parked menu is not seen.
        EXPECT_EQ(std::string::npos, output.find("MenuSystem")) << output;
        const ScreenPoint at = MenuToScreen(-9.3, 5.5, kBackingZ);
        const uint8_t* pixel = drive.full.GetImageData() + (size_t(at.y) * size_t(drive.full.GetWidth()) + size_t(at.x)) * 4;
        EXPECT_GT(std::abs(int(pixel[0]) - int(kLevelPanel.r * 255)) + std::abs(int(pixel[2]) - int(kLevelPanel.b * 255)), 20)
            << "the level panel's place shows the level";
    }
    else
    {
        // The tab column's backing at its far corners, the list panel beside the medals.
        ExpectPixel(drive.full, MenuToScreen(-9.3, 5.5, kBackingZ), kLevelPanel, "the tab column's upper right");
        ExpectPixel(drive.full, MenuToScreen(-14.7, -6.8, kBackingZ), kLevelPanel, "the tab column's lower left");
        ExpectPixel(drive.full, MenuToScreen(12, -4, kBackingZ), kListPanel, "the list panel");
        // Above the level panel's backing, between the columns, the menu camera's clear colour.
        ExpectPixel(drive.full, MenuToScreen(0, 6.5, kBackingZ), kMenuBackground, "above the level panel");
        // The medals the finish earns by Tutorial01's goals (passengers within seconds: bronze 4
        // in 120, silver 8 in 90, gold 12 in 60; the count goal 12; the bonus 12 in 50), from the
        // passengers and time the finish reports. The level's text, read again at the end though
        // the sweeps after the scene loads unloaded it, gives the row those medals; between them
        // the level panel's backing.
        EXPECT_EQ(std::string::npos, output.find("is not among the built-in level resources")) << output;
        const int passengers = std::atoi(FinishValue(output, "passengers").c_str());
        const double seconds = std::atof(FinishValue(output, "time").c_str());
        ASSERT_GT(passengers, 0) << output;
        ASSERT_GT(seconds, 0) << output;
        const bool earned[] = {passengers >= 4 && seconds <= 120, passengers >= 8 && seconds <= 90, passengers >= 12 && seconds <= 60,
                               passengers >= 12, passengers >= 12 && seconds <= 50};
        ASSERT_TRUE(earned[0]) << "the drive earns at least bronze\n" << output;
        for (int i = 0; i < 5; ++i)
        {
            // Only bronze's and silver's earned looks are known here.
            ASSERT_TRUE(!earned[i] || i < 2) << "medal " << i << " earned\n" << output;
            ExpectPixel(drive.full, MenuToScreen(-4.0 + 2.0 * i, 0.4), earned[i] ? kEarned[i] : kUnearned, "medal " + std::to_string(i));
            ExpectPixel(drive.full, MenuToScreen(-3.0 + 2.0 * i, 0.4), kDetailsBacking, "beside medal " + std::to_string(i));
        }
    }
    ExpectNearGolden(drive.small, "LevelCompletion/LevelPanel-" + TestProfileName() + ".png", 0.01);
}
