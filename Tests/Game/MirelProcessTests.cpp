// The real `mirel` executable as a process, headless: its start-up failures (the fixed message and
// status 1) and a bounded run on a Data folder (status 0, the frames presented, screenshots that
// decode to the surface size).
#include "Platform/Shell/DeviceProfile.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
typedef MirelRun RunResult;

class MirelProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mirel-run-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // Runs mirel offscreen with a fresh home and shots folder below the test's folder.
    RunResult Run(const std::string& dataFolder, int frames)
    {
        return RunMirelHeadless(dataFolder, frames, m_Folder);
    }

    // RunMirelHeadless's screenshot folder.
    std::string ShotsFolder() const { return m_Folder + "/shots"; }

    std::vector<std::string> Shots() const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(ShotsFolder().c_str()))
        {
            while (dirent* entry = readdir(dir))
                if (std::string(entry->d_name).find(".png") != std::string::npos)
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }

    std::string m_Folder;
};
} // namespace

namespace
{
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A start-up failure: the Data folder, the one line that names what is missing (printed before the
// runtime starts), the failure's message and the step after it that must not be reached.
struct StartUpFailure
{
    std::string data;
    std::string naming;
    const char* message;
    const char* notReached;
};

// One Data folder below `folder` for each way the start can fail on it.
std::vector<StartUpFailure> MakeStartUpFailures(const std::string& folder)
{
    // No Data folder at all: the managed folder is missing, so the runtime cannot start.
    const std::string noData = folder + "/missing/Data";
    // A Data folder whose managed folder exists but which holds no "mainData".
    const std::string noMainData = folder + "/NoMainData";
    EXPECT_EQ(0, std::system(("mkdir -p '" + noMainData + "/Managed'").c_str()));
    // A Data folder with the game's "mainData" but no managed folder.
    const std::string noManaged = folder + "/NoManaged";
    EXPECT_EQ(0, std::system(("mkdir -p '" + noManaged + "' && cp '" MIREL_BUILT_DATA "/mainData' '" + noManaged + "/'").c_str()));
    return {
        {noData, "The data folder '" + noData + "' does not exist.\n", "   mono intialization failed\n",
         "engine intialization failed"},
        {noMainData, "The data folder '" + noMainData + "' holds no \"mainData\" and no \"Managed/MirelEngine.dll\".\n",
         "   engine intialization failed\n", "gfx device intialization failed"},
        {noManaged, "The data folder '" + noManaged + "' holds no \"Managed/MirelEngine.dll\".\n",
         "   mono intialization failed\n", "engine intialization failed"},
    };
}
} // namespace

TEST_F(MirelProcessTest, EachStartUpFailurePrintsItsMessageAndExitsWith1)
{
    const std::vector<StartUpFailure> cases = MakeStartUpFailures(m_Folder);
    ASSERT_FALSE(HasFailure());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        const RunResult result = Run(c.data, 3);
        EXPECT_EQ(1, result.status) << result.output;
        EXPECT_NE(std::string::npos, result.output.find("-> applicationDidFinishLaunching()\n")) << result.output;
        EXPECT_EQ(1u, Occurrences(result.output, c.naming)) << result.output;
        EXPECT_EQ(1u, Occurrences(result.output, "The data folder '")) << result.output;
        const size_t naming = result.output.find(c.naming);
        const size_t message = result.output.find(c.message);
        EXPECT_NE(std::string::npos, message) << result.output;
        EXPECT_LT(naming, message) << result.output;
        EXPECT_EQ(std::string::npos, result.output.find(c.notReached)) << result.output;
        EXPECT_EQ(std::string::npos, result.output.find("-> presented")) << result.output;
        EXPECT_TRUE(Shots().empty());
    }
    // The engine step keeps its own fixed line for a missing "mainData".
    const std::string output = Run(cases[1].data, 3).output;
    EXPECT_NE(std::string::npos, output.find("No mainData file was found, quitting player!")) << output;
}

// A failed start leaves worker threads behind (the procedural worker the wiring starts, the
// managed runtime's once it is up), some of them still starting as the process ends; ending must
// not tear down what they use. Whether a thread is caught mid-start varies from run to run, so
// each failure is run many times: every run ends with status 1 (not a signal) and its message once.
TEST_F(MirelProcessTest, EveryRunOfAFailedStartEndsWithStatus1)
{
    const int kRuns = 25;
    const std::vector<StartUpFailure> cases = MakeStartUpFailures(m_Folder);
    ASSERT_FALSE(HasFailure());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.data);
        for (int run = 0; run < kRuns; ++run)
        {
            const RunResult result = Run(c.data, 3);
            ASSERT_EQ(1, result.status) << "run " << run << ":\n" << result.output;
            ASSERT_EQ(1u, Occurrences(result.output, c.message)) << "run " << run << ":\n" << result.output;
        }
    }
}

TEST_F(MirelProcessTest, ARelativeDataPathIsResolvedAgainstTheWorkingFolder)
{
    const std::string relative = std::filesystem::relative(MIREL_BUILT_DATA).string();
    ASSERT_FALSE(relative.empty());
    ASSERT_NE('/', relative[0]);
    const RunResult result = Run(relative, 2);
    EXPECT_EQ(0, result.status) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("-> presented")) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Could not preload")) << result.output;
}

TEST_F(MirelProcessTest, ABoundedOffscreenRunBootsPresentsWritesScreenshotsAndExitsWith0)
{
    const int frames = 12;
    const RunResult result = Run(MIREL_BUILT_DATA, frames);
    ASSERT_EQ(0, result.status) << result.output;
    // The start-up lines in order, then the end of the run.
    const char* lines[] = {"-> registered mono modules", "-> applicationDidFinishLaunching()",
                           "-> applicationWillTerminate()", "-> 5 screenshots in " , "-> presented 14 frames"};
    size_t at = 0;
    for (const char* line : lines)
    {
        SCOPED_TRACE(line);
        at = result.output.find(line, at);
        ASSERT_NE(std::string::npos, at) << result.output;
    }
    EXPECT_NE(std::string::npos, result.output.find("-> 5 screenshots in " + ShotsFolder() + "\n"));
    // The shipped images of both our assemblies are registered, and the game's loads from Data/Managed.
    const size_t registered = result.output.find("-> registered mono modules");
    const std::string registeredLine =
        result.output.substr(registered, result.output.find('\n', registered) - registered);
    for (const char* image : {"MirelEngine 0x", "MirelGame 0x"})
        EXPECT_NE(std::string::npos, registeredLine.find(image)) << image << " in " << registeredLine;
    EXPECT_EQ(std::string::npos, result.output.find("Managed/MirelGame.dll\" failed")) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Failed loading assembly")) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("intialization failed"));

    // The first and the last tick and three between, each a PNG of the surface's size.
    std::vector<std::string> shots = Shots();
    std::sort(shots.begin(), shots.end());
    const std::vector<std::string> expected = {"frame0000.png", "frame0002.png", "frame0005.png", "frame0008.png",
                                               "frame0011.png"};
    EXPECT_EQ(expected, shots);
    DeviceProfile profile;
    ASSERT_TRUE(DeviceProfile::ForName(TestProfileName().c_str(), profile));
    for (const std::string& name : shots)
    {
        SCOPED_TRACE(name);
        std::ifstream file(ShotsFolder() + "/" + name, std::ios::binary);
        const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Image decoded;
        ASSERT_TRUE(LoadPNGIntoImage(decoded, png.data(), png.size()));
        EXPECT_EQ(profile.screenWidth, decoded.GetWidth());
        EXPECT_EQ(profile.screenHeight, decoded.GetHeight());
    }
}

// With standard output closed the console goes to the system log: the run is not disturbed by
// failing writes and ends as usual.
TEST_F(MirelProcessTest, ARunWithStandardOutputClosedStillPresentsAndExitsWith0)
{
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen MIREL_PROFILE=" +
                                TestProfileName() + " MIREL_HOME='" + m_Folder + "/home' MIREL_SHOTS='" + ShotsFolder() +
                                "' MIREL_DATA_PATH='" MIREL_BUILT_DATA "' MIREL_FRAMES=3 timeout 120 '" MIREL_EXECUTABLE
                                "' >&- 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(3u, Shots().size());
}

// Every engine log entry of a run: the message lines before its "(Filename: ...)" line.
static std::vector<std::string> LoggedEntries(const std::string& output)
{
    static const std::string kEnd = "\n \n(Filename:";
    std::vector<std::string> entries;
    for (size_t end = output.find(kEnd); end != std::string::npos; end = output.find(kEnd, end + kEnd.size()))
    {
        const size_t newline = end == 0 ? std::string::npos : output.rfind('\n', end - 1);
        const size_t start = newline == std::string::npos ? 0 : newline + 1;
        entries.push_back(output.substr(start, end - start));
    }
    return entries;
}

// The shipped program installs the particle system renderer's path (the systems' renderer query
// and the batched draw of its kind) although no scene of its data holds a particle system: the
// frames with nothing to draw log nothing of it and the run ends as usual. The launch scene's
// cross-promotion manager is the only one with something to say: without credentials on this
// machine its first launch finds them missing and the service refuses both start-up requests:
// the plain run logs only those errors, the traffic around them is on the verbose level
// (MIREL_VERBOSE=1). A host
// without a sound card gets no audio library's complaints either. The frame time is fixed so that
// the run ends within the launch screen's timeline, before the menu.
TEST_F(MirelProcessTest, WithTheParticleSystemRendererInstalledAndNothingToDrawTheRunIsClean)
{
    const RunResult result = RunMirelHeadless(MIREL_BUILT_DATA, 30, m_Folder, "MIREL_FRAME_TIME=0.02");
    ASSERT_EQ(0, result.status) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("-> presented 32 frames")) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("Particle system")) << result.output;
    if (access("/dev/snd", F_OK) != 0)
    {
        EXPECT_EQ(std::string::npos, result.output.find("ALSA lib")) << result.output;
    }

    // Each entry of the verbose run, and whether it is an error (which the plain run keeps).
    const std::string refused = "{\"code\":0,\"description\":\"the application token or secret is missing\"}";
    std::vector<std::pair<std::string, bool>> entries;
    if (TestProfileName() == "desktop")
        entries.push_back({"PromoNest: the cross-promotion service is not supported on this platform", true});
    else
    {
        entries.push_back({"ServiceSettings: the credential PromoNest.PadToken is not set in services.json", false});
        entries.push_back({"ServiceSettings: the credential PromoNest.PadSecret is not set in services.json", false});
    }
    entries.push_back({"PromoNest: launch 1", false});
    entries.push_back({"PromoNest: the service token is not set", true});
    entries.push_back({"PromoNest: the service secret is not set", true});
    entries.push_back({"PromoNest: open request 1 for \"\"", false});
    entries.push_back({"PromoNest: metadata request 2 for \"more_games\"", false});
    const char* kinds[] = {"open", "metadata"};
    for (int request = 1; request <= 2; ++request)
    {
        const std::string id = std::to_string(request);
        const std::string kind = kinds[request - 1];
        entries.push_back({"PromoNest: native event {\"hash\":" + id + ",\"name\":\"error\",\"data\":" + refused + "}", false});
        entries.push_back({"PromoNest: event \"error\" for request " + id, false});
        entries.push_back({"PromoNest: " + kind + " request " + id + " failed", true});
        entries.push_back({"PromoNest: " + kind + " request " + id + " event error", false});
        entries.push_back({"PromoNest: event data " + refused, false});
        entries.push_back({"PromoNest: cleared request " + id, false});
    }
    std::vector<std::string> quiet, all;
    for (const auto& entry : entries)
    {
        all.push_back(entry.first);
        if (entry.second)
            quiet.push_back(entry.first);
    }
    // The launch's remote switch asks its shipped address, which names no host that can exist: one
    // error says so, and nothing is sent. It runs on its own, so it is checked apart from the order
    // of the cross-promotion's entries.
    const auto withoutRemoteSwitch = [](std::vector<std::string> logged, const std::string& output) {
        const std::string prefix = "RemoteSwitch: the request to url failed: ";
        // Its address may come from services.json; the verbose log says once that none is there.
        const std::string noAddress = "ServiceSettings: the credential RemoteSwitch.Url is not set in services.json";
        size_t refusals = 0;
        for (auto it = logged.begin(); it != logged.end();)
            if (it->compare(0, prefix.size(), prefix) == 0)
            {
                EXPECT_NE(std::string::npos, it->find("no host that can exist")) << *it;
                ++refusals;
                it = logged.erase(it);
            }
            else if (*it == noAddress)
                it = logged.erase(it);
            else
                ++it;
        EXPECT_EQ(1u, refusals) << output;
        return logged;
    };
    EXPECT_EQ(quiet, withoutRemoteSwitch(LoggedEntries(result.output), result.output)) << result.output;

    // A home of its own: the launch count is the first again.
    const RunResult told = RunMirelHeadless(MIREL_BUILT_DATA, 30, m_Folder + "/verbose", "MIREL_FRAME_TIME=0.02 MIREL_VERBOSE=1");
    ASSERT_EQ(0, told.status) << told.output;
    EXPECT_EQ(all, withoutRemoteSwitch(LoggedEntries(told.output), told.output)) << told.output;
    EXPECT_NE(std::string::npos, told.output.find("ServiceSettings: the credential RemoteSwitch.Url is not set in services.json"))
        << told.output;
}
