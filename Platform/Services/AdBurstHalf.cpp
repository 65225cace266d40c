/*
 * Plays the ad service's side of each exchange. The C entry points at the end forward to the one
 * AdBurstHalf, which decides from the scripted settings and its own state under m_Lock and answers
 * by name through Post. A cache request is answered directly, while a show request hands the
 * shared full-screen ad a callback that posts the closing message when the screen comes down.
 * Configure has to come before Init, because it begins with Reset, which also clears the
 * initialised state.
 */
#include "Platform/Services/AdBurstHalf.h"

#include "Platform/Services/FullScreenAd.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/ServiceCallRecord.h"
#include "Platform/Services/ServiceSectionReader.h"

namespace
{
const char kSection[] = "adBurst";
const char kManager[] = "AdBurstManager";
// The first word is also the default set by Reset. Both closing results are checked against this
// list.
const std::vector<std::string> kCloseResults = {"dismiss", "close", "click"};

// Turns a null C string into "", since building a std::string from a null pointer is undefined. A
// null location and an empty one therefore share one cache entry.
std::string Text(const char* text)
{
    return text ? text : "";
}

// The last argument is the frame count, fixed at 1 here, so the scripted ticks lengthen only the
// screens and not the answers.
void Post(const char* method, const std::string& text)
{
    GetLocalServiceFrame().Answer(kManager, method, text, 1);
}

// The interstitial's closing message for a scripted result.
const char* InterstitialClosingMethod(const std::string& result)
{
    if (result == "close")
        return "didCloseInterstitial";
    if (result == "click")
        return "didClickInterstitial";
    // Everything other than "close" and "click" ends here, so "dismiss" needs no test of its own.
    return "didDismissInterstitial";
}
} // namespace

// Starts from the defaults, so settings from an earlier section do not linger. When the text does
// not parse, those defaults are what remains.
void AdBurstHalf::Configure(const std::string& sectionText)
{
    // Reset takes m_Lock itself, so it has to run before the lock is taken below; a std::mutex
    // cannot be locked twice by one thread.
    Reset();
    const nlohmann::json section = ServiceSection::Parse(kSection, sectionText);
    if (section.is_discarded())
        return;
    std::lock_guard<std::mutex> hold(m_Lock);
    ServiceSection::ReadTicks(kSection, section, "interstitialTicks", m_InterstitialTicks);
    ServiceSection::ReadChoice(kSection, section, "interstitialResult", kCloseResults, m_InterstitialResult);
    ServiceSection::ReadTicks(kSection, section, "moreAppsTicks", m_MoreAppsTicks);
    ServiceSection::ReadChoice(kSection, section, "moreAppsResult", kCloseResults, m_MoreAppsResult);
    // The script holds a word but the field is a bool. The word starts from the current setting,
    // "success" after Reset, so it is valid even if the read leaves it alone.
    std::string cache = m_CacheSucceeds ? "success" : "fail";
    ServiceSection::ReadChoice(kSection, section, "cache", {"success", "fail"}, cache);
    m_CacheSucceeds = cache == "success";
}

// Restores the same defaults as the member initialisers in the header; the two sets have to be
// changed together. The cached locations, the forced orientation and the tracked events are
// dropped as well.
void AdBurstHalf::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_InterstitialTicks = 3;
    m_InterstitialResult = "dismiss";
    m_CacheSucceeds = true;
    m_MoreAppsTicks = 2;
    m_MoreAppsResult = "dismiss";
    m_Initialised = false;
    m_Cached.clear();
    m_Orientation.clear();
    m_Tracked.clear();
}

// The last call decides: a later call with a null or empty argument makes the half uninitialised
// again, though locations already cached stay in m_Cached.
void AdBurstHalf::Init(const char* appId, const char* appSignature)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // Only whether both are there is kept; neither is logged.
    m_Initialised = appId && *appId && appSignature && *appSignature;
}

// Success needs both an initialised half and a script that lets caching succeed. Only then is the
// location remembered, so HasCachedInterstitial agrees with the message posted. Caching a location
// twice leaves one entry, but each request gets its own answer.
void AdBurstHalf::CacheInterstitial(const char* location)
{
    bool cached;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        cached = m_Initialised && m_CacheSucceeds;
        if (cached)
            m_Cached.insert(Text(location));
    }
    Post(cached ? "didCacheInterstitial" : "didFailToLoadInterstitial", Text(location));
}

bool AdBurstHalf::HasCachedInterstitial(const char* location) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Cached.count(Text(location)) != 0;
}

// Being cached is not a condition for being shown: an initialised half asks for the screen whether
// or not the location is in m_Cached.
void AdBurstHalf::ShowInterstitial(const char* location)
{
    const std::string where = Text(location);
    int ticks;
    std::string method;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!m_Initialised)
        {
            Post("didFailToLoadInterstitial", where);
            return;
        }
        m_Cached.erase(where); // a shown interstitial is used up
        // The ticks and the closing message are fixed here, so a Configure while the screen is up
        // does not change how this one ends.
        ticks = m_InterstitialTicks;
        method = InterstitialClosingMethod(m_InterstitialResult);
    }
    // The callback runs in a later tick, after this method has returned, so it captures copies of
    // both strings.
    if (!GetFullScreenAd().Show("interstitial " + where, ticks, [method, where] { Post(method.c_str(), where); }))
        Post("didFailToLoadInterstitial", where); // another full-screen ad is up
}

// Uses the same "cache" setting as interstitials but stores nothing, so there is no cached state
// to ask for afterwards.
void AdBurstHalf::CacheMoreApps()
{
    bool cached;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        cached = m_Initialised && m_CacheSucceeds;
    }
    Post(cached ? "didCacheMoreApps" : "didFailToLoadMoreApps", "");
}

void AdBurstHalf::ShowMoreApps()
{
    int ticks;
    std::string result;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        if (!m_Initialised)
        {
            Post("didFailToLoadMoreApps", "");
            return;
        }
        ticks = m_MoreAppsTicks;
        result = m_MoreAppsResult;
    }
    // Unlike an interstitial, the method name is fixed and the result travels as the text: a
    // scripted "click" posts "didFinishMoreApps" with "click".
    if (!GetFullScreenAd().Show("more apps", ticks, [result] { Post("didFinishMoreApps", result); }))
        Post("didFailToLoadMoreApps", "");
}

// The match is exact and case-sensitive. Null, "" or "portrait" leaves the orientation forced
// earlier in place.
void AdBurstHalf::ForceOrientation(const char* orientation)
{
    static const std::set<std::string> kNamed = {"Portrait", "PortraitUpsideDown", "LandscapeLeft", "LandscapeRight"};
    const std::string name = Text(orientation);
    if (!kNamed.count(name))
        return;
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Orientation = name;
}

// A null value means the event carries none. hasValue keeps that apart from a real 0, as both
// store 0.0f. The number is copied during the call, so the pointer need not outlive it.
void AdBurstHalf::Track(const char* name, const float* value, const char* metadata)
{
    TrackedEvent event;
    event.name = Text(name);
    event.hasValue = value != nullptr;
    event.value = value ? *value : 0.0f;
    event.metadata = Text(metadata);
    std::lock_guard<std::mutex> hold(m_Lock);
    if (m_Tracked.size() >= 1024) // a long run keeps the latest only
        m_Tracked.erase(m_Tracked.begin());
    m_Tracked.push_back(event);
}

bool AdBurstHalf::Initialised() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Initialised;
}

std::string AdBurstHalf::ForcedOrientation() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Orientation;
}

// Returns a copy made under the lock, oldest event first, which later calls to Track do not alter.
std::vector<AdBurstHalf::TrackedEvent> AdBurstHalf::TrackedEvents() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Tracked;
}

AdBurstHalf& GetAdBurstHalf()
{
    // Built on the first call; C++ makes that initialisation happen once even when threads race
    // for it.
    static AdBurstHalf half;
    return half;
}

extern "C" {
void AdBurstHalfInit(const char* appId, const char* appSignature)
{
    RecordServiceCall("_adBurstInit");
    GetAdBurstHalf().Init(appId, appSignature);
}

void AdBurstHalfCacheInterstitial(const char* location)
{
    RecordServiceCall("_adBurstCacheInterstitial");
    GetAdBurstHalf().CacheInterstitial(location);
}

// Answers 1 or 0 as an int, so the C interface does not depend on the size of a C++ bool.
int AdBurstHalfHasCachedInterstitial(const char* location)
{
    RecordServiceCall("_adBurstHasCachedInterstitial");
    return GetAdBurstHalf().HasCachedInterstitial(location) ? 1 : 0;
}

void AdBurstHalfShowInterstitial(const char* location)
{
    RecordServiceCall("_adBurstShowInterstitial");
    GetAdBurstHalf().ShowInterstitial(location);
}

void AdBurstHalfCacheMoreApps()
{
    RecordServiceCall("_adBurstCacheMoreApps");
    GetAdBurstHalf().CacheMoreApps();
}

void AdBurstHalfShowMoreApps()
{
    RecordServiceCall("_adBurstShowMoreApps");
    GetAdBurstHalf().ShowMoreApps();
}

void AdBurstHalfForceOrientation(const char* orientation)
{
    RecordServiceCall("_adBurstForceOrientation");
    GetAdBurstHalf().ForceOrientation(orientation);
}

void AdBurstHalfTrackEvent(const char* name)
{
    RecordServiceCall("_adBurstTrackEvent");
    GetAdBurstHalf().Track(name, nullptr, nullptr);
}

void AdBurstHalfTrackEventWithMetadata(const char* name, const char* metadata)
{
    RecordServiceCall("_adBurstTrackEventWithMetadata");
    GetAdBurstHalf().Track(name, nullptr, metadata);
}

void AdBurstHalfTrackEventWithValue(const char* name, float value)
{
    RecordServiceCall("_adBurstTrackEventWithValue");
    // The address of the parameter is enough, because Track reads it before returning.
    GetAdBurstHalf().Track(name, &value, nullptr);
}

void AdBurstHalfTrackEventWithValueAndMetadata(const char* name, float value, const char* metadata)
{
    RecordServiceCall("_adBurstTrackEventWithValueAndMetadata");
    GetAdBurstHalf().Track(name, &value, metadata);
}
}
