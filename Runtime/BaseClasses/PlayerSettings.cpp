/*
 * Holds the player configuration's defaults, repairs loaded values and applies two of them, the
 * colour space and the default cursor. The graphics side is reached only through two function
 * pointers installed from outside, so this code needs no graphics header. Both start null, and the
 * steps that depend on them then fall back to gamma or do nothing. For that reason the pointers
 * have to be installed before the settings awake and before the graphics class initialisation
 * runs.
 */
#include "Runtime/BaseClasses/PlayerSettings.h"
#include "Runtime/Utilities/HookDeclarations.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TransferNameConversionHook.h"
#include "Runtime/Utilities/GlobalServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
GraphicsHasSRGBSupportFunction* s_SRGBQuery = nullptr;
SetDefaultCursorFunction* s_SetDefaultCursor = nullptr;
const int kTexture2DClassID = 28;
} // namespace

DECLARE_ENGINE_HOOK(SetGraphicsSRGBSupportQuery);
void SetGraphicsSRGBSupportQuery(GraphicsHasSRGBSupportFunction* query)
{
    s_SRGBQuery = query;
}

GraphicsHasSRGBSupportFunction* GetGraphicsSRGBSupportQuery()
{
    return s_SRGBQuery;
}

bool GraphicsHasSRGBSupport()
{
    // The null test comes first, so an uninstalled query is never called.
    return s_SRGBQuery && s_SRGBQuery();
}

DECLARE_ENGINE_HOOK(SetDefaultCursorHook);
void SetDefaultCursorHook(SetDefaultCursorFunction* hook)
{
    s_SetDefaultCursor = hook;
}

SetDefaultCursorFunction* GetDefaultCursorHook()
{
    return s_SetDefaultCursor;
}

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      AndroidProfiler(false),
      defaultScreenOrientation(0),
      targetDevice(2),
      targetGlesGraphics(1),
      targetResolution(0),
      accelerometerFrequency(60),
      defaultScreenWidth(1024),
      defaultScreenHeight(768),
      defaultScreenWidthWeb(960),
      defaultScreenHeightWeb(600),
      m_RenderingPath(1),
      m_ActiveColorSpace(0),
      m_MTRendering(true),
      m_UseDX11(false),
      iosShowActivityIndicatorOnLoading(-1),
      androidShowActivityIndicatorOnLoading(-1),
      displayResolutionDialog(1),
      allowedAutorotateToPortrait(true),
      allowedAutorotateToPortraitUpsideDown(true),
      allowedAutorotateToLandscapeRight(true),
      allowedAutorotateToLandscapeLeft(true),
      useOSAutorotation(true),
      use32BitDisplayBuffer(true),
      use24BitDepthBuffer(false),
      defaultIsFullScreen(false),
      runInBackground(false),
      captureSingleScreen(false),
      overrideIPodMusic(false),
      enableHWStatistics(true),
      usePlayerLog(true),
      stripPhysics(false),
      resizableWindow(false),
      xboxSkinOnGPU(true),
      xboxEnableAvatar(false),
      xboxEnableKinect(false),
      xboxEnableKinectAutoTracking(false),
      xboxEnableFitness(false),
      macFullscreenMode(2),
      xboxSpeechDB(0),
      xboxEnableHeadOrientation(false),
      wiiHio2Usage(-1),
      wiiLoadingScreenRectPlacement(0),
      wiiLoadingScreenBackground(1.0f, 1.0f, 1.0f, 1.0f),
      wiiLoadingScreenPeriod(1000),
      iPhoneBundleIdentifier("com.Company.ProductName")
{
}

void PlayerSettings::PostInitializeClass()
{
    // The last argument is the member's present name as used in Transfer, so it has to follow when
    // the member is renamed.
    AddTransferNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    AddTransferNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PlayerSettings::InitializeGraphicsClass()
{
    PlayerSettings* settings = GetPlayerSettingsPtrIfExists();
    if (!settings || !s_SetDefaultCursor)
        return;
    // Texture2D is only a declared type here, so PPtr's typed Get cannot be used; the plain object
    // is resolved and its class ID tested instead. An unset cursor has instance ID 0 and resolves
    // to null.
    Object* cursor = ResolveInstanceID(settings->defaultCursor.GetInstanceID());
    if (cursor && cursor->IsDerivedFrom(kTexture2DClassID))
        s_SetDefaultCursor(cursor, settings->cursorHotspot);
}

// Transfer calls this straight after the field on each pass, reading or not. Repeating it is
// harmless because neither result is mapped again: 1 becomes 6 and stays 6, 2 becomes 0 and stays
// 0.
void PlayerSettings::MapTargetResolution()
{
    if (targetResolution == 2)
        targetResolution = 0;
    else if (targetResolution == 1)
        targetResolution = 6;
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Only an undecided colour space is set, so awaking again does not replace one already chosen.
    if (GetActiveColorSpace() == kColorSpaceUndecided)
        SetActiveColorSpace(GetDesiredColorSpace());
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Clamps into 0..2 and 0..1: a stored rendering path of 7 becomes 2, and -1 becomes 0.
    m_RenderingPath = std::min(std::max(m_RenderingPath, 0), 2);
    m_ActiveColorSpace = std::min(std::max(m_ActiveColorSpace, 0), 1);
}

// Takes one concrete orientation. The auto value 4 of defaultScreenOrientation is not one, so it
// is logged and answered with false.
bool PlayerSettings::IsOrientationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default:
        ErrorString("orientation out of range");
        return false;
    }
}

// The stored field is left alone: a setting of 1 on a device without sRGB yields 0 here but
// remains 1 in the settings.
int PlayerSettings::GetDesiredColorSpace() const
{
    return GraphicsHasSRGBSupport() ? m_ActiveColorSpace : 0;
}

PlayerSettings& GetPlayerSettings()
{
    return static_cast<PlayerSettings&>(GetGameManager(kPlayerSettings));
}

PlayerSettings* GetPlayerSettingsPtrIfExists()
{
    // A null passes through the cast unchanged, so callers must test the result as
    // InitializeGraphicsClass does.
    return static_cast<PlayerSettings*>(GetPlayerSettingsIfExists());
}
