// `mirel` headless with a fixed frame time on the News scene (the news panel, the remote switch
// and a director that logs what they show) against loopback servers the test starts on free
// ports and hands to the run: the served record, wrapped, and the picture arrive, the badge rule
// holds across two runs sharing one home, the switch reads the off-text; against a server that
// takes connections and never answers, each request gives up after 8 s of real time while the
// frames go on.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Web/LoopbackServers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The run's lines that start with "NewsScene ", without the tag.
std::vector<std::string> SceneLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line))
        if (line.compare(0, 10, "NewsScene ") == 0)
            lines.push_back(line.substr(10));
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& seen : lines)
        if (seen == line)
            return true;
    return false;
}

// The News scene's files linked into a scratch Data folder beside the test scripts' Managed/,
// and a home of its own; both go with it.
struct NewsRunFolder
{
    std::string scratch;
    std::string data;

    NewsRunFolder()
    {
        char folder[] = "/tmp/mirel-news-XXXXXX";
        if (!mkdtemp(folder))
            return;
        scratch = folder;
        const fs::path scene = fs::path(MIREL_TEST_DATA) / "News";
        const fs::path dataPath = fs::path(scratch) / "Data";
        fs::create_directories(dataPath);
        fs::create_directories(fs::path(scratch) / "home");
        for (const fs::directory_entry& entry : fs::directory_iterator(scene))
            fs::create_symlink(entry.path(), dataPath / entry.path().filename());
        if (!fs::exists(dataPath / "Managed"))
            fs::create_directory_symlink(fs::path(MIREL_TEST_DATA) / "Managed", dataPath / "Managed");
        data = dataPath.string();
    }
    ~NewsRunFolder()
    {
        std::error_code ignored;
        if (!scratch.empty())
            fs::remove_all(scratch, ignored);
    }

    MirelRun Run(int frames, const std::string& news, const std::string& remoteSwitch) const
    {
        return RunMirelHeadless(data, frames, scratch,
                                "MIREL_FRAME_TIME=0.02 SDL_AUDIODRIVER=dummy MIREL_TEST_NEWS='" + news +
                                    "' MIREL_TEST_SWITCH='" + remoteSwitch + "'");
    }
};

// A port that completes connections in the kernel and never reads or answers them.
struct SilentPort
{
    int listener = -1;
    int port = 0;

    SilentPort()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        listen(listener, 16);
    }
    ~SilentPort() { close(listener); }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

const char* kTitle = "Three new levels in the desert pack";
const char* kBody = "The dunes are steeper than ever and the passengers are heavier than they look, so take the jumps slowly";
} // namespace

TEST(NewsScene, TheServedNewsArrivesWrappedWithItsPictureAndTheBadgeLightsOnlyForANewerId)
{
    const std::string png = ReadFile(fs::path(MIREL_SOURCE_DIR_FOR_TESTS) / "Tests/Fixtures/Web/gradient64.png");
    ASSERT_FALSE(png.empty());
    std::string record = std::string(kTitle) + "\n" + kBody + "\nhttps://example.org/news\n3";
    std::mutex lock;
    int switchAsks = 0;
    HttpTestServer server;
    for (const char* kind : {"desktop", "phone", "tablet"})
    {
        server->Get(std::string("/news/") + kind + ".txt", [&](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> guard(lock);
            response.set_content(record, "text/plain");
        });
        server->Get(std::string("/news/") + kind + ".png",
                    [&](const httplib::Request&, httplib::Response& response) { response.set_content(png, "image/png"); });
    }
    server->Get("/switch.txt", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> guard(lock);
        ++switchAsks;
        // Each ask carries a fresh number that keeps caches out of the way.
        if (request.has_param("r"))
            response.set_content("OFF", "text/plain");
        else
            response.status = 400;
    });
    server.Start();
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());

    NewsRunFolder folder;
    ASSERT_FALSE(folder.data.empty());
    const MirelRun first = folder.Run(400, base + "/news/", base + "/switch.txt");
    EXPECT_EQ(0, first.status) << first.output;
    const std::vector<std::string> lines = SceneLines(first.output);
    // Wrapped at 47 characters after the last space, independent of the game's own wrap.
    EXPECT_TRUE(Has(lines, std::string("title ") + kTitle)) << first.output;
    EXPECT_TRUE(Has(lines, "body The dunes are steeper than ever and the |passengers are heavier than they look, so take |"
                           "the jumps slowly"))
        << first.output;
    EXPECT_TRUE(Has(lines, "badge on")) << first.output;
    EXPECT_TRUE(Has(lines, "picture 64x64")) << first.output;
    EXPECT_TRUE(Has(lines, "badge after opening off")) << first.output;
    // Both profiles (a tablet and a desktop) slide the panel out to the large height.
    EXPECT_TRUE(Has(lines, "y 2.00")) << first.output;
    EXPECT_TRUE(Has(lines, "switch 0")) << first.output;
    EXPECT_TRUE(Has(lines, "done")) << first.output;
    EXPECT_NE(std::string::npos, first.output.find("RemoteSwitch: the switch answered OFF")) << first.output;

    // The same home: the id was counted, so the badge stays off; a higher id lights it again.
    const MirelRun second = folder.Run(400, base + "/news/", base + "/switch.txt");
    EXPECT_EQ(0, second.status) << second.output;
    EXPECT_TRUE(Has(SceneLines(second.output), "badge off")) << second.output;
    {
        std::lock_guard<std::mutex> guard(lock);
        record = std::string(kTitle) + "\n" + kBody + "\nhttps://example.org/more\n4";
    }
    const MirelRun third = folder.Run(400, base + "/news/", base + "/switch.txt");
    EXPECT_TRUE(Has(SceneLines(third.output), "badge on")) << third.output;
    server.Stop();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(3, switchAsks);
}

TEST(NewsScene, AServerThatNeverAnswersCostsEachRequestEightSecondsWhileTheFramesGoOn)
{
    SilentPort silent;
    NewsRunFolder folder;
    ASSERT_FALSE(folder.data.empty());
    const MirelRun run = folder.Run(700, silent.Url("/news/"), silent.Url("/switch.txt"));
    EXPECT_EQ(0, run.status) << run.output;
    const std::string& out = run.output;
    const size_t clock7 = out.find("NewsScene clock 7 frames ");
    const size_t clock9 = out.find("NewsScene clock 9 frames ");
    const size_t recordTimeout = out.find("NewsPanel: the news record timed out");
    const size_t switchTimeout = out.find("RemoteSwitch: the request timed out");
    ASSERT_NE(std::string::npos, clock7) << out;
    ASSERT_NE(std::string::npos, clock9) << out;
    EXPECT_NE(std::string::npos, recordTimeout) << out;
    EXPECT_NE(std::string::npos, switchTimeout) << out;
    EXPECT_LT(clock7, recordTimeout) << out;
    EXPECT_LT(recordTimeout, clock9) << out;
    EXPECT_LT(clock7, switchTimeout) << out;
    EXPECT_LT(switchTimeout, clock9) << out;
    // Fifty frames a second all along: nothing waited for the silent server.
    const size_t clock10 = out.find("NewsScene clock 10 frames ");
    ASSERT_NE(std::string::npos, clock10) << out;
    const int frames = std::atoi(out.c_str() + clock10 + std::string("NewsScene clock 10 frames ").size());
    EXPECT_NEAR(500, frames, 2) << out;
    EXPECT_TRUE(Has(SceneLines(out), "no record")) << out;
}
