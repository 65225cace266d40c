/*
 * Ties one screen to one rendering surface: it measures the view in pixels, rebuilds the surface's
 * buffers at that size and puts finished frames on show. The main screen borrows its surface from
 * the caller, while a further screen makes and owns one. A resolution request is only noted when
 * it comes in, and Present carries it out once the current frame has been shown. Without a context
 * on the surface, Present does nothing.
 */
#include "Classes/DisplayConnection.h"

#include "Classes/LowerResBlitTexture.h"
#include "Classes/ShellSettings.h"
#include "Platform/EAGL/EaglContext.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Platform/EAGL/WindowPresent.h"

#include <cmath>

DisplayConnection::DisplayConnection(const ShellScreen& screen, MirelRenderingSurface* mainSurface)
    : m_Screen(screen), m_IsMain(mainSurface != nullptr), m_Surface(mainSurface)
{
    // m_OwnSurface is set only on this path, so the destructor can tell an owned surface from a
    // borrowed one.
    if (!m_Surface)
        m_Surface = m_OwnSurface = new MirelRenderingSurface();
    m_ScreenSize[0] = float(screen.modeWidth);
    m_ScreenSize[1] = float(screen.modeHeight);
}

DisplayConnection::~DisplayConnection()
{
    // The main surface belongs to the graphics device's set-up, which releases it with the device.
    if (m_OwnSurface)
    {
        DestroySurface(*m_OwnSurface);
        delete m_OwnSurface;
    }
}

void DisplayConnection::SetViewSizeFunction(std::function<void(int&, int&)> pointSize)
{
    m_ViewPointSize = std::move(pointSize);
}

void DisplayConnection::SetShowFrameFunction(std::function<void()> showFrame)
{
    m_ShowFrame = std::move(showFrame);
}

// Takes the size in points from the callback if one is set, otherwise from the screen mode, then
// scales to pixels. Both steps round, so a mode width of 1125 at scale 2 gives 563 points and 1126
// pixels. A scale of zero or less counts as 1, which also avoids dividing by zero.
void DisplayConnection::MeasureView(int& systemW, int& systemH) const
{
    const float scale = m_Screen.scale > 0.0f ? m_Screen.scale : 1.0f;
    int pointsW = 0, pointsH = 0;
    if (m_ViewPointSize)
        m_ViewPointSize(pointsW, pointsH);
    else
    {
        pointsW = int(std::lround(float(m_Screen.modeWidth) / scale));
        pointsH = int(std::lround(float(m_Screen.modeHeight) / scale));
    }
    systemW = int(std::lround(float(pointsW) * scale));
    systemH = int(std::lround(float(pointsH) * scale));
}

DisplayConnection& DisplayConnection::CreateView(bool, bool)
{
    // A repeated call measures nothing and leaves m_ScreenSize as it was.
    if (m_HasView)
        return *this;
    m_HasView = true;
    int systemW = 0, systemH = 0;
    MeasureView(systemW, systemH);
    m_ScreenSize[0] = float(systemW);
    m_ScreenSize[1] = float(systemH);
    return *this;
}

void DisplayConnection::RecreateSurface(bool use32bitColor, bool use24bitDepth, int msaaSamples, int renderW,
                                        int renderH)
{
    int systemW = 0, systemH = 0;
    MeasureView(systemW, systemH);
    // A view without area leaves the present buffers untouched.
    if (systemW <= 0 || systemH <= 0)
        return;
    if (m_Surface->context == nullptr)
    {
        // The main surface gets its context with the graphics device; a further one shares it.
        if (m_IsMain || !CreateSecondarySurface(*m_Surface, systemW, systemH, use32bitColor, use24bitDepth))
            return;
    }
    ::RecreateSurface(*m_Surface, use32bitColor, use24bitDepth, msaaSamples, systemW, systemH, renderW, renderH);
}

void DisplayConnection::Present()
{
    MirelRenderingSurface& surface = *m_Surface;
    if (surface.context == nullptr)
        return;
    {
        EaglContextScope scope(surface.context);
        // The capture comes before the copy below and reads the frame's own framebuffer.
        if (surface.allowScreenshot && HasPendingScreenshot())
        {
            BindFrameFramebuffer(surface);
            CapturePendingScreenshot();
        }
        if (surface.targetColorRT != 0)
        {
            // The frame was rendered at a lower size: copy it over the whole system buffer, which
            // is what the window shows.
            if (&surface == GetMainRenderingSurface())
            {
                BindSystemFramebuffer(surface);
                BlitLowerResTarget(surface.targetColorRT, int(surface.targetW), int(surface.targetH),
                                   int(surface.systemW), int(surface.systemH));
                BindFrameFramebuffer(surface);
            }
            else
            {
                // A further screen has its own context: the engine device draws only in the main one.
                CopyFrameToSystemBuffer(surface);
            }
        }
        if (m_ShowFrame)
            m_ShowFrame();
        else
            PresentSurface(surface);
        // Only after the frame is shown, since discarded contents can't be relied on any more.
        DiscardPresentedAttachments(surface);
    }
    // Waits until here because a rebuild replaces the buffers that held the frame.
    if (m_NeedRecreateSurface)
    {
        RecreateSurface(surface.use32bitColor, surface.use24bitDepth, surface.msaaSamples,
                        int(m_RequestedRenderingSize[0]), int(m_RequestedRenderingSize[1]));
        m_NeedRecreateSurface = false;
        // The size the surface really got replaces the one asked for.
        m_RequestedRenderingSize[0] = float(surface.targetW);
        m_RequestedRenderingSize[1] = float(surface.targetH);
    }
}

void DisplayConnection::RequestRenderingResolution(float width, float height)
{
    // The last request before a Present wins: 1280x720 followed by 640x360 causes one rebuild, at
    // 640x360.
    m_RequestedRenderingSize[0] = width;
    m_RequestedRenderingSize[1] = height;
    m_NeedRecreateSurface = true;
}
