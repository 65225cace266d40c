// GUI windows, a scroll view, a slider and a toolbar in `mirel`, headless. The GUIWindows scene's
// probe draws them in a band 300 high at the bottom of the screen in the built-in skin, behind a
// modal window. An input script clicks the modal window's OK (the only thing a click reaches while
// it is up), drags the first window by a touch, turns the wheel twice over the scroll view, drags
// the slider past its right end and clicks the toolbar's third button. The probe's per-frame log
// must show each change at its frame and nothing else moving; the last shot shows the window at
// its new place and matches a golden per profile.
#include "Tests/Game/GoldenShot.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
const int kBand = 300;

struct ProbeFrame
{
    int repaint;
    double ax, ay, aw, ah, scrollX, scrollY, slider;
    int toolbar, modal;
};

std::vector<ProbeFrame> ProbeFrames(const std::string& output)
{
    std::vector<ProbeFrame> frames;
    std::istringstream stream(output);
    std::string line;
    const std::string tag = "GUIWindowsFrame ";
    while (std::getline(stream, line))
        if (line.compare(0, tag.size(), tag) == 0)
        {
            std::istringstream words(line.substr(tag.size()));
            ProbeFrame f{};
            if (words >> f.repaint >> f.ax >> f.ay >> f.aw >> f.ah >> f.scrollX >> f.scrollY >> f.slider >> f.toolbar >> f.modal)
                frames.push_back(f);
        }
    return frames;
}

const uint8_t* PixelAt(const Image& image, int x, int guiY)
{
    const int row = image.GetHeight() - 1 - guiY;
    return image.GetImageData() + (size_t(row) * size_t(image.GetWidth()) + size_t(x)) * 4;
}

int ChannelDistance(const uint8_t* a, const uint8_t* b)
{
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(a[c]) - int(b[c])));
    return most;
}
} // namespace

TEST(GUIWindowsScene, DragsScrollsSlidesAndSelectsFrameByFrameAfterTheModalWindowCloses)
{
    char folder[] = "/tmp/mirel-windows-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    const std::string script = std::string(folder) + "/windows.input";
    {
        // Rows from the bottom: band row r is at kBand - r.
        std::ofstream file(script);
        // The modal window's OK button: band (200, 170). A click beside it first reaches nothing.
        file << "2 pointer down 0 20 " << kBand - 280 << "\n"
             << "3 pointer up 0 20 " << kBand - 280 << "\n"
             << "4 pointer down 0 200 " << kBand - 170 << "\n"
             << "5 pointer up 0 200 " << kBand - 170 << "\n"
             // The first window by a touch on its title: band (50, 20) to (90, 50).
             << "7 touch 1 began 50 " << kBand - 20 << "\n"
             << "8 touch 1 moved 70 " << kBand - 35 << "\n"
             << "9 touch 1 moved 90 " << kBand - 50 << "\n"
             << "10 touch 1 ended 90 " << kBand - 50 << "\n"
             // Two wheel turns towards the user over the scroll view.
             << "12 pointer move 450 " << kBand - 60 << "\n"
             << "13 wheel -1\n"
             << "15 wheel -1\n"
             // The slider's track centre, then past its right end.
             << "17 pointer down 0 455 " << kBand - 160 << "\n"
             << "18 pointer move 600 " << kBand - 160 << "\n"
             << "19 pointer up 0 600 " << kBand - 160 << "\n"
             // The toolbar's third button.
             << "21 pointer down 0 260 " << kBand - 265 << "\n"
             << "22 pointer up 0 260 " << kBand - 265 << "\n";
    }
    Image picture, shot;
    std::string output;
    const bool ran = RunAndTakeLastShot("GUIWindows", 26, 128, 96, picture, output, &shot,
                                        "MIREL_FRAME_TIME=0.02 MIREL_INPUT='" + script + "'");
    std::remove(script.c_str());
    rmdir(folder);
    ASSERT_TRUE(ran) << output;

    const std::vector<ProbeFrame> frames = ProbeFrames(output);
    ASSERT_GE(frames.size(), 24u) << output;
    for (const ProbeFrame& f : frames)
        std::printf("repaint %d: window %g %g, scroll %g %g, slider %g, toolbar %d, modal %d\n", f.repaint, f.ax, f.ay,
                    f.scrollX, f.scrollY, f.slider, f.toolbar, f.modal);
    // What each repaint must show: repaint n follows the input of frame n.
    for (const ProbeFrame& f : frames)
    {
        SCOPED_TRACE("repaint " + std::to_string(f.repaint));
        const int n = f.repaint;
        EXPECT_EQ(n >= 5 ? 0 : 1, f.modal) << "the modal window goes with the click on its OK only";
        EXPECT_EQ(180, f.aw);
        EXPECT_EQ(100, f.ah);
        // Dragged by the touch's (20, 15), then (40, 30) in all.
        const double x = n < 8 ? 10 : n == 8 ? 30 : 50, y = n < 8 ? 10 : n == 8 ? 25 : 40;
        EXPECT_NEAR(x, f.ax, 0.01);
        EXPECT_NEAR(y, f.ay, 0.01);
        EXPECT_EQ(0, f.scrollX);
        EXPECT_EQ(n < 13 ? 0 : n < 15 ? 20 : 40, f.scrollY) << "20 per turn";
        if (n < 17)
            EXPECT_EQ(0, f.slider);
        else if (n == 17)
            EXPECT_NEAR(50, f.slider, 10) << "the thumb's centre jumped to the track's centre";
        else
            EXPECT_EQ(100, f.slider) << "dragged past the end";
        EXPECT_EQ(n < 22 ? 0 : 2, f.toolbar);
    }

    // The window is drawn at its new place: its frame covers band (60, 50), while band (15, 15),
    // inside the old rect only, shows the clear colour.
    const int top = shot.GetHeight() - kBand;
    const uint8_t* clear = PixelAt(shot, shot.GetWidth() - 3, 3);
    EXPECT_LE(ChannelDistance(PixelAt(shot, 15, top + 15), clear), 2) << "nothing left at the old place";
    EXPECT_GT(ChannelDistance(PixelAt(shot, 60, top + 50), clear), 20) << "the window at its new place";

    const int cropWidth = 560;
    Image band;
    band.ReformatImage(cropWidth, kBand, kTexFormatRGBA32);
    for (int y = 0; y < kBand; ++y)
        std::memcpy(band.GetImageData() + size_t(kBand - 1 - y) * cropWidth * 4, PixelAt(shot, 0, top + y), cropWidth * 4);
    // The windows stand in fixed pixels from the screen's corner whatever the profile's screen
    // size: one golden serves every profile.
    ExpectNearGolden(band, "GUIWindows/GUIWindowsScene.png", 0.01);
}
