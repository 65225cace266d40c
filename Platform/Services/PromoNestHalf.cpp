/*
 * Turns requests into scripted answers queued on the local service frame. Configure reads the
 * script section into one event list per request kind, plus lists for single placements; Request
 * picks a list and queues its events, and Cancel queues one answer chosen by a setting. A mutex
 * guards the settings, and Request and Cancel copy what they need under it before they queue. The
 * C functions at the end forward to one shared object.
 */
#include "Platform/Services/PromoNestHalf.h"

#include "Platform/Services/LocalServiceFrame.h"
#include "Runtime/Utilities/LogAssert.h"

#include <nlohmann/json.hpp>

namespace
{
const char kManager[] = "PromoNestManager";
const char* const kKindNames[] = {"open", "metadata", "content", "preload"};

// Appends the usable events of `list`; a bad event is logged and skipped while the rest are kept.
// The result is false only when `list` is no list at all, which lets Configure tell a placement
// with no usable events from one without a list.
bool ReadEvents(const nlohmann::json& list, const std::string& where, std::vector<PromoNestHalf::Event>& events)
{
    if (!list.is_array())
    {
        ErrorString("promoNest service script: '" + where + "' is not a list of events; left out");
        return false;
    }
    for (const nlohmann::json& item : list)
    {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string())
        {
            ErrorString("promoNest service script: an event of '" + where + "' has no text \"name\"; left out");
            continue;
        }
        PromoNestHalf::Event event;
        event.name = item["name"].get<std::string>();
        // Kept as JSON text, since Post pastes it into the message as it stands; a missing or
        // non-object "data" becomes {}.
        event.dataJson = item.contains("data") && item["data"].is_object() ? item["data"].dump() : "{}";
        // Limited to 1 through 1048576 before it is narrowed to int: 0 becomes 1 and 5000000
        // becomes 1048576. A value that is not an integer leaves the default of 1.
        if (item.contains("frames") && item["frames"].is_number_integer())
            event.frames = std::max<int64_t>(1, std::min<int64_t>(item["frames"].get<int64_t>(), 1 << 20));
        events.push_back(event);
    }
    return true;
}

void Post(int hash, const std::string& name, const std::string& dataJson, int frames)
{
    // The name is dumped to quote and escape it, while the data is JSON already: hash 7, "dismiss"
    // and {} give {"hash":7,"name":"dismiss","data":{}}.
    std::string text = "{\"hash\":" + std::to_string(hash) + ",\"name\":" + nlohmann::json(name).dump() +
                       ",\"data\":" + dataJson + "}";
    GetLocalServiceFrame().Answer(kManager, "HandleNativeEvent", text, frames);
}
} // namespace

void PromoNestHalf::Configure(const std::string& sectionText)
{
    // Must come before the lock below, because Reset takes the same non-recursive mutex.
    Reset();
    if (sectionText.empty())
        return;
    nlohmann::json section = nlohmann::json::parse(sectionText, nullptr, false);
    if (!section.is_object())
    {
        ErrorString("promoNest service script: the section is not a JSON object; left out");
        return;
    }
    std::lock_guard<std::mutex> hold(m_Lock);
    for (int kind = 0; kind < kKindCount; ++kind)
        if (section.contains(kKindNames[kind]))
            ReadEvents(section[kKindNames[kind]], kKindNames[kind], m_Events[kind]);
    if (section.contains("placements") && section["placements"].is_object())
        for (auto it = section["placements"].begin(); it != section["placements"].end(); ++it)
        {
            std::vector<Event> events;
            // A placement whose value is not a list gets no entry, so its requests fall back to
            // the kind's events.
            if (ReadEvents(it.value(), "placements." + it.key(), events))
                m_Placements.emplace_back(it.key(), events);
        }
    // Any text other than "failed" counts as success.
    if (section.contains("cancel") && section["cancel"].is_string())
        m_CancelSucceeds = section["cancel"].get<std::string>() != "failed";
    if (section.contains("optOut") && section["optOut"].is_boolean())
        m_OptOut = section["optOut"].get<bool>();
}

void PromoNestHalf::Reset()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    for (std::vector<Event>& events : m_Events)
        events.clear();
    m_Placements.clear();
    m_CancelSucceeds = true;
    m_OptOut = false;
}

void PromoNestHalf::Request(Kind kind, int hash, const char* token, const char* secret, const char* placement)
{
    if (!token || !*token || !secret || !*secret)
    {
        Post(hash, "error", "{\"code\":0,\"description\":\"the application token or secret is missing\"}", 1);
        return;
    }
    std::vector<Event> events;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        const std::string name = placement ? placement : "";
        bool own = false;
        // An open request carries a custom UDID in `placement`, so it is not looked up among the
        // placements.
        if (kind != kOpen)
            for (const auto& entry : m_Placements)
                if (entry.first == name)
                {
                    events = entry.second;
                    own = true;
                    break;
                }
        if (!own)
            events = m_Events[kind];
    }
    // A placement entry with an empty list ends here too: `own` keeps it from falling back to the
    // kind's events.
    if (events.empty())
    {
        Post(hash, "error", "{\"code\":0,\"description\":\"no answer is scripted for this request\"}", 1);
        return;
    }
    // Each delay counts from the request, not from the event before: delays 1, 2 and 4 arrive 1, 2
    // and 4 frames on.
    for (const Event& event : events)
        Post(hash, event.name, event.dataJson, event.frames);
}

void PromoNestHalf::Cancel(int hash)
{
    bool succeeds;
    {
        std::lock_guard<std::mutex> hold(m_Lock);
        succeeds = m_CancelSucceeds;
    }
    GetLocalServiceFrame().Answer(kManager, succeeds ? "RequestCancelSuccess" : "RequestCancelFailed", std::to_string(hash), 1);
}

bool PromoNestHalf::OptOutStatus() const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_OptOut;
}

void PromoNestHalf::SetOptOutStatus(bool optOut)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_OptOut = optOut;
}

PromoNestHalf& GetPromoNestHalf()
{
    static PromoNestHalf half;
    return half;
}

extern "C" {
void PromoNestHalfOpenRequest(int hash, const char* token, const char* secret, const char* customUDID)
{
    GetPromoNestHalf().Request(PromoNestHalf::kOpen, hash, token, secret, customUDID);
}

void PromoNestHalfMetadataRequest(int hash, const char* token, const char* secret, const char* placement)
{
    GetPromoNestHalf().Request(PromoNestHalf::kMetadata, hash, token, secret, placement);
}

// The last argument is unnamed because it has no influence on the answer.
void PromoNestHalfContentRequest(int hash, const char* token, const char* secret, const char* placement, int)
{
    GetPromoNestHalf().Request(PromoNestHalf::kContent, hash, token, secret, placement);
}

void PromoNestHalfPreloadRequest(int hash, const char* token, const char* secret, const char* placement)
{
    GetPromoNestHalf().Request(PromoNestHalf::kPreload, hash, token, secret, placement);
}

void PromoNestHalfCancelRequest(int hash)
{
    GetPromoNestHalf().Cancel(hash);
}

int PromoNestHalfOptOutStatus()
{
    return GetPromoNestHalf().OptOutStatus() ? 1 : 0;
}

void PromoNestHalfSetOptOutStatus(int optOut)
{
    GetPromoNestHalf().SetOptOutStatus(optOut != 0);
}
}
