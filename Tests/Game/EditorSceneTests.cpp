// The shipped editor scene in `mirel`, headless, started on its own: it adds the level scene (here
// the test data's EditorLevel, a level controller with a level store, main camera and sun, which
// builds the built-in menu level), takes the main camera to the profile's editing view, shows the
// top toolbar, the palette column with the theme's tabs and the play/stop control. An input
// script written for the profile's screen picks the obstacle tab, drags its first piece into the
// level, taps TEST (the toolbars slide away), leaves test play with the back key (the camera
// glides back to the editing view), then taps QUIT and confirms: the menu scene loads.
// Every position comes from the scene's layout: an orthographic overlay camera 16 units high
// centred on the toolbars' origin, looking along -X, so that world Z runs to the right.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using namespace SceneShot;

const int kFrames = 201;
// Shots fall on frames 0, 50, 100, 150 and 200 of the run.
const int kEditingShot = 50, kPlayShot = 100, kBackShot = 150;
const double kOverlayHeight = 16.0;

// A point of the overlay's plane (world Y up, Z right) in screen pixels, origin bottom left.
ScreenPoint OnOverlay(double y, double z)
{
    const ScreenSize screen = ProfileScreen();
    const double perUnit = screen.height / kOverlayHeight;
    return {int(screen.width / 2.0 + z * perUnit + 0.5), int(screen.height / 2.0 + y * perUnit + 0.5)};
}

// The layout of the scene: toolbar A at y 6.8 with its buttons 2.4 apart from z -9.3, the
// palette column at z 9.4 (slots from y 4.4 down by 1.8, tabs 1.75 to its left from y 4.6 down
// by 1.5, page arrows at y -6.6, 0.65 either side), the play/stop control at the column's top.
const double kToolbarY = 6.8, kColumnZ = 9.4;
ScreenPoint ToolbarButton(int index, double dz = 0) { return OnOverlay(kToolbarY, -9.3 + 2.4 * index + dz); }
ScreenPoint Slot(int index, double dy = 0) { return OnOverlay(4.4 - 1.8 * index + dy, kColumnZ); }
ScreenPoint Tab(int index) { return OnOverlay(4.6 - 1.5 * index + 0.5, kColumnZ - 1.75); }
ScreenPoint PlayStop(double dz = 0) { return OnOverlay(kToolbarY, kColumnZ + dz); }

// The unlit materials of the scene and the palette (texture × colour, the texture white).
const Rgb kButton = {0.95, 0.78, 0.25}, kBar = {0.16, 0.2, 0.27}, kQuit = {0.95, 0.55, 0.5};
const Rgb kTabNormal = {0.45, 0.5, 0.58}, kArrowOff = {0.35, 0.38, 0.45}, kSky = {0.55, 0.75, 0.95};
// The obstacle tab's first items' pictures: each piece drawn in its material's colour (the
// obstacle brown, the water's blue for the third), lit by a lambert term between the pictures'
// ambient 0.35 and 1, over their backing, which also fills the bands either side of the square
// picture on the wider slot face.
const Rgb kObstacleColour = {0.6, 0.4, 0.2}, kWaterColour = {0.2, 0.4, 0.9};
const Rgb kPictureBacking = {226 / 255.0, 232 / 255.0, 238 / 255.0};

// The pixel is the colour times one light factor in [0.35, 1] (within 3 / 255 a channel).
void ExpectLitColour(const Image& shot, ScreenPoint at, Rgb colour, const std::string& what)
{
    ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x < shot.GetWidth() && at.y < shot.GetHeight()) << what;
    const uint8_t* pixel = shot.GetImageData() + (size_t(at.y) * size_t(shot.GetWidth()) + size_t(at.x)) * 4;
    const double channels[3] = {colour.r, colour.g, colour.b};
    const int brightest = colour.b >= colour.r && colour.b >= colour.g ? 2 : colour.r >= colour.g ? 0 : 1;
    const double light = double(pixel[brightest]) / 255.0 / channels[brightest];
    EXPECT_GE(light, 0.35 - 0.02) << what;
    EXPECT_LE(light, 1.0 + 0.02) << what;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(channels[c] * light * 255.0, double(pixel[c]), 3.0) << what << " channel " << c;
}

// The screen point of a level point under the level scene's main camera (field of view 40,
// looking along -X) standing at `eye`.
ScreenPoint ProjectLevelPoint(const double eye[3], const double point[3])
{
    const ScreenSize screen = ProfileScreen();
    const double depth = eye[0] - point[0];
    const double perUnit = (screen.height / 2.0) / (depth * std::tan(20.0 * M_PI / 180.0));
    return {int(screen.width / 2.0 + (point[2] - eye[2]) * perUnit + 0.5),
            int(screen.height / 2.0 + (point[1] - eye[1]) * perUnit + 0.5)};
}

// The editing view of the profile: the tablet's, or the desktop's on the desktop profile.
void EditingView(double eye[3])
{
    const bool desktop = TestProfileName() == "desktop";
    eye[0] = desktop ? 265.5339 : 141.4;
    eye[1] = desktop ? 10.5 : 13.8;
    eye[2] = desktop ? 45.55174 : 30.6;
}

// The reddest pixel of the 5 × 5 block around the point: red over green.
double RednessNear(const Image& shot, ScreenPoint at)
{
    double best = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const int x = at.x + dx, y = at.y + dy;
            if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight())
                continue;
            const uint8_t* p = shot.GetImageData() + (size_t(y) * size_t(shot.GetWidth()) + size_t(x)) * 4;
            best = std::max(best, double(p[0]) - double(p[1]));
        }
    return best;
}

std::string Press(int frame, ScreenPoint at)
{
    const bool desktop = TestProfileName() == "desktop";
    return std::to_string(frame) + (desktop ? " pointer down 0 " : " touch 1 began ") + std::to_string(at.x) + " " +
           std::to_string(at.y) + "\n";
}
std::string Move(int frame, ScreenPoint at)
{
    const bool desktop = TestProfileName() == "desktop";
    return std::to_string(frame) + (desktop ? " pointer move " : " touch 1 moved ") + std::to_string(at.x) + " " +
           std::to_string(at.y) + "\n";
}
std::string Lift(int frame, ScreenPoint at)
{
    const bool desktop = TestProfileName() == "desktop";
    return std::to_string(frame) + (desktop ? " pointer up 0 " : " touch 1 ended ") + std::to_string(at.x) + " " +
           std::to_string(at.y) + "\n";
}
std::string Tap(int frame, ScreenPoint at) { return Press(frame, at) + Lift(frame + 1, at); }

// The confirm button of the popup's two-button message (270 × 170, centred by integer halves;
// the button at (150, 120), 80 × 30), in screen pixels from the bottom.
ScreenPoint MessageConfirm()
{
    const ScreenSize screen = ProfileScreen();
    const double left = screen.width / 2 - 135.0, top = screen.height / 2 - 85.0;
    return {int(left + 190), screen.height - int(top + 135)};
}

class EditorScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        ASSERT_TRUE(fs::exists(fs::path(MIREL_BUILT_DATA) / "level2")) << "the shipped data is written by the data target";
        ASSERT_TRUE(fs::exists(fs::path(MIREL_TEST_DATA) / "EditorLevel" / "level1")) << "written by the data target";
        char scratch[] = "/tmp/mirel-editor-scene-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(scratch));
        m_Scratch = scratch;
        // The shipped build with the test's level scene in the level scene's place, and the test
        // copy of the built-in resources (its font is the committed fixture font).
        const fs::path data = m_Scratch / "Data";
        fs::create_directories(data);
        for (const fs::directory_entry& entry : fs::directory_iterator(MIREL_BUILT_DATA))
        {
            const std::string name = entry.path().filename().string();
            if (name != "level1" && name != "mirel default resources")
                fs::create_symlink(entry.path(), data / name);
        }
        fs::create_symlink(fs::path(MIREL_TEST_DATA) / "EditorLevel" / "level1", data / "level1");
        fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                           data / "mirel default resources");
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!m_Scratch.empty())
            std::filesystem::remove_all(m_Scratch, ignored);
    }

    MirelRun Run(const std::string& script)
    {
        const std::string input = (m_Scratch / "editor.input").string();
        std::ofstream(input) << script;
        return RunMirelHeadless((m_Scratch / "Data").string(), kFrames, m_Scratch.string(),
                                "MIREL_START_LEVEL=3 MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    }

    std::filesystem::path m_Scratch;
};
} // namespace

TEST_F(EditorScene, APieceDraggedFromThePaletteTestPlayAndBackThenQuitConfirmedLoadsTheMenu)
{
    const ScreenSize screen = ProfileScreen();
    // Where the piece is let go: in the level's view, left of the column and below the toolbar.
    const ScreenPoint drop = {int(screen.width * 0.39), int(screen.height * 0.495)};
    const ScreenPoint way[] = {{int(screen.width * 0.83), int(screen.height * 0.72)},
                               {int(screen.width * 0.68), int(screen.height * 0.59)},
                               {int(screen.width * 0.49), int(screen.height * 0.52)}};
    std::ostringstream script;
    script << "# The editor scene's run, written by the test for the " << TestProfileName() << " screen.\n"
           << Tap(20, Tab(1)) << Press(25, Slot(0));
    for (int i = 0; i < 3; ++i)
        script << Move(27 + 2 * i, way[i]);
    script << Move(33, drop) << Move(35, drop) << Lift(37, drop) << Tap(55, PlayStop(0.7)) << "105 key down 27\n106 key up 27\n"
           << Tap(160, ToolbarButton(5, 0.7)) << Tap(170, MessageConfirm());
    const MirelRun run = Run(script.str());
    ASSERT_EQ(0, run.status) << run.output;
    for (const char* fault : {"Exception", "is not built yet", "no level was built", "no palette for theme",
                              "has no main camera", "has no camera named", "no object named", "has no layer named"})
        EXPECT_EQ(std::string::npos, run.output.find(fault)) << fault << "\n" << run.output;

    // The level scene came in and built its level; after the confirmed quit the menu scene woke.
    const size_t level = run.output.find("LevelController: no level chosen; showing the built-in menu level");
    const size_t menu = run.output.find("PauseMenu: the menu is awake");
    ASSERT_NE(std::string::npos, level) << run.output;
    ASSERT_NE(std::string::npos, menu) << "the menu scene did not load\n" << run.output;
    EXPECT_LT(level, menu);

    namespace fs = std::filesystem;
    Image editing, playing, back;
    ASSERT_TRUE(LoadShot(m_Scratch / "shots" / "frame0050.png", editing)) << run.output;
    ASSERT_TRUE(LoadShot(m_Scratch / "shots" / "frame0100.png", playing)) << run.output;
    ASSERT_TRUE(LoadShot(m_Scratch / "shots" / "frame0150.png", back)) << run.output;
    ASSERT_EQ(screen.width, editing.GetWidth());
    ASSERT_EQ(screen.height, editing.GetHeight());

    // Editing: the toolbar's buttons on its bar, QUIT in its own colour; the obstacle tab chosen
    // (the ground tab, the default, let go), its items' pictures in the slots, and more items than
    // slots: the next arrow lit, the previous one not.
    ExpectPixel(editing, ToolbarButton(0, 0.8), kButton, "SAVE");
    ExpectPixel(editing, ToolbarButton(0, 1.2), kBar, "the bar between SAVE and COPY");
    ExpectPixel(editing, ToolbarButton(5, 0.8), kQuit, "QUIT");
    ExpectPixel(editing, Tab(0), kTabNormal, "the ground tab, let go");
    ExpectPixel(editing, Tab(1), kButton, "the obstacle tab, chosen");
    for (int slot = 0; slot < 6; ++slot)
    {
        const std::string name = "slot " + std::to_string(slot);
        ExpectLitColour(editing, Slot(slot), slot == 2 ? kWaterColour : kObstacleColour, name + "'s piece");
        ExpectPixel(editing, OnOverlay(4.4 - 1.8 * slot, kColumnZ + 0.9), kPictureBacking, name + "'s backing band");
    }
    ExpectPixel(editing, OnOverlay(-6.6, kColumnZ - 0.65 - 0.3), kArrowOff, "the previous page arrow, off");
    ExpectPixel(editing, OnOverlay(-6.6, kColumnZ + 0.65 + 0.3), kButton, "the next page arrow, on");
    ExpectPixel(editing, PlayStop(0.7), kButton, "TEST");
    // The level under the editing view: the sky of the level scene's camera, and the level's
    // first special (its passenger spawner, at 0, 1, 5) where the profile's editing view projects it.
    ExpectPixel(editing, {int(screen.width * 0.1), int(screen.height * 0.7)}, kSky, "the sky");
    double eye[3];
    EditingView(eye);
    const double spawner[3] = {0, 1, 5};
    EXPECT_GT(RednessNear(editing, ProjectLevelPoint(eye, spawner)), 80) << "the spawner where the editing view shows it";

    // Test play: both toolbars slid out of view, the level's sky behind them; the control stays.
    ExpectPixel(playing, ToolbarButton(0, 0.8), kSky, "SAVE's place in test play");
    ExpectPixel(playing, Slot(2), kSky, "a slot's place in test play");
    ExpectPixel(playing, PlayStop(0.7), kButton, "the play/stop control in test play");

    // Back to editing 0.88 s after the back key: the toolbars, the palette and the glide back to
    // the editing view give the picture of the first visit again, the placed piece where it was.
    const int off = CountDifferentPixels(editing, back);
    EXPECT_LE(off, screen.width * screen.height / 1000) << off << " pixels differ from the first editing view";
    EXPECT_GT(RednessNear(back, ProjectLevelPoint(eye, spawner)), 80) << "the spawner, the camera back at the editing view";

    // The piece let go at the drop point stands there in both editing views and is no sky (in the
    // second the pointer, and a cursor drawn for it, is far away at the play/stop control).
    for (const Image* shot : {&editing, &back})
    {
        const uint8_t* at = shot->GetImageData() + (size_t(drop.y) * size_t(screen.width) + size_t(drop.x)) * 4;
        EXPECT_GT(std::abs(int(at[2]) - int(kSky.b * 255)), 40) << "the dropped piece at the drop point";
    }

    Image picture;
    picture.ReformatImage(64, 64 * screen.height / screen.width, kTexFormatRGBA32);
    picture.BlitImage(editing, kBlitScaleBilinear);
    ExpectNearGolden(picture, "EditorScene/EditorScene-" + TestProfileName() + ".png", 0.01);
}

namespace
{
// A tap of the menu's pointer (a finger on the iPad) at screen pixels from the bottom left.
std::string MenuTap(int frame, int x, int y)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return std::to_string(frame) + " pointer move " + at + "\n" + std::to_string(frame) + " pointer down 0 " + at + "\n" +
           std::to_string(frame + 1) + " pointer up 0 " + at + "\n";
}

// The texts a layout report holds for the frame of a shot.
std::vector<std::string> ReportedTexts(const std::string& report, int tick)
{
    std::vector<std::string> texts;
    std::istringstream lines(report);
    bool inside = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("frame ", 0) == 0)
        {
            inside = std::atoi(line.c_str() + 6) == tick;
            continue;
        }
        if (!inside || line.rfind("text ", 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string word;
        for (int i = 0; i < 13; ++i)
            fields >> word;
        std::string rest;
        std::getline(fields, rest);
        texts.push_back(rest.empty() ? rest : rest.substr(1));
    }
    return texts;
}

bool Holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

// The editor the way a player reaches it, through the shipped menu, on the iPad: the built-in
// page offers no EDIT LEVEL (a tap where it stands on MY LEVELS opens nothing), MY LEVELS' NEW
// LEVEL makes a level that EDIT LEVEL opens; a piece dragged in is kept; in test play a tap on
// EDIT goes back to editing and the finger that made it drives nothing; QUIT says the level is
// saved, and it is: the game started again finds the level, its piece in its stored text.
TEST(EditorFromTheMenu, OnlyTheOwnLevelsAreOfferedTheEditorAndTheirEditsOutliveARestartAndTestPlaysEditAnswers)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the menu's taps are written for the iPad's screen and its GUI list";
    }
    namespace fs = std::filesystem;
    char scratch[] = "/tmp/mirel-editor-path-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path folder = scratch;
    fs::create_directories(folder / "home");
    // The menu's buttons through its camera (20 units before them, 60° of height: 66.5 pixels a
    // unit): the main view's PLAY; on the list, MY LEVELS, NEW LEVEL and EDIT LEVEL (right of PLAY
    // LEVEL); the new-level dialog's first template (its picture 128 pixels square at 801, 693
    // from the top left).
    const int editX = 1209, editY = 262;
    const int editor = 900; // the editor is up by then
    const ScreenSize screen = ProfileScreen();
    const ScreenPoint drop = {int(screen.width * 0.39), int(screen.height * 0.495)};
    const ScreenPoint way[] = {{int(screen.width * 0.83), int(screen.height * 0.72)},
                               {int(screen.width * 0.68), int(screen.height * 0.59)},
                               {int(screen.width * 0.49), int(screen.height * 0.52)}};
    std::ostringstream script;
    script << MenuTap(250, 1024, 801) << MenuTap(350, editX, editY) << MenuTap(400, 225, 1001) << MenuTap(500, 837, 129)
           << MenuTap(600, 866, 779) << MenuTap(700, editX, editY) << Tap(editor + 20, Tab(1)) << Press(editor + 25, Slot(0));
    for (int i = 0; i < 3; ++i)
        script << Move(editor + 27 + 2 * i, way[i]);
    // TEST; three seconds later (the play/stop control's icons have swapped) its EDIT; QUIT, and
    // its dialog's confirmation.
    script << Move(editor + 33, drop) << Move(editor + 35, drop) << Lift(editor + 37, drop) << Tap(editor + 80, PlayStop(0.7))
           << Tap(editor + 230, PlayStop(0.7)) << Tap(editor + 330, ToolbarButton(5, 0.7)) << Tap(editor + 360, MessageConfirm());
    std::ofstream(folder / "first.input") << script.str();
    // Shots every 15 frames: the built-in page at 330, MY LEVELS with the new level at 660, the
    // quit dialog at editor + 345.
    const std::string common = "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_SHOT_INTERVAL=15 ";
    const MirelRun first = RunMirelHeadless(MIREL_BUILT_DATA, editor + 450, scratch,
                                            common + "MIREL_INPUT='" + (folder / "first.input").string() + "' MIREL_LAYOUT_REPORT='" +
                                                (folder / "first.txt").string() + "'");
    std::ifstream firstReport(folder / "first.txt");
    const std::string report((std::istreambuf_iterator<char>(firstReport)), std::istreambuf_iterator<char>());
    std::ifstream firstPrefs(folder / "home" / "prefs.xml");
    const std::string stored((std::istreambuf_iterator<char>(firstPrefs)), std::istreambuf_iterator<char>());

    // The game again, on the same home: PLAY, MY LEVELS; the list at 450.
    std::ofstream(folder / "second.input") << MenuTap(250, 1024, 801) << MenuTap(350, 225, 1001);
    fs::remove_all(folder / "shots");
    const MirelRun second = RunMirelHeadless(MIREL_BUILT_DATA, 451, scratch,
                                             common + "MIREL_INPUT='" + (folder / "second.input").string() + "' MIREL_LAYOUT_REPORT='" +
                                                 (folder / "second.txt").string() + "'");
    std::ifstream secondReport(folder / "second.txt");
    const std::string again((std::istreambuf_iterator<char>(secondReport)), std::istreambuf_iterator<char>());
    std::ifstream secondPrefs(folder / "home" / "prefs.xml");
    const std::string kept((std::istreambuf_iterator<char>(secondPrefs)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    const std::string& out = first.output;
    ASSERT_EQ(0, first.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;
    // The built-in page: PLAY LEVEL, no EDIT LEVEL; the tap where it stands on MY LEVELS opened
    // nothing: the editor came up once, for the new level.
    const std::vector<std::string> builtIn = ReportedTexts(report, 330);
    EXPECT_TRUE(Holds(builtIn, "PLAY LEVEL")) << report.substr(0, 2000);
    EXPECT_FALSE(Holds(builtIn, "EDIT LEVEL")) << "the built-in page offers the editor";
    const std::vector<std::string> myLevels = ReportedTexts(report, 660);
    EXPECT_TRUE(Holds(myLevels, "EDIT LEVEL")) << "MY LEVELS' level offers the editor";
    EXPECT_FALSE(Holds(myLevels, "PLAY LEVEL"));
    // Test play, and back to editing by EDIT alone (no back key was pressed); the finger on EDIT
    // went down on a button and drove nothing.
    const size_t play = out.find("LevelEditor: test play");
    ASSERT_NE(std::string::npos, play) << out;
    const size_t back = out.find("LevelEditor: editing", play);
    EXPECT_NE(std::string::npos, back) << "EDIT did not answer in test play\n" << out;
    const size_t finger = out.find("TouchTiltInput: finger ", play);
    EXPECT_NE(std::string::npos, finger) << out;
    EXPECT_LT(finger, back) << out;
    // QUIT says saved; the menu came back.
    EXPECT_TRUE(Holds(ReportedTexts(report, editor + 345), "Go back to the menu? Your level is saved."))
        << report.substr(report.size() > 4000 ? report.size() - 4000 : 0);
    EXPECT_NE(std::string::npos, out.find("PauseMenu: the menu is awake", back)) << out;
    // The stored level holds the piece (the templates hold none).
    EXPECT_GE(CountOf(stored, "&lt;Obstacle ") + CountOf(stored, "<Obstacle "), 1u) << stored;

    ASSERT_EQ(0, second.status) << second.output;
    EXPECT_EQ(std::string::npos, second.output.find("Exception")) << second.output;
    const std::vector<std::string> restarted = ReportedTexts(again, 450);
    EXPECT_TRUE(Holds(restarted, "My level (1)")) << again.substr(0, 3000);
    EXPECT_TRUE(Holds(restarted, "EDIT LEVEL"));
    EXPECT_GE(CountOf(kept, "&lt;Obstacle ") + CountOf(kept, "<Obstacle "), 1u) << kept;
}
