// The shipped menu scene in `mirel`, headless on a fixed frame time, with its news panel pointed
// at a loopback server the test starts on a free port (handed to the run through the panel's
// loopback-only override): the served record arrives, wrapped, and a tap on the news button
// slides the panel into view; against a server that takes connections and never answers, the
// record gives up after 8 s of the run's real-time clock while the menu goes on answering taps.
#include "Platform/Shell/DeviceProfile.h"
#include "Tests/Game/MirelProcessRunner.h"
#include "Tests/Web/LoopbackServers.h"

#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char kTitle[] = "Three new levels in the desert pack";
const char kBody[] = "The dunes are steeper than ever and the passengers are heavier than they look, so take the jumps slowly";
// kBody broken after the last space within 47 characters, lines joined by '|' as the log shows them.
const char kWrappedBody[] = "The dunes are steeper than ever and the |passengers are heavier than they look, so take |the jumps slowly";
const char kSceneRead[] = "NewsPanel: the news reads \"";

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
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class MenuNewsScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/mirel-menunews-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
        ASSERT_TRUE(DeviceProfile::ForName(TestProfileName().c_str(), m_Profile));
    }
    void TearDown() override
    {
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // The screen pixel (origin bottom left) of a world point `depth` units in front of the menu
    // camera (at z = -20, looking along +z with 60 degrees of vertical view) in the main view.
    void Pixel(float x, float y, float depth, int& px, int& py) const
    {
        const float halfHeight = 0.5f * float(m_Profile.screenHeight);
        const float unitsPerHalf = depth * std::tan(30.0f * float(M_PI) / 180.0f);
        px = int(std::lround(0.5f * float(m_Profile.screenWidth) + x / unitsPerHalf * halfHeight));
        py = int(std::lround(halfHeight + y / unitsPerHalf * halfHeight));
    }

    // A tap (down, then up the next frame) at frame `frame` on the main view's point (x, y) of
    // the buttons' plane.
    std::string Tap(int frame, float x, float y) const
    {
        int px = 0, py = 0;
        Pixel(x, y, 20, px, py);
        std::ostringstream line;
        line << frame << " pointer move " << px << " " << py << "\n"
             << frame << " pointer down 0 " << px << " " << py << "\n"
             << frame + 1 << " pointer up 0 " << px << " " << py << "\n";
        return line.str();
    }

    MirelRun Run(const std::string& name, int frames, const std::string& newsServer, const std::string& input)
    {
        const std::string folder = m_Folder + "/" + name;
        std::system(("mkdir -p '" + folder + "'").c_str());
        std::string environment = "MIREL_FRAME_TIME=0.05 SDL_AUDIODRIVER=dummy MIREL_NEWS_SERVER='" + newsServer + "'";
        if (!input.empty())
        {
            const std::string path = folder + "/input.txt";
            std::ofstream(path) << input;
            environment += " MIREL_INPUT='" + path + "'";
        }
        return RunMirelHeadless(MIREL_BUILT_DATA, frames, folder, environment);
    }

    // The colour of the last shot of a run at a pixel (origin bottom left), as 0-255 values.
    bool LastShotColour(const std::string& name, int frames, int x, int y, int rgb[3]) const
    {
        char file[32];
        std::snprintf(file, sizeof(file), "/shots/frame%04d.png", frames - 1);
        std::ifstream stream(m_Folder + "/" + name + file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        Image loaded;
        if (bytes.empty() || !LoadPNGIntoImage(loaded, bytes.data(), bytes.size()))
            return false;
        Image shot;
        shot.ReformatImage(loaded.GetWidth(), loaded.GetHeight(), kTexFormatRGBA32);
        shot.BlitImage(loaded, kBlitNoScale);
        if (x < 0 || y < 0 || x >= shot.GetWidth() || y >= shot.GetHeight())
            return false;
        const uint8_t* pixel = shot.GetImageData() + (y * shot.GetWidth() + x) * 4;
        for (int i = 0; i < 3; ++i)
            rgb[i] = pixel[i];
        return true;
    }

    std::string m_Folder;
    DeviceProfile m_Profile;
};
} // namespace

TEST_F(MenuNewsScene, TheServedRecordArrivesWrappedAndTheNewsButtonSlidesThePanelIntoView)
{
    const std::string record = std::string(kTitle) + "\n" + kBody + "\nhttps://example.org/news\n3";
    std::mutex lock;
    std::vector<std::string> asked;
    HttpTestServer server;
    server->Get(R"(/news/(desktop|phone|tablet)\.(txt|png))", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> guard(lock);
            asked.push_back(request.path);
        }
        if (request.path.size() > 4 && request.path.compare(request.path.size() - 4, 4, ".txt") == 0)
            response.set_content(record, "text/plain");
        else
        {
            std::ifstream file(std::string(MIREL_SOURCE_DIR_FOR_TESTS) + "/Tests/Fixtures/Web/gradient64.png", std::ios::binary);
            response.set_content(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), "image/png");
        }
    });
    server.Start();
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/news/";
    const std::string kind = TestProfileName() == "desktop" ? "desktop" : "tablet";

    // The panel's back, 19.2 units from the camera once shown at y = -3 (its rest is y = -22),
    // left of the texts and below the picture; the notice material's unlit colour.
    int px = 0, py = 0;
    Pixel(13 - 4.35f, -3 - 3.3f, 19.2f, px, py);
    const int expected[3] = {int(0.98f * 255 + 0.5f), int(0.98f * 255 + 0.5f), int(0.9f * 255 + 0.5f)};

    const int frames = 120;
    const MirelRun resting = Run("resting", frames, base, "");
    ASSERT_EQ(0, resting.status) << resting.output;
    EXPECT_NE(std::string::npos, resting.output.find("NewsPanel: the news comes from " + base)) << resting.output;
    EXPECT_NE(std::string::npos, resting.output.find(std::string(kSceneRead) + kTitle + "\" / \"" + kWrappedBody + "\""))
        << resting.output;
    int colour[3] = {};
    ASSERT_TRUE(LastShotColour("resting", frames, px, py, colour)) << resting.output;
    EXPECT_FALSE(std::abs(colour[0] - expected[0]) <= 3 && std::abs(colour[1] - expected[1]) <= 3 &&
                 std::abs(colour[2] - expected[2]) <= 3)
        << "no panel before the tap at " << px << "," << py;
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(std::vector<std::string>{"/news/" + kind + ".txt"}, asked) << "only the record, until the panel is shown";
        asked.clear();
    }

    const MirelRun shown = Run("shown", frames, base, Tap(80, 0, -7.5f));
    ASSERT_EQ(0, shown.status) << shown.output;
    EXPECT_NE(std::string::npos, shown.output.find(std::string(kSceneRead) + kTitle + "\" / \"" + kWrappedBody + "\"")) << shown.output;
    EXPECT_NE(std::string::npos, shown.output.find("NewsPanel: fetching the news picture " + base + kind + ".png")) << shown.output;
    EXPECT_EQ(std::string::npos, shown.output.find("Exception")) << shown.output;
    ASSERT_TRUE(LastShotColour("shown", frames, px, py, colour)) << shown.output;
    EXPECT_NEAR(expected[0], colour[0], 3) << "the panel's back at " << px << "," << py;
    EXPECT_NEAR(expected[1], colour[1], 3) << "the panel's back at " << px << "," << py;
    EXPECT_NEAR(expected[2], colour[2], 3) << "the panel's back at " << px << "," << py;
    server.Stop();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ((std::vector<std::string>{"/news/" + kind + ".txt", "/news/" + kind + ".png"}), asked);
}

// The launch screen leaves for the menu at 2.5 s (frame 50 at 20 frames a second), where the
// panel asks for its record. Against a port that never answers, the wait ends on the run's
// real-time clock: not by frame 205 (7.75 s later), by frame 215 (8.25 s). Meanwhile, at 3 s, a
// tap on the main view's news button is answered at once: the panel slides out and asks for its
// picture, which waits its own 8 s (past the end of both runs).
TEST_F(MenuNewsScene, ASilentServerCostsTheRecordEightSecondsWhileTheMenuAnswersATap)
{
    SilentPort silent;
    ASSERT_GT(silent.port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(silent.port) + "/news/";
    const std::string kind = TestProfileName() == "desktop" ? "desktop" : "tablet";
    const std::string asking = "NewsPanel: the news comes from " + base;
    const std::string tapped = "NewsPanel: fetching the news picture " + base + kind + ".png";
    const char kRecordTimedOut[] = "NewsPanel: the news record timed out";
    const char kPictureTimedOut[] = "NewsPanel: the news picture timed out";
    const std::string tap = Tap(60, 0, -7.5f);

    const MirelRun waiting = Run("waiting", 205, base, tap);
    ASSERT_EQ(0, waiting.status) << waiting.output;
    EXPECT_NE(std::string::npos, waiting.output.find(asking)) << waiting.output;
    EXPECT_NE(std::string::npos, waiting.output.find(tapped)) << "the tap went unanswered\n" << waiting.output;
    EXPECT_EQ(std::string::npos, waiting.output.find(kRecordTimedOut)) << "gave up before 8 s\n" << waiting.output;

    const MirelRun run = Run("timed-out", 215, base, tap);
    ASSERT_EQ(0, run.status) << run.output;
    const size_t asked = run.output.find(asking);
    const size_t answered = run.output.find(tapped);
    const size_t timedOut = run.output.find(kRecordTimedOut);
    ASSERT_NE(std::string::npos, asked) << run.output;
    ASSERT_NE(std::string::npos, answered) << "the tap went unanswered\n" << run.output;
    ASSERT_NE(std::string::npos, timedOut) << "still waiting after 8.25 s\n" << run.output;
    EXPECT_LT(asked, answered) << run.output;
    EXPECT_LT(answered, timedOut) << "the tap was answered only once the wait ended\n" << run.output;
    EXPECT_EQ(1u, Count(run.output, kRecordTimedOut)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(kPictureTimedOut)) << "the picture's wait began at the tap\n" << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(kSceneRead)) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;
}
