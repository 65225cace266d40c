#include "Runtime/Utilities/FrameTimeSetting.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

bool ParseFrameTimeSeconds(const char* text, double& seconds)
{
    if (!text || !*text)
        return false;
    const char* end = text + std::strlen(text);
    double value = 0.0;
    // from_chars reads the C notation regardless of the locale that the managed runtime may set.
    const std::from_chars_result result = std::from_chars(text, end, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value) || !(value > 0.0))
        return false;
    seconds = value;
    return true;
}

bool ReadFrameTimeSetting(double& seconds, std::string& error)
{
    seconds = 0.0;
    const char* text = std::getenv(kFrameTimeVariable);
    if (!text || !*text)
        return true;
    if (ParseFrameTimeSeconds(text, seconds))
        return true;
    seconds = 0.0;
    error = std::string(kFrameTimeVariable) + " must be a number of seconds above 0, not '" + text + "'";
    return false;
}

namespace
{
// Written once at start on the main thread, before the audio kit's threads exist.
std::atomic<double> g_FixedFrameTime{0.0};
} // namespace

void SetFixedFrameTime(double seconds)
{
    g_FixedFrameTime.store(seconds > 0.0 ? seconds : 0.0, std::memory_order_relaxed);
}

double GetFixedFrameTime()
{
    return g_FixedFrameTime.load(std::memory_order_relaxed);
}
