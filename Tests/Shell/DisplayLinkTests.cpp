#include "Classes/DisplayLinkFrameInterval.h"
#include "Platform/Shell/FrameTimer.h"

#include <gtest/gtest.h>

#include <vector>

TEST(DisplayLinkFrameInterval, StartupAndRunTimeRulesFromTheTargetRate)
{
    const struct
    {
        int rate;
        int atStartup;
        int atRunTime;
    } cases[] = {
        {-1, 2, 1}, {0, 2, 1}, {1, 60, 60}, {20, 3, 3}, {29, 2, 2}, {30, 2, 2},
        {31, 1, 1}, {45, 1, 1}, {60, 1, 1}, {61, 1, 1}, {120, 1, 1}, {-100, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(c.atStartup, FrameIntervalAtStartup(c.rate));
        EXPECT_EQ(c.atRunTime, FrameIntervalForFrameRate(c.rate));
    }
    EXPECT_EQ(30, ClampTargetFps(0));
    EXPECT_EQ(30, ClampTargetFps(-5));
    EXPECT_EQ(60, ClampTargetFps(61));
    EXPECT_EQ(45, ClampTargetFps(45));
}

namespace
{
// A clock that moves only when the timer sleeps or the test spends time on a frame.
double s_Now = 0.0;
std::vector<double> s_Sleeps;

double FakeClock()
{
    return s_Now;
}

void FakeSleep(double seconds)
{
    s_Sleeps.push_back(seconds);
    if (seconds > 0.0)
        s_Now += seconds;
}

class FrameTimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Now = 10.0;
        s_Sleeps.clear();
    }
};
}

TEST_F(FrameTimerTest, TicksEveryIntervalOfRefreshesAfterAnImmediateFirstTick)
{
    FrameTimer timer(60.0, &FakeClock, &FakeSleep);
    EXPECT_DOUBLE_EQ(10.0, timer.WaitForNextTick());
    EXPECT_TRUE(s_Sleeps.empty());
    s_Now += 0.004; // the frame's work
    EXPECT_NEAR(10.0 + 1.0 / 60.0, timer.WaitForNextTick(), 1e-12);
    EXPECT_NEAR(1.0 / 60.0 - 0.004, s_Sleeps.back(), 1e-12);

    timer.SetFrameInterval(2);
    EXPECT_NEAR(1.0 / 30.0, timer.GetTickPeriod(), 1e-12);
    EXPECT_NEAR(10.0 + 3.0 / 60.0, timer.WaitForNextTick(), 1e-12);

    timer.SetFrameInterval(0);
    EXPECT_EQ(1, timer.GetFrameInterval());
}

TEST_F(FrameTimerTest, ALateFrameDropsTheMissedTicksInsteadOfBursting)
{
    FrameTimer timer(60.0, &FakeClock, &FakeSleep);
    timer.WaitForNextTick();
    // A frame that took 2.5 refreshes: the next tick is the third refresh, then the grid goes on.
    s_Now += 2.5 / 60.0;
    EXPECT_NEAR(10.0 + 3.0 / 60.0, timer.WaitForNextTick(), 1e-9);
    EXPECT_NEAR(0.5 / 60.0, s_Sleeps.back(), 1e-9);
    EXPECT_NEAR(10.0 + 4.0 / 60.0, timer.WaitForNextTick(), 1e-9);
    // Coming back exactly on a refresh takes that refresh.
    s_Now = 10.0 + 6.0 / 60.0;
    EXPECT_NEAR(10.0 + 6.0 / 60.0, timer.WaitForNextTick(), 1e-9);
}

TEST(FrameTimer, TheRealClockPacesTicks)
{
    FrameTimer timer(1000.0); // 1 ms refreshes keep the test short
    timer.SetFrameInterval(2);
    const double first = timer.WaitForNextTick();
    double last = first;
    for (int i = 0; i < 5; ++i)
        last = timer.WaitForNextTick();
    // Five ticks of two refreshes at least; more only if the machine is so loaded that ticks drop.
    EXPECT_GE(last - first, 0.010 - 1e-9);
    EXPECT_GE(FrameTimer::MonotonicSeconds(), last) << "a tick never comes before its time";
}
