// PlayerSettings: the build's player configuration (company, product and bundle identifier,
// default screen size and orientation, allowed auto-rotations, display buffers, graphics API,
// rendering path and colour space, cursor, run-in-background) plus flags that the data format
// keeps for other platforms. The engine and the shell read its fields directly.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PPtrClassNames.h"
#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"
#include "Runtime/Utilities/Vector2.h"

// The graphics device's sRGB capability; null (no device yet) answers false.
typedef bool GraphicsHasSRGBSupportFunction();
void SetGraphicsSRGBSupportQuery(GraphicsHasSRGBSupportFunction* query);
GraphicsHasSRGBSupportFunction* GetGraphicsSRGBSupportQuery();
bool GraphicsHasSRGBSupport();

// Makes a texture the default and current cursor; null (no cursor support yet) does nothing.
typedef void SetDefaultCursorFunction(Object* texture, const Vector2f& hotspot);
void SetDefaultCursorHook(SetDefaultCursorFunction* hook);
SetDefaultCursorFunction* GetDefaultCursorHook();

class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Which aspect ratios a resizable player offers.
    struct AspectRatios
    {
        bool aspect4by3 = true;
        bool aspect5by4 = true;
        bool aspect16by10 = true;
        bool aspect16by9 = true;
        bool others = true;

        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(aspect4by3, "4:3");
            transfer.Transfer(aspect5by4, "5:4");
            transfer.Transfer(aspect16by10, "16:10");
            transfer.Transfer(aspect16by9, "16:9");
            transfer.Transfer(others, "Others");
        }
    };

    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    // Registers the renames of the web screen-size fields.
    static void PostInitializeClass();
    // Installs the default cursor once the graphics device exists.
    static void InitializeGraphicsClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;

    // Orientation 0-3 in the order of the four allowed-orientation flags.
    bool IsOrientationAllowed(int orientation) const;
    // "m_ActiveColorSpace" when the device supports sRGB, else gamma (0).
    int GetDesiredColorSpace() const;

    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    void SetAbsoluteURL(const std::string& url) { m_AbsoluteURL = url; }
    const std::string& GetSrcValue() const { return m_SrcValue; }
    void SetSrcValue(const std::string& value) { m_SrcValue = value; }

    bool AndroidProfiler;
    int defaultScreenOrientation;    // 0 portrait, 1 upside down, 2 landscape right, 3 left, 4 auto
    int targetDevice;
    int targetGlesGraphics;          // 0 OpenGL ES 1, 1 OpenGL ES 2
    int targetResolution;
    int accelerometerFrequency;      // samples per second
    std::string companyName;
    std::string productName;
    PPtr<Texture2D> defaultCursor;   // or null; only declared here, so read by its instance ID
    Vector2f cursorHotspot;
    int defaultScreenWidth;
    int defaultScreenHeight;
    int defaultScreenWidthWeb;
    int defaultScreenHeightWeb;
    int m_RenderingPath;             // 0..2
    int m_ActiveColorSpace;          // 0 gamma, 1 linear
    bool m_MTRendering;
    bool m_UseDX11;
    int iosShowActivityIndicatorOnLoading; // -1 none
    int androidShowActivityIndicatorOnLoading;
    int displayResolutionDialog;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool use24BitDepthBuffer;
    bool defaultIsFullScreen;
    bool runInBackground;            // the only field changed at run time
    bool captureSingleScreen;
    bool overrideIPodMusic;          // serialized "Override IPod Music"
    bool enableHWStatistics;
    bool usePlayerLog;
    bool stripPhysics;
    bool resizableWindow;
    bool xboxSkinOnGPU;
    bool xboxEnableAvatar;
    bool xboxEnableKinect;
    bool xboxEnableKinectAutoTracking;
    bool xboxEnableFitness;
    int macFullscreenMode;
    uint32_t xboxSpeechDB;
    bool xboxEnableHeadOrientation;
    int wiiHio2Usage;
    int wiiLoadingScreenRectPlacement;
    ColorRGBAf wiiLoadingScreenBackground;
    int wiiLoadingScreenPeriod;
    std::string wiiLoadingScreenFileName;
    Rectf wiiLoadingScreenRect;
    AspectRatios m_SupportedAspectRatios;
    std::string iPhoneBundleIdentifier;

private:
    // Stored values 2 and 1 stand for the settings 0 and 6 of this player.
    void MapTargetResolution();

    std::string m_AbsoluteURL; // not serialized
    std::string m_SrcValue;    // not serialized
};

PlayerSettings& GetPlayerSettings();
PlayerSettings* GetPlayerSettingsPtrIfExists();

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(targetGlesGraphics);
    TRANSFER(targetResolution);
    MapTargetResolution();
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    transfer.Align();
    TRANSFER(productName);
    transfer.Align();
    TRANSFER(defaultCursor);
    TRANSFER(cursorHotspot);
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_RenderingPath);
    TRANSFER(m_ActiveColorSpace);
    TRANSFER(m_MTRendering);
    TRANSFER(m_UseDX11);
    transfer.Align();
    TRANSFER(iosShowActivityIndicatorOnLoading);
    TRANSFER(androidShowActivityIndicatorOnLoading);
    TRANSFER(displayResolutionDialog);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    TRANSFER(use24BitDepthBuffer);
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    TRANSFER(enableHWStatistics);
    TRANSFER(usePlayerLog);
    TRANSFER(stripPhysics);
    TRANSFER(resizableWindow);
    TRANSFER(xboxSkinOnGPU);
    TRANSFER(xboxEnableAvatar);
    TRANSFER(xboxEnableKinect);
    TRANSFER(xboxEnableKinectAutoTracking);
    TRANSFER(xboxEnableFitness);
    transfer.Align();
    TRANSFER(macFullscreenMode);
    TRANSFER(xboxSpeechDB);
    TRANSFER(xboxEnableHeadOrientation);
    transfer.Align();
    TRANSFER(wiiHio2Usage);
    TRANSFER(wiiLoadingScreenRectPlacement);
    TRANSFER(wiiLoadingScreenBackground);
    TRANSFER(wiiLoadingScreenPeriod);
    TRANSFER(wiiLoadingScreenFileName);
    transfer.Align();
    TRANSFER(wiiLoadingScreenRect);
    TRANSFER(m_SupportedAspectRatios);
    transfer.Align();
    TRANSFER(iPhoneBundleIdentifier);
    transfer.Align();
}
