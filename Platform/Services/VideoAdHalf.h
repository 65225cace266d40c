#pragma once
// The video-ad service's local native half. It answers the managed binding as the service would,
// from the service script's "videoAd" section, through the local service frame, with the messages
// the facade's object (named at init) receives. It plays nothing: once initialised it makes the
// campaigns available (or fails to fetch them) after the scripted ticks; a show puts up a
// full-screen ad (the engine paused, FullScreenAd) for the scripted ticks and answers
// "onImpactOpen", "onVideoStarted" and "onVideoCompleted" (the reward item's key) while it is up;
// the tick that resumes the engine posts "onImpactClose".
//
//   {"videoAd": {"campaigns": "available",     // or "fail": the answer to init
//                "campaignTicks": 2,           // ticks from init to that answer (default 2)
//                "impactTicks": 3,             // ticks a show stays up (default 3), or "never":
//                                              // only the shell's real-time bound ends it
//                "rewardItems": ["coins", "gems"],   // the keys, the first the default
//                "rewardDetails": {"coins": "Coins;coins.png"}}}  // name and picture by key
//
// A key without details reads as "<key>;<key>.png". The game id is checked for presence and then
// dropped: it is never kept nor logged. Every call is kept, in order, for inspection.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class VideoAdHalf
{
public:
    // The section's JSON text (empty: no section); wrong members are one logged error each.
    void Configure(const std::string& sectionText);
    void Reset();

    void Init(const char* gameId, bool testMode, bool debugMode, const char* objectName, bool useNativeUI);
    bool ShowImpact(bool openAnimated, bool noOfferScreen, const char* gamerSid, bool mute, bool deviceOrientation);
    bool HideImpact();
    bool IsSupported();
    std::string SdkVersion();
    bool CanShowCampaigns();
    bool CanShowImpact();
    void StopAll();
    bool HasMultipleRewardItems();
    std::string RewardItemKeys();
    std::string DefaultRewardItemKey();
    std::string CurrentRewardItemKey();
    bool SetRewardItemKey(const char* key);
    bool SetDefaultRewardItemAsRewardItem();
    std::string RewardItemDetails(const char* key);
    std::string RewardItemDetailsKeys();

    // The entry points called since the last take, one per call, by name.
    std::vector<std::string> TakeCalls();
    bool CampaignsAvailable() const;

private:
    void Called(const char* entry);
    std::string DetailsOf(const std::string& key) const;
    bool Ready() const; // under the lock

    mutable std::mutex m_Lock;
    bool m_CampaignsSucceed = true;
    int m_CampaignTicks = 2;
    int m_ImpactTicks = 3; // FullScreenAd::kUntilClosed for "never"
    std::vector<std::string> m_Items = {"coins"};
    std::map<std::string, std::string> m_Details;
    bool m_Initialised = false;
    bool m_Available = false;
    bool m_Open = false; // this half's screen is up or asked for
    uint64_t m_AvailableFrame = 0;
    std::string m_Object;
    std::string m_Current;
    std::vector<std::string> m_Calls;
};

VideoAdHalf& GetVideoAdHalf();

// The half's entry points, registered by the shell under the binding's sixteen names. A text
// result points into a buffer of the calling thread, valid until its next call.
extern "C" {
void VideoAdHalfInit(const char* gameId, int testMode, int debugMode, const char* objectName, int useNativeUI);
int VideoAdHalfShowImpact(int openAnimated, int noOfferScreen, const char* gamerSid, int mute, int deviceOrientation);
int VideoAdHalfHideImpact();
int VideoAdHalfIsSupported();
const char* VideoAdHalfGetSDKVersion();
int VideoAdHalfCanShowCampaigns();
int VideoAdHalfCanShowImpact();
void VideoAdHalfStopAll();
int VideoAdHalfHasMultipleRewardItems();
const char* VideoAdHalfGetRewardItemKeys();
const char* VideoAdHalfGetDefaultRewardItemKey();
const char* VideoAdHalfGetCurrentRewardItemKey();
int VideoAdHalfSetRewardItemKey(const char* key);
int VideoAdHalfSetDefaultRewardItemAsRewardItem();
const char* VideoAdHalfGetRewardItemDetailsWithKey(const char* key);
const char* VideoAdHalfGetRewardItemDetailsKeys();
}

// The sixteen (name, function) pairs for the plug-in entry-point table, in the binding's order.
struct VideoAdEntryPoint
{
    const char* name;
    void* function;
};
const std::vector<VideoAdEntryPoint>& VideoAdEntryPoints();
