// A system alert in the shots of a headless run, through the shipped menu on the iPad profile: the
// extras' RESET PROGRESS asks through the reset alert, which the service script leaves waiting.
// The last shot shows the alert's panel in the middle of the screen with its title and buttons
// in their inks, where the layout report places them beside the extras' own controls. On the
// desktop the reset asks in the game's own dialog instead, and no alert is drawn. Then the
// drawing itself on a made-up frame: what the panel covers leaves the frame's layout.
#include "Classes/AlertOverlay.h"
#include "Platform/Shell/NativeAlerts.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/ShippedRunReaders.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ShippedRun;

namespace
{
struct Item
{
    std::string kind, name;
    double x = 0, y = 0, width = 0, height = 0;
};

// The items of the report's last frame.
std::vector<Item> LastFrame(const std::string& report)
{
    std::vector<Item> items;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        Item item;
        fields >> item.kind;
        if (item.kind == "frame")
        {
            items.clear();
            continue;
        }
        fields >> item.x >> item.y >> item.width >> item.height;
        std::string word;
        if (item.kind == "text")
            for (int i = 0; i < 8; ++i)
                fields >> word;
        std::getline(fields, item.name);
        if (!item.name.empty() && item.name[0] == ' ')
            item.name.erase(0, 1);
        items.push_back(item);
    }
    return items;
}

const Item* Find(const std::vector<Item>& items, const std::string& kind, const std::string& name)
{
    for (const Item& item : items)
        if (item.kind == kind && item.name == name)
            return &item;
    return nullptr;
}

// The darkest and the bluest pixel under a rectangle (origin top left) of a bottom-first image.
void Inks(const Image& shot, const Item& rect, int& darkest, int& bluest)
{
    darkest = 255 * 3;
    bluest = -255;
    for (int y = int(rect.y); y < int(rect.y + rect.height); ++y)
        for (int x = int(rect.x); x < int(rect.x + rect.width); ++x)
        {
            const uint8_t* p = shot.GetRowPtr(shot.GetHeight() - 1 - y) + size_t(x) * 4;
            darkest = std::min(darkest, p[0] + p[1] + p[2]);
            bluest = std::max(bluest, int(p[2]) - int(p[0]));
        }
}
} // namespace

TEST(AlertShotRun, AWaitingAlertIsDrawnOverTheShotWhereTheReportPlacesItsTitleAndButtons)
{
    char scratch[] = "/tmp/mirel-alert-shot-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string folder = scratch;
    fs::create_directories(folder + "/home");
    std::ofstream(folder + "/input.txt") << "121 tap ExtrasView\n183 tap ResetProgressButton\n";
    std::ofstream(folder + "/services.json") << "{\"alerts\": {\"0\": {\"button\": \"cancel\", \"delay\": 100}}}";
    const int frames = 215;
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, frames, folder,
                                          "MIREL_START_LEVEL=1 MIREL_FRAME_TIME=0.025 SDL_AUDIODRIVER=dummy MIREL_INPUT='" + folder +
                                              "/input.txt' MIREL_SERVICE_SCRIPT='" + folder + "/services.json' MIREL_LAYOUT_REPORT='" +
                                              folder + "/layout.txt'");
    const std::string report = ReadFile(folder + "/layout.txt");
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", frames - 1);
    std::ifstream file(fs::path(folder) / "shots" / name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    ASSERT_EQ(0, run.status) << run.output;
    Image saved, shot;
    ASSERT_TRUE(!bytes.empty() && LoadPNGIntoImage(saved, bytes.data(), bytes.size())) << run.output;
    // Copied as the other scene shots are, so that rows count from the bottom.
    shot.ReformatImage(saved.GetWidth(), saved.GetHeight(), kTexFormatRGBA32);
    shot.BlitImage(saved, kBlitNoScale);
    const std::vector<Item> items = LastFrame(report);
    ASSERT_FALSE(items.empty()) << report;
    // The extras' own buttons beside the panel stay.
    EXPECT_NE(nullptr, Find(items, "control", "BackButton")) << report;
    EXPECT_NE(nullptr, Find(items, "control", "ResetProgressButton")) << report;

    if (TestProfileName() == "desktop")
    {
        EXPECT_EQ(nullptr, Find(items, "text", "Reset game data?")) << report;
        return;
    }
    // The reset alert (Platform/Shell/NativeAlerts.cpp): its title, its cancel and reset buttons
    // side by side below it, all within a panel centred on the screen.
    const Item* title = Find(items, "text", "Reset game data?");
    const Item* cancel = Find(items, "control", "Cancel");
    const Item* reset = Find(items, "control", "Reset");
    ASSERT_TRUE(title && cancel && reset) << report;
    const double middleX = shot.GetWidth() / 2.0, middleY = shot.GetHeight() / 2.0;
    EXPECT_NEAR(middleX, title->x + title->width / 2, 1.0);
    EXPECT_NEAR(cancel->y, reset->y, 0.5);
    EXPECT_LT(cancel->x + cancel->width, reset->x + 0.5) << "cancel on the left";
    EXPECT_NEAR(middleX, (cancel->x + reset->x + reset->width) / 2, 3.0);
    EXPECT_LT(title->y + title->height, cancel->y);
    EXPECT_LT(title->y, middleY);
    EXPECT_GT(cancel->y + cancel->height, middleY);
    // No other control lies under the panel.
    for (const Item& item : items)
        if (item.kind == "control" && item.name != "Cancel" && item.name != "Reset")
        {
            const bool apart = item.x + item.width <= cancel->x || item.x >= reset->x + reset->width ||
                               item.y + item.height <= title->y || item.y >= cancel->y + cancel->height;
            EXPECT_TRUE(apart) << item.name << " under the alert";
        }
    // The panel's pale ground at the screen's middle, dark ink in the title, blue ink in the buttons.
    const uint8_t* ground = shot.GetRowPtr(shot.GetHeight() / 2) + size_t(shot.GetWidth() / 2) * 4;
    EXPECT_GT(ground[0] + ground[1] + ground[2], 3 * 230) << "the panel in the middle";
    int darkest, bluest;
    Inks(shot, *title, darkest, bluest);
    EXPECT_LT(darkest, 3 * 60) << "the title's ink";
    Item label = *Find(items, "text", "Reset");
    Inks(shot, label, darkest, bluest);
    EXPECT_GT(bluest, 120) << "the button's blue ink";
}

// The rate alert (three buttons, so one under another with the cancel one last) over a grey frame
// of 1024 x 768 at two pixels a point: one control lies in the middle, one in a corner, and a text
// reaches under the panel's edge.
TEST(AlertShot, ThePanelHidesWhatItCoversAndBringsItsButtonsAndTexts)
{
    Image frame(1024, 768, kTexFormatRGBA32);
    for (int y = 0; y < 768; ++y)
        std::fill(frame.GetRowPtr(y), frame.GetRowPtr(y) + 1024 * 4, uint8_t(100));
    std::vector<LayoutReportItem> layout(3);
    layout[0].kind = LayoutReportItem::kControl;
    layout[0].name = "Middle";
    layout[0].rect = Rectf(480, 360, 64, 48);
    layout[1].kind = LayoutReportItem::kControl;
    layout[1].name = "Corner";
    layout[1].rect = Rectf(0, 0, 64, 48);
    layout[2].kind = LayoutReportItem::kText;
    layout[2].name = "edge";
    layout[2].rect = Rectf(200, 380, 400, 20);
    const NativeAlertText* alert = GetNativeAlertText(1);
    ASSERT_NE(nullptr, alert);
    ASSERT_TRUE(DrawAlertOverShot(*alert, 2.0f, frame, layout));

    std::vector<std::string> controls, texts;
    for (const LayoutReportItem& item : layout)
        (item.kind == LayoutReportItem::kControl ? controls : texts).push_back(item.name);
    // The panel, 540 pixels wide, covers the middle and the text's right end; the corner stays.
    EXPECT_EQ((std::vector<std::string>{"Corner", "Rate it!", "Maybe later", "Never show this again"}), controls);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "edge"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Never show this again"), texts.end());
    // The buttons stand one under another, 88 pixels apart, across the panel's width; the first
    // title line is centred on the screen.
    float previousY = -1;
    for (const LayoutReportItem& item : layout)
        if (item.kind == LayoutReportItem::kControl && item.name != "Corner")
        {
            EXPECT_NEAR(242.0f, item.rect.x, 1.0f) << item.name;
            EXPECT_NEAR(540.0f, item.rect.width, 1.0f) << item.name;
            if (previousY >= 0)
            {
                EXPECT_NEAR(88.0f, item.rect.y - previousY, 0.01f) << item.name;
            }
            previousY = item.rect.y;
        }
    const LayoutReportItem* title = nullptr;
    for (const LayoutReportItem& item : layout)
        if (item.kind == LayoutReportItem::kText && !title)
            title = &item;
    ASSERT_NE(nullptr, title);
    EXPECT_NEAR(512.0f, title->rect.x + title->rect.width / 2, 1.0f);
    EXPECT_TRUE(title->colorKnown);
    // The frame outside the panel keeps its grey; inside, the pale ground.
    EXPECT_EQ(100, frame.GetRowPtr(767)[0]);
    EXPECT_GT(frame.GetRowPtr(768 - 1 - int(previousY) - 2)[(512 - 250) * 4], 230);
}
