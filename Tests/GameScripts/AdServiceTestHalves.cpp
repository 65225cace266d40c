/*
 * Exports the C functions that the game's ad and analytics scripts call, and writes each call as a
 * line into one shared log. Cache and fetch calls also leave a key in a shared set, which the
 * availability queries look up, while the video-ad functions answer from a shared map. Two
 * internal calls link this to the managed tests: one sets an answer, the other takes the log and
 * empties all three stores. A test therefore sets its answers first, runs the script code, and
 * takes the log last.
 */
#include "Tests/GameScripts/AdServiceTestHalves.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace
{
// One line per call: "<entry>|<argument>|...", a null text as "(null)".
std::string& Calls()
{
    // A static inside a function is built on first use, so an entry point can be called without
    // depending on the order in which files set up their globals. The other two stores work the
    // same way.
    static std::string calls;
    return calls;
}

// Keys start with "interstitial " or "space ", so the same name used in both services does not
// count as cached in the other.
std::set<std::string>& Cached()
{
    static std::set<std::string> cached;
    return cached;
}

std::string Arg(const char* text)
{
    return text ? text : "(null)";
}

std::string Arg(int value)
{
    return std::to_string(value);
}

// %g keeps six significant digits and drops trailing zeros, so 2.5f is logged as "2.5", 1.0f as
// "1" and 0.1f as "0.1", without the float's rounding error showing.
std::string Arg(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Calls without arguments pick this plain overload over the template, and their line has no
// separator.
void Record(const char* entry)
{
    Calls() += std::string(entry) + "\n";
}

template <typename... Args>
void Record(const char* entry, Args... args)
{
    // The fold below runs over the arguments from left to right, and the matching Arg overload
    // turns each into text. Record("_statwiseLogEvent", "lap", 1) adds the line
    // "_statwiseLogEvent|lap|1".
    std::string line = entry;
    ((line += "|" + Arg(args)), ...);
    Calls() += line + "\n";
}

// What the host's video-ad half answers, by entry point ("1" is true for the bool ones); an entry
// without an answer gives false or "".
std::map<std::string, std::string>& VideoAdAnswers()
{
    static std::map<std::string, std::string> answers;
    return answers;
}

// A second answer for the same entry replaces the first, and it holds for every call until the log
// is taken.
void Native_AnswerVideoAd(MonoString* entry, MonoString* answer)
{
    VideoAdAnswers()[ScriptingStringToStdString(entry)] = ScriptingStringToStdString(answer);
}

// Only the exact text "1" is true; "true" or "2" gives 0. Looking up with find keeps a query from
// adding an empty answer to the map.
int VideoAdBool(const char* entry)
{
    const auto found = VideoAdAnswers().find(entry);
    return found != VideoAdAnswers().end() && found->second == "1" ? 1 : 0;
}

// The pointer leads into the string stored in the map, so it is valid only until that answer is
// changed or the log is taken. Callers must not free it.
const char* VideoAdText(const char* entry)
{
    const auto found = VideoAdAnswers().find(entry);
    return found != VideoAdAnswers().end() ? found->second.c_str() : "";
}

MonoString* Native_TakeAdServiceCalls()
{
    // The managed string has to be made before the log is cleared. The cached names and the
    // answers go too, so nothing carries over into the next test.
    MonoString* taken = CreateScriptingStringFromStdString(Calls());
    Calls().clear();
    Cached().clear();
    VideoAdAnswers().clear();
    return taken;
}
} // namespace

// C linkage keeps the plain function name and default visibility exports it, so that the scripts'
// native calls can find these functions by name.
#define HALF extern "C" __attribute__((visibility("default")))

HALF void _adBurstInit(const char* id, const char* signature) { Record("_adBurstInit", id, signature); }
HALF void _adBurstCacheInterstitial(const char* location)
{
    Record("_adBurstCacheInterstitial", location);
    Cached().insert("interstitial " + Arg(location));
}
HALF int _adBurstHasCachedInterstitial(const char* location)
{
    // The query is logged as well, so tests see it among the calls. Showing an interstitial does
    // not remove it from the set, so the answer stays 1 until the log is taken.
    Record("_adBurstHasCachedInterstitial", location);
    return Cached().count("interstitial " + Arg(location)) ? 1 : 0;
}
HALF void _adBurstShowInterstitial(const char* location) { Record("_adBurstShowInterstitial", location); }
HALF void _adBurstCacheMoreApps() { Record("_adBurstCacheMoreApps"); }
HALF void _adBurstShowMoreApps() { Record("_adBurstShowMoreApps"); }
HALF void _adBurstForceOrientation(const char* orientation) { Record("_adBurstForceOrientation", orientation); }
HALF void _adBurstTrackEvent(const char* name) { Record("_adBurstTrackEvent", name); }
HALF void _adBurstTrackEventWithMetadata(const char* name, const char* metadata)
{
    Record("_adBurstTrackEventWithMetadata", name, metadata);
}
HALF void _adBurstTrackEventWithValue(const char* name, float value) { Record("_adBurstTrackEventWithValue", name, value); }
HALF void _adBurstTrackEventWithValueAndMetadata(const char* name, float value, const char* metadata)
{
    Record("_adBurstTrackEventWithValueAndMetadata", name, value, metadata);
}

HALF void _statwiseStartSession(const char* key) { Record("_statwiseStartSession", key); }
HALF void _statwiseLogEvent(const char* name, int timed) { Record("_statwiseLogEvent", name, timed); }
HALF void _statwiseLogEventWithParameters(const char* name, const char* parameters, int timed)
{
    Record("_statwiseLogEventWithParameters", name, parameters, timed);
}
HALF void _statwiseEndTimedEvent(const char* name, const char* parameters) { Record("_statwiseEndTimedEvent", name, parameters); }
HALF void _statwiseSetAge(int age) { Record("_statwiseSetAge", age); }
HALF void _statwiseSetGender(const char* gender) { Record("_statwiseSetGender", gender); }
HALF void _statwiseSetUserId(const char* id) { Record("_statwiseSetUserId", id); }
HALF void _statwiseSetSessionReportsOnCloseEnabled(int on) { Record("_statwiseSetSessionReportsOnCloseEnabled", on); }
HALF void _statwiseSetSessionReportsOnPauseEnabled(int on) { Record("_statwiseSetSessionReportsOnPauseEnabled", on); }
HALF void _statwiseAdsInitialize(int testAds) { Record("_statwiseAdsInitialize", testAds); }
HALF void _statwiseAdsSetUserCookies(const char* cookies) { Record("_statwiseAdsSetUserCookies", cookies); }
HALF void _statwiseAdsClearUserCookies() { Record("_statwiseAdsClearUserCookies"); }
HALF void _statwiseAdsSetKeywords(const char* keywords) { Record("_statwiseAdsSetKeywords", keywords); }
HALF void _statwiseAdsClearKeywords() { Record("_statwiseAdsClearKeywords"); }
HALF void _statwiseFetchAdForSpace(const char* space, int size)
{
    Record("_statwiseFetchAdForSpace", space, size);
    // The size is logged but is not part of the key: a space fetched with size 1 is also available
    // when asked for with size 2. Of the space calls only this one adds a key, and removing an ad
    // does not erase it.
    Cached().insert("space " + Arg(space));
}
HALF int _statwiseIsAdAvailableForSpace(const char* space, int size)
{
    Record("_statwiseIsAdAvailableForSpace", space, size);
    return Cached().count("space " + Arg(space)) ? 1 : 0;
}
HALF void _statwiseFetchAndDisplayAdForSpace(const char* space, int size) { Record("_statwiseFetchAndDisplayAdForSpace", space, size); }
HALF void _statwiseDisplayAdForSpace(const char* space, int size) { Record("_statwiseDisplayAdForSpace", space, size); }
HALF void _statwiseRemoveAdFromSpace(const char* space) { Record("_statwiseRemoveAdFromSpace", space); }

// The video-ad service's sixteen entry points.
HALF void init(const char* gameId, int testMode, int debugMode, const char* objectName, int useNativeUI)
{
    Record("init", gameId, testMode, debugMode, objectName, useNativeUI);
}
HALF int showImpact(int openAnimated, int noOfferScreen, const char* gamerSid, int mute, int deviceOrientation)
{
    Record("showImpact", openAnimated, noOfferScreen, gamerSid, mute, deviceOrientation);
    // The answer depends on the entry name alone, not on the five arguments.
    return VideoAdBool("showImpact");
}
// The # operator turns the name into text, so the exported function, its log line and its key in
// the answers are the same word. VIDEO_AD_BOOL(isSupported) defines isSupported(), logs
// "isSupported" and looks up that key.
#define VIDEO_AD_BOOL(name) \
    HALF int name() { Record(#name); return VideoAdBool(#name); }
#define VIDEO_AD_TEXT(name) \
    HALF const char* name() { Record(#name); return VideoAdText(#name); }
VIDEO_AD_BOOL(hideImpact)
VIDEO_AD_BOOL(isSupported)
VIDEO_AD_TEXT(getSDKVersion)
VIDEO_AD_BOOL(canShowCampaigns)
VIDEO_AD_BOOL(canShowImpact)
HALF void stopAll() { Record("stopAll"); }
VIDEO_AD_BOOL(hasMultipleRewardItems)
VIDEO_AD_TEXT(getRewardItemKeys)
VIDEO_AD_TEXT(getDefaultRewardItemKey)
VIDEO_AD_TEXT(getCurrentRewardItemKey)
HALF int setRewardItemKey(const char* key) { Record("setRewardItemKey", key); return VideoAdBool("setRewardItemKey"); }
VIDEO_AD_BOOL(setDefaultRewardItemAsRewardItem)
HALF const char* getRewardItemDetailsWithKey(const char* key)
{
    // The key appears only in the log; every key gets the one answer set for this entry.
    Record("getRewardItemDetailsWithKey", key);
    return VideoAdText("getRewardItemDetailsWithKey");
}
VIDEO_AD_TEXT(getRewardItemDetailsKeys)
#undef VIDEO_AD_BOOL
#undef VIDEO_AD_TEXT

#undef HALF

const std::vector<InternalCallEntry>& AdServiceHostCalls()
{
    // Each entry pairs a managed method, written as namespace, class and method, with the function
    // that serves it. The list is static, so the returned reference stays valid after the call.
    static const std::vector<InternalCallEntry> calls = {
        {"MirelGameTests.AdServiceCalls::Take", reinterpret_cast<const void*>(&Native_TakeAdServiceCalls)},
        {"MirelGameTests.VideoAdHostHalf::Answer", reinterpret_cast<const void*>(&Native_AnswerVideoAd)},
    };
    return calls;
}
