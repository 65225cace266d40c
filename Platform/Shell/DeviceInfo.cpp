/*
 * Answers questions about the host and the device from environment variables, system files,
 * network interfaces and the device profile. The profile's model text is mapped to a generation
 * number, which in turn helps choose the screen density, and version checks share one dotted
 * comparison. Caching differs by answer: the language is fixed at first use, the generation is
 * kept until the profile's revision changes, and reachability and the device identifier are worked
 * out on each call.
 */
#include "Platform/Shell/DeviceInfo.h"

#include "Platform/Shell/DeviceProfile.h"
#include "Platform/Shell/SystemInfo.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

namespace
{
// An unset variable and an empty one look the same to callers: both give the empty text.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    // compare stops at the end of a shorter text, so "iP" does not match the prefix "iPad".
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The decimal number after the first comma of a model text ("iPad2,5" → 5); -1 when none.
int MinorModelNumber(const std::string& model)
{
    const size_t comma = model.find(',');
    // A digit must follow the comma directly, so "iPad2" and "iPad2," both give -1.
    if (comma == std::string::npos || comma + 1 >= model.size() || !std::isdigit((unsigned char)model[comma + 1]))
        return -1;
    return std::atoi(model.c_str() + comma + 1);
}

// Next dotted component as a number (0 once the text is used up); advances `position`.
long NextVersionPart(const std::string& version, size_t& position)
{
    long value = 0;
    while (position < version.size() && std::isdigit((unsigned char)version[position]))
    {
        // Stops accumulating once nine digits are possible, so the value stays at or below
        // 999999999 and fits a 32-bit long. Further digits are still skipped, which keeps the
        // position moving.
        if (value < 100000000)
            value = value * 10 + (version[position] - '0');
        ++position;
    }
    while (position < version.size() && !std::isdigit((unsigned char)version[position]))
        ++position;
    return value;
}

// Returns -1, 0 or 1. Parts compare as numbers, so "6.10" is above "6.9", and the shorter text is
// filled with zeros, so "6" equals "6.0". Each round consumes at least one character of a text
// that is not used up, so the loop ends.
int CompareVersions(const std::string& a, const std::string& b)
{
    size_t positionA = 0;
    size_t positionB = 0;
    while (positionA < a.size() || positionB < b.size())
    {
        const long partA = NextVersionPart(a, positionA);
        const long partB = NextVersionPart(b, positionB);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

std::atomic<bool> s_ScreenMayDim{true};
}

std::string GetLibraryDirectory()
{
    // MIREL_HOME wins over the XDG and HOME paths and gets no "mirel" folder of its own. Trailing
    // slashes are removed first: "/data/" gives "/data/Library".
    std::string root = Environment("MIREL_HOME");
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (!root.empty())
        return root + "/Library";
    std::string data = Environment("XDG_DATA_HOME");
    if (data.empty())
    {
        const std::string home = Environment("HOME");
        // With no base directory known the result is empty, and callers have to be ready for that.
        if (home.empty())
            return std::string();
        data = home + "/.local/share";
    }
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    return data + "/mirel/Library";
}

int SystemLanguageFromCode(const std::string& code)
{
    // Several codes may share a number: "hr" and "sr" both give 31, and "iw" and "in" are the
    // older codes for "he" and "id".
    static const struct { const char* code; int language; } kLanguages[] = {
        {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"hr", 31},
        {"cs", 7},  {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14},
        {"de", 15}, {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20},
        {"it", 21}, {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28},
        {"ro", 29}, {"ru", 30}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
        {"tr", 37}, {"uk", 38}, {"vi", 39}};
    const int kNoLanguage = 40;
    // Too short to hold a language code, as with the locale "C".
    if (code.size() < 2)
        return kNoLanguage;
    const char first = static_cast<char>(std::tolower((unsigned char)code[0]));
    const char second = static_cast<char>(std::tolower((unsigned char)code[1]));
    for (const auto& entry : kLanguages)
    {
        if (entry.code[0] == first && entry.code[1] == second)
            return entry.language;
    }
    return kNoLanguage;
}

int DetectSystemLanguage()
{
    // Worked out once per process, so later changes to the environment have no effect.
    static const int language = [] {
        // LANGUAGE is a list in order of preference ("pt_BR:en"); the others name one locale.
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        {
            const std::string value = Environment(variable);
            // The first non-empty variable decides, even if its language is unknown; later ones
            // are not tried. "pt_BR:en" is cut to "pt_BR", which gives 28.
            if (!value.empty())
                return SystemLanguageFromCode(value.substr(0, value.find(':')));
        }
        return SystemLanguageFromCode(std::string());
    }();
    return language;
}

int GetInternetReachability()
{
    // MIREL_REACHABILITY ("0", "1" or "2") answers in place of the interfaces, read on every call
    // so that a run can go offline and back; any other value is ignored.
    const std::string forced = Environment("MIREL_REACHABILITY");
    if (forced.size() == 1 && forced[0] >= '0' && forced[0] <= '2')
        return forced[0] - '0';
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return 0;
    int reachability = 0;
    for (ifaddrs* entry = interfaces; entry; entry = entry->ifa_next)
    {
        const unsigned flags = entry->ifa_flags;
        // ifa_addr can be null for an interface without an address. The interface must be both up
        // and running, and a single match settles the answer.
        if (entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK))
        {
            reachability = 2;
            break;
        }
    }
    // getifaddrs allocates the list, so it is freed here on both ways out of the loop.
    freeifaddrs(interfaces);
    return reachability;
}

const std::string& GetMachineModel()
{
    return GetDeviceProfile().machineModel;
}

// Goes from the narrowest test to the widest. The order matters: "iPad2,5" also begins with
// "iPad", so the catch-all rows at the end must come after the specific ones.
int DeviceGenerationFromModel(const std::string& model)
{
    static const struct { const char* model; int generation; } kExact[] = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4},
        {"iPod2,1", 5},   {"iPod3,1", 6},   {"iPod4,1", 9},   {"iPad1,1", 7}};
    static const struct { const char* prefix; int generation; } kFamilies[] = {
        {"iPhone3,", 8}, {"iPhone4,", 11}, {"iPhone5,", 13}, {"iPod5,", 14}};
    // The table's order: the iPhone rows, then iPod, then iPad; exact names never share a
    // prefix row, so testing all exact names first gives the same answers.
    for (const auto& entry : kExact)
    {
        if (model == entry.model)
            return entry.generation;
    }
    for (const auto& entry : kFamilies)
    {
        if (BeginsWith(model, entry.prefix))
            return entry.generation;
    }
    // "iPad2,4" gives 10 and "iPad2,5" gives 15. A missing minor number reads as -1 and so takes
    // the lower branch, here and for "iPad3,".
    if (BeginsWith(model, "iPad2,"))
        return MinorModelNumber(model) < 5 ? 10 : 15;
    if (BeginsWith(model, "iPad3,"))
        return MinorModelNumber(model) < 4 ? 12 : 16;
    if (BeginsWith(model, "iPhone"))
        return 10001;
    if (BeginsWith(model, "iPad"))
        return 10002;
    if (BeginsWith(model, "iPod"))
        return 10003;
    return 0;
}

int GetDeviceGeneration()
{
    // One word holds the profile's revision with its generation, so that a reader never pairs a
    // generation with the wrong profile.
    static std::atomic<uint64_t> s_Cached{0};
    // Read before the model: if the profile is replaced in between, the result is stored under the
    // old revision and the next call works it out again.
    const uint32_t revision = GetDeviceProfileRevision();
    uint64_t cached = s_Cached.load(std::memory_order_acquire);
    // The upper half holds the revision plus one, so the initial 0 does not pass for a cached
    // answer at revision 0. Generation 16 at revision 0 is stored as 1 in the upper half and 16 in
    // the lower.
    if (cached >> 32 == uint64_t(revision) + 1)
        return int(int32_t(uint32_t(cached)));
    const int generation = DeviceGenerationFromModel(GetMachineModel());
    cached = (uint64_t(revision) + 1) << 32 | uint32_t(generation);
    s_Cached.store(cached, std::memory_order_release);
    return generation;
}

int DeviceGenerationFromModel()
{
    return GetDeviceGeneration();
}

int GetApplicationPlatformCode()
{
    return GetDeviceProfile().platformCode;
}

// "iPad3,4" at scale 2 is generation 16, so it gives 130 * 2 = 260; an "iPad2,5" at scale 1 gives
// 167. Models other than iPads start from 160.
float ScreenDpiForModel(const std::string& model, float screenScale)
{
    float dpi = 160.0f;
    if (BeginsWith(model, "iPad"))
        dpi = DeviceGenerationFromModel(model) == 15 ? 167.0f : 130.0f;
    return dpi * screenScale;
}

float ComputeScreenDpi()
{
    const DeviceProfile& profile = GetDeviceProfile();
    return ScreenDpiForModel(profile.machineModel, profile.screenScale);
}

bool IsVersionInRange(const std::string& version, const std::string& minimum, const std::string& maximum)
{
    // The upper end is excluded: for "6.0" to "7.0", "6.1" is inside and "7" is outside, because
    // it equals "7.0".
    return CompareVersions(minimum, version) <= 0 && CompareVersions(version, maximum) < 0;
}

bool IsSystemVersionInRange(const std::string& minimum, const std::string& maximum)
{
    return IsVersionInRange(GetSystemVersion(), minimum, maximum);
}

const std::string& GetSystemName()
{
    return GetDeviceProfile().systemName;
}

const std::string& GetSystemVersion()
{
    return GetDeviceProfile().systemVersion;
}

std::string ComputeDeviceIdentifier()
{
    // The system's installation identity, hashed with our own prefix: stable for this install,
    // the same for every call, and not a hardware address that other applications could match.
    static const char* const kIdentitySources[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    std::string identity;
    for (const char* source : kIdentitySources)
    {
        FILE* file = std::fopen(source, "rb");
        if (!file)
            continue;
        char buffer[128];
        const size_t got = std::fread(buffer, 1, sizeof(buffer), file);
        std::fclose(file);
        identity.assign(buffer, got);
        // The trailing newline is not part of the identity; leaving it in would change the hash.
        while (!identity.empty() && std::isspace((unsigned char)identity.back()))
            identity.pop_back();
        // A file that is empty or only white space counts as absent, so the next source is tried.
        if (!identity.empty())
            break;
    }
    if (identity.empty())
    {
        std::printf("Error: no machine identity to derive the device identifier from\n");
        return std::string();
    }
    const std::string text = "mirel-device:" + identity;
    unsigned char digest[16];
    ComputeMD5(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    char hex[33];
    // Each step writes two digits and a terminator that the next step overwrites; the last
    // terminator lands in hex[32], hence the 33 characters.
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 32);
}

bool GetScreenMayDim()
{
    return s_ScreenMayDim.load();
}

void SetScreenMayDim(bool mayDim)
{
    s_ScreenMayDim.store(mayDim);
}
