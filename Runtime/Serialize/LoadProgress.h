// Progress of a load: every object handled adds one unit; the fraction done, scaled to a maximum,
// is written to a float the caller watches (an async operation's progress).
#pragma once

#include <atomic>

struct LoadProgress
{
    // Read by other threads while the load runs.
    std::atomic<float>* target = nullptr;
    float maximum = 1.0f;
    float total = 0.0f;
    float done = 0.0f;

    LoadProgress() {}
    LoadProgress(std::atomic<float>* targetValue, float maximumValue, float totalUnits)
        : target(targetValue), maximum(maximumValue), total(totalUnits)
    {
    }
    void AddProgress(float units);
};
