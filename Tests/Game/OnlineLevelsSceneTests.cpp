// `mirel` headless on the OnlineLevels scene: the game's online manager, made from its prefab,
// against the loopback level service the test starts on a free port and hands over through the
// settings file, with Ada as the local Game Center player. Another player already has the name
// "Ada", so Ada registers as "Ada_". The first run makes a level from a template, uploads it
// (signing in on the way) and votes on a downloaded level; the second run, in the same home,
// signs in with the stored secret and suffix and lists the player's levels under the service's id.
#include "Platform/Shell/FilePlayerPrefsStore.h"
#include "Tests/Game/GoldenShot.h"
#include "Tests/Game/SceneShotChecks.h"
#include "Tests/TestSupport/LevelTestService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One scratch folder for every run of a test: the scene's Data and a home whose settings file
// points the game at the service.
struct OnlineRunFolder
{
    std::string scratch;

    explicit OnlineRunFolder(const std::string& base)
    {
        char folder[] = "/tmp/mirel-onlinelevels-XXXXXX";
        if (!mkdtemp(folder))
            return;
        scratch = folder;
        LinkTestSceneData(fs::path(MIREL_TEST_DATA) / "OnlineLevels", fs::path(scratch) / "Data", true);
        fs::create_directories(fs::path(scratch) / "home");
        std::ofstream(fs::path(scratch) / "home" / "services.json")
            << "{\"web\": {\"connectTimeout\": 2, \"noProgressTimeout\": 5}, \"credentials\": {\"LevelService\": {\"Base\": \"" << base
            << "\"}}}";
    }
    ~OnlineRunFolder()
    {
        std::error_code ignored;
        if (!scratch.empty())
            fs::remove_all(scratch, ignored);
    }

    MirelRun Run(const std::string& steps, int frames = 20000) const
    {
        return RunMirelHeadless((fs::path(scratch) / "Data").string(), frames, scratch,
                                "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES
                                "/Services/online-levels.json' MIREL_TEST_STEPS=" + steps);
    }
};

std::string NamesTable() { return std::string(MIREL_SOURCE_DIR_FOR_TESTS) + "/Content/names.json"; }

LevelTestService::Level ServedLevel(int number)
{
    LevelTestService::Level level;
    level.id = "L" + std::to_string(number);
    level.owner = "G:9";
    level.author = "Bo";
    level.name = "Level " + std::to_string(number);
    level.description = "about " + std::to_string(number);
    level.levelText = "<Level Name=\"Level " + std::to_string(number) + "\"/>";
    return level;
}
} // namespace

TEST(OnlineLevelsScene, AnUploadSignsInThroughTheServiceAndTheNextRunListsTheLevelUnderTheServicesId)
{
    if (TestProfileName() != "ipad")
        GTEST_SKIP() << "the player's identity comes from Game Center, which only the handheld profile has";
    LevelTestService service(NamesTable());
    for (int i = 1; i <= 3; ++i)
        service.Add(ServedLevel(i));
    service.Register("G:7", "Ada");
    service.Start();
    OnlineRunFolder folder(service.Base());
    ASSERT_FALSE(folder.scratch.empty());

    const MirelRun first = folder.Run("upload,vote");
    ASSERT_EQ(0, first.status) << first.output;
    EXPECT_EQ(std::string::npos, first.output.find("Exception")) << first.output;
    const std::vector<std::string> expected = {
        "popup True manager True",
        "service True",
        "made Local1 Local",
        "message Your level is online now!",
        "uploaded U1|G:100|Ada_|My level (1)|Online as Ada_",
        "downloaded L3 23",
        "voted L3 4 rating 4.0",
        "done busy False",
    };
    EXPECT_EQ(expected, SceneShot::TaggedLines(first.output, "OnlineLevels")) << first.output;

    // The service holds the level as the game stored it, byte for byte.
    const std::vector<LevelTestService::Level> held = service.Levels();
    ASSERT_EQ(4u, held.size());
    const LevelTestService::Level& uploaded = held.back();
    EXPECT_EQ("U1", uploaded.id);
    EXPECT_EQ("G:100", uploaded.owner);
    EXPECT_EQ("My level (1)", uploaded.name);
    FilePlayerPrefsStore prefs((fs::path(folder.scratch) / "home" / "prefs.xml").string());
    std::string text, unused, secret, owner;
    ASSERT_TRUE(prefs.GetString("LevelU1Text", text)) << "stored again under the service's id";
    EXPECT_FALSE(prefs.GetString("LevelLocal1Text", unused)) << "and no longer under its own";
    EXPECT_EQ(text, uploaded.levelText) << "the service holds the stored text byte for byte";
    EXPECT_NE(std::string::npos, uploaded.levelText.find("Name=\"My level (1)\"")) << uploaded.levelText;

    // The secret the registration gave: kept for this player, sent in forms, never logged.
    ASSERT_TRUE(prefs.GetString("OnlineServiceSecret", secret));
    ASSERT_TRUE(prefs.GetString("OnlineServiceSecretOwner", owner));
    EXPECT_EQ("G:100", owner);
    ASSERT_GE(secret.size(), 16u);
    EXPECT_EQ(std::string::npos, first.output.find(secret));
    for (const LevelTestService::Seen& seen : service.Requests())
        EXPECT_EQ(std::string::npos, seen.target.find(secret)) << seen.target;
    EXPECT_NE(std::string::npos, service.Requests().back().body.find("secret=" + secret)) << "the vote carries it";

    // The chain the upload went through: unknown, "Ada" taken, "Ada_" free, login refused
    // without a secret, registered, the player's levels, the level name, the upload.
    std::vector<std::string> kinds;
    for (const LevelTestService::Seen& seen : service.Requests())
    {
        const std::string path = seen.target.substr(std::string(LevelTestService::kRoot).size());
        kinds.push_back(path.substr(0, path.find('/')));
    }
    // The player's levels and the level name check leave together, so either may arrive first.
    const std::vector<std::string> chain = {"userknown", "nametaken", "nametaken", "login", "register", "levelname", "list", "upload"};
    const auto from = std::find(kinds.begin(), kinds.end(), "userknown");
    ASSERT_GE(kinds.end() - from, std::ptrdiff_t(chain.size())) << first.output;
    std::vector<std::string> sent(from, from + std::ptrdiff_t(chain.size()));
    std::sort(sent.begin() + 5, sent.begin() + 7);
    EXPECT_EQ(chain, sent);

    const MirelRun second = folder.Run("mine");
    ASSERT_EQ(0, second.status) << second.output;
    EXPECT_EQ(std::string::npos, second.output.find("Exception")) << second.output;
    const std::vector<std::string> listed = {
        "popup True manager True",
        "service True",
        "signed in True as Ada_",
        "mine U1|G:100|Ada_|My level (1)|Online",
        "done busy False",
    };
    EXPECT_EQ(listed, SceneShot::TaggedLines(second.output, "OnlineLevels")) << second.output;
    EXPECT_EQ(std::string::npos, second.output.find(secret));
    service.Stop();
}

TEST(OnlineLevelsScene, TheUploadSucceededMessageIsDrawnOverTheScene)
{
    if (TestProfileName() != "ipad")
        GTEST_SKIP() << "the player's identity comes from Game Center, which only the handheld profile has";
    LevelTestService service(NamesTable());
    service.Start();
    OnlineRunFolder folder(service.Base());
    ASSERT_FALSE(folder.scratch.empty());
    // 500 frames of at least 10 ms: the upload is done long before the last shot.
    const int frames = 500;
    const MirelRun run = folder.Run("upload,hold", frames);
    ASSERT_EQ(0, run.status) << run.output;
    const std::vector<std::string> lines = SceneShot::TaggedLines(run.output, "OnlineLevels");
    ASSERT_FALSE(lines.empty()) << run.output;
    EXPECT_EQ("done busy False", lines.back()) << run.output;
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "message Your level is online now!")) << run.output;

    char name[32];
    std::snprintf(name, sizeof(name), "frame%04d.png", frames - 1);
    std::ifstream file(fs::path(folder.scratch) / "shots" / name, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image loaded, shot;
    ASSERT_TRUE(!bytes.empty() && LoadPNGIntoImage(loaded, bytes.data(), bytes.size())) << run.output;
    shot.ReformatImage(loaded.GetWidth(), loaded.GetHeight(), kTexFormatRGBA32);
    shot.BlitImage(loaded, kBlitNoScale);

    // The message box (270 x 170, centred) over the camera's background: the popup box
    // texture's fill (40, 44, 56 at 240/255) blended over it; no busy box beside it.
    const SceneShot::ScreenSize screen = SceneShot::ProfileScreen();
    ASSERT_EQ(screen.width, shot.GetWidth());
    const SceneShot::Rgb background = {0.2, 0.6, 0.8};
    const double a = 240 / 255.0;
    const SceneShot::Rgb box = {40 / 255.0 * a + background.r * (1 - a), 44 / 255.0 * a + background.g * (1 - a),
                                56 / 255.0 * a + background.b * (1 - a)};
    const int left = screen.width / 2 - 135, top = screen.height / 2 - 85;
    // GUI points from the top left, as the popup lays its box out.
    auto gui = [&](int x, int y) { return SceneShot::ScreenPoint{x, screen.height - 1 - y}; };
    SceneShot::ExpectPixel(shot, gui(5, 5), background, "the background");
    SceneShot::ExpectPixel(shot, gui(left + 24, top + 108), box, "the message box's fill");
    SceneShot::ExpectPixel(shot, gui(left - 10, top + 85), background, "beside the box");

    Image small;
    small.ReformatImage(256, 256 * screen.height / screen.width, kTexFormatRGBA32);
    small.BlitImage(shot, kBlitScaleBilinear);
    ExpectNearGolden(small, "OnlineLevels/UploadSucceeded-" + TestProfileName() + ".png", 0.01);
    service.Stop();
}

TEST(OnlineLevelsScene, ACutUploadReplyThenAStalledServiceEachEndInTheirMessageAndTheLevelStaysLocalInTheStore)
{
    if (TestProfileName() != "ipad")
        GTEST_SKIP() << "the player's identity comes from Game Center, which only the handheld profile has";
    LevelTestService service(NamesTable());
    service.SetFaultFrom("upload/", LevelTestService::Fault::CutMidTag, LevelTestService::Fault::Stall);
    service.Start();
    OnlineRunFolder folder(service.Base());
    ASSERT_FALSE(folder.scratch.empty());
    const MirelRun run = folder.Run("upload,retry");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const std::vector<std::string> expected = {
        "popup True manager True",
        "service True",
        "made Local1 Local",
        "message Uploading your level failed. Please try again.",
        "uploaded Local1|?|Me|My level (1)|Local as Ada",
        "busy True 'Uploading your level...'",
        "message The name of your level could not be checked. Please try again.",
        "stored Local1 Local text kept True",
        "done busy False",
    };
    EXPECT_EQ(expected, SceneShot::TaggedLines(run.output, "OnlineLevels")) << run.output;
    // The service took the level; the game, told nothing by the cut reply, keeps its own copy.
    EXPECT_EQ(1u, service.Levels().size());
    service.Stop();
}
