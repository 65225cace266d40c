// The developer tools (key-driven benches, the soak test, the on-screen log and the level
// archiver) belong in developers' scenes only: no shipped description may name one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Tests/TestSupport/UniqueTempPath.h"

namespace fs = std::filesystem;

namespace
{
const char* const kDeveloperTools[] = {"PhysicsTestBench", "SoakTest", "TweenShowcase", "OnlineLevelArchiver", "OnScreenLog"};

// "file: tool" for every description under `folder` that names a tool as a quoted text or the
// start of one (a script's class, or its "<class> Script" asset).
std::vector<std::string> ToolsNamedUnder(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        for (const char* tool : kDeveloperTools)
        {
            const std::string quoted = std::string("\"") + tool;
            for (size_t at = body.find(quoted); at != std::string::npos; at = body.find(quoted, at + 1))
            {
                const char next = at + quoted.size() < body.size() ? body[at + quoted.size()] : '\0';
                if (next == '"' || next == ' ')
                {
                    found.push_back(fs::relative(entry.path(), folder).string() + ": " + tool);
                    break;
                }
            }
        }
    }
    return found;
}
} // namespace

TEST(DeveloperToolsContent, ADescriptionNamingAToolIsFoundAndAnUnrelatedNameIsNot)
{
    const fs::path folder = UniqueTempPath("developer-tools");
    fs::remove_all(folder);
    fs::create_directories(folder / "Scenes");
    std::ofstream(folder / "Scenes" / "Bench.json")
        << R"({"objects": [{"class": "MonoScript", "name": "SoakTest Script", "fields": {"m_ClassName": "SoakTest"}}]})";
    std::ofstream(folder / "Scenes" / "Play.json") << R"({"objects": [{"name": "SoakTestimony", "note": "a PhysicsTestBench run"}]})";
    std::ofstream(folder / "notes.txt") << R"("OnScreenLog")";
    const std::vector<std::string> found = ToolsNamedUnder(folder);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (fs::path("Scenes") / "Bench.json").string() + ": SoakTest");
    fs::remove_all(folder);
}

TEST(DeveloperToolsContent, NoShippedSceneOrResourceHoldsADeveloperTool)
{
    const char* source = std::getenv("MIREL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path content = fs::path(source) / "Content";
    ASSERT_TRUE(fs::exists(content / "Scenes"));
    const std::vector<std::string> found = ToolsNamedUnder(content);
    std::string listed;
    for (const std::string& line : found)
        listed += line + "\n";
    EXPECT_TRUE(found.empty()) << listed;
}
