// The cross-promotion manager and one placement requester in mirel, headless, answered by the
// local half from the service script: three launches in one home with content suppressed for the
// first two. Every launch is counted in the preferences and fetches the badge "3"; only the third
// sends the content request, whose reward and dismissal reach the requester's object as its
// report messages. The device class's credentials come from services.json and never show.
#include "Tests/Game/MirelProcessRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char kPadToken[] = "pn-pad-token-4c1e";
const char kPadSecret[] = "pn-pad-secret-90aa";
const char kPhoneToken[] = "pn-phone-token-2b7d";
const char kPhoneSecret[] = "pn-phone-secret-e513";

// The lines "PromoNest report ..." and "PromoNest state ..." of a run, in order.
std::vector<std::string> ProbeLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream stream(out);
    std::string line;
    while (std::getline(stream, line))
    {
        const size_t at = line.find("PromoNest ");
        if (at == std::string::npos)
            continue;
        const std::string rest = line.substr(at + 10);
        if (rest.rfind("report ", 0) == 0 || rest.rfind("state ", 0) == 0)
            lines.push_back(rest);
    }
    return lines;
}

TEST(PromoNestPlacementScene, TheThirdLaunchShowsTheContentAndItsReportsReachTheRequestersObject)
{
    const fs::path scene = fs::path(MIREL_TEST_DATA) / "PromoNestPlacement";
    ASSERT_TRUE(fs::exists(scene / "mainData")) << scene << " is written by the data target";
    char scratch[] = "/tmp/mirel-promoplacement-XXXXXX";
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
        << "{\"credentials\": {\"PromoNest\": {\"PadToken\": \"" << kPadToken << "\", \"PadSecret\": \"" << kPadSecret
        << "\", \"PhoneToken\": \"" << kPhoneToken << "\", \"PhoneSecret\": \"" << kPhoneSecret << "\"}}}";
    const std::string environment =
        "MIREL_FRAME_TIME=0.02 MIREL_REACHABILITY=2 MIREL_SERVICE_SCRIPT='" MIREL_SOURCE_FIXTURES "/Services/promonest-run.json'";

    std::vector<MirelRun> runs;
    for (int launch = 1; launch <= 3; ++launch)
        runs.push_back(RunMirelHeadless(data.string(), 16, folder, environment));
    std::string preferences;
    {
        std::ifstream file(folder + "/home/prefs.xml");
        std::stringstream text;
        text << file.rdbuf();
        preferences = text.str();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    // On the desktop class the service is not supported: no credentials go out, so the half
    // answers every request with an error (no badge, no reports), and the launches still count.
    const bool handheld = TestProfileName() == "ipad";
    const std::string badge = handheld ? "badge \"3\"" : "badge \"\"";
    std::vector<std::vector<std::string>> expected = {
        {"state launch 1 " + badge + " content not sent requests 1"},
        {"state launch 2 " + badge + " content not sent requests 1"},
        {"state launch 3 " + badge + " content sent requests 1"},
    };
    if (handheld)
        expected[2].insert(expected[2].begin(), {"report reward Coins 5",
                                                 "report dismissed PHPublisherContentUnitTriggeredDismiss"});
    for (size_t i = 0; i < runs.size(); ++i)
    {
        const std::string& out = runs[i].output;
        ASSERT_EQ(0, runs[i].status) << "launch " << i + 1 << "\n" << out;
        EXPECT_EQ(expected[i], ProbeLines(out)) << "launch " << i + 1 << "\n" << out;
        EXPECT_EQ(!handheld, out.find("not supported on this platform") != std::string::npos) << out;
        for (const char* secret : {kPadToken, kPadSecret, kPhoneToken, kPhoneSecret})
            EXPECT_EQ(std::string::npos, out.find(secret)) << "launch " << i + 1 << "\n" << out;
    }
    EXPECT_NE(std::string::npos, preferences.find("CrossPromoLaunchCount")) << preferences;
    EXPECT_NE(std::string::npos, preferences.find("\"CrossPromoLaunchCount\">3<")) << preferences;
}
} // namespace

