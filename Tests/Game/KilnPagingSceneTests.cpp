// The store leaderboard in `mirel`, headless, over the program's own local bridge (found through
// its exported "KilnLink_..." symbols): the KilnPaging scene is the LeaderboardRun panel (header
// at y 4.2, ten rows every 0.7 units down from y 3.2, names from x -4, times from x 2, the next
// button at (5.5, -4.2), the previous one at (-5.5, -4.2)) with a director that opens "Level02"
// on the desktop class and turns to the next page at frame 40. The service script gives Ada and
// the board's 25 entries out of order.
#include "Tests/Game/GoldenShot.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kScript[] = MIREL_SOURCE_FIXTURES "/Services/kiln-paging.json";

std::string Environment()
{
    return std::string("MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_SERVICE_SCRIPT='") + kScript + "'";
}

// The lines the director logged after "Kiln ", in order.
std::vector<std::string> KilnLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, 5, "Kiln ") == 0)
            lines.push_back(line.substr(5));
    return lines;
}

// The script's entries in the order a board of times shows them: ascending, ties as written.
std::vector<std::pair<std::string, int>> RankedEntries()
{
    std::ifstream file(kScript);
    const nlohmann::json script = nlohmann::json::parse(file);
    std::vector<std::pair<std::string, int>> entries;
    for (const nlohmann::json& entry : script["kiln"]["leaderboards"]["Level02"]["entries"])
        entries.emplace_back(entry["name"].get<std::string>(), entry["score"].get<int>());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return entries;
}

// Minutes, seconds and hundredths, two digits each, of a time in hundredths of a second.
std::string Formatted(int hundredths)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hundredths / 6000, (hundredths % 6000) / 100, hundredths % 100);
    return text;
}

// Pixels other than the clear colour (0.1, 0.2, 0.3) in a world rectangle of a 1280 x 720 shot
// of the orthographic camera of size 5.
int DrawnIn(const Image& shot, double left, double bottom, double right, double top)
{
    const double perUnit = shot.GetHeight() / 10.0;
    const int x0 = int(shot.GetWidth() / 2.0 + left * perUnit), x1 = int(shot.GetWidth() / 2.0 + right * perUnit);
    const int y0 = int(shot.GetHeight() / 2.0 + bottom * perUnit), y1 = int(shot.GetHeight() / 2.0 + top * perUnit);
    int drawn = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint8_t* pixel = shot.GetImageData() + (size_t(y) * size_t(shot.GetWidth()) + size_t(x)) * 4;
            if (std::abs(pixel[0] - 26) > 2 || std::abs(pixel[1] - 51) > 2 || std::abs(pixel[2] - 77) > 2)
                ++drawn;
        }
    return drawn;
}
} // namespace

TEST(KilnPagingScene, TheLeaderboardCommandShowsRanksOneToTenThenTheNextPageElevenToTwenty)
{
    if (TestProfileName() != "desktop")
    {
        // On an iOS class the hook goes in its Awake, before its first bridge call (the start,
        // which would log either way), and no leaderboard is asked for.
        Image picture;
        std::string output;
        ASSERT_TRUE(RunAndTakeLastShot("KilnPaging", 4, 64, 48, picture, output, nullptr, Environment())) << output;
        EXPECT_NE(std::string::npos, output.find("Kiln hook present False")) << output;
        EXPECT_EQ(std::string::npos, output.find("KilnLinkHook:")) << output;
        EXPECT_EQ(std::string::npos, output.find("Kiln header 0 - 10")) << output;
        return;
    }

    const std::vector<std::pair<std::string, int>> ranked = RankedEntries();
    ASSERT_EQ(25u, ranked.size());
    struct Page
    {
        int frames;
        int first;
        const char* header;
        const char* buttons;
        const char* golden;
    } pages[] = {
        {36, 0, "header 0 - 10", "buttons next True previous False", "KilnPaging/KilnPagingScene-desktop-first.png"},
        {52, 10, "header 10 - 20", "buttons next True previous True", "KilnPaging/KilnPagingScene-desktop-second.png"},
    };
    for (const Page& page : pages)
    {
        SCOPED_TRACE(page.header);
        Image picture, shot;
        std::string output;
        ASSERT_TRUE(RunAndTakeLastShot("KilnPaging", page.frames, 64, 36, picture, output, &shot, Environment())) << output;
        EXPECT_EQ(std::string::npos, output.find("Exception")) << output;
        EXPECT_NE(std::string::npos, output.find("KilnLinkHook: signed in as Ada")) << output;

        // The page the panel shows last: its header, ten rows and the buttons.
        const std::vector<std::string> lines = KilnLines(output);
        auto header = std::find(lines.rbegin(), lines.rend(), page.header);
        ASSERT_NE(lines.rend(), header) << output;
        const size_t at = size_t(lines.rend() - header) - 1;
        ASSERT_GE(lines.size(), at + 12) << output;
        for (int row = 0; row < 10; ++row)
        {
            const auto& entry = ranked[size_t(page.first + row)];
            EXPECT_EQ("row " + std::to_string(row) + " " + entry.first + " " + Formatted(entry.second), lines[at + 1 + size_t(row)]);
        }
        EXPECT_EQ(page.buttons, lines[at + 11]);

        ASSERT_EQ(1280, shot.GetWidth());
        for (int row = 0; row < 10; ++row)
        {
            const double y = 3.2 - 0.7 * row;
            EXPECT_GT(DrawnIn(shot, -4, y - 0.25, -1.5, y + 0.25), 0) << "the name of row " << row;
            EXPECT_GT(DrawnIn(shot, 2, y - 0.25, 4, y + 0.25), 0) << "the time of row " << row;
        }
        EXPECT_EQ(0, DrawnIn(shot, -4, 3.2 - 7.0 - 0.25, 4, 3.2 - 7.0 + 0.2)) << "an eleventh row";
        EXPECT_EQ(page.first != 0, DrawnIn(shot, -5.7, -4.4, -5.3, -4.0) > 0) << "the previous button";
        ExpectNearGolden(picture, page.golden, 0.0);
    }
}
