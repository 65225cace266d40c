/*
 * Stands in for an analytics and ad service: analytics calls become JSON lines in a local file,
 * and ad calls become answers queued on the local service frame. Configure presets the ad
 * behaviour; FetchAd then marks a space as available, and DisplayAd uses that mark up and shows a
 * full-screen ad. One mutex guards the settings, the set of available spaces and the writing of
 * the file. It is not recursive, so methods release it before they call another method that takes
 * it. The C functions at the end note each call by name, then forward to one shared object.
 */
#include "Platform/Services/StatwiseHalf.h"
#include "Runtime/Utilities/TextDigest.h"

#include "Platform/Services/FullScreenAd.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/ServiceCallRecord.h"
#include "Platform/Services/ServiceSectionReader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PlatformFolders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
const char kSection[] = "statwise";
const char kManager[] = "StatwiseManager";

// Building a std::string from a null pointer is undefined, so null from the binding is turned into
// empty text first.
std::string Text(const char* text)
{
    return text ? text : "";
}

// The binding always sends a JSON object; anything else is outside input and counts as none.
nlohmann::json ParametersOrEmpty(const char* what, const char* json)
{
    // A null pointer arrives here as empty text, which does not parse, so it is logged like any
    // other non-object.
    nlohmann::json parsed = nlohmann::json::parse(Text(json), nullptr, false);
    if (parsed.is_object())
        return parsed;
    // The text is not logged: it may carry a player's data.
    ErrorString(std::string("statwise: the ") + what + " are not a JSON object; none are recorded");
    return nlohmann::json::object();
}

// Queues an answer for the next frame with the ad space as its text. It only adds to the frame's
// list and does not call back into this class, so it may be used while m_Lock is held.
void Post(const char* method, const std::string& space)
{
    GetLocalServiceFrame().Answer(kManager, method, space, 1);
}
} // namespace

const char StatwiseHalf::kRecordName[] = "statwise-record.jsonl";

void StatwiseHalf::Configure(const std::string& sectionText)
{
    // Resetting first means that a rejected section leaves the defaults in force: ads fail and a
    // displayed ad lasts 3 ticks. It also has to precede the lock below, which Reset takes itself.
    Reset();
    const nlohmann::json section = ServiceSection::Parse(kSection, sectionText);
    if (section.is_discarded())
        return;
    std::lock_guard<std::mutex> hold(m_Lock);
    // ReadChoice works on text, so the flag is turned into its word and back; a missing or invalid
    // "ads" then returns the same flag.
    std::string ads = m_AdsReceive ? "receive" : "fail";
    ServiceSection::ReadChoice(kSection, section, "ads", {"receive", "fail"}, ads);
    m_AdsReceive = ads == "receive";
    ServiceSection::ReadTicks(kSection, section, "adTicks", m_AdTicks);
}

// These values repeat the member initialisers in the header, so a default changed in one place
// must be changed in the other. Clearing m_RecordFailed lets the next failed write be logged
// again.
void StatwiseHalf::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_AdsReceive = false;
    m_AdTicks = 3;
    m_SessionStarted = m_ReportsOnClose = m_ReportsOnPause = false;
    m_RecordFailed = false;
    m_TestAds = false;
    m_Cookies = m_Keywords = "{}";
    m_Available.clear();
}

std::string StatwiseHalf::RecordPath()
{
    const std::string caches = GetCachesDirectory();
    return caches.empty() ? std::string() : caches + "/" + kRecordName;
}

std::string StatwiseHalf::KeyDigest(const std::string& key)
{
    return TextDigestHex(key);
}

// Adds one line to the record, opening and closing the file on each call. Callers must not hold
// m_Lock, which stays locked here during the write so that lines from two threads cannot mix.
void StatwiseHalf::Append(const std::string& line)
{
    const std::string path = RecordPath();
    std::lock_guard<std::mutex> hold(m_Lock);
    bool written = false;
    if (!path.empty())
    {
        // The error code is ignored because a folder that could not be made shows up as a failed
        // open just below.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        // Binary mode keeps the line ending a single '\n' on each platform.
        std::ofstream record(path, std::ios::app | std::ios::binary);
        record << line << '\n';
        written = bool(record);
    }
    // Only the first of several failures in a row is logged; a successful write clears the flag,
    // so a later failure is reported again.
    if (!written && !m_RecordFailed)
    {
        m_RecordFailed = true; // once a run: the record is the half's own bookkeeping
        ErrorString("statwise: the record '" + path + "' cannot be written; what would be sent is not kept");
    }
    else if (written)
        m_RecordFailed = false;
}

void StatwiseHalf::StartSession(const char* apiKey)
{
    const std::string key = Text(apiKey);
    if (key.empty())
    {
        ErrorString("statwise: a session was started without an API key; none is begun");
        return;
    }
    {
        // The flag gets a scope of its own because Append locks the same mutex. It stays set even
        // if the line cannot be written.
        std::lock_guard<std::mutex> hold(m_Lock);
        m_SessionStarted = true;
    }
    nlohmann::json line = {{"type", "session"}, {"keyDigest", KeyDigest(key)}};
    Append(line.dump());
}

// A null `parametersJson` means an event without parameters and is no error, while text that is
// not an object is logged and recorded as {}. The library sorts object keys, so "LevelStart" with
// null and false is written as {"name":"LevelStart","parameters":{},"timed":false,"type":"event"}.
void StatwiseHalf::LogEvent(const char* name, const char* parametersJson, bool timed)
{
    nlohmann::json line = {{"type", "event"}, {"name", Text(name)}};
    line["parameters"] = parametersJson ? ParametersOrEmpty("event parameters", parametersJson) : nlohmann::json::object();
    line["timed"] = timed;
    Append(line.dump());
}

// Null parameters are logged as an error here, unlike in LogEvent, and the line then carries {}.
// The line is written whether or not a timed event of that name was logged before.
void StatwiseHalf::EndTimedEvent(const char* name, const char* parametersJson)
{
    nlohmann::json line = {{"type", "endTimedEvent"}, {"name", Text(name)}};
    line["parameters"] = ParametersOrEmpty("event parameters", parametersJson);
    Append(line.dump());
}

// Each user setter appends a line of its own holding one fact, so setting the age twice leaves two
// lines, the newer one last.
void StatwiseHalf::SetAge(int age)
{
    Append(nlohmann::json({{"type", "user"}, {"age", age}}).dump());
}

void StatwiseHalf::SetGender(const char* gender)
{
    Append(nlohmann::json({{"type", "user"}, {"gender", Text(gender)}}).dump());
}

void StatwiseHalf::SetUserId(const char* userId)
{
    Append(nlohmann::json({{"type", "user"}, {"id", Text(userId)}}).dump());
}

// Kept in memory only: neither report setting writes a line to the record.
void StatwiseHalf::SetSessionReportsOnClose(bool enabled)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_ReportsOnClose = enabled;
}

void StatwiseHalf::SetSessionReportsOnPause(bool enabled)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_ReportsOnPause = enabled;
}

void StatwiseHalf::AdsInitialize(bool testAds)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_TestAds = testAds;
}

void StatwiseHalf::SetUserCookies(const char* cookiesJson)
{
    // Parsed and logged before the lock is taken, so the mutex covers just the assignment. Input
    // that is not an object replaces the earlier cookies with {}.
    const std::string cookies = ParametersOrEmpty("user cookies", cookiesJson).dump();
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Cookies = cookies;
}

void StatwiseHalf::ClearUserCookies()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Cookies = "{}";
}

void StatwiseHalf::SetKeywords(const char* keywordsJson)
{
    // Follows SetUserCookies: a non-object clears the earlier keywords instead of keeping them.
    const std::string keywords = ParametersOrEmpty("targeting keywords", keywordsJson).dump();
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Keywords = keywords;
}

void StatwiseHalf::ClearKeywords()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Keywords = "{}";
}

// Answers according to the "ads" setting and, when `display` is set, goes on to show the ad. A
// failed fetch leaves an earlier mark for the space in place.
void StatwiseHalf::FetchAd(const char* space, int size, bool display)
{
    const std::string name = Text(space);
    bool received;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        received = m_AdsReceive;
        // A set, so fetching "home" twice before a display still allows one display only.
        if (received)
            m_Available.insert(name);
    }
    // Queued before DisplayAd runs, so scripts see the received answer ahead of whatever the
    // display answers. The lock is released by now, as DisplayAd takes it again.
    Post(received ? "spaceDidReceiveAd" : "spaceDidFailToReceiveAd", name);
    if (received && display)
        DisplayAd(space, size);
}

// Only looks: the mark stays until DisplayAd or RemoveAd erases it.
bool StatwiseHalf::IsAdAvailable(const char* space, int) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Available.count(Text(space)) != 0;
}

void StatwiseHalf::DisplayAd(const char* space, int)
{
    const std::string name = Text(space);
    int ticks;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        // Checking and erasing in one step under the lock means that of two threads displaying the
        // same space, one gets the ad and the other the failure answer.
        if (!m_Available.erase(name))
        {
            Post("spaceDidFailToRender", name);
            return;
        }
        ticks = m_AdTicks;
    }
    // Show runs without the lock, on the copied tick count. The callback captures `name` by value
    // because it can run after this function has returned. If Show refuses, the space has already
    // lost its mark and needs a new fetch.
    if (!GetFullScreenAd().Show("ad space " + name, ticks, [name] { Post("spaceDidDismiss", name); }))
        Post("spaceDidFailToRender", name);
}

// Posts no answer, and a space that is not available is left as it is. An ad already on display is
// not affected, since its mark was erased when it was shown.
void StatwiseHalf::RemoveAd(const char* space)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Available.erase(Text(space));
}

bool StatwiseHalf::SessionStarted() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_SessionStarted;
}

bool StatwiseHalf::SessionReportsOnClose() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_ReportsOnClose;
}

bool StatwiseHalf::SessionReportsOnPause() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_ReportsOnPause;
}

StatwiseHalf& GetStatwiseHalf()
{
    static StatwiseHalf half;
    return half;
}

extern "C" {
// Each entry point records the binding's name before it forwards, so a call that is then rejected
// still appears in the call record. Flags arrive as int, and any non-zero value counts as true.
void StatwiseHalfStartSession(const char* apiKey) { RecordServiceCall("_statwiseStartSession"); GetStatwiseHalf().StartSession(apiKey); }
void StatwiseHalfLogEvent(const char* name, int timed) { RecordServiceCall("_statwiseLogEvent"); GetStatwiseHalf().LogEvent(name, nullptr, timed != 0); }
void StatwiseHalfLogEventWithParameters(const char* name, const char* parameters, int timed)
{
    RecordServiceCall("_statwiseLogEventWithParameters");
    // Null becomes the JSON text "null", which is not an object, so missing parameters are logged
    // here; a null pointer would pass in LogEvent as an event without parameters.
    GetStatwiseHalf().LogEvent(name, parameters ? parameters : "null", timed != 0);
}
void StatwiseHalfEndTimedEvent(const char* name, const char* parameters) { RecordServiceCall("_statwiseEndTimedEvent"); GetStatwiseHalf().EndTimedEvent(name, parameters); }
void StatwiseHalfSetAge(int age) { RecordServiceCall("_statwiseSetAge"); GetStatwiseHalf().SetAge(age); }
void StatwiseHalfSetGender(const char* gender) { RecordServiceCall("_statwiseSetGender"); GetStatwiseHalf().SetGender(gender); }
void StatwiseHalfSetUserId(const char* userId) { RecordServiceCall("_statwiseSetUserId"); GetStatwiseHalf().SetUserId(userId); }
void StatwiseHalfSetSessionReportsOnCloseEnabled(int enabled) { RecordServiceCall("_statwiseSetSessionReportsOnCloseEnabled"); GetStatwiseHalf().SetSessionReportsOnClose(enabled != 0); }
void StatwiseHalfSetSessionReportsOnPauseEnabled(int enabled) { RecordServiceCall("_statwiseSetSessionReportsOnPauseEnabled"); GetStatwiseHalf().SetSessionReportsOnPause(enabled != 0); }
void StatwiseHalfAdsInitialize(int testAds) { RecordServiceCall("_statwiseAdsInitialize"); GetStatwiseHalf().AdsInitialize(testAds != 0); }
void StatwiseHalfAdsSetUserCookies(const char* cookies) { RecordServiceCall("_statwiseAdsSetUserCookies"); GetStatwiseHalf().SetUserCookies(cookies); }
void StatwiseHalfAdsClearUserCookies() { RecordServiceCall("_statwiseAdsClearUserCookies"); GetStatwiseHalf().ClearUserCookies(); }
void StatwiseHalfAdsSetKeywords(const char* keywords) { RecordServiceCall("_statwiseAdsSetKeywords"); GetStatwiseHalf().SetKeywords(keywords); }
void StatwiseHalfAdsClearKeywords() { RecordServiceCall("_statwiseAdsClearKeywords"); GetStatwiseHalf().ClearKeywords(); }
void StatwiseHalfFetchAdForSpace(const char* space, int size) { RecordServiceCall("_statwiseFetchAdForSpace"); GetStatwiseHalf().FetchAd(space, size, false); }
int StatwiseHalfIsAdAvailableForSpace(const char* space, int size) { RecordServiceCall("_statwiseIsAdAvailableForSpace"); return GetStatwiseHalf().IsAdAvailable(space, size) ? 1 : 0; }
// Differs from the plain fetch only in the last argument, which makes FetchAd display a received
// ad at once.
void StatwiseHalfFetchAndDisplayAdForSpace(const char* space, int size) { RecordServiceCall("_statwiseFetchAndDisplayAdForSpace"); GetStatwiseHalf().FetchAd(space, size, true); }
void StatwiseHalfDisplayAdForSpace(const char* space, int size) { RecordServiceCall("_statwiseDisplayAdForSpace"); GetStatwiseHalf().DisplayAd(space, size); }
void StatwiseHalfRemoveAdFromSpace(const char* space) { RecordServiceCall("_statwiseRemoveAdFromSpace"); GetStatwiseHalf().RemoveAd(space); }
}
