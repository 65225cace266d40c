#pragma once
// Whether the main surface still matches what the settings and the screen manager ask for; the
// frame loop rebuilds it between frames when not.

struct MirelRenderingSurface;

struct MainSurfaceRequest
{
    bool use32bitColor = true;
    bool use24bitDepth = true;
    int renderWidth = 0;  // the screen manager's size; 0 or less: no request
    int renderHeight = 0;
    int msaaSamples = 0;
    bool multisampleExtension = false; // without it the sample count never forces a rebuild
    bool viewResized = false;
};

// The request from the player settings, the screen manager and the quality level.
MainSurfaceRequest CurrentMainSurfaceRequest(bool multisampleExtension, bool viewResized);
bool MainSurfaceNeedsRecreate(const MirelRenderingSurface& surface, const MainSurfaceRequest& request);
