// The record of the local halves' entry points: by name only, in call order across the halves,
// and printed one line a call only when the service script asks for it.
#include "Platform/Services/AdBurstHalf.h"
#include "Platform/Services/FullScreenAd.h"
#include "Platform/Services/LocalServiceFrame.h"
#include "Platform/Services/ServiceCallRecord.h"
#include "Platform/Services/StatwiseHalf.h"
#include "Platform/Services/VideoAdHalf.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ServiceCallRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The record and the halves live as long as the process, so calls left over from an
        // earlier test would turn up in the next Take().
        GetServiceCallRecord().Reset();
        GetAdBurstHalf().Reset();
        GetStatwiseHalf().Reset();
        GetVideoAdHalf().Reset();
    }

    void TearDown() override
    {
        // Cleanup goes further than setup: the screen and the frame are reset too, so nothing the
        // init calls may have left there reaches a later test.
        GetServiceCallRecord().Reset();
        GetAdBurstHalf().Reset();
        GetStatwiseHalf().Reset();
        GetVideoAdHalf().Reset();
        GetFullScreenAd().Reset();
        GetLocalServiceFrame().Reset();
    }

    TemporaryHome home; // the analytics half writes its record in Caches
};

TEST_F(ServiceCallRecordTest, CallsAreKeptByNameInOrderAcrossTheHalvesWithoutTheirArguments)
{
    AdBurstHalfInit("secret-app-id-31", "secret-signature-32");
    StatwiseHalfStartSession("secret-api-key-33");
    VideoAdHalfInit("secret-game-id-34", 0, 0, "Ads", 0);
    AdBurstHalfTrackEventWithValue("win", 2.5f);
    StatwiseHalfSetAge(30);
    VideoAdHalfGetRewardItemKeys();
    const std::vector<std::string> expected = {"_adBurstInit", "_statwiseStartSession", "init",
                                               "_adBurstTrackEventWithValue", "_statwiseSetAge", "getRewardItemKeys"};
    // The comparison is exact, so an argument added to an entry would fail it as surely as a
    // missing or swapped call. Take() also empties the record, which is why the second one finds
    // nothing.
    EXPECT_EQ(expected, GetServiceCallRecord().Take());
    EXPECT_TRUE(GetServiceCallRecord().Take().empty());
}

TEST_F(ServiceCallRecordTest, TheCallsArePrintedOnlyWhenTheScriptAsksAndAWrongSectionIsOneError)
{
    const struct
    {
        const char* section;
        bool printed;
        // An empty section means the same as false and is no error; an object or a number is one
        // error and leaves printing off.
        size_t errors;
    } kCases[] = {{"true", true, 0}, {"false", false, 0}, {"", false, 0}, {"{\"on\": 1}", false, 1}, {"1", false, 1}};
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.section);
        LogCapture log;
        // Configure runs before stdout is captured and after the log capture starts, so its error
        // is counted but only the two calls can print.
        GetServiceCallRecord().Configure(row.section);
        ::testing::internal::CaptureStdout();
        AdBurstHalfTrackEvent("secret-event-35");
        VideoAdHalfIsSupported();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(row.printed ? "ServiceCall _adBurstTrackEvent\nServiceCall isSupported\n" : "", printed);
        EXPECT_EQ(row.errors, log.CountMatching(kLogTypeError, "callRecord"));
        // The names are kept even when nothing is printed, and taking them here leaves the record
        // empty for the next row.
        EXPECT_EQ((std::vector<std::string>{"_adBurstTrackEvent", "isSupported"}), GetServiceCallRecord().Take());
    }
}
} // namespace
