// The player's ways through the shipped game, headless, by taps as a player makes them: two levels
// in one run from the menu, each way back to the menu leaving its level list whole; the whole
// result sequence of a finished level (each medal landing with its sound, the second pack opened
// row by row, the interstitial that holds the engine); a progress reset that locks the pack
// again; the menu's first start-up placement after a level left once the ad interval has passed;
// and the desktop's leaderboard panel, page after page. Every check reads what the game printed,
// drew and stored against the shipped content's own files.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneShotChecks.h"
#include "Tests/Game/ShippedRunReaders.h"
#include "Tests/Web/LoopbackServers.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ShippedRun;

namespace
{
// Over six thousand frames of the full iPad screen: the long runs get a bound of their own.
const int kTimeout = 1400;

// A tap of the pointer (a finger on the iPad profile) at screen pixels from the bottom left.
std::string Tap(int frame, int x, int y)
{
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return std::to_string(frame) + " pointer move " + at + "\n" + std::to_string(frame) + " pointer down 0 " + at + "\n" +
           std::to_string(frame + 1) + " pointer up 0 " + at + "\n";
}

// The menu's 3D buttons on the iPad's screen: the menu camera stands 20 units before the buttons
// with 60° of height, so a unit is 768 / (20 tan 30°) = 66.5 pixels from the view's middle.
struct MenuPoint
{
    int x, y;
};
const MenuPoint kMainPlay{1024, 801}, kMainExtras{1024, 668}, kListBack{226, 1367}, kListPlayLevel{838, 263};
const MenuPoint kExtrasReset{1490, 1234}, kExtrasBack{558, 169};
// The play scene's HUD camera shows 10 units of height (153.6 pixels a unit): the result panel's
// MENU at (1.2, -4.4), the HUD's pause button at (5.6, 2.9), the pause panel's MENU at (2.2, -0.8).
const MenuPoint kResultMenu{1208, 92}, kPause{1884, 1213}, kPauseMenu{1362, 645};
// The GUI list of the iPad (rows 76 pixels high from y 312, 384 wide from x 1630, top left), back
// from a level one pack header (84) scrolled: Level02's row is the second from the top.
const MenuPoint kListLevel02{1800, 1110};

std::string Script(const std::vector<std::pair<int, MenuPoint>>& taps, const std::string& more = "")
{
    std::string script = more;
    for (const auto& [frame, at] : taps)
        script += Tap(frame, at.x, at.y);
    return script;
}

// The committed drive of Tutorial01 through the menu, every frame moved on by `frames`.
std::string DelayedMenuDrive(int frames)
{
    std::istringstream lines(ReadFile(fs::path(MIREL_SOURCE_FIXTURES) / "Drives" / "Tutorial01.menu.txt"));
    std::ostringstream out;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int frame = 0;
        fields >> frame;
        std::string rest;
        std::getline(fields, rest);
        out << frame + frames << rest << "\n";
    }
    return out.str();
}

std::string FinishValue(const std::string& output, const std::string& what)
{
    const std::string tag = "Recording metadata: " + what + " ";
    const size_t at = output.rfind(tag);
    if (at == std::string::npos)
        return "";
    const size_t end = output.find('\n', at);
    return output.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

const LayoutFrame* ShotAt(const std::vector<LayoutFrame>& frames, int tick)
{
    for (const LayoutFrame& frame : frames)
        if (frame.tick == tick)
            return &frame;
    return nullptr;
}

int CountText(const LayoutFrame& frame, const std::string& text)
{
    return int(std::count(frame.texts.begin(), frame.texts.end(), text));
}

nlohmann::json ReadJson(const std::string& relative)
{
    return nlohmann::json::parse(ReadFile(ContentPath(relative)), nullptr, false);
}

// The colour of a material of the shipped resources.
SceneShot::Rgb MaterialColour(const std::string& material)
{
    const nlohmann::json resources = ReadJson("Resources/GameResources.resources.json");
    for (const nlohmann::json& object : resources["objects"])
        if (object.value("name", "") == material)
            for (const nlohmann::json& colour : object["fields"]["m_SavedProperties"]["m_Colors"])
                if (colour["first"].value("name", "") == "_Color")
                    return {colour["second"]["r"].get<double>(), colour["second"]["g"].get<double>(), colour["second"]["b"].get<double>()};
    ADD_FAILURE() << "no material " << material;
    return {0, 0, 0};
}

// A list state icon's fill, from its recipe.
SceneShot::Rgb StateIconColour(int state)
{
    const nlohmann::json recipe = ReadJson("Scenes/Menu/ListState" + std::to_string(state) + ".recipe");
    const nlohmann::json& fill = recipe["fill"];
    return {fill[0].get<double>() / 255.0, fill[1].get<double>() / 255.0, fill[2].get<double>() / 255.0};
}

const uint8_t* PixelAt(const Image& shot, int x, int y)
{
    return shot.GetImageData() + (size_t(y) * size_t(shot.GetWidth()) + size_t(x)) * 4;
}

bool IsColour(const Image& shot, int x, int y, SceneShot::Rgb colour, double tolerance = 6.0)
{
    if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight())
        return false;
    const uint8_t* p = PixelAt(shot, x, y);
    return std::fabs(p[0] - colour.r * 255) <= tolerance && std::fabs(p[1] - colour.g * 255) <= tolerance &&
           std::fabs(p[2] - colour.b * 255) <= tolerance;
}

// The state a row shows for a stored result (rank, bonus, count goal): the rank's icon, the count
// goal's or the bonus goal's over it, both goals at gold their own.
int RowState(const Result& result)
{
    int state = result.rank - 1;
    if (result.countGoal == 1 && result.bonus == 1 && state == 2)
        return 5;
    if (result.countGoal == 1)
        state = 3;
    if (result.bonus == 1)
        state = 4;
    return state;
}

// The state icon of a GUI list row whose text the layout report places: the icon stands 326
// pixels into the row, 20 below its top, 36 square.
bool RowIconIs(const Image& shot, const std::vector<std::string>& layoutLines, const std::string& row, SceneShot::Rgb colour,
               std::string& where)
{
    for (const std::string& line : layoutLines)
    {
        std::istringstream fields(line);
        std::string kind;
        double x = 0, y = 0, w = 0, h = 0;
        fields >> kind >> x >> y >> w >> h;
        std::string name;
        std::getline(fields, name);
        if (kind != "control" || name != " " + row)
            continue;
        const int cx = int(x + 326 + 18), cy = shot.GetHeight() - int(y + 20 + 18);
        where = std::to_string(cx) + ", " + std::to_string(cy);
        return IsColour(shot, cx, cy, colour);
    }
    where = "no row '" + row + "' in the report";
    return false;
}

// The report's raw lines of one frame.
std::vector<std::string> LayoutLines(const std::string& report, int tick)
{
    std::vector<std::string> lines;
    std::istringstream stream(report);
    bool inside = false;
    for (std::string line; std::getline(stream, line);)
    {
        if (line.rfind("frame ", 0) == 0)
        {
            std::istringstream fields(line.substr(6));
            int at = -1;
            fields >> at;
            inside = at == tick;
            continue;
        }
        if (inside)
            lines.push_back(line);
    }
    return lines;
}

size_t After(const std::string& text, const std::string& part, size_t from)
{
    return from == std::string::npos ? std::string::npos : text.find(part, from);
}

class ScratchFolder
{
public:
    ScratchFolder()
    {
        char name[] = "/tmp/mirel-player-path-XXXXXX";
        if (mkdtemp(name))
            m_Path = name;
        fs::create_directories(m_Path / "home");
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_Path, ignored);
    }
    const fs::path& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }

private:
    fs::path m_Path;
};
} // namespace

// From the launch, by taps: Tutorial01 (its bronze seeded, the count one short of the second
// pack's threshold, after a wait long enough for the ad interval), its result sequence to the
// end, the result's MENU, Level02 picked in the list, played, paused and left by the pause panel's
// MENU, then the extras' progress reset. The remote switch answers "off" from a loopback server,
// so the level's interstitial is the interstitial service's, which holds the engine for the
// scripted ticks.
TEST(PlayerPathRun, TwoLevelsByTapsTheWholeResultSequenceBothWaysBackAndAResetThatLocksThePackAgain)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the drive is written for the iPad's touch zones and its GUI list; desktops show no interstitials";
    }
    const std::vector<Pack> packs = ShippedPacks();
    const Pack* pack2 = FindPack(packs, "Pack2");
    ASSERT_NE(nullptr, pack2);
    ASSERT_GE(pack2->threshold, 1);
    const int seededCount = pack2->threshold - 1;
    const Result seeded{1, 0, 0, 11000, 4};

    HttpTestServer switchServer;
    (*switchServer).Get("/switch.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("off", "text/plain");
    });
    switchServer.Start();

    ScratchFolder folder;
    std::ofstream(folder / "home/prefs.xml") << FilledTemplate(fs::path(MIREL_SOURCE_FIXTURES) / "ResultSequence" / "BronzeOneShort.prefs.xml",
                                                               {{"LEVELS_UNLOCKED", std::to_string(seededCount)}});
    std::ofstream(folder / "home/services.json")
        << "{\"credentials\": {\"RemoteSwitch\": {\"Url\": \"" << switchServer.Url("/switch.txt")
        << "\"}, \"AdBurst\": {\"PadAppId\": \"ab-path-pad-id\", \"PadAppSignature\": \"ab-path-pad-sig\"}}}";
    const int interstitialTicks = 4;
    std::ofstream(folder / "services.json")
        << "{\"adBurst\": {\"interstitialTicks\": " << interstitialTicks << ", \"interstitialResult\": \"dismiss\"}, "
        << "\"alerts\": {\"0\": {\"button\": 1, \"delay\": 2}}}";
    // The menu waits 45 s before the drive: with the level and its result the interstitial's
    // interval of 70 s has passed by the sequence's end (about 2560 frames after the drive's start).
    const int wait = 2700, back = wait + 2700;
    std::ofstream(folder / "input.txt") << DelayedMenuDrive(wait)
                                        << Script({{back, kResultMenu},
                                                   {back + 150, kListLevel02},
                                                   {back + 250, kListPlayLevel},
                                                   {back + 400, kPause},
                                                   {back + 460, kPauseMenu},
                                                   {back + 700, kListBack},
                                                   {back + 800, kMainExtras},
                                                   {back + 920, kExtrasReset},
                                                   {back + 1020, kExtrasBack},
                                                   {back + 1100, kMainPlay}});
    // Shots (and the layout report) every 100 ticks: the launch at 100, the list after the result's
    // MENU at back + 200, after the pause panel's MENU at back + 600, after the reset at back + 1200.
    const int frames = back + 1250;
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, frames, folder.Path().string(),
                                          "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_REACHABILITY=2 "
                                          "MIREL_SHOT_INTERVAL=100 MIREL_INPUT='" + folder / "input.txt" +
                                              "' MIREL_LAYOUT_REPORT='" + folder / "layout.txt" + "' MIREL_AUDIO_CAPTURE='" +
                                              folder / "capture.wav" + "' MIREL_SERVICE_SCRIPT='" + folder / "services.json" + "'",
                                          kTimeout);
    switchServer.Stop();
    const std::string prefs = ReadFile(folder / "home/prefs.xml");
    const std::string report = ReadFile(folder / "layout.txt");
    const std::vector<LayoutFrame> layout = ReadLayoutReport(folder / "layout.txt");
    int rate = 0;
    const std::vector<float> samples = ReadLeftChannel(folder / "capture.wav", rate);
    const std::string& out = run.output;
    ASSERT_EQ(0, run.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;
    EXPECT_EQ(std::string::npos, out.find("ab-path-pad")) << "no credential in the output";

    // The launch draws the play scene's stream progress, by name: the player holds every scene.
    const LayoutFrame* launch = ShotAt(layout, 100);
    ASSERT_NE(nullptr, launch) << out;
    EXPECT_EQ(1, CountText(*launch, "Loading: 1")) << "the launch's stream progress line";

    // The first level's finish betters the seeded bronze; its result is stored.
    ASSERT_EQ("Tutorial01", FinishValue(out, "level")) << out;
    const int passengers = std::atoi(FinishValue(out, "passengers").c_str());
    const double seconds = std::atof(FinishValue(out, "time").c_str());
    const Result earned = Earned(LevelGoals("Tutorial01"), passengers, seconds);
    ASSERT_GT(earned.rank, seeded.rank) << passengers << " in " << seconds << " s";
    const size_t complete = out.find("LevelController: 'Tutorial01' complete");
    const size_t shown = After(out, "LevelController: the result of 'Tutorial01' is shown", complete);
    ASSERT_NE(std::string::npos, shown) << out;

    // Its new medal lands with the first reward clip's tone; the count reaches the threshold and
    // the second pack opens row by row: each row's reveal plays the list's click a fifth higher in
    // pitch than the one before, a quarter of a second after it.
    ASSERT_GT(rate, 0) << out;
    const std::vector<double> held = {0.1, 0.15};
    const double reward = ToneOnset(samples, rate, ToneFrequency("Resources/Sounds/Reward0.sound"), 0.4, (wait + 415) / 60.0, 0.05, held, 0.005);
    ASSERT_GT(reward, 0) << "the new medal's tone";
    const double click = ToneFrequency("Scenes/Menu/MenuClick.sound");
    ASSERT_GT(click, 0);
    double previous = -1;
    for (size_t row = 0; row < pack2->levels.size(); ++row)
    {
        const double pitch = 1.0 + 0.2 * double(row);
        const double from = previous < 0 ? reward + 0.5 : previous + 0.1;
        const double onset = ToneOnset(samples, rate, click * pitch, 0.4, from, 0.02, {0.02}, 0.002);
        ASSERT_GT(onset, 0) << "the reveal of row " << row << " (" << click * pitch << " Hz)";
        if (previous >= 0)
        {
            EXPECT_NEAR(0.25, onset - previous, 0.02) << "row " << row << " at " << onset << " s";
        }
        previous = onset;
    }

    // The interstitial step: the switch said off, so the service is the interstitial service,
    // set up again for it; the interstitial holds the engine for its ticks (which present no
    // frame) and its dismissal comes back before the result's panel.
    EXPECT_NE(std::string::npos, out.find("RemoteSwitch: the switch answered off")) << out;
    const size_t due = After(out, "Menu prompt due: yes", complete);
    const size_t asked = After(out, "InterstitialController: after the level, provider 0", due);
    ASSERT_NE(std::string::npos, asked) << out;
    EXPECT_LT(out.find("InterstitialController: setting up interstitials for an iPad"), asked) << out;
    EXPECT_LT(asked, shown) << out;
    EXPECT_NE(std::string::npos, out.find("-> presented " + std::to_string(frames + 2 - interstitialTicks) + " frames")) << out;

    // Back by the result's MENU: the menu opens on the level list, whole, with the first level's
    // medal in its row; the list opened the pack.
    const size_t listAgain = After(out, "MenuTapInput: the view 'LevelSelectView' is shown", shown);
    ASSERT_NE(std::string::npos, listAgain) << out;
    const Result best{earned.rank, std::max(earned.bonus, seeded.bonus), std::max(earned.countGoal, seeded.countGoal), 0, 0};
    const SceneShot::Rgb medal = StateIconColour(RowState(best));
    for (int tick : {back + 200 - interstitialTicks, back + 600 - interstitialTicks})
    {
        SCOPED_TRACE("the list at tick " + std::to_string(tick));
        const LayoutFrame* list = nullptr;
        for (const LayoutFrame& frame : layout)
            if (std::abs(frame.tick - tick) <= interstitialTicks)
                list = &frame;
        ASSERT_NE(nullptr, list) << out;
        for (const std::string& level : packs[0].levels)
            EXPECT_GE(CountText(*list, level), 1) << level;
        EXPECT_GE(CountText(*list, "Pack2"), 1);
        EXPECT_GE(CountText(*list, pack2->levels[0]), 1) << "the opened pack's first row";
        EXPECT_EQ(0, CountText(*list, "EDIT LEVEL")) << "the built-in page offers no editing";
        EXPECT_EQ(1, CountText(*list, "PLAY LEVEL"));
        char name[32];
        std::snprintf(name, sizeof(name), "frame%04d.png", list->tick);
        Image shot;
        ASSERT_TRUE(SceneShot::LoadShot(folder.Path() / "shots" / name, shot)) << name;
        std::string where;
        EXPECT_TRUE(RowIconIs(shot, LayoutLines(report, list->tick), "Tutorial01", medal, where))
            << "Tutorial01's medal in its row at " << where;
    }

    // The second level was picked in the list by its tap and played; its pause panel's MENU went
    // back to the list as well.
    const size_t second = After(out, "Analytics: LevelStart {LevelName=Level02}", listAgain);
    ASSERT_NE(std::string::npos, second) << out;
    EXPECT_NE(std::string::npos, After(out, "MenuTapInput: the view 'LevelSelectView' is shown", second)) << out;

    // The reset: no completion counted, the results gone, the second pack locked again.
    EXPECT_EQ(0, PrefInt(prefs, "LevelsUnlocked", -1)) << prefs;
    EXPECT_NE(std::string::npos, prefs.find("<string key=\"Result_Tutorial01\"></string>")) << prefs;
    const LayoutFrame* reset = ShotAt(layout, back + 1200 - interstitialTicks);
    if (!reset)
        for (const LayoutFrame& frame : layout)
            if (std::abs(frame.tick - (back + 1200)) <= interstitialTicks)
                reset = &frame;
    ASSERT_NE(nullptr, reset) << out;
    // (The reset selects the special level, whose row shows its name whatever its pack.)
    for (const std::string& level : pack2->levels)
        if (level != "SpecialLevel")
        {
            EXPECT_EQ(0, CountText(*reset, level)) << level << " shows again";
        }
    EXPECT_GE(CountText(*reset, "Locked"), int(pack2->levels.size()) - 1) << "the pack's rows are locked again";
}

// A rank-3 end through the menu on a fresh home (PLAY, PLAY LEVEL, then the README's drive of the
// play scene, moved on to the level's start: all twelve aboard in about 16 s): the five medals fly
// in one after another, each with its reward clip's tone 1.1 s after the one before, and lands on
// the finish marker at its own size (not drawn out across the panel); once the sequence shows the
// row, each medal stands in its slot.
TEST(PlayerPathRun, ARankThreeEndLandsEachMedalOnTheMarkerWithItsSoundAndLeavesTheRowWhole)
{
    if (TestProfileName() != "ipad")
    {
        GTEST_SKIP() << "the drive is written for the iPad's touch zones";
    }
    ScratchFolder folder;
    const int start = 466;
    std::ostringstream drive;
    drive << Script({{300, kMainPlay}, {410, kListPlayLevel}});
    // and, as the menu's drive of Tutorial01 does, a last press on the flat before the gate.
    for (const auto& [down, up] : {std::make_pair(10, 130), std::make_pair(210, 320), std::make_pair(430, 480), std::make_pair(704, 824)})
        drive << start + down << " touch 1 began 1536 768\n" << start + up << " touch 1 ended 1536 768\n";
    std::ofstream(folder / "input.txt") << drive.str();
    const int frames = 2500, every = 8;
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, frames, folder.Path().string(),
                                          "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 "
                                          "MIREL_SHOT_INTERVAL=" + std::to_string(every) + " MIREL_INPUT='" + folder / "input.txt" +
                                              "' MIREL_AUDIO_CAPTURE='" + folder / "capture.wav" + "'",
                                          kTimeout);
    int rate = 0;
    const std::vector<float> samples = ReadLeftChannel(folder / "capture.wav", rate);
    const std::string& out = run.output;
    ASSERT_EQ(0, run.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;
    ASSERT_EQ("Tutorial01", FinishValue(out, "level")) << out;
    const int passengers = std::atoi(FinishValue(out, "passengers").c_str());
    const double seconds = std::atof(FinishValue(out, "time").c_str());
    const Result earned = Earned(LevelGoals("Tutorial01"), passengers, seconds);
    ASSERT_EQ(3, earned.rank) << passengers << " in " << seconds << " s";
    ASSERT_EQ(1, earned.countGoal);
    ASSERT_EQ(1, earned.bonus);
    ASSERT_NE(std::string::npos, out.find("LevelController: the result of 'Tutorial01' is shown")) << out;

    // Where the parked menu's medal row and finish marker are on the screen: the menu stands 20
    // units before the play scene's menu camera (60° of height); a point of the menu's plane at
    // depth d and x, y from the menu's middle lies x * 768 / (d tan 30°) pixels from the screen's.
    const double perUnit = 768.0 / (20.0 * std::tan(M_PI / 6.0)), markerPerUnit = 768.0 / (19.5 * std::tan(M_PI / 6.0));
    const int rowY = int(768 + 0.4 * perUnit + 0.5), markerX = 1024, markerY = int(768 + 0.4 * markerPerUnit + 0.5);
    auto slotX = [&](int medal) { return int(1024 + (-4 + 2 * medal) * perUnit + 0.5); };
    std::vector<SceneShot::Rgb> colours;
    for (int medal = 0; medal < 5; ++medal)
        colours.push_back(MaterialColour("MedalEarned" + std::to_string(medal) + " Material"));

    ASSERT_GT(rate, 0) << out;
    const std::vector<double> held = {0.1, 0.15};
    double previous = -1;
    for (int medal = 0; medal < 5; ++medal)
    {
        SCOPED_TRACE("medal " + std::to_string(medal));
        const double frequency = ToneFrequency("Resources/Sounds/Reward" + std::to_string(medal) + ".sound");
        const double onset = ToneOnset(samples, rate, frequency, 0.4, previous < 0 ? seconds : previous + 0.5, 0.05, held, 0.005);
        ASSERT_GT(onset, 0) << "its tone (" << frequency << " Hz)";
        if (previous >= 0)
        {
            EXPECT_NEAR(1.1, onset - previous, 0.02) << "at " << onset << " s";
        }
        previous = onset;
        // Landed: from 0.83 s of its flight until the next medal starts it rests on the marker, in
        // its earned colour, as large as in the row; a medal drawn out to the width the flight's
        // last scale gives a row box would reach 3 units to either side.
        const int start = int(onset * 60.0 + 0.5);
        int seen = 0;
        for (int tick = (start + 50 + every - 1) / every * every; tick < start + 66; tick += every)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "frame%04d.png", tick);
            Image shot;
            if (!SceneShot::LoadShot(folder.Path() / "shots" / name, shot))
                continue;
            ++seen;
            EXPECT_TRUE(IsColour(shot, markerX, markerY, colours[medal])) << name << ": the medal on the marker";
            for (int side : {-1, 1})
                EXPECT_FALSE(IsColour(shot, markerX + side * int(3 * markerPerUnit), markerY, colours[medal]))
                    << name << ": the medal reaches 3 units to the " << (side < 0 ? "left" : "right");
        }
        EXPECT_GE(seen, 1) << "a shot of the landed medal";
    }

    // The row once the sequence has shown it: each medal in its slot, nothing of a medal between
    // the slots nor on the description's line above the row.
    char last[32];
    std::snprintf(last, sizeof(last), "frame%04d.png", (frames - 1) / every * every);
    Image row;
    ASSERT_TRUE(SceneShot::LoadShot(folder.Path() / "shots" / last, row)) << last;
    for (int medal = 0; medal < 5; ++medal)
    {
        EXPECT_TRUE(IsColour(row, slotX(medal), rowY, colours[medal])) << "medal " << medal << " in its slot";
        for (const SceneShot::Rgb& colour : colours)
        {
            if (medal < 4)
            {
                EXPECT_FALSE(IsColour(row, (slotX(medal) + slotX(medal + 1)) / 2, rowY, colour)) << "between slots " << medal;
            }
            EXPECT_FALSE(IsColour(row, slotX(medal), int(768 + 1.5 * perUnit), colour)) << "the description's line";
        }
    }
}

// The desktop's leaderboard: from the extras view, LEADERBOARD with Level02 selected (the home's
// last played level) finds the board the store's bridge holds, and the menu's leaderboard panel
// slides in with rows 1 to 10; once it stands taps answer again, and the view's NEXT shows rows
// 11 to 20. The bridge's entries are the service script's, sorted by time.
TEST(PlayerPathRun, TheDesktopLeaderboardPanelShowsRowsOneToTenThenNextElevenToTwenty)
{
    if (TestProfileName() != "desktop")
    {
        GTEST_SKIP() << "handhelds show the Game Center board instead";
    }
    const nlohmann::json script =
        nlohmann::json::parse(ReadFile(fs::path(MIREL_SOURCE_FIXTURES) / "Services" / "kiln-paging.json"), nullptr, false);
    ASSERT_TRUE(script.is_object());
    std::vector<std::pair<int, std::string>> entries;
    for (const nlohmann::json& entry : script["kiln"]["leaderboards"]["Level02"]["entries"])
        entries.emplace_back(entry["score"].get<int>(), entry["name"].get<std::string>());
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_GE(entries.size(), 20u) << "the script holds two pages";

    ScratchFolder folder;
    std::ofstream(folder / "home/prefs.xml") << ReadFile(fs::path(MIREL_SOURCE_FIXTURES) / "Drives" / "Level02.prefs.xml");
    // The desktop's 720-pixel height through the same camera: 31.2 pixels a unit. The main view's
    // EXTRAS at (0, -1.5); the extras view's LEADERBOARD at (-7, 6) and NEXT at (-7, 0) from its
    // middle.
    std::ofstream(folder / "input.txt") << Tap(300, 640, 313) << Tap(420, 422, 547) << Tap(620, 422, 360);
    const MirelRun run = RunMirelHeadless(MIREL_BUILT_DATA, 801, folder.Path().string(),
                                          "MIREL_FRAME_TIME=0.0166667 SDL_AUDIODRIVER=dummy MIREL_VERBOSE=1 MIREL_SHOT_INTERVAL=100 "
                                          "MIREL_INPUT='" + folder / "input.txt" + "' MIREL_LAYOUT_REPORT='" + folder / "layout.txt" +
                                              "' MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES "/Services/kiln-paging.json'",
                                          kTimeout);
    const std::vector<LayoutFrame> layout = ReadLayoutReport(folder / "layout.txt");
    const std::string& out = run.output;
    ASSERT_EQ(0, run.status) << out;
    EXPECT_EQ(std::string::npos, out.find("Exception")) << out;
    EXPECT_EQ(std::string::npos, out.find("there is no leaderboard panel")) << out;
    const size_t standing = out.find("LeaderboardPanel: shown; taps answer again");
    ASSERT_NE(std::string::npos, standing) << out;
    for (const auto& [tick, first] : {std::make_pair(600, 0), std::make_pair(800, 10)})
    {
        SCOPED_TRACE("the panel at tick " + std::to_string(tick));
        const LayoutFrame* frame = ShotAt(layout, tick);
        ASSERT_NE(nullptr, frame) << out;
        for (int row = 0; row < 10; ++row)
            EXPECT_EQ(1, CountText(*frame, entries[size_t(first + row)].second)) << "row " << first + row + 1;
        if (size_t(first + 10) < entries.size())
        {
            EXPECT_EQ(0, CountText(*frame, entries[size_t(first + 10)].second)) << "no row beyond the page";
        }
        EXPECT_EQ(1, CountText(*frame, std::to_string(first) + " - " + std::to_string(first + 10))) << "the header";
    }
}
