#include "Classes/NativeAlertPlugin.h"

#include "Classes/AlertOverlay.h"

#include "Classes/PluginEntryPoints.h"
#include "Classes/PresentedFrame.h"
#include "Platform/GameKit/GameCenterPluginHalf.h"
#include "Platform/GameKit/GameKitLayer.h"
#include "Platform/Services/AdBurstHalf.h"
#include "Platform/Services/ClipcastHalf.h"
#include "Platform/Services/FullScreenAd.h"
#include "Platform/Services/KilnBridge.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/PromoNestHalf.h"
#include "Platform/Services/ServiceCallRecord.h"
#include "Platform/Services/StatwiseHalf.h"
#include "Platform/Services/VideoAdHalf.h"
#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/NativeAlerts.h"
#include "Platform/Shell/NotificationQueues.h"
#include "Platform/Shell/ServiceScript.h"
#include "Platform/Shell/SystemInfo.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <climits>

// Only hands the kind on, unchanged, to the shared alerts object that InstallShellServices
// configures and TickShellServices ticks.
extern "C" void ext_ShowAlert(int kind)
{
    GetNativeAlerts().Show(kind);
}

// Goes through the general URL opener with a bare scheme, so neither the Game Center half nor the
// GameKit layer takes part in this call.
extern "C" void ext_LaunchGameCenter()
{
    OpenURL("gamecenter:");
}

// Each name is the key under which a function is looked up, so it must match the managed binding
// to the letter, leading underscore and case included. The cast to void* drops the signature: the
// compiler can't notice when a function's parameters stop agreeing with the binding, so change
// both sides together.
void RegisterNativeAlertPlugin()
{
    RegisterPluginEntryPoint("ext_ShowAlert", reinterpret_cast<void*>(&ext_ShowAlert));
    RegisterPluginEntryPoint("ext_LaunchGameCenter", reinterpret_cast<void*>(&ext_LaunchGameCenter));
    // The cross-promotion service's local half.
    RegisterPluginEntryPoint("_PromoNestOpenRequest", reinterpret_cast<void*>(&PromoNestHalfOpenRequest));
    // The registered names leave out the "Half" of the C++ functions: "_PromoNestMetadataRequest"
    // leads to PromoNestHalfMetadataRequest. Renaming a function is therefore harmless, while
    // renaming a string breaks the lookup.
    RegisterPluginEntryPoint("_PromoNestMetadataRequest", reinterpret_cast<void*>(&PromoNestHalfMetadataRequest));
    RegisterPluginEntryPoint("_PromoNestContentRequest", reinterpret_cast<void*>(&PromoNestHalfContentRequest));
    RegisterPluginEntryPoint("_PromoNestPreloadRequest", reinterpret_cast<void*>(&PromoNestHalfPreloadRequest));
    RegisterPluginEntryPoint("_PromoNestCancelRequest", reinterpret_cast<void*>(&PromoNestHalfCancelRequest));
    RegisterPluginEntryPoint("_PromoNestOptOutStatus", reinterpret_cast<void*>(&PromoNestHalfOptOutStatus));
    RegisterPluginEntryPoint("_PromoNestSetOptOutStatus", reinterpret_cast<void*>(&PromoNestHalfSetOptOutStatus));
    // The interstitial and more-apps ad service's local half.
    RegisterPluginEntryPoint("_adBurstInit", reinterpret_cast<void*>(&AdBurstHalfInit));
    RegisterPluginEntryPoint("_adBurstCacheInterstitial", reinterpret_cast<void*>(&AdBurstHalfCacheInterstitial));
    RegisterPluginEntryPoint("_adBurstHasCachedInterstitial", reinterpret_cast<void*>(&AdBurstHalfHasCachedInterstitial));
    RegisterPluginEntryPoint("_adBurstShowInterstitial", reinterpret_cast<void*>(&AdBurstHalfShowInterstitial));
    RegisterPluginEntryPoint("_adBurstCacheMoreApps", reinterpret_cast<void*>(&AdBurstHalfCacheMoreApps));
    RegisterPluginEntryPoint("_adBurstShowMoreApps", reinterpret_cast<void*>(&AdBurstHalfShowMoreApps));
    RegisterPluginEntryPoint("_adBurstForceOrientation", reinterpret_cast<void*>(&AdBurstHalfForceOrientation));
    RegisterPluginEntryPoint("_adBurstTrackEvent", reinterpret_cast<void*>(&AdBurstHalfTrackEvent));
    RegisterPluginEntryPoint("_adBurstTrackEventWithMetadata", reinterpret_cast<void*>(&AdBurstHalfTrackEventWithMetadata));
    RegisterPluginEntryPoint("_adBurstTrackEventWithValue", reinterpret_cast<void*>(&AdBurstHalfTrackEventWithValue));
    RegisterPluginEntryPoint("_adBurstTrackEventWithValueAndMetadata",
                             reinterpret_cast<void*>(&AdBurstHalfTrackEventWithValueAndMetadata));
    // The analytics and ad-space service's local half.
    static const struct
    {
        const char* name;
        // Held as void* so that functions with different signatures fit in one table.
        void* function;
    } kStatwise[] = {
        {"_statwiseStartSession", reinterpret_cast<void*>(&StatwiseHalfStartSession)},
        {"_statwiseLogEvent", reinterpret_cast<void*>(&StatwiseHalfLogEvent)},
        {"_statwiseLogEventWithParameters", reinterpret_cast<void*>(&StatwiseHalfLogEventWithParameters)},
        {"_statwiseEndTimedEvent", reinterpret_cast<void*>(&StatwiseHalfEndTimedEvent)},
        {"_statwiseSetAge", reinterpret_cast<void*>(&StatwiseHalfSetAge)},
        {"_statwiseSetGender", reinterpret_cast<void*>(&StatwiseHalfSetGender)},
        {"_statwiseSetUserId", reinterpret_cast<void*>(&StatwiseHalfSetUserId)},
        {"_statwiseSetSessionReportsOnCloseEnabled", reinterpret_cast<void*>(&StatwiseHalfSetSessionReportsOnCloseEnabled)},
        {"_statwiseSetSessionReportsOnPauseEnabled", reinterpret_cast<void*>(&StatwiseHalfSetSessionReportsOnPauseEnabled)},
        {"_statwiseAdsInitialize", reinterpret_cast<void*>(&StatwiseHalfAdsInitialize)},
        {"_statwiseAdsSetUserCookies", reinterpret_cast<void*>(&StatwiseHalfAdsSetUserCookies)},
        {"_statwiseAdsClearUserCookies", reinterpret_cast<void*>(&StatwiseHalfAdsClearUserCookies)},
        {"_statwiseAdsSetKeywords", reinterpret_cast<void*>(&StatwiseHalfAdsSetKeywords)},
        {"_statwiseAdsClearKeywords", reinterpret_cast<void*>(&StatwiseHalfAdsClearKeywords)},
        {"_statwiseFetchAdForSpace", reinterpret_cast<void*>(&StatwiseHalfFetchAdForSpace)},
        {"_statwiseIsAdAvailableForSpace", reinterpret_cast<void*>(&StatwiseHalfIsAdAvailableForSpace)},
        {"_statwiseFetchAndDisplayAdForSpace", reinterpret_cast<void*>(&StatwiseHalfFetchAndDisplayAdForSpace)},
        {"_statwiseDisplayAdForSpace", reinterpret_cast<void*>(&StatwiseHalfDisplayAdForSpace)},
        {"_statwiseRemoveAdFromSpace", reinterpret_cast<void*>(&StatwiseHalfRemoveAdFromSpace)},
    };
    // The loop takes its length from the array, so a new entry point needs only a new line in the
    // table.
    for (const auto& entry : kStatwise)
        RegisterPluginEntryPoint(entry.name, entry.function);
    // The gameplay-video service's local half.
    static const struct
    {
        const char* name;
        // The names in this table have no leading underscore, unlike those of the other tables
        // here, and must stay that way to be found.
        void* function;
    } kClipcast[] = {
        {"InitClipcast", reinterpret_cast<void*>(&ClipcastHalfInit)},
        {"ClipcastShow", reinterpret_cast<void*>(&ClipcastHalfShow)},
        {"ClipcastShowWithPath", reinterpret_cast<void*>(&ClipcastHalfShowWithPath)},
        {"ClipcastStartRecording", reinterpret_cast<void*>(&ClipcastHalfStartRecording)},
        {"ClipcastStopRecording", reinterpret_cast<void*>(&ClipcastHalfStopRecording)},
        {"ClipcastPauseRecording", reinterpret_cast<void*>(&ClipcastHalfPauseRecording)},
        {"ClipcastResumeRecording", reinterpret_cast<void*>(&ClipcastHalfResumeRecording)},
        {"ClipcastIsRecording", reinterpret_cast<void*>(&ClipcastHalfIsRecording)},
        {"ClipcastIsPaused", reinterpret_cast<void*>(&ClipcastHalfIsPaused)},
        {"ClipcastSnapshotRenderbuffer", reinterpret_cast<void*>(&ClipcastHalfSnapshotRenderbuffer)},
        {"ClipcastPlayLastRecording", reinterpret_cast<void*>(&ClipcastHalfPlayLastRecording)},
        {"ClipcastSetMetadata", reinterpret_cast<void*>(&ClipcastHalfSetMetadata)},
        {"ClipcastSetTargetFPS", reinterpret_cast<void*>(&ClipcastHalfSetTargetFPS)},
        {"ClipcastSetMotionFactor", reinterpret_cast<void*>(&ClipcastHalfSetMotionFactor)},
        {"ClipcastSetMaxRecordingMinutesLength", reinterpret_cast<void*>(&ClipcastHalfSetMaxRecordingMinutesLength)},
        {"ClipcastSetLowMemoryDevice", reinterpret_cast<void*>(&ClipcastHalfSetLowMemoryDevice)},
        {"ClipcastSetDisableSingleCoreDevices", reinterpret_cast<void*>(&ClipcastHalfSetDisableSingleCoreDevices)},
        {"ClipcastIsSupported", reinterpret_cast<void*>(&ClipcastHalfIsSupported)},
    };
    for (const auto& entry : kClipcast)
        RegisterPluginEntryPoint(entry.name, entry.function);
    // The video-ad service's local half.
    for (const VideoAdEntryPoint& entry : VideoAdEntryPoints())
        RegisterPluginEntryPoint(entry.name, entry.function);
    // The Game Center plug-in's local half.
    static const struct
    {
        const char* name;
        void* function;
    } kGameCenter[] = {
        {"_gameCenterIsGameCenterAvailable", reinterpret_cast<void*>(&GameCenterHalfIsGameCenterAvailable)},
        {"_gameCenterAuthenticateLocalPlayer", reinterpret_cast<void*>(&GameCenterHalfAuthenticateLocalPlayer)},
        {"_gameCenterIsPlayerAuthenticated", reinterpret_cast<void*>(&GameCenterHalfIsPlayerAuthenticated)},
        {"_gameCenterPlayerAlias", reinterpret_cast<void*>(&GameCenterHalfPlayerAlias)},
        {"_gameCenterPlayerIdentifier", reinterpret_cast<void*>(&GameCenterHalfPlayerIdentifier)},
        {"_gameCenterIsUnderage", reinterpret_cast<void*>(&GameCenterHalfIsUnderage)},
        {"_gameCenterRetrieveFriends", reinterpret_cast<void*>(&GameCenterHalfRetrieveFriends)},
        {"_gameCenterLoadPlayerData", reinterpret_cast<void*>(&GameCenterHalfLoadPlayerData)},
        {"_gameCenterLoadProfilePhotoForLocalPlayer", reinterpret_cast<void*>(&GameCenterHalfLoadProfilePhotoForLocalPlayer)},
        {"_gameCenterLoadLeaderboardLeaderboardTitles", reinterpret_cast<void*>(&GameCenterHalfLoadLeaderboardLeaderboardTitles)},
        {"_gameCenterReportScore", reinterpret_cast<void*>(&GameCenterHalfReportScore)},
        {"_gameCenterShowLeaderboardWithTimeScope", reinterpret_cast<void*>(&GameCenterHalfShowLeaderboardWithTimeScope)},
        {"_gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId", reinterpret_cast<void*>(&GameCenterHalfShowLeaderboardWithTimeScopeAndLeaderboardId)},
        {"_gameCenterRetrieveScores", reinterpret_cast<void*>(&GameCenterHalfRetrieveScores)},
        {"_gameCenterRetrieveScoresForLeaderboard", reinterpret_cast<void*>(&GameCenterHalfRetrieveScoresForLeaderboard)},
        {"_gameCenterRetrieveScoresForPlayerId", reinterpret_cast<void*>(&GameCenterHalfRetrieveScoresForPlayerId)},
        {"_gameCenterRetrieveScoresForPlayerIdAndLeaderboard", reinterpret_cast<void*>(&GameCenterHalfRetrieveScoresForPlayerIdAndLeaderboard)},
        {"_gameCenterReportAchievement", reinterpret_cast<void*>(&GameCenterHalfReportAchievement)},
        {"_gameCenterGetAchievements", reinterpret_cast<void*>(&GameCenterHalfGetAchievements)},
        {"_gameCenterResetAchievements", reinterpret_cast<void*>(&GameCenterHalfResetAchievements)},
        {"_gameCenterShowAchievements", reinterpret_cast<void*>(&GameCenterHalfShowAchievements)},
        {"_gameCenterRetrieveAchievementMetadata", reinterpret_cast<void*>(&GameCenterHalfRetrieveAchievementMetadata)},
        {"_gameCenterShowCompletionBannerForAchievements", reinterpret_cast<void*>(&GameCenterHalfShowCompletionBannerForAchievements)},
    };
    // The table is static and const, so its name strings and function pointers stay valid after
    // this function returns, whatever the registration keeps of them.
    for (const auto& entry : kGameCenter)
        RegisterPluginEntryPoint(entry.name, entry.function);
}

namespace
{
// The gameplay-video half's view of the presented frame.
bool ReadPresentedFramePixels(int& width, int& height, std::vector<uint8_t>& rgba)
{
    Image frame;
    // A frame that can't be read, or one without any pixels, fails before the caller's variables
    // are touched.
    if (!ReadPresentedFrame(frame) || frame.GetWidth() <= 0 || frame.GetHeight() <= 0)
        return false;
    // The size is written before the pixel format is checked, so a caller may use the outputs only
    // when the result is true.
    width = frame.GetWidth();
    height = frame.GetHeight();
    // The copy below assumes four bytes a pixel in RGBA order and converts nothing, so a frame in
    // another format is refused.
    if (!frame.GetImageData() || frame.GetFormat() != kTexFormatRGBA32)
        return false;
    // Widening to size_t comes before the multiplication, which keeps the product out of int range
    // limits. A frame of 1024 by 768 takes 3145728 bytes.
    rgba.resize(size_t(width) * size_t(height) * 4);
    // Copied row by row because the image's rows may lie further apart than their pixels need,
    // while the output is packed tightly. At a width of 100, row 2 starts at byte 800. The row
    // order is kept as the image has it.
    for (int y = 0; y < height; ++y)
        std::copy(frame.GetRowPtr(y), frame.GetRowPtr(y) + size_t(width) * 4, rgba.begin() + ptrdiff_t(size_t(y) * size_t(width) * 4));
    return true;
}
} // namespace

void InstallShellServices(bool windowed)
{
    // The script object lives only until this function returns, so a service must not hold a
    // pointer into it afterwards.
    ServiceScript script;
    LoadServiceScriptFromEnvironment(script);
    NativeAlerts& alerts = GetNativeAlerts();
    // The reset has to come before Configure and SetPresenter, since afterwards it could wipe what
    // they had just set.
    alerts.Reset();
    alerts.Configure(script.Section("alerts"));
    // The presenter is set in both cases: passing null in a headless run also removes a message
    // box presenter left by an earlier windowed install.
    alerts.SetPresenter(windowed ? &ShowNativeAlertInMessageBox : nullptr, nullptr);
    GetGameKitLayer().Configure(script.Section("gameKit"), script.Folder());
    GetLocalServiceFrame().Reset();
    // From here on, what the service frame posts goes out through PluginSendMessage. The reset
    // stands before it for the same reason as with the alerts.
    GetLocalServiceFrame().InstallPost(&PluginSendMessage);
    GetPromoNestHalf().Configure(script.Section("promoNest"));
    GetLocalKilnBridge().Configure(script.Section("kiln"));
    GetAdBurstHalf().Configure(script.Section("adBurst"));
    GetStatwiseHalf().Configure(script.Section("statwise"));
    GetClipcastHalf().Configure(script.Section("clipcast"));
    // The video half gets the frame through a function pointer, which UninstallShellServices takes
    // away again before it resets that half.
    GetClipcastHalf().InstallFrameReader(&ReadPresentedFramePixels);
    GetVideoAdHalf().Configure(script.Section("videoAd"));
    GetServiceCallRecord().Configure(script.Section("callRecord"));
}

// Callbacks are detached before their owner is reset, so that nothing a reset does can call back
// into a part that is going away. The Game Center half, the full-screen ad and the alert overlay
// are cleaned up here too, although InstallShellServices gives them no section of their own.
void UninstallShellServices()
{
    // With the presenter gone first, the reset on the next line can't bring up a message box.
    GetNativeAlerts().SetPresenter(nullptr, nullptr);
    GetNativeAlerts().Reset();
    ReleaseAlertOverlay();
    GetGameKitLayer().Reset();
    GetGameCenterPluginHalf().Reset();
    // Once the post function is removed, the resets that follow can't send messages to scripts
    // through the service frame.
    GetLocalServiceFrame().InstallPost(nullptr);
    GetLocalServiceFrame().Reset();
    GetPromoNestHalf().Reset();
    GetLocalKilnBridge().Reset();
    // A screen still up goes without resuming an engine that is shutting down.
    GetFullScreenAd().InstallEnginePause(nullptr);
    GetFullScreenAd().Reset();
    GetAdBurstHalf().Reset();
    GetStatwiseHalf().Reset();
    GetClipcastHalf().InstallFrameReader(nullptr);
    GetClipcastHalf().Reset();
    GetVideoAdHalf().Reset();
    GetServiceCallRecord().Reset();
}

void TickShellServices()
{
    GetNativeAlerts().Tick();
    // Before the frame posts: a full-screen ad taken down now has its answer in this tick.
    GetFullScreenAd().Tick();
    GetLocalServiceFrame().Tick();
}

int SupportedInterfaceOrientationsForWindow()
{
    // Each bit is 1 shifted left by the iOS orientation number, 1 to 4, which makes 30 in all. Bit
    // 1 stays clear because it would stand for the unknown orientation 0.
    return 2 | 4 | 8 | 16;
}

namespace
{
// Reads two digits for each byte, so "0aff" gives 10 and 255. Empty text and an odd count are
// refused at once. A bad digit further on is refused after earlier bytes were stored, so the
// output counts only when the result is true.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2)
    {
        // Both characters are checked first, because std::stoi would throw on "g1" and would
        // quietly read "1g" as 1. The cast to unsigned char is needed since std::isxdigit is
        // undefined for negative values.
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// A missing member and one that is not a string both give empty text, so the caller can't tell
// them apart.
std::string TextOr(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Falls back when the member is missing, is not a whole number or does not fit: 2.5 and 3000000000
// both give the fallback, the second because it lies above 2147483647.
int32_t IntOr(const nlohmann::json& object, const char* key, int32_t fallback)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return fallback;
    const long long value = found->get<long long>();
    return value < INT32_MIN || value > INT32_MAX ? fallback : int32_t(value);
}
} // namespace

// The single member's name picks the callback. True means that a callback was called, not that
// anything acted on the notification.
bool ForwardNotification(const std::string& json)
{
    // The false argument turns parse exceptions off: broken JSON comes back as a discarded value,
    // which the first test below refuses.
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    std::string reason;
    // Exactly one member is demanded, so a line with both "remote" and "token" is refused and the
    // order of the branches never decides between them.
    if (root.is_discarded() || !root.is_object() || root.size() != 1)
        reason = "is not an object of one member";
    else if (root.contains("remote"))
    {
        // The payload is passed on as JSON text whatever its type, with no check that it is an
        // object.
        OnRemoteNotificationReceived(root["remote"].dump());
        return true;
    }
    else if (root.contains("local") && root["local"].is_object())
    {
        // Only an object gets here. A "local" member of another type matches no branch and ends in
        // the last refusal.
        const nlohmann::json& fields = root["local"];
        LocalNotificationRecord local;
        local.alertBody = TextOr(fields, "alertBody");
        local.alertAction = TextOr(fields, "alertAction");
        local.badge = IntOr(fields, "applicationIconBadgeNumber", 0);
        local.sound = TextOr(fields, "soundName");
        // The fallback is -1, so a missing calendar stays distinct from a given 0, whereas a
        // missing badge number simply counts as 0.
        local.repeatCalendar = IntOr(fields, "repeatCalendar", -1);
        // The user info travels as JSON text. When it is missing or not an object, the record
        // keeps its default.
        if (fields.contains("userInfo") && fields["userInfo"].is_object())
            local.userInfo = fields["userInfo"].dump();
        OnLocalNotificationReceived(local);
        return true;
    }
    else if (root.contains("token"))
    {
        std::vector<uint8_t> token;
        if (root["token"].is_string() && ParseHexBytes(root["token"].get<std::string>(), token))
        {
            OnDeviceTokenReceived(token);
            return true;
        }
        reason = "has a token that is not an even count of hex digits"; // the token itself stays out of the log
    }
    else if (root.contains("error"))
    {
        // A description that is not a string becomes empty text, and the failure is still
        // reported.
        const std::string description = root["error"].is_string() ? root["error"].get<std::string>() : std::string();
        OnRemoteNotificationRegistrationFailed(description.c_str());
        return true;
    }
    else
        reason = "is none of remote, local, token or error";
    // Only refusals arrive here. Each reason starts with a verb because it continues the words
    // "the notification".
    ErrorString("ForwardNotification: the notification " + reason + "; ignored");
    return false;
}
