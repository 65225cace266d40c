// Level texts and results in `mirel`, headless: the LevelResults scene loads a hand-written level
// from its resources, writes it in the writer's own form (logged and compared byte for byte with
// the committed text), reads that back, judges a play of 60 s with 12 passengers against its
// goals and merges it with the best the preferences held before the run. The merged best is in
// the saved preferences afterwards. The run is made under two cultures whose number and letter
// rules differ from the invariant ones.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace
{
std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string PreferenceValue(const std::string& prefs, const std::string& key)
{
    const size_t at = prefs.find("\"" + key + "\"");
    if (at == std::string::npos)
        return "";
    const size_t open = prefs.find('>', at);
    const size_t close = prefs.find('<', open);
    return open == std::string::npos || close == std::string::npos ? "" : prefs.substr(open + 1, close - open - 1);
}

// The text between the scene's begin and end lines.
std::string LoggedLevelText(const std::string& output)
{
    const std::string begin = "LevelResults text begin\n", end = "\nLevelResults text end";
    const size_t from = output.find(begin);
    if (from == std::string::npos)
        return "";
    const size_t to = output.find(end, from + begin.size());
    return to == std::string::npos ? "" : output.substr(from + begin.size(), to - from - begin.size());
}
} // namespace

class LevelResultsScene : public ::testing::TestWithParam<const char*>
{
};

TEST_P(LevelResultsScene, ALevelIsWrittenReadJudgedAndItsBestStored)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "LevelResults";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    char scratch[] = "/tmp/mirel-levelresults-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const fs::path data = fs::path(scratch) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    fs::create_symlink(fs::path(MIREL_TEST_DATA) / "DefaultResources" / "mirel default resources",
                       data / "mirel default resources");
    fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    // The best of an earlier play: silver with the bonus goal, 55 s, 9 passengers.
    fs::create_directories(fs::path(scratch) / "home");
    std::ofstream(fs::path(scratch) / "home" / "prefs.xml")
        << "<prefs version=\"1\"><string key=\"Result_Results Run\">2%1%0%5500%9%</string></prefs>";
    const std::string locale = GetParam();
    const MirelRun run = RunMirelHeadless(data.string(), 5, scratch,
                                          "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy LANG=" + locale + " LC_ALL=" + locale);
    const std::string prefs = ReadText(fs::path(scratch) / "home" / "prefs.xml");
    std::error_code ignored;
    fs::remove_all(scratch, ignored);

    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    ASSERT_NE(nullptr, source);
    const std::string expected = ReadText(fs::path(source) / "Tests/Fixtures/Levels/results-run.expected.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, LoggedLevelText(run.output) + "\n") << run.output;
    EXPECT_NE(std::string::npos, run.output.find("LevelResults reread Results Run same True state 4\n")) << run.output;
    // Gold (60 s, 10) is met at 6000 hundredths exactly, the bonus (45 s) is not, the count goal (8)
    // is; merged field by field with the stored best.
    EXPECT_NE(std::string::npos,
              run.output.find("LevelResults stored 2%1%0%5500%9% judged 3%0%1%6000%12% best 3%1%1%5500%12% state 5\n"))
        << run.output;
    EXPECT_NE(std::string::npos, run.output.find("LevelResults rewards GoldMedal,CountMedal,BestCount improved 2\n")) << run.output;
    EXPECT_EQ("3%1%1%5500%12%", PreferenceValue(prefs, "Result_Results Run")) << prefs;
}

INSTANTIATE_TEST_SUITE_P(Cultures, LevelResultsScene, ::testing::Values("de_DE.UTF-8", "tr_TR.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, 2);
                         });
