// Screenshots: the request (clamped factor, path below Documents, refused escapes), the capture at
// screen size and in super-size tiles with a fake device, and the PNG written by the thread.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Runtime/Player/Screenshot.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

namespace
{
// The sides differ so that a mix-up of width and height shows in the size checks.
const int kWidth = 4, kHeight = 3;
// Written by the tile hook and read by FakeRead, which is how a pixel learns the tile it was
// rendered in.
int gTileRow = 0, gTileColumn = 0;
bool gReadFails = false;
std::vector<std::string> gSteps;

// Each pixel tells where it came from: red = column, green = row, blue = tile (row × 16 + column).
bool FakeRead(Image& image, int, int, int width, int height)
{
    if (gReadFails)
        return false;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
        {
            uint8_t* pixel = image.GetRowPtr(r) + c * 4;
            pixel[0] = uint8_t(c);
            pixel[1] = uint8_t(r);
            // Tile (1, 1) gives 17. With the largest factor, 16, the last tile (15, 15) gives 255,
            // so each tile still has its own value in one byte.
            pixel[2] = uint8_t(gTileRow * 16 + gTileColumn);
            pixel[3] = 255;
        }
    return true;
}

class ScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mkdir((m_Home / "Documents").c_str(), 0700);
        gReadFails = false;
        // Both indices return to 0 so that a tile rendered by an earlier test does not colour this
        // one's pixels.
        gTileRow = gTileColumn = 0;
        gSteps.clear();
        ScreenshotServices& services = GetScreenshotServices();
        services.getWindowRect = [](int& x, int& y, int& w, int& h) {
            x = 0;
            y = 0;
            w = kWidth;
            h = kHeight;
        };
        services.readPixels = &FakeRead;
        services.beginSuperSize = [](int s) { gSteps.push_back("begin " + std::to_string(s)); };
        services.renderSuperSizeTile = [](int row, int column, int) {
            gTileRow = row;
            gTileColumn = column;
            gSteps.push_back("tile " + std::to_string(row) + " " + std::to_string(column));
        };
        services.endSuperSize = [] { gSteps.push_back("end"); };
    }
    void TearDown() override
    {
        // The writer thread may still be busy when a test ends. It has to finish before the
        // services are reset and before m_Home is destroyed after this method.
        WaitForScreenshotThread();
        GetScreenshotServices() = ScreenshotServices();
    }
    // The saved file, decoded; empty image when missing.
    bool LoadSaved(const std::string& path, Image& image)
    {
        // A missing file leaves the stream unreadable and the vector empty, so the result is false
        // without calling the decoder.
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return !bytes.empty() && LoadPNGIntoImage(image, bytes.data(), bytes.size());
    }
    TemporaryHome m_Home;
};
} // namespace

TEST_F(ScreenshotTest, RequestClampsTheFactorAndJoinsTheNameBelowDocuments)
{
    struct Case
    {
        // Factors are held to the range 0 to 16: -3 becomes 0 and 40 becomes 16, while the values
        // at both ends pass unchanged.
        int given, stored;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {16, 16}, {40, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        RequestScreenshot("shots/a.png", c.given);
        EXPECT_TRUE(IsScreenshotPending());
        EXPECT_EQ(c.stored, GetScreenshotSuperSize());
    }
    EXPECT_EQ(m_Home / "Documents/shots/a.png", GetPendingScreenshotPath());
    RequestScreenshot("/b.png", 0);
    EXPECT_EQ(m_Home / "Documents/b.png", GetPendingScreenshotPath()); // exactly one slash at the join
}

TEST_F(ScreenshotTest, NamesThatWouldLeaveDocumentsAreRefused)
{
    // The second name goes one folder down and two up, so counting only its start would miss it.
    // ".." and "a/.." carry no file name after the climb, and the last one shows that backslashes
    // separate folders too.
    const char* refused[] = {"../x.png", "a/../../x.png", "..", "a/..", "shots\\..\\..\\x.png"};
    for (const char* name : refused)
    {
        SCOPED_TRACE(name);
        // Requested anew in each round and before the capture starts, so the log holds the refusal
        // alone and the path check has a known earlier request to compare with.
        RequestScreenshot("kept.png", 0);
        LogCapture capture;
        RequestScreenshot(name, 0);
        EXPECT_TRUE(capture.ExactlyOneError("would leave the Documents folder"));
        EXPECT_EQ(m_Home / "Documents/kept.png", GetPendingScreenshotPath()); // the earlier request stands
    }
    RequestScreenshot("a..b.png", 0); // dots inside a name are fine
    EXPECT_EQ(m_Home / "Documents/a..b.png", GetPendingScreenshotPath());
}

TEST_F(ScreenshotTest, ScreenSizeCaptureIsWrittenAsAThreeChannelPNGAtTheLastRequestedPath)
{
    // The second request replaces both the path and the factor of the first; one capture then
    // writes a single file.
    RequestScreenshot("first.png", 1);
    RequestScreenshot("second.png", 0);
    LogCapture capture;
    CaptureScreenshotNow();
    // The request is used up by the capture call itself, before the thread is waited for.
    EXPECT_FALSE(IsScreenshotPending());
    WaitForScreenshotThread();
    EXPECT_TRUE(capture.NothingLogged());
    // Factor 0 takes the plain path: none of the super-size hooks ran.
    EXPECT_TRUE(gSteps.empty());
    Image saved;
    ASSERT_TRUE(LoadSaved(m_Home / "Documents/second.png", saved));
    EXPECT_FALSE(std::ifstream(m_Home / "Documents/first.png").good());
    EXPECT_EQ(kWidth, saved.GetWidth());
    EXPECT_EQ(kHeight, saved.GetHeight());

    // Nothing pending: the present step does nothing.
    CaptureScreenshotNow();
    EXPECT_TRUE(capture.NothingLogged());
}

TEST_F(ScreenshotTest, SuperSizeInterleavesTheTilesIntoAnImageSTimesLarger)
{
    RequestScreenshot("big.png", 2);
    CaptureScreenshotNow();
    WaitForScreenshotThread();
    // Rows form the outer loop and columns the inner one, and all S × S tiles lie between one
    // begin and one end.
    EXPECT_EQ((std::vector<std::string>{"begin 2", "tile 0 0", "tile 0 1", "tile 1 0", "tile 1 1", "end"}), gSteps);
    Image saved;
    ASSERT_TRUE(LoadSaved(m_Home / "Documents/big.png", saved));
    ASSERT_EQ(2 * kWidth, saved.GetWidth());
    ASSERT_EQ(2 * kHeight, saved.GetHeight());
    // The checks below step four bytes per pixel, so the decoded image is first brought to RGBA
    // whatever layout the PNG had.
    Image rgba(saved.GetWidth(), saved.GetHeight(), kTexFormatRGBA32);
    rgba.ReformatImageFrom(saved, saved.GetWidth(), saved.GetHeight(), kTexFormatRGBA32);
    for (int y = 0; y < rgba.GetHeight(); ++y)
        for (int x = 0; x < rgba.GetWidth(); ++x)
        {
            // For x = 5, y = 2 the expected pixel is column 2, row 1 of tile (0, 1): red 5 / 2 =
            // 2, green 2 / 2 = 1, blue 0 × 16 + 1 = 1. Neighbouring pixels thus come from
            // different tiles, and tiles laid side by side would fail here.
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const uint8_t* pixel = rgba.GetRowPtr(y) + x * 4;
            EXPECT_EQ(x / 2, pixel[0]);                        // tile column c
            EXPECT_EQ(y / 2, pixel[1]);                        // tile row r
            EXPECT_EQ((y % 2) * 16 + (x % 2), pixel[2]);       // from tile (i, j) = (y mod S, x mod S)
        }
}

TEST_F(ScreenshotTest, FailuresAreLoggedAndTheNextCaptureStillWorks)
{
    // The first failure happens while reading the pixels, so its error is there as soon as the
    // capture call returns, with no wait for the thread. The request is used up all the same and
    // is not tried again.
    gReadFails = true;
    RequestScreenshot("never.png", 0);
    {
        LogCapture capture;
        CaptureScreenshotNow();
        EXPECT_TRUE(capture.ExactlyOneError("Failed to capture screen shot"));
    }
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_FALSE(std::ifstream(m_Home / "Documents/never.png").good());

    gReadFails = false;
    // This time the read succeeds and the write fails, because the subfolder does not exist. The
    // wait has to stay inside the scope of the log capture, or the error could arrive after it has
    // ended.
    RequestScreenshot("missing-folder/x.png", 0);
    {
        LogCapture capture;
        CaptureScreenshotNow();
        WaitForScreenshotThread();
        EXPECT_EQ(1u, capture.CountMatching(kLogTypeError, "Failed to store screen shot"));
    }
    // Neither failure may leave state behind that blocks a later request.
    RequestScreenshot("ok.png", 0);
    CaptureScreenshotNow();
    WaitForScreenshotThread();
    Image saved;
    EXPECT_TRUE(LoadSaved(m_Home / "Documents/ok.png", saved));
}

TEST_F(ScreenshotTest, AFreshHomeGetsItsDocumentsFolderOnTheFirstCapture)
{
    // SetUp has already made this folder; it is still empty, so rmdir can remove it and leave a
    // home without Documents.
    rmdir((m_Home / "Documents").c_str());
    RequestScreenshot("first-run.png", 0);
    LogCapture capture;
    CaptureScreenshotNow();
    WaitForScreenshotThread();
    // Creating the folder is a normal part of the capture, so it must pass without any log entry.
    EXPECT_TRUE(capture.NothingLogged());
    Image saved;
    EXPECT_TRUE(LoadSaved(m_Home / "Documents/first-run.png", saved));
}
