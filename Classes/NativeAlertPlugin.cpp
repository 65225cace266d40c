#include "Classes/NativeAlertPlugin.h"

#include "Classes/PluginEntryPoints.h"
#include "Platform/GameKit/GameKitLayer.h"
#include "Platform/Services/KilnBridge.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/PromoNestHalf.h"
#include "Platform/Shell/NativeMessageQueue.h"
#include "Platform/Shell/NativeAlerts.h"
#include "Platform/Shell/NotificationQueues.h"
#include "Platform/Shell/ServiceScript.h"
#include "Platform/Shell/SystemInfo.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <climits>

extern "C" void ext_ShowAlert(int kind)
{
    GetNativeAlerts().Show(kind);
}

extern "C" void ext_LaunchGameCenter()
{
    OpenURL("gamecenter:");
}

void RegisterNativeAlertPlugin()
{
    RegisterPluginEntryPoint("ext_ShowAlert", reinterpret_cast<void*>(&ext_ShowAlert));
    RegisterPluginEntryPoint("ext_LaunchGameCenter", reinterpret_cast<void*>(&ext_LaunchGameCenter));
    // The cross-promotion service's local half.
    RegisterPluginEntryPoint("_PromoNestOpenRequest", reinterpret_cast<void*>(&PromoNestHalfOpenRequest));
    RegisterPluginEntryPoint("_PromoNestMetadataRequest", reinterpret_cast<void*>(&PromoNestHalfMetadataRequest));
    RegisterPluginEntryPoint("_PromoNestContentRequest", reinterpret_cast<void*>(&PromoNestHalfContentRequest));
    RegisterPluginEntryPoint("_PromoNestPreloadRequest", reinterpret_cast<void*>(&PromoNestHalfPreloadRequest));
    RegisterPluginEntryPoint("_PromoNestCancelRequest", reinterpret_cast<void*>(&PromoNestHalfCancelRequest));
    RegisterPluginEntryPoint("_PromoNestOptOutStatus", reinterpret_cast<void*>(&PromoNestHalfOptOutStatus));
    RegisterPluginEntryPoint("_PromoNestSetOptOutStatus", reinterpret_cast<void*>(&PromoNestHalfSetOptOutStatus));
}

void InstallShellServices(bool windowed)
{
    ServiceScript script;
    LoadServiceScriptFromEnvironment(script);
    NativeAlerts& alerts = GetNativeAlerts();
    alerts.Reset();
    alerts.Configure(script.Section("alerts"));
    alerts.SetPresenter(windowed ? &ShowNativeAlertInMessageBox : nullptr, nullptr);
    GetGameKitLayer().Configure(script.Section("gameKit"), script.Folder());
    GetLocalServiceFrame().Reset();
    GetLocalServiceFrame().InstallPost(&PluginSendMessage);
    GetPromoNestHalf().Configure(script.Section("promoNest"));
    GetLocalKilnBridge().Configure(script.Section("kiln"));
}

void UninstallShellServices()
{
    GetNativeAlerts().SetPresenter(nullptr, nullptr);
    GetNativeAlerts().Reset();
    GetGameKitLayer().Reset();
    GetLocalServiceFrame().InstallPost(nullptr);
    GetLocalServiceFrame().Reset();
    GetPromoNestHalf().Reset();
    GetLocalKilnBridge().Reset();
}

void TickShellServices()
{
    GetNativeAlerts().Tick();
    GetLocalServiceFrame().Tick();
}

int SupportedInterfaceOrientationsForWindow()
{
    return 2 | 4 | 8 | 16;
}

namespace
{
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes)
{
    if (text.empty() || text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2)
    {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

std::string TextOr(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int32_t IntOr(const nlohmann::json& object, const char* key, int32_t fallback)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return fallback;
    const long long value = found->get<long long>();
    return value < INT32_MIN || value > INT32_MAX ? fallback : int32_t(value);
}
} // namespace

bool ForwardNotification(const std::string& json)
{
    const nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
    std::string reason;
    if (root.is_discarded() || !root.is_object() || root.size() != 1)
        reason = "is not an object of one member";
    else if (root.contains("remote"))
    {
        OnRemoteNotificationReceived(root["remote"].dump());
        return true;
    }
    else if (root.contains("local") && root["local"].is_object())
    {
        const nlohmann::json& fields = root["local"];
        LocalNotificationRecord local;
        local.alertBody = TextOr(fields, "alertBody");
        local.alertAction = TextOr(fields, "alertAction");
        local.badge = IntOr(fields, "applicationIconBadgeNumber", 0);
        local.sound = TextOr(fields, "soundName");
        local.repeatCalendar = IntOr(fields, "repeatCalendar", -1);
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
        const std::string description = root["error"].is_string() ? root["error"].get<std::string>() : std::string();
        OnRemoteNotificationRegistrationFailed(description.c_str());
        return true;
    }
    else
        reason = "is none of remote, local, token or error";
    ErrorString("ForwardNotification: the notification " + reason + "; ignored");
    return false;
}
