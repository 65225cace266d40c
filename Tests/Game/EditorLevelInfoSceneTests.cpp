// The level-information dialog in the shipped editor scene, headless, on both profiles. An input
// script taps the toolbar's INFO button, and for each of the dialog's six fields taps it, clears
// it with the keyboard's backspace, types its new text and finishes the keyboard with Return; then
// it taps Done.
// - Started on its own over the test data's level scene, the editor shows the built-in menu level:
//   Done applies the texts through the online manager to the level store in their order (name,
//   description, the four goals, then the level text the editor rebuilds), each write naming the
//   level by its new name; that level has no store id, so the store writes none of it.
// - Reached from the menu (MY LEVELS, EDIT) with an own level in the preferences, the editor edits
//   that level, and MIREL_HOME/prefs.xml ends with its new name, description and goals, in its
//   fields and in its level text.
#include "Tests/Game/SceneInputScript.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <cmath>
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
using namespace SceneInput;

ScreenPoint InfoButton()
{
    return EditorInfoButton();
}

// A point of the dialog (400 x 200), GUI coordinates with the origin top left.
ScreenPoint InDialog(double x, double y)
{
    return SceneInput::InDialog(400.0, 200.0, x, y);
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
    return Tap(frame, field) + KeyboardEntry(frame, text);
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

namespace
{
const char kOwnLevelPrefs[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<prefs version="1">
  <int key="LevelCounter">1</int>
  <string key="LevelIds">Local1</string>
  <string key="LevelLocal1Author">Me</string>
  <string key="LevelLocal1Description">Up and down</string>
  <string key="LevelLocal1GoalCount">5</string>
  <string key="LevelLocal1Goal1First">1</string>
  <string key="LevelLocal1Goal1Second">120</string>
  <string key="LevelLocal1Goal2First">2</string>
  <string key="LevelLocal1Goal2Second">100</string>
  <string key="LevelLocal1Goal3First">3</string>
  <string key="LevelLocal1Goal3Second">80</string>
  <string key="LevelLocal1Goal4First">4</string>
  <string key="LevelLocal1Goal4Second">0</string>
  <string key="LevelLocal1Goal5First">5</string>
  <string key="LevelLocal1Goal5Second">70</string>
  <string key="LevelLocal1Name">Hill</string>
  <string key="LevelLocal1Ownership">Local</string>
  <string key="LevelLocal1Rating">-</string>
  <string key="LevelLocal1Source">?</string>
  <string key="LevelLocal1Text">&lt;Level Name=&quot;Hill&quot; Description=&quot;Up and down&quot; Note=&quot;&quot; TextA=&quot;&quot; Type=&quot;Theme0&quot; FormatTag=&quot;v01&quot; Leaderboard=&quot;&quot;&gt;&#xA;  &lt;Goals&gt;&#xA;    &lt;Bronze Second=&quot;120&quot; First=&quot;1&quot; /&gt;&#xA;    &lt;Silver Second=&quot;100&quot; First=&quot;2&quot; /&gt;&#xA;    &lt;Gold Second=&quot;80&quot; First=&quot;3&quot; /&gt;&#xA;    &lt;CountGoal First=&quot;4&quot; /&gt;&#xA;    &lt;BonusGoal Second=&quot;70&quot; First=&quot;5&quot; /&gt;&#xA;  &lt;/Goals&gt;&#xA;&lt;/Level&gt;</string>
  <string key="LevelLocal1TextC"></string>
</prefs>
)";

} // namespace

// The whole way of an own level: the player's preferences hold one level of theirs; the menu's
// level list, MY LEVELS and EDIT open it in the editor scene, where the dialog takes the typed
// texts and values and Done writes them: prefs.xml then holds the new name, description and
// goals (values 0 to 3 in goals 1, 2, 3 and 5; goal 4 untouched), and the level text stored with
// them says the same.
TEST(EditorLevelInfoScene, AStoredOwnLevelRenamedInTheEditorKeepsItsNewTextsAndGoalsInThePreferences)
{
    namespace fs = std::filesystem;
    char scratch[] = "/tmp/mirel-editor-ownlevel-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path folder = scratch;
    const fs::path data = folder / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(MIREL_BUILT_DATA))
        if (entry.path().filename() != "level1" && entry.path().filename() != "mirel default resources")
            fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "EditorLevel" / "level1", data / "level1");
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources", data / "mirel default resources");

    // The player's own level as the store keeps it: name, description, five goals, level text.
    fs::create_directories(folder / "home");
    std::ofstream(folder / "home" / "prefs.xml") << kOwnLevelPrefs;
    std::ostringstream script;
    script << Click(70, MenuPixel(0, 0, 0.5)) << Click(80, MenuPixel(60, 48, 3.5)) << Click(90, MenuPixel(60, 62.8, -7.6));
    const int editor = 300;
    script << Tap(editor, InfoButton());
    const struct
    {
        double x, y;
        const char* text;
    } fields[] = {{258, 52, "Sand Dunes"}, {258, 82, "Over the hills"}, {155, 112, "90"},
                  {155, 137, "60"},       {335, 112, "45"},            {335, 137, "30"}};
    int frame = editor + 10;
    for (const auto& field : fields)
    {
        script << Edit(frame, InDialog(field.x, field.y), field.text);
        frame += 10;
    }
    script << Tap(frame, InDialog(180, 172));
    const std::string input = (folder / "own.input").string();
    std::ofstream(input) << script.str();
    const MirelRun run = RunMirelHeadless(data.string(), frame + 20, folder.string(),
                                          "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    std::string prefs;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder / "home"))
        if (entry.path().filename() == "prefs.xml")
            prefs = ReadAll(entry.path());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    ASSERT_NE(std::string::npos, prefs.find("LevelIds\">Local1<")) << prefs << run.output;
    // (key, stored value); the count goal (goal 4) has no time in the level text: none, as read.
    const char* const entries[][2] = {
        {"LevelLocal1Name", "Sand Dunes"},    {"LevelLocal1Description", "Over the hills"}, {"LevelLocal1GoalCount", "5"},
        {"LevelLocal1Goal1Second", "90"},     {"LevelLocal1Goal2Second", "60"},             {"LevelLocal1Goal3Second", "45"},
        {"LevelLocal1Goal4Second", "2147483647"},      {"LevelLocal1Goal5Second", "30"},             {"LevelLocal1Goal1First", "1"},
    };
    for (const auto& entry : entries)
        EXPECT_NE(std::string::npos, prefs.find(std::string("key=\"") + entry[0] + "\">" + entry[1] + "<")) << entry[0] << "\n" << prefs;
    // The level text, escaped in the file.
    const size_t text = prefs.find("key=\"LevelLocal1Text\">");
    ASSERT_NE(std::string::npos, text) << prefs;
    const std::string level = prefs.substr(text, prefs.find("</string>", text) - text);
    for (const char* part : {"Name=&quot;Sand Dunes&quot;", "Description=&quot;Over the hills&quot;", "Bronze Second=&quot;90&quot;",
                             "Silver Second=&quot;60&quot;", "Gold Second=&quot;45&quot;", "BonusGoal Second=&quot;30&quot;"})
        EXPECT_NE(std::string::npos, level.find(part)) << part << "\n" << level;
}
