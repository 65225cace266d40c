// Reads one input as the service script's text, the JSON that stands in for people and outside
// services, and hands each layer its section as the shell does at start-up: the alerts, the
// Game Center layer (its files relative to the script fixtures' folder), the cross-promotion,
// store, ad, analytics, recording and video-ad halves, and the call record. Whatever the text
// holds, no exception leaves a reader, and a script that parsed gives each section as JSON text
// that reads back.
#include "Platform/GameKit/GameKitLayer.h"
#include "Platform/Services/AdBurstHalf.h"
#include "Platform/Services/ClipcastHalf.h"
#include "Platform/Services/KilnBridge.h"
#include "Platform/Services/PromoNestHalf.h"
#include "Platform/Services/ServiceCallRecord.h"
#include "Platform/Services/StatwiseHalf.h"
#include "Platform/Services/VideoAdHalf.h"
#include "Platform/Shell/NativeAlerts.h"
#include "Platform/Shell/ServiceScript.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLogAndConsole();
    try
    {
        ServiceScript script;
        std::string error;
        if (!script.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", error))
            return 0;
        FuzzInputAccepted();
        for (const char* name : {"alerts", "gameKit", "promoNest", "kiln", "adBurst", "statwise", "clipcast", "videoAd",
                                 "callRecord"})
        {
            const std::string section = script.Section(name);
            if (!section.empty() && nlohmann::json::parse(section, nullptr, false).is_discarded())
                __builtin_trap();
        }
        GetNativeAlerts().Configure(script.Section("alerts"));
        GetGameKitLayer().Configure(script.Section("gameKit"), MIREL_SERVICE_SCRIPT_FIXTURES);
        GetPromoNestHalf().Configure(script.Section("promoNest"));
        GetLocalKilnBridge().Configure(script.Section("kiln"));
        GetAdBurstHalf().Configure(script.Section("adBurst"));
        GetStatwiseHalf().Configure(script.Section("statwise"));
        GetClipcastHalf().Configure(script.Section("clipcast"));
        GetVideoAdHalf().Configure(script.Section("videoAd"));
        GetServiceCallRecord().Configure(script.Section("callRecord"));
    }
    catch (...)
    {
        __builtin_trap();
    }
    return 0;
}
