/*
 * Holds the scripted state of one process-wide video-ad half behind a mutex and answers the
 * binding's calls from it. Configure loads the settings, Init turns them into a delayed message
 * plus the frame from which shows are allowed, and ShowImpact gives a screen to the shared
 * FullScreenAd and queues the messages around it. The extern "C" functions near the end forward to
 * the single instance, and VideoAdEntryPoints pairs them with their names. The lock is released
 * before each Answer, Show or Close, because the closure given to Show takes the same lock.
 */
#include "Platform/Services/VideoAdHalf.h"

#include "Platform/Services/FullScreenAd.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/ServiceCallRecord.h"
#include "Platform/Services/ServiceSectionReader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
const char kSection[] = "videoAd";
const char kSdkVersion[] = "local-1.0";
// Same order as the fallback text built by DetailsOf: the name first, the picture second.
const char kDetailsKeys[] = "name;picture";
const size_t kMaxCalls = 4096; // a long run keeps the latest only

// Constructing a std::string from a null pointer is undefined, so null becomes the empty text
// here.
std::string Text(const char* text)
{
    return text ? text : "";
}

// {"coins", "gems"} gives "coins;gems"; a single part carries no separator.
std::string Joined(const std::vector<std::string>& parts)
{
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i)
        joined += (i ? ";" : "") + parts[i];
    return joined;
}

const char* Buffered(std::string text)
{
    // The text results share this one buffer per thread, so a second text call replaces what the
    // first pointer shows. Moving the text in keeps it alive after the temporary it came from is
    // gone.
    thread_local std::string buffer;
    buffer = std::move(text);
    return buffer.c_str();
}
} // namespace

void VideoAdHalf::Configure(const std::string& sectionText)
{
    // Puts the defaults back first, so members left out of the new section do not inherit the
    // previous script. It must run before the lock below is taken, because Reset locks the same
    // non-recursive mutex.
    Reset();
    const nlohmann::json section = ServiceSection::Parse(kSection, sectionText);
    if (section.is_discarded())
        return;
    std::lock_guard<std::mutex> hold(m_Lock);
    // The current setting is the starting text, so it stands if ReadChoice writes nothing.
    std::string campaigns = m_CampaignsSucceed ? "available" : "fail";
    ServiceSection::ReadChoice(kSection, section, "campaigns", {"available", "fail"}, campaigns);
    m_CampaignsSucceed = campaigns == "available";
    ServiceSection::ReadTicks(kSection, section, "campaignTicks", m_CampaignTicks);
    // "never" is a text, not a number, so it is picked out before the tick reader sees the member.
    const auto impact = section.find("impactTicks");
    if (impact != section.end() && impact->is_string() && impact->get<std::string>() == "never")
        m_ImpactTicks = FullScreenAd::kUntilClosed;
    else
        ServiceSection::ReadTicks(kSection, section, "impactTicks", m_ImpactTicks);
    // The list is replaced whole or not at all: ["coins", "a;b"] has one bad key, so the default
    // {"coins"} stays. Refusing an empty list keeps m_Items non-empty, which the unchecked front()
    // calls in this class rely on.
    const auto items = section.find("rewardItems");
    if (items != section.end())
    {
        std::vector<std::string> keys;
        bool good = items->is_array() && !items->empty();
        // A value already found bad is swapped for an empty array, so the loop body does not run
        // on it.
        for (const auto& item : good ? *items : nlohmann::json::array())
        {
            // A key holding the separator would split into two keys on the managed side.
            if (!item.is_string() || item.get<std::string>().find(';') != std::string::npos)
                good = false;
            else
                keys.push_back(item.get<std::string>());
        }
        if (good)
            m_Items = keys;
        else
            ErrorString("videoAd service script: 'rewardItems' is not a non-empty list of keys without ';'; left out");
    }
    const auto details = section.find("rewardDetails");
    if (details != section.end())
    {
        if (!details->is_object())
            ErrorString("videoAd service script: 'rewardDetails' is not an object; left out");
        else
            for (const auto& entry : details->items())
            {
                // Entries are judged one by one, unlike the reward items: a bad one is dropped and
                // the others are kept. Keys are not compared with m_Items here; RewardItemDetails
                // does that when asked.
                if (entry.value().is_string())
                    m_Details[entry.key()] = entry.value().get<std::string>();
                else
                    ErrorString("videoAd service script: 'rewardDetails' of '" + entry.key() + "' is not a text; left out");
            }
    }
}

// Repeats the defaults of the member initialisers in the class, so a changed default has to be
// changed in both places.
void VideoAdHalf::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_CampaignsSucceed = true;
    m_CampaignTicks = 2;
    m_ImpactTicks = 3;
    m_Items = {"coins"};
    m_Details.clear();
    m_Initialised = m_Available = m_Open = false;
    m_AvailableFrame = 0;
    m_Object.clear();
    m_Current.clear();
    m_Calls.clear();
}

// Touches m_Calls without locking, so the caller must already hold m_Lock. The entry points call
// it before any early return, so refused calls are recorded too.
void VideoAdHalf::Called(const char* entry)
{
    // At 4096 entries the oldest is dropped before the new one is added, so the list stays at 4096
    // or below and in call order.
    if (m_Calls.size() >= kMaxCalls)
        m_Calls.erase(m_Calls.begin());
    m_Calls.push_back(entry);
    RecordServiceCall(entry);
}

// Decides the outcome under the lock, then sends the message from copies once the lock is
// released. The three flags do not affect the result.
void VideoAdHalf::Init(const char* gameId, bool, bool, const char* objectName, bool)
{
    std::string object, method;
    int ticks;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Called("init");
        // Only whether an id was given is kept; it is never logged.
        m_Initialised = gameId && *gameId && objectName && *objectName;
        m_Object = Text(objectName);
        // A repeated init withdraws the earlier readiness until its own answer is due, and the
        // line below discards a reward key chosen before.
        m_Available = false;
        m_Current = m_Items.front();
        // Without an object name there is nobody to address, so no message is sent. A missing game
        // id with a named object still gets "onCampaignsFetchFailed".
        if (m_Object.empty())
            return;
        method = m_Initialised && m_CampaignsSucceed ? "onCampaignsAvailable" : "onCampaignsFetchFailed";
        object = m_Object;
        ticks = m_CampaignTicks;
    }
    LocalServiceFrame& frame = GetLocalServiceFrame();
    frame.Answer(object, method, "", ticks);
    if (method == "onCampaignsAvailable")
    {
        // Usable from the frame that posts their message on.
        std::lock_guard<std::mutex> hold(m_Lock);
        m_Available = true;
        // With 2 ticks at frame 10, shows are allowed from frame 12. A tick count of 0 is raised
        // to 1, so readiness starts on the next frame at the earliest.
        m_AvailableFrame = frame.FrameCount() + uint64_t(std::max(1, ticks));
    }
}

// The flag says that the campaigns succeeded, and the frame number holds the answer back until it
// is due. A show does not use readiness up: it lasts until the next Init or Reset.
bool VideoAdHalf::Ready() const
{
    return m_Available && GetLocalServiceFrame().FrameCount() >= m_AvailableFrame;
}

bool VideoAdHalf::ShowImpact(bool, bool, const char*, bool, bool)
{
    std::string object, key;
    int ticks;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Called("showImpact");
        if (!Ready())
            return false;
        // Copied under the lock, so a key or object changed while the ad is up does not alter this
        // show's messages.
        object = m_Object;
        key = m_Current;
        ticks = m_ImpactTicks;
    }
    // The closure runs after this method may have returned, so it owns its copy of the object
    // name. It also uses this, which must outlive the screen; the static instance from
    // GetVideoAdHalf does.
    const bool shown = GetFullScreenAd().Show("video ad", ticks, [this, object] {
        {
            std::lock_guard<std::mutex> hold(m_Lock);
            m_Open = false;
        }
        GetLocalServiceFrame().Answer(object, "onImpactClose", "", 1);
    });
    if (!shown)
        return false; // another full-screen ad is up
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // Marked only after Show has accepted, so a refused show gives HideImpact and StopAll no
        // hold over someone else's ad.
        m_Open = true;
    }
    LocalServiceFrame& frame = GetLocalServiceFrame();
    // The three messages are queued in this order with the same one-tick delay; only the last
    // carries a text, the reward key copied at the start.
    frame.Answer(object, "onImpactOpen", "", 1);
    frame.Answer(object, "onVideoStarted", "", 1);
    frame.Answer(object, "onVideoCompleted", key, 1);
    return true;
}

// Only this half's own screen: an interstitial of another half stays up.
bool VideoAdHalf::HideImpact()
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Called("hideImpact");
        if (!m_Open)
            return false;
    }
    // Called with the lock released: if Close runs the closure from ShowImpact on this thread,
    // that closure has to lock m_Lock itself.
    return GetFullScreenAd().Close();
}

bool VideoAdHalf::IsSupported()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("isSupported");
    return true;
}

std::string VideoAdHalf::SdkVersion()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("getSDKVersion");
    return kSdkVersion;
}

// Looks at readiness alone, so it can be true while another full-screen ad is up; CanShowImpact
// also rules that out.
bool VideoAdHalf::CanShowCampaigns()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("canShowCampaigns");
    return Ready();
}

bool VideoAdHalf::CanShowImpact()
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Called("canShowImpact");
        if (!Ready())
            return false;
    }
    return !GetFullScreenAd().IsShowing();
}

// Closes this half's own screen as HideImpact does, but reports nothing. Availability is left as
// it was, so a later show needs no new init.
void VideoAdHalf::StopAll()
{
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        Called("stopAll");
        if (!m_Open)
            return;
    }
    GetFullScreenAd().Close();
}

bool VideoAdHalf::HasMultipleRewardItems()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("hasMultipleRewardItems");
    return m_Items.size() > 1;
}

std::string VideoAdHalf::RewardItemKeys()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("getRewardItemKeys");
    return Joined(m_Items);
}

std::string VideoAdHalf::DefaultRewardItemKey()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("getDefaultRewardItemKey");
    return m_Items.front();
}

std::string VideoAdHalf::CurrentRewardItemKey()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("getCurrentRewardItemKey");
    // m_Current is empty until Init or one of the setters fills it; until then the first key
    // answers.
    return m_Current.empty() ? m_Items.front() : m_Current;
}

// Accepts only a key from the current list. A refused key returns false and leaves the earlier
// choice in place; null is looked up as the empty text.
bool VideoAdHalf::SetRewardItemKey(const char* key)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("setRewardItemKey");
    if (std::find(m_Items.begin(), m_Items.end(), Text(key)) == m_Items.end())
        return false;
    m_Current = Text(key);
    return true;
}

bool VideoAdHalf::SetDefaultRewardItemAsRewardItem()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("setDefaultRewardItemAsRewardItem");
    m_Current = m_Items.front();
    return true;
}

// Reads m_Details without locking, so the caller holds m_Lock. A scripted text is returned exactly
// as written; only a key without one gets the built fallback, such as "gems;gems.png".
std::string VideoAdHalf::DetailsOf(const std::string& key) const
{
    const auto found = m_Details.find(key);
    return found != m_Details.end() ? found->second : key + ";" + key + ".png";
}

std::string VideoAdHalf::RewardItemDetails(const char* key)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("getRewardItemDetailsWithKey");
    // A key outside the reward list gives an empty text even if the script holds details for it.
    if (std::find(m_Items.begin(), m_Items.end(), Text(key)) == m_Items.end())
        return "";
    return DetailsOf(Text(key));
}

std::string VideoAdHalf::RewardItemDetailsKeys()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    Called("getRewardItemDetailsKeys");
    return kDetailsKeys;
}

std::vector<std::string> VideoAdHalf::TakeCalls()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    std::vector<std::string> taken;
    // The swap hands over the list and empties it in one step under the lock, so a call made
    // meanwhile lands in either this result or the next, not both.
    taken.swap(m_Calls);
    return taken;
}

// Gives the same answer as CanShowCampaigns without recording a call, so checking it does not
// disturb what TakeCalls returns.
bool VideoAdHalf::CampaignsAvailable() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return Ready();
}

VideoAdHalf& GetVideoAdHalf()
{
    // Built on first use, once even if several threads arrive together.
    static VideoAdHalf half;
    return half;
}

extern "C" {
// The C interface carries flags as int: any non-zero value counts as true going in, and bool
// results come back as 0 or 1.
void VideoAdHalfInit(const char* gameId, int testMode, int debugMode, const char* objectName, int useNativeUI)
{
    GetVideoAdHalf().Init(gameId, testMode != 0, debugMode != 0, objectName, useNativeUI != 0);
}
int VideoAdHalfShowImpact(int openAnimated, int noOfferScreen, const char* gamerSid, int mute, int deviceOrientation)
{
    return GetVideoAdHalf().ShowImpact(openAnimated != 0, noOfferScreen != 0, gamerSid, mute != 0, deviceOrientation != 0);
}
int VideoAdHalfHideImpact() { return GetVideoAdHalf().HideImpact(); }
int VideoAdHalfIsSupported() { return GetVideoAdHalf().IsSupported(); }
const char* VideoAdHalfGetSDKVersion() { return Buffered(GetVideoAdHalf().SdkVersion()); }
int VideoAdHalfCanShowCampaigns() { return GetVideoAdHalf().CanShowCampaigns(); }
int VideoAdHalfCanShowImpact() { return GetVideoAdHalf().CanShowImpact(); }
void VideoAdHalfStopAll() { GetVideoAdHalf().StopAll(); }
int VideoAdHalfHasMultipleRewardItems() { return GetVideoAdHalf().HasMultipleRewardItems(); }
const char* VideoAdHalfGetRewardItemKeys() { return Buffered(GetVideoAdHalf().RewardItemKeys()); }
const char* VideoAdHalfGetDefaultRewardItemKey() { return Buffered(GetVideoAdHalf().DefaultRewardItemKey()); }
const char* VideoAdHalfGetCurrentRewardItemKey() { return Buffered(GetVideoAdHalf().CurrentRewardItemKey()); }
int VideoAdHalfSetRewardItemKey(const char* key) { return GetVideoAdHalf().SetRewardItemKey(key); }
int VideoAdHalfSetDefaultRewardItemAsRewardItem() { return GetVideoAdHalf().SetDefaultRewardItemAsRewardItem(); }
const char* VideoAdHalfGetRewardItemDetailsWithKey(const char* key) { return Buffered(GetVideoAdHalf().RewardItemDetails(key)); }
const char* VideoAdHalfGetRewardItemDetailsKeys() { return Buffered(GetVideoAdHalf().RewardItemDetailsKeys()); }
}

const std::vector<VideoAdEntryPoint>& VideoAdEntryPoints()
{
// The table has one pointer type for functions of different signatures, so each is cast to void*.
// Whoever calls through it must cast back to the exact signature declared in the header.
#define VIDEO_AD_ENTRY(name, function) {name, reinterpret_cast<void*>(&function)}
    static const std::vector<VideoAdEntryPoint> entries = {
        VIDEO_AD_ENTRY("init", VideoAdHalfInit),
        VIDEO_AD_ENTRY("showImpact", VideoAdHalfShowImpact),
        VIDEO_AD_ENTRY("hideImpact", VideoAdHalfHideImpact),
        VIDEO_AD_ENTRY("isSupported", VideoAdHalfIsSupported),
        VIDEO_AD_ENTRY("getSDKVersion", VideoAdHalfGetSDKVersion),
        VIDEO_AD_ENTRY("canShowCampaigns", VideoAdHalfCanShowCampaigns),
        VIDEO_AD_ENTRY("canShowImpact", VideoAdHalfCanShowImpact),
        VIDEO_AD_ENTRY("stopAll", VideoAdHalfStopAll),
        VIDEO_AD_ENTRY("hasMultipleRewardItems", VideoAdHalfHasMultipleRewardItems),
        VIDEO_AD_ENTRY("getRewardItemKeys", VideoAdHalfGetRewardItemKeys),
        VIDEO_AD_ENTRY("getDefaultRewardItemKey", VideoAdHalfGetDefaultRewardItemKey),
        VIDEO_AD_ENTRY("getCurrentRewardItemKey", VideoAdHalfGetCurrentRewardItemKey),
        VIDEO_AD_ENTRY("setRewardItemKey", VideoAdHalfSetRewardItemKey),
        VIDEO_AD_ENTRY("setDefaultRewardItemAsRewardItem", VideoAdHalfSetDefaultRewardItemAsRewardItem),
        VIDEO_AD_ENTRY("getRewardItemDetailsWithKey", VideoAdHalfGetRewardItemDetailsWithKey),
        VIDEO_AD_ENTRY("getRewardItemDetailsKeys", VideoAdHalfGetRewardItemDetailsKeys),
    };
#undef VIDEO_AD_ENTRY
    return entries;
}
