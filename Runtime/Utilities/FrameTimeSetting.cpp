#include "Runtime/Utilities/FrameTimeSetting.h"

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

double FixedFrameTimeFromEnvironment()
{
    double seconds = 0.0;
    return ParseFrameTimeSeconds(std::getenv(kFrameTimeVariable), seconds) ? seconds : 0.0;
}
