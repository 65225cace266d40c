#pragma once
// The device this build pretends to be, chosen by MIREL_PROFILE: "ipad" (the default) or
// "desktop". Device-information queries answer from it, so both kinds run on one machine.

#include <cstdint>
#include <string>

struct DeviceProfile
{
    std::string name;          // "ipad" or "desktop"
    std::string machineModel;  // the model text the device-generation table reads
    std::string systemName;    // operating-system name
    std::string systemVersion; // dotted version text
    int screenWidth = 0;       // pixels, landscape
    int screenHeight = 0;      // pixels
    float screenScale = 1.0f;  // pixels per point
    int platformCode = 8;      // what Application.platform answers: 8 the handheld player, 2 a desktop player

    // The profile for a MIREL_PROFILE value (null or empty: "ipad"); false for an unknown name.
    static bool ForName(const char* name, DeviceProfile& profile);
};

// The process's profile, read once from MIREL_PROFILE; an unknown name logs one warning and
// takes "ipad". MIREL_PROFILE_VERSION (a dotted version) and MIREL_PROFILE_MODEL replace the
// profile's system version and machine model; a version that is not dotted digits is warned of
// and ignored.
const DeviceProfile& GetDeviceProfile();
// Counts the replacements below; the answers derived from the profile are cached per revision.
uint32_t GetDeviceProfileRevision();
// Makes `profile` the process's profile, so that a test can be a device of another generation or
// system version. Only while no other thread reads the profile.
void SetDeviceProfileForTests(const DeviceProfile& profile);
