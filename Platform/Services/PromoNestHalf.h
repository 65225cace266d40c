#pragma once
// The cross-promotion service's local native half: it answers the managed binding's requests as
// the service would, from the service script's "promoNest" section, through the local service
// frame, with the messages the manager object "PromoNestManager" receives:
// "HandleNativeEvent" {"hash": <request>, "name": <event>, "data": {...}} and
// "RequestCancelSuccess" / "RequestCancelFailed" with the request's number as text.
//
//   {"promoNest": {
//      "open":     [{"name": "success", "data": {}, "frames": 1}],
//      "metadata": [{"name": "success", "data": {"notification": {"type": "badge", "value": "3"}}}],
//      "content":  [{"name": "willdisplay"}, {"name": "diddisplay", "frames": 2},
//                   {"name": "reward", "data": {"name": "Coins", "quantity": 5, "receipt": "r1"}, "frames": 3},
//                   {"name": "dismiss", "data": {"type": "PHPublisherContentUnitTriggeredDismiss"}, "frames": 4}],
//      "preload":  [{"name": "gotcontent", "data": {"placement": "level_end"}}],
//      "placements": {"level_end": [...]},   // a placement's own events, before the kind's
//      "cancel": "success",                  // or "failed"
//      "optOut": false}}
//
// "frames" is the delay from the request (at least 1, the default). A request of a kind the
// script gives no events answers one "error" {"code": 0, "description": ...}; so does one sent
// without a token or secret. The credentials are taken and never kept nor logged.

#include <mutex>
#include <string>
#include <vector>

class PromoNestHalf
{
public:
    enum Kind
    {
        kOpen,
        kMetadata,
        kContent,
        kPreload,
        kKindCount
    };

    // The section's JSON text (empty: no section). A section that is not an object, or an event
    // without a text "name", is one logged error and is left out.
    void Configure(const std::string& sectionText);
    void Reset();

    void Request(Kind kind, int hash, const char* token, const char* secret, const char* placement);
    void Cancel(int hash);
    bool OptOutStatus() const;
    void SetOptOutStatus(bool optOut);

    struct Event
    {
        std::string name;
        std::string dataJson;
        int frames = 1;
    };

private:
    mutable std::mutex m_Lock;
    std::vector<Event> m_Events[kKindCount];
    std::vector<std::pair<std::string, std::vector<Event>>> m_Placements;
    bool m_CancelSucceeds = true;
    bool m_OptOut = false;
};

PromoNestHalf& GetPromoNestHalf();

// The half's entry points, registered by the shell under the binding's "_PromoNest..." names.
extern "C" {
void PromoNestHalfOpenRequest(int hash, const char* token, const char* secret, const char* customUDID);
void PromoNestHalfMetadataRequest(int hash, const char* token, const char* secret, const char* placement);
void PromoNestHalfContentRequest(int hash, const char* token, const char* secret, const char* placement, int immediately);
void PromoNestHalfPreloadRequest(int hash, const char* token, const char* secret, const char* placement);
void PromoNestHalfCancelRequest(int hash);
int PromoNestHalfOptOutStatus();
void PromoNestHalfSetOptOutStatus(int optOut);
}
