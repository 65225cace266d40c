/*
 * Turns a frame rate into a count of 60 Hz refreshes per frame by truncation: 45 gives 1.33, so 1.
 */
#include "Classes/DisplayLinkFrameInterval.h"

int ClampTargetFps(int targetFrameRate)
{
    if (targetFrameRate <= 0)
        return 30;
    return targetFrameRate > 60 ? 60 : targetFrameRate;
}

int FrameIntervalAtStartup(int targetFrameRate)
{
    const int interval = static_cast<int>(60.0 / ClampTargetFps(targetFrameRate));
    return interval < 1 ? 1 : interval;
}

int FrameIntervalForFrameRate(int framesPerSecond)
{
    const int rate = framesPerSecond < 1 ? 60 : framesPerSecond;
    const int interval = static_cast<int>(60.0 / rate);
    // A rate of 120 truncates to 0 and is raised here.
    return interval < 1 ? 1 : interval;
}
