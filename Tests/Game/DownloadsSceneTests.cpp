// `mirel` headless on a scene whose coroutine fetches from a loopback server the test starts on a
// free port and hands to the run: a PNG, an ISO-8859-1 text, a 404 and a local file, then a body
// cut short of its length, a 500 and a server that stalls past the no-progress bound. Each bad
// reply ends in one logged error naming the URL, never the credentials, and the coroutine goes
// on; the server sees every request once.
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Web/LoopbackServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

TEST(DownloadsScene, ACoroutineFetchesEachReplyAndGoesOnAfterEveryFailure)
{
    const fs::path fixtures = fs::path(MIREL_SOURCE_DIR_FOR_TESTS) / "Tests/Fixtures/Web";
    const std::string png = ReadFile(fixtures / "gradient64.png");
    const std::string latin = ReadFile(fixtures / "latin1.txt");
    ASSERT_FALSE(png.empty());

    std::mutex lock;
    std::map<std::string, int> seen;
    std::vector<std::string> authorizations;
    Gate stallGate;
    HttpTestServer server;
    auto count = [&](const httplib::Request& request) {
        std::lock_guard<std::mutex> guard(lock);
        ++seen[request.path];
        if (request.has_header("Authorization"))
            authorizations.push_back(request.get_header_value("Authorization"));
    };
    server->Get("/picture.png", [&](const httplib::Request& request, httplib::Response& response) {
        count(request);
        response.set_content(png, "image/png");
    });
    server->Get("/latin1.txt", [&](const httplib::Request& request, httplib::Response& response) {
        count(request);
        response.set_content(latin, "text/plain; charset=ISO-8859-1");
    });
    server->Get("/missing", [&](const httplib::Request& request, httplib::Response& response) {
        count(request);
        response.status = 404;
    });
    server->Get("/cut", [&](const httplib::Request& request, httplib::Response& response) {
        count(request);
        response.set_content_provider(100, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
                return false; // the connection closes 90 bytes short
            sink.write("0123456789", 10);
            return true;
        });
    });
    server->Get("/fail", [&](const httplib::Request& request, httplib::Response& response) {
        count(request);
        response.status = 500;
        response.set_content("broken", "text/plain");
    });
    server->Get("/stall", [&](const httplib::Request& request, httplib::Response& response) {
        count(request);
        response.set_content_provider(100, "text/plain", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
                return false;
            sink.write("abc", 3);
            stallGate.Wait(5.0); // far past the run's one-second no-progress bound
            return false;
        });
    });
    server.Start();

    char folder[] = "/tmp/mirel-downloads-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string scratch = folder;
    fs::create_directories(fs::path(scratch) / "home");
    std::ofstream(fs::path(scratch) / "home" / "services.json")
        << R"({"web": {"connectTimeout": 2, "noProgressTimeout": 1}})";
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    const MirelRun run = RunMirelHeadless(std::string(MIREL_TEST_DATA) + "/GameDownloads", 100000, scratch,
                                          "MIREL_TEST_SERVER='" + base + "' MIREL_TEST_FILE='" +
                                              (fixtures / "utf8.txt").string() + "'");
    stallGate.Open();
    server.Stop();
    fs::remove_all(scratch);

    EXPECT_EQ(0, run.status) << run.output;
    const std::string& out = run.output;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe picture 64 x 64")) << out;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe text Gr\xC3\xBC\xC3\x9F" "e aus dem Level-Dienst: \xC2\xABok\xC2\xBB")) << out;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe missing 404 Not Found")) << out;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe file Gr\xC3\xBC\xC3\x9F" "e aus dem Level-Dienst")) << out;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe " + base + "/cut failed: ")) << out;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe " + base + "/fail failed: 500 Internal Server Error")) << out;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe " + base + "/stall failed: WWW: no data received for 1 seconds")) << out;
    EXPECT_EQ(3u, CountOf(out, " failed: ")) << out;
    EXPECT_EQ(0u, CountOf(out, "unexpectedly")) << out;
    EXPECT_EQ(1u, CountOf(out, "DownloadProbe done")) << out;
    EXPECT_EQ(0u, CountOf(out, "hunter2")) << out;
    std::lock_guard<std::mutex> guard(lock);
    for (const char* path : {"/picture.png", "/latin1.txt", "/missing", "/cut", "/fail", "/stall"})
        EXPECT_EQ(1, seen[path]) << path;
    // No challenge was made, so the credentials never left the process.
    EXPECT_TRUE(authorizations.empty());
}
