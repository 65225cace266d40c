/*
 * Gathers what the settings, screen manager and quality level ask of the main surface into one
 * request, then compares that with the surface in use.
 */
#include "Classes/MainSurfaceCheck.h"

#include "Classes/ShellSettings.h"
#include "Platform/EAGL/MirelRenderingSurface.h"

MainSurfaceRequest CurrentMainSurfaceRequest(bool multisampleExtension, bool viewResized)
{
    MainSurfaceRequest request;
    request.use32bitColor = UseColor32Bit();
    request.use24bitDepth = UseDepth24Bit();
    GetRequestedRenderSize(request.renderWidth, request.renderHeight);
    request.msaaSamples = GetMsaaSampleCount(0);
    request.multisampleExtension = multisampleExtension;
    request.viewResized = viewResized;
    return request;
}

bool MainSurfaceNeedsRecreate(const MirelRenderingSurface& surface, const MainSurfaceRequest& request)
{
    // The size must be positive before the unsigned cast, as -1 would become 4294967295 and match
    // no surface. A request of 1280 against a target of 960 forces a rebuild.
    return surface.use32bitColor != request.use32bitColor || surface.use24bitDepth != request.use24bitDepth ||
           (request.renderWidth > 0 && surface.targetW != unsigned(request.renderWidth)) ||
           (request.renderHeight > 0 && surface.targetH != unsigned(request.renderHeight)) ||
           (request.multisampleExtension && surface.msaaSamples != request.msaaSamples) || request.viewResized;
}
