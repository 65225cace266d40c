// The interstitial and analytics services in mirel, headless, answered by their local halves: the
// scene's analytics begins one session with the iPad key from services.json and records the level
// start; after the level one interstitial holds the engine for the scripted ticks (the pause
// messages arrive with no update between them) and its dismissal reaches the next scene, which
// was loaded in the same update that asked for it. No credential reaches the output.
#include "Platform/Services/StatwiseHalf.h"
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char kPadKey[] = "stw-scene-pad-58c2";
const char kOtherKey[] = "stw-scene-other-07d9";
const char kPhoneId[] = "ab-scene-phone-id", kPhoneSignature[] = "ab-scene-phone-sig";
const char kPadId[] = "ab-scene-pad-id", kPadSignature[] = "ab-scene-pad-sig";

// The probes' lines ("1 update 3", "1 pause true", "2 dismissed LevelEnd"), in order.
std::vector<std::string> ProbeLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("AdProbe ", 0) == 0)
            lines.push_back(line.substr(8));
    return lines;
}

TEST(AdServicesScene, OneSessionTheLevelStartAndAnInterstitialThatHoldsTheEngineAcrossASceneChange)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "AdServices";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    char scratch[] = "/tmp/mirel-adservices-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(scratch));
    const std::string folder = scratch;
    const fs::path data = fs::path(folder) / "Data";
    fs::create_directories(data);
    for (const fs::directory_entry& entry : fs::directory_iterator(scene))
        fs::create_symlink(entry.path(), data / entry.path().filename());
    if (!fs::exists(data / "Managed"))
        fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", data / "Managed");
    fs::create_directories(folder + "/home");
    std::ofstream(folder + "/home/services.json")
        << "{\"credentials\": {\"Statwise\": {\"KeyIPad\": \"" << kPadKey << "\", \"KeyOther\": \"" << kOtherKey
        << "\"}, \"AdBurst\": {\"PhoneAppId\": \"" << kPhoneId << "\", \"PhoneAppSignature\": \"" << kPhoneSignature
        << "\", \"PadAppId\": \"" << kPadId << "\", \"PadAppSignature\": \"" << kPadSignature << "\"}}}";
    const std::string environment =
        "MIREL_FRAME_TIME=0.02 MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES "/Services/adservices-run.json'";
    const MirelRun run = RunMirelHeadless(data.string(), 20, folder, environment);
    std::vector<nlohmann::json> record;
    {
        std::ifstream file(folder + "/home/Caches/" + StatwiseHalf::kRecordName);
        for (std::string line; std::getline(file, line);)
            record.push_back(nlohmann::json::parse(line, nullptr, false));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    ASSERT_EQ(0, run.status) << run.output;
    for (const char* secret : {kPadKey, kOtherKey, kPhoneId, kPhoneSignature, kPadId, kPadSignature})
        EXPECT_EQ(std::string::npos, run.output.find(secret)) << secret << "\n" << run.output;
    const std::vector<std::string> lines = ProbeLines(run.output);

    if (TestProfileName() != "ipad")
    {
        // Off the handheld player the bindings do nothing: no record, no pause.
        EXPECT_TRUE(record.empty());
        for (const std::string& line : lines)
            EXPECT_EQ(std::string::npos, line.find("pause")) << run.output;
        return;
    }

    const std::vector<nlohmann::json> expectedRecord = {
        {{"type", "session"}, {"keyDigest", StatwiseHalf::KeyDigest(kPadKey)}},
        {{"type", "event"}, {"name", "LevelStart"}, {"parameters", {{"LevelName", "Level02"}}}, {"timed", false}},
    };
    EXPECT_EQ(expectedRecord, record) << "no device identifier, no player id, one session";

    // Update 6 of the first scene asks for the interstitial and loads the scene again. The next
    // tick pauses the engine for the scripted 4 ticks, in which no update runs; the tick that
    // resumes it loads the second scene and delivers the dismissal after its first update. The
    // first probe stays: its object holds the provider switch, which keeps itself across loads.
    std::vector<std::string> around;
    bool inside = false;
    for (const std::string& line : lines)
    {
        if (line == "1 update 6")
            inside = true;
        if (inside)
            around.push_back(line);
        if (line == "2 update 2")
            break;
    }
    const std::vector<std::string> expected = {"1 update 6", "1 pause true",          "1 pause false",
                                               "1 update 7", "2 update 1",            "1 dismissed LevelEnd",
                                               "2 dismissed LevelEnd", "1 update 8", "2 update 2"};
    EXPECT_EQ(expected, around) << run.output;
    // Held ticks present no frame: the two frames before the first tick and the 20 ticks, less 4.
    EXPECT_NE(std::string::npos, run.output.find("-> presented 18 frames")) << run.output;
}
} // namespace
