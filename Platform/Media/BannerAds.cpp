/*
 * Keeps an ad's last error, pauses the engine while an ad's action covers it and puts a banner
 * back in place after a rotation. The delegates reach the engine through GetMediaHost(), whose
 * functions may be unset, in which case nothing is called. The observer needs
 * OrientationWillChange before each OrientationDidChange: the first notes whether the banner shows
 * and hides it, the second picks its content size, moves it and shows it again.
 */
#include "Platform/Media/BannerAds.h"

#include "Platform/Media/MediaHost.h"

// A const at namespace scope is local to its file unless first declared extern, so these need the
// header's declarations to link elsewhere.
const char kBannerContentSizePortrait[] = "320x50";
const char kBannerContentSizeLandscape[] = "480x32";

namespace
{
void SetEnginePaused(bool paused)
{
    if (GetMediaHost().setEnginePaused)
        GetMediaHost().setEnginePaused(paused);
}

std::unique_ptr<iPhoneADError> MakeError(int32_t code, const char* description, const char* failureReason)
{
    std::unique_ptr<iPhoneADError> error(new iPhoneADError());
    error->code = code;
    // Building a std::string from a null pointer is undefined, hence the checks.
    error->description = description ? description : "";
    error->failureReason = failureReason ? failureReason : "";
    return error;
}

bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}
} // namespace

BannerSize SizeFromBannerContentSizeIdentifier(const std::string& identifier)
{
    BannerSize size;
    if (identifier == kBannerContentSizePortrait)
        size = {320.0f, 50.0f};
    else if (identifier == kBannerContentSizeLandscape)
        size = {480.0f, 32.0f};
    return size;
}

void iPhoneADBannerViewDelegate::BannerViewDidLoadAd(ADBannerView& banner)
{
    m_Error.reset();
    // A later ad loading into the same banner must not add it to the main view twice.
    if (banner.inSuperview)
        return;
    if (GetMediaHost().addToMainView)
        GetMediaHost().addToMainView(banner);
    banner.inSuperview = true;
}

bool iPhoneADBannerViewDelegate::BannerViewActionShouldBegin(bool willLeaveApplication)
{
    if (!willLeaveApplication)
        SetEnginePaused(true);
    return true;
}

void iPhoneADBannerViewDelegate::BannerViewActionDidFinish()
{
    SetEnginePaused(false);
}

void iPhoneADBannerViewDelegate::BannerViewDidFailToReceiveAd(int32_t code, const char* description,
                                                             const char* failureReason)
{
    m_Error = MakeError(code, description, failureReason);
}

void iPhoneADInterstitialAdDelegate::InterstitialAdDidUnload()
{
    SetEnginePaused(false);
}

void iPhoneADInterstitialAdDelegate::InterstitialAdDidFail(int32_t code, const char* description,
                                                          const char* failureReason)
{
    m_Error = MakeError(code, description, failureReason);
}

// Keeps the banner's address, so the banner must outlive the observer.
ADBannerViewObserver::ADBannerViewObserver(iPhoneADBannerView& banner)
    : view(&banner), visible(banner.view && !banner.view->hidden)
{
}

void ADBannerViewObserver::OrientationWillChange()
{
    if (!view->view)
        return;
    // Read before the banner is hidden; afterwards the old state would be lost.
    visible = !view->view->hidden;
    view->view->hidden = true;
}

void ADBannerViewObserver::OrientationDidChange(const BannerScreen& screen)
{
    ADBannerView* banner = view->view;
    if (!banner)
        return;
    if (view->followsOrientation)
        banner->currentContentSizeIdentifier =
            IsLandscape(screen.orientation) ? kBannerContentSizeLandscape : kBannerContentSizePortrait;
    float y = banner->y;
    if (view->placement == iPhoneADBannerView::kPlacementBottom)
    {
        const float scale = screen.contentScale > 0.0f ? screen.contentScale : 1.0f;
        // Pixels become points before the banner's height comes off: 960 pixels at scale 2 with a
        // 50 point banner give 480 - 50 = 430.
        y = screen.screenHeightPixels / scale - SizeFromBannerContentSizeIdentifier(banner->currentContentSizeIdentifier).height;
    }
    else if (view->placement == iPhoneADBannerView::kPlacementTop)
        y = IsLandscape(screen.orientation) ? screen.statusBarWidth : screen.statusBarHeight;
    if (view->placement == iPhoneADBannerView::kPlacementBottom || view->placement == iPhoneADBannerView::kPlacementTop)
    {
        banner->x = 0.0f;
        banner->y = y;
    }
    // A banner that was hidden before the rotation stays hidden.
    if (visible)
        banner->hidden = false;
}
