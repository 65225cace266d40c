// `mirel` headless on the OnlineArchive scene: the game's menu, popup layer and online manager
// (each from its prefab) against the loopback level service the test starts on a free port, and
// the game's online level archiver asked for two of the service's levels and one it does not
// have. The archiver's whole loop runs: the search list, then one level request per identifier;
// the files it writes into the data folder must hold the service's level texts byte for byte.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Game/SceneShotChecks.h"
#include "Tests/TestSupport/LevelTestService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& file)
{
    std::ifstream input(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

LevelTestService::Level ServedLevel(int number, const std::string& text)
{
    LevelTestService::Level level;
    level.id = "L" + std::to_string(number);
    level.owner = "G:9";
    level.author = "Bo";
    level.name = "Level " + std::to_string(number);
    level.description = "about " + std::to_string(number);
    level.levelText = text;
    return level;
}
} // namespace

TEST(OnlineArchiveScene, TwoLevelsOfTheServiceAreArchivedIntoFilesWithTheirTextsAndAnIndexOfThem)
{
    LevelTestService service(std::string(MIREL_SOURCE_DIR_FOR_TESTS) + "/Content/names.json");
    // Texts with what a file write could spoil: non-ASCII letters, a tab, Windows line ends.
    const std::string first = "<Level Name=\"Level 1\" Description=\"Über die Dünen\">\r\n\t<Goals/>\r\n</Level>";
    const std::string third = "<Level Name=\"Level 3\" Description=\"İstanbul\"/>";
    service.Add(ServedLevel(1, first));
    service.Add(ServedLevel(2, "<Level Name=\"Level 2\"/>"));
    service.Add(ServedLevel(3, third));
    service.Start();

    char folder[] = "/tmp/mirel-onlinearchive-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const fs::path scratch = folder;
    const fs::path data = scratch / "Data";
    LinkTestSceneData(fs::path(MIREL_TEST_DATA) / "OnlineArchive", data, true);
    fs::create_directories(scratch / "home");
    std::ofstream(scratch / "home" / "services.json")
        << "{\"web\": {\"connectTimeout\": 2, \"noProgressTimeout\": 5}, \"credentials\": {\"LevelService\": {\"Base\": \""
        << service.Base() << "\"}}}";
    // 8 s for the list and 4 s for each of three levels, at 20 frames a second, and some to spare.
    const MirelRun run = RunMirelHeadless(data.string(), 600, scratch.string(),
                                          "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy MIREL_ARCHIVE_IDS=L3,Z9,L1");
    const std::string firstFile = ReadAll(data / "L1.xml");
    const std::string thirdFile = ReadAll(data / "L3.xml");
    const std::string index = ReadAll(data / "OnlineLevelIndex.xml");
    const bool missingWritten = fs::exists(data / "Z9.xml");
    std::vector<std::string> kinds;
    for (const LevelTestService::Seen& seen : service.Requests())
    {
        const std::string path = seen.target.substr(std::string(LevelTestService::kRoot).size());
        kinds.push_back(path.substr(0, path.find('/')));
    }
    service.Stop();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    ASSERT_EQ(0, run.status) << run.output;
    for (const char* fault : {"Exception", "couldn't be loaded", "MenuSystem: no"})
        EXPECT_EQ(std::string::npos, run.output.find(fault)) << fault << "\n" << run.output;
    const std::vector<std::string> lines = SceneShot::TaggedLines(run.output, "OnlineArchive");
    const std::vector<std::string> expected = {"menu True popup True manager True", "service True", "done True"};
    EXPECT_EQ(expected, lines) << run.output;
    EXPECT_EQ(first, firstFile) << "the service's text, byte for byte";
    EXPECT_EQ(third, thirdFile);
    EXPECT_FALSE(missingWritten) << "nothing is written for a level the service lacks";
    const std::string listed = "<onlineLevels>\n  <level file=\"L3.xml\"/>\n  <level file=\"L1.xml\"/>\n</onlineLevels>\n";
    EXPECT_NE(std::string::npos, index.find(listed)) << index;
    EXPECT_NE(std::string::npos, index.find("<!-- 2 levels -->")) << index;
    EXPECT_NE(std::string::npos, run.output.find("OnlineLevelArchiver: wrote 2 of 3 levels")) << run.output;
    // The search list first, then the two texts, and nothing asked for the level not listed.
    std::vector<std::string> asked;
    for (const std::string& kind : kinds)
        if (kind == "list" || kind == "leveltext")
            asked.push_back(kind);
    const std::vector<std::string> order = {"list", "leveltext", "leveltext"};
    EXPECT_EQ(order, asked) << run.output;
}
