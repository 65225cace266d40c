#pragma once
// The service script (MIREL_SERVICE_SCRIPT=<file>): a JSON object whose top-level members are
// sections, one per layer that answers in place of a person or an outside service. The shell
// reads it once at start-up and hands each layer its own section as JSON text; a layer parses
// only what it understands.
//
//   {"alerts": {"1": {"button": 2, "delay": 2}, "0": {"button": "cancel"}}}
//
// Sections: "alerts" (NativeAlerts.h), "gameKit" (Platform/GameKit/GameKitLayer.h),
// "promoNest" (Platform/Services/PromoNestHalf.h), "kiln" (Platform/Services/KilnBridge.h).
// "promoNest" (Platform/Services/PromoNestHalf.h), "adBurst" (Platform/Services/AdBurstHalf.h),
// "statwise" (Platform/Services/StatwiseHalf.h), "videoAd" (Platform/Services/VideoAdHalf.h),
// "callRecord" (Platform/Services/ServiceCallRecord.h).

#include <map>
#include <string>

class ServiceScript
{
public:
    // Parses script text; false, with `error` saying why, when it is not a JSON object. Members
    // that are not sections of this build are logged once each as warnings and kept out.
    bool Parse(const std::string& text, const std::string& fileName, std::string& error);
    // The section's JSON text; empty when the script has none.
    std::string Section(const std::string& name) const;
    // The folder of the script's file, that files a section names are relative to; "." when the
    // script came from no file with a folder.
    std::string Folder() const;

private:
    std::string m_FileName;
    std::map<std::string, std::string> m_Sections;
};

// Reads the file MIREL_SERVICE_SCRIPT names into `script`: nothing (true) without the variable;
// false, with one logged error, when the file cannot be read or parsed: the run then goes on as
// without a script.
bool LoadServiceScriptFromEnvironment(ServiceScript& script);
