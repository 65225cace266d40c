/*
 * Resolves the managed bindings' "__Internal" calls through a name-to-function table instead of a
 * library file. Native halves fill the table, which accepts only names from a fixed list. A
 * library map entry sends "__Internal" to a made-up library name, and the fallback callbacks
 * answer for that name with a dummy handle. Symbol lookups on the handle try the table first and
 * then the program's own symbols. The table is shared by registration and lookup, so both take the
 * same mutex.
 */
#include "Classes/PluginEntryPoints.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Mutex.h"

#include <mono/metadata/loader.h>
#include <mono/utils/mono-dl-fallback.h>

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <string>

namespace
{
// Registration accepts these names only, so a new binding needs its entry here before a native
// half can register it.
const char* const kEntryPointNames[] = {
    // video-ad service
    "init", "showImpact", "hideImpact", "isSupported", "getSDKVersion", "canShowCampaigns", "canShowImpact", "stopAll",
    "hasMultipleRewardItems", "getRewardItemKeys", "getDefaultRewardItemKey", "getCurrentRewardItemKey",
    "setRewardItemKey", "setDefaultRewardItemAsRewardItem", "getRewardItemDetailsWithKey", "getRewardItemDetailsKeys",
    // Adburst
    "_adBurstInit", "_adBurstCacheInterstitial", "_adBurstHasCachedInterstitial", "_adBurstShowInterstitial",
    "_adBurstCacheMoreApps", "_adBurstShowMoreApps", "_adBurstForceOrientation", "_adBurstTrackEvent",
    "_adBurstTrackEventWithMetadata", "_adBurstTrackEventWithValue", "_adBurstTrackEventWithValueAndMetadata",
    // Clipcast
    "InitClipcast", "ClipcastShow", "ClipcastShowWithPath", "ClipcastStartRecording", "ClipcastStopRecording",
    "ClipcastPauseRecording", "ClipcastResumeRecording", "ClipcastIsRecording", "ClipcastIsPaused",
    "ClipcastSnapshotRenderbuffer", "ClipcastPlayLastRecording", "ClipcastSetMetadata", "ClipcastSetTargetFPS",
    "ClipcastSetMotionFactor", "ClipcastSetMaxRecordingMinutesLength", "ClipcastSetLowMemoryDevice",
    "ClipcastSetDisableSingleCoreDevices", "ClipcastIsSupported",
    // Statwise
    "_statwiseStartSession", "_statwiseLogEvent", "_statwiseLogEventWithParameters", "_statwiseEndTimedEvent",
    "_statwiseSetAge", "_statwiseSetGender", "_statwiseSetUserId", "_statwiseSetSessionReportsOnCloseEnabled",
    "_statwiseSetSessionReportsOnPauseEnabled", "_statwiseAdsInitialize", "_statwiseAdsSetUserCookies",
    "_statwiseAdsClearUserCookies", "_statwiseAdsSetKeywords", "_statwiseAdsClearKeywords", "_statwiseFetchAdForSpace",
    "_statwiseIsAdAvailableForSpace", "_statwiseFetchAndDisplayAdForSpace", "_statwiseDisplayAdForSpace",
    "_statwiseRemoveAdFromSpace",
    // Game Center
    "_gameCenterIsGameCenterAvailable", "_gameCenterAuthenticateLocalPlayer", "_gameCenterIsPlayerAuthenticated",
    "_gameCenterPlayerAlias", "_gameCenterPlayerIdentifier", "_gameCenterIsUnderage", "_gameCenterRetrieveFriends",
    "_gameCenterLoadPlayerData", "_gameCenterLoadProfilePhotoForLocalPlayer",
    "_gameCenterLoadLeaderboardLeaderboardTitles", "_gameCenterReportScore", "_gameCenterShowLeaderboardWithTimeScope",
    "_gameCenterShowLeaderboardWithTimeScopeAndLeaderboardId", "_gameCenterRetrieveScores",
    "_gameCenterRetrieveScoresForLeaderboard", "_gameCenterRetrieveScoresForPlayerId",
    "_gameCenterRetrieveScoresForPlayerIdAndLeaderboard", "_gameCenterReportAchievement", "_gameCenterGetAchievements",
    "_gameCenterResetAchievements", "_gameCenterShowAchievements", "_gameCenterRetrieveAchievementMetadata",
    "_gameCenterShowCompletionBannerForAchievements",
    // PromoNest
    "_PromoNestCancelRequest", "_PromoNestOptOutStatus", "_PromoNestSetOptOutStatus", "_PromoNestOpenRequest",
    "_PromoNestMetadataRequest", "_PromoNestContentRequest", "_PromoNestPreloadRequest",
    // the game itself
    "ext_ShowAlert", "ext_LaunchGameCenter"};

// The library name "__Internal" is mapped to; no file of that name exists, so the runtime's own
// loading fails and the fallback below answers for it.
const char kEntryPointLibrary[] = "mirel-native-entry-points";
// Only the address matters; the value is never read.
int g_LibraryHandle = 0; // the fallback's handle: any non-null address

// Built on first use, so a registration made during static initialization still finds a
// constructed mutex.
Mutex& TableMutex()
{
    static Mutex mutex;
    return mutex;
}

// Touch it only with TableMutex held. The keys are copies, so a registering caller need not keep
// its name string alive.
std::map<std::string, void*>& Table()
{
    static std::map<std::string, void*> table;
    return table;
}

// Exact, case-sensitive match; it needs no lock because the list is constant.
bool IsListed(const char* name)
{
    for (const char* listed : kEntryPointNames)
        if (std::strcmp(listed, name) == 0)
            return true;
    return false;
}

// Matches by substring because the runtime may try a library name with a prefix or suffix added.
// Null for any other name leaves that library to the runtime's own error handling.
void* LoadLibrary(const char* name, int, char**, void*)
{
    return name && std::strstr(name, kEntryPointLibrary) ? &g_LibraryHandle : nullptr;
}

// Answers only for the handle LoadLibrary gave out. A registered function wins over a program
// symbol of the same name, which matters for plain names such as "init".
void* FindSymbol(void* handle, const char* name, char** error, void*)
{
    if (handle != &g_LibraryHandle || !name)
        return nullptr;
    if (void* function = FindPluginEntryPoint(name))
        return function;
    // Not a plug-in entry point: what "__Internal" means without the table.
    if (void* symbol = dlsym(RTLD_DEFAULT, name))
        return symbol;
    // Clears the caller's error pointer, so no unset message is read after a failed lookup.
    if (error)
        *error = nullptr;
    return nullptr;
}

// The handle is the address of a static, so there is nothing to free.
void* CloseLibrary(void*, void*)
{
    return nullptr;
}
} // namespace

const char* const* GetPluginEntryPointNames(size_t& count)
{
    // The array has no null terminator, so callers must go by this count. It stays owned here.
    count = sizeof(kEntryPointNames) / sizeof(kEntryPointNames[0]);
    return kEntryPointNames;
}

// Registering a name again replaces its function. A null function is reported as such even when
// the name is unlisted too.
bool RegisterPluginEntryPoint(const char* name, void* function)
{
    if (!name || !function || !IsListed(name))
    {
        ErrorString(std::string("RegisterPluginEntryPoint: '") + (name ? name : "(null)") +
                    (function ? "' is not a plug-in entry point" : "' has no function"));
        return false;
    }
    Mutex::AutoLock lock(TableMutex());
    Table()[name] = function;
    return true;
}

void* FindPluginEntryPoint(const char* name)
{
    if (!name)
        return nullptr;
    // The lock covers both the search and the read of the entry, since another thread may be
    // inserting.
    Mutex::AutoLock lock(TableMutex());
    const auto found = Table().find(name);
    return found == Table().end() ? nullptr : found->second;
}

void RegisterNativeEntryPointsWithRuntime()
{
    // A second call must do nothing, or the runtime would get a second set of fallback callbacks.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mono_dl_fallback_register(&LoadLibrary, &FindSymbol, &CloseLibrary, nullptr);
    // The null assembly makes the mapping global, and the null function names keep each method's
    // own name.
    mono_dllmap_insert(nullptr, "__Internal", nullptr, kEntryPointLibrary, nullptr);
}
