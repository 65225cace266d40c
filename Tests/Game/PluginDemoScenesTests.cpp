// The plug-in demo screens in `mirel`, headless, one fixture scene each, with a click on every
// button from an input script: the local halves print each entry point they are called at (the
// service script's "callRecord"), so the run shows the calls in button order; the video-ad demo's
// show freezes the game's time and its close restores it; no credential reaches the output; and
// each demo's last picture shows its buttons where the layout rules put them (checked on the shot
// first) and matches a golden per profile.
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using SceneShot::ProfileScreen;
using SceneShot::ScreenSize;

const char kAppId[] = "demo-scene-app-4411", kAppSignature[] = "demo-scene-sig-5522";
const char kStatwiseKey[] = "demo-scene-key-6633";
const char kPadGameId[] = "demo-scene-pad-7744", kOtherGameId[] = "demo-scene-other-8855";
// The cameras' clear colour.
const SceneShot::Rgb kBackground = {0.1, 0.1, 0.12};

// A button in GUI pixels (origin top left).
struct Button
{
    float x, y, width, height;
};

struct DemoRun
{
    bool ran = false;
    std::string output;
    Image shot;
};

// Runs the scene for `frames` frames with a click (press, release on the next frame) at the centre
// of each button, `gap` frames apart from frame 4 on, with the demos' credentials in the settings
// file and the halves answering from `serviceScript`.
void RunDemo(const std::string& scene, const std::vector<Button>& clicks, int gap, int frames, const std::string& serviceScript,
             DemoRun& demo)
{
    char scratch[] = "/tmp/mirel-demo-scene-XXXXXX";
    if (!mkdtemp(scratch))
        return;
    const fs::path folder = scratch;
    LinkTestSceneData(fs::path(MIREL_TEST_DATA) / scene, folder / "Data", true);
    fs::create_directories(folder / "home");
    std::ofstream(folder / "home" / "services.json")
        << "{\"credentials\": {\"AdBurst\": {\"DemoAppId\": \"" << kAppId << "\", \"DemoAppSignature\": \"" << kAppSignature
        << "\"}, \"Statwise\": {\"DemoKey\": \"" << kStatwiseKey << "\"}, \"VideoAd\": {\"GameIdPad\": \"" << kPadGameId
        << "\", \"GameIdOther\": \"" << kOtherGameId << "\"}}}";
    std::ofstream(folder / "services-run.json") << serviceScript;
    {
        const ScreenSize screen = ProfileScreen();
        std::ofstream input(folder / "clicks.input");
        int frame = 4;
        for (const Button& button : clicks)
        {
            const int x = int(button.x + button.width / 2), y = screen.height - int(button.y + button.height / 2);
            input << frame << " pointer down 0 " << x << " " << y << "\n" << frame + 1 << " pointer up 0 " << x << " " << y << "\n";
            frame += gap;
        }
    }
    const MirelRun run = RunMirelHeadless((folder / "Data").string(), frames, folder.string(),
                                          "MIREL_FRAME_TIME=0.02 MIREL_SERVICE_SCRIPT='" + (folder / "services-run.json").string() +
                                              "' MIREL_INPUT='" + (folder / "clicks.input").string() + "'");
    demo.output = run.output;
    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", frames - 1);
    std::ifstream file(folder / "shots" / name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image loaded;
    demo.ran = run.status == 0 && !bytes.empty() && LoadPNGIntoImage(loaded, bytes.data(), bytes.size());
    if (demo.ran)
    {
        demo.shot.ReformatImage(loaded.GetWidth(), loaded.GetHeight(), kTexFormatRGBA32);
        demo.shot.BlitImage(loaded, kBlitNoScale);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::vector<std::string> Calls(const std::string& output)
{
    return SceneShot::TaggedLines(output, "ServiceCall");
}

void ExpectNoCredential(const std::string& output)
{
    for (const char* secret : {kAppId, kAppSignature, kStatwiseKey, kPadGameId, kOtherGameId})
        EXPECT_EQ(std::string::npos, output.find(secret)) << secret << " reached the output";
}

// Each button is drawn (its centre is far from the background) and the space just right of it is
// background; then the picture, scaled down, matches the profile's golden.
void ExpectButtonsAndGolden(const Image& shot, const std::vector<Button>& drawn, const std::string& scene)
{
    const ScreenSize screen = ProfileScreen();
    ASSERT_EQ(screen.width, shot.GetWidth());
    for (const Button& button : drawn)
    {
        const int x = int(button.x + button.width / 2), guiY = int(button.y + button.height / 2);
        if (guiY >= screen.height)
            continue;
        const uint8_t* pixel = shot.GetImageData() + (size_t(screen.height - 1 - guiY) * size_t(screen.width) + size_t(x)) * 4;
        const double background[3] = {kBackground.r * 255, kBackground.g * 255, kBackground.b * 255};
        double distance = 0;
        for (int c = 0; c < 3; ++c)
            distance = std::max(distance, std::abs(pixel[c] - background[c]));
        EXPECT_GT(distance, 20) << scene << ": no button at " << x << ", " << guiY;
        const int beside = int(button.x + button.width + 2);
        if (beside < screen.width)
            SceneShot::ExpectPixel(shot, {beside, screen.height - 1 - guiY}, kBackground, scene + " beside a button");
    }
    Image small;
    small.ReformatImage(256, 256 * screen.height / screen.width, kTexFormatRGBA32);
    small.BlitImage(shot, kBlitScaleBilinear);
    ExpectNearGolden(small, "DemoScenes/" + scene + "-" + TestProfileName() + ".png", 0.005);
}

// The two-column grid of the ad and analytics demos on a large screen: 320 x 80, rows 10 apart,
// 5 pixels in.
Button GridButton(int column, int row)
{
    const ScreenSize screen = ProfileScreen();
    return {column == 0 ? 5.0f : float(screen.width - 325), 5.0f + row * 90.0f, 320, 80};
}

std::vector<Button> Grid(int firstColumn, int secondColumn)
{
    std::vector<Button> buttons;
    for (int row = 0; row < firstColumn; ++row)
        buttons.push_back(GridButton(0, row));
    for (int row = 0; row < secondColumn; ++row)
        buttons.push_back(GridButton(1, row));
    return buttons;
}

std::vector<Button> OnScreen(std::vector<Button> buttons)
{
    const ScreenSize screen = ProfileScreen();
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [&](const Button& b) { return b.y + b.height / 2 >= screen.height; }),
                  buttons.end());
    return buttons;
}

const char kAdScript[] = R"({"callRecord": true, "adBurst": {"interstitialTicks": 1, "moreAppsTicks": 1},
                             "statwise": {"ads": "receive", "adTicks": 1}})";

// The lines of the output that start with one of the prefixes, in order.
std::vector<std::string> LinesStarting(const std::string& output, const std::vector<std::string>& prefixes)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        for (const std::string& prefix : prefixes)
            if (line.rfind(prefix, 0) == 0)
            {
                lines.push_back(line);
                break;
            }
    return lines;
}
} // namespace

TEST(PluginDemoScenes, TheAdAndAnalyticsDemosCallEachEntryPointInButtonOrder)
{
    const struct
    {
        const char* scene;
        int first, second;
        std::vector<std::string> calls;
        // What the sample listener and the demo log of the answers (prefixes, then the lines).
        std::vector<std::string> prefixes, answers;
    } kDemos[] = {
        {"AdBurstDemo", 6, 4,
         {"_adBurstInit", "_adBurstCacheInterstitial", "_adBurstHasCachedInterstitial", "_adBurstShowInterstitial",
          "_adBurstCacheMoreApps", "_adBurstShowMoreApps", "_adBurstTrackEvent", "_adBurstTrackEventWithMetadata",
          "_adBurstTrackEventWithValue", "_adBurstTrackEventWithValueAndMetadata"},
         {"did", "interstitial cached"},
         {"didCacheInterstitialEvent: DemoLocation", "interstitial cached: True", "didDismissInterstitialEvent: DemoLocation",
          "didCacheMoreAppsEvent", "didFinishMoreAppsEvent: dismiss"}},
        {"StatwiseDemo", 9, 8,
         {"_statwiseSetAge", "_statwiseSetGender", "_statwiseStartSession", "_statwiseLogEvent",
          "_statwiseLogEventWithParameters", "_statwiseLogEvent", "_statwiseEndTimedEvent",
          "_statwiseSetSessionReportsOnCloseEnabled", "_statwiseSetSessionReportsOnPauseEnabled", "_statwiseAdsInitialize",
          "_statwiseFetchAdForSpace", "_statwiseFetchAdForSpace", "_statwiseIsAdAvailableForSpace",
          "_statwiseDisplayAdForSpace", "_statwiseFetchAndDisplayAdForSpace", "_statwiseFetchAndDisplayAdForSpace",
          "_statwiseRemoveAdFromSpace"},
         {"space", "ad available"},
         {"spaceDidReceiveAdEvent: demo_space_a", "spaceDidReceiveAdEvent: demo_space_b", "ad available: True",
          "spaceDidDismissEvent: demo_space_a", "spaceDidReceiveAdEvent: demo_space_a", "spaceDidDismissEvent: demo_space_a",
          "spaceDidReceiveAdEvent: demo_space_b", "spaceDidDismissEvent: demo_space_b"}},
    };
    for (const auto& demo : kDemos)
    {
        SCOPED_TRACE(demo.scene);
        const std::vector<Button> buttons = Grid(demo.first, demo.second);
        const std::vector<Button> clicked = OnScreen(buttons);
        DemoRun run;
        RunDemo(demo.scene, clicked, 4, 8 + 4 * int(clicked.size()), kAdScript, run);
        ASSERT_TRUE(run.ran) << run.output;
        ExpectNoCredential(run.output);
        if (TestProfileName() == "ipad")
        {
            EXPECT_EQ(demo.calls, Calls(run.output)) << run.output;
            EXPECT_EQ(demo.answers, LinesStarting(run.output, demo.prefixes)) << run.output;
        }
        else
            EXPECT_TRUE(Calls(run.output).empty()) << "off the handheld player the bindings call nothing\n" << run.output;
        ExpectButtonsAndGolden(run.shot, buttons, demo.scene);
    }
}

TEST(PluginDemoScenes, TheVideoAdDemoShowsOnceReadyAndItsShowFreezesTimeUntilTheClose)
{
    const Button show = {10, 10, 170, 50};
    DemoRun run;
    RunDemo("VideoAdDemo", {show}, 4, 16,
                                R"({"callRecord": true, "videoAd": {"campaignTicks": 2, "impactTicks": 3, "rewardItems": ["gems"]}})", run);
    ASSERT_TRUE(run.ran) << run.output;
    ExpectNoCredential(run.output);
    EXPECT_EQ((std::vector<std::string>{"init", "showImpact"}), Calls(run.output)) << run.output;

    // The demo's lines, in order, and the frames' time scales around the show.
    const std::vector<std::string> demo = SceneShot::TaggedLines(run.output, "VideoAdDemo:");
    EXPECT_EQ((std::vector<std::string>{"campaigns available", "showing", "impact opened", "video started",
                                        "video completed gems", "impact closed"}),
              demo)
        << run.output;
    std::vector<std::string> scales;
    for (const std::string& line : SceneShot::TaggedLines(run.output, "DemoProbe"))
    {
        if (line.rfind("pause", 0) == 0)
            scales.push_back(line);
        else if (line.find("timeScale") != std::string::npos)
        {
            const std::string scale = line.substr(line.find(' ') + 1);
            if (scales.empty() || scales.back() != scale)
                scales.push_back(scale);
        }
    }
    EXPECT_EQ(std::vector<std::string>{"DemoProbe detached none"}, LinesStarting(run.output, {"DemoProbe detached"}))
        << "no listener, no detached manager";
    EXPECT_EQ((std::vector<std::string>{"timeScale 1", "timeScale 0", "pause true", "pause false", "timeScale 1"}), scales)
        << run.output;
    ExpectButtonsAndGolden(run.shot, {show}, "VideoAdDemo");
}

TEST(PluginDemoScenes, TheVideoCaptureDemoStartsStopsAndPlaysItsRecording)
{
    auto row = [](int index) { return Button{10, 10 + index * 60.0f, 200, 50}; };
    // open, start, stop (the same place), play
    DemoRun run;
    RunDemo("ClipcastDemo", {row(0), row(1), row(1), row(2)}, 4, 26,
            R"({"callRecord": true, "clipcast": {"supported": true, "startTicks": 1, "stopTicks": 1, "hiddenTicks": 1}})", run);
    ASSERT_TRUE(run.ran) << run.output;
    ExpectNoCredential(run.output);
    std::vector<std::string> said;
    for (const std::string& line : SceneShot::TaggedLines(run.output, "Clipcast:"))
        said.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"the sharing screen is shown", "recording started", "recording stopped",
                                        "playing the last recording"}),
              said)
        << run.output;
    // The half records its entry points like the other halves: the four buttons' calls in order
    // (the demo may also ask the recording state as it draws).
    std::vector<std::string> buttons;
    for (const std::string& call : Calls(run.output))
        if (call == "ClipcastShow" || call == "ClipcastStartRecording" || call == "ClipcastStopRecording" ||
            call == "ClipcastPlayLastRecording")
            buttons.push_back(call);
    EXPECT_EQ((std::vector<std::string>{"ClipcastShow", "ClipcastStartRecording", "ClipcastStopRecording",
                                        "ClipcastPlayLastRecording"}),
              buttons)
        << run.output;
    ExpectButtonsAndGolden(run.shot, {row(0), row(1), row(2)}, "ClipcastDemo");
}

TEST(PluginDemoScenes, ThePlayerServicesDemoDrawsNothingAndTheDetachedListenerMakesItsManager)
{
    DemoRun run;
    RunDemo("GameCenterDemo", {Button{100, 100, 200, 100}}, 4, 10, R"({"callRecord": true})", run);
    ASSERT_TRUE(run.ran) << run.output;
    EXPECT_TRUE(Calls(run.output).empty()) << run.output;
    EXPECT_EQ(std::vector<std::string>{"DemoProbe detached made"}, LinesStarting(run.output, {"DemoProbe detached"}))
        << "the scene's enabled listener made the detached manager below the kit's host\n" << run.output;
    const ScreenSize screen = ProfileScreen();
    for (int y = 0; y < screen.height; y += 97)
        for (int x = 0; x < screen.width; x += 89)
            SceneShot::ExpectPixel(run.shot, {x, y}, kBackground, "the empty demo");
    ExpectButtonsAndGolden(run.shot, {}, "GameCenterDemo");
}
