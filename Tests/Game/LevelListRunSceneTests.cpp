// The 3D level list in `mirel`, headless, with the menu made from the game's prefab showing page
// A of the built-in packs (anchored beside the list's view, so that shots show the list alone). An input script taps a row, drags the list by one row and taps the same
// point, flicks, turns the wheel and taps again; the director logs the column, the list's offsets
// and each selection. Each selection must name the row under the pointer, found from the logged
// column and offset by the camera's own scale (a 4-unit view in a 720-pixel window); the drag
// must move the list by the finger's distance and the wheel by its turn times the wheel factor.
// Only the desktop registers the 3D list; on the iPad it stays out of the way and the GUI list
// takes the taps and the drag instead, each selection the row under the pointer by its layout.
// A shot of the untouched list shows each profile's rows: the 3D list's box backgrounds in its
// row and selected-row materials, the GUI list's rows in the skin's two solid styles, each where
// the layout puts it, clipped to the view, then matches a golden per profile.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
constexpr double kPixelsPerUnit = 720.0 / 4.0, kScreenMiddle = 360.0, kHalfRow = 0.45, kWheelFactor = 0.25;

std::vector<std::string> LinesAfterTag(const std::string& output, const std::string& tag)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, tag.size() + 1, tag + " ") == 0)
            lines.push_back(line.substr(tag.size() + 1));
    return lines;
}

struct Row
{
    std::string name;
    double y;
};

// The row whose frame collider is under the pointer's screen y at a camera offset; "" for none.
std::string RowUnder(const std::vector<Row>& rows, double offset, double pointerY)
{
    const double world = offset + (pointerY - kScreenMiddle) / kPixelsPerUnit;
    for (const Row& row : rows)
        if (std::fabs(row.y - world) < kHalfRow)
            return row.name;
    return "";
}
} // namespace

TEST(LevelListRunScene, EachTapSelectsTheRowUnderThePointerAndDragsAndTheWheelMoveTheList)
{
    char scratch[] = "/tmp/mirel-level-list-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string input = std::string(scratch) + "/list.input";
    // (player frame, pointer y of each tap)
    const double tapYs[] = {270, 270, 400};
    if (TestProfileName() != "desktop")
    {
        // The GUI list's rows by screen y (origin bottom left, the iPad's 1536-pixel height):
        // row 1's middle is at GUI y 215.
        std::ofstream file(input);
        file << "# a tap on the second row\n8 pointer down 0 300 1321\n10 pointer up 0 300 1321\n"
                "# a drag up by 50 pixels, still before the release\n"
                "14 pointer down 0 300 1200\n16 pointer move 300 1225\n17 pointer move 300 1250\n19 pointer up 0 300 1250\n"
                "# the same point again\n24 pointer down 0 300 1321\n26 pointer up 0 300 1321\n";
    }
    else
    {
        std::ofstream file(input);
        file << "# a tap on the second row\n8 pointer down 0 640 270\n10 pointer up 0 640 270\n"
                "# a drag up by 180 pixels in four steps, still before the release\n"
                "14 pointer down 0 640 300\n16 pointer move 640 345\n17 pointer move 640 390\n"
                "18 pointer move 640 435\n19 pointer move 640 480\n21 pointer up 0 640 480\n"
                "# the same point again\n24 pointer down 0 640 270\n26 pointer up 0 640 270\n"
                "# a flick: 40 pixels a frame, lifted while moving\n"
                "30 pointer down 0 640 200\n32 pointer move 640 240\n33 pointer move 640 280\n34 pointer up 0 640 280\n"
                "# the wheel once the glide is over\n95 wheel 2\n"
                "# a last tap\n100 pointer down 0 640 400\n102 pointer up 0 640 400\n";
    }
    const MirelRun run = RunTestSceneHeadless("LevelListRun", 110, "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + input + "'");
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("LevelListRun menu from the prefab True\n")) << run.output;
    if (TestProfileName() != "desktop")
    {
        EXPECT_NE(std::string::npos, run.output.find("LevelListRun list current False\n")) << run.output;
        EXPECT_TRUE(LinesAfterTag(run.output, "LevelListRun offset").empty()) << "the inert list does not scroll\n" << run.output;
        ASSERT_NE(std::string::npos, run.output.find("LevelListRun GUI list current True\n")) << run.output;
        // The GUI list: a 400 x 300 view at (100, 100) from the top left of the screen,
        // headers 40 and rows 50 high. The first tap is on the content's y 115 (row 1), the drag
        // moves the content up by 50 pixels, so the second tap lands on y 165 (row 2).
        const std::vector<std::string> selections = LinesAfterTag(run.output, "LevelListRun selected");
        ASSERT_EQ(3u, selections.size()) << run.output;
        EXPECT_EQ("Tutorial01 at 0.000", selections[0]);
        EXPECT_EQ("Level02 at 0.000", selections[1]);
        EXPECT_EQ("Level03 at 50.000", selections[2]);
        return;
    }
    EXPECT_NE(std::string::npos, run.output.find("LevelListRun GUI list current False\n")) << run.output;
    ASSERT_NE(std::string::npos, run.output.find("LevelListRun list current True\n")) << run.output;

    std::vector<Row> rows;
    for (const std::string& line : LinesAfterTag(run.output, "LevelListRun row"))
    {
        std::istringstream words(line);
        Row row;
        words >> row.name >> row.y;
        rows.push_back(row);
    }
    // Page A: the six levels of each of Pack1, Pack2 and Pack3 and the extras' downloadable one,
    // the pack headers 1.5 above their rows, which lie 1 apart.
    ASSERT_EQ(19u, rows.size()) << run.output;
    EXPECT_EQ("Tutorial01", rows[0].name);
    EXPECT_NEAR(0.5, rows[0].y, 1e-3) << "the first row under a header at the view's top";
    EXPECT_EQ("Level07", rows[6].name);
    EXPECT_NEAR(-7.0, rows[6].y, 1e-3) << "the second pack's first row";
    EXPECT_EQ("Level12", rows[12].name);
    EXPECT_NEAR(-14.5, rows[12].y, 1e-3) << "the third pack's first row";
    EXPECT_EQ("Dlc01", rows[18].name);

    // The page opens on its first level; then one selection per tap that lands on another row.
    const std::vector<std::string> selections = LinesAfterTag(run.output, "LevelListRun selected");
    ASSERT_GE(selections.size(), 3u) << run.output;
    EXPECT_EQ(0u, selections[0].find("Tutorial01 at ")) << selections[0];
    std::string current = "Tutorial01";
    size_t next = 1;
    for (double tapY : tapYs)
    {
        ASSERT_LT(next, selections.size() + 1);
        // The offset the list stood at when the selection was made is in its line; a tap whose
        // row is the current one or none selects nothing new.
        if (next >= selections.size())
            break;
        std::istringstream words(selections[next]);
        std::string name, at;
        double offset = 0;
        words >> name >> at >> offset;
        const std::string under = RowUnder(rows, offset, tapY);
        if (under.empty() || under == current)
            continue;
        EXPECT_EQ(under, name) << "tap at y " << tapY << " with the list at " << offset << "\n" << run.output;
        current = name;
        ++next;
    }
    EXPECT_EQ(selections.size(), next) << "every selection came from a tap\n" << run.output;
    EXPECT_EQ(0u, selections[1].find("Level02 at 0.000")) << selections[1];
    EXPECT_EQ(0u, selections[2].find("Level03 at -1.000")) << "the drag moved the list by one row: " << selections[2];

    // The wheel's change: one step of 2 x the wheel factor between two logged offsets.
    std::vector<std::pair<int, double>> offsets;
    for (const std::string& line : LinesAfterTag(run.output, "LevelListRun offset"))
    {
        std::istringstream words(line);
        std::pair<int, double> entry;
        words >> entry.first >> entry.second;
        offsets.push_back(entry);
    }
    bool wheeled = false;
    for (size_t i = 1; i < offsets.size(); ++i)
        if (offsets[i].first >= 90 && offsets[i].first <= 99 &&
            std::fabs(std::fabs(offsets[i].second - offsets[i - 1].second) - 2 * kWheelFactor) < 1e-3)
            wheeled = true;
    EXPECT_TRUE(wheeled) << run.output;
}

namespace
{
using SceneShot::ExpectPixel;
using SceneShot::Rgb;
using SceneShot::ScreenPoint;

const Rgb kClear{0.1, 0.2, 0.3};
// The director's row looks: the 3D list's materials and the GUI skin's textures (0-255).
const Rgb kRowMaterial{0.8, 0.5, 0.2}, kSelectedMaterial{0.2, 0.7, 0.35};
const Rgb kRowTexture{200 / 255.0, 120 / 255.0, 40 / 255.0}, kSelectedTexture{60 / 255.0, 180 / 255.0, 90 / 255.0};
} // namespace

TEST(LevelListRunScene, AShotShowsTheProfilesListWithItsRowsWhereTheLayoutPutsThem)
{
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    Image picture, shot;
    std::string output;
    ASSERT_TRUE(RunAndTakeLastShot("LevelListRun", 8, 128, 128 * screen.height / screen.width, picture, output, &shot,
                                   "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
    ASSERT_EQ(screen.width, shot.GetWidth());
    ASSERT_EQ(screen.height, shot.GetHeight());
    // The page opens on its first level, which the list draws as selected.
    EXPECT_NE(std::string::npos, output.find("LevelListRun selected Tutorial01 at 0.000\n")) << output;

    if (TestProfileName() == "desktop")
    {
        ASSERT_NE(std::string::npos, output.find("LevelListRun list current True\n")) << output;
        // An orthographic view 2 units each way of the camera at offset 0 in a 720-pixel window;
        // the first row's middle one header (1.5) below the view's top, the next rows 1 unit
        // apart, each background 5 wide and 0.8 high.
        const double pixelsPerUnit = screen.height / 4.0, top = 2.0, headerHeight = 1.5, rowHeight = 1.0;
        const auto toScreen = [&](double x, double y) {
            return ScreenPoint{int(screen.width / 2.0 + x * pixelsPerUnit), int(screen.height / 2.0 + y * pixelsPerUnit)};
        };
        for (int row = 0; row < 3; ++row)
        {
            const double middle = top - headerHeight - rowHeight * row;
            const std::string what = "row " + std::to_string(row);
            ExpectPixel(shot, toScreen(1.0, middle), row == 0 ? kSelectedMaterial : kRowMaterial, what);
            ExpectPixel(shot, toScreen(-2.3, middle + 0.3), row == 0 ? kSelectedMaterial : kRowMaterial, what + " near its corner");
            ExpectPixel(shot, toScreen(0, middle - rowHeight / 2), kClear, "the gap below " + what);
            ExpectPixel(shot, toScreen(2.7, middle), kClear, "right of " + what);
        }
        ExpectPixel(shot, toScreen(0, top - headerHeight / 2), kClear, "the first header, which has no renderer");
    }
    else
    {
        ASSERT_NE(std::string::npos, output.find("LevelListRun GUI list current True\n")) << output;
        // A 400 x 300 view at (100, 100) from the screen's top left: the first pack's header (40)
        // and its six rows (50 each, the first selected), the sixth of which the view's bottom
        // cuts 10 pixels in.
        const int viewX = 100, viewY = 100, viewWidth = 400, viewHeight = 300, header = 40, row = 50;
        const auto toScreen = [&](int x, int guiY) { return ScreenPoint{x, screen.height - 1 - guiY}; };
        const int rightX = viewX + viewWidth - 10;   // clear of the rows' text at their top left
        for (int i = 0; i < 5; ++i)
            ExpectPixel(shot, toScreen(rightX, viewY + header + row * i + row / 2), i == 0 ? kSelectedTexture : kRowTexture,
                        "row " + std::to_string(i));
        ExpectPixel(shot, toScreen(rightX, viewY + viewHeight - 5), kRowTexture, "the sixth row, which the view's bottom cuts");
        ExpectPixel(shot, toScreen(rightX, viewY + viewHeight + 5), kClear, "below the view");
        ExpectPixel(shot, toScreen(viewX + viewWidth + 10, viewY + header + row / 2), kClear, "right of the view");
    }
    ExpectNearGolden(picture, "LevelListRun/LevelListRunScene-" + TestProfileName() + ".png", 0.01);
}
