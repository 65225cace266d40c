#pragma once
// Ad banners and interstitials: the delegates that keep an ad's error and pause the engine while
// an ad's action covers the game, and the observer that keeps a banner placed across rotations.
// Banner sizes are the two content size identifiers this build knows, 320 x 50 (portrait) and
// 480 x 32 (landscape). Nothing in the program creates these; they behave so once something does.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

extern const char kBannerContentSizePortrait[];  // "320x50"
extern const char kBannerContentSizeLandscape[]; // "480x32"

struct BannerSize
{
    float width = 0.0f, height = 0.0f;
};
// The size of an identifier; zero for one this build does not know.
BannerSize SizeFromBannerContentSizeIdentifier(const std::string& identifier);

// A banner view: its frame in points, whether it is hidden, whether it is in a view.
struct ADBannerView
{
    float x = 0.0f, y = 0.0f, width = 320.0f, height = 50.0f;
    bool hidden = false;
    bool inSuperview = false;
    std::string currentContentSizeIdentifier = kBannerContentSizePortrait;
};

struct iPhoneADError
{
    int32_t code = 0;
    std::string description;
    std::string failureReason;
};

class iPhoneADBannerViewDelegate
{
public:
    // Clears the error; a banner in no view joins the main view.
    void BannerViewDidLoadAd(ADBannerView& banner);
    // An action that stays in the application pauses the engine; always yes.
    bool BannerViewActionShouldBegin(bool willLeaveApplication);
    void BannerViewActionDidFinish();
    // Null texts are stored empty.
    void BannerViewDidFailToReceiveAd(int32_t code, const char* description, const char* failureReason);
    void ResetError() { m_Error.reset(); }
    const iPhoneADError* error() const { return m_Error.get(); }

private:
    std::unique_ptr<iPhoneADError> m_Error;
};

class iPhoneADInterstitialAdDelegate
{
public:
    void InterstitialAdDidLoad() { m_Error.reset(); }
    // The ad went: the engine runs again.
    void InterstitialAdDidUnload();
    bool InterstitialAdActionShouldBegin(bool) { return true; }
    void InterstitialAdActionDidFinish() {}
    void InterstitialAdDidFail(int32_t code, const char* description, const char* failureReason);
    void ResetError() { m_Error.reset(); }
    const iPhoneADError* error() const { return m_Error.get(); }

private:
    std::unique_ptr<iPhoneADError> m_Error;
};

struct iPhoneADBannerView
{
    enum Placement : int32_t
    {
        kPlacementNone = 0,
        kPlacementTop = 1,
        kPlacementBottom = 2
    };
    ADBannerView* view = nullptr;
    iPhoneADBannerViewDelegate* delegate = nullptr;
    bool followsOrientation = false;
    int32_t placement = kPlacementNone;
};

// The screen as a rotation leaves it: the screen manager's orientation (1-4; 3 and 4 landscape),
// the screen's height in pixels and its content scale, and the status bar's frame size in points.
struct BannerScreen
{
    int orientation = 1;
    float screenHeightPixels = 0.0f;
    float contentScale = 1.0f;
    float statusBarWidth = 0.0f, statusBarHeight = 0.0f;
};

class ADBannerViewObserver
{
public:
    explicit ADBannerViewObserver(iPhoneADBannerView& banner);
    // The rotation notifications.
    void OrientationWillChange();
    void OrientationDidChange(const BannerScreen& screen);

    iPhoneADBannerView* view;
    bool visible; // the banner was showing before the rotation
};
