// The present path of the shell on a real headless device: the frame cleared to the shell's colour
// is read back at its render size and written as a PNG that decodes to the same size and colour.
#include "Classes/PresentedFrame.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecodeTarget.h"
#include "Runtime/Textures/PNGImage.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Tests/TestSupport/RequiredDisplay.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

namespace
{
class PresentedFrameTest : public ::testing::TestWithParam<std::pair<int, int>>
{
protected:
    void SetUp() override
    {
        if (!EaglContext::IsDisplayAvailable())
            MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
        char folder[] = "/tmp/mirel-shots-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        m_Folder = folder;
    }

    void TearDown() override
    {
        if (IsGfxDeviceValid())
            CleanupGfxDevice();
        if (!m_Folder.empty())
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    // Builds the main surface at the system size with an optional lower render size and clears
    // the frame to the shell's colour.
    void StartDevice(int systemW, int systemH, int renderW, int renderH)
    {
        InitializeGraphicsCaps();
        MainSurfaceSettings settings;
        settings.systemWidth = systemW;
        settings.systemHeight = systemH;
        settings.renderWidth = renderW;
        settings.renderHeight = renderH;
        SetMainSurfaceSettings(settings);
        ASSERT_TRUE(InitializeGfxDevice());
        BindFrameFramebuffer(*GetMainRenderingSurface());
        GetGfxDevice().Clear(7, kFrameClearColor, 1.0f, 0);
    }

    std::string m_Folder;
};

uint8_t ToByte(float value)
{
    return uint8_t(std::lround(value * 255.0f));
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
} // namespace

TEST_P(PresentedFrameTest, AFrameIsReadBackAndWrittenAsAPNGOfTheRenderSize)
{
    const int renderW = GetParam().first, renderH = GetParam().second;
    StartDevice(96, 64, renderW, renderH);
    const int expectedW = renderW > 0 ? renderW : 96;
    const int expectedH = renderH > 0 ? renderH : 64;

    Image frame;
    ASSERT_TRUE(ReadPresentedFrame(frame));
    ASSERT_EQ(expectedW, frame.GetWidth());
    ASSERT_EQ(expectedH, frame.GetHeight());

    std::string path;
    ASSERT_TRUE(WriteFramePNG(frame, m_Folder + "/shots", 12, path));
    EXPECT_EQ(m_Folder + "/shots/frame0012.png", path);

    const std::vector<uint8_t> png = ReadFile(path);
    ASSERT_FALSE(png.empty());
    Image decoded;
    ASSERT_TRUE(LoadPNGIntoImage(decoded, png.data(), png.size()));
    ASSERT_EQ(expectedW, decoded.GetWidth());
    ASSERT_EQ(expectedH, decoded.GetHeight());
    // ARGB32 after decoding: the clear colour in every corner, channels in their places.
    const int corners[4][2] = {{0, 0}, {expectedW - 1, 0}, {0, expectedH - 1}, {expectedW - 1, expectedH - 1}};
    for (const auto& corner : corners)
    {
        SCOPED_TRACE(testing::Message() << corner[0] << "," << corner[1]);
        const uint8_t* pixel = decoded.GetImageData() + corner[1] * decoded.GetRowBytes() + corner[0] * 4;
        EXPECT_EQ(255, pixel[0]);
        EXPECT_NEAR(ToByte(kFrameClearColor[0]), pixel[1], 1);
        EXPECT_NEAR(ToByte(kFrameClearColor[1]), pixel[2], 1);
        EXPECT_NEAR(ToByte(kFrameClearColor[2]), pixel[3], 1);
    }
}

// The system size itself, and a lower render size (the frame is the render target's).
INSTANTIATE_TEST_SUITE_P(RenderSizes, PresentedFrameTest,
                         ::testing::Values(std::make_pair(0, 0), std::make_pair(48, 32)));

TEST(PresentedFrame, NothingIsReadBackWithoutADevice)
{
    Image frame;
    EXPECT_FALSE(ReadPresentedFrame(frame));
}

TEST(PresentedFrame, AFolderThatCannotBeMadeIsOneErrorAndNoFile)
{
    Image frame(4, 4, kTexFormatRGBA32);
    LogCapture log;
    std::string path = "stale";
    EXPECT_FALSE(WriteFramePNG(frame, "/proc/mirel-no-such/shots", 1, path));
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(log.ExactlyOneError("WriteFramePNG: cannot create the folder '/proc/mirel-no-such/shots'"));
}
