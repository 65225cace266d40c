#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Platform/EAGL/MirelRenderingSurface.h"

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
