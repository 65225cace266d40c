// `mirel` headless on the OnlineLevels scene: the game's online manager, made from its prefab,
// against the loopback level service the test starts on a free port and hands over through the
// settings file, with Ada as the local Game Center player. Another player already has the name
// "Ada", so Ada registers as "Ada_". The first run makes a level from a template, uploads it
// (signing in on the way) and votes on a downloaded level; the second run, in the same home,
// signs in with the stored secret and suffix and lists the player's levels under the service's id.
#include "Tests/Game/MirelProcessRunner.h"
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
// The director's lines, without their tag, in order.
std::vector<std::string> DirectorLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    const std::string tag = "OnlineLevels ";
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(tag, 0) == 0)
            lines.push_back(line.substr(tag.size()));
    return lines;
}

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

    MirelRun Run(const std::string& steps) const
    {
        return RunMirelHeadless((fs::path(scratch) / "Data").string(), 20000, scratch,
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
    EXPECT_EQ(expected, DirectorLines(first.output)) << first.output;

    // The service holds the level as the game stored it, byte for byte.
    const std::vector<LevelTestService::Level> held = service.Levels();
    ASSERT_EQ(4u, held.size());
    const LevelTestService::Level& uploaded = held.back();
    EXPECT_EQ("U1", uploaded.id);
    EXPECT_EQ("G:100", uploaded.owner);
    EXPECT_EQ("My level (1)", uploaded.name);
    std::ifstream prefs(fs::path(folder.scratch) / "home" / "prefs.xml");
    const std::string stored((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    EXPECT_NE(std::string::npos, stored.find("LevelU1Text")) << "stored again under the service's id";
    EXPECT_EQ(std::string::npos, stored.find("LevelLocal1Text")) << "and no longer under its own";
    ASSERT_FALSE(uploaded.levelText.empty());
    EXPECT_NE(std::string::npos, uploaded.levelText.find("Name=\"My level (1)\"")) << uploaded.levelText;

    // The chain the upload went through: unknown, "Ada" taken, "Ada_" free, login refused
    // without a secret, registered, the player's levels, the level name, the upload.
    std::vector<std::string> kinds;
    for (const LevelTestService::Seen& seen : service.Requests())
    {
        const std::string path = seen.target.substr(std::string(LevelTestService::kRoot).size());
        kinds.push_back(path.substr(0, path.find('/')));
    }
    const std::vector<std::string> chain = {"userknown", "nametaken", "nametaken", "login", "register", "list", "levelname", "upload"};
    const auto from = std::find(kinds.begin(), kinds.end(), "userknown");
    ASSERT_NE(kinds.end(), from);
    EXPECT_EQ(chain, std::vector<std::string>(from, from + std::min<std::ptrdiff_t>(chain.size(), kinds.end() - from)));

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
    EXPECT_EQ(listed, DirectorLines(second.output)) << second.output;
    service.Stop();
}
