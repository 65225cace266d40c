/*
 * Answers the shell's questions about settings and engine state, and passes its orientation and
 * resolution requests on. Nearly every function looks up its manager or settings object anew,
 * tests it for null and falls back to a fixed value, so calls made before the engine's managers
 * exist are harmless. The state kept here is the engine-running flag and the screen scale, both
 * written by the shell through their setters. The flag decides whether GetMsaaSampleCount consults
 * the quality settings, so SetEngineRunning(true) must precede any call that should see them.
 */
#include "Classes/ShellSettings.h"

#include "Classes/DisplayLinkFrameInterval.h"
#include "Classes/ScreenManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/BaseClasses/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/RenderingBindingServices.h"
#include "Platform/EAGL/MirelRenderingSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
bool g_EngineRunning = false;
float g_ScreenScale = 1.0f;

// Null until player settings exist, so each caller tests the result and supplies its own default.
// The cast is unchecked and relies on the getter returning a PlayerSettings object.
const PlayerSettings* Settings()
{
    return static_cast<const PlayerSettings*>(GetPlayerSettingsIfExists());
}
} // namespace

// The render manager's window rectangle; the main surface's size before one exists.
void GetMainWindowRect(int& x, int& y, int& width, int& height)
{
    if (const RenderManager* manager = GetRenderManagerPtr())
    {
        // The rectangle holds floats; the casts drop the fraction, so a width of 639.9 is reported
        // as 639.
        const Rectf& rect = manager->GetWindowRect();
        x = int(rect.x);
        y = int(rect.y);
        width = int(rect.width);
        height = int(rect.height);
        return;
    }
    const MirelRenderingSurface* surface = GetMainRenderingSurface();
    x = y = 0;
    width = surface ? int(surface->targetW) : 0;
    height = surface ? int(surface->targetH) : 0;
}

bool ReadFramePixels(Image& image, int x, int y, int width, int height)
{
    // The device test comes first because GetGfxDevice is called only when a device is valid;
    // without one the result is false.
    return IsGfxDeviceValid() && GetGfxDevice().ReadbackImage(image, x, y, width, height, 0, 0);
}

bool IsGLESApiSelected(int api)
{
    const PlayerSettings* settings = Settings();
    // Missing settings count as graphics 1, so api 2 is then selected and api 1 is not. A setting
    // other than 0 or 1 selects neither.
    const int graphics = settings ? settings->targetGlesGraphics : 1;
    if (api == 2)
        return graphics == 1;
    if (api == 1)
        return graphics == 0;
    return false;
}

bool HasGLExtension(const char* name)
{
    return name && IsGLExtensionSupported(name);
}

int GetTargetResolutionSetting()
{
    const PlayerSettings* settings = Settings();
    return settings ? settings->targetResolution : 0;
}

bool UseColor32Bit()
{
    const PlayerSettings* settings = Settings();
    return settings ? settings->use32BitDisplayBuffer : true;
}

bool UseDepth24Bit()
{
    const PlayerSettings* settings = Settings();
    return settings ? settings->use24BitDepthBuffer : true;
}

bool UseAnimatedAutorotation()
{
    const PlayerSettings* settings = Settings();
    return settings ? settings->useOSAutorotation : true;
}

int GetAccelerometerFrequency()
{
    const PlayerSettings* settings = Settings();
    return settings ? settings->accelerometerFrequency : 60;
}

int GetTargetFps()
{
    return ClampTargetFps(GetTargetFrameRate());
}

int GetMsaaSampleCount(int defaultCount)
{
    // Both tests are needed: the flag may be set while no quality settings exist, and
    // GetQualitySettings is reached only once they do.
    if (!g_EngineRunning || GetQualitySettingsIfExists() == nullptr)
        return defaultCount;
    // Limits the level to 0..4: -1 becomes 0, 2 stays 2 and 8 becomes 4.
    return std::min(std::max(GetQualitySettings().GetCurrent().antiAliasing, 0), 4);
}

void SetEngineRunning(bool running)
{
    g_EngineRunning = running;
}

bool IsEngineRunning()
{
    return g_EngineRunning;
}

void SetScreenScale(float scale)
{
    g_ScreenScale = scale;
}

float GetScreenScale()
{
    return g_ScreenScale;
}

bool IsOrientationAllowed(int bit)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen && screen->IsOrientationAllowed(bit);
}

void SetScreenOrientation(int orientation)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetScreenOrientation(orientation);
}

int GetRequestedOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetRequestedOrientation() : kOrientationUnknown;
}

void RequestMainResolution(unsigned width, unsigned height)
{
    // Logged before the lookup, so the line appears even when there is no screen manager to take
    // the request.
    PrintfConsole("Requesting Resolution: %ux%u\n", width, height);
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(int(width), int(height), true, -1);
}

void GetRequestedRenderSize(int& width, int& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen ? screen->GetWidth() : 0;
    height = screen ? screen->GetHeight() : 0;
}

float GetScreenDpi()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetDPI() : 0.0f;
}

void InvalidateGfxStateKeepMatrices()
{
    if (IsGfxDeviceValid())
        InvalidateGfxStateKeepMatricesInternal();
}

bool HasPendingScreenshot()
{
    return IsScreenshotPending();
}

void CapturePendingScreenshot()
{
    CaptureScreenshotNow();
}

int RequestedOrientationFromDefault(int defaultScreenOrientation)
{
    static const int kOrientations[] = {kPortrait, kPortraitUpsideDown, kLandscapeLeft, kLandscapeRight, kAutoRotation};
    // Keeps the index within the five entries of the table: -1 and 5 both give
    // kOrientationUnknown.
    if (defaultScreenOrientation < 0 || defaultScreenOrientation > 4)
        return kOrientationUnknown;
    return kOrientations[defaultScreenOrientation];
}

void ApplyOrientationsFromPlayerSettings()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const PlayerSettings* settings = Settings();
    // With either one absent nothing is applied, so the allowed bits and the requested orientation
    // stay as they were.
    if (!screen || !settings)
    {
        ErrorString("ApplyOrientationsFromPlayerSettings: no screen manager or player settings");
        return;
    }
    // The position in this table is the orientation number given to the settings, so the order
    // must stay portrait, upside down, landscape left, landscape right. All four bits are written,
    // true or false, which also clears an orientation allowed earlier.
    static const int kBits[] = {kAllowPortrait, kAllowPortraitUpsideDown, kAllowLandscapeLeft, kAllowLandscapeRight};
    for (int orientation = 0; orientation < 4; ++orientation)
        screen->SetAllowedOrientation(kBits[orientation], settings->IsOrientationAllowed(orientation));
    // Comes after the loop, so the allowed bits already match the settings when the requested
    // orientation is set.
    screen->SetRequestedOrientation(RequestedOrientationFromDefault(settings->defaultScreenOrientation));
}
