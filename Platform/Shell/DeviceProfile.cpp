/*
 * Builds the process's device profile once, from a named preset and then the environment's
 * overrides, and hands out a reference to that single object. A test can replace its contents in
 * place, which raises a revision number so that answers derived from the profile can be recognised
 * as stale.
 */
#include "Platform/Shell/DeviceProfile.h"

#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>

// A null or empty name means "ipad". An unknown name returns false and leaves the profile
// untouched, so the caller can fall back.
bool DeviceProfile::ForName(const char* name, DeviceProfile& profile)
{
    if (!name || !*name || std::strcmp(name, "ipad") == 0)
    {
        // A fourth-generation iPad: a retina screen of 2048 by 1536 pixels at scale 2.
        profile.name = "ipad";
        profile.machineModel = "iPad3,4";
        profile.systemName = "iPhone OS";
        profile.systemVersion = "6.1";
        profile.screenWidth = 2048;
        profile.screenHeight = 1536;
        profile.screenScale = 2.0f;
        profile.platformCode = 8;
        return true;
    }
    if (std::strcmp(name, "desktop") == 0)
    {
        // The machine itself: its kernel names the system and the processor; a 1280 by 720 window.
        struct utsname host;
        // If uname fails, host holds nothing usable, so fixed texts stand in for its fields.
        const bool known = uname(&host) == 0;
        profile.name = "desktop";
        profile.machineModel = known ? host.machine : "unknown";
        profile.systemName = known ? host.sysname : "Linux";
        profile.systemVersion = known ? host.release : "0";
        profile.screenWidth = 1280;
        profile.screenHeight = 720;
        profile.screenScale = 1.0f;
        profile.platformCode = 2;
        return true;
    }
    return false;
}

namespace
{
std::atomic<uint32_t> s_ProfileRevision{0};

DeviceProfile& ProcessProfile()
{
    // A function-local static is made once even when the first calls race.
    static DeviceProfile profile = [] {
        DeviceProfile made;
        const char* name = std::getenv("MIREL_PROFILE");
        // ForName accepts null, so name is not null when it is joined into the warning.
        if (!DeviceProfile::ForName(name, made))
        {
            WarningString(std::string("GetDeviceProfile: unknown MIREL_PROFILE '") + name + "', using 'ipad'");
            DeviceProfile::ForName("ipad", made);
        }
        // A run may be another system version or model of the same kind.
        const char* version = std::getenv("MIREL_PROFILE_VERSION");
        if (version && *version)
        {
            // Only digits and dots are accepted, with no leading dot: "6.1.3" passes, while ".6"
            // and "6b" keep the preset's version.
            if (std::strspn(version, "0123456789.") == std::strlen(version) && version[0] != '.')
                made.systemVersion = version;
            else
                WarningString(std::string("GetDeviceProfile: MIREL_PROFILE_VERSION '") + version +
                              "' is not a dotted version, keeping '" + made.systemVersion + "'");
        }
        const char* model = std::getenv("MIREL_PROFILE_MODEL");
        // Taken without a check; a model unknown to DeviceGenerationFromModel simply gets one of
        // its fallback numbers.
        if (model && *model)
            made.machineModel = model;
        return made;
    }();
    return profile;
}
} // namespace

const DeviceProfile& GetDeviceProfile()
{
    return ProcessProfile();
}

uint32_t GetDeviceProfileRevision()
{
    return s_ProfileRevision.load(std::memory_order_acquire);
}

void SetDeviceProfileForTests(const DeviceProfile& profile)
{
    // The contents change before the revision rises, so a reader that sees the new number also
    // sees the new profile. References handed out earlier stay valid and show the new values.
    ProcessProfile() = profile;
    s_ProfileRevision.fetch_add(1, std::memory_order_acq_rel);
}
