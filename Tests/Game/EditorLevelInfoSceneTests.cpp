// The level-information dialog in the shipped editor scene, headless, on both profiles: the scene
// starts on its own over the test data's level scene (which shows the built-in menu level and
// makes it the online manager's level), the input script taps the toolbar's INFO button, and for
// each of the dialog's six fields taps it, clears it with the keyboard's backspace, types its new
// text and finishes the keyboard with Return; then it taps Done. Done applies the texts through
// the online manager to the level store in their order (name, description, the four goals, then
// the level text the editor rebuilds), each write naming the level by its new name. The level the
// editor shows when started on its own is the built-in menu level, which has no store id: the
// store says so for each write and keeps prefs.xml free of it.
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>
#include <vector>

namespace
{
using namespace SceneShot;

// INFO on the top toolbar: the fourth button of the overlay's toolbar at y 6.8, z -9.3 + 2.4 × 3,
// its face 0.7 to the right; the overlay camera shows 16 units of height.
ScreenPoint InfoButton()
{
    const ScreenSize screen = ProfileScreen();
    const double perUnit = screen.height / 16.0;
    return {int(screen.width / 2.0 + (-9.3 + 2.4 * 3 + 0.7) * perUnit + 0.5), int(screen.height / 2.0 + 6.8 * perUnit + 0.5)};
}

// A point of the dialog (400 × 200, centred by integer halves of the screen), GUI coordinates
// with the origin top left, in screen pixels from the bottom.
ScreenPoint InDialog(double x, double y)
{
    const ScreenSize screen = ProfileScreen();
    const double left = screen.width / 2 - 200.0, top = screen.height / 2 - 100.0;
    return {int(left + x), screen.height - int(top + y)};
}

std::string Pointer(int frame, ScreenPoint at, bool down)
{
    const bool desktop = TestProfileName() == "desktop";
    const std::string where = std::to_string(at.x) + " " + std::to_string(at.y) + "\n";
    if (desktop)
        return std::to_string(frame) + (down ? " pointer down 0 " : " pointer up 0 ") + where;
    return std::to_string(frame) + (down ? " touch 1 began " : " touch 1 ended ") + where;
}

std::string Tap(int frame, ScreenPoint at) { return Pointer(frame, at, true) + Pointer(frame + 1, at, false); }

// Tap the field, clear what the keyboard opened with, type, Return: eight frames.
std::string Edit(int frame, ScreenPoint field, const std::string& text)
{
    std::string lines = Tap(frame, field);
    for (int i = 0; i < 40; ++i)
        lines += std::to_string(frame + 3) + " key down 8\n" + std::to_string(frame + 3) + " key up 8\n";
    lines += std::to_string(frame + 4) + " text " + text + "\n";
    lines += std::to_string(frame + 5) + " key down 13\n" + std::to_string(frame + 6) + " key up 13\n";
    return lines;
}

std::string ReadAll(const std::filesystem::path& file)
{
    std::ifstream input(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(EditorLevelInfoScene, TheDialogTakesTypedTextsAndValuesAndDoneAppliesThemInOrder)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::exists(fs::path(MIREL_BUILT_DATA) / "level2")) << "the shipped data is written by the data target";
    ASSERT_TRUE(fs::exists(fs::path(MIREL_TEST_DATA) / "EditorLevel" / "level1")) << "written by the data target";
    char scratch[] = "/tmp/mirel-editor-levelinfo-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path folder = scratch;
    // The shipped build with the test's level scene in the level scene's place.
    const fs::path data = folder / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(MIREL_BUILT_DATA))
        if (entry.path().filename() != "level1" && entry.path().filename() != "mirel default resources")
            fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "EditorLevel" / "level1", data / "level1");
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources", data / "mirel default resources");

    // (field centre in the dialog, typed text), in the dialog's drawing order.
    const struct
    {
        double x, y;
        const char* text;
    } fields[] = {{258, 52, "Sand Dunes"}, {258, 82, "Over the hills"}, {155, 112, "90"},
                  {155, 137, "60"},       {335, 112, "45"},            {335, 137, "30"}};
    std::ostringstream script;
    script << "# The level-information dialog, written by the test for the " << TestProfileName() << " screen.\n"
           << Tap(20, InfoButton());
    int frame = 30;
    for (const auto& field : fields)
    {
        script << Edit(frame, InDialog(field.x, field.y), field.text);
        frame += 10;
    }
    script << Tap(frame, InDialog(180, 172));   // Done
    const std::string input = (folder / "info.input").string();
    std::ofstream(input) << script.str();
    const MirelRun run = RunMirelHeadless(data.string(), frame + 20, folder.string(),
                                          "MIREL_START_LEVEL=3 MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    std::string prefs;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "home"))
        if (entry.path().filename() == "prefs.xml")
            prefs = ReadAll(entry.path());
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    ASSERT_EQ(0, run.status) << run.output;
    for (const char* fault : {"Exception", "is not built yet", "PopupGUI: no level is selected"})
        EXPECT_EQ(std::string::npos, run.output.find(fault)) << fault << "\n" << run.output;
    // Each write of Done, in order, for the level as renamed.
    std::vector<std::string> order;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 11, "LevelStore.") == 0)
            order.push_back(line.substr(11, line.find(':') - 11) + (line.find("level 'Sand Dunes'") != std::string::npos ? " Sand Dunes" : " ?"));
    const std::vector<std::string> expected = {"SaveFieldA Sand Dunes", "SaveFieldB Sand Dunes", "SaveSubRecords Sand Dunes",
                                               "SaveSubRecords Sand Dunes", "SaveSubRecords Sand Dunes", "SaveSubRecords Sand Dunes",
                                               "SaveFieldC Sand Dunes"};
    EXPECT_EQ(expected, order) << run.output;
    // Nothing of the unstored level reached the preferences.
    EXPECT_EQ(std::string::npos, prefs.find("Sand Dunes")) << prefs;
}
