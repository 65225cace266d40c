#pragma once
// The interstitial and more-apps ad service's local native half. It answers the managed binding
// as the service would, from the service script's "adBurst" section, through the local service
// frame, with the messages the manager object "AdBurstManager" receives. An interstitial or the
// more-apps screen is shown as a paused engine (FullScreenAd) for the scripted ticks; the tick
// that resumes the engine posts "didDismissInterstitial" (the location) or "didFinishMoreApps".
//
//   {"adBurst": {"interstitialTicks": 3,          // ticks an interstitial stays up (default 3)
//                "interstitialResult": "dismiss", // or "close", "click": the closing message
//                "cache": "success",              // or "fail": the answer to a cache request
//                "moreAppsTicks": 2, "moreAppsResult": "dismiss"}}
//
// Until it is initialised with an application id and signature, every show and cache request
// fails ("didFailToLoadInterstitial" / "didFailToLoadMoreApps"). The credentials are checked for
// presence and then dropped: they are never kept nor logged. Tracked events are kept in memory
// for inspection only.

#include <mutex>
#include <set>
#include <string>
#include <vector>

class AdBurstHalf
{
public:
    struct TrackedEvent
    {
        std::string name;
        float value = 0;
        bool hasValue = false;
        std::string metadata; // the JSON text as received, "" for none
    };

    // The section's JSON text (empty: no section); wrong members are one logged error each.
    void Configure(const std::string& sectionText);
    void Reset();

    void Init(const char* appId, const char* appSignature);
    void CacheInterstitial(const char* location);
    bool HasCachedInterstitial(const char* location) const;
    void ShowInterstitial(const char* location);
    void CacheMoreApps();
    void ShowMoreApps();
    void ForceOrientation(const char* orientation);
    void Track(const char* name, const float* value, const char* metadata);

    bool Initialised() const;
    // The last of the four orientations forced, "" while none was.
    std::string ForcedOrientation() const;
    std::vector<TrackedEvent> TrackedEvents() const;

private:
    mutable std::mutex m_Lock;
    int m_InterstitialTicks = 3;
    std::string m_InterstitialResult = "dismiss";
    bool m_CacheSucceeds = true;
    int m_MoreAppsTicks = 2;
    std::string m_MoreAppsResult = "dismiss";
    bool m_Initialised = false;
    std::set<std::string> m_Cached;
    std::string m_Orientation;
    std::vector<TrackedEvent> m_Tracked;
};

AdBurstHalf& GetAdBurstHalf();

// The half's entry points, registered by the shell under the binding's "_adBurst..." names.
extern "C" {
void AdBurstHalfInit(const char* appId, const char* appSignature);
void AdBurstHalfCacheInterstitial(const char* location);
int AdBurstHalfHasCachedInterstitial(const char* location);
void AdBurstHalfShowInterstitial(const char* location);
void AdBurstHalfCacheMoreApps();
void AdBurstHalfShowMoreApps();
void AdBurstHalfForceOrientation(const char* orientation);
void AdBurstHalfTrackEvent(const char* name);
void AdBurstHalfTrackEventWithMetadata(const char* name, const char* metadata);
void AdBurstHalfTrackEventWithValue(const char* name, float value);
void AdBurstHalfTrackEventWithValueAndMetadata(const char* name, float value, const char* metadata);
}
