// Test helper: the main rendering surface of the given size and API on a headless EGL pbuffer,
// with the graphics device installed on it, from fresh capabilities. CleanupGfxDevice undoes it.
#pragma once

#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// False when no device could be made; api 2 is OpenGL ES 2.0, 1 OpenGL ES 1.1.
inline bool StartHeadlessGfxDevice(int width, int height, int api = 2)
{
    InitializeGraphicsCaps();
    MainSurfaceSettings settings;
    settings.api = api;
    settings.systemWidth = width;
    settings.systemHeight = height;
    SetMainSurfaceSettings(settings);
    return InitializeGfxDevice();
}
