// The cross-promotion service's local half: scripted events reach "PromoNestManager" as
// HandleNativeEvent JSON at their frames, in order; unscripted requests and requests without
// credentials answer an error; cancels are confirmed as scripted; the credentials never travel on.
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/PromoNestHalf.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace
{
// Sends requests to the promotion half and reads back what it posts through the shared service
// frame. RecordHalf stores each post with the frame it arrived in, and EventsOf picks out the
// events of one request by the hash that request was made with. A test configures a section, makes
// its requests, and calls Run to let the frames pass, since nothing is posted until the frame
// ticks. Both shared objects are reset around a test, so frame numbers and scripts start afresh.
struct Posted
{
    uint64_t frame;
    std::string object, method, text;
};

std::vector<Posted> g_HalfPosted;

// Takes the number from the service frame itself, so the expected frames count from the reset in
// SetUp.
void RecordHalf(const char* object, const char* method, const char* text)
{
    g_HalfPosted.push_back(Posted{GetLocalServiceFrame().FrameCount(), object, method, text});
}

class PromoNestHalfTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_HalfPosted.clear();
        GetLocalServiceFrame().Reset();
        GetLocalServiceFrame().InstallPost(&RecordHalf);
        GetPromoNestHalf().Reset();
    }

    void TearDown() override
    {
        GetLocalServiceFrame().InstallPost(nullptr);
        GetLocalServiceFrame().Reset();
        GetPromoNestHalf().Reset();
    }

    static void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            GetLocalServiceFrame().Tick();
    }

    // "frame name data" of each HandleNativeEvent posted for `hash`.
    static std::vector<std::string> EventsOf(int hash)
    {
        // Keeps posting order, so a comparison with a list checks sequence as well as content.
        // Posts by other methods, such as cancel confirmations, are passed over because their text
        // is not an event object.
        std::vector<std::string> events;
        for (const Posted& posted : g_HalfPosted)
        {
            if (posted.method != "HandleNativeEvent")
                continue;
            EXPECT_EQ("PromoNestManager", posted.object);
            nlohmann::json message = nlohmann::json::parse(posted.text);
            if (message["hash"].get<int>() == hash)
                events.push_back(std::to_string(posted.frame) + " " + message["name"].get<std::string>() + " " +
                                 message["data"].dump());
        }
        return events;
    }
};

// An event without "frames" arrives one frame after the request, and one without "data" carries an
// empty object. The "content" list uses both defaults for willdisplay, which is expected as "1
// willdisplay {}".
const char kSection[] = R"({
  "open": [{"name": "success", "data": {}}],
  "metadata": [{"name": "success", "data": {"notification": {"type": "badge", "value": "3"}}, "frames": 2}],
  "content": [{"name": "willdisplay"}, {"name": "diddisplay", "frames": 2},
              {"name": "reward", "data": {"name": "Coins", "quantity": 5, "receipt": "r1"}, "frames": 3},
              {"name": "dismiss", "data": {"type": "PHPublisherContentUnitTriggeredDismiss"}, "frames": 4}],
  "placements": {"empty_shelf": [{"name": "error", "data": {"code": 7, "description": "no fill"}}]},
  "cancel": "failed",
  "optOut": true})";
} // namespace

TEST_F(PromoNestHalfTest, ScriptedEventsArriveAtTheirFramesInOrderAndCarryNoCredentials)
{
    GetPromoNestHalf().Configure(kSection);
    PromoNestHalfContentRequest(11, "token-x", "secret-y", "level_end", 0);
    PromoNestHalfMetadataRequest(12, "token-x", "secret-y", "main_menu");
    PromoNestHalfOpenRequest(13, "token-x", "secret-y", "");
    // One frame more than the last scripted event needs, so a repeated or stray event would show
    // up in the lists.
    Run(5);
    EXPECT_EQ((std::vector<std::string>{"1 willdisplay {}", "2 diddisplay {}",
                                        "3 reward {\"name\":\"Coins\",\"quantity\":5,\"receipt\":\"r1\"}",
                                        "4 dismiss {\"type\":\"PHPublisherContentUnitTriggeredDismiss\"}"}),
              EventsOf(11));
    EXPECT_EQ((std::vector<std::string>{"2 success {\"notification\":{\"type\":\"badge\",\"value\":\"3\"}}"}), EventsOf(12));
    EXPECT_EQ((std::vector<std::string>{"1 success {}"}), EventsOf(13));
    // Searches the raw text of all recorded posts, not only those EventsOf would return.
    for (const Posted& posted : g_HalfPosted)
    {
        EXPECT_EQ(std::string::npos, posted.text.find("token-x"));
        EXPECT_EQ(std::string::npos, posted.text.find("secret-y"));
    }
}

TEST_F(PromoNestHalfTest, PlacementsUnscriptedKindsAndMissingCredentialsAnswerAsTheyShould)
{
    GetPromoNestHalf().Configure(kSection);
    // The placement has its own list in the section, which takes the place of the general
    // "content" list: one error with code 7 and no willdisplay.
    PromoNestHalfContentRequest(21, "t", "s", "empty_shelf", 1);
    // The section has no list for preloads, so this request fails for want of a script, while the
    // next two fail for an empty token and a null secret.
    PromoNestHalfPreloadRequest(22, "t", "s", "level_end");
    PromoNestHalfContentRequest(23, "", "s", "level_end", 0);
    PromoNestHalfOpenRequest(24, "t", nullptr, "");
    Run(1);
    EXPECT_EQ((std::vector<std::string>{"1 error {\"code\":7,\"description\":\"no fill\"}"}), EventsOf(21));
    for (int hash : {22, 23, 24})
    {
        std::vector<std::string> events = EventsOf(hash);
        ASSERT_EQ(1u, events.size()) << hash;
        // Only the beginning is compared, which fixes frame, name and code 0 but leaves the
        // wording of the description free.
        EXPECT_EQ(0u, events[0].find("1 error {\"code\":0,\"description\":")) << events[0];
    }
}

TEST_F(PromoNestHalfTest, CancelsAndTheOptOutStatusFollowTheScript)
{
    // Made before any section is configured: a cancel then succeeds and the opt-out status is 0.
    // The same calls are repeated below with the section in place.
    PromoNestHalfCancelRequest(31);
    EXPECT_EQ(0, PromoNestHalfOptOutStatus());
    GetPromoNestHalf().Configure(kSection);
    PromoNestHalfCancelRequest(32);
    EXPECT_EQ(1, PromoNestHalfOptOutStatus());
    // A status set by the caller replaces the one the script gave.
    PromoNestHalfSetOptOutStatus(0);
    EXPECT_EQ(0, PromoNestHalfOptOutStatus());
    Run(1);
    ASSERT_EQ(2u, g_HalfPosted.size());
    EXPECT_EQ("RequestCancelSuccess", g_HalfPosted[0].method);
    // The confirmation's text is the bare hash, not a JSON object.
    EXPECT_EQ("31", g_HalfPosted[0].text);
    EXPECT_EQ("RequestCancelFailed", g_HalfPosted[1].method);
    EXPECT_EQ("32", g_HalfPosted[1].text);
}

TEST_F(PromoNestHalfTest, BadSectionsAndEventsAreLeftOutWithoutStoppingTheRest)
{
    // Four unusable sections with two requests each must give 4 * 2 = 8 events in total, so a bad
    // section still leaves requests answered.
    for (const char* bad : {"[1]", "{\"open\": 5}", "not json", "{\"content\": [{\"data\": {}}, 3]}"})
    {
        GetPromoNestHalf().Configure(bad);
        PromoNestHalfOpenRequest(41, "t", "s", "");
        PromoNestHalfContentRequest(42, "t", "s", "p", 0);
    }
    // The first event has no name and is dropped. The second is kept, and its delay of -4 is
    // raised to one frame, which gives "1 success {}".
    GetPromoNestHalf().Configure(R"({"open": [{"frames": 1}, {"name": "success", "frames": -4}]})");
    PromoNestHalfOpenRequest(43, "t", "s", "");
    Run(1);
    EXPECT_EQ(8u, EventsOf(41).size() + EventsOf(42).size());
    for (const std::string& event : EventsOf(41))
        EXPECT_EQ(0u, event.find("1 error")) << event;
    EXPECT_EQ((std::vector<std::string>{"1 success {}"}), EventsOf(43));
}
