/*
 * Times frames: each end adds the seconds since the latest begin to a running total.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/Utilities/TimeSinceStartup.h"

void GfxDeviceStats::BeginFrameStats()
{
    m_InsideFrame = true;
    m_FrameStartTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndFrameStats()
{
    m_InsideFrame = false;
    m_FrameTime += static_cast<float>(GetTimeSinceStartup() - m_FrameStartTime);
}
