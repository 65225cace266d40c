// The graphics device on the EGL layer's main rendering surface: builds the surface, wraps its
// buffers in the device's surface records and creates the OpenGL ES 2.0 or 1.1 device for the
// surface's API. InitializeGfxDevice and CleanupGfxDevice call these.
#pragma once

class GfxDevice;

// Null (logged) when the surface cannot be built or the device cannot be made.
GfxDevice* CreatePlatformGfxDevice();
// Destroys a device CreatePlatformGfxDevice made (null: none), then the main surface.
void DestroyPlatformGfxDevice(GfxDevice* device);
