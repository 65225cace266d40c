// The shell's graphics steps of the PlayerLoop on a real headless device: the draw statistics and
// the frame time the present reads belong to that frame alone.
#include "Classes/EngineWiring.h"
#include "Platform/EAGL/EaglContext.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/TestSupport/HeadlessGfxDevice.h"
#include "Tests/TestSupport/ManualClock.h"
#include "Tests/TestSupport/RequiredDisplay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct PresentedStats
{
    int drawCalls;
    int triangles;
    float frameTime; // seconds
};

// What the frame draws and how long it takes (set by each test frame), and what the present saw.
int g_DrawsThisFrame = 0;
double g_SecondsThisFrame = 0.0;
ManualClock* g_Clock = nullptr;
void (*g_ShellPresent)() = nullptr;
std::vector<PresentedStats> g_Presented;

void DrawTriangles()
{
    GfxDevice& device = GetGfxDevice();
    for (int i = 0; i < g_DrawsThisFrame; ++i)
    {
        device.ImmediateBegin(0);
        device.ImmediateVertex(-1, -1, 0);
        device.ImmediateVertex(1, -1, 0);
        device.ImmediateVertex(0, 1, 0);
        device.ImmediateEnd();
    }
    g_Clock->Advance(g_SecondsThisFrame);
}

// The shell's present, with the statistics it hands on recorded first.
void RecordingPresent()
{
    const GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    g_Presented.push_back({stats.GetDraw().drawCalls, stats.GetDraw().triangles, stats.GetFrameTime()});
    g_ShellPresent();
}

class FrameStatsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!EaglContext::IsDisplayAvailable())
            MIREL_SKIP_OR_FAIL_WITHOUT_DISPLAY("no EGL display can be created on this machine");
        ASSERT_TRUE(StartHeadlessGfxDevice(32, 32));
        m_SavedSteps = GetPlayerLoopSteps();
        GetPlayerLoopSteps() = PlayerLoopSteps{};
        // The shipped wiring's device steps; TearDown puts the whole step table back.
        InstallEngineWiring(kEngineWiringGraphicsDevice);
        PlayerLoopSteps& steps = GetPlayerLoopSteps();
        steps.renderCameras = &DrawTriangles;
        g_ShellPresent = steps.gfxPresentFrame;
        steps.gfxPresentFrame = &RecordingPresent;
        g_Clock = &m_Clock;
        g_Presented.clear();
    }

    void TearDown() override
    {
        GetPlayerLoopSteps() = m_SavedSteps;
        g_Clock = nullptr;
        if (IsGfxDeviceValid())
            CleanupGfxDevice();
    }

    ManualClock m_Clock;
    PlayerLoopSteps m_SavedSteps{};
};
} // namespace

TEST_F(FrameStatsTest, EachPresentReadsTheCountsAndTimeOfItsOwnFrame)
{
    // The engine start opens the first frame's timer, as the shell's start does.
    GetGfxDevice().BeginFrameStats();
    const struct
    {
        int draws;
        double seconds;
    } frames[] = {{3, 0.010}, {2, 0.025}, {0, 0.005}};
    for (const auto& frame : frames)
    {
        g_DrawsThisFrame = frame.draws;
        g_SecondsThisFrame = frame.seconds;
        PlayerLoop();
    }
    ASSERT_EQ(g_Presented.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_Presented[i].drawCalls, frames[i].draws);
        EXPECT_EQ(g_Presented[i].triangles, frames[i].draws);
        EXPECT_NEAR(g_Presented[i].frameTime, frames[i].seconds, 1e-4);
    }
    // After the last present the next frame starts from zero, with no frame timer left open.
    EXPECT_EQ(GetGfxDevice().GetFrameStats().GetDraw().drawCalls, 0);
    EXPECT_FALSE(GetGfxDevice().GetFrameStats().IsInsideFrame());
    EXPECT_FALSE(GetGfxDevice().IsInsideFrame());
}
