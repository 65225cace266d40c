#pragma once
// The shell's display calls as the engine reaches them: the shell owns the screens and installs
// these at start-up; an entry left null answers as a screen without a connection (sizes 0, no
// buffers, requests ignored). Screens are named by the shell's screen handle.

#include <cstdint>

struct DisplayServices
{
    // The screen's system framebuffer size; its view and surface are made on first use.
    bool (*getSystemSize)(uintptr_t screen, int* width, int* height) = nullptr;
    // The colour and depth buffer handles of the screen's surface.
    bool (*getRenderingBuffers)(uintptr_t screen, void** color, void** depth) = nullptr;
    // Main screen: the engine's resolution request; another screen: its rendering resolution.
    void (*setRenderingResolution)(uintptr_t screen, int width, int height) = nullptr;
};
DisplayServices& GetDisplayServices();
