#pragma once
// What the shell keeps of the notifications the application receives: the local notifications and
// the parsed remote ones, in arrival order, the remote-notification device token and the last
// registration error, and the tables between repeat calendars and their numbers. Nothing in the
// program reads the queues, so each keeps only its newest kMaxQueuedNotifications entries.
// Main thread only.
//
// Payloads come from outside the program: a value of the wrong kind ("aps" that is no object, an
// "alert" neither text nor object, a badge that is no whole number in 32 bits, a sound that is no
// text) leaves the record's default. The device token is never written to the log.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

const size_t kMaxQueuedNotifications = 64;

// A local notification as the system hands it over: its fields, and its repeat calendar as the
// calendar's number (-1 for none).
struct LocalNotificationRecord
{
    std::string alertBody;
    std::string alertAction;
    int32_t badge = 0;
    std::string sound;
    int32_t repeatCalendar = -1;
    std::string userInfo; // JSON object text, empty for none
};

struct RemoteNotificationRecord
{
    std::string alertBody;
    bool hasAction = true;
    int32_t badge = 0;
    std::string sound;
    bool hasUserInfo = false;
    std::map<std::string, std::string> userInfo; // every other top-level key: its value as JSON text
};

// Parses a payload (a JSON object's text). A text that is no JSON object gives the defaults, with
// one logged error.
RemoteNotificationRecord ParseRemoteNotification(const std::string& payload);

void OnLocalNotificationReceived(const LocalNotificationRecord& notification);
void OnRemoteNotificationReceived(const std::string& payload);
// Replaces the stored token by a copy of this one.
void OnDeviceTokenReceived(const std::vector<uint8_t>& token);
// Stores the failure's description ("unknown error" when it has none).
void OnRemoteNotificationRegistrationFailed(const char* localizedDescription);
std::string CopyRegistrationErrorText(const char* localizedDescription);

const std::vector<LocalNotificationRecord>& GetLocalNotifications();
const std::vector<RemoteNotificationRecord>& GetRemoteNotifications();
const std::vector<uint8_t>& GetDeviceToken();
const std::string& GetRegistrationErrorText();
// Empties the queues, the token and the error (tests).
void ClearNotificationQueues();

// The repeat calendars by number: 0 gregorian ... 6 japanese, and 7 to 10 (republic of China,
// persian, indian, ISO 8601) only on systems from 4.0 on.
std::map<std::string, int> BuildCalendarToIndexMap(bool systemAtLeast4_0);
std::map<int, std::string> BuildIndexToCalendarMap(bool systemAtLeast4_0);
