// The notifications the application receives: remote payloads parsed into their record (outside
// input: values of the wrong kind keep the defaults), queues bounded to their newest entries, the
// device token replaced and never logged, the registration error's text, the calendar tables, and
// the input script's notification lines handed on as the system would.
#include "Classes/NativeAlertPlugin.h"
#include "Platform/Shell/NotificationQueues.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The queues, the token and the error text outlive a test, so they are cleared on both sides.
// Tests that only parse a payload or build tables use plain TEST, as they check returned values
// alone.
class NotificationQueuesTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearNotificationQueues(); }
    void TearDown() override { ClearNotificationQueues(); }
};
} // namespace

// Each row is a payload with the four fields it must give. A value of the wrong kind costs only
// its own field and is passed over without a log line.
TEST(RemoteNotification, PayloadsGiveTheirRecordAndValuesOfTheWrongKindKeepTheDefaults)
{
    const struct
    {
        const char* payload;
        const char* body;
        // Follows "show-view" and is true when that key is missing. 0, false and "NO" turn it off
        // and "yes" turns it on, while null counts as the wrong kind and leaves it true.
        bool hasAction;
        // Must be a whole number that fits 32 bits with sign: 2147483647 is kept, while 2147483648
        // gives 0 instead of wrapping to a negative badge. 2.5 and the string "5" are not
        // converted either.
        int badge;
        const char* sound;
    } cases[] = {
        {R"({"aps": {"alert": "Your level got a vote"}})", "Your level got a vote", true, 0, ""},
        {R"({"aps": {"alert": {"body": "Come back", "show-view": false}}})", "Come back", false, 0, ""},
        {R"({"aps": {"alert": {"body": "x", "show-view": true}, "badge": 5, "sound": "chime.caf"}})", "x", true, 5, "chime.caf"},
        {R"({"aps": {"alert": {"show-view": 0}}})", "", false, 0, ""},
        {R"({"aps": {"alert": {"show-view": "NO"}}})", "", false, 0, ""},
        {R"({"aps": {"alert": {"show-view": "yes"}}})", "", true, 0, ""},
        {R"({"aps": {"badge": -3}})", "", true, -3, ""},
        {R"({"aps": {"badge": 2147483647}})", "", true, 2147483647, ""},
        // outside input of the wrong kind
        {R"({"aps": "hello"})", "", true, 0, ""},
        {R"({"aps": [1, 2]})", "", true, 0, ""},
        {R"({"aps": {"alert": 42}})", "", true, 0, ""},
        {R"({"aps": {"alert": ["a"]}})", "", true, 0, ""},
        {R"({"aps": {"alert": {"body": 7, "show-view": null}}})", "", true, 0, ""},
        {R"({"aps": {"badge": 2147483648}})", "", true, 0, ""},
        {R"({"aps": {"badge": -2147483649}})", "", true, 0, ""},
        {R"({"aps": {"badge": 18446744073709551615}})", "", true, 0, ""},
        {R"({"aps": {"badge": 1e40}})", "", true, 0, ""},
        {R"({"aps": {"badge": 2.5}})", "", true, 0, ""},
        {R"({"aps": {"badge": "5"}})", "", true, 0, ""},
        {R"({"aps": {"sound": 1}})", "", true, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.payload);
        // Opened anew for each row, so the count at the end belongs to this payload alone.
        LogCapture log;
        const RemoteNotificationRecord record = ParseRemoteNotification(c.payload);
        EXPECT_EQ(c.body, record.alertBody);
        EXPECT_EQ(c.hasAction, record.hasAction);
        EXPECT_EQ(c.badge, record.badge);
        EXPECT_EQ(c.sound, record.sound);
        // "aps" is the only top-level key in these payloads, and it never counts as user info.
        EXPECT_FALSE(record.hasUserInfo);
        EXPECT_EQ(0u, log.Count());
    }
}

TEST(RemoteNotification, EveryOtherTopLevelKeyIsTheUserInfoAndAPayloadThatIsNoObjectIsOneError)
{
    const RemoteNotificationRecord record =
        ParseRemoteNotification(R"({"level": "Dlc01", "aps": {"alert": "new"}, "votes": [1, 2]})");
    EXPECT_EQ("new", record.alertBody);
    ASSERT_TRUE(record.hasUserInfo);
    ASSERT_EQ(2u, record.userInfo.size());
    // Values are kept as JSON text and not decoded: a string keeps its quotes, and the array comes
    // back without the space it was sent with.
    EXPECT_EQ("\"Dlc01\"", record.userInfo.at("level"));
    EXPECT_EQ("[1,2]", record.userInfo.at("votes"));
    // The first and last are valid JSON of another kind, the middle two do not parse; all four
    // must end in the same single error.
    for (const char* bad : {"[1]", "not json", "", "\"aps\""})
    {
        LogCapture log;
        const RemoteNotificationRecord empty = ParseRemoteNotification(bad);
        EXPECT_TRUE(log.ExactlyOne(kLogTypeError, "the payload is not a JSON object")) << bad;
        EXPECT_EQ("", empty.alertBody);
        // Even a refused payload yields a usable record holding the defaults, and the default for
        // the action is true.
        EXPECT_TRUE(empty.hasAction);
        EXPECT_FALSE(empty.hasUserInfo);
    }
}

// 70 notifications go into each queue, so the 6 oldest must fall out: index 0 holds badge 6 and
// index 63 holds badge 69.
TEST_F(NotificationQueuesTest, EachQueueKeepsItsNewest64InArrivalOrder)
{
    for (int i = 0; i < 70; ++i)
    {
        OnRemoteNotificationReceived("{\"aps\": {\"badge\": " + std::to_string(i) + "}}");
        LocalNotificationRecord local;
        local.badge = i;
        OnLocalNotificationReceived(local);
    }
    // Checked with ASSERT because the loop below indexes up to this size.
    ASSERT_EQ(kMaxQueuedNotifications, GetRemoteNotifications().size());
    ASSERT_EQ(kMaxQueuedNotifications, GetLocalNotifications().size());
    for (size_t i = 0; i < kMaxQueuedNotifications; ++i)
    {
        // The offset 6 is 70 - 64, so this also fails if the limit is changed without the test.
        EXPECT_EQ(int(i) + 6, GetRemoteNotifications()[i].badge);
        EXPECT_EQ(int(i) + 6, GetLocalNotifications()[i].badge);
    }
}

TEST_F(NotificationQueuesTest, ASecondTokenReplacesTheFirstAndAnErrorWithoutDescriptionIsUnknown)
{
    OnDeviceTokenReceived({1, 2, 3});
    // Shorter than the first token, so a leftover third byte or an appended token would fail the
    // comparison.
    OnDeviceTokenReceived({0xab, 0xcd});
    EXPECT_EQ(std::vector<uint8_t>({0xab, 0xcd}), GetDeviceToken());
    OnRemoteNotificationRegistrationFailed(nullptr);
    EXPECT_EQ("unknown error", GetRegistrationErrorText());
    // An empty description is treated like a null one, so the text is never blank after a failure.
    OnRemoteNotificationRegistrationFailed("");
    EXPECT_EQ("unknown error", GetRegistrationErrorText());
    OnRemoteNotificationRegistrationFailed("no valid aps-environment");
    EXPECT_EQ("no valid aps-environment", GetRegistrationErrorText());
}

TEST(CalendarTables, SevenCalendarsBefore4_0AndElevenFromThen)
{
    // The position in this list is the expected index, so the order matters. "japanese" at 6 is
    // the last of the short table; "roc" at 7 to "iso8601" at 10 exist only in the long one.
    const char* const names[] = {"gregorian", "buddhist", "chinese", "hebrew", "islamic", "islamic-civil",
                                 "japanese",  "roc",      "persian", "indian", "iso8601"};
    for (bool from4_0 : {false, true})
    {
        const std::map<std::string, int> toIndex = BuildCalendarToIndexMap(from4_0);
        const std::map<int, std::string> toCalendar = BuildIndexToCalendarMap(from4_0);
        const size_t count = from4_0 ? 11 : 7;
        ASSERT_EQ(count, toIndex.size());
        ASSERT_EQ(count, toCalendar.size());
        for (size_t i = 0; i < 11; ++i)
        {
            // Compares two truths: a name past the count must be absent, not merely unused.
            EXPECT_EQ(i < count, toIndex.count(names[i]) == 1) << names[i];
            // at() throws for a missing key, so the lookups run only for names the table should
            // hold.
            if (i < count)
            {
                EXPECT_EQ(int(i), toIndex.at(names[i]));
                EXPECT_EQ(names[i], toCalendar.at(int(i)));
            }
        }
    }
}

// The input script's notification lines reach the entry points; the token stays out of the log.
TEST_F(NotificationQueuesTest, ScriptedNotificationsReachTheirEntryPointsAndTheTokenIsNeverLogged)
{
    // Covers all four accepted lines, so it shows both that they succeed silently and that the
    // token is not written out.
    LogCapture log;
    EXPECT_TRUE(ForwardNotification(R"({"remote": {"aps": {"alert": "hi"}, "pack": 2}})"));
    EXPECT_TRUE(ForwardNotification(R"({"local": {"alertBody": "Play again", "applicationIconBadgeNumber": 3, "repeatCalendar": 6}})"));
    // Two hex digits make one byte: "00ff10" becomes 0x00, 0xff, 0x10. The leading zero byte must
    // survive, so the token can't be handled as a C string or a number.
    EXPECT_TRUE(ForwardNotification(R"({"token": "00ff10"})"));
    EXPECT_TRUE(ForwardNotification(R"({"error": ""})"));
    EXPECT_EQ(0u, log.Count());
    ASSERT_EQ(1u, GetRemoteNotifications().size());
    EXPECT_EQ("hi", GetRemoteNotifications()[0].alertBody);
    // "pack" sits beside "aps", so it lands in the user info as the JSON text of the number 2.
    EXPECT_EQ("2", GetRemoteNotifications()[0].userInfo.at("pack"));
    ASSERT_EQ(1u, GetLocalNotifications().size());
    EXPECT_EQ("Play again", GetLocalNotifications()[0].alertBody);
    EXPECT_EQ(3, GetLocalNotifications()[0].badge);
    EXPECT_EQ(6, GetLocalNotifications()[0].repeatCalendar);
    EXPECT_EQ(std::vector<uint8_t>({0x00, 0xff, 0x10}), GetDeviceToken());
    EXPECT_EQ("unknown error", GetRegistrationErrorText());

    // The first token has an even length but letters that are not hex, the second has an odd
    // number of digits and the third is no string. Then come an unknown key, two kinds in one
    // line, an array, and text that does not parse.
    for (const char* bad : {R"({"token": "secret0token1xyz"})", R"({"token": "abc"})", R"({"token": 12})", R"({"badge": 1})",
                            R"({"remote": {}, "local": {}})", "[]", "{"})
    {
        LogCapture refused;
        EXPECT_FALSE(ForwardNotification(bad)) << bad;
        EXPECT_EQ(1u, refused.CountMatching(kLogTypeError, "ForwardNotification: the notification")) << bad;
        // Looks through entries of every type, since a refused token could also slip out in a
        // message other than the expected error.
        for (const LogCapture::Entry& entry : refused.Entries())
            EXPECT_EQ(std::string::npos, entry.message.find("semmsa0jogbs1iqt")) << entry.message;
    }
    EXPECT_EQ(std::vector<uint8_t>({0x00, 0xff, 0x10}), GetDeviceToken()) << "a refused token keeps the last one";
}
