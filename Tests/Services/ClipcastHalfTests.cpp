// The gameplay-video service's local half: the recording state the service would keep, its
// answers to the "Clipcast" object a scripted number of frames later, and the thumbnail it writes
// from the presented frame into the capture folder under Caches.
#include "Platform/Services/ClipcastHalf.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Drives the recording half through a hand-stepped frame loop and compares the posts, files, log
// entries and call list it leaves behind. The fixture installs RecordPost as the service frame's
// post and ReadTestFrame as the half's source of pixels. A test configures a script, makes its
// requests, and then calls Tick, which advances g_Tick and the service frame together so that a
// post carries the tick it arrived in. The half and the frame are reached through global accessors
// and outlive a single test, so both are reset before and after it. ClipcastShrinkTest needs none
// of this and feeds ShrinkRGBA small pixel tables directly.
std::vector<std::string> g_Posts;
int g_Tick = 0;

// Flattens a post to one string led by the tick, so one comparison checks time, target and text
// together. A post with empty text at tick 2 reads "2 Clipcast.ClipcastRecordingStarted()".
void RecordPost(const char* object, const char* method, const char* text)
{
    g_Posts.push_back(std::to_string(g_Tick) + " " + object + "." + method + "(" + text + ")");
}

// A frame whose every pixel differs: red counts columns, green rows, blue both, alpha fixed.
const int kFrameWidth = 16, kFrameHeight = 12;
// Cleared by a test to make ReadTestFrame fail; SetUp turns it on again so the failure does not
// carry over into the next test.
bool g_FrameAvailable = true;

// No channel wraps at this size: red ends at 15 * 16 = 240, green at 11 * 20 = 220, and blue at
// 105 + 143 = 248, below the 256 of its modulo. A larger frame would overflow the uint8_t casts
// and break the gradients.
std::vector<uint8_t> TestFrame()
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
        {
            rgba.push_back(uint8_t(x * 16));
            rgba.push_back(uint8_t(y * 20));
            rgba.push_back(uint8_t((x * 7 + y * 13) % 256));
            rgba.push_back(255);
        }
    return rgba;
}

// Leaves the output arguments untouched when it fails, so a caller has to look at the result
// before using them.
bool ReadTestFrame(int& width, int& height, std::vector<uint8_t>& rgba)
{
    if (!g_FrameAvailable)
        return false;
    width = kFrameWidth;
    height = kFrameHeight;
    rgba = TestFrame();
    return true;
}

// Decodes a PNG into RGBA rows top first.
bool DecodePNG(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    // libpng's simplified reader requires the structure to be zeroed and its version set before
    // the first call.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be chosen before PNG_IMAGE_SIZE is evaluated, because the buffer size
    // follows from it: four bytes per pixel for RGBA, whatever the file stores.
    image.format = PNG_FORMAT_RGBA;
    width = int(image.width);
    height = int(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which matches the size computed above. No
    // background colour is needed because the alpha channel is kept.
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

class ClipcastHalfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Posts.clear();
        g_Tick = 0;
        g_FrameAvailable = true;
        // Drops answers still queued from an earlier test; otherwise they would be posted into
        // this test's record.
        GetLocalServiceFrame().Reset();
        GetLocalServiceFrame().InstallPost(&RecordPost);
        GetClipcastHalf().Reset();
        GetClipcastHalf().InstallFrameReader(&ReadTestFrame);
    }

    void TearDown() override
    {
        GetClipcastHalf().InstallFrameReader(nullptr);
        GetClipcastHalf().Reset();
        GetLocalServiceFrame().InstallPost(nullptr);
        GetLocalServiceFrame().Reset();
    }

    static void Tick(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            // Counted up before the frame runs, so a post made during the first frame is stamped
            // 1, not 0.
            ++g_Tick;
            GetLocalServiceFrame().Tick();
        }
    }

    // The path of a "ClipcastThumbnailReadyAtFilePath" post, empty for another post.
    static std::string PostedThumbnail(const std::string& post)
    {
        const std::string opening = " Clipcast.ClipcastThumbnailReadyAtFilePath(";
        const size_t at = post.find(opening);
        if (at == std::string::npos || post.empty() || post.back() != ')')
            return "";
        // The length is what remains after the prefix and the closing bracket. For "5
        // Clipcast.ClipcastThumbnailReadyAtFilePath(/a.png)" the opening is found at 1 and is 43
        // long, so 51 - 1 - 1 - 43 = 6 characters are taken from position 44: "/a.png".
        return post.substr(at + opening.size(), post.size() - 1 - at - opening.size());
    }

    // Hands over the posts and leaves the record empty, so the next check sees only what arrived
    // since this one.
    static std::vector<std::string> TakePosts()
    {
        std::vector<std::string> posts;
        posts.swap(g_Posts);
        return posts;
    }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so the half is
    // reset while the temporary home still exists.
    TemporaryHome home;
};

TEST_F(ClipcastHalfTest, ARecordingIsAnsweredTheScriptedFramesLaterAndLeavesAThumbnailInTheCaptureFolder)
{
    // The expected stamps follow from these delays: the start asked at tick 0 is answered at 2,
    // the stop asked at tick 2 is answered at 2 + 3 = 5, and the two views opened at tick 5 report
    // hidden at 5 + 1 = 6.
    GetClipcastHalf().Configure(R"({"supported": true, "startTicks": 2, "stopTicks": 3, "hiddenTicks": 1})");
    ClipcastHalf& half = GetClipcastHalf();
    EXPECT_TRUE(half.IsSupported());

    half.StartRecording();
    EXPECT_TRUE(half.IsRecording());
    EXPECT_FALSE(half.IsPaused());
    half.StartRecording(); // already recording: nothing more is answered
    Tick(1);
    EXPECT_TRUE(TakePosts().empty()) << "never in the frame that asked, nor before the scripted frame";
    Tick(1);
    EXPECT_EQ(std::vector<std::string>{"2 Clipcast.ClipcastRecordingStarted()"}, TakePosts());

    half.PauseRecording();
    EXPECT_TRUE(half.IsPaused());
    half.ResumeRecording();
    EXPECT_FALSE(half.IsPaused());

    half.StopRecording();
    EXPECT_FALSE(half.IsRecording());
    Tick(3);
    // Thumbnails are numbered by recording over the life of the program, so the number is the
    // one after the last this program wrote.
    const std::vector<std::string> posts = TakePosts();
    // Fatal on a mismatch, because the lines below index both posts.
    ASSERT_EQ(2u, posts.size());
    EXPECT_EQ("5 Clipcast.ClipcastRecordingStopped()", posts[0]);
    const std::string thumbnail = PostedThumbnail(posts[1]);
    EXPECT_EQ(home / "Caches/Captures", ClipcastHalf::CaptureFolder());
    EXPECT_TRUE(std::regex_match(thumbnail, std::regex(ClipcastHalf::CaptureFolder() + "/thumbnail[0-9]{4}\\.png")))
        << thumbnail;
    EXPECT_TRUE(std::filesystem::exists(thumbnail));

    half.PlayLastRecording();
    half.Show(nullptr);
    Tick(1);
    // Playing and showing are answered separately, so two identical posts are expected rather than
    // one merged post.
    EXPECT_EQ((std::vector<std::string>{"6 Clipcast.ClipcastHidden()", "6 Clipcast.ClipcastHidden()"}), TakePosts());
    // The list holds requests as they were made, including the second StartRecording that had no
    // effect. Queries such as IsRecording do not appear in it.
    EXPECT_EQ((std::vector<std::string>{"StartRecording", "StartRecording", "PauseRecording", "ResumeRecording",
                                        "StopRecording", "PlayLastRecording", "Show"}),
              half.Calls());
}

TEST_F(ClipcastHalfTest, TheThumbnailIsTheFrameAtAQuarterOfItsSideEachPixelTheMeanOfItsBlock)
{
    GetClipcastHalf().Configure(R"({"supported": true})");
    GetClipcastHalf().StartRecording();
    GetClipcastHalf().StopRecording();
    // The script gives no delays, and a single tick is then enough for the stop and its thumbnail
    // to be answered.
    Tick(1);

    int width = 0, height = 0;
    std::vector<uint8_t> decoded;
    std::string thumbnail;
    // The started and stopped posts yield an empty path and are skipped. If no thumbnail was
    // posted the path stays empty and the decoding below fails the test.
    for (const std::string& post : TakePosts())
        if (!PostedThumbnail(post).empty())
            thumbnail = PostedThumbnail(post);
    ASSERT_TRUE(DecodePNG(thumbnail, width, height, decoded)) << thumbnail;
    ASSERT_EQ(kFrameWidth / 4, width);
    ASSERT_EQ(kFrameHeight / 4, height);
    // The frame is kept bottom row first; the file holds the top row first.
    const std::vector<uint8_t> frame = TestFrame();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // Sums one channel over the 4 x 4 source block. For the block at 0,0 red is four
                // rows of 0 + 16 + 32 + 48, so 384 / 16 = 24. The means are whole numbers
                // throughout this frame (red 64x + 24, green 80y + 30, blue 28x + 52y + 30), so
                // rounding is left to ClipcastShrinkTest.
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += frame[size_t(((y * 4 + dy) * kFrameWidth + x * 4 + dx) * 4 + c)];
                const int expected = int(double(sum) / 16.0 + 0.5);
                // With three rows in the thumbnail, block row 0 of the frame is compared with row
                // 2 of the file.
                const int fileRow = height - 1 - y;
                EXPECT_EQ(expected, decoded[size_t((fileRow * width + x) * 4 + c)]) << x << "," << y << " channel " << c;
            }
}

TEST_F(ClipcastHalfTest, WithoutAFrameTheStopIsStillAnsweredButNoThumbnailIsPosted)
{
    GetClipcastHalf().Configure(R"({"supported": true})");
    g_FrameAvailable = false;
    GetClipcastHalf().StartRecording();
    Tick(1);
    // Discards the started answer of tick 1, so the final comparison holds only what the stop
    // caused.
    TakePosts();
    {
        LogCapture log;
        GetClipcastHalf().StopRecording();
        // The capture ends before the next tick, so the warning has to come from within
        // StopRecording itself: the frame is asked for at the stop, not when the answer is posted.
        EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "no presented frame"));
    }
    Tick(1);
    EXPECT_EQ(std::vector<std::string>{"2 Clipcast.ClipcastRecordingStopped()"}, TakePosts());
    // The folder is not even created when there is no picture to put in it.
    EXPECT_FALSE(std::filesystem::exists(ClipcastHalf::CaptureFolder()));
}

TEST_F(ClipcastHalfTest, WhereTheServiceIsNotSupportedNothingIsRecordedAndThereIsNothingToPlay)
{
    // An empty script has to behave like an explicit false: support is something the script must
    // grant.
    for (const char* script : {"", R"({"supported": false})"})
    {
        GetClipcastHalf().Configure(script);
        GetClipcastHalf().StartRecording();
        EXPECT_FALSE(GetClipcastHalf().IsRecording()) << script;
        GetClipcastHalf().PauseRecording();
        EXPECT_FALSE(GetClipcastHalf().IsPaused()) << script;
        GetClipcastHalf().StopRecording();
        {
            LogCapture log;
            GetClipcastHalf().PlayLastRecording();
            EXPECT_TRUE(log.ExactlyOne(kLogTypeWarning, "no recording to play")) << script;
        }
        // Runs past the one frame in which a supported half answers by default, so a late post
        // would be caught too.
        Tick(3);
        EXPECT_TRUE(TakePosts().empty()) << script;
        EXPECT_FALSE(std::filesystem::exists(ClipcastHalf::CaptureFolder())) << script;
    }
}

TEST_F(ClipcastHalfTest, ARecordingStartsPausedWhereTheScriptSaysSoAndPauseAndResumeNeedARecording)
{
    GetClipcastHalf().Configure(R"({"supported": true, "paused": true})");
    GetClipcastHalf().ResumeRecording(); // nothing is recording: stays not paused
    EXPECT_FALSE(GetClipcastHalf().IsPaused());
    GetClipcastHalf().StartRecording();
    EXPECT_TRUE(GetClipcastHalf().IsPaused());
    GetClipcastHalf().ResumeRecording();
    EXPECT_FALSE(GetClipcastHalf().IsPaused());
    GetClipcastHalf().StopRecording();
    GetClipcastHalf().PauseRecording();
    EXPECT_FALSE(GetClipcastHalf().IsPaused()) << "a stopped recording cannot be paused";
}

// Runs in two stages: a table of Init calls checks when the settings count as given, then a whole
// recording gives the secret a chance to show up in the call list, the log, the posts and the
// files.
TEST_F(ClipcastHalfTest, TheClientSecretIsKeptNowhereAndOnlyWhetherTheSettingsWereGivenCounts)
{
    const std::string secret = "test-secret-5e1f";
    struct Case
    {
        const char *id, *secret, *redirect;
        bool initialised;
    } cases[] = {
        {"client-1", secret.c_str(), "app://back", true},
        {"client-1", nullptr, "app://back", false},
        {"", secret.c_str(), "app://back", false},
        {"client-1", secret.c_str(), nullptr, false},
    };
    // Opened before the first Init, so messages from both stages are searched.
    LogCapture log;
    int count = 0;
    for (const Case& c : cases)
    {
        GetClipcastHalf().Init(c.id, c.secret, c.redirect);
        // The count rises for refused settings as well; only Initialised tells whether id, secret
        // and redirect were all given, with null and empty treated as not given.
        EXPECT_EQ(++count, GetClipcastHalf().InitCount());
        EXPECT_EQ(c.initialised, GetClipcastHalf().Initialised()) << (c.id ? c.id : "(null)");
    }
    GetClipcastHalf().Configure(R"({"supported": true})");
    GetClipcastHalf().Init("client-1", secret.c_str(), "app://back");
    GetClipcastHalf().StartRecording();
    GetClipcastHalf().StopRecording();
    Tick(2);
    for (const std::string& line : GetClipcastHalf().Calls())
        EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    for (const LogCapture::Entry& entry : log.Entries())
        EXPECT_EQ(std::string::npos, entry.message.find(secret)) << entry.message;
    for (const std::string& post : TakePosts())
        EXPECT_EQ(std::string::npos, post.find(secret)) << post;
    for (const auto& file : std::filesystem::recursive_directory_iterator(home.Path()))
    {
        if (!file.is_regular_file())
            continue;
        std::ifstream in(file.path(), std::ios::binary);
        // The extra brackets around the first iterator keep this from being parsed as a function
        // declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(std::string::npos, bytes.find(secret)) << file.path();
    }
}

TEST_F(ClipcastHalfTest, BadScriptMembersAndBadMetadataAreOneErrorEachAndChangeNothing)
{
    struct Case
    {
        const char* script;
        const char* culprit;
    } cases[] = {
        {R"({"supported": "yes"})", "'supported'"},
        {R"({"startTicks": 0})", "'startTicks'"},
        {R"({"stopTicks": "two"})", "'stopTicks'"},
        {R"({"paused": 1})", "'paused'"},
        {R"([1, 2])", "not a JSON object"},
    };
    // The log entry must name the offending member, and support stays off even for scripts that
    // never mention it, since that is the default.
    for (const Case& c : cases)
    {
        LogCapture log;
        GetClipcastHalf().Configure(c.script);
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, c.culprit)) << c.script;
        EXPECT_FALSE(GetClipcastHalf().IsSupported()) << c.script;
    }

    GetClipcastHalf().SetMetadata(R"({"LevelName":"Level02","Time":12})");
    EXPECT_EQ(R"({"LevelName":"Level02","Time":12})", GetClipcastHalf().Metadata());
    // Covers a wrong JSON type, a cut-off text, an empty text and null. The cast is needed because
    // a braced list mixing string literals with a bare nullptr has no single element type to
    // deduce.
    for (const char* bad : {"[1]", "{\"cut\": ", "", static_cast<const char*>(nullptr)})
    {
        LogCapture log;
        GetClipcastHalf().SetMetadata(bad);
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "not a JSON object")) << (bad ? bad : "(null)");
        // The text accepted earlier must survive each refusal unchanged.
        EXPECT_EQ(R"({"LevelName":"Level02","Time":12})", GetClipcastHalf().Metadata());
    }
}

TEST(ClipcastShrinkTest, BlocksAreAveragedWithRoundingAndTheRemainderIsDropped)
{
    struct Case
    {
        int width, height, factor;
        std::vector<uint8_t> red; // one channel given; the others are 0
        bool shrinks;
        int outWidth, outHeight;
        std::vector<uint8_t> expectedRed;
    } cases[] = {
        {2, 1, 1, {7, 9}, true, 2, 1, {7, 9}},
        {2, 2, 2, {0, 1, 1, 1}, true, 1, 1, {1}},        // 0.75 rounds up
        {2, 2, 2, {0, 0, 1, 1}, true, 1, 1, {1}},        // 0.5 rounds up
        {2, 2, 2, {0, 0, 0, 1}, true, 1, 1, {0}},        // 0.25 rounds down
        {3, 3, 2, {4, 4, 99, 4, 4, 99, 99, 99, 99}, true, 1, 1, {4}}, // the odd row and column go
        {1, 1, 2, {5}, false, 0, 0, {}},
        {2, 2, 0, {5, 5, 5, 5}, false, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> rgba;
        for (uint8_t r : c.red)
            rgba.insert(rgba.end(), {r, 0, 0, 255});
        std::vector<uint8_t> out;
        // Started at -1 so that the refused cases prove that the sizes are set to 0 rather than
        // left alone.
        int w = -1, h = -1;
        EXPECT_EQ(c.shrinks, ShrinkRGBA(rgba, c.width, c.height, c.factor, out, w, h)) << c.width << "x" << c.height;
        EXPECT_EQ(c.outWidth, w);
        EXPECT_EQ(c.outHeight, h);
        std::vector<uint8_t> red;
        for (size_t i = 0; i < out.size(); i += 4)
        {
            red.push_back(out[i]);
            // The inputs are opaque throughout, so averaging must give back 255. In the 3 x 3 case
            // the 99s of the odd row and column would lift the red mean above 4 if they were mixed
            // in.
            EXPECT_EQ(255, out[i + 3]);
        }
        EXPECT_EQ(c.expectedRed, red) << c.width << "x" << c.height << " by " << c.factor;
    }
}
} // namespace
